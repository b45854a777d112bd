#pragma once

// The shell's windows by label, each with the labels of the web views it holds.

#include "src/shell/backend.hpp"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace varnek {

struct WindowRecord {
    std::string label;
    BackendWindowId id = 0;
    std::vector<std::string> webview_labels;
};

class WindowRegistry {
public:
    // False when a window of that label already exists.
    bool add(WindowRecord record);
    void remove(BackendWindowId id);
    const WindowRecord* find(BackendWindowId id) const;
    // The window holding a web view of that label, when it is a plain web-view window: every
    // web view on it carries the window's own label.
    const WindowRecord* find_webview_window(std::string_view label) const;

private:
    std::vector<WindowRecord> windows_;
};

} // namespace varnek
