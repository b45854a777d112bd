#pragma once

// Finding the WebView2 runtime at run time: WebView2Loader.dll beside the executable, else the
// installed runtime named by its EdgeUpdate registry keys.

#include "platform/base/result.hpp"
#include "src/shell/win32/webview2_abi.hpp"

#include <string>

namespace varnek::webview2 {

// Starts the creation of an environment for a user data folder; the handler gets the result.
class EnvironmentFactory {
public:
    HRESULT create(const std::wstring& user_data_folder,
                   IEnvironmentCompletedHandler* handler) const;

    CreateEnvironmentWithOptions loader_entry = nullptr; // from WebView2Loader.dll
    CreateEnvironmentInternal runtime_entry = nullptr;   // from the runtime's own DLL
};

// The factory, or the reason why no runtime can be used.
Result<EnvironmentFactory, std::string> find_webview2_runtime();

} // namespace varnek::webview2
