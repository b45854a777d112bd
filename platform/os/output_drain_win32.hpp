#pragma once

// The reader of a released child's output: a thread that owns one of the launcher's pipe ends.

#include <windows.h>

namespace varnek {

// Reads and discards whatever arrives on the pipe end until every writer has closed it, then
// closes it. Anonymous pipes cannot be waited on together, so each end has a thread of its own.
// False, with the handle closed, when no thread could be started; a null handle is closed at once.
bool start_output_drain(HANDLE pipe) noexcept;

} // namespace varnek
