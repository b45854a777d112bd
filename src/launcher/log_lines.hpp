#pragma once

// The launcher's log lines, without their closing line feed. A "_PREFIX" text is followed by the
// one inserted value; the numbers are the lines' places in the start-up story.

#include "platform/base/joined_text.hpp"
#include "src/launcher/names.hpp"

#include <string_view>

namespace varnek {

namespace detail {
inline constexpr std::string_view shell_failed_head = "❌ ERROR: La aplicación ";
inline constexpr std::string_view shell_failed_tail = " falló: ";
inline constexpr std::string_view navigating_head = "✅ Navegando a ";
inline constexpr std::string_view navigation_failed_head = "⚠️ No se pudo navegar a ";
inline constexpr std::string_view colon_blank = ": ";
} // namespace detail

// 1
inline constexpr std::string_view LOG_BANNER = "=== Iniciando servidor Next.js ===";
// 2
inline constexpr std::string_view LOG_SCRIPT_MISSING =
    "❌ ERROR: server.js no encontrado en recursos";
// 3: after LOG_SCRIPT_MISSING or LOG_RUNTIME_MISSING, with the path just tested.
inline constexpr std::string_view LOG_SEARCHED_IN_PREFIX = "   Buscado en: ";
// 4
inline constexpr std::string_view LOG_SCRIPT_FOUND_PREFIX = "✅ server.js encontrado en: ";
// 5
inline constexpr std::string_view LOG_RUNTIME_MISSING = "❌ ERROR: Node.js portable no encontrado";
// 6
inline constexpr std::string_view LOG_RUNTIME_FOUND_PREFIX = "✅ Node.js portable encontrado: ";
// 7: prefix + process id + suffix.
inline constexpr std::string_view LOG_SERVER_STARTED_PREFIX = "✅ Servidor Next.js iniciado (PID: ";
inline constexpr std::string_view LOG_SERVER_STARTED_SUFFIX = ")";
// 8
inline constexpr std::string_view LOG_SERVER_RUNNING = "✅ Servidor Next.js está corriendo";
// 9: + exit_status_text
inline constexpr std::string_view LOG_SERVER_EXITED_PREFIX =
    "❌ ERROR: El servidor Next.js terminó prematuramente: ";
// 10: + os_error_text
inline constexpr std::string_view LOG_SERVER_CHECK_WARNING_PREFIX =
    "⚠️ Advertencia al verificar el servidor: ";
// 11 is CONTEXT_FAILURE_TEXT (names.hpp), which carries its own line feed.
// 12: + shell_error_text
inline constexpr std::string_view LOG_SHELL_FAILED_PREFIX =
    joined_text<detail::shell_failed_head, SHELL_NAME, detail::shell_failed_tail>;
// 13: a fixed text.
inline constexpr std::string_view LOG_NAVIGATING =
    joined_text<detail::navigating_head, LOCAL_SERVER_URL>;
// 14: + shell_error_text
inline constexpr std::string_view LOG_NAVIGATION_FAILED_PREFIX =
    joined_text<detail::navigation_failed_head, LOCAL_SERVER_HOST_PORT, detail::colon_blank>;

} // namespace varnek
