#pragma once

// The stand-in WebView2 runtime of the Wine tests: what it is told by the environment, what it
// writes down, and how it calls back later, as the real runtime does.
//
//   UMBRAL_STANDIN_RECORD      file that every call is appended to, one JSON line each:
//                              {"time": <seconds>, "thread": <id>, "call": <name>,
//                               "args": [<texts>]}
//   UMBRAL_STANDIN_VERSION     the runtime version reported (default 120.0.2210.91)
//   UMBRAL_STANDIN_FAIL        "environment:<HRESULT>", "controller:<HRESULT>" or
//                              "navigate:<HRESULT>" (hex, e.g. 0x80004005)
//   UMBRAL_STANDIN_AFTER       the address after whose navigation the page events below are
//                              raised (default http://localhost:3000/)
//   UMBRAL_STANDIN_MESSAGES    page messages, ";"-separated: "string:<hex>" (a text posted by
//                              the page) or "json:<hex>" (any other value, as its JSON form);
//                              <hex> is the UTF-16 code units, 4 hex digits each
//   UMBRAL_STANDIN_SOURCE      the address that the messages come from (default: AFTER)
//   UMBRAL_STANDIN_NEW_WINDOW  the address of a new-window request raised after the messages
//   UMBRAL_STANDIN_PROCESS_FAILED
//                              "<kind>:<count>": ProcessFailed of that kind ("browser-exited",
//                              "render-exited" or "render-unresponsive") raised after the page
//                              events of each navigation to AFTER and of each reload, until it
//                              has been raised <count> times in the process (default 1); a
//                              browser exit closes the web view and its controller first, as the
//                              runtime does
//
// Installed as EmbeddedBrowserWebView.dll (under the folder that the registry names), its
// CreateWebViewEnvironmentWithOptionsInternal serves the environment and records the DLL's path.

#include <functional>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <vector>
#include <windows.h>

namespace standin {

struct PageMessage {
    bool is_text = true;
    std::wstring value; // the text, or the JSON form of another value
};

struct Scenario {
    std::wstring version = L"120.0.2210.91";
    std::optional<HRESULT> fail_environment, fail_controller, fail_navigate;
    std::wstring after = L"http://localhost:3000/";
    std::vector<PageMessage> messages;
    std::wstring source;
    std::optional<std::wstring> new_window;
    std::optional<int> process_failed; // the kind, as the runtime numbers it
    int process_failures = 0;
};

const Scenario& scenario();

// Appends one line to the record.
void record(std::string_view call, std::initializer_list<std::wstring_view> args = {});

// Runs the task from the message queue of the thread that first asked for an environment.
void later(std::function<void()> task);

// A copy in the COM allocator, as the runtime hands texts out.
wchar_t* co_text(std::wstring_view text);

} // namespace standin
