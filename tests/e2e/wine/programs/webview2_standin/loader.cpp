// The documented entries of WebView2Loader.dll, served by the stand-in runtime.

#include "src/shell/win32/webview2_abi.hpp"
#include "standin.hpp"

#include <string>

namespace standin {

// Both environment entries end here. It returns E_POINTER for a null handler; otherwise it queues
// the completion and returns S_OK.
HRESULT create_environment(varnek::webview2::IEnvironmentCompletedHandler* handler);

namespace {

// The path of this DLL, whichever name it was loaded under.
std::wstring own_path() {
    // Looking the module up by the address of own_path finds whichever DLL holds this code.
    // Unchanged-refcount means no FreeLibrary is owed.
    HMODULE self = nullptr;
    GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS |
                           GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                       reinterpret_cast<LPCWSTR>(&own_path), &self);
    wchar_t path[MAX_PATH];
    // The returned length is the count of characters copied. A failed call gives 0 and so an empty
    // path, and a longer path is cut at MAX_PATH.
    const DWORD length = GetModuleFileNameW(self, path, MAX_PATH);
    return std::wstring(path, length);
}

} // namespace
} // namespace standin

extern "C" {

__declspec(dllexport) HRESULT STDAPICALLTYPE CreateCoreWebView2EnvironmentWithOptions(
    LPCWSTR, LPCWSTR user_data_folder, IUnknown*,
    varnek::webview2::IEnvironmentCompletedHandler* handler) {
    // Records the user data folder, with a null folder recorded as empty text.
    standin::record("CreateCoreWebView2EnvironmentWithOptions",
                    {user_data_folder != nullptr ? user_data_folder : L""});
    return standin::create_environment(handler);
}

// The installed runtime's own entry, which the loader calls.
__declspec(dllexport) HRESULT STDAPICALLTYPE CreateWebViewEnvironmentWithOptionsInternal(
    bool check_running_instance, int runtime_kind, LPCWSTR user_data_folder, IUnknown*,
    varnek::webview2::IEnvironmentCompletedHandler* handler) {
    // Also records this DLL's own path, so a test can see which file the loader chose, along with
    // the flag as true or false and the runtime kind as a number.
    standin::record("CreateWebViewEnvironmentWithOptionsInternal",
                    {standin::own_path(), check_running_instance ? L"true" : L"false",
                     std::to_wstring(runtime_kind),
                     user_data_folder != nullptr ? user_data_folder : L""});
    return standin::create_environment(handler);
}

__declspec(dllexport) HRESULT STDAPICALLTYPE
    GetAvailableCoreWebView2BrowserVersionString(LPCWSTR, LPWSTR* version) {
    standin::record("GetAvailableCoreWebView2BrowserVersionString");
    // A null out pointer is refused after the call is already recorded.
    if (version == nullptr)
        return E_POINTER;
    *version = standin::co_text(standin::scenario().version);
    return S_OK;
}

} // extern "C"
