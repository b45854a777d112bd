/*
 * Tests the failure reports and the replaced allocation functions by running each case in a forked
 * child with run_in_child, then comparing everything the child wrote to standard error and how it
 * ended. The report tests build each expected header with report(). They check that the backtrace
 * hint follows only a process's first report, unless VARNEK_BACKTRACE asks for a backtrace, which
 * replaces it. The allocation tests check that every form of operator new, the nothrow ones
 * included, writes one line and ends in SIGABRT instead of returning. A fresh child per case
 * matters because the first-report flag and the backtrace setting are process-wide and kept once
 * read.
 */
#include "platform/os/system_error.hpp"
#include "platform/os/thread.hpp"
#include "src/failure/child_run_test_support.hpp"
#include "src/failure/failure.hpp"
#include "src/failure/fatal_sites.hpp"

#include <csignal>
#include <cstdlib>
#include <gtest/gtest.h>
#include <new>

// Huge requests must come back empty from the sanitizer's allocator, so that they reach the
// replaced operator new instead of the sanitizer's own report.
extern "C" const char* __asan_default_options() {
    return "allocator_may_return_null=1";
}

namespace varnek {

// Outside the anonymous namespace, so that backtraces can name it, and never inlined, so that it
// is a frame of its own: its call of fail_with_message is its last instruction, and the return
// address lies past its end.
[[gnu::noinline]] void fail_in_a_named_function() {
    // Fails at APP_DIR_SOURCE_LOCATION, so its report names src\main:19:41, the same site as the
    // first failure of fail_twice.
    fail_with_message("No se pudo obtener el directorio de la app", APP_DIR_SOURCE_LOCATION);
}

namespace {

using testing::run_in_child;

// How a child ended, as a comparison shows it: "exit 0", "signal 6".
std::string ending(const testing::ChildRun& run) {
    // A child that returned from body() shows as "exit 0", and one ended by fail_allocation as a
    // signal; any other status, such as a stopped child, falls back to the raw number.
    if (WIFEXITED(run.status))
        return "exit " + std::to_string(WEXITSTATUS(run.status));
    if (WIFSIGNALED(run.status))
        return "signal " + std::to_string(WTERMSIG(run.status));
    return "status " + std::to_string(run.status);
}

// Builds the header and message lines exactly as write_failure_report writes them; the hint or
// backtrace that follows is appended by each test. Example: report("main", 42, "src\\main:19:41",
// "m") gives "\nthread 'main' (42) panicked at src\main:19:41:\nm\n".
std::string report(std::string_view thread, long id, std::string_view at, std::string_view text) {
    return "\nthread '" + std::string(thread) + "' (" + std::to_string(id) + ") panicked at " +
           std::string(at) + ":\n" + std::string(text) + "\n";
}

// Fails twice on one thread and catches each FatalUnwind so the child runs on. The second call
// uses the template overload, which appends ": " and the debug text of error 13. Naming the thread
// "main" fixes the name that both reports show.
void fail_twice() {
    set_current_thread_name("main");
    try {
        fail_with_message("No se pudo obtener el directorio de la app", APP_DIR_SOURCE_LOCATION);
    } catch (const FatalUnwind&) {
    }
    try {
        fail_with_message("No se pudo iniciar el servidor Next.js", system_error_from_code(13),
                          SERVER_START_SOURCE_LOCATION);
    } catch (const FatalUnwind&) {
    }
}

const std::string first_message = "No se pudo obtener el directorio de la app";
// The second report's expected text: the message, ": ", then the debug text that the test expects
// for error code 13.
const std::string second_message = "No se pudo iniciar el servidor Next.js: Os { code: 13, kind: "
                                   "PermissionDenied, message: \"Permission denied\" }";

TEST(FailureReport, FirstReportCarriesTheNoteLaterOnesDoNot) {
    // Runs once with the variable unset and once with it set to "0"; both count as off, so each
    // run must print the hint after the first report only.
    for (const char* setting : {static_cast<const char*>(nullptr), "0"}) {
        const auto run = run_in_child([&] {
            if (setting)
                ::setenv("VARNEK_BACKTRACE", setting, 1);
            else
                ::unsetenv("VARNEK_BACKTRACE");
            fail_twice();
        });
        EXPECT_EQ(run.standard_error,
                  report("main", run.pid, "src\\main:19:41", first_message) +
                      std::string(BACKTRACE_HINT_TEXT) + "\n" +
                      report("main", run.pid, "src\\main:55:14", second_message));
        EXPECT_EQ(ending(run), "exit 0"); // each report unwound back to its caller
    }
}

TEST(FailureReport, BacktraceSettingReplacesTheNote) {
    // Any value other than unset or "0" turns backtraces on; only "full" selects the full style,
    // while "1" and "short" both give the short one.
    for (const char* setting : {"1", "full", "short"}) {
        const auto run = run_in_child([&] {
            ::setenv("VARNEK_BACKTRACE", setting, 1);
            fail_twice();
        });
        const std::string& text = run.standard_error;
        const std::string first = report("main", run.pid, "src\\main:19:41", first_message);
        const std::string second = report("main", run.pid, "src\\main:55:14", second_message);
        // rfind(x, 0) == 0 checks that the text starts with x, so the first report must be
        // followed at once by its backtrace, with no hint between them.
        ASSERT_EQ(text.rfind(first + "stack backtrace:\n", 0), 0u) << setting << "\n" << text;
        const auto at = text.find(second + "stack backtrace:\n");
        ASSERT_NE(at, std::string::npos) << setting << "\n" << text;
        // With a backtrace requested, the hint is never written, not even after the first report.
        EXPECT_EQ(text.find(BACKTRACE_HINT_TEXT), std::string::npos) << setting;
        EXPECT_NE(text.find("\n   0: "), std::string::npos) << text;
        // The full form keeps the failure path's own frames, by name.
        EXPECT_EQ(text.find("varnek::write_failure_report") != std::string::npos,
                  std::string_view(setting) == "full")
            << text;
    }
}

// The short style leaves out the failure path's own frames, so frame 0 must be the function that
// called fail_with_message; the noinline named function gives that frame a fixed name.
TEST(FailureReport, TheShortBacktraceBeginsAtTheFunctionThatFailed) {
    const auto run = run_in_child([] {
        ::setenv("VARNEK_BACKTRACE", "1", 1);
        set_current_thread_name("main");
        try {
            fail_in_a_named_function();
        } catch (const FatalUnwind&) {
        }
    });
    const std::string head = report("main", run.pid, "src\\main:19:41", first_message) +
                             "stack backtrace:\n   0: varnek::fail_in_a_named_function()\n";
    EXPECT_EQ(run.standard_error.rfind(head, 0), 0u) << run.standard_error;
}

TEST(FailureReport, LongReportsAreWrittenWhole) {
    // 600 ASCII bytes, then two-byte UTF-8 letters; whether or not the whole report fits the
    // report buffer, it must reach standard error unbroken and in order.
    const std::string message = std::string(600, 'x') + " \u00e1\u00f3 end";
    const auto run = run_in_child([&] {
        set_current_thread_name("main");
        try {
            fail_with_message(message, CONTEXT_SOURCE_LOCATION);
        } catch (const FatalUnwind&) {
        }
    });
    EXPECT_EQ(run.standard_error, report("main", run.pid, "src\\main:106:14", message) +
                                      std::string(BACKTRACE_HINT_TEXT) + "\n");
    EXPECT_EQ(ending(run), "exit 0");
}

TEST(FailureReport, AThreadReportsItselfAndItsOwnedValuesAreReleased) {
    const auto run = run_in_child([] {
        struct Owned {
            ~Owned() { ::write(STDERR_FILENO, "released\n", 9); }
        };
        // The lambda never returns, because fail_with_message throws; unwinding destroys owned, so
        // "released" must follow the report and come before "joined".
        auto thread = spawn_named_thread("generated umbral context creation", 1 << 20, []() -> int {
            Owned owned;
            fail_with_message(MISSING_VALUE_TEXT, CONTEXT_SOURCE_LOCATION);
        });
        // Exits with 2 if the thread cannot be spawned or if join_thread returns a value, so that
        // the ending check fails.
        if (!thread.ok() || join_thread(std::move(thread).value()).has_value())
            ::_exit(2);
        ::write(STDERR_FILENO, "joined\n", 7);
    });
    EXPECT_EQ(ending(run), "exit 0");
    const std::string head = "\nthread 'generated umbral context creation' (";
    ASSERT_EQ(run.standard_error.rfind(head, 0), 0u) << run.standard_error;
    // The id is the text between the header and the first ')'; the thread name holds no ')', so
    // that find lands at the end of the id.
    const std::string id =
        run.standard_error.substr(head.size(), run.standard_error.find(')') - head.size());
    EXPECT_NE(id, std::to_string(run.pid)); // the thread's own identifier, not the process's
    EXPECT_EQ(run.standard_error, report("generated umbral context creation", std::stol(id),
                                         "src\\main:106:14", MISSING_VALUE_TEXT) +
                                      std::string(BACKTRACE_HINT_TEXT) + "\nreleased\njoined\n");
}

TEST(FailureReport, FailAndExitEndsTheProcessAtOnceWith101) {
    const auto run = run_in_child([] {
        set_current_thread_name("main");
        // Registered so that its line would show up if exit handlers ran.
        std::atexit([] { ::write(STDERR_FILENO, "exit handler\n", 13); });
        struct Owned {
            ~Owned() { ::write(STDERR_FILENO, "released\n", 9); }
        } owned;
        try {
            // The context defaults to Thread, so this report takes the lock and carries the hint
            // like any first report.
            fail_and_exit("lost the connection to the display :7", APP_DIR_SOURCE_LOCATION);
        } catch (...) {
            ::write(STDERR_FILENO, "caught\n", 7);
        }
        ::write(STDERR_FILENO, "went on\n", 8);
    });
    EXPECT_TRUE(WIFEXITED(run.status) && WEXITSTATUS(run.status) == FATAL_EXIT_STATUS)
        << run.status;
    // Nothing unwound, caught, run on or run at exit.
    EXPECT_EQ(run.standard_error,
              report("main", run.pid, "src\\main:19:41", "lost the connection to the display :7") +
                  std::string(BACKTRACE_HINT_TEXT) + "\n");
}

// The sanitizer announces a refused request on lines of its own, each starting with "==".
std::string without_sanitizer_lines(const std::string& text) {
    std::string kept;
    for (std::size_t at = 0; at < text.size();) {
        // end is one past the line's newline, or the text's end when the last line has none, since
        // npos is clamped to size() - 1. Example: "==1== x\nmem\n" keeps "mem\n".
        const std::size_t end = std::min(text.find('\n', at), text.size() - 1) + 1;
        if (text.compare(at, 2, "==") != 0)
            kept.append(text, at, end - at);
        at = end;
    }
    return kept;
}

TEST(AllocationFailure, EveryFormWritesOneLineAndAborts) {
    // A 2^60-byte request, far beyond what malloc can give, so every form that uses it must fail.
    constexpr std::size_t huge = std::size_t{1} << 60;
    // Not a constant, so the compiler does not refuse the request at build time.
    static volatile std::size_t near_max = SIZE_MAX - 8;
    // Covers the plain, array, nothrow and aligned forms. The last asks for SIZE_MAX - 8 with 4096
    // alignment, which allocate_aligned refuses before malloc, since SIZE_MAX - 8 > SIZE_MAX -
    // (4096 + 8).
    const std::function<void*()> forms[] = {
        [] { return ::operator new(huge); },
        [] { return ::operator new[](huge); },
        [] { return ::operator new(huge, std::nothrow); },
        [] { return ::operator new[](huge, std::nothrow); },
        [] { return ::operator new (huge, std::align_val_t{64}); },
        [] { return ::operator new[](huge, std::align_val_t{64}, std::nothrow); },
        [] { return ::operator new (near_max, std::align_val_t{4096}); },
    };
    for (std::size_t i = 0; i < std::size(forms); ++i) {
        const auto run = run_in_child([&] {
            // Storing into a volatile keeps the call from being dropped as unused.
            void* volatile block = forms[i]();
            (void)block;
            // Only a form that came back gets here, and shows in what the child wrote.
            ::write(STDERR_FILENO, "returned\n", 9);
        });
        // Only the last form asks for near_max, so only its line names that size; all the others
        // name huge.
        const std::size_t size = i + 1 == std::size(forms) ? near_max : huge;
        EXPECT_EQ(without_sanitizer_lines(run.standard_error),
                  "memory allocation of " + std::to_string(size) + " bytes failed\n")
            << "form " << i;
        // Even the nothrow forms must not return null: the failure ends the child with SIGABRT.
        EXPECT_EQ(ending(run), "signal " + std::to_string(SIGABRT)) << "form " << i;
    }
}

TEST(AllocationFailure, OrdinaryAllocationsStillWork) {
    // The address must be a multiple of 256 from allocate_aligned's rounding, and delete[] with
    // the same alignment frees it through the stored block start.
    auto* aligned = new (std::align_val_t{256}) char[100];
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(aligned) % 256, 0u);
    ::operator delete[](aligned, std::align_val_t{256});
    // A plain allocation through the replaced operator new, which must still succeed.
    std::string text(1000, 'a');
    EXPECT_EQ(text.size(), 1000u);
}

} // namespace
} // namespace varnek
