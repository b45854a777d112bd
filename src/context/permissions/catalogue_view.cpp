/*
 * Turns the rows of the generated tables into view values when they are read. Each Traits::at
 * reads a row by index, resolves Text offsets into the shared text blob, and wraps each Run in a
 * list or map view that points back at the same CatalogueTables. Index fields equal to NONE become
 * empty optionals. The RowRange and RowMap templates in the header call these functions for every
 * dereference and key comparison.
 */
#include "src/context/permissions/catalogue_view.hpp"

#include <bit>

namespace varnek::catalogue_detail {
namespace {

using namespace catalogue_tables;

// Text rows store an offset and a length into the single text blob, so every text is a substring
// view of it.
std::string_view text_of(const CatalogueTables& tables, Text text) {
    return tables.text.substr(text.offset, text.size);
}

// NONE means the list is absent. Otherwise the index selects a Run in scope_lists, and that Run
// addresses positions in scope_items.
std::optional<ScopeListView> scope_list(const CatalogueTables& tables, Index list) {
    if (list == NONE) {
        return std::nullopt;
    }
    return ScopeListView(&tables, tables.scope_lists[list]);
}

// The number kinds keep 64 raw bits in numbers[run.first]. Signed reinterprets them as two's
// complement, and Real reinterprets them with bit_cast. For example, all bits set reads as -1 when
// Signed and as 18446744073709551615 when Unsigned.
ScopeView scope_at(const CatalogueTables& tables, std::size_t index) {
    const ScopeRow& row = tables.scopes[index];
    switch (row.kind) {
    case ScopeKind::Null:
        return {nullptr};
    case ScopeKind::False:
        return {false};
    case ScopeKind::True:
        return {true};
    case ScopeKind::Signed:
        return {ScopeNumber{static_cast<std::int64_t>(tables.numbers[row.run.first])}};
    case ScopeKind::Unsigned:
        return {ScopeNumber{tables.numbers[row.run.first]}};
    case ScopeKind::Real:
        return {ScopeNumber{std::bit_cast<double>(tables.numbers[row.run.first])}};
    case ScopeKind::Text:
        return {text_of(tables, row.text)};
    case ScopeKind::List:
        return {ScopeListView(&tables, row.run)};
    case ScopeKind::Map:
        return {ScopeMapView(&tables, row.run)};
    }
    // Reached only when kind holds a value outside the enumeration; the result is then a null
    // scope.
    return {};
}

BundleView bundle_at(const CatalogueTables& tables, std::size_t index) {
    const BundleRow& row = tables.bundles[index];
    return {text_of(tables, row.identifier), text_of(tables, row.description),
            TextListView(&tables, row.members)};
}

} // namespace

std::string_view TextTraits::at(const CatalogueTables& tables, std::size_t index) {
    return text_of(tables, tables.text_lists[index]);
}

Platform PlatformTraits::at(const CatalogueTables& tables, std::size_t index) {
    return static_cast<Platform>(tables.platforms[index]);
}

// A list position holds the index of a scope row, not the row itself, so one more lookup through
// scope_items is needed.
ScopeView ScopeItemTraits::at(const CatalogueTables& tables, std::size_t index) {
    return scope_at(tables, tables.scope_items[index]);
}

std::string_view ScopeFieldTraits::key(const CatalogueTables& tables, std::size_t index) {
    return text_of(tables, tables.scope_fields[index].key);
}

ScopeFieldTraits::value_type ScopeFieldTraits::at(const CatalogueTables& tables,
                                                  std::size_t index) {
    // Map entries carry their key text directly, while the value is an index into scopes.
    return {key(tables, index), scope_at(tables, tables.scope_fields[index].value)};
}

std::string_view RuleTraits::key(const CatalogueTables& tables, std::size_t index) {
    return text_of(tables, tables.rules[index].identifier);
}

RuleTraits::value_type RuleTraits::at(const CatalogueTables& tables, std::size_t index) {
    const RuleRow& row = tables.rules[index];
    RuleView rule;
    rule.identifier = text_of(tables, row.identifier);
    rule.allow_commands = TextListView(&tables, row.allow_commands);
    rule.deny_commands = TextListView(&tables, row.deny_commands);
    rule.row = index;
    // A rule without an extras row keeps every optional field empty. Within an extras row, a
    // version of 0 also counts as absent.
    if (row.extra != NONE) {
        const RuleExtraRow& extra = tables.rule_extras[row.extra];
        if (extra.version != 0) {
            rule.version = extra.version;
        }
        if (extra.description != NONE) {
            // The description is an index into text_lists rather than an inline Text, so it takes
            // two lookups.
            rule.description = text_of(tables, tables.text_lists[extra.description]);
        }
        rule.allow_scopes = scope_list(tables, extra.allow_scopes);
        rule.deny_scopes = scope_list(tables, extra.deny_scopes);
        if (extra.target_platforms != NONE) {
            rule.target_platforms =
                PlatformListView(&tables, tables.platform_lists[extra.target_platforms]);
        }
    }
    // The map key is the identifier itself. The row records the rule's index in the rules table,
    // so equal identifiers in different groups still differ by row.
    return {rule.identifier, rule};
}

std::string_view BundleTraits::key(const CatalogueTables& tables, std::size_t index) {
    return text_of(tables, tables.bundles[index].identifier);
}

BundleTraits::value_type BundleTraits::at(const CatalogueTables& tables, std::size_t index) {
    const BundleView bundle = bundle_at(tables, index);
    return {bundle.identifier, bundle};
}

std::string_view ManifestTraits::key(const CatalogueTables& tables, std::size_t index) {
    return text_of(tables, tables.manifests[index].name);
}

ManifestTraits::value_type ManifestTraits::at(const CatalogueTables& tables, std::size_t index) {
    const ManifestRow& row = tables.manifests[index];
    ManifestView manifest;
    manifest.rules = RuleMapView(&tables, row.rules);
    manifest.bundles = BundleMapView(&tables, row.bundles);
    if (row.default_bundle != NONE) {
        manifest.default_bundle = bundle_at(tables, row.default_bundle);
    }
    if (row.scope_schema != NONE) {
        manifest.scope_schema = scope_at(tables, row.scope_schema);
    }
    // ManifestView stores no name; the group name is returned only as the key of the pair.
    return {key(tables, index), manifest};
}

} // namespace varnek::catalogue_detail
