#pragma once

#include <cstdint>
#include <span>
#include <variant>
#include <vector>

namespace varnek {

// A raw image: RGBA, 8 bits per channel, rows top to bottom, each row left to right.
// The pixels are either borrowed from constant data or owned.
struct IconImage {
    std::variant<std::span<const std::uint8_t>, std::vector<std::uint8_t>> pixels{};
    std::uint32_t width = 0;
    std::uint32_t height = 0;

    std::span<const std::uint8_t> bytes() const noexcept {
        if (const auto* borrowed = std::get_if<std::span<const std::uint8_t>>(&pixels))
            return *borrowed;
        return std::get<std::vector<std::uint8_t>>(pixels);
    }
};

} // namespace varnek
