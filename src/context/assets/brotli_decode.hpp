#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace varnek {

// The decoded bytes of a complete Brotli stream; none when the stream is malformed or truncated.
std::optional<std::vector<std::uint8_t>> brotli_decode(std::span<const std::uint8_t> stored);

} // namespace varnek
