#include "base/printable_text.h"

#include <gtest/gtest.h>

#include <string>

namespace velkora {
namespace {

using namespace std::string_literals;

TEST(PrintableText, EveryControlCharacterBecomesOneMark) {
  struct Case {
    std::string given;
    std::string shown;
  };
  const Case cases[] = {
      {"ride.fit", "ride.fit"},
      {"", ""},
      {"a\nb\tc\rd", "a?b?c?d"},
      {"\x1b[31mred", "?[31mred"},
      {"nul\0inside"s, "nul?inside"},
      {"del\x7f", "del?"},
      {"\x1f\x20", "? "},
      // C1 controls as UTF-8 writes them (CSI is U+009B): one mark for the pair.
      {"\xc2\x9b"
       "2J",
       "?2J"},
      {"\xc2\x80\xc2\x9f", "??"},
      // Other UTF-8 stays: U+00A0, U+00E9, U+2014, and a lone 0xC2 at the end.
      {"\xc2\xa0\xc3\xa9\xe2\x80\x94", "\xc2\xa0\xc3\xa9\xe2\x80\x94"},
      {"end\xc2", "end\xc2"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(printableText(c.given), c.shown) << c.given;
    EXPECT_EQ(isPrintableText(c.given), c.given == c.shown) << c.given;
    EXPECT_TRUE(isPrintableText(printableText(c.given))) << c.given;
  }
}

}  // namespace
}  // namespace velkora
