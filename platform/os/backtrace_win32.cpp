// The calling thread's stack as module-relative addresses. The system reads no symbols of a
// mingw-w64 executable, so the short style finds its bounds (the failure path's own frames, and
// those below the entry) by the names in the executable's own COFF symbol table, read from its
// file. A stripped executable has none: its short backtrace then leaves nothing out.

#include "platform/os/backtrace.hpp"
#include "platform/os/stream.hpp"

#include <cstdio>
#include <cstring>
#include <string_view>
#include <windows.h>

namespace varnek {
namespace {

constexpr DWORD MAX_FRAMES = 62; // the most that CaptureStackBackTrace takes
constexpr std::size_t MAX_NAME = 256;
constexpr WORD FUNCTION_TYPE = 0x20; // a COFF symbol's derived type "function"

// The module whose image holds the address; null when none does. The lookup alone is not
// enough: a null address gives the executable, as a null name does.
HMODULE module_of(void* address) noexcept {
    HMODULE module = nullptr;
    if (address == nullptr || !GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS |
                                                      GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                                                  static_cast<LPCWSTR>(address), &module))
        return nullptr;
    const auto base = reinterpret_cast<const unsigned char*>(module);
    const auto* dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(base);
    const auto* headers = reinterpret_cast<const IMAGE_NT_HEADERS*>(base + dos->e_lfanew);
    const auto at = static_cast<const unsigned char*>(address);
    if (at < base || at >= base + headers->OptionalHeader.SizeOfImage)
        return nullptr;
    return module;
}

// The module's file name in UTF-8, without its folder; empty for a null module.
void module_name(HMODULE module, char* name, int capacity) noexcept {
    name[0] = '\0';
    if (module == nullptr)
        return;
    wchar_t path[MAX_PATH];
    const DWORD length = GetModuleFileNameW(module, path, MAX_PATH);
    if (length == 0 || length == MAX_PATH)
        return;
    DWORD start = length;
    while (start > 0 && path[start - 1] != L'\\' && path[start - 1] != L'/')
        --start;
    const int written =
        WideCharToMultiByte(CP_UTF8, 0, path + start, static_cast<int>(length - start), name,
                            capacity - 1, nullptr, nullptr);
    name[written > 0 ? written : 0] = '\0';
}

// The executable's file mapped for reading, with its COFF symbol table when it has one.
class OwnSymbols {
public:
    OwnSymbols() noexcept {
        wchar_t path[MAX_PATH];
        const DWORD length = GetModuleFileNameW(nullptr, path, MAX_PATH);
        if (length == 0 || length == MAX_PATH)
            return;
        file_ = CreateFileW(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
        if (file_ == INVALID_HANDLE_VALUE)
            return;
        LARGE_INTEGER size{};
        if (!GetFileSizeEx(file_, &size))
            return;
        mapping_ = CreateFileMappingW(file_, nullptr, PAGE_READONLY, 0, 0, nullptr);
        if (mapping_ == nullptr)
            return;
        view_ = static_cast<const unsigned char*>(MapViewOfFile(mapping_, FILE_MAP_READ, 0, 0, 0));
        if (view_ != nullptr)
            find_table(static_cast<std::size_t>(size.QuadPart));
    }
    OwnSymbols(const OwnSymbols&) = delete;
    OwnSymbols& operator=(const OwnSymbols&) = delete;
    ~OwnSymbols() {
        if (view_ != nullptr)
            UnmapViewOfFile(view_);
        if (mapping_ != nullptr)
            CloseHandle(mapping_);
        if (file_ != INVALID_HANDLE_VALUE)
            CloseHandle(file_);
    }

    // The (mangled) name of the executable's function that holds the code address, or empty.
    std::string_view function_at(std::uintptr_t address, char (&name)[MAX_NAME]) const noexcept {
        const auto base = reinterpret_cast<std::uintptr_t>(GetModuleHandleW(nullptr));
        std::uintptr_t best = 0;
        std::size_t best_index = symbol_count_;
        for (std::size_t i = 0; i < symbol_count_; i += 1 + symbol(i).NumberOfAuxSymbols) {
            const IMAGE_SYMBOL entry = symbol(i);
            if ((entry.Type & 0x30) != FUNCTION_TYPE || entry.SectionNumber <= 0 ||
                static_cast<std::size_t>(entry.SectionNumber) > section_count_)
                continue;
            const IMAGE_SECTION_HEADER section = this->section(entry.SectionNumber - 1);
            if ((section.Characteristics & IMAGE_SCN_CNT_CODE) == 0)
                continue;
            const std::uintptr_t start = base + section.VirtualAddress + entry.Value;
            if (start <= address && start >= best) {
                best = start;
                best_index = i;
            }
        }
        if (best_index == symbol_count_)
            return {};
        return symbol_name(symbol(best_index), name);
    }

private:
    template <class T>
    T read(std::size_t offset) const noexcept {
        T value{};
        if (offset + sizeof(T) <= size_)
            std::memcpy(&value, view_ + offset, sizeof(T));
        return value;
    }

    void find_table(std::size_t size) noexcept {
        size_ = size;
        const auto dos = read<IMAGE_DOS_HEADER>(0);
        if (dos.e_magic != IMAGE_DOS_SIGNATURE)
            return;
        const std::size_t header = static_cast<std::size_t>(dos.e_lfanew) + sizeof(DWORD);
        const auto file = read<IMAGE_FILE_HEADER>(header);
        sections_ = header + sizeof(IMAGE_FILE_HEADER) + file.SizeOfOptionalHeader;
        symbols_ = file.PointerToSymbolTable;
        strings_ = symbols_ + std::size_t{file.NumberOfSymbols} * IMAGE_SIZEOF_SYMBOL;
        if (symbols_ == 0 || strings_ > size_ ||
            sections_ + std::size_t{file.NumberOfSections} * sizeof(IMAGE_SECTION_HEADER) > size_)
            return;
        section_count_ = file.NumberOfSections;
        symbol_count_ = file.NumberOfSymbols;
    }

    IMAGE_SYMBOL symbol(std::size_t index) const noexcept {
        return read<IMAGE_SYMBOL>(symbols_ + index * IMAGE_SIZEOF_SYMBOL);
    }
    IMAGE_SECTION_HEADER section(std::size_t index) const noexcept {
        return read<IMAGE_SECTION_HEADER>(sections_ + index * sizeof(IMAGE_SECTION_HEADER));
    }

    // A short name sits in the symbol itself; a long one in the string table after the symbols.
    std::string_view symbol_name(const IMAGE_SYMBOL& entry, char (&name)[MAX_NAME]) const noexcept {
        std::size_t length = 0;
        if (entry.N.Name.Short != 0) {
            while (length < sizeof entry.N.ShortName && entry.N.ShortName[length] != 0) {
                name[length] = static_cast<char>(entry.N.ShortName[length]);
                ++length;
            }
        } else {
            for (std::size_t at = strings_ + entry.N.Name.Long;
                 at < size_ && view_[at] != 0 && length < MAX_NAME; ++at)
                name[length++] = static_cast<char>(view_[at]);
        }
        return {name, length};
    }

    HANDLE file_ = INVALID_HANDLE_VALUE;
    HANDLE mapping_ = nullptr;
    const unsigned char* view_ = nullptr;
    std::size_t size_ = 0;
    std::size_t sections_ = 0;
    std::size_t symbols_ = 0;
    std::size_t strings_ = 0;
    std::size_t section_count_ = 0;
    std::size_t symbol_count_ = 0; // zero without a table
};

bool starts_with(std::string_view text, std::string_view head) noexcept {
    return text.substr(0, head.size()) == head;
}

// The failure path's own functions, from the capture up to the failing call (mangled names).
bool is_failure_path(std::string_view name) noexcept {
    return starts_with(name, "_ZN6varnek15write_backtrace") ||
           starts_with(name, "_ZN6varnek20write_failure_report") ||
           starts_with(name, "_ZN6varnek17fail_with_message") ||
           starts_with(name, "_ZN6varnek13fail_and_exit") ||
           starts_with(name, "_ZN6varnek17fail_display_lost");
}

// The main thread's entry and the start routine of the threads that spawn_raw_thread starts.
bool is_entry(std::string_view name) noexcept {
    return name == "main" || starts_with(name, "_ZN6varnek12_GLOBAL__N_111thread_main");
}

void write_frame(unsigned shown, void* frame, BacktraceStyle style) noexcept {
    const HMODULE module = module_of(frame);
    char line[MAX_PATH * 3 + 64];
    if (module == nullptr) {
        // No module holds it: its address is all there is to show.
        std::snprintf(line, sizeof line, "%4u: <unknown module> [%p]\n", shown, frame);
        write_stderr_raw(line);
        return;
    }
    char name[MAX_PATH * 3];
    module_name(module, name, static_cast<int>(sizeof name));
    const auto offset =
        reinterpret_cast<std::uintptr_t>(frame) - reinterpret_cast<std::uintptr_t>(module);
    if (style == BacktraceStyle::Full)
        std::snprintf(line, sizeof line, "%4u: %s+0x%llx [%p]\n", shown,
                      name[0] != '\0' ? name : "<unnamed module>",
                      static_cast<unsigned long long>(offset), frame);
    else
        std::snprintf(line, sizeof line, "%4u: %s+0x%llx\n", shown,
                      name[0] != '\0' ? name : "<unnamed module>",
                      static_cast<unsigned long long>(offset));
    write_stderr_raw(line);
}

} // namespace

void write_backtrace(BacktraceStyle style) noexcept {
    void* frames[MAX_FRAMES];
    // This function's own frame is left out.
    const USHORT count = CaptureStackBackTrace(1, MAX_FRAMES, frames, nullptr);
    write_stderr_raw("stack backtrace:\n");

    USHORT first = 0;
    USHORT last = count;
    if (style == BacktraceStyle::Short) {
        const OwnSymbols symbols;
        const HMODULE executable = GetModuleHandleW(nullptr);
        for (USHORT i = 0; i < count; ++i) {
            if (module_of(frames[i]) != executable)
                continue;
            char name[MAX_NAME];
            // A return address may lie just past its function's end (after a call that does
            // not return), so the byte before it names the caller.
            const std::string_view function =
                symbols.function_at(reinterpret_cast<std::uintptr_t>(frames[i]) - 1, name);
            if (is_failure_path(function)) {
                first = static_cast<USHORT>(i + 1);
                last = count;
            } else if (is_entry(function) && last == count) {
                last = static_cast<USHORT>(i + 1);
            }
        }
    }
    unsigned shown = 0;
    for (USHORT i = first; i < last; ++i)
        write_frame(shown++, frames[i], style);
}

} // namespace varnek
