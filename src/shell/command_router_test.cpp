/*
 * Drives CommandRouter::answer with whole page messages and checks the exact reply flag and text.
 * call builds the JSON text a page sends, with a command and its args; MAIN_PAGE is the caller
 * unless a case names another. The first test grants nothing and shows which refusal each kind of
 * message gets; the second grants chosen commands and gives the fs plugin two handlers, so bodies
 * run, fail, or are missing.
 */
#include "src/shell/command_router.hpp"

#include <gtest/gtest.h>

namespace varnek {
namespace {

const CallOrigin MAIN_PAGE{"main", "main", "http://localhost:3000"};

std::string call(std::string_view command, std::string_view args = "{}") {
    return R"({"command":")" + std::string(command) + R"(","args":)" + std::string(args) + "}";
}

// The grant names the window main and matches any origin, so it covers MAIN_PAGE but not a caller
// from another window.
ResolvedGrant for_main() {
    return ResolvedGrant{{"main"}, {}, {OriginMatch{OriginMatch::Kind::Any, ""}}, std::nullopt};
}

struct Expect {
    bool ok;
    std::string text;
};

void expect_reply(const PageReply& reply, const Expect& expected, std::string_view what) {
    EXPECT_EQ(reply.ok, expected.ok) << what;
    EXPECT_EQ(reply.text, expected.text) << what;
}

TEST(CommandRouter, WithNothingGrantedEveryCommandIsRefused) {
    const PermissionAuthority authority = new_permission_authority({}, {});
    std::vector<Plugin> plugins = {create_shell_plugin(), create_fs_plugin()};
    CommandRouter router(authority, plugins);
    // The channel fetch is answered before any access check, so it succeeds with nothing granted
    // as long as id is an unsigned number, and a NUL among its other arguments is never looked at.
    // A byte-order mark in front makes the whole message not JSON text.
    const std::pair<std::string, Expect> cases[] = {
        {call("plugin:window|set_title", R"({"title":"x"})"),
         {false, "Command plugin:window|set_title not allowed by ACL"}},
        {call("plugin:shell|open", R"({"path":"https://example.com"})"),
         {false, "Command plugin:shell|open not allowed by ACL"}},
        {call("plugin:fs|read_file"), {false, "Command plugin:fs|read_file not allowed by ACL"}},
        {call("plugin:nothing|at_all"),
         {false, "Command plugin:nothing|at_all not allowed by ACL"}},
        {call("greet"), {false, "Command greet not found"}},
        {call("plugin:__umbral|fetch_channel_data", R"({"id":3})"), {true, "null"}},
        {call("plugin:__umbral|fetch_channel_data", R"({"id":"x"})"),
         {false, R"(Malformed page call: "id" must be a channel number)"}},
        {"{", {false, "Malformed page call: not a JSON text"}},
        // Refused whole, not as "Command a" cut at the NUL.
        {call(R"(a\u0000b)"), {false, "Malformed page call: a text holds U+0000"}},
        // A NUL in the arguments changes nothing where no body runs.
        {call("plugin:fs|read_file", R"({"path":"/etc\u0000/x"})"),
         {false, "Command plugin:fs|read_file not allowed by ACL"}},
        {call("greet", R"({"k\u0000":1})"), {false, "Command greet not found"}},
        {call("plugin:__umbral|fetch_channel_data", R"({"id":1,"x":"\u0000"})"), {true, "null"}},
        {"\xEF\xBB\xBF" + call("greet"), {false, "Malformed page call: not a JSON text"}},
    };
    for (const auto& [message, expected] : cases)
        expect_reply(router.answer(message, MAIN_PAGE), expected, message);
}

TEST(CommandRouter, GrantedCommandsRunTheirBodyOrAreNotFound) {
    AccessTables tables;
    tables.granted_commands["plugin:fs|exists"] = {for_main()};
    tables.granted_commands["plugin:fs|remove"] = {for_main()};
    tables.granted_commands["plugin:fs|stat"] = {for_main()};
    // The same command both granted and refused: the stat case shows the refusal wins.
    tables.refused_commands["plugin:fs|stat"] = {for_main()};
    // A grant for the bare plugin name is no command: plugin:fs passes the access check but has no
    // bar after the plugin name, so run answers not found.
    tables.granted_commands["plugin:fs"] = {for_main()};
    // launch is granted but lacks the plugin: prefix, so run refuses it as not found; the NUL
    // check runs only once a handler is found, so a NUL in its arguments leaves that reply
    // unchanged.
    tables.granted_commands["launch"] = {for_main()};
    tables.has_app_manifest = true;
    const PermissionAuthority authority = new_permission_authority({}, std::move(tables));

    Plugin fs = create_fs_plugin();
    // Answers true only for the exact path /here; the router sends the dumped JSON result as the
    // reply text.
    fs.handlers["exists"] = [](const nlohmann::json& args) -> Result<nlohmann::json, std::string> {
        return nlohmann::json(args.value("path", "") == "/here");
    };
    // A handler's error text becomes the refusal text as it stands.
    fs.handlers["remove"] = [](const nlohmann::json&) -> Result<nlohmann::json, std::string> {
        return Err{std::string("read-only")};
    };
    std::vector<Plugin> plugins = {std::move(fs)};
    CommandRouter router(authority, plugins);
    const std::pair<std::string, Expect> cases[] = {
        {call("plugin:fs|exists", R"({"path":"/here"})"), {true, "true"}},
        // A body is never given a text that it could only pass on cut at the NUL.
        {call("plugin:fs|exists", R"({"path":"/here\u0000/x"})"),
         {false, "Malformed page call: a text holds U+0000"}},
        {call("launch", R"({"k":"\u0000"})"), {false, "Command launch not found"}},
        {call("plugin:fs|remove"), {false, "read-only"}},
        {call("plugin:fs|stat"), {false, "Command plugin:fs|stat not allowed by ACL"}},
        {call("plugin:fs|read_dir"), {false, "Command plugin:fs|read_dir not allowed by ACL"}},
        {call("plugin:fs"), {false, "Command plugin:fs not found"}},
        {call("launch"), {false, "Command launch not found"}},
    };
    for (const auto& [message, expected] : cases)
        expect_reply(router.answer(message, MAIN_PAGE), expected, message);

    // A grant for the window "main" does not reach another window.
    expect_reply(router.answer(call("plugin:fs|exists"), {"other", "other", "null"}),
                 {false, "Command plugin:fs|exists not allowed by ACL"}, "other window");
}

} // namespace
} // namespace varnek
