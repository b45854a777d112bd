/*
 * Builds the stock permission catalogue by walking a fixed recipe table. Each recipe either
 * expands a table of command pairs through build_pair_group or calls a builder of its own. The
 * results go into the catalogue in table order.
 */
#include "src/context/permissions/catalogue.hpp"

#include "src/context/permissions/fs_group.hpp"
#include "src/context/permissions/pair_groups.hpp"

#include <array>
#include <string_view>

namespace varnek {
namespace {

// One group to build. The pairs field is checked first: build is called only when pairs is null.
struct GroupRecipe {
    std::string_view name;
    const PairGroupTable* pairs; // null: the group has a builder of its own
    PermissionManifest (*build)();
};

// In ascending order of the group names, the order in which they are built.
const std::array<GroupRecipe, 14> GROUPS = {{
    {"core", nullptr, build_core_group},
    {"core:app", &CORE_APP_GROUP, nullptr},
    {"core:event", &CORE_EVENT_GROUP, nullptr},
    {"core:image", &CORE_IMAGE_GROUP, nullptr},
    {"core:menu", &CORE_MENU_GROUP, nullptr},
    {"core:path", &CORE_PATH_GROUP, nullptr},
    {"core:resources", &CORE_RESOURCES_GROUP, nullptr},
    {"core:tray", &CORE_TRAY_GROUP, nullptr},
    {"core:webview", &CORE_WEBVIEW_GROUP, nullptr},
    {"core:window", &CORE_WINDOW_GROUP, nullptr},
    {"dialog", &DIALOG_GROUP, nullptr},
    {"fs", nullptr, build_fs_group},
    {"http", &HTTP_GROUP, nullptr},
    {"shell", &SHELL_GROUP, nullptr},
}};

} // namespace

// GROUPS is listed in ascending order of name, so ordered_map_insert receives the keys already in
// the order the catalogue keeps them. The fourteen entries come out in the same order as the
// table.
PermissionCatalogue build_permission_catalogue() {
    PermissionCatalogue catalogue;
    for (const GroupRecipe& group : GROUPS) {
        // Takes the group name as an owned std::string because the recipe holds only a view into a
        // literal.
        ordered_map_insert(catalogue, std::string(group.name),
                           group.pairs != nullptr ? build_pair_group(*group.pairs) : group.build());
    }
    return catalogue;
}

} // namespace varnek
