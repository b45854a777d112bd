// Windows error numbers (GetLastError) with the system's own message texts.

#include "platform/os/system_error.hpp"
#include "platform/os/win32_text.hpp"

#include <algorithm>
#include <array>
#include <string>
#include <utility>
#include <windows.h>

namespace varnek {
namespace {

// Windows codes that have a specific ErrorKind. kind_of_code scans this list front to back, so the
// first entry with a given code decides its kind.
constexpr std::array<std::pair<DWORD, ErrorKind>, 21> KIND_OF_CODE{{
    {ERROR_FILE_NOT_FOUND, ErrorKind::NotFound},
    {ERROR_PATH_NOT_FOUND, ErrorKind::NotFound},
    {ERROR_INVALID_DRIVE, ErrorKind::NotFound},
    {ERROR_BAD_NETPATH, ErrorKind::NotFound},
    {ERROR_ACCESS_DENIED, ErrorKind::PermissionDenied},
    {ERROR_PRIVILEGE_NOT_HELD, ErrorKind::PermissionDenied},
    {ERROR_ALREADY_EXISTS, ErrorKind::AlreadyExists},
    {ERROR_FILE_EXISTS, ErrorKind::AlreadyExists},
    {ERROR_NO_DATA, ErrorKind::BrokenPipe},
    {ERROR_BROKEN_PIPE, ErrorKind::BrokenPipe},
    {ERROR_NOT_ENOUGH_MEMORY, ErrorKind::OutOfMemory},
    {ERROR_OUTOFMEMORY, ErrorKind::OutOfMemory},
    {ERROR_DISK_FULL, ErrorKind::StorageFull},
    {ERROR_HANDLE_DISK_FULL, ErrorKind::StorageFull},
    {ERROR_INVALID_PARAMETER, ErrorKind::InvalidInput},
    {ERROR_INVALID_NAME, ErrorKind::InvalidInput},
    {WAIT_TIMEOUT, ErrorKind::TimedOut},
    {ERROR_TIMEOUT, ErrorKind::TimedOut},
    {ERROR_BUSY, ErrorKind::ResourceBusy},
    {ERROR_CALL_NOT_IMPLEMENTED, ErrorKind::Unsupported},
    {ERROR_NOT_SUPPORTED, ErrorKind::Unsupported},
}};

ErrorKind kind_of_code(DWORD code) {
    const auto found = std::find_if(KIND_OF_CODE.begin(), KIND_OF_CODE.end(),
                                    [code](const auto& entry) { return entry.first == code; });
    // Codes not in the table become Uncategorized rather than an error.
    return found == KIND_OF_CODE.end() ? ErrorKind::Uncategorized : found->second;
}

std::string system_message(DWORD code) {
    wchar_t buffer[2048];
    // FormatMessageW returns the number of wide characters written, or 0 when the system has no
    // text for the code or the call fails.
    DWORD length =
        FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, code, 0,
                       buffer, static_cast<DWORD>(std::size(buffer)), nullptr);
    // The system ends its messages with a line break.
    while (length > 0 && (buffer[length - 1] == L'\n' || buffer[length - 1] == L'\r'))
        --length;
    // Reached when the lookup failed or the text held only line breaks; the number keeps such an
    // error identifiable, as in "Unknown error 12345".
    if (length == 0)
        return "Unknown error " + std::to_string(code);
    return win32::narrow(std::wstring_view(buffer, length));
}

} // namespace

SystemError system_error_from_code(std::int32_t code) {
    // The cast keeps the bit pattern, so a negative code becomes a large DWORD for the lookups
    // while the SystemError keeps the signed value.
    const auto number = static_cast<DWORD>(code);
    return SystemError{code, kind_of_code(number), system_message(number)};
}

SystemError last_system_error() {
    // GetLastError is per thread and later calls can overwrite it, so this must run directly after
    // the failing call.
    return system_error_from_code(static_cast<std::int32_t>(GetLastError()));
}

} // namespace varnek
