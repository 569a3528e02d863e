#include "cli/graph_svg.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "graph/chart.h"
#include "graph/graph_geometry.h"

namespace velkora::cli {
namespace {

const char* colorOf(views::GraphColor c) { return c == views::GraphColor::Grey ? "#999999" : "#000000"; }

void appendEscaped(std::string& out, std::string_view text) {
  for (const char ch : text) {
    switch (ch) {
      case '&':
        out += "&amp;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      case '"':
        out += "&quot;";
        break;
      default:
        // Names and labels are 8-bit texts; keep ASCII and drop control
        // characters so the document stays well-formed.
        if (static_cast<unsigned char>(ch) >= 0x20 && static_cast<unsigned char>(ch) < 0x7f)
          out += ch;
        else if (static_cast<unsigned char>(ch) >= 0x80)
          out += "&#" + std::to_string(static_cast<unsigned char>(ch)) + ";";
    }
  }
}

std::string seriesName(const GraphStore& store, int j) {
  if (j < 0 || j >= static_cast<int>(store.seriesNames.size())) return {};
  const GraphText& name = store.seriesNames[static_cast<size_t>(j)];
  return std::string(name.text, strnlen(name.text, sizeof name.text));
}

// Width of a text as the document's font draws it (the labels are 8-bit
// texts: a byte above 127 is one character).
int textWidth(const std::string& text, int fontHeight) {
  std::string latin;
  for (const char ch : text) latin += static_cast<unsigned char>(ch) >= 0x80 ? '\xC0' : ch;
  return static_cast<int>(std::ceil(views::liberationSansWidth(latin, fontHeight)));
}

// Text whose box has its top-left corner at (x, top): the baseline follows
// from the font's ascent, so no renderer's baseline rule is needed.
void appendText(std::string& out, int x, int top, int fontHeight, const char* color, std::string_view text) {
  char head[160];
  std::snprintf(head, sizeof head, "<text x=\"%d\" y=\"%.1f\" font-size=\"%d\" fill=\"%s\">", x,
                top + views::kChartAscent * fontHeight, fontHeight, color);
  out += head;
  appendEscaped(out, text);
  out += "</text>\n";
}

}  // namespace

std::string graphSvg(const GraphStore& store, int width, int height, int y1, int y2) {
  const views::GraphLayout g = views::layoutGraph(store, width, height, y1, y2, textWidth);
  std::string out;
  char buf[256];
  std::snprintf(buf, sizeof buf,
                "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"%d\" height=\"%d\" "
                "viewBox=\"0 0 %d %d\" font-family=\"Liberation Sans, Arial, sans-serif\">\n"
                "<rect width=\"100%%\" height=\"100%%\" fill=\"#ffffff\"/>\n",
                width, height, width, height);
  out += buf;

  // The selectors of the window: the left series at the left, the right one
  // (curves against series 0 only) at the right.
  out += "<g id=\"series\">\n";
  appendText(out, g.mx, 2, g.fontHeight, "#000000", seriesName(store, y1));
  if (store.type == 3) {
    const std::string right = seriesName(store, y2);
    appendText(out, width - g.mx - textWidth(right, g.fontHeight), 2, g.fontHeight, "#999999", right);
  }
  out += "</g>\n<g id=\"axes\" shape-rendering=\"crispEdges\">\n";
  for (const views::GraphLine& line : g.lines) {
    std::snprintf(buf, sizeof buf,
                  "<line x1=\"%d\" y1=\"%d\" x2=\"%d\" y2=\"%d\" stroke=\"%s\" stroke-width=\"%d\"/>\n", line.x1,
                  line.y1, line.x2, line.y2, colorOf(line.color), line.width);
    out += buf;
  }
  out += "</g>\n<g id=\"labels\">\n";
  for (const views::GraphLabel& label : g.labels)
    appendText(out, label.x, label.y, g.fontHeight, colorOf(label.color), label.text);
  out += "</g>\n<g id=\"curves\" fill=\"none\" stroke-linecap=\"round\" stroke-linejoin=\"round\">\n";
  for (const views::GraphCurve& curve : g.curves) {
    if (curve.points.empty()) continue;
    std::snprintf(buf, sizeof buf, "<polyline stroke=\"%s\" stroke-width=\"%d\" points=\"", colorOf(curve.color),
                  curve.width);
    out += buf;
    for (size_t i = 0; i < curve.points.size(); ++i) {
      std::snprintf(buf, sizeof buf, "%s%d,%d", i == 0 ? "" : " ", curve.points[i].x, curve.points[i].y);
      out += buf;
    }
    out += "\"/>\n";
  }
  out += "</g>\n</svg>\n";
  return out;
}

}  // namespace velkora::cli
