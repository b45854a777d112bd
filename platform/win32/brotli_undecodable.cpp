// The Windows build without a Brotli library: every stored asset counts as undecodable.

#include "src/context/assets/brotli_decode.hpp"

namespace varnek {

std::optional<std::vector<std::uint8_t>> brotli_decode(std::span<const std::uint8_t>) {
    return std::nullopt;
}

} // namespace varnek
