#pragma once

// The launcher's fixed names and values, each defined once.

#include "platform/base/joined_text.hpp"
#include "src/context/names.hpp"

#include <chrono>
#include <cstddef>
#include <string_view>

namespace varnek {

inline constexpr std::string_view SERVER_PORT = "3000";
inline constexpr std::string_view SERVER_HOSTNAME = "127.0.0.1";
// The window goes to the loopback host by name, not to the address the server listens on.
inline constexpr std::string_view LOCAL_SERVER_HOST = "localhost";

namespace detail {
inline constexpr std::string_view http_scheme = "http://";
inline constexpr std::string_view colon = ":";
inline constexpr std::string_view generated = "generated ";
inline constexpr std::string_view context_thread_name_tail = " context creation";
inline constexpr std::string_view context_failure_head = "the generated ";
inline constexpr std::string_view context_failure_tail = " `Context` panicked during creation\n";
inline constexpr std::size_t context_thread_stack_mib = 8;
inline constexpr std::string_view thread_refused_head = "unable to create thread with ";
inline constexpr std::string_view thread_refused_tail = "MiB stack";
} // namespace detail

// "localhost:3000": the server address without its scheme.
inline constexpr std::string_view LOCAL_SERVER_HOST_PORT =
    joined_text<LOCAL_SERVER_HOST, detail::colon, SERVER_PORT>;
// "http://localhost:3000", no closing slash.
inline constexpr std::string_view LOCAL_SERVER_URL =
    joined_text<detail::http_scheme, LOCAL_SERVER_HOST_PORT>;

inline constexpr std::chrono::milliseconds SERVER_STARTUP_WAIT = std::chrono::seconds(3);
inline constexpr std::chrono::milliseconds NAVIGATION_DELAY = std::chrono::seconds(1);

inline constexpr std::size_t CONTEXT_THREAD_STACK_SIZE = detail::context_thread_stack_mib << 20;
// "unable to create thread with 8MiB stack": the fatal message when the thread is refused.
inline constexpr std::string_view CONTEXT_THREAD_REFUSED_TEXT =
    joined_text<detail::thread_refused_head, decimal_text<detail::context_thread_stack_mib>,
                detail::thread_refused_tail>;
// "generated umbral context creation"
inline constexpr std::string_view CONTEXT_THREAD_NAME =
    joined_text<detail::generated, SHELL_NAME_LOWER, detail::context_thread_name_tail>;
// The context thread's failure line (11 in log_lines.hpp's order), English, with its line feed.
inline constexpr std::string_view CONTEXT_FAILURE_TEXT =
    joined_text<detail::context_failure_head, SHELL_NAME, detail::context_failure_tail>;

} // namespace varnek
