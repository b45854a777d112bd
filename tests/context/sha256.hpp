#pragma once

// A small SHA-256 for test support (FIPS 180-4), so context-dump needs no crypto library.

#include <cstdint>
#include <span>
#include <string>

namespace varnek {

// Lower-case hex of the digest.
std::string sha256_hex(std::span<const std::uint8_t> bytes);

} // namespace varnek
