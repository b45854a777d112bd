#pragma once

// The page bridge: the internal object that every page gets at document start, and the form of
// the messages it sends to the native side.

#include "platform/base/result.hpp"

#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

namespace varnek {

// Defines window.__UMBRAL_INTERNALS__, whose invoke(command, args) sends
// {"command": ..., "args": ...} through the backend's transport and returns a promise of the
// reply's value, rejected with the native side's error text.
std::string bridge_script(std::string_view transport);

struct PageRequest {
    std::string command;
    nlohmann::json args; // an object; {} when the page gave none
};

// A message as the bridge sends it; anything else is refused with a readable reason. The page's
// own JSON.parse is the measure: a leading byte-order mark is no JSON text. A command holding
// U+0000 is refused with NUL_IN_TEXT, since a refusal repeats the command and a text is cut at its
// first NUL on the way back to the page; the arguments may hold one.
Result<PageRequest, std::string> parse_page_request(std::string_view message);

inline constexpr std::string_view NUL_IN_TEXT = "Malformed page call: a text holds U+0000";

// Whether a text of the value (an object's key or a string, at any depth) holds U+0000.
bool holds_nul_text(const nlohmann::json& root);

// The refusal of a message that is not well-formed UTF-16 (an unpaired surrogate), which has no
// UTF-8 form; a backend checks the page's text before taking its bytes.
inline constexpr std::string_view NOT_WELL_FORMED_UTF16 =
    "Malformed page call: not well-formed UTF-16";

// The UTF-8 text of a page's string from its JSON form as the script engine writes it (every
// unpaired surrogate as a \u escape, U+0000 escaped): NOT_WELL_FORMED_UTF16 when it holds an
// unpaired surrogate.
Result<std::string, std::string> page_text_from_json(std::string_view json);

// The origin of a page address, as access checks compare it: "http://localhost:3000", or
// "null" for an address without a host.
std::string page_origin(std::string_view page_url);

} // namespace varnek
