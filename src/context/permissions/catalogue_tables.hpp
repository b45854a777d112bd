#pragma once

// The permission catalogue as constant tables, written at build time by varnek_catalogue_embed.
// Rows refer to texts and to each other by index, never by pointer, so the tables need no
// relocations and stay in read-only data; only CatalogueTables itself holds addresses.

#include <cstdint>
#include <span>
#include <string_view>

namespace varnek::catalogue_tables {

// Every index and length fits 16 bits; the generator refuses data that does not.
using Index = std::uint16_t;
inline constexpr Index NONE = 0xffff;

// A text: offset and length in CatalogueTables::text.
struct Text {
    Index offset;
    Index size;
};

// A run of consecutive rows of one table.
struct Run {
    Index first;
    Index count;
};

enum class ScopeKind : std::uint8_t { Null, False, True, Signed, Unsigned, Real, Text, List, Map };

// One scope value. Text: `text`; List: `run` of scope_items; Map: `run` of scope_fields;
// Signed, Unsigned, Real: numbers[run.first], as the bits of the value.
struct ScopeRow {
    ScopeKind kind;
    Text text;
    Run run;
};

// One entry of a scope map, in key order.
struct ScopeFieldRow {
    Text key;
    Index value; // scopes
};

// The fields that are absent in nearly every permission.
struct RuleExtraRow {
    std::uint64_t version; // 0: absent
    Index description;     // index of a Text in text_lists, or NONE
    Index allow_scopes;    // index of a Run in scope_lists, or NONE
    Index deny_scopes;
    Index target_platforms; // index of a Run in platform_lists, or NONE
};

struct RuleRow {
    Text identifier;
    Run allow_commands; // text_lists
    Run deny_commands;  // text_lists
    Index extra;        // rule_extras, or NONE
};

struct BundleRow {
    Text identifier;
    Text description;
    Run members; // text_lists
};

struct ManifestRow {
    Text name;
    Index default_bundle; // bundles, or NONE
    Run rules;            // rules, in key order
    Run bundles;          // bundles, in key order
    Index scope_schema;   // scopes, or NONE
};

struct CatalogueTables {
    std::string_view text;
    std::span<const Text> text_lists;
    std::span<const Index> scope_items; // scopes
    std::span<const Run> scope_lists;   // runs of scope_items
    std::span<const ScopeRow> scopes;
    std::span<const ScopeFieldRow> scope_fields;
    std::span<const std::uint64_t> numbers;
    std::span<const std::uint8_t> platforms; // Platform values
    std::span<const Run> platform_lists;     // runs of platforms
    std::span<const RuleExtraRow> rule_extras;
    std::span<const RuleRow> rules;
    std::span<const BundleRow> bundles;
    std::span<const ManifestRow> manifests;
};

} // namespace varnek::catalogue_tables
