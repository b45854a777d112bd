// The documented entries of WebView2Loader.dll, served by the stand-in runtime.

#include "src/shell/win32/webview2_abi.hpp"
#include "standin.hpp"

namespace standin {
HRESULT create_environment(LPCWSTR user_data_folder,
                           varnek::webview2::IEnvironmentCompletedHandler* handler);
}

extern "C" {

__declspec(dllexport) HRESULT STDAPICALLTYPE CreateCoreWebView2EnvironmentWithOptions(
    LPCWSTR, LPCWSTR user_data_folder, IUnknown*,
    varnek::webview2::IEnvironmentCompletedHandler* handler) {
    return standin::create_environment(user_data_folder, handler);
}

__declspec(dllexport) HRESULT STDAPICALLTYPE
    GetAvailableCoreWebView2BrowserVersionString(LPCWSTR, LPWSTR* version) {
    standin::record("GetAvailableCoreWebView2BrowserVersionString");
    if (version == nullptr)
        return E_POINTER;
    *version = standin::co_text(standin::scenario().version);
    return S_OK;
}

} // extern "C"
