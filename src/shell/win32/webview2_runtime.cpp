/*
 * Finds a usable WebView2 runtime and returns a factory that starts environment creation through
 * one of two entry points. find_webview2_runtime first loads WebView2Loader.dll from the
 * executable's folder and asks it for the runtime version. Only if that load fails does it read
 * the EdgeUpdate keys in REGISTRY_PLACES order, take the first place whose
 * EmbeddedBrowserWebView.dll exists, load it and resolve its internal entry.
 * EnvironmentFactory::create calls the loader entry when set, else the runtime entry.
 * check_runtime_version compares the reported version, as four numbers, with
 * OLDEST_RUNTIME_VERSION.
 */
#include "src/shell/win32/webview2_runtime.hpp"

#include "platform/os/paths.hpp"
#include "platform/os/win32_text.hpp"
#include "src/shell/win32/com_text.hpp"

#include <array>
#include <charconv>
#include <optional>
#include <string_view>

namespace varnek::webview2 {
namespace {

// The runtime's product code in the EdgeUpdate keys.
constexpr std::wstring_view RUNTIME_CLIENT = L"{F3017226-FE2A-4295-8BDF-00C3A9A7E4C5}";

// A registry root and EdgeUpdate base key; the Clients and ClientState subkeys for RUNTIME_CLIENT
// are read below it.
struct RegistryPlace {
    HKEY root;
    std::wstring_view base; // ...\EdgeUpdate
};

// In the order of the loader's own search when it is given no browser folder: the machine's
// runtime first, then the user's.
const std::array<RegistryPlace, 3> REGISTRY_PLACES{{
    {HKEY_LOCAL_MACHINE, L"SOFTWARE\\WOW6432Node\\Microsoft\\EdgeUpdate"},
    {HKEY_LOCAL_MACHINE, L"SOFTWARE\\Microsoft\\EdgeUpdate"},
    {HKEY_CURRENT_USER, L"Software\\Microsoft\\EdgeUpdate"},
}};

// Where the registry names either the version folder or its EBWebView folder.
constexpr std::array<std::wstring_view, 2> RUNTIME_DLL_PLACES{
    L"\\EBWebView\\x64\\EmbeddedBrowserWebView.dll",
    L"\\x64\\EmbeddedBrowserWebView.dll",
};

// Any failure gives an empty string, which callers treat as an absent value, including a value too
// long for the 1024-character buffer.
std::wstring registry_text(HKEY root, const std::wstring& key, const wchar_t* name) {
    wchar_t value[1024];
    // RegGetValueW takes and returns the size in bytes, hence sizeof rather than the element
    // count.
    DWORD size = sizeof value;
    if (RegGetValueW(root, key.c_str(), name, RRF_RT_REG_SZ, nullptr, value, &size) !=
        ERROR_SUCCESS)
        return {};
    return value;
}

// WebView2Loader.dll beside the executable, by its full path (never a search of the DLL path).
std::optional<std::wstring> loader_beside_executable() {
    const auto executable = executable_path();
    if (!executable)
        return std::nullopt;
    const auto folder = parent_path(executable.value());
    if (!folder)
        return std::nullopt;
    return join_path(*folder, "WebView2Loader.dll").native();
}

// The four numbers of a version text such as "120.0.2210.91" or "120.0.2210.91 beta".
std::optional<std::array<unsigned long, 4>> version_numbers(std::string_view text) {
    // Missing parts fail. "120.0" fails at the second dot because the text ends there.
    // "120.0.2210.91.5" fails at the trailing check because a fifth dot is neither the end nor a
    // space. A number too large for unsigned long fails through from_chars' error.
    std::array<unsigned long, 4> numbers{};
    const char* at = text.data();
    const char* const end = text.data() + text.size();
    for (std::size_t i = 0; i < numbers.size(); ++i) {
        if (i > 0) {
            if (at == end || *at != '.')
                return std::nullopt;
            ++at;
        }
        const auto [next, error] = std::from_chars(at, end, numbers[i]);
        if (error != std::errc() || next == at)
            return std::nullopt;
        at = next;
    }
    // Only a space may follow the fourth number, so "120.0.2210.91 beta" passes with its suffix
    // ignored.
    if (at != end && *at != ' ')
        return std::nullopt;
    return numbers;
}

// The version that the loader reports for the runtime it would start.
Result<std::string, std::string> loader_runtime_version(HMODULE loader) {
    const auto entry = reinterpret_cast<GetAvailableBrowserVersion>(reinterpret_cast<void*>(
        GetProcAddress(loader, "GetAvailableCoreWebView2BrowserVersionString")));
    if (entry == nullptr)
        return Err{std::string("WebView2Loader.dll beside the executable has no "
                               "GetAvailableCoreWebView2BrowserVersionString")};
    win32::CoText text;
    // A null browser folder lets the loader run its own search. A success HRESULT with an empty
    // version is still treated as a failure.
    const HRESULT result = entry(nullptr, &text.text);
    std::string version = text.utf8();
    if (FAILED(result) || version.empty())
        return Err{"the WebView2 runtime's version cannot be read: " + win32::hresult_text(result)};
    return version;
}

// An installed runtime: its EmbeddedBrowserWebView.dll and its version.
struct InstalledRuntime {
    std::wstring dll;
    std::wstring version;
    bool listed = false; // some place names a runtime, whether or not its DLL is there
};

// A directory at the path does not count, so only the DLL file itself satisfies the search.
bool file_exists(const std::wstring& path) {
    const DWORD attributes = GetFileAttributesW(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
}

// The folder ("...\EdgeWebView\Application\<version>") that a place names for its runtime.
std::optional<std::wstring> runtime_folder(const RegistryPlace& place,
                                           const std::wstring& version) {
    // The ClientState EBWebView value wins when present. Otherwise the folder is built from
    // ProgramFiles(x86) and the version read from Clients.
    const std::wstring located = registry_text(
        place.root, std::wstring(place.base) + L"\\ClientState\\" + std::wstring(RUNTIME_CLIENT),
        L"EBWebView");
    if (!located.empty())
        return located;
    wchar_t program_files[MAX_PATH];
    const DWORD length = GetEnvironmentVariableW(L"ProgramFiles(x86)", program_files, MAX_PATH);
    // GetEnvironmentVariableW returns 0 when the variable is unset, and the needed size (at least
    // MAX_PATH) when the buffer is too small.
    if (length == 0 || length >= MAX_PATH)
        return std::nullopt;
    return std::wstring(program_files, length) + L"\\Microsoft\\EdgeWebView\\Application\\" +
           version;
}

// The first place whose runtime is there: a place without a version ("0.0.0.0" once
// uninstalled) or without the DLL is passed over for the next.
InstalledRuntime installed_runtime() {
    // listed is set before the folder and DLL checks. The caller can then tell "not installed"
    // apart from "installed but its DLL is missing".
    InstalledRuntime found;
    for (const RegistryPlace& place : REGISTRY_PLACES) {
        const std::wstring version = registry_text(
            place.root, std::wstring(place.base) + L"\\Clients\\" + std::wstring(RUNTIME_CLIENT),
            L"pv");
        if (version.empty() || version == L"0.0.0.0")
            continue;
        found.listed = true;
        const auto folder = runtime_folder(place, version);
        if (!folder)
            continue;
        // Each candidate folder is tried with both suffixes, because the registry may name either
        // the version folder or its EBWebView folder.
        for (const std::wstring_view below : RUNTIME_DLL_PLACES) {
            std::wstring dll = *folder + std::wstring(below);
            if (file_exists(dll)) {
                found.dll = std::move(dll);
                found.version = version;
                return found;
            }
        }
    }
    return found;
}

} // namespace

HRESULT EnvironmentFactory::create(const std::wstring& user_data_folder,
                                   IEnvironmentCompletedHandler* handler) const {
    // An empty user data folder is passed as null, leaving the choice of folder to the runtime.
    const wchar_t* folder = user_data_folder.empty() ? nullptr : user_data_folder.c_str();
    if (loader_entry != nullptr)
        return loader_entry(nullptr, folder, nullptr, handler);
    // Kind 0: an installed runtime, shared with other programs.
    return runtime_entry(true, 0, folder, nullptr, handler);
}

Result<EnvironmentFactory, std::string> find_webview2_runtime() {
    EnvironmentFactory factory;
    const auto loader_path = loader_beside_executable();
    // A missing path or a failed load falls through to the registry search. Once the loader is
    // loaded, a missing export is an error and not a fallback. The module is never freed, so the
    // resolved entry points stay valid.
    if (HMODULE loader = loader_path ? LoadLibraryW(loader_path->c_str()) : nullptr) {
        factory.loader_entry =
            reinterpret_cast<CreateEnvironmentWithOptions>(reinterpret_cast<void*>(
                GetProcAddress(loader, "CreateCoreWebView2EnvironmentWithOptions")));
        if (factory.loader_entry == nullptr)
            return Err{std::string("WebView2Loader.dll beside the executable has no "
                                   "CreateCoreWebView2EnvironmentWithOptions")};
        auto version = loader_runtime_version(loader);
        if (!version)
            return Err{std::move(version).error()};
        factory.version = std::move(version).value();
        return factory;
    }
    const InstalledRuntime installed = installed_runtime();
    if (!installed.listed)
        return Err{std::string("the WebView2 runtime is not installed (no EdgeUpdate registry "
                               "entry, no WebView2Loader.dll beside the executable)")};
    // An empty dll means some place listed a runtime but no candidate DLL was found. This gives
    // the same error as a failed load.
    HMODULE runtime = installed.dll.empty() ? nullptr : LoadLibraryW(installed.dll.c_str());
    if (runtime == nullptr)
        return Err{std::string("the WebView2 runtime's EmbeddedBrowserWebView.dll cannot be "
                               "loaded")};
    factory.runtime_entry = reinterpret_cast<CreateEnvironmentInternal>(reinterpret_cast<void*>(
        GetProcAddress(runtime, "CreateWebViewEnvironmentWithOptionsInternal")));
    if (factory.runtime_entry == nullptr)
        return Err{std::string("the WebView2 runtime's EmbeddedBrowserWebView.dll has no "
                               "environment entry")};
    // The registry version is wide text, narrowed so that both paths report version as
    // std::string.
    factory.version = win32::narrow(installed.version);
    return factory;
}

Status<std::string> check_runtime_version(std::string_view version) {
    const auto found = version_numbers(version);
    const auto oldest = version_numbers(OLDEST_RUNTIME_VERSION);
    if (found && oldest && *found >= *oldest)
        return Unit{};
    // An unparsable reported version gets its own message. Any other failure means the parsed
    // version is older.
    if (!found)
        return Err{"the WebView2 runtime reports the version \"" + std::string(version) +
                   "\", which cannot be compared with " + std::string(OLDEST_RUNTIME_VERSION)};
    return Err{"the WebView2 runtime " + std::string(version) + " is older than " +
               std::string(OLDEST_RUNTIME_VERSION) +
               ", the oldest that has every interface the shell calls"};
}

} // namespace varnek::webview2
