#pragma once

// The page's side of the WebView2 channel: the transport script that numbers each call, the
// envelope {id, text} a call arrives in, and the {id, ok, text} its reply goes back in.

#include "src/shell/backend.hpp"
#include "src/shell/win32/webview2_abi.hpp"

#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>

namespace varnek::win32 {

extern const std::string_view PAGE_TRANSPORT;

struct ReceivedMessage {
    std::string source;     // the address of the page that sent it
    nlohmann::json page_id; // the number the page gave it; null for a message that did not come
                            // through the transport
    std::string message;    // the call's text
    std::optional<std::string> refusal; // set when the message is refused before the shell sees it
};

ReceivedMessage read_page_message(webview2::ICoreWebView2WebMessageReceivedEventArgs* args);

// The JSON text of the reply to the page's message with that number.
std::wstring reply_envelope(const nlohmann::json& page_id, const PageReply& reply);

} // namespace varnek::win32
