#pragma once

// Finding the WebView2 runtime at run time: WebView2Loader.dll beside the executable, else the
// installed runtime named by its EdgeUpdate registry keys.

#include "platform/base/result.hpp"
#include "src/shell/win32/webview2_abi.hpp"

#include <string>
#include <string_view>

namespace varnek::webview2 {

// Starts the creation of an environment for a user data folder; the handler gets the result.
class EnvironmentFactory {
public:
    HRESULT create(const std::wstring& user_data_folder,
                   IEnvironmentCompletedHandler* handler) const;

    CreateEnvironmentWithOptions loader_entry = nullptr; // from WebView2Loader.dll
    CreateEnvironmentInternal runtime_entry = nullptr;   // from the runtime's own DLL
    std::string version; // the runtime's own version text, as it reports it
};

// The oldest runtime that has every interface and method that the backend calls.
inline constexpr std::string_view OLDEST_RUNTIME_VERSION = "86.0.616.0";

// Fails, naming both versions, when the runtime is older than OLDEST_RUNTIME_VERSION or its
// version cannot be read.
Status<std::string> check_runtime_version(std::string_view version);

// The factory, or the reason why no runtime can be used.
Result<EnvironmentFactory, std::string> find_webview2_runtime();

} // namespace varnek::webview2
