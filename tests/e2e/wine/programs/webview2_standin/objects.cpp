// The runtime's objects as plain COM objects: reference counted, answering IUnknown and their
// own interface, drawing nothing. Completion handlers and events run later, from the queue.

#include "src/shell/win32/webview2_abi.hpp"
#include "standin.hpp"

#include <cstdio>
#include <objbase.h>
#include <utility>

namespace standin {
namespace {

using namespace varnek::webview2;

// Formats as 0x and eight uppercase hex digits, so S_OK comes out as "0x00000000", the same text
// the successful completions record. Sixteen characters leave room for those ten and the NUL.
std::wstring hresult_text(HRESULT result) {
    wchar_t text[16];
    std::swprintf(text, 16, L"0x%08lX", static_cast<unsigned long>(result));
    return text;
}

// Widens each byte as it is, which is only right for ASCII names.
std::wstring wide(std::string_view ascii) {
    return std::wstring(ascii.begin(), ascii.end());
}

// The failure of the numbered call of a kind, if the scenario has it fail.
std::optional<HRESULT> failure_of(const std::optional<Failure>& failure, int number) {
    // `number` counts the calls of one kind from 1, and the scenario's Failure decides which of
    // those numbers fail. No failure set means every call succeeds.
    if (failure && failure->fails(number))
        return failure->code;
    return std::nullopt;
}

// One reference held for as long as the holder lives.
template <class T>
struct Held {
    // Holds a raw pointer to the object. The constructor adds one reference and the destructor
    // gives it back, so a null object is simply carried along.
    T* object = nullptr;
    explicit Held(T* held) : object(held) {
        if (object != nullptr)
            object->AddRef();
    }
    // A copy takes a reference of its own, so every copy of a queued task keeps the object alive
    // until that copy is destroyed.
    Held(const Held& other) : Held(other.object) {}
    Held& operator=(const Held&) = delete;
    ~Held() {
        if (object != nullptr)
            object->Release();
    }
};

template <class Interface, const GUID& iid>
class Object : public Interface {
public:
    explicit Object(const char* name) : name_(name) {}
    Object(const Object&) = delete;
    Object& operator=(const Object&) = delete;

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID requested, void** found) override {
        if (found == nullptr)
            return E_POINTER;
        // Both IIDs give the same Interface pointer, since each object derives from one interface
        // only.
        if (IsEqualIID(requested, IID_IUnknown) || IsEqualIID(requested, iid)) {
            *found = static_cast<Interface*>(this);
            AddRef();
            return S_OK;
        }
        *found = nullptr;
        return E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return ++references_; }
    ULONG STDMETHODCALLTYPE Release() override {
        // Release keeps the decremented count in a local, because after delete this no member may
        // be read.
        const ULONG left = --references_;
        if (left == 0) {
            record("Released", {wide(name_)});
            delete this;
        }
        return left;
    }

protected:
    // Protected, so only Release can delete. Being virtual, deleting through the base runs the
    // derived destructor, which lets WebView and Controller release what they own.
    virtual ~Object() = default;

private:
    const char* name_;
    ULONG references_ = 1; // the runtime's objects belong to one thread
};

// Fills a slot the shell never uses. It compiles only where the interface declares that method
// with two void* parameters, and it answers E_NOTIMPL.
#define STANDIN_UNUSED(name)                                                                       \
    HRESULT STDMETHODCALLTYPE name(void*, void*) override {                                        \
        return E_NOTIMPL;                                                                          \
    }

// After Close, the web view and its controller refuse everything, as the runtime's do.
const HRESULT CLOSED = HRESULT_FROM_WIN32(ERROR_INVALID_STATE);

class MessageArgs final : public Object<ICoreWebView2WebMessageReceivedEventArgs,
                                        IID_ICoreWebView2WebMessageReceivedEventArgs> {
public:
    // Carries one page message. get_Source answers with the scenario's source rather than anything
    // taken from the message.
    explicit MessageArgs(PageMessage message)
        : Object("WebMessageReceivedEventArgs"), message_(std::move(message)) {}

    HRESULT STDMETHODCALLTYPE get_Source(LPWSTR* source) override {
        *source = co_text(scenario().source);
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE get_WebMessageAsJson(LPWSTR* json) override {
        *json = co_text(message_.is_text ? json_form(message_.value) : message_.value);
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE TryGetWebMessageAsString(LPWSTR* text) override {
        // As the runtime refuses to give a non-text message as a string, this returns E_INVALIDARG
        // with a null out pointer.
        if (!message_.is_text) {
            *text = nullptr;
            return E_INVALIDARG;
        }
        *text = co_text(message_.value);
        return S_OK;
    }

private:
    // What JSON.stringify makes of a text: controls and unpaired surrogates escaped.
    static std::wstring json_form(std::wstring_view text) {
        std::wstring out = L"\"";
        for (std::size_t i = 0; i < text.size(); ++i) {
            const wchar_t unit = text[i];
            const bool high = unit >= 0xD800 && unit <= 0xDBFF;
            const bool low = unit >= 0xDC00 && unit <= 0xDFFF;
            const bool paired_high =
                high && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF;
            const bool paired_low = low && i > 0 && text[i - 1] >= 0xD800 && text[i - 1] <= 0xDBFF;
            if (unit == L'"' || unit == L'\\') {
                out += L'\\';
                out += unit;
            } else if (unit < 0x20 || (high && !paired_high) || (low && !paired_low)) {
                wchar_t escape[8];
                std::swprintf(escape, 8, L"\\u%04x", static_cast<unsigned>(unit));
                out += escape;
            } else {
                out += unit;
            }
        }
        return out + L"\"";
    }

    PageMessage message_;
};

class NewWindowArgs final : public Object<ICoreWebView2NewWindowRequestedEventArgs,
                                          IID_ICoreWebView2NewWindowRequestedEventArgs> {
public:
    // Carries the requested URI and whether a handler marked the request handled.
    explicit NewWindowArgs(std::wstring uri)
        : Object("NewWindowRequestedEventArgs"), uri_(std::move(uri)) {}

    HRESULT STDMETHODCALLTYPE get_Uri(LPWSTR* uri) override {
        *uri = co_text(uri_);
        return S_OK;
    }
    STANDIN_UNUSED(put_NewWindow)
    STANDIN_UNUSED(get_NewWindow)
    HRESULT STDMETHODCALLTYPE put_Handled(BOOL handled) override {
        // Any nonzero BOOL counts as handled.
        handled_ = handled != FALSE;
        return S_OK;
    }
    bool handled() const { return handled_; }

private:
    std::wstring uri_;
    bool handled_ = false;
};

// One per web view, with the getters and putters for its eight switches.
class Settings final : public Object<ICoreWebView2Settings, IID_ICoreWebView2Settings> {
public:
    Settings() : Object("Settings") {}

// Generates a getter and a putter for one switch. The putter records its name with true or false
// before storing the value.
#define STANDIN_SETTING(name, field)                                                               \
    HRESULT STDMETHODCALLTYPE get_##name(BOOL* value) override {                                   \
        *value = field;                                                                            \
        return S_OK;                                                                               \
    }                                                                                              \
    HRESULT STDMETHODCALLTYPE put_##name(BOOL value) override {                                    \
        record("put_" #name, {value ? L"true" : L"false"});                                        \
        field = value;                                                                             \
        return S_OK;                                                                               \
    }
    // The runtime's defaults: everything on.
    STANDIN_SETTING(IsScriptEnabled, script_)
    STANDIN_SETTING(IsWebMessageEnabled, web_message_)
    STANDIN_SETTING(AreDefaultScriptDialogsEnabled, dialogs_)
    STANDIN_SETTING(IsStatusBarEnabled, status_bar_)
    STANDIN_SETTING(AreDevToolsEnabled, dev_tools_)
    STANDIN_SETTING(AreDefaultContextMenusEnabled, context_menus_)
    STANDIN_SETTING(AreHostObjectsAllowed, host_objects_)
    STANDIN_SETTING(IsZoomControlEnabled, zoom_control_)
#undef STANDIN_SETTING

private:
    BOOL script_ = TRUE, web_message_ = TRUE, dialogs_ = TRUE, status_bar_ = TRUE,
         dev_tools_ = TRUE, context_menus_ = TRUE, host_objects_ = TRUE, zoom_control_ = TRUE;
};

class ProcessFailedArgs final
    : public Object<ICoreWebView2ProcessFailedEventArgs, IID_ICoreWebView2ProcessFailedEventArgs> {
public:
    // Carries the failure kind that the ProcessFailed handlers read back.
    explicit ProcessFailedArgs(int kind) : Object("ProcessFailedEventArgs"), kind_(kind) {}
    HRESULT STDMETHODCALLTYPE get_ProcessFailedKind(int* kind) override {
        *kind = kind_;
        return S_OK;
    }

private:
    int kind_;
};

// Where the process is in the scenario's failure stages, over all its web views.
std::size_t stage_at = 0;
// The index of the current stage in process_failures and the number of failures already raised in
// it. Both are shared by every web view in the process.
int raised_in_stage = 0;
bool timed_run = false; // a timed stage's failures are on their way
// Counts Navigate calls on open web views across the whole process, from 1, to number them for
// fail_navigate.
int navigations = 0;

// The handlers of one event, each holding a reference until the web view closes.
template <class Handler>
class Handlers {
public:
    // Takes a reference on each handler. The token is the handler's 1-based position in the list,
    // and a duplicate handler is added again under a new token.
    HRESULT add(Handler* handler, EventRegistrationToken* token) {
        if (handler == nullptr || token == nullptr)
            return E_POINTER;
        handler->AddRef();
        handlers_.push_back(handler);
        token->value = static_cast<__int64>(handlers_.size());
        return S_OK;
    }
    // Returns a copy, so a handler that adds to or clears the list while being invoked does not
    // disturb the loop over it.
    std::vector<Handler*> snapshot() const { return handlers_; }
    void clear() {
        // Empties the member before releasing, so a Release that reaches back into this list finds
        // it already empty.
        for (Handler* handler : std::exchange(handlers_, {}))
            handler->Release();
    }
    ~Handlers() { clear(); }

private:
    std::vector<Handler*> handlers_;
};

class WebView final : public Object<ICoreWebView2, IID_ICoreWebView2> {
public:
    WebView() : Object("WebView") {}

    // Hands out the web view's single Settings object with one reference added for the caller.
    HRESULT STDMETHODCALLTYPE get_Settings(ICoreWebView2Settings** settings) override {
        record("get_Settings");
        if (settings == nullptr)
            return E_POINTER;
        if (closed_) {
            *settings = nullptr;
            return CLOSED;
        }
        settings_->AddRef();
        *settings = settings_;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE get_Source(LPWSTR* uri) override {
        record("get_Source");
        if (uri == nullptr)
            return E_POINTER;
        *uri = nullptr;
        if (closed_)
            return CLOSED;
        *uri = co_text(source_);
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE Navigate(LPCWSTR uri) override {
        record("Navigate", {uri});
        if (closed_)
            return CLOSED;
        // A failed navigation returns its code before the source changes, and it queues no
        // SourceChanged.
        if (const auto failure = failure_of(scenario().fail_navigate, ++navigations))
            return *failure;
        source_ = uri;
        // The new source is set now, but SourceChanged arrives in a later task, just as the
        // runtime reports it after returning.
        later([self = Held(this)] { self.object->source_changed(); });
        // Arriving at the scenario's `after` page is what starts the page's messages, window
        // request, move and failures.
        if (uri == scenario().after)
            raise_page_events();
        return S_OK;
    }
    STANDIN_UNUSED(NavigateToString)
    STANDIN_UNUSED(add_NavigationStarting)
    STANDIN_UNUSED(remove_NavigationStarting)
    STANDIN_UNUSED(add_ContentLoading)
    STANDIN_UNUSED(remove_ContentLoading)
    HRESULT STDMETHODCALLTYPE add_SourceChanged(ISourceChangedHandler* handler,
                                                EventRegistrationToken* token) override {
        record("add_SourceChanged");
        return closed_ ? CLOSED : sources_.add(handler, token);
    }
    STANDIN_UNUSED(remove_SourceChanged)
    STANDIN_UNUSED(add_HistoryChanged)
    STANDIN_UNUSED(remove_HistoryChanged)
    STANDIN_UNUSED(add_NavigationCompleted)
    STANDIN_UNUSED(remove_NavigationCompleted)
    STANDIN_UNUSED(add_FrameNavigationStarting)
    STANDIN_UNUSED(remove_FrameNavigationStarting)
    STANDIN_UNUSED(add_FrameNavigationCompleted)
    STANDIN_UNUSED(remove_FrameNavigationCompleted)
    STANDIN_UNUSED(add_ScriptDialogOpening)
    STANDIN_UNUSED(remove_ScriptDialogOpening)
    STANDIN_UNUSED(add_PermissionRequested)
    STANDIN_UNUSED(remove_PermissionRequested)
    HRESULT STDMETHODCALLTYPE add_ProcessFailed(IProcessFailedHandler* handler,
                                                EventRegistrationToken* token) override {
        record("add_ProcessFailed");
        return closed_ ? CLOSED : failures_.add(handler, token);
    }
    STANDIN_UNUSED(remove_ProcessFailed)
    HRESULT STDMETHODCALLTYPE AddScriptToExecuteOnDocumentCreated(
        LPCWSTR script, IAddScriptCompletedHandler* handler) override {
        record("AddScriptToExecuteOnDocumentCreated", {script});
        if (closed_)
            return CLOSED;
        // Ids run "1", "2", … per web view. The id is captured by value so its c_str stays valid
        // during the queued Invoke.
        const std::wstring id = std::to_wstring(++scripts_);
        if (handler != nullptr)
            later([held = Held(handler), id] { held.object->Invoke(S_OK, id.c_str()); });
        return S_OK;
    }
    STANDIN_UNUSED(RemoveScriptToExecuteOnDocumentCreated)
    STANDIN_UNUSED(ExecuteScript)
    STANDIN_UNUSED(CapturePreview)
    // As a reloaded page would, it reports again.
    HRESULT STDMETHODCALLTYPE Reload() override {
        record("Reload");
        if (closed_)
            return CLOSED;
        // Only a reload of the `after` page raises the page events again; a reload queues no
        // SourceChanged.
        if (source_ == scenario().after)
            raise_page_events();
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE PostWebMessageAsJson(LPCWSTR json) override {
        record("PostWebMessageAsJson", {json});
        return closed_ ? CLOSED : S_OK;
    }
    STANDIN_UNUSED(PostWebMessageAsString)
    HRESULT STDMETHODCALLTYPE add_WebMessageReceived(IWebMessageReceivedHandler* handler,
                                                     EventRegistrationToken* token) override {
        record("add_WebMessageReceived");
        return closed_ ? CLOSED : messages_.add(handler, token);
    }
    STANDIN_UNUSED(remove_WebMessageReceived)
    STANDIN_UNUSED(CallDevToolsProtocolMethod)
    STANDIN_UNUSED(get_BrowserProcessId)
    STANDIN_UNUSED(get_CanGoBack)
    STANDIN_UNUSED(get_CanGoForward)
    STANDIN_UNUSED(GoBack)
    STANDIN_UNUSED(GoForward)
    STANDIN_UNUSED(GetDevToolsProtocolEventReceiver)
    STANDIN_UNUSED(Stop)
    HRESULT STDMETHODCALLTYPE add_NewWindowRequested(INewWindowRequestedHandler* handler,
                                                     EventRegistrationToken* token) override {
        record("add_NewWindowRequested");
        return closed_ ? CLOSED : new_windows_.add(handler, token);
    }

    // Releases every registered handler, and each later add, call and event is refused or dropped.
    // The object itself lives on until its references are gone.
    void close() {
        closed_ = true;
        messages_.clear();
        new_windows_.clear();
        failures_.clear();
        sources_.clear();
    }
    bool closed() const { return closed_; }

private:
    // Each message, then the new-window request, from a task of its own, as a loaded page
    // would send them.
    void raise_page_events() {
        // Each message, the window request and the move become separate tasks queued in that
        // order. Failures start only when no timed stage is already running, so a reload does not
        // start a second timed chain.
        for (const PageMessage& message : scenario().messages)
            later([self = Held(this), message] { self.object->deliver(message); });
        if (const auto& uri = scenario().new_window)
            later([self = Held(this), uri = *uri] { self.object->request_window(uri); });
        if (const auto& uri = scenario().move_to)
            later([self = Held(this), uri = *uri] { self.object->move(uri); });
        if (!timed_run)
            raise_next_failure(0);
    }
    // The scenario's next failure after `delay`; one of a timed stage brings the next one after
    // its interval, whatever the web view does meanwhile.
    void raise_next_failure(unsigned delay) {
        // Take stages of {count 2, interval 0} then {count 1, interval 100}. The first two page
        // loads each raise one failure of stage 0, and the second of them advances to stage 1. The
        // third raises stage 1's failure, its task then schedules a call 100 ms later, and that
        // call finds the list ended and clears timed_run.
        const auto& stages = scenario().process_failures;
        if (stage_at == stages.size()) {
            timed_run = false;
            return;
        }
        // The stage is copied before the counters advance, so the task below fires this stage's
        // kind and interval.
        const FailureStage stage = stages[stage_at];
        if (++raised_in_stage >= stage.count) {
            ++stage_at;
            raised_in_stage = 0;
        }
        timed_run = stage.interval > 0;
        // The first failure of a load is queued with delay 0, while the timed ones wait for their
        // stage's interval.
        later(
            [self = Held(this), stage] {
                self.object->fail(stage.kind);
                if (stage.interval > 0)
                    self.object->raise_next_failure(static_cast<unsigned>(stage.interval));
            },
            delay);
    }
    // The page changing its own location: the source changes and SourceChanged runs at once,
    // inside this task.
    void move(const std::wstring& uri) {
        if (closed_)
            return;
        source_ = uri;
        source_changed();
    }
    // The runtime's arguments are left out: the shell reads the source from the web view.
    void source_changed() {
        if (closed_)
            return;
        record("SourceChanged", {source_});
        // Handlers get a null argument object, as the comment above says, so they must read the
        // source from the web view.
        for (ISourceChangedHandler* handler : sources_.snapshot())
            handler->Invoke(this, nullptr);
    }
    void fail(int kind) {
        if (closed_)
            return;
        record("ProcessFailed", {std::to_wstring(kind)});
        // An extra reference on each handler keeps it alive through the loop, because close() for
        // kind 0 releases the list's own references.
        const auto handlers = failures_.snapshot();
        for (IProcessFailedHandler* handler : handlers)
            handler->AddRef();
        // The browser process takes its web views with it.
        if (kind == 0)
            close();
        // The argument object starts with one reference, which is dropped after every handler has
        // run. A handler that keeps it must AddRef.
        auto* args = new ProcessFailedArgs(kind);
        for (IProcessFailedHandler* handler : handlers) {
            handler->Invoke(this, args);
            handler->Release();
        }
        args->Release();
    }
    void deliver(const PageMessage& message) {
        if (closed_)
            return;
        record("WebMessageReceived", {message.is_text ? L"string" : L"json", message.value});
        auto* args = new MessageArgs(message);
        for (IWebMessageReceivedHandler* handler : messages_.snapshot())
            handler->Invoke(this, args);
        args->Release();
    }
    void request_window(const std::wstring& uri) {
        if (closed_)
            return;
        auto* args = new NewWindowArgs(uri);
        for (INewWindowRequestedHandler* handler : new_windows_.snapshot())
            handler->Invoke(this, args);
        // Unhandled, the runtime would open a window of its own.
        record("NewWindowRequested", {uri, args->handled() ? L"handled" : L"opened"});
        args->Release();
    }

    ~WebView() override { settings_->Release(); }

    bool closed_ = false;
    int scripts_ = 0;
    std::wstring source_ = L"about:blank";
    // Each web view creates its own Settings and owns that first reference until its destructor.
    Settings* settings_ = new Settings();
    Handlers<IWebMessageReceivedHandler> messages_;
    Handlers<INewWindowRequestedHandler> new_windows_;
    Handlers<IProcessFailedHandler> failures_;
    Handlers<ISourceChangedHandler> sources_;
};

class Controller final : public Object<ICoreWebView2Controller, IID_ICoreWebView2Controller> {
public:
    // Keeps the parent only to return it. Its calls go through gone(), so a web view closed by a
    // kind 0 failure refuses them here too.
    explicit Controller(HWND parent) : Object("Controller"), parent_(parent) {}

    HRESULT STDMETHODCALLTYPE get_IsVisible(BOOL* visible) override {
        *visible = visible_;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE put_IsVisible(BOOL visible) override {
        record("put_IsVisible", {visible ? L"true" : L"false"});
        // The call is recorded before the check, so a refused call still appears in the record.
        if (gone())
            return CLOSED;
        visible_ = visible;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE get_Bounds(RECT* bounds) override {
        *bounds = bounds_;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE put_Bounds(RECT bounds) override {
        record("put_Bounds", {std::to_wstring(bounds.left), std::to_wstring(bounds.top),
                              std::to_wstring(bounds.right), std::to_wstring(bounds.bottom)});
        if (gone())
            return CLOSED;
        bounds_ = bounds;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE get_ZoomFactor(double*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE put_ZoomFactor(double) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE add_ZoomFactorChanged(IUnknown*, EventRegistrationToken*) override {
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE remove_ZoomFactorChanged(EventRegistrationToken) override {
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE SetBoundsAndZoomFactor(RECT, double) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE MoveFocus(int reason) override {
        record("MoveFocus", {std::to_wstring(reason)});
        return gone() ? CLOSED : S_OK;
    }
    HRESULT STDMETHODCALLTYPE add_MoveFocusRequested(IUnknown*, EventRegistrationToken*) override {
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE remove_MoveFocusRequested(EventRegistrationToken) override {
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE add_GotFocus(IUnknown*, EventRegistrationToken*) override {
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE remove_GotFocus(EventRegistrationToken) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE add_LostFocus(IUnknown*, EventRegistrationToken*) override {
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE remove_LostFocus(EventRegistrationToken) override {
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE add_AcceleratorKeyPressed(IUnknown*,
                                                        EventRegistrationToken*) override {
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE remove_AcceleratorKeyPressed(EventRegistrationToken) override {
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE get_ParentWindow(HWND* parent) override {
        *parent = parent_;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE put_ParentWindow(HWND) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE NotifyParentWindowPositionChanged() override {
        record("NotifyParentWindowPositionChanged");
        return gone() ? CLOSED : S_OK;
    }
    HRESULT STDMETHODCALLTYPE Close() override {
        record("Close");
        // Only the first Close succeeds, and it also closes the web view. Any later Close returns
        // CLOSED.
        if (closed_)
            return CLOSED;
        closed_ = true;
        web_view_->close();
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE get_CoreWebView2(ICoreWebView2** web_view) override {
        record("get_CoreWebView2");
        if (web_view == nullptr)
            return E_POINTER;
        if (gone()) {
            *web_view = nullptr;
            return CLOSED;
        }
        // The caller receives the web view with one reference of its own, alongside the
        // controller's.
        web_view_->AddRef();
        *web_view = web_view_;
        return S_OK;
    }

private:
    // Drops the controller's reference to its web view, which lives on if the shell still holds
    // one.
    ~Controller() override { web_view_->Release(); }
    // Closed by the host, or with its browser process.
    bool gone() const { return closed_ || web_view_->closed(); }

    HWND parent_;
    // Each controller makes its own web view, which keeps its own handlers and settings.
    WebView* web_view_ = new WebView();
    RECT bounds_{};
    BOOL visible_ = TRUE;
    bool closed_ = false;
};

class Environment final : public Object<ICoreWebView2Environment, IID_ICoreWebView2Environment> {
public:
    Environment() : Object("Environment") {}

    // Records whether the parent is a window. A null handler or a parent that is not a window is
    // refused at once, and no completion follows.
    HRESULT STDMETHODCALLTYPE
    CreateCoreWebView2Controller(HWND parent, IControllerCompletedHandler* handler) override {
        record("CreateCoreWebView2Controller", {IsWindow(parent) ? L"window" : L"no window"});
        if (handler == nullptr)
            return E_POINTER;
        if (!IsWindow(parent))
            return E_INVALIDARG;
        // Counts only the requests that pass those checks, across every environment, to number
        // them for fail_controller.
        static int made = 0;
        const auto failure = failure_of(scenario().fail_controller, ++made);
        // The outcome is fixed now but delivered later. A failure invokes the handler with its
        // code and a null controller.
        later([held = Held(handler), parent, failure] {
            if (failure) {
                record("ControllerCompleted", {hresult_text(*failure)});
                held.object->Invoke(*failure, nullptr);
                return;
            }
            auto* controller = new Controller(parent);
            record("ControllerCompleted", {L"0x00000000"});
            held.object->Invoke(S_OK, controller);
            // Drops the creation reference, so the controller lives only if the handler kept it.
            controller->Release();
        });
        return S_OK;
    }
};

} // namespace

// Follows the same pattern as controller creation. Successful calls are counted in `made` for
// fail_environment, and the completion runs later with either the failure code or a new
// Environment.
HRESULT create_environment(IEnvironmentCompletedHandler* handler) {
    if (handler == nullptr)
        return E_POINTER;
    static int made = 0;
    const auto failure = failure_of(scenario().fail_environment, ++made);
    later([held = Held(handler), failure] {
        if (failure) {
            record("EnvironmentCompleted", {hresult_text(*failure)});
            held.object->Invoke(*failure, nullptr);
            return;
        }
        auto* environment = new Environment();
        record("EnvironmentCompleted", {L"0x00000000"});
        held.object->Invoke(S_OK, environment);
        // Drops the creation reference, so the environment lives only if the handler kept it.
        environment->Release();
    });
    return S_OK;
}

} // namespace standin
