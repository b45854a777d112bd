/*
 * Checks the registry only through its public calls. A table of cases shows which window
 * find_webview_window("main") returns, and a sequence shows a duplicate label refused and a
 * removed window's label free for reuse.
 */
#include "src/shell/window_registry.hpp"

#include <gtest/gtest.h>

namespace varnek {
namespace {

TEST(WindowRegistry, FindsOnlyPlainWebViewWindows) {
    struct Case {
        const char* name;
        std::vector<WindowRecord> windows;
        std::optional<BackendWindowId> found;
    };
    // Each case lists the windows to add and the id expected for "main", or nullopt; the last case
    // shows that a repeated label still counts as plain.
    const Case cases[] = {
        {"none", {}, std::nullopt},
        {"plain", {{"main", 1, {"main"}}}, 1},
        {"other labels only", {{"settings", 1, {"settings"}}}, std::nullopt},
        {"main beside a view of another label", {{"main", 1, {"main", "panel"}}}, std::nullopt},
        {"view main on a window of another label", {{"host", 1, {"main"}}}, std::nullopt},
        {"among others", {{"settings", 1, {"settings"}}, {"main", 2, {"main"}}}, 2},
        {"two views of the window's label", {{"main", 3, {"main", "main"}}}, 3},
    };
    for (const Case& c : cases) {
        // A fresh registry per case, so no case sees another case's windows.
        WindowRegistry registry;
        for (const WindowRecord& window : c.windows)
            ASSERT_TRUE(registry.add(window)) << c.name;
        const WindowRecord* window = registry.find_webview_window("main");
        // Compared as optionals, so a null result and a wrong id both fail with the case's name.
        EXPECT_EQ(window != nullptr ? std::optional(window->id) : std::nullopt, c.found) << c.name;
    }
}

TEST(WindowRegistry, LabelsAreUniqueAndClosedWindowsGo) {
    WindowRegistry registry;
    EXPECT_TRUE(registry.add({"main", 1, {"main"}}));
    // Refused on the label alone, although its id differs, and nothing of it is kept, so find(2)
    // is null below.
    EXPECT_FALSE(registry.add({"main", 2, {"main"}}));
    EXPECT_EQ(registry.find(1)->label, "main");
    EXPECT_EQ(registry.find(2), nullptr);
    registry.remove(1);
    EXPECT_EQ(registry.find(1), nullptr);
    EXPECT_EQ(registry.find_webview_window("main"), nullptr);
    // After the removal the label is free again, even with another id.
    EXPECT_TRUE(registry.add({"main", 2, {"main"}}));
}

} // namespace
} // namespace varnek
