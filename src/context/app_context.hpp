#pragma once

// The application context that the window shell is started with, built once from constants.

#include "src/context/assets/asset_table.hpp"
#include "src/context/icon_image.hpp"
#include "src/context/permissions/authority.hpp"
#include "src/context/product_info.hpp"
#include "src/context/shell_config.hpp"

#include <cstdint>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

namespace varnek {

// Move-only: the asset provider is owned.
struct AppContext {
    ShellConfig config{};
    ProductInfo product_info{};
    std::optional<std::vector<std::uint8_t>> app_icon{};
    std::optional<IconImage> window_icon{};
    PermissionAuthority permission_authority{};
    std::unique_ptr<AssetTable> assets{};
    std::optional<std::vector<std::string_view>> global_api_scripts{};
};

// Builds the context from constants on the calling thread; a failed parse is a fatal failure at
// CONTEXT_SOURCE_LOCATION. Never returns a partial context.
AppContext build_app_context();

} // namespace varnek
