/*
 * Drives run_shell_on with a fake backend that writes each request it gets into a text log and
 * runs its event loop at once on the calling thread. Windows, the asset table and the setup hook
 * all report into that one log, so a test checks the whole start-up order against a single
 * expected list. The fake loop calls loop_started, then an optional test callback that can send
 * page calls or close windows. It then runs posted tasks once and refuses further posts, which
 * lets tests tell loop-thread work from requests made after the loop ended.
 */
#include "platform/base/fatal_unwind.hpp"
#include "platform/shell/shell_app.hpp"
#include "platform/shell/shell_runtime.hpp"

#include <gtest/gtest.h>
#include <set>
#include <thread>

namespace varnek {
namespace {

// A backend that writes down what the shell asks of it and runs its "loop" at once.
class FakeBackend final : public ShellBackend {
public:
    // Shared log: the asset table and the setup hooks write into this same vector, so the order
    // between backend calls, asset preparation and the hook shows up in one list.
    std::vector<std::string> log;
    std::vector<std::pair<PageCallId, PageReply>> replies;
    // Makes open fail before it records the loop thread or starts accepting posts.
    bool display_missing = false;
    // Makes create_window fail for any spec without adding a log line or using a window id.
    bool window_fails = false;
    // Runs inside run after loop_started, on the thread that called open, so on_loop_thread is
    // true inside it.
    std::function<void(BackendEvents&)> while_running;

    Status<ShellError> open() override {
        log.push_back("open");
        if (display_missing)
            return Err{shell_errors::Display{"cannot open display: :99"}};
        // open and run both execute on the test's own thread, so that thread counts as the loop
        // thread from here on; a separately started std::thread does not.
        loop_thread_ = std::this_thread::get_id();
        accepting_ = true;
        return Unit{};
    }
    std::optional<Path> user_data_folder() const override { return Path("/data"); }
    std::string_view page_transport() const override { return "TRANSPORT"; }
    Result<BackendWindowId, ShellError> create_window(const WindowSpec& spec) override {
        if (window_fails)
            return Err{shell_errors::WindowCreation{spec.label, "no GPU"}};
        log.push_back("create " + spec.label + " \"" + spec.title + "\" " + size(spec) +
                      (spec.center ? " centred " : " ") + spec.data_directory.string() +
                      (spec.icon ? " icon" : ""));
        // Ids start at 1 and rise by one per created window, so main, the first window created, is
        // id 1, which the closing test relies on.
        open_windows_.insert(next_id_);
        return next_id_++;
    }
    void inject_script(BackendWindowId, std::string_view script) override {
        // Sorts injected scripts by whether they mention __UMBRAL_INTERNALS__ as an assignment or
        // as a quoted name; only that distinction reaches the log.
        log.push_back(script.find("__UMBRAL_INTERNALS__ = ") != std::string_view::npos ||
                              script.find("\"__UMBRAL_INTERNALS__\"") != std::string_view::npos
                          ? "inject bridge"
                          : "inject script");
    }
    bool navigate(BackendWindowId id, std::string_view url) override {
        // A window removed by close makes navigate return false and log nothing.
        if (!open_windows_.contains(id))
            return false;
        log.push_back("navigate " + std::string(url));
        return true;
    }
    void reply(PageCallId call, PageReply reply) override {
        replies.emplace_back(call, std::move(reply));
    }
    void run(BackendEvents& events) override {
        log.push_back("run");
        events.loop_started();
        if (while_running)
            while_running(events);
        // std::exchange empties the queue before running it, so each task posted before this point
        // runs once, in posting order. Afterwards accepting_ is cleared and post refuses.
        for (auto& task : std::exchange(posted_, {}))
            task();
        accepting_ = false;
    }
    bool on_loop_thread() const override { return std::this_thread::get_id() == loop_thread_; }
    // Callable from any thread: the mutex guards the queue. Once run has finished, accepting_ is
    // false, so the task is dropped and false is returned.
    bool post(std::function<void()> task) override {
        std::lock_guard lock(post_lock_);
        if (!accepting_)
            return false;
        posted_.push_back(std::move(task));
        return true;
    }
    // Test helper outside the backend interface. It forgets the window first, so a later navigate
    // to it returns false, and then tells the shell through window_closed.
    void close(BackendWindowId id, BackendEvents& events) {
        open_windows_.erase(id);
        events.window_closed(id);
    }

private:
    // Sizes are cast to int before printing, and a missing minimum prints as 0.
    static std::string size(const WindowSpec& spec) {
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

// Writes "prepare assets" into the backend's log when the shell prepares assets. It holds no
// assets, so every lookup and listing comes back empty.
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

// Pixel bytes for the 1x1 window icon. The context's span refers to this array, which lives for
// the whole program.
const std::uint8_t ICON_PIXELS[4] = {1, 2, 3, 4};

// Builds a context like the program's: a "main" window with full size settings and a "later"
// window with create=false, which must never be created. The data directory in the log,
// /data/com.varnek.app, joins user_data_folder with this identifier. The permission authority is
// built from two empty lists, and the page-call test expects its command to be refused.
AppContext program_like_context(FakeBackend& backend) {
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
    later.create = false;
    context.config.app_settings.windows.push_back(std::move(later));
    context.config.build_settings.frontend_location =
        FrontendUrl{parse_url("c:/varnek-build/varnek-ui").value()};
    context.window_icon = IconImage{std::span<const std::uint8_t>(ICON_PIXELS), 1, 1};
    context.permission_authority = new_permission_authority({}, {});
    context.assets = std::make_unique<RecordingAssets>(backend.log);
    return context;
}

// What the hooks below saw; a hook captures nothing, so it reports through these.
std::vector<std::string>* hook_log = nullptr;
// Keeps the main window after the hook returns, so while_running callbacks can navigate it; it is
// reset around every test and case.
std::optional<ShellWindow> kept_window;

// Looks up both windows. "later" has create=false, so the expected logs never contain "hook found
// later".
Status<SetupError> recording_hook(ShellApp& app) {
    kept_window = find_shell_window(app, "main");
    hook_log->push_back(kept_window ? "hook found main" : "hook found nothing");
    if (find_shell_window(app, "later"))
        hook_log->push_back("hook found later");
    return Unit{};
}

Status<SetupError> failing_hook(ShellApp&) {
    return Err{SetupError{"boom"}};
}

class ShellRun : public ::testing::Test {
protected:
    // Gives each test a fresh backend. The table tests call SetUp again per case, so each case
    // starts with an empty log and no kept window.
    void SetUp() override {
        backend = std::make_shared<FakeBackend>();
        hook_log = &backend->log;
        kept_window.reset();
    }
    void TearDown() override {
        kept_window.reset();
        hook_log = nullptr;
    }
    // Each run gets a new context whose assets log into the current backend. A returned error
    // means the run failed before setup; setup failures throw instead.
    std::optional<ShellError> run(ShellBuilder builder) {
        return run_shell_on(backend, std::move(builder), program_like_context(*backend));
    }
    // Registers the four plugins the program uses and then the hook, which is recording_hook
    // unless a test passes another.
    static ShellBuilder program_builder(SetupHook hook = recording_hook) {
        ShellBuilder builder = new_shell_builder();
        for (Plugin plugin : {create_shell_plugin(), create_dialog_plugin(), create_fs_plugin(),
                              create_http_plugin()})
            builder = register_plugin(std::move(builder), std::move(plugin));
        return set_setup_hook(std::move(builder), hook);
    }

    std::shared_ptr<FakeBackend> backend;
};

TEST_F(ShellRun, CreatesTheWindowsThenPreparesAssetsThenCallsTheHookOnce) {
    EXPECT_FALSE(run(program_builder()).has_value());
    // open and run come before any window, so windows are created only once the loop has started.
    // The bridge is injected before the plugin script and before navigation, and the hook sees
    // main only after assets are prepared.
    const std::vector<std::string> expected = {
        "open",
        "run",
        "create main \"Varnek\" 1280x800 min 1024x600 centred /data/com.varnek.app icon",
        "inject bridge",
        "inject script", // the "shell" plugin's link script
        "navigate c:/varnek-build/varnek-ui",
        "prepare assets",
        "hook found main",
    };
    EXPECT_EQ(backend->log, expected);
}

TEST_F(ShellRun, DefaultHookDoesNothing) {
    EXPECT_FALSE(run(new_shell_builder()).has_value());
    // With no hook set, nothing follows asset preparation in the log.
    EXPECT_EQ(backend->log.back(), "prepare assets");
}

TEST_F(ShellRun, BuildFailuresComeBackBeforeAnyWindow) {
    struct Case {
        const char* name;
        bool display_missing;
        Plugin extra;
        std::string error;
    };
    // A copy of the dialog plugin with a new name and an initializer that always fails.
    Plugin refusing = create_dialog_plugin();
    refusing.name = "refusing";
    refusing.initialize = [](const PluginSetup&) -> Status<ShellError> {
        return Err{shell_errors::PluginInitialization{"refusing", "no"}};
    };
    // An otherwise empty plugin named "window", which is refused because the name belongs to the
    // shell's own plugins, as the expected text says.
    Plugin reserved;
    reserved.name = "window";
    const Case cases[] = {
        {"display", true, create_http_plugin(), R"(Display("cannot open display: :99"))"},
        {"initialiser", false, refusing, R"(PluginInitialization("refusing", "no"))"},
        {"reserved name", false, reserved,
         R"(PluginInitialization("window", "the name belongs to one of the shell's own plugins"))"},
    };
    for (const Case& c : cases) {
        SetUp();
        backend->display_missing = c.display_missing;
        const auto error = run(register_plugin(program_builder(), c.extra));
        ASSERT_TRUE(error.has_value()) << c.name;
        EXPECT_EQ(shell_error_text(*error), c.error) << c.name;
        // Only "open" appears in the log: each failure comes back as a value before run, so no
        // window, script or hook is reached.
        EXPECT_EQ(backend->log, std::vector<std::string>{"open"}) << c.name;
    }
}

TEST_F(ShellRun, SetupFailuresAreFatalWithTheShellsText) {
    struct Case {
        bool window_fails;
        SetupHook hook;
        std::string message;
    };
    const Case cases[] = {
        {false, failing_hook, "Failed to setup app: error encountered during setup hook: boom"},
        {true, recording_hook, "Failed to setup app: failed to create window `main`: no GPU"},
    };
    for (const Case& c : cases) {
        SetUp();
        backend->window_fails = c.window_fails;
        ::testing::internal::CaptureStderr();
        // Setup failures do not come back as a value. run throws FatalUnwind after writing a
        // report to the captured stderr, and in the window case creation fails before the hook is
        // reached.
        EXPECT_THROW(run(program_builder(c.hook)), FatalUnwind);
        const std::string report = ::testing::internal::GetCapturedStderr();
        // The report names the shell runtime source with backslash separators and puts the message
        // on a line of its own.
        EXPECT_NE(report.find(") panicked at platform\\shell\\shell_runtime:"), std::string::npos)
            << report;
        EXPECT_NE(report.find("\n" + c.message + "\n"), std::string::npos) << report;
    }
}

TEST_F(ShellRun, PageCallsAreAnsweredAndClosedWindowsAreGone) {
    // Call 9 from window 1 asks for a window command. The permission authority has no grants, so
    // the reply is a refusal rather than a result.
    backend->while_running = [this](BackendEvents& events) {
        events.page_call(PageCall{9, 1, "http://localhost:3000/",
                                  R"({"command":"plugin:window|set_title","args":{}})"});
        // From another thread, while the loop takes requests: posted, then carried out.
        std::thread([&] {
            EXPECT_TRUE(
                navigate_shell_window(*kept_window, parse_url("http://localhost:3000/a").value())
                    .ok());
        }).join();
    };
    EXPECT_FALSE(run(program_builder()).has_value());
    // join makes sure the navigation is queued before run drains the queue. It therefore runs
    // after this callback and becomes the last log line.
    ASSERT_EQ(backend->replies.size(), 1u);
    EXPECT_EQ(backend->replies[0].first, 9u);
    EXPECT_FALSE(backend->replies[0].second.ok);
    EXPECT_EQ(backend->replies[0].second.text,
              "Command plugin:window|set_title not allowed by ACL");
    EXPECT_EQ(backend->log.back(), "navigate http://localhost:3000/a");

    // The loop has ended: a request from another thread is no longer taken.
    std::thread([&] {
        // After run, accepting_ is false, so the post is refused and the call fails with
        // EventLoopClosed instead of navigating.
        const auto late = navigate_shell_window(*kept_window, parse_url("http://x/").value());
        ASSERT_FALSE(late.ok());
        EXPECT_EQ(shell_error_text(late.error()), "EventLoopClosed");
    }).join();
}

TEST_F(ShellRun, NavigatingAClosedWindowOnTheUiThreadFails) {
    // The callback runs on the loop thread, so navigation is tried directly. Window 1 is main,
    // already forgotten by close, so the call fails with WindowClosed naming the label.
    backend->while_running = [this](BackendEvents& events) {
        backend->close(1, events);
        const auto navigated = navigate_shell_window(*kept_window, parse_url("http://x/").value());
        // ASSERT_FALSE here only returns from the callback; run still finishes normally.
        ASSERT_FALSE(navigated.ok());
        EXPECT_EQ(shell_error_text(navigated.error()), R"(WindowClosed("main"))");
    };
    EXPECT_FALSE(run(program_builder()).has_value());
}

} // namespace
} // namespace varnek
