#pragma once

// The exception that carries a fatal failure from its site to the failing thread's outermost
// frame. The report has been written before it is thrown; catching it only decides how the
// thread ends (see src/failure). Nothing else may throw or catch it.

namespace varnek {

struct FatalUnwind {};

} // namespace varnek
