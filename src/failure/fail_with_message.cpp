#include "platform/base/fatal_unwind.hpp"
#include "src/failure/failure.hpp"
#include "src/failure/report.hpp"

#include <cstdlib>

namespace varnek {

void fail_with_message(std::string_view message, const SourceLocation& location) {
    write_failure_report(message, location);
    // Unwinds to the thread's outermost frame, releasing what each frame owns on the way.
    throw FatalUnwind{};
}

void fail_and_exit(std::string_view message, const SourceLocation& location,
                   ReportContext context) noexcept {
    write_failure_report(message, location, context);
    std::_Exit(FATAL_EXIT_STATUS);
}

} // namespace varnek
