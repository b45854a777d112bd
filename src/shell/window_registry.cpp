/*
 * Keeps the windows in a vector in the order they were added and scans it linearly. Labels are
 * checked for uniqueness only on add, removal goes by backend id, and the web-view lookup accepts
 * only a window on which every web view carries the window's own label.
 */
#include "src/shell/window_registry.hpp"

#include <algorithm>

namespace varnek {

bool WindowRegistry::add(WindowRecord record) {
    const bool taken = std::ranges::any_of(
        windows_, [&](const WindowRecord& held) { return held.label == record.label; });
    if (taken)
        return false;
    windows_.push_back(std::move(record));
    return true;
}

void WindowRegistry::remove(BackendWindowId id) {
    std::erase_if(windows_, [&](const WindowRecord& held) { return held.id == id; });
}

const WindowRecord* WindowRegistry::find(BackendWindowId id) const {
    const auto found = std::ranges::find(windows_, id, &WindowRecord::id);
    return found != windows_.end() ? &*found : nullptr;
}

const WindowRecord* WindowRegistry::find_webview_window(std::string_view label) const {
    for (const WindowRecord& window : windows_) {
        if (std::ranges::find(window.webview_labels, label) == window.webview_labels.end())
            continue;
        const bool plain = std::ranges::all_of(
            window.webview_labels, [&](const std::string& held) { return held == window.label; });
        // The first window that holds the label decides: when it is not plain, the search ends
        // with null and later windows are not tried.
        return plain ? &window : nullptr;
    }
    return nullptr;
}

} // namespace varnek
