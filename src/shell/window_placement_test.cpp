#include "src/shell/window_placement.hpp"

#include <gtest/gtest.h>
#include <ostream>
#include <string_view>

namespace varnek {

void PrintTo(const PixelRect& rect, std::ostream* out) {
    *out << "{" << rect.x << ", " << rect.y << ", " << rect.width << " x " << rect.height << "}";
}

namespace {

struct PlacementCase {
    std::string_view name;
    PixelRect work_area;
    PixelSize size;
    PixelSize minimum;
    PixelRect placed;
};

// A work area that does not start at the screen's origin (a task bar on the left and at the
// top) shows that both the centring and the start are taken from the work area.
constexpr PixelRect WORK_AREA{40, 20, 1366, 728};

TEST(CentredPlacement, EachAxisCentredWhereItFitsElseShrunkToTheWorkAreaAtItsStart) {
    const PlacementCase cases[] = {
        {"both fit", WORK_AREA, {1000, 600}, {0, 0}, {223, 84, 1000, 600}},
        // 1280 by 800 at 100 % is about 1296 by 839 outside: taller than the work area of a
        // 1366 by 768 laptop screen.
        {"only the width fits", WORK_AREA, {1296, 839}, {1040, 639}, {75, 20, 1296, 728}},
        {"only the height fits", WORK_AREA, {1500, 600}, {0, 0}, {40, 84, 1366, 600}},
        {"neither fits", WORK_AREA, {1920, 1200}, {1040, 639}, {40, 20, 1366, 728}},
        {"the minimum is larger than the work area",
         WORK_AREA,
         {1920, 1200},
         {1536, 900},
         {40, 20, 1536, 900}},
        {"an axis that fits exactly starts with the work area",
         WORK_AREA,
         {1366, 900},
         {0, 0},
         {40, 20, 1366, 728}},
        {"an odd remainder leaves the extra pixel after the window",
         {0, 0, 101, 101},
         {50, 50},
         {0, 0},
         {25, 25, 50, 50}},
    };
    for (const PlacementCase& c : cases)
        EXPECT_EQ(centred_placement(c.work_area, c.size, c.minimum), c.placed) << c.name;
}

} // namespace
} // namespace varnek
