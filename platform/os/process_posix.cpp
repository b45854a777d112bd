#include "platform/os/output_drain_posix.hpp"
#include "platform/os/process.hpp"
#include "platform/os/unique_fd_posix.hpp"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <optional>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace varnek {

struct ChildProcess::Handles {
    pid_t pid = -1;
    // The launcher's ends of the piped streams, closed in this order.
    UniqueFd standard_input;
    UniqueFd standard_output;
    UniqueFd standard_error;
    // Set once the exit has been collected, so a second poll answers the same.
    std::optional<ExitStatus> exit;
    // Cleared by a poll that failed: the child may already be gone (reaped by the kernel when
    // SIGCHLD is ignored), and its pid must not be waited for later.
    bool waitable = true;
};

ChildProcess::ChildProcess(std::unique_ptr<Handles> handles) noexcept
    : handles_(std::move(handles)) {}
ChildProcess::ChildProcess(ChildProcess&&) noexcept = default;
ChildProcess& ChildProcess::operator=(ChildProcess&&) noexcept = default;

ChildProcess::~ChildProcess() {
    if (!handles_)
        return;
    handles_->standard_input.reset();
    handles_->standard_output.reset();
    handles_->standard_error.reset();
}

namespace {

constexpr int pipe_capacity = 64 * 1024;

// A pipe whose two ends close on exec; the child gets its end through a dup2 file action.
struct Pipe {
    UniqueFd read;
    UniqueFd write;
};

Result<Pipe, SystemError> make_pipe() {
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0)
        return Err{last_system_error()};
    // 64 KiB is also the kernel's usual default, so a refusal leaves the same capacity.
    (void)::fcntl(fds[0], F_SETPIPE_SZ, pipe_capacity);
    return Pipe{UniqueFd(fds[0]), UniqueFd(fds[1])};
}

std::string_view variable_name(std::string_view entry) {
    return entry.substr(0, entry.find('='));
}

// The inherited environment with each added variable replacing any of the same exact name.
std::vector<std::string> child_environment(const ProcessSpec& spec) {
    std::vector<std::string> entries;
    for (char** entry = environ; entry != nullptr && *entry != nullptr; ++entry) {
        const std::string_view text(*entry);
        const bool replaced =
            std::any_of(spec.environment.begin(), spec.environment.end(),
                        [&](const auto& added) { return variable_name(text) == added.first; });
        if (!replaced)
            entries.emplace_back(text);
    }
    for (const auto& [name, value] : spec.environment)
        entries.push_back(name + "=" + value);
    return entries;
}

std::vector<char*> pointers_to(std::vector<std::string>& texts) {
    std::vector<char*> pointers;
    pointers.reserve(texts.size() + 1);
    for (auto& text : texts)
        pointers.push_back(text.data());
    pointers.push_back(nullptr);
    return pointers;
}

class FileActions {
public:
    FileActions() { ::posix_spawn_file_actions_init(&actions_); }
    ~FileActions() { ::posix_spawn_file_actions_destroy(&actions_); }
    FileActions(const FileActions&) = delete;
    FileActions& operator=(const FileActions&) = delete;
    posix_spawn_file_actions_t* get() noexcept { return &actions_; }

private:
    posix_spawn_file_actions_t actions_;
};

// The launcher ignores SIGPIPE for its own writes (prepare_standard_streams); the child starts
// with the default action, which an ignored signal would otherwise keep across the exec.
class SpawnAttributes {
public:
    SpawnAttributes() {
        ::posix_spawnattr_init(&attributes_);
        sigset_t defaults;
        ::sigemptyset(&defaults);
        ::sigaddset(&defaults, SIGPIPE);
        ::posix_spawnattr_setsigdefault(&attributes_, &defaults);
        ::posix_spawnattr_setflags(&attributes_, POSIX_SPAWN_SETSIGDEF);
    }
    ~SpawnAttributes() { ::posix_spawnattr_destroy(&attributes_); }
    SpawnAttributes(const SpawnAttributes&) = delete;
    SpawnAttributes& operator=(const SpawnAttributes&) = delete;
    const posix_spawnattr_t* get() const noexcept { return &attributes_; }

private:
    posix_spawnattr_t attributes_;
};

} // namespace

Result<ChildProcess, SystemError> start_process(const ProcessSpec& spec) {
    FileActions actions;
    auto handles = std::make_unique<ChildProcess::Handles>();

    // The child's pipe ends stay open until the spawn is done; they close on exec in the child.
    std::vector<Pipe> kept;
    const struct {
        StreamMode mode;
        int target;
        UniqueFd* ours;
    } streams[] = {{spec.standard_input, STDIN_FILENO, &handles->standard_input},
                   {spec.standard_output, STDOUT_FILENO, &handles->standard_output},
                   {spec.standard_error, STDERR_FILENO, &handles->standard_error}};
    for (const auto& stream : streams) {
        if (stream.mode == StreamMode::Null) {
            const int flags = stream.target == STDIN_FILENO ? O_RDONLY : O_WRONLY;
            if (const int rc = ::posix_spawn_file_actions_addopen(actions.get(), stream.target,
                                                                  "/dev/null", flags, 0);
                rc != 0)
                return Err{system_error_from_code(rc)};
        } else if (stream.mode == StreamMode::Pipe) {
            auto pipe = make_pipe();
            if (!pipe)
                return Err{std::move(pipe).error()};
            const bool child_reads = stream.target == STDIN_FILENO;
            UniqueFd& child_end = child_reads ? pipe->read : pipe->write;
            if (const int rc = ::posix_spawn_file_actions_adddup2(actions.get(), child_end.get(),
                                                                  stream.target);
                rc != 0)
                return Err{system_error_from_code(rc)};
            *stream.ours = std::move(child_reads ? pipe->write : pipe->read);
            kept.push_back(std::move(pipe).value());
        }
    }

    if (spec.working_folder) {
        if (const int rc =
                ::posix_spawn_file_actions_addchdir_np(actions.get(), spec.working_folder->c_str());
            rc != 0)
            return Err{system_error_from_code(rc)};
    }

    std::vector<std::string> arguments{spec.program.native()};
    for (const auto& argument : spec.arguments)
        arguments.push_back(argument.native());
    std::vector<std::string> environment = child_environment(spec);
    auto argv = pointers_to(arguments);
    auto envp = pointers_to(environment);

    const SpawnAttributes attributes;
    pid_t pid = -1;
    // The program path is used as it stands: no search path is consulted.
    if (const int rc = ::posix_spawn(&pid, spec.program.c_str(), actions.get(), attributes.get(),
                                     argv.data(), envp.data());
        rc != 0)
        return Err{system_error_from_code(rc)};
    handles->pid = pid;
    return ChildProcess(std::move(handles));
}

std::uint32_t process_id(const ChildProcess& child) {
    return static_cast<std::uint32_t>(child.handles().pid);
}

Result<ProcessPoll, SystemError> poll_process_exit(ChildProcess& child) {
    auto& handles = child.handles();
    if (handles.exit)
        return ProcessPoll{*handles.exit};
    int status = 0;
    pid_t rc;
    do {
        rc = ::waitpid(handles.pid, &status, WNOHANG);
    } while (rc < 0 && errno == EINTR);
    if (rc < 0) {
        handles.waitable = false;
        return Err{last_system_error()};
    }
    if (rc == 0)
        return ProcessPoll{StillRunning{}};
    // A child ended by signal N reports 128 + N, as shells do.
    const auto code = WIFEXITED(status) ? static_cast<std::uint32_t>(WEXITSTATUS(status))
                                        : 128u + static_cast<std::uint32_t>(WTERMSIG(status));
    handles.exit = ExitStatus{code};
    return ProcessPoll{*handles.exit};
}

void release_process(ChildProcess child, ReleasedOutput pipes) noexcept {
    auto& handles = child.handles();
    handles.standard_input.reset();
    if (pipes == ReleasedOutput::Closed)
        return; // the handles close with `child`
    std::optional<pid_t> reaped;
    if (!handles.exit && handles.waitable)
        reaped = handles.pid;
    (void)start_output_drain(std::move(handles.standard_output), std::move(handles.standard_error),
                             reaped);
}

} // namespace varnek
