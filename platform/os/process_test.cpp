/*
 * Tests for starting, polling and releasing child processes on POSIX, using /bin/sh, python3 and
 * head as children. TempFolder gives each test its own folder, which the child writes reports into
 * and the test then reads back. wait_for_exit polls until an exit status appears, so each test
 * needs a child that ends or is killed. Several tests call waitpid or read /proc themselves, which
 * shows whether a child was already collected. The environment and SIGPIPE tests change
 * process-wide state and put it back before they return.
 */
#include "platform/os/process.hpp"
#include "platform/os/thread.hpp"

#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>
#include <sys/wait.h>
#include <thread>

namespace varnek {
namespace {

// Owns a unique folder under /tmp; the destructor removes it with everything the child wrote
// there.
class TempFolder {
public:
    TempFolder() {
        // The pattern must be a writable array, because mkdtemp replaces the XXXXXX in place.
        char pattern[] = "/tmp/varnek-process-XXXXXX";
        path_ = ::mkdtemp(pattern);
    }
    ~TempFolder() { std::filesystem::remove_all(path_); }
    const Path& path() const { return path_; }
    std::string read(const char* name) const {
        std::ifstream in(path_ / name);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }

private:
    Path path_;
};

// The whole script is the one argument after -c, so the shell, not the launcher, splits it into
// words.
ProcessSpec shell(std::string script) {
    ProcessSpec spec{.program = "/bin/sh"};
    spec.arguments = {"-c", std::move(script)};
    return spec;
}

// Descriptors this process was given without close-on-exec; every child inherits them anyway.
std::string inherited_descriptors() {
    std::string list;
    for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) {
        // Each entry name in /proc/self/fd is a descriptor number; F_GETFD reads its close-on-exec
        // flag.
        const int fd = std::stoi(entry.path().filename().native());
        const int flags = ::fcntl(fd, F_GETFD);
        // Descriptors 0 to 2 are already in the expected list; flags below zero means the
        // descriptor closed after it was listed. The result has the form ", 5, 7", ready to append
        // after "[0, 1, 2".
        if (fd > 2 && flags >= 0 && (flags & FD_CLOEXEC) == 0)
            list += ", " + std::to_string(fd);
    }
    return list;
}

// Up to 500 polls 10 ms apart, about 5 s. A failed poll marks the test failed but the loop goes
// on; a child that never ends gives StillRunning.
ProcessPoll wait_for_exit(ChildProcess& child) {
    for (int i = 0; i < 500; ++i) {
        auto poll = poll_process_exit(child);
        EXPECT_TRUE(poll.ok());
        if (std::holds_alternative<ExitStatus>(poll.value()))
            return poll.value();
        sleep_for(std::chrono::milliseconds(10));
    }
    return StillRunning{};
}

// 3'000'000'000 is above the largest int32 value, so the last case shows the code is printed
// unsigned.
TEST(ExitStatusText, WrapsTheUnsignedCode) {
    EXPECT_EQ(exit_status_text({0}), "ExitStatus(ExitStatus(0))");
    EXPECT_EQ(exit_status_text({1}), "ExitStatus(ExitStatus(1))");
    EXPECT_EQ(exit_status_text({3'000'000'000u}), "ExitStatus(ExitStatus(3000000000))");
}

// PORT is overridden by the spec, HOSTNAME is added, and VARNEK_KEPT and the lower-case port come
// through unchanged, so names differ by case. The report is opened by a relative name, so finding
// it in the folder proves the working folder.
TEST(StartProcess, WorkingFolderEnvironmentAndDescriptors) {
    TempFolder folder;
    ::setenv("PORT", "8080", 1);
    ::setenv("port", "lower", 1);
    ::setenv("VARNEK_KEPT", "kept value", 1);
    ProcessSpec spec{.program = "/usr/bin/python3"};
    spec.arguments = {"-c",
                      "import os\n"
                      "def is_open(fd):\n"
                      "    try:\n"
                      "        os.fstat(fd)\n"
                      "        return True\n"
                      "    except OSError:\n"
                      "        return False\n"
                      "fds = [fd for fd in range(1024) if is_open(fd)]\n"
                      "open('report', 'w').write('|'.join([os.getcwd(), os.environ['PORT'],"
                      " os.environ['HOSTNAME'], os.environ['port'], os.environ['VARNEK_KEPT'],"
                      " str(fds)]))\n"};
    spec.working_folder = folder.path();
    spec.environment = {{"PORT", "3000"}, {"HOSTNAME", "127.0.0.1"}};
    // With both streams piped, descriptors 1 and 2 are the child's pipe ends; the launcher's ends
    // must not show up in the list.
    spec.standard_output = StreamMode::Pipe;
    spec.standard_error = StreamMode::Pipe;
    auto child = start_process(spec);
    ASSERT_TRUE(child.ok()) << os_error_text(child.error());
    EXPECT_GT(process_id(child.value()), 0u);
    const auto poll = wait_for_exit(child.value());
    ASSERT_TRUE(std::holds_alternative<ExitStatus>(poll));
    EXPECT_EQ(std::get<ExitStatus>(poll).code, 0u);
    // No descriptor that this process opened reaches the child.
    EXPECT_EQ(folder.read("report"), folder.path().native() +
                                         "|3000|127.0.0.1|lower|kept value|[0, 1, 2" +
                                         inherited_descriptors() + "]");
    ::unsetenv("PORT");
    ::unsetenv("port");
    ::unsetenv("VARNEK_KEPT");
}

TEST(StartProcess, TheChildGetsTheDefaultBrokenPipeAction) {
    TempFolder folder;
    // The launcher ignores SIGPIPE for its own writes; the server must not inherit that.
    const auto previous = ::signal(SIGPIPE, SIG_IGN);
    // $$ is the shell's own id; the SigIgn line of its status holds a hex mask in which signal n
    // is bit n - 1.
    ProcessSpec spec = shell("grep SigIgn /proc/$$/status > report");
    spec.working_folder = folder.path();
    auto child = start_process(spec);
    ::signal(SIGPIPE, previous);
    ASSERT_TRUE(child.ok());
    wait_for_exit(child.value());
    const std::string report = folder.read("report");
    ASSERT_NE(report.find(':'), std::string::npos) << report;
    // For example, SIGPIPE is 13, so its bit is 1 << 12, 0x1000.
    const auto ignored = std::stoull(report.substr(report.find(':') + 1), nullptr, 16);
    EXPECT_EQ(ignored & (1ull << (SIGPIPE - 1)), 0u) << report;
}

// A child ended by a signal reports 128 plus the signal number: SIGKILL 9 gives 137 and SIGTERM 15
// gives 143.
TEST(PollProcessExit, ReportsCodesSignalsAndRunning) {
    const struct {
        const char* script;
        std::uint32_t code;
    } cases[] = {{"exit 0", 0},
                 {"exit 1", 1},
                 {"exit 255", 255},
                 {"kill -9 $$", 128 + 9},
                 {"kill -TERM $$", 128 + 15}};
    for (const auto& c : cases) {
        auto child = start_process(shell(c.script));
        ASSERT_TRUE(child.ok());
        const auto poll = wait_for_exit(child.value());
        ASSERT_TRUE(std::holds_alternative<ExitStatus>(poll)) << c.script;
        EXPECT_EQ(std::get<ExitStatus>(poll).code, c.code) << c.script;
        // A second poll gives the same answer.
        auto again = poll_process_exit(child.value());
        ASSERT_TRUE(again.ok());
        EXPECT_EQ(std::get<ExitStatus>(again.value()).code, c.code);
    }
}

// The 5 s sleep keeps the child running at the first poll; it is then killed and collected so it
// does not outlive the test.
TEST(PollProcessExit, NeverBlocksOnARunningChild) {
    auto child = start_process(shell("sleep 5"));
    ASSERT_TRUE(child.ok());
    auto poll = poll_process_exit(child.value());
    ASSERT_TRUE(poll.ok());
    EXPECT_TRUE(std::holds_alternative<StillRunning>(poll.value()));
    ::kill(static_cast<pid_t>(process_id(child.value())), SIGKILL);
    wait_for_exit(child.value());
}

// Nothing reads the pipe. 65536 bytes fit, so head ends within the 500 ms. 65537 leaves one byte
// blocked in a write, so head is still running.
TEST(StartProcess, PipesHoldSixtyFourKibibytes) {
    const struct {
        int bytes;
        bool finishes;
    } cases[] = {{65536, true}, {65537, false}};
    for (const auto& c : cases) {
        ProcessSpec spec{.program = "/usr/bin/head"};
        spec.arguments = {"-c", std::to_string(c.bytes), "/dev/zero"};
        spec.standard_output = StreamMode::Pipe;
        auto child = start_process(spec);
        ASSERT_TRUE(child.ok());
        sleep_for(std::chrono::milliseconds(500));
        auto poll = poll_process_exit(child.value());
        ASSERT_TRUE(poll.ok());
        EXPECT_EQ(std::holds_alternative<ExitStatus>(poll.value()), c.finishes) << c.bytes;
        // Dropping the child closes the read end, which ends a blocked writer (broken pipe).
        const auto pid = static_cast<pid_t>(process_id(child.value()));
        { ChildProcess released = std::move(child).value(); }
        // waitpid can return this id only if dropping the child did not collect it; the status
        // must not be a clean exit 0.
        if (!c.finishes) {
            int status = 0;
            ASSERT_EQ(::waitpid(pid, &status, 0), pid);
            EXPECT_FALSE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
        }
    }
}

// Whether the process has an entry at all: an ended child keeps one (a zombie) until collected.
bool process_listed(pid_t pid) {
    // A zombie still has its /proc entry, so this is false only after the process is collected.
    return std::filesystem::exists("/proc/" + std::to_string(pid));
}

// Starts the child with both streams piped into the release's drain, releases it, and gives its
// process id.
pid_t start_and_release(ProcessSpec spec, const TempFolder& folder) {
    spec.working_folder = folder.path();
    spec.standard_output = StreamMode::Pipe;
    spec.standard_error = StreamMode::Pipe;
    auto child = start_process(spec);
    EXPECT_TRUE(child.ok());
    if (!child.ok())
        return -1;
    const auto pid = static_cast<pid_t>(process_id(child.value()));
    // The id is read first, because the release takes the child.
    release_process(std::move(child).value());
    return pid;
}

// Whether the process still has an entry after up to `tries` looks 10 ms apart.
bool still_listed(pid_t pid, int tries) {
    // Stops at the first look that finds no entry; 1000 tries is about 10 s.
    bool listed = true;
    for (int i = 0; i < tries && listed; ++i) {
        sleep_for(std::chrono::milliseconds(10));
        listed = process_listed(pid);
    }
    return listed;
}

// 1048576 bytes is sixteen times the 65536 a pipe holds. The && chain writes the report only if
// every write before it succeeded.
TEST(ReleaseProcess, DrainsBothPipesThenCollectsTheChild) {
    TempFolder folder;
    // 1 MiB to each stream, more than a pipe holds, and more after a pause: every write must
    // succeed, so something reads both pipes after the release.
    const pid_t pid =
        start_and_release(shell("head -c 1048576 /dev/zero && head -c 1048576 /dev/zero >&2 && "
                                "sleep 0.3 && echo more && echo more >&2 && echo written > report"),
                          folder);
    ASSERT_GT(pid, 0);
    EXPECT_FALSE(still_listed(pid, 1000)) << "the child did not finish, or was not collected";
    EXPECT_EQ(folder.read("report"), "written\n");
}

TEST(ReleaseProcess, CollectsTheChildWhileItsOwnChildHoldsThePipes) {
    TempFolder folder;
    // The background sleep inherits both pipes and keeps them open after the shell ends, so the
    // release must collect the shell without waiting for the pipes to close; $! is the background
    // job's id.
    const pid_t pid = start_and_release(shell("sleep 30 & echo $! > grandchild"), folder);
    ASSERT_GT(pid, 0);
    const bool listed = still_listed(pid, 500);
    const pid_t grandchild = std::stoi(folder.read("grandchild"));
    EXPECT_TRUE(process_listed(grandchild)) << "the pipes' last writer ended too early";
    EXPECT_FALSE(listed) << "the ended child was not collected";
    ::kill(grandchild, SIGKILL);
}

TEST(ReleaseProcess, ClosedStartsNoReader) {
    TempFolder folder;
    // trap '' PIPE makes a failed write return an error instead of ending the shell; the || then
    // writes "failed".
    ProcessSpec spec = shell(
        "trap '' PIPE; sleep 0.3; echo more && echo written > report || echo failed > report");
    spec.working_folder = folder.path();
    spec.standard_output = StreamMode::Pipe;
    spec.standard_error = StreamMode::Pipe;
    auto child = start_process(spec);
    ASSERT_TRUE(child.ok());
    const auto pid = static_cast<pid_t>(process_id(child.value()));
    release_process(std::move(child).value(), ReleasedOutput::Closed);
    // Nothing reads the pipe, so the write after the release fails; nothing collects the child.
    int status = 0;
    // This waitpid succeeds only because the Closed release collected nothing.
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    EXPECT_EQ(folder.read("report"), "failed\n");
}

// The first child is already collected before its release, which must not collect the second
// child, so exit code 4 still reaches its own poll.
TEST(ReleaseProcess, TakesNoOtherChildsExit) {
    auto first = start_process(shell("exit 3"));
    ASSERT_TRUE(first.ok());
    wait_for_exit(first.value());
    // Collected already: the release waits for nothing, and surely not for any child.
    release_process(std::move(first).value());
    auto second = start_process(shell("exit 4"));
    ASSERT_TRUE(second.ok());
    const auto poll = wait_for_exit(second.value());
    ASSERT_TRUE(std::holds_alternative<ExitStatus>(poll));
    EXPECT_EQ(std::get<ExitStatus>(poll).code, 4u);
}

TEST(StartProcess, FailuresComeBackAsSystemErrors) {
    TempFolder folder;
    const Path not_executable = folder.path() / "node.exe";
    // The temporary stream closes at the end of this statement, so the file exists, without
    // execute permission, before any start.
    std::ofstream(not_executable) << "#!/bin/sh\n";
    const struct {
        Path program;
        int code;
    } cases[] = {{not_executable, EACCES}, {folder.path() / "absent", ENOENT}};
    for (const auto& c : cases) {
        auto child = start_process(ProcessSpec{.program = c.program});
        ASSERT_FALSE(child.ok());
        EXPECT_EQ(child.error().code, c.code);
    }
    ProcessSpec bad_folder = shell("true");
    bad_folder.working_folder = folder.path() / "no-such-folder";
    auto child = start_process(bad_folder);
    ASSERT_FALSE(child.ok());
    // A working folder that does not exist is reported by kind NotFound; only the kind is checked.
    EXPECT_EQ(child.error().kind, ErrorKind::NotFound);
}

} // namespace
} // namespace varnek
