#pragma once

// The quoting of one argument in a Windows command line. Pure text work, so that it is built and
// checked on every platform, not only where processes are started with it.

#include <string>

namespace varnek {

// Appends one argument by the rules with which a started program splits its command line:
// quoted only when it holds a blank or a tab (or is empty); backslashes count only before a
// quotation mark.
void append_argument(std::wstring& line, const std::wstring& argument);

} // namespace varnek
