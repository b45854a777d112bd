/*
 * Builds the script that gives every page its bridge, and checks what pages send back. The script
 * is BRIDGE_PREFIX, then the backend's transport expression, then BRIDGE_SUFFIX; the transport has
 * to be a function that takes the message text and returns a promise of the reply text.
 * parse_page_request turns a message into a command and an arguments object, and
 * page_text_from_json recovers a page string's UTF-8 from the engine's JSON. holds_nul_text scans
 * a value for U+0000, and page_origin reduces an address to scheme, host and port.
 */
#include "src/shell/page_bridge.hpp"

#include "platform/url/url.hpp"

#include <vector>

namespace varnek {
namespace {

// The early return makes a second injection into the same page harmless, since the property it
// would define again is not configurable.
constexpr std::string_view BRIDGE_PREFIX = R"js((() => {
    "use strict";
    if (window.__UMBRAL_INTERNALS__)
        return;
    const send = )js";

// When JSON.stringify throws (a cycle, a BigInt), invoke rejects at once with a text and sends
// nothing; a reply is parsed into the promise's value.
constexpr std::string_view BRIDGE_SUFFIX = R"js(;
    const invoke = (command, args = {}) => {
        let message;
        try {
            message = JSON.stringify({ command, args });
        } catch (error) {
            return Promise.reject(`Arguments of ${command} cannot be sent: ${error}`);
        }
        return send(message).then((reply) => JSON.parse(reply));
    };
    Object.defineProperty(window, "__UMBRAL_INTERNALS__", {
        value: Object.freeze({ invoke }),
        writable: false,
        configurable: false,
        enumerable: false,
    });
})();)js";

constexpr std::string_view MALFORMED = "Malformed page call: ";
constexpr std::string_view BYTE_ORDER_MARK = "\xEF\xBB\xBF";

} // namespace

// Walks the value without recursion: arguments may nest deeper than the stack would allow.
bool holds_nul_text(const nlohmann::json& root) {
    const auto has_nul = [](std::string_view text) {
        return text.find('\0') != std::string_view::npos;
    };
    // Depth first, with a stack of pointers into root, so nothing is copied and root must outlive
    // the walk.
    std::vector<const nlohmann::json*> pending{&root};
    while (!pending.empty()) {
        const nlohmann::json* value = pending.back();
        pending.pop_back();
        if (value->is_string() && has_nul(value->get_ref<const std::string&>()))
            return true;
        if (value->is_object()) {
            for (const auto& [key, member] : value->items()) {
                // Keys are checked as they are met, values only when popped.
                if (has_nul(key))
                    return true;
                pending.push_back(&member);
            }
        } else if (value->is_array()) {
            for (const auto& member : *value)
                pending.push_back(&member);
        }
    }
    return false;
}

std::string bridge_script(std::string_view transport) {
    std::string script(BRIDGE_PREFIX);
    script += transport;
    script += BRIDGE_SUFFIX;
    return script;
}

Result<PageRequest, std::string> parse_page_request(std::string_view message) {
    // The parser takes a NUL for the end of its input; in a JSON text it can only be an error.
    const bool has_nul = message.find('\0') != std::string_view::npos;
    // The parser skips a leading byte-order mark, which JSON.parse refuses.
    if (has_nul || message.starts_with(BYTE_ORDER_MARK))
        return Err{std::string(MALFORMED) + "not a JSON text"};
    // With exceptions off, a parse error gives a discarded value instead of throwing.
    auto json = nlohmann::json::parse(message, nullptr, /*allow_exceptions=*/false);
    if (json.is_discarded())
        return Err{std::string(MALFORMED) + "not a JSON text"};
    if (!json.is_object())
        return Err{std::string(MALFORMED) + "expected an object"};
    const auto command = json.find("command");
    if (command == json.end() || !command->is_string() ||
        command->get_ref<const std::string&>().empty())
        return Err{std::string(MALFORMED) + "\"command\" must be a non-empty string"};
    PageRequest request{command->get<std::string>(), nlohmann::json::object()};
    // An args of null counts as absent: {"command":"x","args":null} gives args {}.
    if (const auto args = json.find("args"); args != json.end() && !args->is_null()) {
        if (!args->is_object())
            return Err{std::string(MALFORMED) + "\"args\" must be an object"};
        request.args = std::move(*args);
    }
    if (request.command.find('\0') != std::string::npos)
        return Err{std::string(NUL_IN_TEXT)};
    return request;
}

Result<std::string, std::string> page_text_from_json(std::string_view json) {
    // The parser refuses a \u escape of an unpaired surrogate; the engine's JSON of a string
    // holds nothing else that it refuses.
    auto text = nlohmann::json::parse(json, nullptr, /*allow_exceptions=*/false);
    // Any failure, a refused parse or a value that is not a string, gets the UTF-16 refusal.
    if (!text.is_string())
        return Err{std::string(NOT_WELL_FORMED_UTF16)};
    // The string is moved out of the parsed value rather than copied.
    return std::move(text.get_ref<std::string&>());
}

std::string page_origin(std::string_view page_url) {
    const auto url = parse_url(page_url);
    // An address that does not parse, or that has no host or an empty one, gets "null".
    if (!url)
        return "null";
    const auto host = url->host();
    if (!host || host->empty())
        return "null";
    std::string origin;
    origin.append(url->scheme()).append("://").append(*host);
    if (const auto port = url->port()) {
        origin.push_back(':');
        origin.append(std::to_string(*port));
    }
    return origin;
}

} // namespace varnek
