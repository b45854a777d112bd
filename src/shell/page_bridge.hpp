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

// A message as the bridge sends it; anything else is refused with a readable reason.
Result<PageRequest, std::string> parse_page_request(std::string_view message);

// The origin of a page address, as access checks compare it: "http://localhost:3000", or
// "null" for an address without a host.
std::string page_origin(std::string_view page_url);

} // namespace varnek
