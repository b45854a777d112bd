// The page-message parser and the command router. Input: a message as a page sends it.
// Checks: an accepted request has a non-empty command without U+0000 and object arguments;
// every answer of the router is whole: a refusal is UTF-8 without U+0000, a success is a JSON
// text. The program's router (nothing granted) runs nothing but the channel fetch and refuses no
// accepted request for a NUL in its arguments; a router that grants and runs an echoing command
// is fed the same message, and its body never sees a NUL.

#include "platform/os/text_escape.hpp"
#include "src/shell/command_router.hpp"
#include "src/shell/page_bridge.hpp"
#include "tests/fuzz/fuzz_check.hpp"

#include <cstddef>
#include <cstdint>

using namespace varnek;

namespace {

const CallOrigin MAIN_PAGE{"main", "main", "http://localhost:3000"};

bool valid_utf8(std::string_view text) {
    for (std::size_t at = 0; at < text.size();)
        if (!decode_valid_utf8_at(text, at))
            return false;
    return true;
}

void check_reply(const PageReply& reply, std::string_view message) {
    if (reply.ok) {
        fuzz::check(nlohmann::json::accept(reply.text), "a success is a JSON text", reply.text);
        return;
    }
    fuzz::check(reply.text.find('\0') == std::string::npos, "a refusal holds no U+0000", message);
    fuzz::check(!reply.text.empty(), "a refusal has a text", message);
    fuzz::check(valid_utf8(reply.text), "a refusal is UTF-8", message);
}

struct Routers {
    PermissionAuthority program = new_permission_authority({}, {});
    std::vector<Plugin> program_plugins = {create_shell_plugin(), create_dialog_plugin(),
                                           create_fs_plugin(), create_http_plugin()};
    PermissionAuthority granting = make_granting();
    std::vector<Plugin> echo_plugins = make_echo();
    CommandRouter nothing_granted{program, program_plugins};
    CommandRouter echoing{granting, echo_plugins};

    static PermissionAuthority make_granting() {
        AccessTables tables;
        const ResolvedGrant any{{"main"}, {}, {OriginMatch{OriginMatch::Kind::Any, ""}}, {}};
        tables.granted_commands["plugin:fs|exists"] = {any};
        tables.granted_commands["launch"] = {any};
        tables.has_app_manifest = true;
        return new_permission_authority({}, std::move(tables));
    }
    static std::vector<Plugin> make_echo() {
        Plugin fs = create_fs_plugin();
        fs.handlers["exists"] =
            [](const nlohmann::json& args) -> Result<nlohmann::json, std::string> { return args; };
        return {std::move(fs)};
    }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static Routers routers;
    const std::string_view message(reinterpret_cast<const char*>(data), size);
    const auto request = parse_page_request(message);
    if (request) {
        fuzz::check(!request->command.empty(), "a command", message);
        fuzz::check(request->command.find('\0') == std::string::npos, "no U+0000 in the command",
                    message);
        fuzz::check(request->args.is_object(), "object arguments", message);
        fuzz::check(!message.starts_with("\xEF\xBB\xBF"), "no leading byte-order mark", message);
    } else {
        fuzz::check(request.error().starts_with("Malformed page call: "), "a malformed call",
                    request.error());
    }
    const PageReply refused = routers.nothing_granted.answer(message, MAIN_PAGE);
    check_reply(refused, message);
    if (refused.ok)
        fuzz::check(refused.text == "null", "only the channel fetch runs", message);
    if (request)
        fuzz::check(refused.text != NUL_IN_TEXT, "no refusal for a NUL of the arguments", message);
    const PageReply echoed = routers.echoing.answer(message, MAIN_PAGE);
    check_reply(echoed, message);
    if (echoed.ok && request)
        fuzz::check(!holds_nul_text(request->args), "a body sees no NUL", message);
    if (const auto text = page_text_from_json(message))
        fuzz::check(valid_utf8(text.value()), "a page text is UTF-8", message);
    return 0;
}
