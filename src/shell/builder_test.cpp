/*
 * Tests of the shell builder and the stock plugins. The helper named builds a plugin whose
 * initializer does nothing but capture a shared token, so a test can tell from the token's use
 * count whether the builder still holds that plugin; names lists the builder's plugins in order.
 * register_plugin and set_setup_hook take the builder by value and return it, so each test moves
 * the builder in and assigns the result back.
 */
#include "src/shell/builder.hpp"

#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

namespace varnek {
namespace {

// The token is captured by value in the initializer, so each live copy of the plugin adds one to
// its use count; with no token the capture holds nullptr and counts nothing.
Plugin named(std::string name, std::shared_ptr<int> token = nullptr) {
    Plugin plugin;
    plugin.name = std::move(name);
    plugin.initialize = [token](const PluginSetup&) -> Status<ShellError> { return Unit{}; };
    return plugin;
}

std::vector<std::string> names(const ShellBuilder& builder) {
    std::vector<std::string> out;
    for (const Plugin& plugin : builder.plugins())
        out.push_back(plugin.name);
    return out;
}

TEST(ShellBuilder, KeepsOnePluginPerNameTheNewestLast) {
    struct Case {
        std::vector<std::string> registered;
        std::vector<std::string> held;
    };
    // Traced for {a, b, c, b, a}: the second b drops the first b and goes last (a, c, b), then the
    // second a drops the first a, giving (c, b, a).
    const Case cases[] = {
        {{}, {}},
        {{"shell", "dialog", "fs", "http"}, {"shell", "dialog", "fs", "http"}},
        {{"shell", "dialog", "shell"}, {"dialog", "shell"}},
        {{"fs", "fs", "fs"}, {"fs"}},
        {{"a", "b", "c", "b", "a"}, {"c", "b", "a"}},
    };
    for (const Case& c : cases) {
        ShellBuilder builder = new_shell_builder();
        for (const std::string& name : c.registered)
            builder = register_plugin(std::move(builder), named(name));
        EXPECT_EQ(names(builder), c.held);
    }
}

TEST(ShellBuilder, ReleasesTheReplacedPlugin) {
    auto earlier = std::make_shared<int>(1);
    auto later = std::make_shared<int>(2);
    ShellBuilder builder = register_plugin(new_shell_builder(), named("fs", earlier));
    builder = register_plugin(std::move(builder), named("dialog"));
    // Two owners: the local and the fs plugin the builder holds; registering dialog in between
    // neither copies nor drops it.
    EXPECT_EQ(earlier.use_count(), 2);
    builder = register_plugin(std::move(builder), named("fs", later));
    // Back to one: the second fs replaced the first, and the replaced plugin, with its captured
    // token, was destroyed rather than kept.
    EXPECT_EQ(earlier.use_count(), 1);
    EXPECT_EQ(later.use_count(), 2);
    // The replacing fs goes after dialog, not into the old fs place.
    EXPECT_EQ(names(builder), (std::vector<std::string>{"dialog", "fs"}));
}

Status<SetupError> failing_hook(ShellApp&) {
    return Err{SetupError{"no"}};
}

TEST(ShellBuilder, SetHookReplacesTheDefault) {
    ShellBuilder builder = new_shell_builder();
    const SetupHook default_hook = builder.setup_hook();
    ASSERT_NE(default_hook, nullptr);
    builder = set_setup_hook(std::move(builder), failing_hook);
    EXPECT_EQ(builder.setup_hook(), &failing_hook);
    // Setting nullptr puts back the hook a fresh builder starts with, not an empty hook.
    builder = set_setup_hook(std::move(builder), nullptr);
    EXPECT_EQ(builder.setup_hook(), default_hook);
}

TEST(StockPlugins, NamesCommandsAndScripts) {
    const Plugin plugins[] = {create_shell_plugin(), create_dialog_plugin(), create_fs_plugin(),
                              create_http_plugin()};
    const std::vector<std::string> expected_names = {"shell", "dialog", "fs", "http"};
    const std::size_t expected_commands[] = {5, 5, 25, 4};
    // Index 0 is the shell plugin, the only one with a page script, and that script must name the
    // command plugin:shell|open.
    for (std::size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(plugins[i].name, expected_names[i]);
        EXPECT_EQ(plugins[i].commands.size(), expected_commands[i]);
        EXPECT_TRUE(plugins[i].handlers.empty()); // every call is refused: no body is written
        EXPECT_EQ(plugins[i].page_scripts.size(), i == 0 ? 1u : 0u);
    }
    EXPECT_NE(plugins[0].page_scripts[0].find("\"plugin:shell|open\""), std::string::npos);
}

TEST(StockPlugins, InitialiserAcceptsNoSettingsOrAnObjectOnly) {
    const Plugin plugin = create_http_plugin();
    struct Case {
        nlohmann::json settings;
        bool ok;
    };
    // Settings are accepted when absent (null) or when they are a JSON object of any content; a
    // number, a string or an array is refused.
    const Case cases[] = {
        {nullptr, true}, {nlohmann::json::object(), true}, {{{"timeout", 3}}, true}, {42, false},
        {"text", false}, {nlohmann::json::array(), false},
    };
    for (const Case& c : cases) {
        const auto started = plugin.initialize(PluginSetup{c.settings});
        EXPECT_EQ(started.ok(), c.ok) << c.settings.dump();
        if (!started.ok()) {
            // rfind from position 0 can only match at 0, so this checks that the error text starts
            // with the PluginInitialization prefix naming http.
            EXPECT_EQ(shell_error_text(started.error()).rfind("PluginInitialization(\"http\", ", 0),
                      0u);
        }
    }
}

} // namespace
} // namespace varnek
