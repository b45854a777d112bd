// Prints the vtable slot that each hand-declared WebView2 method the shell calls goes through,
// one "<Interface>.<method> <slot>" line each, and checks the shell's own COM handlers answer
// on the slots that the runtime calls (0 to 2 IUnknown, 3 Invoke).

#include "src/shell/win32/com_handler.hpp"
#include "src/shell/win32/webview2_abi.hpp"

#include <array>
#include <cstdio>
#include <utility>

namespace {

using namespace varnek::webview2;

// Slot number reached by the last call through the fake object. report resets it to -1 first, so a
// call that reaches no stub prints -1.
int called_slot = -1;

// Every slot of the fake object records its own number; the arguments are left alone.
template <std::size_t N>
HRESULT STDMETHODCALLTYPE record_slot(void*) {
    // Instantiation N stores its own index. Every method of the fake object ends up in one of
    // these, whatever that method's declared parameters are.
    called_slot = static_cast<int>(N);
    return S_OK;
}

// Expands the index pack into one array whose element N points at record_slot<N>.
template <std::size_t... N>
std::array<void*, sizeof...(N)> slot_table(std::index_sequence<N...>) {
    return {reinterpret_cast<void*>(&record_slot<N>)...};
}

// Has 64 entries, so any method declared within the first 64 vtable slots lands on a recording
// stub. For example, a call through slot 9 sets called_slot to 9.
const auto SLOTS = slot_table(std::make_index_sequence<64>{});

// Holds only a vtable pointer at offset 0, which is where a COM interface pointer's table is read
// from. Casting its address to any interface therefore sends each virtual call into SLOTS.
struct FakeObject {
    void* const* vtable = SLOTS.data();
};

// Makes the call on the fake object seen as Interface, then prints the name with the slot the call
// reached. The call's arguments are never read.
template <class Interface, class Call>
void report(const char* name, Call call) {
    FakeObject fake;
    called_slot = -1;
    call(reinterpret_cast<Interface*>(&fake));
    std::printf("%s %d\n", name, called_slot);
}

// Calls slot `slot` of a COM object directly, as the runtime does.
template <class Function>
Function slot_of(IUnknown* object, int slot) {
    // Reads the table pointer at the object's start and fetches entry `slot`. This bypasses the
    // C++ declaration, so the check does not depend on the handler's declared method order.
    return reinterpret_cast<Function>((*reinterpret_cast<void***>(object))[slot]);
}

// Drives the handler from make_handler only through raw slots 0 to 3, the way the runtime reaches
// it.
void report_handler() {
    bool invoked = false;
    auto* handler =
        varnek::win32::make_handler<IAddScriptCompletedHandler, IID_AddScriptCompletedHandler,
                                    HRESULT, LPCWSTR>([&](HRESULT, LPCWSTR) {
            invoked = true;
            return S_OK;
        });
    void* found = nullptr;
    using QueryInterface = HRESULT(STDMETHODCALLTYPE*)(IUnknown*, REFIID, void**);
    using Count = ULONG(STDMETHODCALLTYPE*)(IUnknown*);
    using Invoke = HRESULT(STDMETHODCALLTYPE*)(IUnknown*, HRESULT, LPCWSTR);
    // The expected counts follow one reference from creation. QueryInterface must return the
    // handler itself and raise the count to 2, slot 1 must return 3, and the two slot 2 calls must
    // return 2 then 1. The final Release below then drops the last one.
    const bool answers = slot_of<QueryInterface>(handler, 0)(handler, IID_AddScriptCompletedHandler,
                                                             &found) == S_OK &&
                         found == handler && slot_of<Count>(handler, 1)(handler) == 3 &&
                         slot_of<Count>(handler, 2)(handler) == 2 &&
                         slot_of<Count>(handler, 2)(handler) == 1;
    // Slot 3 must land on the wrapped lambda with these arguments, which is what sets invoked.
    slot_of<Invoke>(handler, 3)(handler, S_OK, L"id");
    // "answers" needs both the reference and interface checks and the Invoke to have reached the
    // lambda.
    std::printf("handler %s\n", answers && invoked ? "answers" : "broken");
    handler->Release();
}

} // namespace

// These locals only give the out and by-value arguments something to point at; the recording stubs
// never touch them.
int main() {
    RECT bounds{};
    LPWSTR text = nullptr;
    EventRegistrationToken token{};
    // Prints one line per declared method, in this order. The mix of null and real out pointers
    // does not matter, because only the slot is observed.
    report<ICoreWebView2Environment>("Environment.CreateCoreWebView2Controller", [](auto* it) {
        it->CreateCoreWebView2Controller(nullptr, nullptr);
    });
    report<ICoreWebView2Controller>("Controller.put_IsVisible",
                                    [](auto* it) { it->put_IsVisible(FALSE); });
    report<ICoreWebView2Controller>("Controller.put_Bounds",
                                    [&](auto* it) { it->put_Bounds(bounds); });
    report<ICoreWebView2Controller>("Controller.MoveFocus",
                                    [](auto* it) { it->MoveFocus(MOVE_FOCUS_PROGRAMMATIC); });
    report<ICoreWebView2Controller>("Controller.NotifyParentWindowPositionChanged",
                                    [](auto* it) { it->NotifyParentWindowPositionChanged(); });
    report<ICoreWebView2Controller>("Controller.Close", [](auto* it) { it->Close(); });
    report<ICoreWebView2Controller>("Controller.get_CoreWebView2",
                                    [](auto* it) { it->get_CoreWebView2(nullptr); });
    report<ICoreWebView2>("WebView.get_Settings", [](auto* it) { it->get_Settings(nullptr); });
    report<ICoreWebView2>("WebView.get_Source", [&](auto* it) { it->get_Source(&text); });
    report<ICoreWebView2>("WebView.Navigate", [](auto* it) { it->Navigate(L""); });
    report<ICoreWebView2>("WebView.add_SourceChanged",
                          [&](auto* it) { it->add_SourceChanged(nullptr, &token); });
    report<ICoreWebView2>("WebView.add_ProcessFailed",
                          [&](auto* it) { it->add_ProcessFailed(nullptr, &token); });
    report<ICoreWebView2>("WebView.Reload", [](auto* it) { it->Reload(); });
    report<ICoreWebView2>("WebView.AddScriptToExecuteOnDocumentCreated",
                          [](auto* it) { it->AddScriptToExecuteOnDocumentCreated(L"", nullptr); });
    report<ICoreWebView2>("WebView.PostWebMessageAsJson",
                          [](auto* it) { it->PostWebMessageAsJson(L"{}"); });
    report<ICoreWebView2>("WebView.add_WebMessageReceived",
                          [&](auto* it) { it->add_WebMessageReceived(nullptr, &token); });
    report<ICoreWebView2>("WebView.add_NewWindowRequested",
                          [&](auto* it) { it->add_NewWindowRequested(nullptr, &token); });
    report<ICoreWebView2WebMessageReceivedEventArgs>("MessageArgs.get_Source",
                                                     [&](auto* it) { it->get_Source(&text); });
    report<ICoreWebView2WebMessageReceivedEventArgs>(
        "MessageArgs.TryGetWebMessageAsString",
        [&](auto* it) { it->TryGetWebMessageAsString(&text); });
    report<ICoreWebView2WebMessageReceivedEventArgs>(
        "MessageArgs.get_WebMessageAsJson", [&](auto* it) { it->get_WebMessageAsJson(&text); });
    report<ICoreWebView2NewWindowRequestedEventArgs>("NewWindowArgs.put_Handled",
                                                     [](auto* it) { it->put_Handled(TRUE); });
    report<ICoreWebView2Settings>("Settings.put_IsScriptEnabled",
                                  [](auto* it) { it->put_IsScriptEnabled(TRUE); });
    report<ICoreWebView2Settings>("Settings.put_AreDevToolsEnabled",
                                  [](auto* it) { it->put_AreDevToolsEnabled(FALSE); });
    report<ICoreWebView2Settings>("Settings.put_IsZoomControlEnabled",
                                  [](auto* it) { it->put_IsZoomControlEnabled(FALSE); });
    // Only an address for the out argument; the stub leaves it at 0.
    int kind = 0;
    report<ICoreWebView2ProcessFailedEventArgs>(
        "ProcessFailedArgs.get_ProcessFailedKind",
        [&](auto* it) { it->get_ProcessFailedKind(&kind); });
    // Runs last, after every vtable line, and prints one handler line.
    report_handler();
    return 0;
}
