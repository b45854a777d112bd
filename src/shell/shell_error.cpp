/*
 * Renders a ShellError in two forms by visiting its detail variant. The debug text names the
 * variant and lists its quoted fields; the display text is a readable sentence for failure
 * reports. Each visitor has one branch per alternative, so adding an alternative fails to compile
 * until both visitors handle it.
 */
#include "src/shell/shell_error.hpp"

#include "platform/base/overloaded.hpp"
#include "platform/os/text_escape.hpp"

#include <initializer_list>
#include <string_view>

namespace varnek {
namespace {

// A variant without fields stands alone without parentheses, as in "EventLoopClosed". Otherwise
// each field is passed through debug_quoted and the fields are joined by ", ", as in
// PluginInitialization("fs", "bad").
std::string tuple_text(std::string_view name, std::initializer_list<std::string_view> fields) {
    std::string out(name);
    if (fields.size() == 0)
        return out;
    out += '(';
    bool first = true;
    for (const auto field : fields) {
        if (!first)
            out += ", ";
        first = false;
        out += debug_quoted(field);
    }
    out += ')';
    return out;
}

} // namespace

std::string shell_error_text(const ShellError& error) {
    using namespace shell_errors;
    return std::visit(
        Overloaded{
            [](const Display& e) { return tuple_text("Display", {e.message}); },
            [](const PluginInitialization& e) {
                return tuple_text("PluginInitialization", {e.plugin, e.message});
            },
            [](const WindowCreation& e) {
                return tuple_text("WindowCreation", {e.label, e.message});
            },
            [](const WindowLabelTaken& e) { return tuple_text("WindowLabelTaken", {e.label}); },
            [](const WindowClosed& e) { return tuple_text("WindowClosed", {e.label}); },
            [](const Navigation& e) {
                return tuple_text("Navigation", {e.label, e.url, e.message});
            },
            [](const EventLoopClosed&) { return tuple_text("EventLoopClosed", {}); },
            [](const Setup& e) { return tuple_text("Setup", {e.message}); },
        },
        error.detail);
}

// The display text inserts the fields verbatim, without escaping, and puts labels and plugin names
// in backticks.
std::string shell_error_display_text(const ShellError& error) {
    using namespace shell_errors;
    return std::visit(
        Overloaded{
            [](const Display& e) { return e.message; },
            [](const PluginInitialization& e) {
                return "failed to initialise plugin `" + e.plugin + "`: " + e.message;
            },
            [](const WindowCreation& e) {
                return "failed to create window `" + e.label + "`: " + e.message;
            },
            [](const WindowLabelTaken& e) {
                return "a window labelled `" + e.label + "` already exists";
            },
            [](const WindowClosed& e) { return "the window `" + e.label + "` has been closed"; },
            [](const Navigation& e) {
                return "the window `" + e.label + "` cannot load " + e.url + ": " + e.message;
            },
            [](const EventLoopClosed&) {
                // The explicit std::string gives this branch the same return type as the others; a
                // bare literal would be a const char*.
                return std::string("the event loop no longer takes requests");
            },
            [](const Setup& e) { return "error encountered during setup hook: " + e.message; },
        },
        error.detail);
}

} // namespace varnek
