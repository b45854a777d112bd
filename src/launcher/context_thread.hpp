#pragma once

#include "src/context/app_context.hpp"

namespace varnek {

// Runs build_app_context on the context thread and gives its result. When the thread cannot be
// created, or the build ends in a fatal failure, the process ends with FATAL_EXIT_STATUS.
AppContext obtain_app_context();

} // namespace varnek
