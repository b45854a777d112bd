#include "../json_text.hpp"
#include "standin.hpp"

#include <cstdio>
#include <cwchar>
#include <map>
#include <objbase.h>
#include <utility>

namespace standin {
namespace {

std::optional<std::wstring> environment(const wchar_t* name) {
    // Asking with a null buffer returns the size including the terminating NUL; a result of 0
    // makes the variable count as absent.
    const DWORD size = GetEnvironmentVariableW(name, nullptr, 0);
    if (size == 0)
        return std::nullopt;
    std::wstring value(size, L'\0');
    // The second call returns the length without the NUL, so the resize drops it: "abc" gives a
    // size of 4, then a length of 3.
    value.resize(GetEnvironmentVariableW(name, value.data(), size));
    return value;
}

std::wstring from_hex(std::wstring_view hex) {
    std::wstring text;
    // Each group of four hex digits becomes one UTF-16 code unit, and a trailing group shorter
    // than four is dropped: "004100" gives one character.
    for (std::size_t i = 0; i + 4 <= hex.size(); i += 4)
        text.push_back(static_cast<wchar_t>(
            std::wcstoul(std::wstring(hex.substr(i, 4)).c_str(), nullptr, 16)));
    return text;
}

// The result always has at least one field: empty text gives one empty field, and "a;;b" gives
// "a", "", "b". Callers rely on this when they read fields[0] unchecked.
std::vector<std::wstring> split(std::wstring_view text, wchar_t separator) {
    std::vector<std::wstring> fields;
    for (;;) {
        const auto end = text.find(separator);
        fields.emplace_back(text.substr(0, end));
        if (end == std::wstring_view::npos)
            return fields;
        text = text.substr(end + 1);
    }
}

std::vector<PageMessage> messages(std::wstring_view list) {
    std::vector<PageMessage> found;
    for (const std::wstring& item : split(list, L';')) {
        const auto colon = item.find(L':');
        // Items without a colon are skipped; any prefix other than "string" makes a non-text
        // (JSON) message.
        if (colon == std::wstring::npos)
            continue;
        found.push_back({item.substr(0, colon) == L"string", from_hex(item.substr(colon + 1))});
    }
    return found;
}

Scenario read_scenario() {
    Scenario read;
    if (auto version = environment(L"UMBRAL_STANDIN_VERSION"))
        read.version = *version;
    if (auto fail = environment(L"UMBRAL_STANDIN_FAIL")) {
        const std::vector<std::wstring> fields = split(*fail, L':');
        Failure failure;
        if (fields.size() > 1)
            failure.code = static_cast<HRESULT>(std::wcstoul(fields[1].c_str(), nullptr, 16));
        if (fields.size() > 2)
            failure.times = std::wcstol(fields[2].c_str(), nullptr, 10);
        if (fields.size() > 3)
            failure.first = std::wcstol(fields[3].c_str(), nullptr, 10);
        // An unknown <what> leaves all three failures unset.
        if (fields[0] == L"environment")
            read.fail_environment = failure;
        else if (fields[0] == L"controller")
            read.fail_controller = failure;
        else if (fields[0] == L"navigate")
            read.fail_navigate = failure;
    }
    if (auto after = environment(L"UMBRAL_STANDIN_AFTER"))
        read.after = *after;
    if (auto list = environment(L"UMBRAL_STANDIN_MESSAGES"))
        read.messages = messages(*list);
    // This must come after AFTER is read, since the source defaults to `read.after`.
    read.source = environment(L"UMBRAL_STANDIN_SOURCE").value_or(read.after);
    read.new_window = environment(L"UMBRAL_STANDIN_NEW_WINDOW");
    read.move_to = environment(L"UMBRAL_STANDIN_MOVE_TO");
    if (auto failed = environment(L"UMBRAL_STANDIN_PROCESS_FAILED")) {
        constexpr std::pair<const wchar_t*, int> KINDS[] = {
            {L"browser-exited", 0}, {L"render-exited", 1}, {L"render-unresponsive", 2}};
        for (const std::wstring& item : split(*failed, L',')) {
            const std::vector<std::wstring> fields = split(item, L':');
            FailureStage stage;
            // An unknown kind name keeps kind 0, the browser-exited number.
            for (const auto& [name, number] : KINDS)
                if (fields[0] == name)
                    stage.kind = number;
            if (fields.size() > 1)
                stage.count = std::wcstol(fields[1].c_str(), nullptr, 10);
            if (fields.size() > 2)
                stage.interval = std::wcstol(fields[2].c_str(), nullptr, 10);
            read.process_failures.push_back(stage);
        }
    }
    return read;
}

double seconds_now() {
    FILETIME now;
    GetSystemTimePreciseAsFileTime(&now);
    const ULONGLONG ticks = (ULONGLONG{now.dwHighDateTime} << 32) | now.dwLowDateTime;
    // FILETIME counts 100 ns ticks, so dividing by 1e7 gives seconds.
    return static_cast<double>(ticks - 116444736000000000ULL) / 1e7; // since 1970
}

constexpr UINT RUN_TASK = WM_APP + 7;

// The tasks that wait for their timer, by its id.
std::map<UINT_PTR, std::function<void()>> timed;
// Timer ids start at 1 and only grow, so each key in `timed` is unique.
UINT_PTR next_timer = 1;

LRESULT CALLBACK task_procedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
    if (message == WM_TIMER) {
        // Timers repeat, so each one is killed on its first tick to run its task once.
        KillTimer(window, wparam);
        const auto found = timed.find(wparam);
        if (found == timed.end())
            return 0;
        // The task is moved out and its entry erased before it runs, so a task that calls `later`
        // again does not touch the entry being run.
        const std::function<void()> task = std::move(found->second);
        timed.erase(found);
        task();
        return 0;
    }
    if (message != RUN_TASK)
        return DefWindowProcW(window, message, wparam, lparam);
    // lparam carries the pointer that `later` allocated; ownership passes here, and the task is
    // deleted once it has run.
    auto* task = reinterpret_cast<std::function<void()>*>(lparam);
    (*task)();
    delete task;
    return 0;
}

HWND task_window() {
    // The static initializer creates the window once, on whichever thread asks first; HWND_MESSAGE
    // makes it message-only and never shown.
    static const HWND window = [] {
        WNDCLASSW tasks{};
        tasks.lpfnWndProc = task_procedure;
        tasks.hInstance = GetModuleHandleW(nullptr);
        tasks.lpszClassName = L"UmbralStandInTasks";
        RegisterClassW(&tasks);
        return CreateWindowExW(0, tasks.lpszClassName, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                               tasks.hInstance, nullptr);
    }();
    return window;
}

} // namespace

const Scenario& scenario() {
    static const Scenario read = read_scenario();
    return read;
}

void record(std::string_view call, std::initializer_list<std::wstring_view> args) {
    // The path is read once; without the variable, `record` writes nothing.
    static const auto path = environment(L"UMBRAL_STANDIN_RECORD");
    if (!path)
        return;
    char time[32];
    std::snprintf(time, sizeof time, "%.6f", seconds_now());
    std::string line = std::string("{\"time\": ") + time +
                       ", \"thread\": " + std::to_string(GetCurrentThreadId()) + ", \"call\": \"" +
                       std::string(call) + "\", \"args\": [";
    bool first = true;
    for (const auto arg : args) {
        line += first ? "" : ", ";
        first = false;
        line += wine_test::json_text(arg);
    }
    line += "]}\n";
    // OPEN_ALWAYS creates the file when needed, and FILE_APPEND_DATA puts each write at its end,
    // so every line goes down whole in one WriteFile.
    const HANDLE file =
        CreateFileW(path->c_str(), FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                    OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return;
    DWORD written = 0;
    WriteFile(file, line.data(), static_cast<DWORD>(line.size()), &written, nullptr);
    CloseHandle(file);
}

void later(std::function<void()> task, unsigned delay) {
    if (delay > 0) {
        const UINT_PTR id = next_timer++;
        // When SetTimer fails, the task is dropped without running.
        if (SetTimer(task_window(), id, delay, nullptr) != 0)
            timed.emplace(id, std::move(task));
        return;
    }
    auto* posted = new std::function<void()>(std::move(task));
    // When posting fails, the procedure never receives the pointer, so it is freed here.
    if (!PostMessageW(task_window(), RUN_TASK, 0, reinterpret_cast<LPARAM>(posted)))
        delete posted;
}

wchar_t* co_text(std::wstring_view text) {
    // The caller owns the copy and frees it with CoTaskMemFree; on allocation failure null is
    // returned.
    auto* copy = static_cast<wchar_t*>(CoTaskMemAlloc((text.size() + 1) * sizeof(wchar_t)));
    if (copy != nullptr) {
        std::wmemcpy(copy, text.data(), text.size());
        copy[text.size()] = L'\0';
    }
    return copy;
}

} // namespace standin
