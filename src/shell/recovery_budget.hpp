#pragma once

// How often a window's web view is brought back after its web process ended: a page that kills
// its web process at every load must not keep the machine busy restarting it, so at most
// RECOVERY_LIMIT recoveries fall within any RECOVERY_PERIOD; past that the window stays as it is.

#include <array>
#include <chrono>
#include <cstddef>

namespace varnek {

inline constexpr std::size_t RECOVERY_LIMIT = 3;
inline constexpr std::chrono::seconds RECOVERY_PERIOD{60};

class RecoveryBudget {
public:
    using Clock = std::chrono::steady_clock;

    // True, and the recovery counted, when fewer than RECOVERY_LIMIT fell within the period
    // that ends at `now`.
    bool take(Clock::time_point now) {
        std::size_t within = 0;
        for (std::size_t i = 0; i < used_; ++i)
            if (now - recent_[i] < RECOVERY_PERIOD)
                recent_[within++] = recent_[i];
        used_ = within;
        if (used_ == RECOVERY_LIMIT)
            return false;
        recent_[used_++] = now;
        return true;
    }

private:
    std::array<Clock::time_point, RECOVERY_LIMIT> recent_{};
    std::size_t used_ = 0;
};

} // namespace varnek
