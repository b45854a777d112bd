#pragma once

// The window shell's error value. Its debug text is the variant name followed by its fields in
// parentheses, e.g. Display("cannot open display: :99"); its display text reads as a sentence.

#include <string>
#include <type_traits>
#include <utility>
#include <variant>

namespace varnek {

namespace shell_errors {
// The windowing system cannot be reached (no display, a display that refuses the connection).
struct Display {
    std::string message;
};
// A plugin's initialiser refused to start.
struct PluginInitialization {
    std::string plugin;
    std::string message;
};
// A configured window or its web view could not be made.
struct WindowCreation {
    std::string label;
    std::string message;
};
// Two configured windows carry the same label.
struct WindowLabelTaken {
    std::string label;
};
// The window was closed and no longer exists.
struct WindowClosed {
    std::string label;
};
// The web view refused to load an address.
struct Navigation {
    std::string label;
    std::string url;
    std::string message;
};
// The event loop has ended and takes no more requests.
struct EventLoopClosed {};
// The setup hook gave an error.
struct Setup {
    std::string message;
};
} // namespace shell_errors

struct ShellError {
    using Detail = std::variant<shell_errors::Display, shell_errors::PluginInitialization,
                                shell_errors::WindowCreation, shell_errors::WindowLabelTaken,
                                shell_errors::WindowClosed, shell_errors::Navigation,
                                shell_errors::EventLoopClosed, shell_errors::Setup>;

    template <class Kind>
    requires std::is_constructible_v<Detail, Kind&&> ShellError(Kind&& kind)
        : detail(std::forward<Kind>(kind)) {}

    Detail detail;
};

// The debug text, as log lines show it.
std::string shell_error_text(const ShellError& error);
// The readable text, as the shell's own failure reports show it.
std::string shell_error_display_text(const ShellError& error);
// For fail_with_message (found by argument lookup).
inline std::string debug_text(const ShellError& error) {
    return shell_error_text(error);
}

} // namespace varnek
