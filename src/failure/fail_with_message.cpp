#include "platform/base/fatal_unwind.hpp"
#include "src/failure/failure.hpp"
#include "src/failure/report.hpp"

namespace varnek {

void fail_with_message(std::string_view message, const SourceLocation& location) {
    write_failure_report(message, location);
    // Unwinds to the thread's outermost frame, releasing what each frame owns on the way.
    throw FatalUnwind{};
}

} // namespace varnek
