#include "src/context/permissions/catalogue_view.hpp"
#include "src/context/permissions/command_pairs.hpp"

#include <algorithm>
#include <gtest/gtest.h>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace varnek {
namespace {

using Strings = std::vector<std::string>;

// The catalogue as the program holds it: views over the generated tables.
const CatalogueView& catalogue() {
    static const CatalogueView stock = stock_permission_catalogue();
    return stock;
}

ManifestView group(std::string_view name) {
    return catalogue().at(name);
}

Strings strings(const TextListView& texts) {
    return Strings(texts.begin(), texts.end());
}

template <class Map>
Strings keys_of(const Map& map) {
    Strings keys;
    for (const auto& [key, value] : map) {
        keys.emplace_back(key);
    }
    return keys;
}

// The documented shape of each group, in catalogue order.
struct GroupFacts {
    std::string_view name;
    std::size_t rules, bundles, defaults;
    std::string_view first_rule, last_rule, first_default, last_default;
};

const GroupFacts GROUPS[] = {
    {"core", 0, 0, 9, "", "", "core:path:default", "core:tray:default"},
    {"core:app", 28, 0, 7, "allow-app-hide", "deny-version", "allow-version",
     "allow-remove-listener"},
    {"core:event", 8, 0, 4, "allow-emit", "deny-unlisten", "allow-listen", "allow-emit-to"},
    {"core:image", 10, 0, 5, "allow-from-bytes", "deny-size", "allow-new", "allow-size"},
    {"core:menu", 44, 0, 22, "allow-append", "deny-text", "allow-new", "allow-set-icon"},
    {"core:path", 16, 0, 8, "allow-basename", "deny-resolve-directory", "allow-resolve-directory",
     "allow-is-absolute"},
    {"core:resources", 2, 0, 1, "allow-close", "deny-close", "allow-close", "allow-close"},
    {"core:tray", 22, 0, 11, "allow-get-by-id", "deny-set-visible", "allow-new",
     "allow-set-show-menu-on-left-click"},
    {"core:webview", 36, 0, 4, "allow-clear-all-browsing-data", "deny-webview-size",
     "allow-get-all-webviews", "allow-internal-toggle-devtools"},
    {"core:window", 152, 0, 26, "allow-available-monitors", "deny-unminimize",
     "allow-get-all-windows", "allow-internal-toggle-maximize"},
    {"dialog", 10, 0, 5, "allow-ask", "deny-save", "allow-ask", "allow-open"},
    {"fs", 136, 151, 3, "allow-copy-file", "write-files", "create-app-specific-dirs",
     "deny-default"},
    {"http", 8, 0, 4, "allow-fetch", "deny-fetch-send", "allow-fetch", "allow-fetch-send"},
    {"shell", 10, 0, 1, "allow-execute", "deny-stdin-write", "allow-open", "allow-open"},
};

TEST(Catalogue, HoldsTheFourteenGroupsInByteOrder) {
    Strings expected;
    for (const GroupFacts& facts : GROUPS) {
        expected.emplace_back(facts.name);
    }
    EXPECT_EQ(keys_of(catalogue()), expected);
    // A qualified default-set identifier names a set inside a group, not a group.
    EXPECT_FALSE(catalogue().contains("core:window:default"));
}

TEST(Catalogue, EachGroupHasItsCountsBoundsAndDefaultSet) {
    for (const GroupFacts& facts : GROUPS) {
        SCOPED_TRACE(facts.name);
        const ManifestView manifest = group(facts.name);
        EXPECT_EQ(manifest.rules.size(), facts.rules);
        EXPECT_EQ(manifest.bundles.size(), facts.bundles);
        EXPECT_FALSE(manifest.scope_schema.has_value());
        EXPECT_FALSE(manifest.rules.contains("default"));
        EXPECT_FALSE(manifest.bundles.contains("default"));
        if (facts.rules > 0) {
            EXPECT_EQ(manifest.rules.begin()->first, facts.first_rule);
            EXPECT_EQ(manifest.rules.rbegin()->first, facts.last_rule);
        }

        ASSERT_TRUE(manifest.default_bundle.has_value());
        const BundleView defaults = *manifest.default_bundle;
        EXPECT_EQ(defaults.identifier, "default");
        EXPECT_EQ(defaults.description, "");
        ASSERT_EQ(defaults.members.size(), facts.defaults);
        EXPECT_EQ(defaults.members.front(), facts.first_default);
        EXPECT_EQ(defaults.members.back(), facts.last_default);
        const Strings members = strings(defaults.members);
        const std::set<std::string> distinct(members.begin(), members.end());
        EXPECT_EQ(distinct.size(), defaults.members.size()) << "duplicate member";
    }
}

TEST(Catalogue, EveryRuleIsStoredUnderItsIdentifierWithoutDescriptions) {
    std::size_t rules = 0, bundles = 0, scoped = 0;
    for (const auto& [name, manifest] : catalogue()) {
        for (const auto& [key, rule] : manifest.rules) {
            SCOPED_TRACE(std::string(name) + " " + std::string(key));
            ++rules;
            EXPECT_EQ(rule.identifier, key);
            EXPECT_FALSE(rule.version.has_value());
            EXPECT_FALSE(rule.description.has_value());
            EXPECT_FALSE(rule.deny_scopes.has_value());
            EXPECT_FALSE(rule.target_platforms.has_value());
            // Scope lists exist only on the file-system scope permissions.
            const bool scope_permission = name == "fs" && key.starts_with("scope-");
            EXPECT_EQ(rule.allow_scopes.has_value(), scope_permission);
            scoped += scope_permission;
        }
        for (const auto& [key, bundle] : manifest.bundles) {
            ++bundles;
            EXPECT_EQ(bundle.identifier, key);
            EXPECT_EQ(bundle.description, "");
        }
    }
    EXPECT_EQ(rules, 482u);
    EXPECT_EQ(bundles, 151u);
    EXPECT_EQ(scoped, 75u);
}

TEST(Catalogue, CoreGroupNamesTheCoreDefaultSetsInStoredOrder) {
    const ManifestView core = group("core");
    EXPECT_TRUE(core.rules.empty());
    EXPECT_TRUE(core.bundles.empty());
    EXPECT_EQ(strings(core.default_bundle->members),
              (Strings{"core:path:default", "core:event:default", "core:window:default",
                       "core:webview:default", "core:app:default", "core:image:default",
                       "core:resources:default", "core:menu:default", "core:tray:default"}));
}

TEST(Catalogue, DefaultSetsKeepTheirStoredOrderNotKeyOrder) {
    struct Case {
        std::string_view group;
        Strings members;
    };
    const Case cases[] = {
        {"dialog", {"allow-ask", "allow-confirm", "allow-message", "allow-save", "allow-open"}},
        {"core:event", {"allow-listen", "allow-unlisten", "allow-emit", "allow-emit-to"}},
        {"core:app",
         {"allow-version", "allow-name", "allow-umbral-version", "allow-identifier",
          "allow-bundle-type", "allow-register-listener", "allow-remove-listener"}},
        {"fs", {"create-app-specific-dirs", "read-app-specific-dirs-recursive", "deny-default"}},
        {"core:image",
         {"allow-new", "allow-from-bytes", "allow-from-path", "allow-rgba", "allow-size"}},
        {"core:path",
         {"allow-resolve-directory", "allow-resolve", "allow-normalize", "allow-join",
          "allow-dirname", "allow-extname", "allow-basename", "allow-is-absolute"}},
        {"core:resources", {"allow-close"}},
        {"core:menu",
         {"allow-new",
          "allow-append",
          "allow-prepend",
          "allow-insert",
          "allow-remove",
          "allow-remove-at",
          "allow-items",
          "allow-get",
          "allow-popup",
          "allow-create-default",
          "allow-set-as-app-menu",
          "allow-set-as-window-menu",
          "allow-text",
          "allow-set-text",
          "allow-is-enabled",
          "allow-set-enabled",
          "allow-set-accelerator",
          "allow-set-as-windows-menu-for-nsapp",
          "allow-set-as-help-menu-for-nsapp",
          "allow-is-checked",
          "allow-set-checked",
          "allow-set-icon"}},
        {"core:tray",
         {"allow-new", "allow-get-by-id", "allow-remove-by-id", "allow-set-icon", "allow-set-menu",
          "allow-set-tooltip", "allow-set-title", "allow-set-visible", "allow-set-temp-dir-path",
          "allow-set-icon-as-template", "allow-set-show-menu-on-left-click"}},
        {"core:webview",
         {"allow-get-all-webviews", "allow-webview-position", "allow-webview-size",
          "allow-internal-toggle-devtools"}},
        {"core:window", {"allow-get-all-windows",    "allow-scale-factor",
                         "allow-inner-position",     "allow-outer-position",
                         "allow-inner-size",         "allow-outer-size",
                         "allow-is-fullscreen",      "allow-is-minimized",
                         "allow-is-maximized",       "allow-is-focused",
                         "allow-is-decorated",       "allow-is-resizable",
                         "allow-is-maximizable",     "allow-is-minimizable",
                         "allow-is-closable",        "allow-is-visible",
                         "allow-is-enabled",         "allow-title",
                         "allow-current-monitor",    "allow-primary-monitor",
                         "allow-monitor-from-point", "allow-available-monitors",
                         "allow-cursor-position",    "allow-theme",
                         "allow-is-always-on-top",   "allow-internal-toggle-maximize"}},
        {"http",
         {"allow-fetch", "allow-fetch-cancel", "allow-fetch-read-body", "allow-fetch-send"}},
        {"shell", {"allow-open"}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(strings(group(c.group).default_bundle->members), c.members) << c.group;
    }
}

// Adjacent keys in iteration order, where byte order or a run boundary decides.
TEST(Catalogue, RulesIterateInByteOrder) {
    struct Case {
        std::string_view group, key, next;
    };
    const Case cases[] = {
        {"core:app", "allow-version", "deny-app-hide"},
        {"core:app", "allow-remove-data-store", "allow-remove-listener"},
        {"core:app", "allow-set-dock-visibility", "allow-umbral-version"},
        {"core:event", "allow-emit", "allow-emit-to"},
        {"core:path", "allow-resolve", "allow-resolve-directory"},
        {"core:menu", "allow-text", "deny-append"},
        {"core:menu", "allow-remove", "allow-remove-at"},
        {"core:menu", "allow-set-as-window-menu", "allow-set-as-windows-menu-for-nsapp"},
        {"core:tray", "allow-set-visible", "deny-get-by-id"},
        {"core:tray", "allow-set-icon", "allow-set-icon-as-template"},
        {"core:tray", "allow-set-icon-as-template", "allow-set-menu"},
        {"core:webview", "allow-webview-size", "deny-clear-all-browsing-data"},
        {"core:webview", "allow-create-webview", "allow-create-webview-window"},
        {"core:webview", "allow-webview-show", "allow-webview-size"},
        {"core:window", "allow-unminimize", "deny-available-monitors"},
        {"core:window", "allow-set-max-size", "allow-set-maximizable"},
        {"core:window", "allow-set-min-size", "allow-set-minimizable"},
        {"core:window", "allow-set-focus", "allow-set-focusable"},
        {"core:window", "allow-set-size", "allow-set-size-constraints"},
        {"core:window", "allow-set-size-constraints", "allow-set-skip-taskbar"},
        {"http", "allow-fetch-send", "deny-fetch"},
        {"fs", "allow-write-text-file", "create-app-specific-dirs"},
        {"fs", "create-app-specific-dirs", "deny-copy-file"},
        {"fs", "allow-read", "allow-read-dir"},
        {"fs", "allow-read-text-file-lines", "allow-read-text-file-lines-next"},
        {"fs", "allow-read-text-file-lines-next", "allow-remove"},
        {"fs", "deny-watch", "deny-webview-data-linux"},
        {"fs", "deny-webview-data-windows", "deny-write"},
        {"fs", "read-meta", "scope"},
        {"fs", "scope", "scope-app"},
        {"fs", "scope-app-recursive", "scope-appcache"},
        {"fs", "scope-temp-recursive", "scope-template"},
        {"fs", "scope-video-recursive", "write-all"},
        {"fs", "write-all", "write-files"},
    };
    for (const Case& c : cases) {
        const RuleMapView rules = group(c.group).rules;
        const auto at = rules.find(c.key);
        ASSERT_NE(at, rules.end()) << c.group << " " << c.key;
        const auto next = std::next(at);
        ASSERT_NE(next, rules.end()) << c.group << " " << c.key;
        EXPECT_EQ(next->first, c.next) << c.group << " after " << c.key;
    }
}

TEST(Catalogue, NamedPermissionsAllowAndDenyTheirCommands) {
    struct Case {
        std::string_view group, identifier;
        Strings allows, denies;
    };
    const Case cases[] = {
        {"core:app", "allow-fetch-data-store-identifiers", {"fetch_data_store_identifiers"}, {}},
        {"core:app", "allow-identifier", {"identifier"}, {}},
        {"core:app", "allow-umbral-version", {"umbral_version"}, {}},
        {"core:app", "deny-umbral-version", {}, {"umbral_version"}},
        {"core:path", "deny-is-absolute", {}, {"is_absolute"}},
        {"core:event", "allow-emit-to", {"emit_to"}, {}},
        {"core:path", "deny-resolve-directory", {}, {"resolve_directory"}},
        {"core:menu", "allow-set-as-windows-menu-for-nsapp", {"set_as_windows_menu_for_nsapp"}, {}},
        {"core:menu", "allow-remove-at", {"remove_at"}, {}},
        {"core:tray", "deny-set-show-menu-on-left-click", {}, {"set_show_menu_on_left_click"}},
        {"core:webview", "allow-create-webview", {"create_webview"}, {}},
        {"core:webview", "deny-internal-toggle-devtools", {}, {"internal_toggle_devtools"}},
        {"core:webview", "deny-webview-close", {}, {"webview_close"}},
        {"core:window", "allow-set-title", {"set_title"}, {}},
        {"core:window", "allow-set-size", {"set_size"}, {}},
        {"core:window", "allow-set-size-constraints", {"set_size_constraints"}, {}},
        {"core:window", "deny-internal-toggle-maximize", {}, {"internal_toggle_maximize"}},
        {"dialog", "allow-open", {"open"}, {}},
        {"shell", "allow-open", {"open"}, {}},
        {"shell", "deny-stdin-write", {}, {"stdin_write"}},
        {"http", "allow-fetch-read-body", {"fetch_read_body"}, {}},
        {"fs", "allow-write-file", {"write_file", "open", "write"}, {}},
        {"fs", "deny-write-file", {}, {"write_file"}},
        {"fs",
         "allow-read-text-file-lines",
         {"read_text_file_lines", "read_text_file_lines_next"},
         {}},
        {"fs", "deny-read-text-file-lines", {}, {"read_text_file_lines"}},
        {"fs", "allow-read-text-file-lines-next", {"read_text_file_lines_next"}, {}},
        {"fs", "create-app-specific-dirs", {"mkdir", "scope-app-index"}, {}},
        {"fs",
         "read-app-specific-dirs-recursive",
         {"read_dir", "read_file", "read_text_file", "read_text_file_lines",
          "read_text_file_lines_next", "exists", "scope-app-recursive"},
         {}},
        {"fs",
         "read-all",
         {"read_dir", "read_file", "read", "open", "read_text_file", "read_text_file_lines",
          "read_text_file_lines_next", "seek", "stat", "lstat", "fstat", "exists", "watch",
          "unwatch"},
         {}},
        {"fs",
         "read-files",
         {"read_file", "read", "open", "read_text_file", "read_text_file_lines",
          "read_text_file_lines_next", "seek", "stat", "lstat", "fstat", "exists"},
         {}},
        {"fs", "read-dirs", {"read_dir", "stat", "lstat", "fstat", "exists"}, {}},
        {"fs", "read-meta", {"read_dir", "stat", "lstat", "fstat", "exists", "size"}, {}},
        {"fs",
         "write-all",
         {"mkdir", "create", "copy_file", "remove", "rename", "truncate", "ftruncate", "write",
          "write_file", "write_text_file"},
         {}},
        {"fs",
         "write-files",
         {"create", "copy_file", "remove", "rename", "truncate", "ftruncate", "write", "write_file",
          "write_text_file"},
         {}},
        {"fs", "deny-webview-data-linux", {}, {}},
        {"fs", "deny-webview-data-windows", {}, {}},
        {"fs", "scope", {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.group) + " " + std::string(c.identifier));
        const RuleMapView rules = group(c.group).rules;
        const auto rule = rules.find(c.identifier);
        ASSERT_NE(rule, rules.end());
        EXPECT_EQ(strings(rule->second.allow_commands), c.allows);
        EXPECT_EQ(strings(rule->second.deny_commands), c.denies);
    }
}

// The groups of command permission pairs: every permission names one command, through the
// identifier of its stem, and has its partner.
TEST(Catalogue, PairGroupsHoldExactlyBothPermissionsOfEachCommand) {
    for (const auto& [name, manifest] : catalogue()) {
        if (name == "core" || name == "fs") {
            continue;
        }
        std::size_t allows = 0, denies = 0;
        for (const auto& [key, rule] : manifest.rules) {
            SCOPED_TRACE(std::string(name) + " " + std::string(key));
            const bool allow = key.starts_with("allow-");
            const TextListView named = allow ? rule.allow_commands : rule.deny_commands;
            const TextListView other = allow ? rule.deny_commands : rule.allow_commands;
            ASSERT_EQ(named.size(), 1u);
            EXPECT_TRUE(other.empty());
            EXPECT_EQ(key, (allow ? "allow-" : "deny-") + command_stem(named.front()));
            EXPECT_TRUE(manifest.rules.contains((allow ? "deny-" : "allow-") +
                                                command_stem(named.front())));
            (allow ? allows : denies) += 1;
        }
        EXPECT_EQ(allows, denies) << name;
    }
}

// Which commands each default set allows: all of its group's, but for the documented few.
TEST(Catalogue, DefaultSetsAllowTheirOwnGroupsCommands) {
    struct Case {
        std::string_view group;
        Strings not_allowed; // commands that no member of the default set allows
    };
    const Case cases[] = {
        {"core:app",
         {"app_hide", "app_show", "default_window_icon", "fetch_data_store_identifiers",
          "remove_data_store", "set_app_theme", "set_dock_visibility"}},
        {"core:event", {}},
        {"core:image", {}},
        {"core:menu", {}},
        {"core:path", {}},
        {"core:resources", {}},
        {"core:tray", {}},
        {"core:webview",
         {"clear_all_browsing_data", "create_webview", "create_webview_window", "print", "reparent",
          "set_webview_auto_resize", "set_webview_background_color", "set_webview_focus",
          "set_webview_position", "set_webview_size", "set_webview_zoom", "webview_close",
          "webview_hide", "webview_show"}},
        {"core:window",
         {"center",
          "close",
          "create",
          "destroy",
          "hide",
          "maximize",
          "minimize",
          "request_user_attention",
          "set_always_on_bottom",
          "set_always_on_top",
          "set_background_color",
          "set_badge_count",
          "set_badge_label",
          "set_closable",
          "set_content_protected",
          "set_cursor_grab",
          "set_cursor_icon",
          "set_cursor_position",
          "set_cursor_visible",
          "set_decorations",
          "set_effects",
          "set_enabled",
          "set_focus",
          "set_focusable",
          "set_fullscreen",
          "set_icon",
          "set_ignore_cursor_events",
          "set_max_size",
          "set_maximizable",
          "set_min_size",
          "set_minimizable",
          "set_overlay_icon",
          "set_position",
          "set_progress_bar",
          "set_resizable",
          "set_shadow",
          "set_simple_fullscreen",
          "set_size",
          "set_size_constraints",
          "set_skip_taskbar",
          "set_theme",
          "set_title",
          "set_title_bar_style",
          "set_visible_on_all_workspaces",
          "show",
          "start_dragging",
          "start_resize_dragging",
          "toggle_maximize",
          "unmaximize",
          "unminimize"}},
        {"dialog", {}},
        {"http", {}},
        {"shell", {"execute", "kill", "spawn", "stdin_write"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.group);
        const ManifestView manifest = group(c.group);
        std::set<std::string, std::less<>> allowed;
        for (std::string_view member : manifest.default_bundle->members) {
            ASSERT_TRUE(member.starts_with("allow-")) << member;
            const auto rule = manifest.rules.find(member);
            ASSERT_NE(rule, manifest.rules.end()) << member;
            for (std::string_view command : rule->second.allow_commands) {
                allowed.emplace(command);
            }
        }
        Strings missing;
        for (const auto& [key, rule] : manifest.rules) {
            for (std::string_view command : rule.allow_commands) {
                if (!allowed.contains(command)) {
                    missing.emplace_back(command);
                }
            }
        }
        EXPECT_EQ(missing, c.not_allowed);
    }
}

// An identifier may recur across groups; each group holds its own entry.
TEST(Catalogue, SharedIdentifiersBelongToEachGroupSeparately) {
    struct Case {
        std::string_view identifier;
        std::vector<std::string_view> groups; // every group that holds it
    };
    const Case cases[] = {
        {"allow-new", {"core:image", "core:menu", "core:tray"}},
        {"deny-set-icon", {"core:menu", "core:tray", "core:window"}},
        {"allow-set-title", {"core:tray", "core:window"}},
        {"allow-is-enabled", {"core:menu", "core:window"}},
        {"deny-set-enabled", {"core:menu", "core:window"}},
        {"allow-close", {"core:resources", "core:window"}},
        {"deny-create", {"core:window", "fs"}},
        {"allow-remove", {"core:menu", "fs"}},
        {"allow-open", {"dialog", "fs", "shell"}},
        {"allow-size", {"core:image", "fs"}},
        {"allow-webview-position", {"core:webview"}},
        {"allow-create-webview-window", {"core:webview"}},
    };
    for (const Case& c : cases) {
        std::vector<std::string_view> holders;
        for (const auto& [name, manifest] : catalogue()) {
            if (manifest.rules.contains(c.identifier)) {
                holders.push_back(name);
            }
        }
        EXPECT_EQ(holders, c.groups) << c.identifier;
    }
    // Equal contents, separate entries.
    const RuleView image = group("core:image").rules.at("allow-new");
    const RuleView menu = group("core:menu").rules.at("allow-new");
    EXPECT_TRUE(image == menu);
    EXPECT_NE(image.row, menu.row);
}

// No identifier of the web-view group is a key of another group.
TEST(Catalogue, WebviewIdentifiersAreItsOwn) {
    for (const auto& [key, rule] : group("core:webview").rules) {
        for (const auto& [name, manifest] : catalogue()) {
            if (name != "core:webview") {
                EXPECT_FALSE(manifest.rules.contains(key)) << key << " in " << name;
            }
        }
    }
}

} // namespace
} // namespace varnek
