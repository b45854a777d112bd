#pragma once

// What the setup hook reaches through the built application: its windows by label.

#include "platform/base/result.hpp"
#include "platform/url/url.hpp"
#include "src/shell/backend.hpp"
#include "src/shell/shell_error.hpp"

#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace varnek {

class ShellRuntime;

// The built application as the setup hook sees it.
class ShellApp {
public:
    explicit ShellApp(ShellRuntime& runtime) noexcept : runtime_(runtime) {}
    ShellRuntime& runtime() const noexcept { return runtime_; }

private:
    ShellRuntime& runtime_;
};

// A web-view window. It may be kept and used from any thread.
class ShellWindow {
public:
    ShellWindow(std::shared_ptr<ShellBackend> backend, BackendWindowId id, std::string label)
        : backend_(std::move(backend)), id_(id), label_(std::move(label)) {}

    std::string_view label() const noexcept { return label_; }

private:
    friend Status<ShellError> navigate_shell_window(ShellWindow& window, const ParsedUrl& url);

    std::shared_ptr<ShellBackend> backend_;
    BackendWindowId id_;
    std::string label_;
};

// The window whose web view carries the label, when it is a plain web-view window.
std::optional<ShellWindow> find_shell_window(ShellApp& app, std::string_view label);

// On the UI thread the web view is asked to load the address at once; from another thread the
// request is posted to the event loop, and fails only when the loop takes no more requests.
Status<ShellError> navigate_shell_window(ShellWindow& window, const ParsedUrl& url);

} // namespace varnek
