#pragma once

// The groups that consist of command permission pairs only: the window shell's own areas and
// the plugins "dialog", "http" and "shell".

#include "src/context/permissions/command_pairs.hpp"

namespace varnek {

extern const PairGroupTable CORE_APP_GROUP;
extern const PairGroupTable CORE_EVENT_GROUP;
extern const PairGroupTable CORE_IMAGE_GROUP;
extern const PairGroupTable CORE_MENU_GROUP;
extern const PairGroupTable CORE_PATH_GROUP;
extern const PairGroupTable CORE_RESOURCES_GROUP;
extern const PairGroupTable CORE_TRAY_GROUP;
extern const PairGroupTable CORE_WEBVIEW_GROUP;
extern const PairGroupTable CORE_WINDOW_GROUP;

extern const PairGroupTable DIALOG_GROUP;
extern const PairGroupTable HTTP_GROUP;
extern const PairGroupTable SHELL_GROUP;

// The group "core": no permission of its own, a default set of other groups' default sets.
PermissionManifest build_core_group();

} // namespace varnek
