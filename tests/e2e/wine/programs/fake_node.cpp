// Stands in for node.exe in the Wine tests. It writes what it was started with (its command line
// and the arguments that the system's parser splits from it) into "fake_node_record.json" in its
// working folder, then runs its "script" (the file named by its
// first argument), one command a line:
//   exit N      end with exit code N (0 to 4294967295)
//   sleep S     wait S seconds
//   write       write a line to standard output and leave "fake_node_write" beside the record,
//               "written" or "failed <error>"
// and ends with code 0 after the last line, leaving "fake_node_ended" beside the record.

#include "json_text.hpp"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <windows.h>
// After windows.h, whose types it uses.
#include <shellapi.h>

namespace {

std::string json_string(const wchar_t* text, std::size_t length) {
    return wine_test::json_text(std::wstring_view(text, length));
}

std::string json_string(const std::wstring& text) {
    return wine_test::json_text(text);
}

const char* handle_kind(DWORD id) {
    const HANDLE handle = GetStdHandle(id);
    if (handle == nullptr || handle == INVALID_HANDLE_VALUE)
        return "none";
    switch (GetFileType(handle)) {
    case FILE_TYPE_PIPE:
        return "pipe";
    case FILE_TYPE_DISK:
        return "file";
    case FILE_TYPE_CHAR:
        return "char";
    default:
        return "unknown";
    }
}

std::string json_arguments() {
    int count = 0;
    wchar_t** arguments = CommandLineToArgvW(GetCommandLineW(), &count);
    std::string list = "[";
    for (int i = 1; i < count; ++i)
        list += (i > 1 ? ", " : "") + json_string(arguments[i], wcslen(arguments[i]));
    LocalFree(arguments);
    return list + "]";
}

void write_record() {
    std::string record = "{\n  \"command_line\": " + json_string(GetCommandLineW());
    record += ",\n  \"arguments\": " + json_arguments();
    wchar_t folder[32768];
    const DWORD folder_length = GetCurrentDirectoryW(32768, folder);
    record += ",\n  \"working_folder\": " + json_string(folder, folder_length);
    record += ",\n  \"environment\": [";
    wchar_t* block = GetEnvironmentStringsW();
    const char* separator = "";
    for (const wchar_t* entry = block; *entry != L'\0'; entry += wcslen(entry) + 1) {
        record += separator + json_string(entry, wcslen(entry));
        separator = ", ";
    }
    FreeEnvironmentStringsW(block);
    record += "],\n  \"stdin\": \"" + std::string(handle_kind(STD_INPUT_HANDLE)) + "\"";
    record += ",\n  \"stdout\": \"" + std::string(handle_kind(STD_OUTPUT_HANDLE)) + "\"";
    record += ",\n  \"stderr\": \"" + std::string(handle_kind(STD_ERROR_HANDLE)) + "\"\n}\n";
    std::ofstream(L"fake_node_record.json", std::ios::binary) << record;
}

std::wstring script_path() {
    int count = 0;
    wchar_t** arguments = CommandLineToArgvW(GetCommandLineW(), &count);
    std::wstring path = count > 1 ? arguments[1] : L"";
    LocalFree(arguments);
    return path;
}

// Once nobody holds the pipe's reading end any more, the write fails.
void write_standard_output() {
    const char line[] = "server output\n";
    DWORD written = 0;
    const bool ok =
        WriteFile(GetStdHandle(STD_OUTPUT_HANDLE), line, sizeof line - 1, &written, nullptr) != 0;
    std::ofstream(L"fake_node_write", std::ios::binary)
        << (ok ? std::string("written") : "failed " + std::to_string(GetLastError())) << "\n";
}

} // namespace

int main() {
    write_record();
    std::ifstream script(script_path().c_str());
    std::string line;
    while (std::getline(script, line)) {
        std::istringstream words(line);
        std::string command;
        unsigned long long value = 0;
        words >> command >> value;
        if (command == "exit")
            ExitProcess(static_cast<UINT>(value));
        if (command == "sleep")
            Sleep(static_cast<DWORD>(value * 1000));
        if (command == "write")
            write_standard_output();
    }
    std::ofstream(L"fake_node_ended", std::ios::binary) << "ended\n";
    return 0;
}
