/*
 * Centres a window in a work area one axis at a time: each axis gets its start and length on its
 * own, and the two spans are joined into one rectangle.
 */
#include "src/shell/window_placement.hpp"

#include <algorithm>

namespace varnek {
namespace {

struct Span {
    std::int32_t start;
    std::int32_t length;
};

Span placed_on_axis(std::int32_t work_start, std::int32_t work_length, std::int32_t length,
                    std::int32_t minimum) {
    // Integer division puts an odd leftover pixel after the window: (101 - 50) / 2 = 25.
    if (length <= work_length)
        return {work_start + (work_length - length) / 2, length};
    // Too long: starts at the work area; e.g. length 839 in 728 with minimum 639 gives 728, with
    // minimum 900 gives 900.
    return {work_start, std::max(work_length, minimum)};
}

} // namespace

PixelRect centred_placement(const PixelRect& work_area, PixelSize size, PixelSize minimum) {
    const Span x = placed_on_axis(work_area.x, work_area.width, size.width, minimum.width);
    const Span y = placed_on_axis(work_area.y, work_area.height, size.height, minimum.height);
    return {x.start, y.start, x.length, y.length};
}

} // namespace varnek
