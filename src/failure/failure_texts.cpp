#include "src/failure/failure.hpp"

namespace varnek {

const std::string_view MISSING_VALUE_TEXT = "a required value was absent";
const std::string_view UNEXPECTED_ERROR_TEXT = "a result held an error where success was required";
const std::string_view BACKTRACE_HINT_TEXT =
    "note: run with `VARNEK_BACKTRACE=1` environment variable to display a backtrace";

} // namespace varnek
