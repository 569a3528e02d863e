/*
 * Turns a laid-out chart into one SVG string. The season and ride entry points first have the
 * layout code place everything as lines, polygons, rectangles, polylines and texts, then hand the
 * result to the shared writer. That writer walks the lists in a fixed order, and since SVG paints
 * later elements over earlier ones, this order decides what covers what: background, grid, bands,
 * bars, curves, texts.
 */
#include "cli/chart_svg.h"

#include <cstdio>

#include "graph/ride_chart.h"
#include "graph/season_chart.h"

namespace velkora::cli {
namespace {

// The mask drops the top eight bits, so 0xFF00FF80 gives "#00FF80"; the zero padding keeps six
// digits for dark colours.
std::string colorText(uint32_t rgb) {
  char text[16];
  std::snprintf(text, sizeof text, "#%06X", rgb & 0xFFFFFF);
  return text;
}

// Escapes markup characters so that a label such as "A<B & C" cannot break the XML.
void appendEscaped(std::string& out, const std::string& text) {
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
        // Control bytes, tab and newline included, are dropped. The casts matter where char is
        // signed: bytes of multi-byte UTF-8 characters would otherwise be negative and fail the
        // 0x20 test.
        if (static_cast<unsigned char>(ch) >= 0x20 && static_cast<unsigned char>(ch) != 0x7F) out += ch;
    }
  }
}

}  // namespace

std::string seasonSvg(const TrainingLoad& load, int width, int height) {
  return chartSvg(views::layoutSeasonChart(load, width, height));
}

// The width is fixed, while the height is computed from the same graph that is laid out.
std::string rideSvg(const RideGraph& graph) {
  return chartSvg(views::layoutRideChart(graph, views::kRideChartWidth, views::rideChartHeight(graph)));
}

std::string chartSvg(const views::Chart& chart) {
  const int width = chart.width;
  const int height = chart.height;
  std::string out;
  // Holds one formatted piece at a time; point lists and label texts of unbounded length go to the
  // string piecewise.
  char buf[320];
  std::snprintf(buf, sizeof buf,
                "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"%d\" height=\"%d\" "
                "viewBox=\"0 0 %d %d\" font-family=\"Liberation Sans, Arial, sans-serif\">\n"
                "<rect width=\"100%%\" height=\"100%%\" fill=\"#FFFFFF\"/>\n",
                width, height, width, height);
  out += buf;
  out += "<g id=\"grid\" shape-rendering=\"crispEdges\">\n";
  for (const views::ChartLine& l : chart.lines) {
    // The temporary string from colorText lives until the end of the full call, so its c_str() is
    // valid here.
    std::snprintf(buf, sizeof buf,
                  "<line x1=\"%.1f\" y1=\"%.1f\" x2=\"%.1f\" y2=\"%.1f\" stroke=\"%s\" stroke-width=\"%.1f\"/>\n", l.x1,
                  l.y1, l.x2, l.y2, colorText(l.color).c_str(), l.width);
    out += buf;
  }
  out += "</g>\n<g id=\"bands\">\n";
  for (const views::ChartPolygon& band : chart.bands) {
    std::snprintf(buf, sizeof buf, "<polygon fill=\"%s\" fill-opacity=\"%.2f\" points=\"",
                  colorText(band.color).c_str(), band.opacity);
    out += buf;
    // The separator precedes every point but the first: (1,2) and (3.5,4) become "1.0,2.0
    // 3.5,4.0".
    for (std::size_t i = 0; i < band.points.size(); ++i) {
      std::snprintf(buf, sizeof buf, "%s%.1f,%.1f", i ? " " : "", band.points[i].first, band.points[i].second);
      out += buf;
    }
    out += "\"/>\n";
  }
  out += "</g>\n<g id=\"bars\">\n";
  for (const views::ChartRect& r : chart.rects) {
    std::snprintf(buf, sizeof buf, "<rect x=\"%.1f\" y=\"%.1f\" width=\"%.1f\" height=\"%.1f\" fill=\"%s\"/>\n", r.x,
                  r.y, r.w, r.h, colorText(r.color).c_str());
    out += buf;
  }
  out += "</g>\n<g id=\"curves\" fill=\"none\" stroke-linejoin=\"round\">\n";
  for (const views::ChartPolyline& c : chart.curves) {
    std::snprintf(buf, sizeof buf, "<polyline stroke=\"%s\" stroke-width=\"%.1f\" points=\"",
                  colorText(c.color).c_str(), c.width);
    out += buf;
    for (std::size_t i = 0; i < c.points.size(); ++i) {
      std::snprintf(buf, sizeof buf, "%s%.1f,%.1f", i ? " " : "", c.points[i].first, c.points[i].second);
      out += buf;
    }
    out += "\"/>\n";
  }
  out += "</g>\n<g id=\"texts\">\n";
  for (const views::ChartText& t : chart.texts) {
    std::snprintf(buf, sizeof buf, "<text x=\"%.1f\" y=\"%.1f\" font-size=\"%.0f\" fill=\"%s\">", t.x, t.baseline,
                  t.size, colorText(t.color).c_str());
    out += buf;
    // Appended directly instead of through buf, so a long label is not cut off.
    appendEscaped(out, t.text);
    out += "</text>\n";
  }
  out += "</g>\n</svg>\n";
  return out;
}

}  // namespace velkora::cli
