#pragma once

#include "platform/base/result.hpp"
#include "platform/os/paths.hpp"
#include "platform/os/system_error.hpp"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

namespace varnek {

enum class StreamMode : std::uint8_t { Inherit, Null, Pipe };

// The description of a child process before it is started.
struct ProcessSpec {
    Path program;
    std::vector<Path> arguments{};
    std::optional<Path> working_folder{};
    // Added to the inherited environment in this order; each replaces a variable of the same name.
    std::vector<std::pair<std::string, std::string>> environment{};
    StreamMode standard_input = StreamMode::Inherit;
    StreamMode standard_output = StreamMode::Inherit;
    StreamMode standard_error = StreamMode::Inherit;
};

// The exit code of a finished process.
struct ExitStatus {
    std::uint32_t code = 0;
};

// "ExitStatus(ExitStatus(" + code + "))"
std::string exit_status_text(ExitStatus status);

// A started child as the launcher holds it. Destroying it closes the launcher's handles in their
// order (process, main thread, then the present pipe ends); it never waits for or stops the child.
class ChildProcess {
public:
    struct Handles; // defined by each platform
    explicit ChildProcess(std::unique_ptr<Handles> handles) noexcept;
    ChildProcess(ChildProcess&&) noexcept;
    ChildProcess& operator=(ChildProcess&&) noexcept;
    ~ChildProcess();

    Handles& handles() noexcept { return *handles_; }
    const Handles& handles() const noexcept { return *handles_; }

private:
    std::unique_ptr<Handles> handles_;
};

struct StillRunning {};
using ProcessPoll = std::variant<StillRunning, ExitStatus>;

Result<ChildProcess, SystemError> start_process(const ProcessSpec& spec);
std::uint32_t process_id(const ChildProcess& child);
// Never blocks.
Result<ProcessPoll, SystemError> poll_process_exit(ChildProcess& child);

// Lets go of the child without waiting for it or stopping it: its handles are closed, and the
// launcher's ends of its piped output pass to a reader on a thread of its own (one per pipe on
// Windows), which discards whatever arrives for as long as the launcher lives: a closed reading
// end would fail the child's next write, and end most programs. On POSIX the reader, once both
// pipes have ended, collects the exit of a child whose exit no poll has collected, so an ended
// child leaves no zombie. When no thread can be started, the pipe ends are closed instead.
// With ReleasedOutput::Closed the pipe ends are closed at once and no reader starts: for a
// process that is about to end, where a reader would only be one more thread for its end to stop.
enum class ReleasedOutput : std::uint8_t { Drained, Closed };
void release_process(ChildProcess child, ReleasedOutput pipes = ReleasedOutput::Drained) noexcept;

} // namespace varnek
