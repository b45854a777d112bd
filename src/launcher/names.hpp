#pragma once

// The launcher's fixed names and values, each defined once.

#include "src/launcher/joined_text.hpp"

#include <chrono>
#include <cstddef>
#include <string_view>

namespace varnek {

// The window shell's own product name; lower-cased inside CONTEXT_THREAD_NAME.
inline constexpr std::string_view SHELL_NAME = "Umbral";

inline constexpr std::string_view SERVER_PORT = "3000";
inline constexpr std::string_view SERVER_HOSTNAME = "127.0.0.1";
// The window goes to the loopback host by name, not to the address the server listens on.
inline constexpr std::string_view LOCAL_SERVER_HOST = "localhost";

namespace detail {
inline constexpr std::string_view http_scheme = "http://";
inline constexpr std::string_view colon = ":";
inline constexpr std::string_view context_thread_name_head = "generated umbral";
inline constexpr std::string_view context_thread_name_tail = " context creation";
inline constexpr std::string_view context_failure_head = "the generated ";
inline constexpr std::string_view context_failure_tail = " `Context` panicked during creation\n";
} // namespace detail

// "localhost:3000": the server address without its scheme.
inline constexpr std::string_view LOCAL_SERVER_HOST_PORT =
    joined_text<LOCAL_SERVER_HOST, detail::colon, SERVER_PORT>;
// "http://localhost:3000", no closing slash.
inline constexpr std::string_view LOCAL_SERVER_URL =
    joined_text<detail::http_scheme, LOCAL_SERVER_HOST_PORT>;

inline constexpr std::string_view MAIN_WINDOW_LABEL = "main";

inline constexpr std::chrono::milliseconds SERVER_STARTUP_WAIT = std::chrono::seconds(3);
inline constexpr std::chrono::milliseconds NAVIGATION_DELAY = std::chrono::seconds(1);

inline constexpr std::size_t CONTEXT_THREAD_STACK_SIZE = 8 * 1024 * 1024;
// "generated umbral context creation"
inline constexpr std::string_view CONTEXT_THREAD_NAME =
    joined_text<detail::context_thread_name_head, detail::context_thread_name_tail>;
// Log line 11, English, with its line feed.
inline constexpr std::string_view CONTEXT_FAILURE_TEXT =
    joined_text<detail::context_failure_head, SHELL_NAME, detail::context_failure_tail>;

namespace detail {
constexpr bool is_lower_case_of(std::string_view lower, std::string_view name) {
    if (lower.size() != name.size())
        return false;
    for (std::size_t i = 0; i < name.size(); ++i) {
        const char c = name[i];
        if (lower[i] != ((c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c))
            return false;
    }
    return true;
}
} // namespace detail
static_assert(detail::is_lower_case_of(
    detail::context_thread_name_head.substr(detail::context_thread_name_head.size() -
                                            SHELL_NAME.size()),
    SHELL_NAME));

} // namespace varnek
