// For a build without a Brotli library: no stored asset can be decoded, so every lookup that
// would need one answers none. The program's own asset table is empty and never gets here.

#include "src/context/assets/brotli_decode.hpp"

namespace varnek {

std::optional<std::vector<std::uint8_t>> brotli_decode(std::span<const std::uint8_t>) {
    return std::nullopt;
}

} // namespace varnek
