/*
 * Checks, for every error variant, the debug text from both shell_error_text and debug_text, and
 * the display text.
 */
#include "src/shell/shell_error.hpp"

#include <gtest/gtest.h>

namespace varnek {
namespace {

TEST(ShellError, DebugAndDisplayTexts) {
    using namespace shell_errors;
    struct Case {
        ShellError error;
        std::string debug;
        std::string display;
    };
    // The WindowCreation case shows the debug text escaping a quote and a newline while the
    // display text keeps them raw. ShellError's converting constructor lets each detail struct
    // stand directly in the table.
    const Case cases[] = {
        {Display{"cannot open display: :99"}, R"(Display("cannot open display: :99"))",
         "cannot open display: :99"},
        {PluginInitialization{"fs", "bad"}, R"(PluginInitialization("fs", "bad"))",
         "failed to initialise plugin `fs`: bad"},
        {WindowCreation{"main", "no \"GPU\"\n"}, R"(WindowCreation("main", "no \"GPU\"\n"))",
         "failed to create window `main`: no \"GPU\"\n"},
        {WindowLabelTaken{"main"}, R"(WindowLabelTaken("main"))",
         "a window labelled `main` already exists"},
        {WindowClosed{"main"}, R"(WindowClosed("main"))", "the window `main` has been closed"},
        {Navigation{"main", "http://localhost:3000/", "HRESULT 0x80070057"},
         R"(Navigation("main", "http://localhost:3000/", "HRESULT 0x80070057"))",
         "the window `main` cannot load http://localhost:3000/: HRESULT 0x80070057"},
        {EventLoopClosed{}, "EventLoopClosed", "the event loop no longer takes requests"},
        {shell_errors::Setup{"a\\b\x01"}, R"(Setup("a\\b\u{1}"))",
         "error encountered during setup hook: a\\b\x01"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(shell_error_text(c.error), c.debug);
        EXPECT_EQ(debug_text(c.error), c.debug);
        EXPECT_EQ(shell_error_display_text(c.error), c.display);
    }
}

} // namespace
} // namespace varnek
