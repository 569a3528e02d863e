#include "views/chart_text.h"

namespace velkora::views {
namespace {

// Advance widths of Liberation Sans, 1/1000 em, characters 32..126.
constexpr int kAdvance[95] = {
    278, 278, 355, 556, 556, 889, 667, 191, 333, 333, 389, 584, 278, 333, 278, 278,  // ' '../
    556, 556, 556, 556, 556, 556, 556, 556, 556, 556, 278, 278, 584, 584, 584, 556,  // 0..?
    1015, 667, 667, 722, 722, 667, 611, 778, 722, 278, 500, 667, 556, 833, 722, 778,  // @..O
    667, 778, 722, 667, 611, 722, 667, 944, 667, 667, 611, 278, 278, 278, 469, 556,  // P.._
    333, 556, 556, 500, 556, 556, 278, 556, 556, 222, 222, 500, 222, 833, 556, 556,  // `..o
    556, 556, 333, 500, 278, 556, 500, 722, 500, 500, 500, 334, 260, 334, 584,       // p..~
};

}  // namespace

double liberationSansWidth(const std::string& text, double size) {
  double units = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto c = static_cast<unsigned char>(text[i]);
    if (c >= 32 && c < 127) {
      units += kAdvance[c - 32];
    } else if (c >= 0xC0 || c < 0x80) {
      units += 600;  // one character outside ASCII (its continuation bytes add nothing)
    }
  }
  return units / 1000.0 * size;
}

}  // namespace velkora::views
