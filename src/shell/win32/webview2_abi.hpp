/*
 * Declares by hand the WebView2 interfaces, the handler interfaces and the loader entry types that
 * the Win32 backend calls, with the IIDs it asks for. Each struct derives from IUnknown, so its
 * virtual methods follow QueryInterface, AddRef and Release in the vtable, and a call reaches the
 * runtime's method by position alone. The declarations must therefore keep the exact order and
 * count of methods up to the last one used. Each handler interface adds one Invoke, which
 * ComHandler in com_handler.hpp implements around a callable, answering for the matching IID.
 */
#pragma once

// The few WebView2 COM interfaces that the Win32 backend calls, declared by hand: a COM
// interface's ABI is its IID and the order of its methods, so each interface lists every method
// up to the last one used (the ones not called take untyped arguments).

#include <unknwn.h>
#include <windows.h>

namespace varnek::webview2 {

// Written by the add_ methods and passed by value to the remove_ ones; only its 64-bit value is
// laid out.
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

// Declared ahead because the handlers and interfaces below take pointers to one another before
// each is defined.
struct ICoreWebView2;
struct ICoreWebView2Controller;
struct ICoreWebView2Environment;
struct ICoreWebView2WebMessageReceivedEventArgs;
struct ICoreWebView2NewWindowRequestedEventArgs;
struct ICoreWebView2ProcessFailedEventArgs;
struct ICoreWebView2SourceChangedEventArgs;
struct ICoreWebView2Settings;

// COREWEBVIEW2_MOVE_FOCUS_REASON
inline constexpr int MOVE_FOCUS_PROGRAMMATIC = 0;
// COREWEBVIEW2_PROCESS_FAILED_KIND: the kinds that the shell recovers from.
inline constexpr int BROWSER_PROCESS_EXITED = 0;
// Compared with the int that get_ProcessFailedKind writes.
inline constexpr int RENDER_PROCESS_EXITED = 1;
inline constexpr int RENDER_PROCESS_UNRESPONSIVE = 2;

// The interfaces of the runtime's own objects.
// {B96D755E-0319-4E92-A296-23436F46A1FC}
inline constexpr GUID IID_ICoreWebView2Environment{
    0xb96d755e, 0x0319, 0x4e92, {0xa2, 0x96, 0x23, 0x43, 0x6f, 0x46, 0xa1, 0xfc}};
// {4D00C0D1-9434-4EB6-8078-8697A560334F}
inline constexpr GUID IID_ICoreWebView2Controller{
    0x4d00c0d1, 0x9434, 0x4eb6, {0x80, 0x78, 0x86, 0x97, 0xa5, 0x60, 0x33, 0x4f}};
// {76ECEACB-0462-4D94-AC83-423A6793775E}
inline constexpr GUID IID_ICoreWebView2{
    0x76eceacb, 0x0462, 0x4d94, {0xac, 0x83, 0x42, 0x3a, 0x67, 0x93, 0x77, 0x5e}};
// {0F99A40C-E962-4207-9E92-E3D542EFF849}
inline constexpr GUID IID_ICoreWebView2WebMessageReceivedEventArgs{
    0x0f99a40c, 0xe962, 0x4207, {0x9e, 0x92, 0xe3, 0xd5, 0x42, 0xef, 0xf8, 0x49}};
// {34ACB11C-FC37-4418-9132-F9C21D1EAFB9}
inline constexpr GUID IID_ICoreWebView2NewWindowRequestedEventArgs{
    0x34acb11c, 0xfc37, 0x4418, {0x91, 0x32, 0xf9, 0xc2, 0x1d, 0x1e, 0xaf, 0xb9}};
// {E562E4F0-D7FA-43AC-8D71-C05150499F00}
inline constexpr GUID IID_ICoreWebView2Settings{
    0xe562e4f0, 0xd7fa, 0x43ac, {0x8d, 0x71, 0xc0, 0x51, 0x50, 0x49, 0x9f, 0x00}};
// {8155A9A4-1474-4A86-8CAE-151B0FA6B8CA}
inline constexpr GUID IID_ICoreWebView2ProcessFailedEventArgs{
    0x8155a9a4, 0x1474, 0x4a86, {0x8c, 0xae, 0x15, 0x1b, 0x0f, 0xa6, 0xb8, 0xca}};

// {4E8A3389-C9D8-4BD2-B6B5-124FEE6CC14D}
inline constexpr GUID IID_EnvironmentCompletedHandler{
    0x4e8a3389, 0xc9d8, 0x4bd2, {0xb6, 0xb5, 0x12, 0x4f, 0xee, 0x6c, 0xc1, 0x4d}};
// Passed to CreateEnvironmentWithOptions or CreateEnvironmentInternal below; completion arrives
// through Invoke with a result code and the environment.
struct IEnvironmentCompletedHandler : IUnknown {
    virtual HRESULT STDMETHODCALLTYPE Invoke(HRESULT result,
                                             ICoreWebView2Environment* environment) = 0;
};

// {6C4819F3-C9B7-4260-8127-C9F5BDE7F68C}
inline constexpr GUID IID_ControllerCompletedHandler{
    0x6c4819f3, 0xc9b7, 0x4260, {0x81, 0x27, 0xc9, 0xf5, 0xbd, 0xe7, 0xf6, 0x8c}};
// Passed to CreateCoreWebView2Controller; Invoke receives the result code and the controller.
struct IControllerCompletedHandler : IUnknown {
    virtual HRESULT STDMETHODCALLTYPE Invoke(HRESULT result,
                                             ICoreWebView2Controller* controller) = 0;
};

// {57213F19-00E6-49FA-8E07-898EA01ECBD2}
inline constexpr GUID IID_WebMessageReceivedHandler{
    0x57213f19, 0x00e6, 0x49fa, {0x8e, 0x07, 0x89, 0x8e, 0xa0, 0x1e, 0xcb, 0xd2}};
// Registered through add_WebMessageReceived; Invoke receives the sending view and the message's
// arguments.
struct IWebMessageReceivedHandler : IUnknown {
    virtual HRESULT STDMETHODCALLTYPE Invoke(ICoreWebView2* sender,
                                             ICoreWebView2WebMessageReceivedEventArgs* args) = 0;
};

// {B99369F3-9B11-47B5-BC6F-8E7895FCEA17}
inline constexpr GUID IID_AddScriptCompletedHandler{
    0xb99369f3, 0x9b11, 0x47b5, {0xbc, 0x6f, 0x8e, 0x78, 0x95, 0xfc, 0xea, 0x17}};
// Completion of AddScriptToExecuteOnDocumentCreated, with a result code and an id text.
struct IAddScriptCompletedHandler : IUnknown {
    virtual HRESULT STDMETHODCALLTYPE Invoke(HRESULT result, LPCWSTR id) = 0;
};

// {D4C185FE-C81C-4989-97AF-2D3FA7AB5651}
inline constexpr GUID IID_NewWindowRequestedHandler{
    0xd4c185fe, 0xc81c, 0x4989, {0x97, 0xaf, 0x2d, 0x3f, 0xa7, 0xab, 0x56, 0x51}};
// Registered through add_NewWindowRequested; setting Handled on its arguments is done from Invoke.
struct INewWindowRequestedHandler : IUnknown {
    virtual HRESULT STDMETHODCALLTYPE Invoke(ICoreWebView2* sender,
                                             ICoreWebView2NewWindowRequestedEventArgs* args) = 0;
};

// {79E0AEA4-990B-42D9-AA1D-0FCC2E5BC7F1}
inline constexpr GUID IID_ProcessFailedHandler{
    0x79e0aea4, 0x990b, 0x42d9, {0xaa, 0x1d, 0x0f, 0xcc, 0x2e, 0x5b, 0xc7, 0xf1}};
// Registered through add_ProcessFailed; Invoke's arguments give the failure's kind.
struct IProcessFailedHandler : IUnknown {
    virtual HRESULT STDMETHODCALLTYPE Invoke(ICoreWebView2* sender,
                                             ICoreWebView2ProcessFailedEventArgs* args) = 0;
};

// {3C067F9F-5388-4772-8B48-79F7EF1AB37C}
inline constexpr GUID IID_SourceChangedHandler{
    0x3c067f9f, 0x5388, 0x4772, {0x8b, 0x48, 0x79, 0xf7, 0xef, 0x1a, 0xb3, 0x7c}};
// Registered through add_SourceChanged on the view.
struct ISourceChangedHandler : IUnknown {
    virtual HRESULT STDMETHODCALLTYPE Invoke(ICoreWebView2* sender,
                                             ICoreWebView2SourceChangedEventArgs* args) = 0;
};

// Only the first method after IUnknown's three is needed, so nothing after it is declared.
struct ICoreWebView2Environment : IUnknown {
    virtual HRESULT STDMETHODCALLTYPE
    CreateCoreWebView2Controller(HWND parent, IControllerCompletedHandler* handler) = 0;
};

// get_CoreWebView2 sits twenty-third after IUnknown's three, so every entry above it must stay in
// place, typed or not; the add_ slots take IUnknown* where a handler would go.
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
    virtual HRESULT STDMETHODCALLTYPE MoveFocus(int reason) = 0; // a MOVE_FOCUS_ reason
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

// Runs from get_Settings to add_NewWindowRequested; adding, dropping or reordering any line here,
// unused slots included, moves every later method onto a different runtime function.
struct ICoreWebView2 : IUnknown {
    // By the COM rule for out-parameters the settings object comes back holding a reference, which
    // the caller must release, as a ComPtr adopting it does.
    virtual HRESULT STDMETHODCALLTYPE get_Settings(ICoreWebView2Settings** settings) = 0;
    // The URI text is COM-allocated and is freed with CoTaskMemFree, which CoText does on
    // destruction.
    virtual HRESULT STDMETHODCALLTYPE get_Source(LPWSTR* uri) = 0;
    virtual HRESULT STDMETHODCALLTYPE Navigate(LPCWSTR uri) = 0;
    // Each unused method becomes one pure virtual entry; its two void* parameters only make it
    // declarable.
    VARNEK_UNUSED_SLOT(NavigateToString);
    VARNEK_UNUSED_SLOT(add_NavigationStarting);
    VARNEK_UNUSED_SLOT(remove_NavigationStarting);
    VARNEK_UNUSED_SLOT(add_ContentLoading);
    VARNEK_UNUSED_SLOT(remove_ContentLoading);
    // Its place follows the five slots above it, so those slots must stay even though nothing
    // calls them.
    virtual HRESULT STDMETHODCALLTYPE add_SourceChanged(ISourceChangedHandler* handler,
                                                        EventRegistrationToken* token) = 0;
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
    virtual HRESULT STDMETHODCALLTYPE add_ProcessFailed(IProcessFailedHandler* handler,
                                                        EventRegistrationToken* token) = 0;
    VARNEK_UNUSED_SLOT(remove_ProcessFailed);
    // The script is added for every later document; completion arrives through
    // IAddScriptCompletedHandler.
    virtual HRESULT STDMETHODCALLTYPE
    AddScriptToExecuteOnDocumentCreated(LPCWSTR script, IAddScriptCompletedHandler* handler) = 0;
    VARNEK_UNUSED_SLOT(RemoveScriptToExecuteOnDocumentCreated);
    VARNEK_UNUSED_SLOT(ExecuteScript);
    VARNEK_UNUSED_SLOT(CapturePreview);
    // Reload and PostWebMessageAsJson follow CapturePreview directly, and PostWebMessageAsString
    // keeps the place of add_WebMessageReceived after them.
    virtual HRESULT STDMETHODCALLTYPE Reload() = 0;
    virtual HRESULT STDMETHODCALLTYPE PostWebMessageAsJson(LPCWSTR json) = 0;
    VARNEK_UNUSED_SLOT(PostWebMessageAsString);
    virtual HRESULT STDMETHODCALLTYPE add_WebMessageReceived(IWebMessageReceivedHandler* handler,
                                                             EventRegistrationToken* token) = 0;
    VARNEK_UNUSED_SLOT(remove_WebMessageReceived);
    VARNEK_UNUSED_SLOT(CallDevToolsProtocolMethod);
    VARNEK_UNUSED_SLOT(get_BrowserProcessId);
    VARNEK_UNUSED_SLOT(get_CanGoBack);
    VARNEK_UNUSED_SLOT(get_CanGoForward);
    VARNEK_UNUSED_SLOT(GoBack);
    VARNEK_UNUSED_SLOT(GoForward);
    VARNEK_UNUSED_SLOT(GetDevToolsProtocolEventReceiver);
    VARNEK_UNUSED_SLOT(Stop);
    // The last method used; everything after it in the runtime's table is left undeclared.
    virtual HRESULT STDMETHODCALLTYPE add_NewWindowRequested(INewWindowRequestedHandler* handler,
                                                             EventRegistrationToken* token) = 0;
};

// Each getter writes a COM-allocated string for the caller to free.
struct ICoreWebView2WebMessageReceivedEventArgs : IUnknown {
    virtual HRESULT STDMETHODCALLTYPE get_Source(LPWSTR* source) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_WebMessageAsJson(LPWSTR* json) = 0;
    virtual HRESULT STDMETHODCALLTYPE TryGetWebMessageAsString(LPWSTR* message) = 0;
};

// put_Handled is fourth, so the two NewWindow slots keep its place.
struct ICoreWebView2NewWindowRequestedEventArgs : IUnknown {
    virtual HRESULT STDMETHODCALLTYPE get_Uri(LPWSTR* uri) = 0;
    VARNEK_UNUSED_SLOT(put_NewWindow);
    VARNEK_UNUSED_SLOT(get_NewWindow);
    virtual HRESULT STDMETHODCALLTYPE put_Handled(BOOL handled) = 0;
};

// The settings read once, before the first navigation.
struct ICoreWebView2Settings : IUnknown {
    // Getters and setters alternate, so reaching put_IsZoomControlEnabled at the sixteenth place
    // needs every pair in order.
    virtual HRESULT STDMETHODCALLTYPE get_IsScriptEnabled(BOOL*) = 0;
    virtual HRESULT STDMETHODCALLTYPE put_IsScriptEnabled(BOOL enabled) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_IsWebMessageEnabled(BOOL*) = 0;
    virtual HRESULT STDMETHODCALLTYPE put_IsWebMessageEnabled(BOOL) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_AreDefaultScriptDialogsEnabled(BOOL*) = 0;
    virtual HRESULT STDMETHODCALLTYPE put_AreDefaultScriptDialogsEnabled(BOOL) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_IsStatusBarEnabled(BOOL*) = 0;
    virtual HRESULT STDMETHODCALLTYPE put_IsStatusBarEnabled(BOOL) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_AreDevToolsEnabled(BOOL*) = 0;
    virtual HRESULT STDMETHODCALLTYPE put_AreDevToolsEnabled(BOOL enabled) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_AreDefaultContextMenusEnabled(BOOL*) = 0;
    virtual HRESULT STDMETHODCALLTYPE put_AreDefaultContextMenusEnabled(BOOL) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_AreHostObjectsAllowed(BOOL*) = 0;
    virtual HRESULT STDMETHODCALLTYPE put_AreHostObjectsAllowed(BOOL) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_IsZoomControlEnabled(BOOL*) = 0;
    virtual HRESULT STDMETHODCALLTYPE put_IsZoomControlEnabled(BOOL enabled) = 0;
};

// Only this getter is needed; its int is compared with BROWSER_PROCESS_EXITED and the render kinds
// above.
struct ICoreWebView2ProcessFailedEventArgs : IUnknown {
    virtual HRESULT STDMETHODCALLTYPE get_ProcessFailedKind(int* kind) = 0;
};

#undef VARNEK_UNUSED_SLOT

// The documented entry of WebView2Loader.dll.
using CreateEnvironmentWithOptions =
    HRESULT(STDAPICALLTYPE*)(LPCWSTR browser_folder, LPCWSTR user_data_folder, IUnknown* options,
                             IEnvironmentCompletedHandler* handler);
// The loader's report of the installed runtime's version ("120.0.2210.91", maybe followed by a
// blank and a channel name); the text is freed with CoTaskMemFree.
using GetAvailableBrowserVersion = HRESULT(STDAPICALLTYPE*)(LPCWSTR browser_folder,
                                                            LPWSTR* version);
// The runtime's own entry in EmbeddedBrowserWebView.dll, which the loader calls.
using CreateEnvironmentInternal = HRESULT(STDAPICALLTYPE*)(bool check_running_instance,
                                                           int runtime_kind,
                                                           LPCWSTR user_data_folder,
                                                           IUnknown* options,
                                                           IEnvironmentCompletedHandler* handler);

} // namespace varnek::webview2
