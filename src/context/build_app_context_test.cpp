/*
 * Tests build_app_context end to end. One context, built once for the suite, is checked field by
 * field, and a standalone test tracks the hash seeds the build hands out. Each build runs on a
 * thread of its own. The seed test calls new_hash_seed on that same thread right after the build,
 * so it can count the seeds the build consumed.
 */
#include "src/context/app_context.hpp"
#include "src/context/names.hpp"

#include <cctype>
#include <gtest/gtest.h>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace varnek {
namespace {

// AppContext is move-only, so it is built into an optional inside the thread and moved out after
// join; next_seed, when given, is filled on the building thread.
AppContext built_on_new_thread(HashSeed* next_seed = nullptr) {
    std::optional<AppContext> context;
    std::thread([&] {
        context.emplace(build_app_context());
        if (next_seed)
            *next_seed = new_hash_seed();
    }).join();
    return std::move(*context);
}

class BuiltContext : public ::testing::Test {
protected:
    // Built once for all tests in the suite and deleted after the last one.
    static void SetUpTestSuite() { context_ = new AppContext(built_on_new_thread()); }
    static void TearDownTestSuite() { delete context_; }
    static const AppContext& context() { return *context_; }
    static const WindowSettings& window() { return context_->config.app_settings.windows.at(0); }

private:
    static inline AppContext* context_ = nullptr;
};

TEST_F(BuiltContext, HasExactlyTheMainWindow) {
    // ASSERT stops the test here, before window() calls at(0) on an empty list.
    ASSERT_EQ(context().config.app_settings.windows.size(), 1u);
    EXPECT_EQ(window().label, MAIN_WINDOW_LABEL);
}

// Which keys differ is checked here; their values once, by the context dump's test.
TEST_F(BuiltContext, WindowDiffersFromTheShellDefaultsOnlyWhereSet) {
    const WindowSettings defaults;
    std::vector<std::string_view> keys;
    std::set<std::string_view> differing;
    // Each key carries its name and a member pointer; the built window is compared with a
    // default-constructed WindowSettings.
    for_each_window_key([&](const auto& key) {
        keys.push_back(key.name);
        if (!(window().*key.member == defaults.*key.member))
            differing.insert(key.name);
    });
    EXPECT_EQ(differing, (std::set<std::string_view>{"title", "width", "height", "minWidth",
                                                     "minHeight", "center"}));
    // The visitor reports 57 keys and never the same name twice.
    EXPECT_EQ(keys.size(), 57u);
    EXPECT_EQ(std::set<std::string_view>(keys.begin(), keys.end()).size(), 57u);
}

// Optional fields must be disengaged, while fields that always exist must hold their empty or
// false values.
TEST_F(BuiltContext, AbsentIsKeptApartFromEmpty) {
    const ShellConfig& config = context().config;
    const SecuritySettings& security = config.app_settings.security_settings;
    // Absent.
    EXPECT_FALSE(context().app_icon.has_value());
    EXPECT_FALSE(context().global_api_scripts.has_value());
    EXPECT_FALSE(config.schema.has_value());
    EXPECT_FALSE(config.main_binary_name.has_value());
    EXPECT_FALSE(security.csp.has_value());
    EXPECT_FALSE(security.dev_csp.has_value());
    EXPECT_FALSE(security.headers.has_value());
    EXPECT_FALSE(config.app_settings.tray_icon_settings.has_value());
    EXPECT_FALSE(config.bundle_settings.linux_settings.rpm.depends.has_value());
    // Present and empty.
    EXPECT_TRUE(security.capabilities.empty());
    EXPECT_TRUE(security.asset_protocol.scope.empty());
    EXPECT_FALSE(security.asset_protocol.enable);
    EXPECT_TRUE(std::holds_alternative<BrownfieldPattern>(security.pattern));
    EXPECT_TRUE(config.plugin_settings.empty());
    EXPECT_FALSE(config.app_settings.inject_global_api);
}

TEST_F(BuiltContext, RecordTextsAndUrls) {
    const ShellConfig& config = context().config;
    EXPECT_EQ(config.product_name, "Varnek");
    EXPECT_EQ(config.version, "0.1.0");
    EXPECT_EQ(config.identifier, "com.varnek.app");
    ASSERT_TRUE(config.build_settings.dev_server_url.has_value());
    EXPECT_EQ(config.build_settings.dev_server_url->href(), "http://localhost:3000/");
    ASSERT_TRUE(config.build_settings.frontend_location.has_value());
    // frontend_location holds a variant; the builder must store the FrontendUrl alternative.
    const auto* frontend = std::get_if<FrontendUrl>(&*config.build_settings.frontend_location);
    ASSERT_NE(frontend, nullptr);
    EXPECT_EQ(frontend->url.scheme(), "c");
    EXPECT_FALSE(frontend->url.host().has_value());
    EXPECT_EQ(frontend->url.path(), "/varnek-build/varnek-ui");
}

TEST_F(BuiltContext, PackagingSettings) {
    const BundleSettings& bundle = context().config.bundle_settings;
    EXPECT_EQ(bundle.bundle_icons, (std::vector<std::string>{"icons/32x32.png", "icons/128x128.png",
                                                             "icons/128x128@2x.png",
                                                             "icons/icon.icns", "icons/icon.ico"}));
    const auto* runtime =
        std::get_if<RuntimeDownloadBootstrapper>(&bundle.windows_settings.web_view_runtime_install);
    ASSERT_NE(runtime, nullptr);
    EXPECT_TRUE(runtime->silent);
    EXPECT_EQ(bundle.linux_settings.deb.release, "1");
    EXPECT_FALSE(bundle.linux_settings.rpm.release.has_value());
    EXPECT_EQ(bundle.macos_settings.minimum_system_version, "10.13");
    EXPECT_EQ(bundle.ios_settings.minimum_system_version, "14.0");
}

TEST_F(BuiltContext, ProductInfo) {
    const ProductInfo& info = context().product_info;
    EXPECT_EQ(info.name, "Varnek");
    EXPECT_EQ(info.version, (SemanticVersion{0, 1, 0, {}, {}}));
    EXPECT_EQ(info.authors, "Varnek");
    EXPECT_EQ(info.package_name, "varnek");
    // The description contains one en dash, which takes three bytes in UTF-8: 45 characters, 47
    // bytes.
    EXPECT_EQ(info.description.size(), 47u);
    std::size_t characters = 0;
    // Counts code points by skipping continuation bytes, those of the form 10xxxxxx.
    for (unsigned char byte : info.description)
        characters += (byte & 0xC0) != 0x80;
    EXPECT_EQ(characters, 45u);
}

TEST_F(BuiltContext, WindowIconIsBorrowedRgba) {
    ASSERT_TRUE(context().window_icon.has_value());
    const IconImage& icon = *context().window_icon;
    EXPECT_EQ(icon.width, 32u);
    EXPECT_EQ(icon.height, 32u);
    ASSERT_TRUE(std::holds_alternative<std::span<const std::uint8_t>>(icon.pixels));
    // 32 × 32 pixels × 4 bytes of RGBA gives 4096; the span alternative means the pixels are
    // referenced, not owned.
    EXPECT_EQ(icon.bytes().size(), 4096u);
}

TEST_F(BuiltContext, AuthorityGrantsNothingAndAssetsAreEmpty) {
    const PermissionAuthority& authority = context().permission_authority;
    // The catalogue holds 14 manifests, while every grant, refusal and scope table stays empty.
    EXPECT_EQ(authority.catalogue.size(), 14u);
    EXPECT_TRUE(authority.granted_commands.empty());
    EXPECT_TRUE(authority.refused_commands.empty());
    EXPECT_TRUE(authority.command_scopes.empty());
    EXPECT_TRUE(authority.global_scopes.empty());
    EXPECT_FALSE(authority.has_app_manifest);
    ASSERT_NE(context().assets, nullptr);
    for (std::string_view path : {"index.html", "/", ""})
        EXPECT_FALSE(context().assets->find_asset(path).has_value());
}

// The window shell's name recurs in the context's constants; they must follow SHELL_NAME.
TEST_F(BuiltContext, ShellNameAgreesWithItsUsesInTheContext) {
    std::string lower(SHELL_NAME);
    // The cast to unsigned char keeps std::tolower defined for bytes above 0x7F.
    for (char& c : lower)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    // at() throws if core:app is missing, which fails the test.
    const ManifestView app = context().permission_authority.catalogue.at("core:app");
    const std::string version_permission = "allow-" + lower + "-version";
    ASSERT_TRUE(app.rules.contains(version_permission));
    const RuleView rule = app.rules.at(version_permission);
    ASSERT_EQ(rule.allow_commands.size(), 1u);
    EXPECT_EQ(rule.allow_commands.front(), lower + "_version");
    // The version permission must be the third member of core:app's default bundle.
    EXPECT_EQ(app.default_bundle->members.at(2), version_permission);
    EXPECT_EQ(WindowSettings{}.title, SHELL_NAME);
    EXPECT_TRUE(CHANNEL_FETCH_COMMAND.starts_with("plugin:__" + lower + "|"));
}

TEST(BuildAppContext, SeedsItsFiveMapsInOrder) {
    HashSeed next{};
    const AppContext context = built_on_new_thread(&next);
    const BundleSettings& bundle = context.config.bundle_settings;
    const HashSeed seeds[] = {
        bundle.linux_settings.rpm.files.hash_function().seed(),
        bundle.linux_settings.app_image.files.hash_function().seed(),
        bundle.linux_settings.deb.files.hash_function().seed(),
        bundle.macos_settings.files.hash_function().seed(),
        context.config.plugin_settings.hash_function().seed(),
    };
    // The five maps take consecutive k0 values starting from the first, with k1 unchanged, and the
    // next seed drawn on that thread continues at k0 + 5.
    for (std::uint64_t offset = 0; offset < 5; ++offset) {
        EXPECT_EQ(seeds[offset].k0, seeds[0].k0 + offset);
        EXPECT_EQ(seeds[offset].k1, seeds[0].k1);
    }
    EXPECT_EQ(next, (HashSeed{seeds[0].k0 + 5, seeds[0].k1}));

    // A second build on another thread must give the plugin map a different seed.
    const AppContext again = built_on_new_thread();
    EXPECT_NE(again.config.plugin_settings.hash_function().seed(), seeds[4]);
}

} // namespace
} // namespace varnek
