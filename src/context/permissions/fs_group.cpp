/*
 * Builds the file-system group's manifest from four sources. These are command allow/deny pairs,
 * access rules that allow a list of names, the scope rules from fs_scope_rules, and the sets from
 * fs_bundles. fs_rules joins the rules in the order they are made, and insert_in_key_order then
 * sorts them by identifier. The default set names "deny-default", which is a set from fs_bundles
 * rather than a rule.
 */
#include "src/context/permissions/fs_group.hpp"

#include "src/context/permissions/command_pairs.hpp"

#include <array>
#include <span>
#include <string_view>

namespace varnek {
namespace {

using Names = std::string_view;

// A command of the plugin; `allows` is what its "allow-" permission allows when that is more
// than the command alone (its "deny-" partner still denies only the command).
struct FsCommand {
    std::string_view command;
    // An empty span means the "allow-" rule keeps just the command itself.
    std::span<const std::string_view> allows = {};
};

// "allow-read-text-file-lines" also allows the follow-up command "read_text_file_lines_next".
constexpr std::array<Names, 2> READ_LINES_ALLOWS = {"read_text_file_lines",
                                                    "read_text_file_lines_next"};
// "allow-write-file" also allows "open" and "write", while "deny-write-file" still denies only
// "write_file".
constexpr std::array<Names, 3> WRITE_FILE_ALLOWS = {"write_file", "open", "write"};

// The 25 commands give 50 rules here, in ascending byte order.
constexpr std::array<FsCommand, 25> FS_COMMANDS = {{
    {"copy_file"},
    {"create"},
    {"exists"},
    {"fstat"},
    {"ftruncate"},
    {"lstat"},
    {"mkdir"},
    {"open"},
    {"read"},
    {"read_dir"},
    {"read_file"},
    {"read_text_file"},
    {"read_text_file_lines", READ_LINES_ALLOWS},
    {"read_text_file_lines_next"},
    {"remove"},
    {"rename"},
    {"seek"},
    {"size"},
    {"stat"},
    {"truncate"},
    {"unwatch"},
    {"watch"},
    {"write"},
    {"write_file", WRITE_FILE_ALLOWS},
    {"write_text_file"},
}};

// Permissions that allow a list of names; the two "scope-app-*" entries are permission
// identifiers kept as plain texts beside the command names.
struct AccessRule {
    std::string_view identifier;
    std::span<const std::string_view> allows;
};

constexpr std::array<Names, 2> CREATE_APP_DIRS = {"mkdir", "scope-app-index"};
constexpr std::array<Names, 14> READ_ALL = {
    "read_dir",
    "read_file",
    "read",
    "open",
    "read_text_file",
    "read_text_file_lines",
    "read_text_file_lines_next",
    "seek",
    "stat",
    "lstat",
    "fstat",
    "exists",
    "watch",
    "unwatch",
};
constexpr std::array<Names, 7> READ_APP_DIRS_RECURSIVE = {
    "read_dir",
    "read_file",
    "read_text_file",
    "read_text_file_lines",
    "read_text_file_lines_next",
    "exists",
    "scope-app-recursive",
};
constexpr std::array<Names, 5> READ_DIRS = {"read_dir", "stat", "lstat", "fstat", "exists"};
constexpr std::array<Names, 11> READ_FILES = {
    "read_file",
    "read",
    "open",
    "read_text_file",
    "read_text_file_lines",
    "read_text_file_lines_next",
    "seek",
    "stat",
    "lstat",
    "fstat",
    "exists",
};
constexpr std::array<Names, 6> READ_META = {"read_dir", "stat", "lstat", "fstat", "exists", "size"};
constexpr std::array<Names, 10> WRITE_ALL = {
    "mkdir",    "create",    "copy_file", "remove",     "rename",
    "truncate", "ftruncate", "write",     "write_file", "write_text_file",
};
constexpr std::array<Names, 9> WRITE_FILES = {
    "create",    "copy_file", "remove",     "rename",          "truncate",
    "ftruncate", "write",     "write_file", "write_text_file",
};

// Three entries have empty lists, so they give rules whose allow_commands are empty.
constexpr std::array<AccessRule, 11> ACCESS_RULES = {{
    {"create-app-specific-dirs", CREATE_APP_DIRS},
    {"deny-webview-data-linux", {}},
    {"deny-webview-data-windows", {}},
    {"read-all", READ_ALL},
    {"read-app-specific-dirs-recursive", READ_APP_DIRS_RECURSIVE},
    {"read-dirs", READ_DIRS},
    {"read-files", READ_FILES},
    {"read-meta", READ_META},
    {"scope", {}},
    {"write-all", WRITE_ALL},
    {"write-files", WRITE_FILES},
}};

// Names two access rules plus a set.
constexpr std::array<Names, 3> FS_DEFAULT = {"create-app-specific-dirs",
                                             "read-app-specific-dirs-recursive", "deny-default"};

// Makes 50 command rules, 11 access rules and 75 scope rules, 136 in all, unsorted.
std::vector<PermissionRule> fs_rules() {
    std::vector<PermissionRule> rules;
    for (const FsCommand& entry : FS_COMMANDS) {
        PermissionRule allow = allow_command_rule(entry.command);
        if (!entry.allows.empty()) {
            // Replaces the single entry. Each widened list repeats the command itself, so the
            // command stays allowed.
            allow.allow_commands.assign(entry.allows.begin(), entry.allows.end());
        }
        rules.push_back(std::move(allow));
        rules.push_back(deny_command_rule(entry.command));
    }
    // Access rules fill only the identifier and allow_commands; deny lists stay empty.
    for (const AccessRule& entry : ACCESS_RULES) {
        PermissionRule rule;
        rule.identifier = entry.identifier;
        rule.allow_commands.assign(entry.allows.begin(), entry.allows.end());
        rules.push_back(std::move(rule));
    }
    // The scope rules go last, but the final order comes from the key sort, not from this
    // position.
    std::vector<PermissionRule> scopes = fs_scope_rules();
    rules.insert(rules.end(), std::make_move_iterator(scopes.begin()),
                 std::make_move_iterator(scopes.end()));
    return rules;
}

} // namespace

// Rules and sets are inserted into separate maps. Each map is sorted on its own.
PermissionManifest build_fs_group() {
    PermissionManifest manifest;
    manifest.default_bundle = default_bundle_of(FS_DEFAULT);
    insert_in_key_order(manifest.rules, fs_rules());
    insert_in_key_order(manifest.bundles, fs_bundles());
    return manifest;
}

} // namespace varnek
