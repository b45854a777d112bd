#pragma once

// The provider of pages built into the program, reached through four operations so that the
// window shell can hold any provider.

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

namespace varnek {

struct AssetEntry {
    std::string_view path{};
    std::span<const std::uint8_t> stored; // as kept in the table (Brotli-compressed)
};

class AssetTable {
public:
    virtual ~AssetTable() = default;

    // Called once while the window shell sets up, after its windows exist.
    virtual void prepare_assets() = 0;
    // The decoded bytes of the page; none when it is missing or cannot be decoded.
    virtual std::optional<std::vector<std::uint8_t>> find_asset(std::string_view path) const = 0;
    // Every (path, stored bytes) entry, in stored order.
    virtual void list_assets(const std::function<void(const AssetEntry&)>& visit) const = 0;
    // The global content-security-policy hashes, then those listed for the HTML page.
    virtual void csp_hashes_for(std::string_view html_path,
                                const std::function<void(std::string_view)>& visit) const = 0;
};

} // namespace varnek
