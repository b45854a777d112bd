/*
 * Checks the asset provider from both constructors, along with the perfect-hash and Brotli code
 * beneath it. The fixture acts as the build step: it compresses each page, lays the paths out with
 * build_perfect_hash and reorders entries into slot order. A lookup then goes hash, slot, path
 * comparison, brotli_decode. EmbeddedAssets holds only spans and views, so the fixture keeps every
 * backing vector and string as a member for as long as the table lives.
 */
#include "src/context/assets/brotli_decode.hpp"
#include "src/context/assets/embedded_asset_table.hpp"
#include "src/context/assets/perfect_hash_builder.hpp"

#include <brotli/encode.h>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace varnek {
namespace {

std::vector<std::uint8_t> bytes_of(std::string_view text) {
    return std::vector<std::uint8_t>(text.begin(), text.end());
}

// Sizes the buffer to the encoder's worst case, lets BrotliEncoderCompress overwrite size with the
// count it wrote, then shrinks to that count; a failed encode is recorded as a non-fatal test
// failure.
std::vector<std::uint8_t> brotli_encode(std::string_view text) {
    std::vector<std::uint8_t> out(BrotliEncoderMaxCompressedSize(text.size()));
    std::size_t size = out.size();
    EXPECT_TRUE(BrotliEncoderCompress(
        BROTLI_DEFAULT_QUALITY, BROTLI_DEFAULT_WINDOW, BROTLI_MODE_TEXT, text.size(),
        reinterpret_cast<const std::uint8_t*>(text.data()), &size, out.data()));
    out.resize(size);
    return out;
}

// Collects the visited hashes in visit order, so a test can compare the whole sequence at once.
std::vector<std::string_view> visited_hashes(const AssetTable& table, std::string_view path) {
    std::vector<std::string_view> hashes;
    table.csp_hashes_for(path, [&](std::string_view hash) { hashes.push_back(hash); });
    return hashes;
}

// The program's own provider: no path matches, not even the empty one, because perfect_hash_slot
// answers none when there are no displacements.
TEST(EmptyAssetTable, FindsListsAndHashesNothing) {
    auto table = new_empty_asset_table();
    table->prepare_assets();
    for (std::string_view path : {"index.html", "/", "", "/index.html"})
        EXPECT_FALSE(table->find_asset(path).has_value()) << '"' << path << '"';
    int listed = 0;
    table->list_assets([&](const AssetEntry&) { ++listed; });
    EXPECT_EQ(listed, 0);
    EXPECT_TRUE(visited_hashes(*table, "index.html").empty());
}

TEST(PerfectHash, PlacesEveryKeyInItsOwnSlot) {
    std::vector<std::string> owned;
    for (int i = 0; i < 2000; ++i)
        owned.push_back("/assets/chunk-" + std::to_string(i * 7919) + ".js");
    // The empty string is a key too, so hashing and placement must cope with zero-length text;
    // 2001 keys give 401 buckets.
    owned.push_back("");
    std::vector<std::string_view> keys(owned.begin(), owned.end());

    auto layout = build_perfect_hash(ASSET_HASH_KEY, keys);
    ASSERT_TRUE(layout.has_value());
    // Every slot must hold a key index below n, and that key must hash back to the same slot.
    for (std::size_t slot = 0; slot < keys.size(); ++slot) {
        const std::size_t index = layout->order[slot];
        ASSERT_LT(index, keys.size());
        EXPECT_EQ(perfect_hash_slot(layout->key, layout->displacements, keys.size(), keys[index]),
                  slot);
    }
}

// Duplicates are refused before any hashing, since equal texts always share a slot.
TEST(PerfectHash, RefusesDuplicateKeys) {
    const std::vector<std::string_view> keys = {"a.html", "b.html", "a.html"};
    EXPECT_FALSE(build_perfect_hash(ASSET_HASH_KEY, keys).has_value());
}

// A table as a build step would lay it out: pages Brotli-compressed, placed by perfect hash.
class BuiltAssetTable : public ::testing::Test {
protected:
    struct Page {
        std::string_view path;
        std::string content;
    };

    void SetUp() override {
        pages_ = {
            {"index.html", "<!doctype html><title>Varnek</title>" + std::string(3000, 'x')},
            {"/", "root"},
            {"", "empty path"},
            {"assets/app.js", "console.log('ñandú – 🦤');"},
            {"empty.txt", ""},
            {"corrupt.bin", "replaced below by bytes that are not a Brotli stream"},
            {"truncated.css", std::string(5000, 'a') + "body{}"},
        };
        // The layout is built over the paths in pages_ order, so order[slot] indexes pages_ and
        // stored_ alike.
        std::vector<std::string_view> keys;
        for (const Page& page : pages_)
            keys.push_back(page.path);
        auto layout = build_perfect_hash(key_, keys);
        ASSERT_TRUE(layout.has_value());

        for (const Page& page : pages_)
            stored_.push_back(brotli_encode(page.content));
        // Indices 5 and 6 are corrupt.bin and truncated.css. Their stored bytes are replaced
        // before any span into stored_ is taken below, so the spans see the final buffers.
        stored_[5] = {0xff, 0xff, 0xff, 0xff, 0x00, 0x13};
        // Half of a valid stream: the decoder runs out of input while still expecting more, so
        // brotli_decode answers none.
        stored_[6].resize(stored_[6].size() / 2);

        displacements_ = layout->displacements;
        // Entries go in slot order, because PerfectHashMap::find indexes entries by slot number.
        for (std::size_t index : layout->order)
            entries_.push_back({pages_[index].path, stored_[index]});

        const std::vector<std::string_view> csp_keys = {"index.html", "other.html"};
        auto csp_layout = build_perfect_hash(key_, csp_keys);
        ASSERT_TRUE(csp_layout.has_value());
        csp_displacements_ = csp_layout->displacements;
        // csp_keys index 0 is index.html and gets two hashes; other.html gets one.
        for (std::size_t index : csp_layout->order)
            csp_entries_.push_back({csp_keys[index], index == 0 ? std::span(index_hashes_)
                                                                : std::span(other_hashes_)});

        // The table keeps only the spans, so every member vector they point into must outlive
        // table_.
        table_ = new_embedded_asset_table(EmbeddedAssets{
            .assets = {layout->key, displacements_, entries_},
            .global_csp_hashes = global_hashes_,
            .csp_hashes = {csp_layout->key, csp_displacements_, csp_entries_},
        });
    }

    const std::uint64_t key_ = 0x0123'4567'89ab'cdef;
    std::vector<Page> pages_;
    std::vector<std::vector<std::uint8_t>> stored_;
    std::vector<Displacement> displacements_;
    std::vector<AssetEntry> entries_;
    std::vector<Displacement> csp_displacements_;
    std::vector<CspHashEntry> csp_entries_;
    const std::vector<std::string_view> global_hashes_ = {"'sha256-global'"};
    const std::vector<std::string_view> index_hashes_ = {"'sha256-a'", "'sha256-b'"};
    const std::vector<std::string_view> other_hashes_ = {"'sha256-c'"};
    // Declared last, so it is destroyed before the members its spans refer to.
    std::unique_ptr<AssetTable> table_;
};

// Only the first five pages hold valid streams; together they cover the empty path, empty content
// and multi-byte UTF-8.
TEST_F(BuiltAssetTable, FindDecodesEveryStoredPage) {
    for (std::size_t i = 0; i < 5; ++i) {
        auto found = table_->find_asset(pages_[i].path);
        ASSERT_TRUE(found.has_value()) << '"' << pages_[i].path << '"';
        EXPECT_EQ(*found, bytes_of(pages_[i].content)) << '"' << pages_[i].path << '"';
    }
}

// Two stored pages that fail to decode, then near misses that either land on another slot or fail
// the exact path comparison.
TEST_F(BuiltAssetTable, MissingOrUndecodablePagesAreNone) {
    for (std::string_view path :
         {"corrupt.bin", "truncated.css", "index.htm", "/index.html", "INDEX.HTML", "index.html "})
        EXPECT_FALSE(table_->find_asset(path).has_value()) << '"' << path << '"';
}

TEST_F(BuiltAssetTable, ListsEntriesInStoredOrder) {
    std::vector<std::string_view> listed;
    table_->list_assets([&](const AssetEntry& entry) { listed.push_back(entry.path); });
    std::vector<std::string_view> expected;
    for (const AssetEntry& entry : entries_)
        expected.push_back(entry.path);
    EXPECT_EQ(listed, expected);
}

TEST_F(BuiltAssetTable, CspHashesChainGlobalThenPage) {
    using Hashes = std::vector<std::string_view>;
    EXPECT_EQ(visited_hashes(*table_, "index.html"),
              (Hashes{"'sha256-global'", "'sha256-a'", "'sha256-b'"}));
    EXPECT_EQ(visited_hashes(*table_, "other.html"), (Hashes{"'sha256-global'", "'sha256-c'"}));
    // A page with no CSP entry still gets the global hashes.
    EXPECT_EQ(visited_hashes(*table_, "missing.html"), (Hashes{"'sha256-global'"}));
}

TEST(BrotliDecode, RejectsTrailingBytesAfterTheStream) {
    auto stored = brotli_encode("hello");
    EXPECT_EQ(brotli_decode(stored), bytes_of("hello"));
    // One extra byte after a complete stream leaves input unread at success, which is rejected; an
    // empty span never completes a stream.
    stored.push_back(0);
    EXPECT_FALSE(brotli_decode(stored).has_value());
    EXPECT_FALSE(brotli_decode({}).has_value());
}

} // namespace
} // namespace varnek
