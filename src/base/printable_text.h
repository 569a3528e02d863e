#pragma once
// Text that comes from outside the program (a name stored in the parameter
// or a profile file, a file name, a string of a FIT file) is shown through
// printableText: every control character in it is replaced by a visible '?',
// so such a text can neither break a report line nor send a terminal
// sequence. Control characters are the C0 codes (0x00..0x1F, tab and line
// break included), DEL (0x7F) and the C1 codes as UTF-8 writes them (0xC2
// 0x80..0x9F, one '?' for the pair). Every other byte stays as it is.

#include <string>
#include <string_view>

namespace velkora {

inline constexpr char kControlMark = '?';

std::string printableText(std::string_view text);

// True when printableText would change nothing.
bool isPrintableText(std::string_view text);

}  // namespace velkora
