#pragma once

#include "platform/semver/semver.hpp"

#include <string>
#include <string_view>

namespace varnek {

// The application's package information. The three views refer to constant data.
struct ProductInfo {
    std::string name{};
    SemanticVersion version{};
    std::string_view authors{};
    std::string_view description{};
    std::string_view package_name{};
};

} // namespace varnek
