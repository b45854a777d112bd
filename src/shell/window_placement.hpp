#pragma once

// Where a centred window goes on its monitor, in physical pixels: shared by the backends whose
// windowing system leaves the placement to the program.

#include <cstdint>

namespace varnek {

struct PixelSize {
    std::int32_t width = 0;
    std::int32_t height = 0;
};

struct PixelRect {
    std::int32_t x = 0;
    std::int32_t y = 0;
    std::int32_t width = 0;
    std::int32_t height = 0;

    friend bool operator==(const PixelRect&, const PixelRect&) = default;
};

// The outer rectangle of a window of `size` centred in `work_area`, axis by axis: an axis that
// fits keeps the size and is centred; one that does not is shrunk to the work area, never below
// `minimum` (0 where none is set), and starts where the work area starts, so that the caption
// and its buttons stay on the screen.
PixelRect centred_placement(const PixelRect& work_area, PixelSize size, PixelSize minimum);

} // namespace varnek
