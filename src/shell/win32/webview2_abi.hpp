#pragma once

// The few WebView2 COM interfaces that the Win32 backend calls, declared by hand: a COM
// interface's ABI is its IID and the order of its methods, so each interface lists every method
// up to the last one used (the ones not called take untyped arguments).

#include <unknwn.h>
#include <windows.h>

namespace varnek::webview2 {

struct EventRegistrationToken {
    __int64 value;
};

// The two system GUIDs the backend names, defined here: libuuid keeps its GUIDs in one object,
// and the first reference would link all of them (some 40 KB) into the program.
// {00000000-0000-0000-C000-000000000046}
inline constexpr GUID IID_Unknown{0x00000000, 0x0000, 0x0000, {0xc0, 0, 0, 0, 0, 0, 0, 0x46}};
// {F1B32785-6FBA-4FCF-9D55-7B8E7F157091}
inline constexpr GUID FOLDER_LocalAppData{
    0xf1b32785, 0x6fba, 0x4fcf, {0x9d, 0x55, 0x7b, 0x8e, 0x7f, 0x15, 0x70, 0x91}};

struct ICoreWebView2;
struct ICoreWebView2Controller;
struct ICoreWebView2Environment;
struct ICoreWebView2WebMessageReceivedEventArgs;

// {4E8A3389-C9D8-4BD2-B6B5-124FEE6CC14D}
inline constexpr GUID IID_EnvironmentCompletedHandler{
    0x4e8a3389, 0xc9d8, 0x4bd2, {0xb6, 0xb5, 0x12, 0x4f, 0xee, 0x6c, 0xc1, 0x4d}};
struct IEnvironmentCompletedHandler : IUnknown {
    virtual HRESULT STDMETHODCALLTYPE Invoke(HRESULT result,
                                             ICoreWebView2Environment* environment) = 0;
};

// {6C4819F3-C9B7-4260-8127-C9F5BDE7F68C}
inline constexpr GUID IID_ControllerCompletedHandler{
    0x6c4819f3, 0xc9b7, 0x4260, {0x81, 0x27, 0xc9, 0xf5, 0xbd, 0xe7, 0xf6, 0x8c}};
struct IControllerCompletedHandler : IUnknown {
    virtual HRESULT STDMETHODCALLTYPE Invoke(HRESULT result,
                                             ICoreWebView2Controller* controller) = 0;
};

// {57213F19-00E6-49FA-8E07-898EA01ECBD2}
inline constexpr GUID IID_WebMessageReceivedHandler{
    0x57213f19, 0x00e6, 0x49fa, {0x8e, 0x07, 0x89, 0x8e, 0xa0, 0x1e, 0xcb, 0xd2}};
struct IWebMessageReceivedHandler : IUnknown {
    virtual HRESULT STDMETHODCALLTYPE Invoke(ICoreWebView2* sender,
                                             ICoreWebView2WebMessageReceivedEventArgs* args) = 0;
};

// {B99369F3-9B11-47B5-BC6F-8E7895FCEA17}
inline constexpr GUID IID_AddScriptCompletedHandler{
    0xb99369f3, 0x9b11, 0x47b5, {0xbc, 0x6f, 0x8e, 0x78, 0x95, 0xfc, 0xea, 0x17}};
struct IAddScriptCompletedHandler : IUnknown {
    virtual HRESULT STDMETHODCALLTYPE Invoke(HRESULT result, LPCWSTR id) = 0;
};

struct ICoreWebView2Environment : IUnknown {
    virtual HRESULT STDMETHODCALLTYPE
    CreateCoreWebView2Controller(HWND parent, IControllerCompletedHandler* handler) = 0;
};

struct ICoreWebView2Controller : IUnknown {
    virtual HRESULT STDMETHODCALLTYPE get_IsVisible(BOOL*) = 0;
    virtual HRESULT STDMETHODCALLTYPE put_IsVisible(BOOL visible) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_Bounds(RECT*) = 0;
    virtual HRESULT STDMETHODCALLTYPE put_Bounds(RECT bounds) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_ZoomFactor(double*) = 0;
    virtual HRESULT STDMETHODCALLTYPE put_ZoomFactor(double) = 0;
    virtual HRESULT STDMETHODCALLTYPE add_ZoomFactorChanged(IUnknown*, EventRegistrationToken*) = 0;
    virtual HRESULT STDMETHODCALLTYPE remove_ZoomFactorChanged(EventRegistrationToken) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetBoundsAndZoomFactor(RECT, double) = 0;
    virtual HRESULT STDMETHODCALLTYPE MoveFocus(int reason) = 0;
    virtual HRESULT STDMETHODCALLTYPE add_MoveFocusRequested(IUnknown*,
                                                             EventRegistrationToken*) = 0;
    virtual HRESULT STDMETHODCALLTYPE remove_MoveFocusRequested(EventRegistrationToken) = 0;
    virtual HRESULT STDMETHODCALLTYPE add_GotFocus(IUnknown*, EventRegistrationToken*) = 0;
    virtual HRESULT STDMETHODCALLTYPE remove_GotFocus(EventRegistrationToken) = 0;
    virtual HRESULT STDMETHODCALLTYPE add_LostFocus(IUnknown*, EventRegistrationToken*) = 0;
    virtual HRESULT STDMETHODCALLTYPE remove_LostFocus(EventRegistrationToken) = 0;
    virtual HRESULT STDMETHODCALLTYPE add_AcceleratorKeyPressed(IUnknown*,
                                                                EventRegistrationToken*) = 0;
    virtual HRESULT STDMETHODCALLTYPE remove_AcceleratorKeyPressed(EventRegistrationToken) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_ParentWindow(HWND*) = 0;
    virtual HRESULT STDMETHODCALLTYPE put_ParentWindow(HWND) = 0;
    virtual HRESULT STDMETHODCALLTYPE NotifyParentWindowPositionChanged() = 0;
    virtual HRESULT STDMETHODCALLTYPE Close() = 0;
    virtual HRESULT STDMETHODCALLTYPE get_CoreWebView2(ICoreWebView2** web_view) = 0;
};

// A method that the backend never calls: it only holds its place in the table.
#define VARNEK_UNUSED_SLOT(name) virtual HRESULT STDMETHODCALLTYPE name(void*, void*) = 0

struct ICoreWebView2 : IUnknown {
    VARNEK_UNUSED_SLOT(get_Settings);
    VARNEK_UNUSED_SLOT(get_Source);
    virtual HRESULT STDMETHODCALLTYPE Navigate(LPCWSTR uri) = 0;
    VARNEK_UNUSED_SLOT(NavigateToString);
    VARNEK_UNUSED_SLOT(add_NavigationStarting);
    VARNEK_UNUSED_SLOT(remove_NavigationStarting);
    VARNEK_UNUSED_SLOT(add_ContentLoading);
    VARNEK_UNUSED_SLOT(remove_ContentLoading);
    VARNEK_UNUSED_SLOT(add_SourceChanged);
    VARNEK_UNUSED_SLOT(remove_SourceChanged);
    VARNEK_UNUSED_SLOT(add_HistoryChanged);
    VARNEK_UNUSED_SLOT(remove_HistoryChanged);
    VARNEK_UNUSED_SLOT(add_NavigationCompleted);
    VARNEK_UNUSED_SLOT(remove_NavigationCompleted);
    VARNEK_UNUSED_SLOT(add_FrameNavigationStarting);
    VARNEK_UNUSED_SLOT(remove_FrameNavigationStarting);
    VARNEK_UNUSED_SLOT(add_FrameNavigationCompleted);
    VARNEK_UNUSED_SLOT(remove_FrameNavigationCompleted);
    VARNEK_UNUSED_SLOT(add_ScriptDialogOpening);
    VARNEK_UNUSED_SLOT(remove_ScriptDialogOpening);
    VARNEK_UNUSED_SLOT(add_PermissionRequested);
    VARNEK_UNUSED_SLOT(remove_PermissionRequested);
    VARNEK_UNUSED_SLOT(add_ProcessFailed);
    VARNEK_UNUSED_SLOT(remove_ProcessFailed);
    virtual HRESULT STDMETHODCALLTYPE
    AddScriptToExecuteOnDocumentCreated(LPCWSTR script, IAddScriptCompletedHandler* handler) = 0;
    VARNEK_UNUSED_SLOT(RemoveScriptToExecuteOnDocumentCreated);
    VARNEK_UNUSED_SLOT(ExecuteScript);
    VARNEK_UNUSED_SLOT(CapturePreview);
    VARNEK_UNUSED_SLOT(Reload);
    virtual HRESULT STDMETHODCALLTYPE PostWebMessageAsJson(LPCWSTR json) = 0;
    VARNEK_UNUSED_SLOT(PostWebMessageAsString);
    virtual HRESULT STDMETHODCALLTYPE add_WebMessageReceived(IWebMessageReceivedHandler* handler,
                                                             EventRegistrationToken* token) = 0;
};

struct ICoreWebView2WebMessageReceivedEventArgs : IUnknown {
    virtual HRESULT STDMETHODCALLTYPE get_Source(LPWSTR* source) = 0;
    VARNEK_UNUSED_SLOT(get_WebMessageAsJson);
    virtual HRESULT STDMETHODCALLTYPE TryGetWebMessageAsString(LPWSTR* message) = 0;
};

#undef VARNEK_UNUSED_SLOT

// The documented entry of WebView2Loader.dll.
using CreateEnvironmentWithOptions =
    HRESULT(STDAPICALLTYPE*)(LPCWSTR browser_folder, LPCWSTR user_data_folder, IUnknown* options,
                             IEnvironmentCompletedHandler* handler);
// The runtime's own entry in EmbeddedBrowserWebView.dll, which the loader calls.
using CreateEnvironmentInternal = HRESULT(STDAPICALLTYPE*)(bool check_running_instance,
                                                           int runtime_kind,
                                                           LPCWSTR user_data_folder,
                                                           IUnknown* options,
                                                           IEnvironmentCompletedHandler* handler);

} // namespace varnek::webview2
