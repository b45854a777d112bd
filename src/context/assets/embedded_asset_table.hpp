#pragma once

#include "src/context/assets/asset_table.hpp"
#include "src/context/assets/perfect_hash.hpp"

#include <memory>
#include <span>
#include <string_view>

namespace varnek {

struct CspHashEntry {
    std::string_view path{};
    std::span<const std::string_view> hashes{};
};

// The three tables of the program's asset provider, all constant data.
struct EmbeddedAssets {
    PerfectHashMap<AssetEntry> assets{};
    std::span<const std::string_view> global_csp_hashes{};
    PerfectHashMap<CspHashEntry> csp_hashes{};
};

// The key shared by the program's (empty) asset maps.
inline constexpr std::uint64_t ASSET_HASH_KEY = 0x5f6d'c0a1'2e93'7b41;

// The provider over the given tables; decodes a found asset with Brotli.
std::unique_ptr<AssetTable> new_embedded_asset_table(const EmbeddedAssets& tables);
// The program's tables: no assets, no hashes.
std::unique_ptr<AssetTable> new_empty_asset_table();

} // namespace varnek
