/*
 * Formats an exit status as text around its decimal code.
 */
#include "platform/os/process.hpp"

namespace varnek {

std::string exit_status_text(ExitStatus status) {
    return "ExitStatus(ExitStatus(" + std::to_string(status.code) + "))";
}

} // namespace varnek
