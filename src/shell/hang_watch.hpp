#pragma once

// When a web view whose page is busy is reloaded. The runtime reports an unresponsive renderer
// every few seconds for as long as it stays so, and a page busy for a moment (a long script, a
// loaded machine) would lose its state to a reload; so only reports that have gone on for
// HANG_RELOAD_AFTER, none more than HANG_REPORT_GAP after the one before, reload it.

#include <chrono>

namespace varnek {

inline constexpr std::chrono::seconds HANG_RELOAD_AFTER{30};
inline constexpr std::chrono::seconds HANG_REPORT_GAP{15};

class HangWatch {
public:
    using Clock = std::chrono::steady_clock;

    // Counts a report at `now`; true when the page is to be reloaded, which starts a new count.
    bool report(Clock::time_point now) {
        if (!counting_ || now - last_ > HANG_REPORT_GAP) {
            counting_ = true;
            since_ = now;
        }
        last_ = now;
        if (now - since_ < HANG_RELOAD_AFTER)
            return false;
        counting_ = false;
        return true;
    }

    // The renderer ended or the web view was made anew: earlier reports no longer count.
    void reset() { counting_ = false; }

private:
    bool counting_ = false;
    Clock::time_point since_{}; // the first report of the present spell, while counting
    Clock::time_point last_{};
};

} // namespace varnek
