#include "src/shell/win32/win32_page_envelope.hpp"

#include "platform/os/win32_text.hpp"
#include "src/shell/page_bridge.hpp"
#include "src/shell/win32/com_text.hpp"

namespace varnek::win32 {

// Replies reach the page's transport as {id, ok, text}; each page numbers its own messages.
constexpr std::string_view PAGE_TRANSPORT = R"js((() => {
    const channel = window.chrome.webview;
    const waiting = new Map();
    let last = 0;
    channel.addEventListener("message", (event) => {
        const reply = event.data;
        const call = reply && waiting.get(reply.id);
        if (!call) return;
        waiting.delete(reply.id);
        reply.ok ? call.resolve(reply.text) : call.reject(reply.text);
    });
    return (text) => new Promise((resolve, reject) => {
        const id = ++last;
        waiting.set(id, { resolve, reject });
        channel.postMessage(JSON.stringify({ id, text }));
    });
})())js";

ReceivedMessage read_page_message(webview2::ICoreWebView2WebMessageReceivedEventArgs* args) {
    ReceivedMessage read;
    CoText json, source;
    args->get_Source(&source.text);
    read.source = source.utf8();
    // The message's JSON form holds a text message whole, a NUL in it escaped. A text with an
    // unpaired surrogate is refused before its bytes are taken; anything but a text reaches the
    // shared code as an empty message, which it refuses.
    if (SUCCEEDED(args->get_WebMessageAsJson(&json.text)) && json.text != nullptr) {
        if (!well_formed_utf16(json.text)) {
            read.refusal = std::string(NOT_WELL_FORMED_UTF16);
        } else if (json.text[0] == L'"') {
            auto text = page_text_from_json(json.utf8());
            if (text)
                read.message = std::move(text).value();
            else
                read.refusal = std::move(text).error();
        }
    }
    // The transport's envelope {id, text} carries the page's call; any other message is taken
    // as the call itself, as the raw channel takes it on Linux, and answered without an id. The
    // parser stops at a NUL, so a text holding one is no envelope, whatever comes before it.
    const bool has_nul = read.message.find('\0') != std::string::npos;
    const auto envelope = nlohmann::json::parse(read.message, nullptr, false);
    if (!has_nul && envelope.is_object() && envelope.contains("id") && envelope["id"].is_number() &&
        envelope.contains("text") && envelope["text"].is_string()) {
        read.page_id = envelope["id"];
        read.message = envelope["text"].get<std::string>();
    }
    return read;
}

std::wstring reply_envelope(const nlohmann::json& page_id, const PageReply& reply) {
    // The JSON text escapes every control character, so the reply's text arrives whole.
    const nlohmann::json envelope{{"id", page_id}, {"ok", reply.ok}, {"text", reply.text}};
    return widen(envelope.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace));
}

} // namespace varnek::win32
