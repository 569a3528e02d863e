/*
 * Replaces control characters in a text by a visible mark, or tells whether there are any. Both
 * functions walk the bytes with the same two tests, one for single-byte controls and one for
 * two-byte pairs, so their answers agree; a new kind of control character has to be added to both.
 */
#include "base/printable_text.h"

namespace velkora {
namespace {

// Takes an unsigned char because a signed one would make bytes from 0x80 up negative, and they
// would all pass the "below 0x20" test.
bool isC0OrDelete(unsigned char c) { return c < 0x20 || c == 0x7F; }

// The two-byte UTF-8 form of a C1 control at text[i].
bool isC1At(std::string_view text, size_t i) {
  // The length test comes first, so a lone 0xC2 at the end of the text is not a match and is kept.
  // 0xC2 0xA0 is not a match either, as its second byte lies above 0x9F.
  return i + 1 < text.size() && static_cast<unsigned char>(text[i]) == 0xC2 &&
         static_cast<unsigned char>(text[i + 1]) >= 0x80 && static_cast<unsigned char>(text[i + 1]) <= 0x9F;
}

}  // namespace

std::string printableText(std::string_view text) {
  std::string shown;
  // Enough for any input, since the result is never longer than the text: a byte gives one
  // character and a C1 pair shrinks to one.
  shown.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    if (isC0OrDelete(static_cast<unsigned char>(text[i]))) {
      shown += kControlMark;
    } else if (isC1At(text, i)) {
      shown += kControlMark;
      // Steps over the pair's second byte, which would otherwise be copied on its own. The bytes
      // 'A' 0xC2 0x85 'B' become "A?B".
      ++i;
    } else {
      shown += text[i];
    }
  }
  return shown;
}

bool isPrintableText(std::string_view text) {
  for (size_t i = 0; i < text.size(); ++i) {
    // Returns at the first match, so there is no second byte to skip as in printableText.
    if (isC0OrDelete(static_cast<unsigned char>(text[i])) || isC1At(text, i)) return false;
  }
  return true;
}

}  // namespace velkora
