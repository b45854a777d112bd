#pragma once

// The stand-in WebView2 runtime of the Wine tests: what it is told by the environment, what it
// writes down, and how it calls back later, as the real runtime does.
//
//   UMBRAL_STANDIN_RECORD      file that every call is appended to, one JSON line each:
//                              {"time": <seconds>, "thread": <id>, "call": <name>,
//                               "args": [<texts>]}
//   UMBRAL_STANDIN_VERSION     the runtime version reported (default 120.0.2210.91)
//   UMBRAL_STANDIN_FAIL        "<what>:<HRESULT>[:<times>[:<first>]]", <what> one of
//                              "environment", "controller" or "navigate", <HRESULT> in hex
//                              (e.g. 0x80004005): that many of those calls fail (default: every
//                              one), counted in the process from call number <first> (default
//                              1); the others succeed
//   UMBRAL_STANDIN_AFTER       the address after whose navigation the page events below are
//                              raised (default http://localhost:3000/)
//   UMBRAL_STANDIN_MESSAGES    page messages, ";"-separated: "string:<hex>" (a text posted by
//                              the page) or "json:<hex>" (any other value, as its JSON form);
//                              <hex> is the UTF-16 code units, 4 hex digits each
//   UMBRAL_STANDIN_SOURCE      the address that the messages come from (default: AFTER)
//   UMBRAL_STANDIN_NEW_WINDOW  the address of a new-window request raised after the messages
//   UMBRAL_STANDIN_MOVE_TO     the address that the page goes to by itself after the request
//                              (as a link or the history API would): the web view's source
//                              becomes it and SourceChanged is raised
//   UMBRAL_STANDIN_PROCESS_FAILED
//                              ","-separated stages "<kind>:<count>[:<interval>]", raised in
//                              order after the page events: ProcessFailed of that kind
//                              ("browser-exited", "render-exited" or "render-unresponsive"),
//                              <count> times (default 1). A stage without an interval raises
//                              one after each navigation to AFTER and each reload; one with an
//                              interval (milliseconds) raises all of its own, that far apart,
//                              after one of them, then the next stage's first after another
//                              interval, as a page that stays busy is reported. A browser exit
//                              closes the web view and its controller first, as the runtime does
//
// Every navigation raises SourceChanged from the queue, with the new source.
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

// Calls of one kind that fail, numbered from 1 in the process.
struct Failure {
    HRESULT code = S_OK;
    int first = 1;
    int times = -1; // every one from `first`
    bool fails(int number) const {
        return number >= first && (times < 0 || number < first + times);
    }
};

struct FailureStage {
    int kind = 0; // as the runtime numbers it
    int count = 1;
    int interval = 0; // milliseconds; 0 for one failure after each page load
};

struct Scenario {
    std::wstring version = L"120.0.2210.91";
    std::optional<Failure> fail_environment, fail_controller, fail_navigate;
    std::wstring after = L"http://localhost:3000/";
    std::vector<PageMessage> messages;
    std::wstring source;
    std::optional<std::wstring> new_window;
    std::optional<std::wstring> move_to;
    std::vector<FailureStage> process_failures;
};

const Scenario& scenario();

// Appends one line to the record.
void record(std::string_view call, std::initializer_list<std::wstring_view> args = {});

// Runs the task from the message queue of the thread that first asked for an environment, after
// `delay` milliseconds when given.
void later(std::function<void()> task, unsigned delay = 0);

// A copy in the COM allocator, as the runtime hands texts out.
wchar_t* co_text(std::wstring_view text);

} // namespace standin
