#pragma once

// UTF-8 <-> UTF-16 conversion for the Win32 code of platform/ (the OS layer and the shell).

#include <string>
#include <string_view>

namespace varnek::win32 {

// Invalid UTF-8 becomes U+FFFD.
std::wstring widen(std::string_view utf8);
// True when every surrogate is paired, so that the text converts without loss.
bool well_formed_utf16(std::wstring_view utf16);
// Unpaired surrogates become U+FFFD.
std::string narrow(std::wstring_view utf16);

} // namespace varnek::win32
