/*
 * Turns the permission authority, its catalogue manifests and scope values into ordered JSON. Each
 * public overload forwards to one template, so the owned model types and the read-only view types
 * print the same way. The templates build nested values through list_json and map_json, and scope
 * lists and maps recurse back through scope_entry_json. Because ordered_json keeps insertion
 * order, keys appear in the order they are written here, and map entries appear in each map's own
 * iteration order. Optional fields are written only when present, so a present empty list still
 * prints as [].
 */
#include "src/context/permissions/permission_json.hpp"

#include "platform/base/overloaded.hpp"

#include <string_view>

namespace varnek {
namespace {

using Json = nlohmann::ordered_json;

// A value outside the five enumerators falls through the switch and prints as "unknown".
std::string_view platform_name(Platform platform) {
    switch (platform) {
    case Platform::Linux:
        return "linux";
    case Platform::MacOS:
        return "macOS";
    case Platform::Windows:
        return "windows";
    case Platform::Android:
        return "android";
    case Platform::IOS:
        return "iOS";
    }
    return "unknown";
}

// The owned model of the builder and the views of the program print alike.
template <class Items, class F>
Json list_json(const Items& items, F&& item_json) {
    // Starts from an explicit empty array so that an empty input prints as [] and not as null.
    Json list = Json::array();
    for (const auto& item : items) {
        list.push_back(item_json(item));
    }
    return list;
}

template <class Texts>
Json texts_json(const Texts& texts) {
    // Each element is taken as a string_view, so the same helper prints lists of std::string and
    // lists of views.
    return list_json(texts, [](std::string_view text) { return Json(text); });
}

template <class Entries>
Json scopes_json(const Entries& entries) {
    return list_json(entries, [](const auto& entry) { return scope_entry_json(entry); });
}

template <class Bundle>
Json bundle_json(const Bundle& bundle) {
    // Description and members are always written, so an empty description prints as "" and a
    // bundle with no members prints members as [].
    return Json{{"identifier", bundle.identifier},
                {"description", bundle.description},
                {"members", texts_json(bundle.members)}};
}

template <class Rule>
Json rule_json(const Rule& rule) {
    // The key order is fixed here: identifier, version, description, the two command lists, the
    // two scope lists, then platforms. Command lists are always written, and every optional field
    // is written only when present, even if it holds an empty list or string.
    Json json = Json::object();
    json["identifier"] = rule.identifier;
    if (rule.version) {
        json["version"] = *rule.version;
    }
    if (rule.description) {
        json["description"] = *rule.description;
    }
    json["allow_commands"] = texts_json(rule.allow_commands);
    json["deny_commands"] = texts_json(rule.deny_commands);
    if (rule.allow_scopes) {
        json["allow_scopes"] = scopes_json(*rule.allow_scopes);
    }
    if (rule.deny_scopes) {
        json["deny_scopes"] = scopes_json(*rule.deny_scopes);
    }
    if (rule.target_platforms) {
        json["target_platforms"] =
            list_json(*rule.target_platforms, [](Platform p) { return Json(platform_name(p)); });
    }
    return json;
}

template <class Map, class F>
Json map_json(const Map& map, F&& value_json) {
    Json json = Json::object();
    for (const auto& [key, value] : map) {
        // The key is copied into a std::string so that maps keyed by any string-like type work.
        // Entries keep the map's iteration order, which for OrderedMap is byte order.
        json[std::string(key)] = value_json(value);
    }
    return json;
}

Json resolved_grant_json(const ResolvedGrant& grant) {
    Json json{{"windows", grant.windows}, {"webviews", grant.webviews}};
    json["origins"] = list_json(grant.origins, [](const OriginMatch& match) {
        // Indexed by the enumerator's value, so Any prints as "any" and Prefix as "prefix" only
        // while this table follows the declaration order of OriginMatch::Kind.
        constexpr std::string_view kinds[] = {"any", "exact", "prefix"};
        return Json{{"kind", kinds[static_cast<int>(match.kind)]}, {"text", match.text}};
    });
    // A grant without a scope id gets no scope_id key at all, rather than null.
    if (grant.scope_id) {
        json["scope_id"] = *grant.scope_id;
    }
    return json;
}

template <class Entry>
Json any_scope_entry_json(const Entry& entry) {
    // One overload set handles both std::string and std::string_view text, so it serves each entry
    // type; a handler for an alternative that an entry lacks is never called.
    return std::visit(Overloaded{
                          [](std::nullptr_t) { return Json(nullptr); },
                          [](bool flag) { return Json(flag); },
                          [](const ScopeNumber& number) {
                              // Visits the number again so each kind keeps its JSON type: 64-bit
                              // integers stay exact, as with 18446744073709551615, and doubles
                              // stay floating.
                              return std::visit([](auto n) { return Json(n); }, number);
                          },
                          [](const std::string& text) { return Json(text); },
                          [](std::string_view text) { return Json(text); },
                          [](const typename Entry::List& list) { return scopes_json(list); },
                          [](const typename Entry::Map& map) {
                              return map_json(
                                  map, [](const auto& value) { return scope_entry_json(value); });
                          },
                      },
                      entry.value);
}

template <class Manifest>
Json any_manifest_json(const Manifest& manifest) {
    Json json = Json::object();
    // default_bundle and scope_schema appear only when present, while rules and bundles always
    // appear and print {} when empty.
    if (manifest.default_bundle) {
        json["default_bundle"] = bundle_json(*manifest.default_bundle);
    }
    json["rules"] = map_json(manifest.rules, [](const auto& rule) { return rule_json(rule); });
    json["bundles"] =
        map_json(manifest.bundles, [](const auto& bundle) { return bundle_json(bundle); });
    if (manifest.scope_schema) {
        json["scope_schema"] = scope_entry_json(*manifest.scope_schema);
    }
    return json;
}

Json resolved_scope_json(const ResolvedScope& scope) {
    return Json{{"allow", scopes_json(scope.allow)}, {"deny", scopes_json(scope.deny)}};
}

Json grants_json(const std::vector<ResolvedGrant>& grants) {
    return list_json(grants, resolved_grant_json);
}

} // namespace

nlohmann::ordered_json scope_entry_json(const ScopeEntry& entry) {
    return any_scope_entry_json(entry);
}

nlohmann::ordered_json scope_entry_json(const ScopeView& entry) {
    return any_scope_entry_json(entry);
}

nlohmann::ordered_json permission_manifest_json(const PermissionManifest& manifest) {
    return any_manifest_json(manifest);
}

nlohmann::ordered_json permission_manifest_json(const ManifestView& manifest) {
    return any_manifest_json(manifest);
}

nlohmann::ordered_json permission_authority_json(const PermissionAuthority& authority) {
    Json json = Json::object();
    json["catalogue"] = map_json(authority.catalogue, [](const ManifestView& manifest) {
        return permission_manifest_json(manifest);
    });
    json["granted_commands"] = map_json(authority.granted_commands, grants_json);
    json["refused_commands"] = map_json(authority.refused_commands, grants_json);
    Json command_scopes = Json::object();
    for (const auto& [scope_id, scope] : authority.command_scopes) {
        // Numeric ids become decimal text keys, but the entries keep the map's own order: ids 2
        // and 10 print as "2" then "10", though "10" would sort first by bytes.
        command_scopes[std::to_string(scope_id)] = resolved_scope_json(scope);
    }
    json["command_scopes"] = std::move(command_scopes);
    json["global_scopes"] = map_json(authority.global_scopes, resolved_scope_json);
    json["has_app_manifest"] = authority.has_app_manifest;
    return json;
}

} // namespace varnek
