/*
 * Defines the fixed texts declared in failure.hpp; the tests compare reports with them word for
 * word.
 */
#include "src/failure/failure.hpp"

namespace varnek {

const std::string_view MISSING_VALUE_TEXT = "a required value was absent";
const std::string_view UNEXPECTED_ERROR_TEXT = "a result held an error where success was required";
const std::string_view BACKTRACE_HINT_TEXT =
    "note: set VARNEK_BACKTRACE=1 in the environment to see where the failing thread was";

} // namespace varnek
