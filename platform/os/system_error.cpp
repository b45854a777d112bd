/*
 * Turns a SystemError into text: a name for its kind, a short "message (os error N)" form, and a
 * debug form that quotes the message.
 */
#include "platform/os/system_error.hpp"

#include "platform/os/text_escape.hpp"

#include <array>

namespace varnek {

std::string_view error_kind_name(ErrorKind kind) noexcept {
    // The order must match the ErrorKind enumerators, because the index is the kind's underlying
    // value.
    constexpr std::array<std::string_view, 14> names{
        "NotFound",     "PermissionDenied", "AlreadyExists", "WouldBlock",   "InvalidInput",
        "TimedOut",     "Interrupted",      "BrokenPipe",    "OutOfMemory",  "StorageFull",
        "ResourceBusy", "Unsupported",      "Other",         "Uncategorized"};
    const auto index = static_cast<std::size_t>(kind);
    // A value past the table gives "Uncategorized" instead of reading beyond it.
    return index < names.size() ? names[index] : "Uncategorized";
}

std::string os_error_text(const SystemError& error) {
    std::string text = error.message;
    text += " (os error ";
    text += std::to_string(error.code);
    text += ')';
    return text;
}

std::string os_error_debug_text(const SystemError& error) {
    std::string text = "Os { code: ";
    text += std::to_string(error.code);
    text += ", kind: ";
    text += error_kind_name(error.kind);
    text += ", message: ";
    text += debug_quoted(error.message);
    text += " }";
    return text;
}

} // namespace varnek
