/*
 * Runs the shell over FakeBackend and checks what reaches the backend. It checks the order of
 * opening, window creation, script injection, navigation, asset preparation and the setup hook,
 * and that every window setting lands in the WindowSpec. It checks that build failures return
 * before any window while setup failures end in a fatal report, and how page calls, navigation
 * from another thread and closed windows behave. Hooks are plain functions, so they report through
 * hook_log and kept_window, which the ShellRun fixture points at a fresh FakeBackend in SetUp and
 * clears in TearDown. Fatal reports are checked against the source line that wrote them.
 */
#include "platform/base/fatal_unwind.hpp"
#include "platform/os/thread.hpp"
#include "src/failure/child_run_test_support.hpp"
#include "src/failure/failure.hpp"
#include "src/shell/shell_app.hpp"
#include "src/shell/shell_runtime.hpp"
#include "src/shell/testing/fake_backend.hpp"

#include <cstdio>
#include <fstream>
#include <gtest/gtest.h>
#include <set>
#include <sstream>
#include <thread>

namespace varnek {
namespace {

using shell_testing::FakeBackend;
using shell_testing::program_like_context;

// What the hooks below saw; a hook captures nothing, so it reports through these.
std::vector<std::string>* hook_log = nullptr;
// The "main" window that the last recording_hook run found, so that code running later inside
// while_running or on another thread can navigate it; reset around each test so a handle never
// carries over.
std::optional<ShellWindow> kept_window;

// With program_like_context the start-up test expects only "hook found main", because "later" is
// configured with create set to false.
Status<SetupError> recording_hook(ShellApp& app) {
    kept_window = find_shell_window(app, "main");
    hook_log->push_back(kept_window ? "hook found main" : "hook found nothing");
    if (find_shell_window(app, "later"))
        hook_log->push_back("hook found later");
    return Unit{};
}

// Fails setup with the text "boom", which the fatal report must carry after the shell's own
// prefix.
Status<SetupError> failing_hook(ShellApp&) {
    return Err{SetupError{"boom"}};
}

// The site that a shell report names must stand on the fail_with_message call in
// src/shell/shell_runtime.cpp that wrote it.
void expect_site_on_its_call(const std::string& report,
                             std::string_view call = "fail_with_message(") {
    // The site is written with backslashes and no file extension, so it is matched as the report
    // spells it, not as the source path.
    const std::string head = ") panicked at src\\shell\\shell_runtime:";
    const auto at = report.find(head);
    ASSERT_NE(at, std::string::npos) << report;
    unsigned line = 0;
    unsigned column = 0;
    // Reads the line and column after the site; anything but two numbers fails with the whole
    // report shown.
    ASSERT_EQ(std::sscanf(report.c_str() + at + head.size(), "%u:%u:\n", &line, &column), 2)
        << report;
    // VARNEK_SOURCE_ROOT must name the source tree at build time, since the reported line is
    // looked up in the real file.
    std::ifstream source(VARNEK_SOURCE_ROOT "/src/shell/shell_runtime.cpp");
    std::string text;
    // After the loop, text holds the reported line counted from one; a line past the end of the
    // file fails here.
    for (unsigned read = 0; read < line; ++read)
        ASSERT_TRUE(std::getline(source, text)) << "no line " << line;
    const auto name = text.find(call);
    ASSERT_NE(name, std::string::npos) << "line " << line << ": " << text;
    // GCC names the call by its parenthesis, clang by the name's first letter.
    EXPECT_GE(column, name + 1) << text;
    // The column counts from one and name from zero, so for "fail_with_message(" (18 characters)
    // found at index 4 the column may run from 5, the name's first letter, to 22, its parenthesis.
    EXPECT_LE(column, name + call.size()) << text;
}

// Each test gets its own FakeBackend; tests that loop over cases call SetUp again to start each
// case afresh.
class ShellRun : public ::testing::Test {
protected:
    void SetUp() override {
        backend = std::make_shared<FakeBackend>();
        // The hooks write into the backend's own log, so their lines fall in order among the
        // backend's entries.
        hook_log = &backend->log;
        kept_window.reset();
    }
    void TearDown() override {
        kept_window.reset();
        hook_log = nullptr;
    }
    std::optional<ShellError> run(ShellBuilder builder) {
        // The context is built over the same backend, so its RecordingAssets also logs into
        // backend->log.
        return run_shell_on(backend, std::move(builder), program_like_context(*backend));
    }
    // Registers the shell, dialog, fs and http plugins in that order, then the hook, which
    // defaults to recording_hook.
    static ShellBuilder program_builder(SetupHook hook = recording_hook) {
        ShellBuilder builder = new_shell_builder();
        for (Plugin plugin : {create_shell_plugin(), create_dialog_plugin(), create_fs_plugin(),
                              create_http_plugin()})
            builder = register_plugin(std::move(builder), std::move(plugin));
        return set_setup_hook(std::move(builder), hook);
    }

    std::shared_ptr<FakeBackend> backend;
};

// The expected order puts both injections between creation and navigation, and asset preparation
// and the hook after the first navigation; "later" gets no create line.
TEST_F(ShellRun, CreatesTheWindowsThenPreparesAssetsThenCallsTheHookOnce) {
    EXPECT_FALSE(run(program_builder()).has_value());
    const std::vector<std::string> expected = {
        "open",
        "run",
        "create main \"Varnek\" 1280x800 min 1024x600 centred /data/com.varnek.app icon",
        "inject bridge",
        "inject script", // the "shell" plugin's link script
        "navigate c:/varnek-build/varnek-ui",
        "prepare assets",
        "hook found main",
    };
    EXPECT_EQ(backend->log, expected);
}

TEST_F(ShellRun, DefaultHookDoesNothing) {
    EXPECT_FALSE(run(new_shell_builder()).has_value());
    // With no hook set, asset preparation is the last entry, so the default hook logs nothing.
    EXPECT_EQ(backend->log.back(), "prepare assets");
}

// A field's value as a text, so that one table can compare fields of every type.
template <class T>
std::string field_text(const T& value) {
    std::ostringstream text;
    // boolalpha makes a bool read "true" or "false", matching the table's expected texts.
    text << std::boolalpha << value;
    return text.str();
}
template <class T>
std::string field_text(const std::optional<T>& value) {
    // An empty optional reads "absent", so an unset field never matches a set value.
    return value ? field_text(*value) : "absent";
}
std::string field_text(const Path& value) {
    return value.string();
}
// The icon is written as its pixel address, byte count and size; the expected row points at
// ICON_PIXELS itself, so it passes only when the spec's pixels are that same array.
std::string field_text(const std::optional<WindowIconPixels>& icon) {
    if (!icon)
        return "absent";
    return field_text(static_cast<const void*>(icon->rgba.data())) + " " +
           field_text(icon->rgba.size()) + " " + field_text(icon->width) + "x" +
           field_text(icon->height);
}

// Every value below differs from the WindowSpec's default, so a field that the copy from the
// settings leaves out, or takes from the wrong setting, fails its row.
TEST_F(ShellRun, EveryWindowSettingReachesTheBackendsWindowSpec) {
    AppContext context = program_like_context(*backend);
    // front() is "main", the first window of program_like_context, whose fields are all
    // overwritten below.
    WindowSettings& settings = context.config.app_settings.windows.front();
    settings.label = "copied";
    settings.title = "Copied";
    settings.width = 1001;
    settings.height = 702;
    settings.min_width = 303;
    settings.min_height = 204;
    settings.max_width = 1505;
    settings.max_height = 906;
    settings.x = 17;
    settings.y = 28;
    settings.center = true;
    settings.resizable = false;
    settings.closable = false;
    settings.decorations = false;
    settings.visible = false;
    settings.focus = false;
    settings.maximized = true;
    settings.fullscreen = true;
    settings.always_on_top = true;
    settings.always_on_bottom = true;
    settings.skip_taskbar = true;
    settings.user_agent = "Agent/1";
    settings.zoom_hotkeys_enabled = true;
    settings.devtools = true;
    settings.javascript_disabled = true;
    settings.data_directory = Path("/elsewhere");
    ASSERT_FALSE(run_shell_on(backend, new_shell_builder(), std::move(context)).has_value());
    // One spec only, as "later" is not created at start.
    ASSERT_EQ(backend->specs.size(), 1U);
    const WindowSpec& spec = backend->specs.front();

    struct Row {
        const char* field;
        std::string got;
        std::string expected;
        std::string default_value;
    };
    const WindowSpec defaults;
// #member gives each row its field name, and the default comes from a value-initialised
// WindowSpec.
#define ROW(member, value)                                                                         \
    Row {                                                                                          \
#member, field_text(spec.member), value, field_text(defaults.member)                       \
    }
    const Row rows[] = {
        ROW(label, "copied"),
        ROW(title, "Copied"),
        ROW(width, "1001"),
        ROW(height, "702"),
        ROW(min_width, "303"),
        ROW(min_height, "204"),
        ROW(max_width, "1505"),
        ROW(max_height, "906"),
        ROW(x, "17"),
        ROW(y, "28"),
        ROW(center, "true"),
        ROW(resizable, "false"),
        ROW(closable, "false"),
        ROW(decorations, "false"),
        ROW(visible, "false"),
        ROW(focus, "false"),
        ROW(maximized, "true"),
        ROW(fullscreen, "true"),
        ROW(always_on_top, "true"),
        ROW(always_on_bottom, "true"),
        ROW(skip_taskbar, "true"),
        ROW(user_agent, "Agent/1"),
        ROW(zoom_hotkeys_enabled, "true"),
        ROW(devtools, "true"),
        ROW(javascript_disabled, "true"),
        ROW(icon, field_text(std::optional<WindowIconPixels>(WindowIconPixels{
                      std::span<const std::uint8_t>(shell_testing::ICON_PIXELS), 1, 1}))),
        ROW(data_directory, "/elsewhere"),
    };
#undef ROW
    for (const Row& row : rows) {
        EXPECT_EQ(row.got, row.expected) << row.field;
        // Guards the table itself: a field expected at its default would pass even if it were
        // never copied.
        EXPECT_NE(row.expected, row.default_value) << row.field << " is tested at its default";
    }
}

TEST_F(ShellRun, BuildFailuresComeBackBeforeAnyWindow) {
    struct Case {
        const char* name;
        bool display_missing;
        Plugin extra;
        std::string error;
    };
    // A renamed dialog plugin whose initialiser always refuses, so this case fails in
    // initialisation and not on its name.
    Plugin refusing = create_dialog_plugin();
    refusing.name = "refusing";
    refusing.initialize = [](const PluginSetup&) -> Status<ShellError> {
        return Err{shell_errors::PluginInitialization{"refusing", "no"}};
    };
    // A bare plugin named "window", a name the shell keeps for its own plugins.
    Plugin reserved;
    reserved.name = "window";
    const Case cases[] = {
        {"display", true, create_http_plugin(), R"(Display("cannot open display: :99"))"},
        {"initialiser", false, refusing, R"(PluginInitialization("refusing", "no"))"},
        {"reserved name", false, reserved,
         R"(PluginInitialization("window", "the name belongs to one of the shell's own plugins"))"},
    };
    for (const Case& c : cases) {
        // SetUp again gives each case a new backend and log; TearDown runs only once, after the
        // last case.
        SetUp();
        backend->display_missing = c.display_missing;
        const auto error = run(register_plugin(program_builder(), c.extra));
        ASSERT_TRUE(error.has_value()) << c.name;
        EXPECT_EQ(shell_error_text(*error), c.error) << c.name;
        // Only "open" is logged: each case ends before "run" and before any window; in the display
        // case open itself failed.
        EXPECT_EQ(backend->log, std::vector<std::string>{"open"}) << c.name;
    }
}

TEST_F(ShellRun, SetupFailuresAreFatalWithTheShellsText) {
    struct Case {
        bool window_fails;
        SetupHook hook;
        std::string message;
    };
    const Case cases[] = {
        {false, failing_hook, "Failed to setup app: error encountered during setup hook: boom"},
        {true, recording_hook, "Failed to setup app: failed to create window `main`: no GPU"},
    };
    for (const Case& c : cases) {
        SetUp();
        // create_window then refuses with "no GPU" for the window's label, so the second case
        // fails while creating "main".
        backend->window_fails = c.window_fails;
        ::testing::internal::CaptureStderr();
        // The fatal path throws FatalUnwind here instead of ending the process, after writing its
        // report to standard error.
        EXPECT_THROW(run(program_builder(c.hook)), FatalUnwind);
        const std::string report = ::testing::internal::GetCapturedStderr();
        expect_site_on_its_call(report);
        // The message must stand alone on its own line of the report.
        EXPECT_NE(report.find("\n" + c.message + "\n"), std::string::npos) << report;
    }
}

TEST_F(ShellRun, PageCallsAreAnsweredAndClosedWindowsAreGone) {
    // Runs on the test's thread, after loop_started and before the posted tasks are drained.
    backend->while_running = [this](BackendEvents& events) {
        // Call 9 from window 1; the context's permission authority is built from empty lists, and
        // the reply is expected to be a refusal.
        events.page_call(PageCall{9, 1, "http://localhost:3000/",
                                  R"({"command":"plugin:window|set_title","args":{}})"});
        // From another thread, while the loop takes requests: posted, then carried out.
        std::thread([&] {
            // Off the loop thread the navigation has to be posted; FakeBackend runs posted tasks
            // after while_running returns, which is why the navigate line ends the log.
            EXPECT_TRUE(
                navigate_shell_window(*kept_window, parse_url("http://localhost:3000/a").value())
                    .ok());
        }).join();
    };
    EXPECT_FALSE(run(program_builder()).has_value());
    ASSERT_EQ(backend->replies.size(), 1u);
    EXPECT_EQ(backend->replies[0].first, 9u);
    EXPECT_FALSE(backend->replies[0].second.ok);
    EXPECT_EQ(backend->replies[0].second.text,
              "Command plugin:window|set_title not allowed by ACL");
    EXPECT_EQ(backend->log.back(), "navigate http://localhost:3000/a");

    // The loop has ended: a request from another thread is no longer taken.
    std::thread([&] {
        // run has already set accepting_ to false, so post refuses and the navigation reports
        // EventLoopClosed.
        const auto late = navigate_shell_window(*kept_window, parse_url("http://x/").value());
        ASSERT_FALSE(late.ok());
        EXPECT_EQ(shell_error_text(late.error()), "EventLoopClosed");
    }).join();
}

TEST(LostDisplay, EndsTheProcessAtOnceWithOneReportNamingIt) {
    // This failure ends the process, so it runs in a child whose exit status and standard error
    // are examined.
    const auto run = testing::run_in_child([] {
        // The report names the thread, so the child gives its thread the name that head expects.
        set_current_thread_name("main");
        fail_display_lost(":7");
    });
    EXPECT_TRUE(WIFEXITED(run.status) && WEXITSTATUS(run.status) == FATAL_EXIT_STATUS)
        << run.status;
    // One report at the shell's own site, its note, and nothing else.
    const std::string& text = run.standard_error;
    expect_site_on_its_call(text, "fail_and_exit(");
    const std::string head =
        "\nthread 'main' (" + std::to_string(run.pid) + ") panicked at src\\shell\\shell_runtime:";
    const std::string tail =
        ":\nlost the connection to the display :7\n" + std::string(BACKTRACE_HINT_TEXT) + "\n";
    // rfind from position 0 succeeds only if the text begins with head.
    EXPECT_EQ(text.rfind(head, 0), 0u) << text;
    ASSERT_GE(text.size(), head.size() + tail.size()) << text;
    EXPECT_EQ(text.substr(text.size() - tail.size()), tail) << text;
    // The first newline after head must be the one in tail's leading ":\n", so only line and
    // column stand between them: one report and nothing more.
    EXPECT_EQ(text.find('\n', head.size()), text.size() - tail.size() + 1) << text;
}

TEST_F(ShellRun, NavigatingAClosedWindowOnTheUiThreadFails) {
    backend->while_running = [this](BackendEvents& events) {
        // Closes window 1, which is "main" because it was created first, and reports it through
        // window_closed as a backend would.
        backend->close(1, events);
        // This runs on the loop thread, so the navigation is tried at once and finds the window
        // gone.
        const auto navigated = navigate_shell_window(*kept_window, parse_url("http://x/").value());
        ASSERT_FALSE(navigated.ok());
        EXPECT_EQ(shell_error_text(navigated.error()), R"(WindowClosed("main"))");
    };
    EXPECT_FALSE(run(program_builder()).has_value());
}

} // namespace
} // namespace varnek
