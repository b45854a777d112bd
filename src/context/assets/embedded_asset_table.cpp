/*
 * Serves the asset provider from constant perfect-hash tables. A lookup goes through
 * PerfectHashMap::find and then brotli_decode, listing walks the entries in slot order, and CSP
 * hashes are the global list followed by the page's own list.
 */
#include "src/context/assets/embedded_asset_table.hpp"

#include "src/context/assets/brotli_decode.hpp"

namespace varnek {
namespace {

class EmbeddedAssetTable final : public AssetTable {
public:
    // Copies only the spans and views, so the data behind them must outlive the table.
    explicit EmbeddedAssetTable(const EmbeddedAssets& tables) : tables_(tables) {}

    // Nothing to set up: the tables are complete once constructed.
    void prepare_assets() override {}

    std::optional<std::vector<std::uint8_t>> find_asset(std::string_view path) const override {
        const AssetEntry* entry = tables_.assets.find(path);
        if (!entry)
            return std::nullopt;
        return brotli_decode(entry->stored);
    }

    void list_assets(const std::function<void(const AssetEntry&)>& visit) const override {
        for (const AssetEntry& entry : tables_.assets.entries)
            visit(entry);
    }

    void csp_hashes_for(std::string_view html_path,
                        const std::function<void(std::string_view)>& visit) const override {
        for (std::string_view hash : tables_.global_csp_hashes)
            visit(hash);
        // A page with no entry here visits only the global hashes.
        if (const CspHashEntry* entry = tables_.csp_hashes.find(html_path))
            for (std::string_view hash : entry->hashes)
                visit(hash);
    }

private:
    EmbeddedAssets tables_;
};

} // namespace

std::unique_ptr<AssetTable> new_embedded_asset_table(const EmbeddedAssets& tables) {
    return std::make_unique<EmbeddedAssetTable>(tables);
}

std::unique_ptr<AssetTable> new_empty_asset_table() {
    return new_embedded_asset_table(EmbeddedAssets{
        .assets = {.key = ASSET_HASH_KEY},
        .global_csp_hashes = {},
        .csp_hashes = {.key = ASSET_HASH_KEY},
    });
}

} // namespace varnek
