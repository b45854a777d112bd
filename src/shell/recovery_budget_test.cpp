#include "src/shell/recovery_budget.hpp"

#include <gtest/gtest.h>

namespace varnek {
namespace {

using namespace std::chrono_literals;

TEST(RecoveryBudget, AllowsThreeWithinAMinuteThenRefusesUntilTheOldestHasAged) {
    RecoveryBudget budget;
    const RecoveryBudget::Clock::time_point start{};
    EXPECT_TRUE(budget.take(start));
    EXPECT_TRUE(budget.take(start + 10s));
    EXPECT_TRUE(budget.take(start + 20s));
    EXPECT_FALSE(budget.take(start + 59s));
    // The refusal counts for nothing: at 60 s the first has aged out and one more is allowed.
    EXPECT_TRUE(budget.take(start + 60s));
    EXPECT_FALSE(budget.take(start + 69s));
    EXPECT_TRUE(budget.take(start + 70s));
}

TEST(RecoveryBudget, SpacedRecoveriesNeverRunOut) {
    RecoveryBudget budget;
    const RecoveryBudget::Clock::time_point start{};
    for (int i = 0; i < 20; ++i)
        EXPECT_TRUE(budget.take(start + i * 21s)) << i;
}

} // namespace
} // namespace varnek
