// Scope permissions and permission sets of the file-system group, derived from the folder words.

#include "src/context/permissions/fs_group.hpp"

#include <array>
#include <string>
#include <string_view>

namespace varnek {
namespace {

using Names = std::string_view;

// The folder words; each names the folder variable "$" + its upper-case form, except "app",
// which stands for the five app folders in this order.
constexpr std::array<Names, 25> FOLDER_WORDS = {
    "app",     "appcache", "appconfig", "appdata", "applocaldata", "applog",   "audio",
    "cache",   "config",   "data",      "desktop", "document",     "download", "exe",
    "font",    "home",     "localdata", "log",     "picture",      "public",   "resource",
    "runtime", "temp",     "template",  "video",
};

constexpr std::array<Names, 5> APP_FOLDERS = {"$APPCONFIG", "$APPDATA", "$APPLOCALDATA",
                                              "$APPCACHE", "$APPLOG"};

std::vector<std::string> folder_variables(std::string_view word) {
    if (word == "app") {
        return {APP_FOLDERS.begin(), APP_FOLDERS.end()};
    }
    std::string variable = "$";
    for (char c : word) {
        variable += static_cast<char>(c - 'a' + 'A');
    }
    return {std::move(variable)};
}

// The three forms of a scope permission: each folder is followed by its pattern, if any.
struct ScopeForm {
    std::string_view suffix;
    std::string_view pattern; // empty: the folder variable alone
};

constexpr std::array<ScopeForm, 3> SCOPE_FORMS = {{
    {"", "/*"},
    {"-index", ""},
    {"-recursive", "/**"},
}};

ScopeEntry path_scope(std::string text) {
    ScopeEntry::Map map;
    ordered_map_insert(map, "path", ScopeEntry(std::move(text)));
    return ScopeEntry(std::move(map));
}

PermissionRule scope_rule(std::string_view word, const ScopeForm& form) {
    PermissionRule rule;
    rule.identifier = "scope-" + std::string(word) + std::string(form.suffix);
    const std::vector<std::string> variables = folder_variables(word);
    std::vector<ScopeEntry> scopes;
    scopes.reserve(variables.size() * (form.pattern.empty() ? 1 : 2));
    for (const std::string& variable : variables) {
        scopes.push_back(path_scope(variable));
        if (!form.pattern.empty()) {
            scopes.push_back(path_scope(variable + std::string(form.pattern)));
        }
    }
    rule.allow_scopes = std::move(scopes);
    return rule;
}

// The six sets of a folder word: an access permission joined with one of its scope forms.
struct SetKind {
    std::string_view suffix;
    std::string_view access;
    std::string_view scope_suffix;
};

constexpr std::array<SetKind, 6> SET_KINDS = {{
    {"-meta", "read-meta", "-index"},
    {"-meta-recursive", "read-meta", "-recursive"},
    {"-read", "read-all", ""},
    {"-read-recursive", "read-all", "-recursive"},
    {"-write", "write-all", ""},
    {"-write-recursive", "write-all", "-recursive"},
}};

} // namespace

std::vector<PermissionRule> fs_scope_rules() {
    std::vector<PermissionRule> rules;
    rules.reserve(FOLDER_WORDS.size() * SCOPE_FORMS.size());
    for (std::string_view word : FOLDER_WORDS) {
        for (const ScopeForm& form : SCOPE_FORMS) {
            rules.push_back(scope_rule(word, form));
        }
    }
    return rules;
}

std::vector<PermissionBundle> fs_bundles() {
    std::vector<PermissionBundle> bundles;
    bundles.reserve(FOLDER_WORDS.size() * SET_KINDS.size() + 1);
    for (std::string_view folder_word : FOLDER_WORDS) {
        const std::string word(folder_word);
        for (const SetKind& kind : SET_KINDS) {
            bundles.push_back(PermissionBundle{
                .identifier = "allow-" + word + std::string(kind.suffix),
                .description = {},
                .members = {std::string(kind.access),
                            "scope-" + word + std::string(kind.scope_suffix)},
            });
        }
    }
    bundles.push_back(PermissionBundle{
        .identifier = "deny-default",
        .description = {},
        .members = {"deny-webview-data-linux", "deny-webview-data-windows"},
    });
    return bundles;
}

} // namespace varnek
