/*
 * Replays timelines of hang reports and resets against HangWatch, each case on a fresh watch whose
 * clock starts at zero, and expects report() to return true exactly at the moments marked Reloads
 * and false at every other report.
 */
#include "src/shell/hang_watch.hpp"

#include <gtest/gtest.h>
#include <string_view>
#include <vector>

namespace varnek {
namespace {

// Reloads is a report expected to return true; Reset calls reset() and has no result to check.
enum class Step { Report, Reloads, Reset };

struct Moment {
    int at; // seconds
    Step step;
};

// Reports at every `step` seconds from `from` to `to`, the last one expected to reload.
std::vector<Moment> spell(int from, int to, int step = 5) {
    std::vector<Moment> moments;
    // For spell(0, 30): reports at 0, 5, 10, 15, 20 and 25, then the reload expected at 30, which
    // is exactly HANG_RELOAD_AFTER after the first report.
    for (int at = from; at < to; at += step)
        moments.push_back({at, Step::Report});
    moments.push_back({to, Step::Reloads});
    return moments;
}

// Joins two timelines, so that a case can follow one spell with another; the second part's times
// are written later than the first's.
std::vector<Moment> operator+(std::vector<Moment> first, const std::vector<Moment>& then) {
    first.insert(first.end(), then.begin(), then.end());
    return first;
}

TEST(HangWatch, ReloadsOnlyAPageThatStaysUnresponsive) {
    const struct {
        std::string_view name;
        std::vector<Moment> moments;
    } cases[] = {
        {"one report", {{0, Step::Report}}},
        {"quick reports", {{0, Step::Report}, {1, Step::Report}, {2, Step::Report}}},
        {"reports every 5 s for 30 s", spell(0, 30)},
        {"the count starts again after a reload", spell(0, 30) + spell(35, 65)},
        {"a gap of 15 s still continues", spell(0, 30, 15)},
        {"a longer gap starts a new count",
         std::vector<Moment>{
             {0, Step::Report}, {10, Step::Report}, {26, Step::Report}, {40, Step::Report}} +
             spell(45, 56, 11)},
        {"an ended renderer's reports no longer count",
         std::vector<Moment>{
             {0, Step::Report}, {10, Step::Report}, {20, Step::Report}, {25, Step::Reset}} +
             spell(30, 60)},
    };
    // In "a longer gap", 26 comes 16 s after 10, so the count starts again at 26, and the reload
    // falls at 56, 30 s later; 40 and 45 are only 14 and 5 s apart.
    for (const auto& c : cases) {
        HangWatch watch;
        const HangWatch::Clock::time_point start{};
        for (const Moment& moment : c.moments) {
            const auto now = start + std::chrono::seconds(moment.at);
            // A reset is not a report, so nothing is expected of it; after the reset at 25, the
            // next count starts at 30 and reloads at 60.
            if (moment.step == Step::Reset)
                watch.reset();
            else
                EXPECT_EQ(watch.report(now), moment.step == Step::Reloads)
                    << c.name << " at " << moment.at << " s";
        }
    }
}

} // namespace
} // namespace varnek
