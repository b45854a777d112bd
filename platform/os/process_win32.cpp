// Child processes through CreateProcessW.

#include "platform/os/command_line_quoting.hpp"
#include "platform/os/output_drain_win32.hpp"
#include "platform/os/process.hpp"
#include "platform/os/win32_text.hpp"

#include <algorithm>
#include <string>
#include <tuple>
#include <utility>
#include <vector>
#include <windows.h>

namespace varnek {

struct ChildProcess::Handles {
    HANDLE process = nullptr;
    HANDLE thread = nullptr;
    HANDLE standard_input = nullptr; // launcher ends of the pipes; null where there is none
    HANDLE standard_output = nullptr;
    HANDLE standard_error = nullptr;
    DWORD process_id = 0;

    Handles() = default;
    Handles(const Handles&) = delete;
    Handles& operator=(const Handles&) = delete;
    ~Handles() {
        for (const HANDLE handle :
             {process, thread, standard_input, standard_output, standard_error})
            if (handle != nullptr)
                CloseHandle(handle);
    }
};

ChildProcess::ChildProcess(std::unique_ptr<Handles> handles) noexcept
    : handles_(std::move(handles)) {}
ChildProcess::ChildProcess(ChildProcess&&) noexcept = default;
ChildProcess& ChildProcess::operator=(ChildProcess&&) noexcept = default;
ChildProcess::~ChildProcess() = default;

namespace {

constexpr DWORD PIPE_CAPACITY = 64 * 1024;

// Closes a handle of this process when it goes out of scope.
class OwnedHandle {
public:
    OwnedHandle() = default;
    explicit OwnedHandle(HANDLE handle) : handle_(handle) {}
    OwnedHandle(const OwnedHandle&) = delete;
    OwnedHandle& operator=(const OwnedHandle&) = delete;
    ~OwnedHandle() {
        if (handle_ != nullptr && handle_ != INVALID_HANDLE_VALUE)
            CloseHandle(handle_);
    }
    HANDLE get() const { return handle_; }
    HANDLE* out() { return &handle_; }
    HANDLE release() { return std::exchange(handle_, nullptr); }

private:
    HANDLE handle_ = nullptr;
};

// The child's end of one standard stream, and the launcher's end when it is a pipe.
struct StreamEnds {
    OwnedHandle child;
    OwnedHandle launcher;
};

Status<SystemError> open_stream(StreamMode mode, DWORD standard_handle, bool child_reads,
                                StreamEnds& ends) {
    SECURITY_ATTRIBUTES inheritable{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
    switch (mode) {
    case StreamMode::Inherit: {
        const HANDLE own = GetStdHandle(standard_handle);
        if (own == nullptr || own == INVALID_HANDLE_VALUE)
            return Unit{}; // the launcher has none, so neither has the child
        const HANDLE self = GetCurrentProcess();
        if (!DuplicateHandle(self, own, self, ends.child.out(), 0, TRUE, DUPLICATE_SAME_ACCESS))
            return Err{last_system_error()};
        return Unit{};
    }
    case StreamMode::Null: {
        const HANDLE device = CreateFileW(L"NUL", child_reads ? GENERIC_READ : GENERIC_WRITE,
                                          FILE_SHARE_READ | FILE_SHARE_WRITE, &inheritable,
                                          OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (device == INVALID_HANDLE_VALUE)
            return Err{last_system_error()};
        *ends.child.out() = device;
        return Unit{};
    }
    case StreamMode::Pipe: {
        HANDLE read_end = nullptr;
        HANDLE write_end = nullptr;
        if (!CreatePipe(&read_end, &write_end, &inheritable, PIPE_CAPACITY))
            return Err{last_system_error()};
        *ends.child.out() = child_reads ? read_end : write_end;
        *ends.launcher.out() = child_reads ? write_end : read_end;
        // The child must not inherit the launcher's end, or the pipe never breaks.
        if (!SetHandleInformation(ends.launcher.get(), HANDLE_FLAG_INHERIT, 0))
            return Err{last_system_error()};
        return Unit{};
    }
    }
    return Err{system_error_from_code(ERROR_INVALID_PARAMETER)};
}

bool holds_nul(const std::wstring& text) {
    return text.find(L'\0') != std::wstring::npos;
}

Result<std::wstring, SystemError> command_line(const ProcessSpec& spec) {
    const std::wstring& program = spec.program.native();
    // The program is always quoted, so it cannot itself hold a quotation mark.
    if (program.find(L'"') != std::wstring::npos || holds_nul(program))
        return Err{system_error_from_code(ERROR_INVALID_NAME)};
    std::wstring line = L"\"" + program + L"\"";
    for (const Path& argument : spec.arguments) {
        if (holds_nul(argument.native()))
            return Err{system_error_from_code(ERROR_INVALID_PARAMETER)};
        line += L' ';
        append_argument(line, argument.native());
    }
    return line;
}

std::wstring_view variable_name(std::wstring_view entry) {
    // Hidden per-drive variables ("=C:=C:\dir") begin with the '=' that ends their name elsewhere.
    const std::size_t equals = entry.find(L'=', 1);
    return entry.substr(0, equals);
}

int compare_names(std::wstring_view a, std::wstring_view b) {
    return CompareStringOrdinal(a.data(), static_cast<int>(a.size()), b.data(),
                                static_cast<int>(b.size()), TRUE) -
           CSTR_EQUAL;
}

// The inherited environment with the additions; names compare as Windows compares them (letter
// case ignored), and the block is sorted in that order.
Result<std::wstring, SystemError> environment_block(const ProcessSpec& spec) {
    std::vector<std::wstring> entries;
    if (wchar_t* inherited = GetEnvironmentStringsW()) {
        for (const wchar_t* entry = inherited; *entry != L'\0'; entry += wcslen(entry) + 1)
            entries.emplace_back(entry);
        FreeEnvironmentStringsW(inherited);
    }
    for (const auto& [name, value] : spec.environment) {
        std::wstring wide_name = win32::widen(name);
        std::wstring wide_value = win32::widen(value);
        if (wide_name.empty() || wide_name.find(L'=', 1) != std::wstring::npos ||
            holds_nul(wide_name) || holds_nul(wide_value))
            return Err{system_error_from_code(ERROR_INVALID_PARAMETER)};
        std::erase_if(entries, [&](const std::wstring& entry) {
            return compare_names(variable_name(entry), wide_name) == 0;
        });
        entries.push_back(wide_name + L'=' + wide_value);
    }
    std::stable_sort(entries.begin(), entries.end(), [](const auto& a, const auto& b) {
        return compare_names(variable_name(a), variable_name(b)) < 0;
    });
    std::wstring block;
    for (const std::wstring& entry : entries) {
        block += entry;
        block += L'\0';
    }
    if (block.empty())
        block += L'\0'; // an empty block still ends with two terminators
    block += L'\0';
    return block;
}

// While it lives, the launcher's own standard handles are not inheritable. With inheritance on,
// the child would otherwise hold a copy of each beside the streams it was given, and whoever
// reads the launcher's standard error would wait for the server's end.
class OwnStreamsWithheld {
public:
    OwnStreamsWithheld() {
        for (const DWORD id : {STD_INPUT_HANDLE, STD_OUTPUT_HANDLE, STD_ERROR_HANDLE}) {
            const HANDLE handle = GetStdHandle(id);
            DWORD flags = 0;
            if (handle == nullptr || handle == INVALID_HANDLE_VALUE ||
                !GetHandleInformation(handle, &flags) || (flags & HANDLE_FLAG_INHERIT) == 0)
                continue;
            if (SetHandleInformation(handle, HANDLE_FLAG_INHERIT, 0))
                withheld_[count_++] = handle;
        }
    }
    OwnStreamsWithheld(const OwnStreamsWithheld&) = delete;
    OwnStreamsWithheld& operator=(const OwnStreamsWithheld&) = delete;
    ~OwnStreamsWithheld() {
        for (std::size_t i = 0; i < count_; ++i)
            SetHandleInformation(withheld_[i], HANDLE_FLAG_INHERIT, HANDLE_FLAG_INHERIT);
    }

private:
    HANDLE withheld_[3] = {};
    std::size_t count_ = 0;
};

} // namespace

Result<ChildProcess, SystemError> start_process(const ProcessSpec& spec) {
    auto line = command_line(spec);
    if (!line)
        return Err{std::move(line).error()};
    auto environment = environment_block(spec);
    if (!environment)
        return Err{std::move(environment).error()};

    StreamEnds input, output, error;
    for (auto [mode, id, child_reads, ends] :
         {std::tuple{spec.standard_input, STD_INPUT_HANDLE, true, &input},
          std::tuple{spec.standard_output, STD_OUTPUT_HANDLE, false, &output},
          std::tuple{spec.standard_error, STD_ERROR_HANDLE, false, &error}}) {
        if (auto opened = open_stream(mode, id, child_reads, *ends); !opened)
            return Err{std::move(opened).error()};
    }

    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = input.child.get();
    startup.hStdOutput = output.child.get();
    startup.hStdError = error.child.get();

    const wchar_t* folder = spec.working_folder ? spec.working_folder->c_str() : nullptr;
    PROCESS_INFORMATION started{};
    const OwnStreamsWithheld withheld;
    if (!CreateProcessW(spec.program.c_str(), line.value().data(), nullptr, nullptr, TRUE,
                        CREATE_UNICODE_ENVIRONMENT, environment.value().data(), folder, &startup,
                        &started))
        return Err{last_system_error()};

    // The child's ends close here with `input`, `output` and `error`; the child holds its copies.
    auto handles = std::make_unique<ChildProcess::Handles>();
    handles->process = started.hProcess;
    handles->thread = started.hThread;
    handles->process_id = started.dwProcessId;
    handles->standard_input = input.launcher.release();
    handles->standard_output = output.launcher.release();
    handles->standard_error = error.launcher.release();
    return ChildProcess(std::move(handles));
}

std::uint32_t process_id(const ChildProcess& child) {
    return child.handles().process_id;
}

Result<ProcessPoll, SystemError> poll_process_exit(ChildProcess& child) {
    const HANDLE process = child.handles().process;
    switch (WaitForSingleObject(process, 0)) {
    case WAIT_TIMEOUT:
        return ProcessPoll{StillRunning{}};
    case WAIT_OBJECT_0: {
        DWORD code = 0;
        if (!GetExitCodeProcess(process, &code))
            return Err{last_system_error()};
        return ProcessPoll{ExitStatus{static_cast<std::uint32_t>(code)}};
    }
    default:
        return Err{last_system_error()};
    }
}

void release_process(ChildProcess child, ReleasedOutput pipes) noexcept {
    if (pipes == ReleasedOutput::Closed)
        return; // the handles close with `child`, in their order
    auto& handles = child.handles();
    const HANDLE output = std::exchange(handles.standard_output, nullptr);
    const HANDLE error = std::exchange(handles.standard_error, nullptr);
    {
        // The process, thread and input handles close here, in their order, before any drain.
        const ChildProcess released = std::move(child);
    }
    (void)start_output_drain(output);
    (void)start_output_drain(error);
}

} // namespace varnek
