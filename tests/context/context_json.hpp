#pragma once

// The application context as JSON, for tests: maps in their own order, absent optional fields
// left out, present empty lists and texts printed empty, URLs as their serialisation.

#include "src/context/app_context.hpp"

#include <nlohmann/json.hpp>

namespace varnek {

nlohmann::ordered_json window_settings_json(const WindowSettings& window);
nlohmann::ordered_json shell_config_json(const ShellConfig& config);
nlohmann::ordered_json product_info_json(const ProductInfo& info);
nlohmann::ordered_json app_context_json(const AppContext& context);

} // namespace varnek
