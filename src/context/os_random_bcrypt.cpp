/*
 * Fills a buffer through the Windows system-preferred random generator, ending the program with
 * the system error on failure.
 */
#include "platform/os/system_error.hpp"
#include "src/context/os_random.hpp"
#include "src/failure/failure.hpp"
#include "src/failure/fatal_sites.hpp"

#include <windows.h>
// bcrypt.h needs the types of windows.h.
#include <bcrypt.h>

namespace varnek {

void fill_os_random(std::span<std::uint8_t> buffer) {
    const NTSTATUS status = BCryptGenRandom(
        nullptr, buffer.data(), static_cast<ULONG>(buffer.size()), BCRYPT_USE_SYSTEM_PREFERRED_RNG);
    // A negative NTSTATUS marks failure; the status is handed on as a signed 32-bit code.
    if (status < 0)
        fail_with_message("failed to generate random keys",
                          system_error_from_code(static_cast<std::int32_t>(status)),
                          CONTEXT_SOURCE_LOCATION);
}

} // namespace varnek
