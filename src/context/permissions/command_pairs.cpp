/*
 * Builds command permission pairs and assembles a group manifest from a PairGroupTable. Each
 * command yields an "allow-" rule that lists it in allow_commands and a "deny-" rule that lists it
 * in deny_commands. build_pair_group makes all allow rules, then all deny rules, and passes them
 * to insert_in_key_order, which sorts them by identifier before inserting them.
 */
#include "src/context/permissions/command_pairs.hpp"

#include <algorithm>

namespace varnek {

std::string command_stem(std::string_view command) {
    std::string stem(command);
    // Only underscores change, so "emit_to" becomes "emit-to" and case is kept.
    std::replace(stem.begin(), stem.end(), '_', '-');
    return stem;
}

PermissionRule allow_command_rule(std::string_view command) {
    PermissionRule rule;
    rule.identifier = "allow-" + command_stem(command);
    // The rule lists the raw command with its underscores; only the identifier uses the stem.
    rule.allow_commands.emplace_back(command);
    return rule;
}

PermissionRule deny_command_rule(std::string_view command) {
    PermissionRule rule;
    rule.identifier = "deny-" + command_stem(command);
    rule.deny_commands.emplace_back(command);
    return rule;
}

PermissionBundle default_bundle_of(std::span<const std::string_view> members) {
    PermissionBundle bundle;
    bundle.identifier = "default";
    bundle.members.assign(members.begin(), members.end());
    return bundle;
}

PermissionManifest build_pair_group(const PairGroupTable& table) {
    PermissionManifest manifest;
    manifest.default_bundle = default_bundle_of(table.default_members);
    std::vector<PermissionRule> rules;
    // Each command gives exactly two rules.
    rules.reserve(table.commands.size() * 2);
    for (std::string_view command : table.commands) {
        rules.push_back(allow_command_rule(command));
    }
    for (std::string_view command : table.commands) {
        rules.push_back(deny_command_rule(command));
    }
    // The sort puts every "allow-" identifier before every "deny-" identifier.
    insert_in_key_order(manifest.rules, std::move(rules));
    return manifest;
}

} // namespace varnek
