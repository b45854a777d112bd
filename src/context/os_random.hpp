#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

namespace varnek {

// Fills the buffer from the operating system's random generator; the only system call of the
// hash seeds, so each platform supplies its own file. Exhausted entropy sources are fatal.
void fill_os_random(std::span<std::uint8_t> buffer);

} // namespace varnek
