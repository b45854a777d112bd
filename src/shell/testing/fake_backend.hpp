/*
 * Stands in for a windowing backend. Every request is appended to log, or to replies and specs,
 * and failures are switched on by public flags. run() calls loop_started, then while_running, then
 * the tasks posted so far, all on the calling thread before it returns. open() marks the opening
 * thread as the loop thread and starts taking posts, and the end of run() stops taking them, so a
 * post from another thread succeeds only in between. program_like_context builds a matching
 * context whose assets log into the same log.
 */
#pragma once

// A recording backend for tests of the shell and of setup hooks: it writes down what the shell
// asks of it and runs its "loop" at once, on the calling thread.

#include "platform/url/url.hpp"
#include "src/context/app_context.hpp"
#include "src/shell/backend.hpp"

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

namespace varnek::shell_testing {

class FakeBackend final : public ShellBackend {
public:
    // Shared by the shell's calls, RecordingAssets and the tests' hooks, so its order is the order
    // of events.
    std::vector<std::string> log;
    std::vector<std::pair<PageCallId, PageReply>> replies;
    std::vector<WindowSpec> specs; // each window's, as create_window was given it
    bool display_missing = false;
    bool window_fails = false;
    bool navigation_refused = false;              // navigate() answers as for a window that is gone
    std::optional<std::string> navigation_reason; // the web view refuses with this reason
    // Called with the shell as its events while the loop runs; it may send page calls, close
    // windows or post.
    std::function<void(BackendEvents&)> while_running;

    Status<ShellError> open() override {
        log.push_back("open");
        if (display_missing)
            return Err{shell_errors::Display{"cannot open display: :99"}};
        // The thread that opens is taken as the loop thread, which on_loop_thread compares
        // against.
        loop_thread_ = std::this_thread::get_id();
        accepting_ = true;
        return Unit{};
    }
    std::optional<Path> user_data_folder() const override { return Path("/data"); }
    std::string_view page_transport() const override { return "TRANSPORT"; }
    Result<BackendWindowId, ShellError> create_window(const WindowSpec& spec) override {
        if (window_fails)
            return Err{shell_errors::WindowCreation{spec.label, "no GPU"}};
        specs.push_back(spec);
        // For program_like_context's main window this reads: create main "Varnek" 1280x800 min
        // 1024x600 centred /data/com.varnek.app icon.
        log.push_back("create " + spec.label + " \"" + spec.title + "\" " + size(spec) +
                      (spec.center ? " centred " : " ") + spec.data_directory.string() +
                      (spec.icon ? " icon" : ""));
        open_windows_.insert(next_id_);
        // Ids start at 1 and increase, so the first window created is 1.
        return next_id_++;
    }
    void inject_script(BackendWindowId, std::string_view script) override {
        // A script naming __UMBRAL_INTERNALS__ in an assignment or as a quoted key is logged as
        // the bridge, and any other as a plain script.
        log.push_back(script.find("__UMBRAL_INTERNALS__ = ") != std::string_view::npos ||
                              script.find("\"__UMBRAL_INTERNALS__\"") != std::string_view::npos
                          ? "inject bridge"
                          : "inject script");
    }
    Status<NavigationRefusal> navigate(BackendWindowId id, std::string_view url) override {
        // A refused or closed window answers this way before navigation_reason is looked at; only
        // a navigation that succeeds is logged.
        if (navigation_refused || !open_windows_.contains(id))
            return Err{NavigationRefusal{true, {}}};
        if (navigation_reason)
            return Err{NavigationRefusal{false, *navigation_reason}};
        log.push_back("navigate " + std::string(url));
        return Unit{};
    }
    void reply(PageCallId call, PageReply reply) override {
        replies.emplace_back(call, std::move(reply));
    }
    void run(BackendEvents& events) override {
        log.push_back("run");
        events.loop_started();
        if (while_running)
            while_running(events);
        // Posted tasks run once, after while_running, on this thread; exchange empties the queue
        // before they run.
        for (auto& task : std::exchange(posted_, {}))
            task();
        // From here on post() returns false.
        accepting_ = false;
    }
    bool on_loop_thread() const override { return std::this_thread::get_id() == loop_thread_; }
    bool post(std::function<void()> task) override {
        // post is called from other threads, hence the lock and the atomic flag.
        std::lock_guard lock(post_lock_);
        if (!accepting_)
            return false;
        posted_.push_back(std::move(task));
        return true;
    }
    // Tests call this to close a window; the id is forgotten before the shell is told, so a
    // navigate made inside window_closed already fails.
    void close(BackendWindowId id, BackendEvents& events) {
        open_windows_.erase(id);
        events.window_closed(id);
    }

private:
    static std::string size(const WindowSpec& spec) {
        // An unset minimum is written as 0.
        return std::to_string(static_cast<int>(spec.width)) + "x" +
               std::to_string(static_cast<int>(spec.height)) + " min " +
               std::to_string(static_cast<int>(spec.min_width.value_or(0))) + "x" +
               std::to_string(static_cast<int>(spec.min_height.value_or(0)));
    }

    std::thread::id loop_thread_;
    std::set<BackendWindowId> open_windows_;
    BackendWindowId next_id_ = 1;
    std::mutex post_lock_;
    std::vector<std::function<void()>> posted_;
    std::atomic<bool> accepting_ = false;
};

class RecordingAssets final : public AssetTable {
public:
    explicit RecordingAssets(std::vector<std::string>& log) : log_(log) {}
    void prepare_assets() override { log_.push_back("prepare assets"); }
    std::optional<std::vector<std::uint8_t>> find_asset(std::string_view) const override {
        return std::nullopt;
    }
    void list_assets(const std::function<void(const AssetEntry&)>&) const override {}
    void csp_hashes_for(std::string_view,
                        const std::function<void(std::string_view)>&) const override {}

private:
    std::vector<std::string>& log_;
};

// Four bytes for the 1x1 icon of program_like_context; specs are expected to refer to this very
// array.
inline constexpr std::uint8_t ICON_PIXELS[4] = {1, 2, 3, 4};

// The program's window "main" and a window "later" that is not created at start, with a
// recording asset table.
inline AppContext program_like_context(FakeBackend& backend) {
    AppContext context;
    context.config.identifier = "com.varnek.app";
    WindowSettings main;
    main.title = "Varnek";
    main.width = 1280;
    main.height = 800;
    main.min_width = 1024;
    main.min_height = 600;
    main.center = true;
    context.config.app_settings.windows.push_back(std::move(main));
    WindowSettings later;
    later.label = "later";
    // Configured but not created at start.
    later.create = false;
    context.config.app_settings.windows.push_back(std::move(later));
    context.config.build_settings.frontend_location =
        FrontendUrl{parse_url("c:/varnek-build/varnek-ui").value()};
    // The span refers to ICON_PIXELS instead of holding bytes of its own.
    context.window_icon = IconImage{std::span<const std::uint8_t>(ICON_PIXELS), 1, 1};
    context.permission_authority = new_permission_authority({}, {});
    // The assets write into the backend's log, so "prepare assets" falls in order with the shell's
    // calls.
    context.assets = std::make_unique<RecordingAssets>(backend.log);
    return context;
}

} // namespace varnek::shell_testing
