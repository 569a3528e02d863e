/*
 * Checks the layout of a graph as plain numbers, with nothing drawn. makeStore builds a store from
 * columns of values, and layoutGraph turns it into axes, lines, labels and curves in pixels for a
 * given size and two chosen series. The helper functions for tick, axis, size class and label are
 * tested first, and the layout tests then rely on the same rules. Pixel positions are cut to whole
 * numbers, so the expected values follow truncation and not rounding.
 */
#include "graph/graph_geometry.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <utility>

namespace velkora::views {
namespace {

// A type-3 store whose series 0 runs over xs and every other series over
// its own values.
GraphStore makeStore(int type, const std::vector<std::vector<double>>& columns, std::vector<int> masks = {}) {
  GraphRecord r;
  r.npoints = static_cast<int>(columns[0].size());
  r.type = type;
  r.nseries = static_cast<int>(columns.size());
  r.seriesNames.assign(columns.size(), GraphText{});
  for (size_t j = 0; j < columns.size(); ++j) std::snprintf(r.seriesNames[j].text, 64, "s%zu", j);
  r.data.assign(columns.size() * columns[0].size(), 0.0);
  // columns is indexed by series first and the record by point first. The first column sets the
  // number of points, so no other may be shorter.
  for (int i = 0; i < r.npoints; ++i)
    for (int j = 0; j < r.nseries; ++j) r.at(i, j) = columns[j][i];
  // Fills up missing masks with 0, so that there is one for each series.
  masks.resize(columns.size(), 0);
  r.scaleGroupMasks = masks;
  GraphStore store;
  fillGraphStore(store, r);
  return store;
}

bool hasLabel(const GraphLayout& g, int x, int y, const std::string& text) {
  for (const GraphLabel& l : g.labels)
    if (l.x == x && l.y == y && l.text == text) return true;
  return false;
}

// Direction counts: a line from top to bottom does not match the same line from bottom to top.
bool hasLine(const GraphLayout& g, int x1, int y1, int x2, int y2) {
  for (const GraphLine& l : g.lines)
    if (l.x1 == x1 && l.y1 == y1 && l.x2 == x2 && l.y2 == y2) return true;
  return false;
}

TEST(GraphTick, Table) {
  struct Row {
    double span, tick;
  };
  // Apart from the empty span, no tick here exceeds a fifth of its span. For 15 that limit is 3,
  // so the tick is 2.
  const Row rows[] = {
      {37, 5},     // 10 is above a fifth of the span (7.4): halved to 5
      {0.8, 0.1},  // 10^0 = 1 > 0.4 gives 0.1
      {100, 10},  {15, 2}, {5, 1}, {320, 50}, {36, 5}, {0.05, 0.01}, {1, 0.1}, {0, 1},
  };
  for (const Row& row : rows) EXPECT_NEAR(graphTick(row.span), row.tick, row.tick * 1e-12) << row.span;
}

TEST(GraphAxis, TopAndBottomAreEnclosingMultiples) {
  struct Row {
    double lo, hi, tick, bottom, top;
  };
  // For -10..310 the span of 320 gives ticks of 50, and the nearest multiples outside are -50 and
  // 350. Widening zeros to 0..1 keeps the scale from dividing by zero.
  const Row rows[] = {
      {0, 37, 5, 0, 40}, {0, 0.8, 0.1, 0, 0.8},       {-10, 310, 50, -50, 350},
      {-3, 7, 1, -3, 7}, {-0.3, 0.5, 0.1, -0.3, 0.5}, {0, 0, 1, 0, 1},  // nothing but zeros: 0..1
  };
  for (const Row& row : rows) {
    const GraphAxisScale a = graphAxis(row.lo, row.hi, 400);
    EXPECT_NEAR(a.tick, row.tick, 1e-12) << row.hi;
    EXPECT_NEAR(a.bottom, row.bottom, 1e-9) << row.hi;
    EXPECT_NEAR(a.top, row.top, 1e-9) << row.hi;
    EXPECT_NEAR(a.scale, 400 / (row.top - row.bottom), 1e-6) << row.hi;
  }
}

TEST(GraphSizeClass, PenAndFontBySmallerSide) {
  struct Row {
    int w, h, pen, font;
  };
  // The steps lie at 480 and 960 pixels of the smaller side: 640 x 479 falls just below the first,
  // and 959 x 2000 stays in the middle class despite its height.
  const Row rows[] = {{1000, 700, 2, 14}, {640, 479, 1, 12}, {640, 480, 2, 14},
                      {959, 2000, 2, 14}, {960, 960, 3, 16}, {200, 100, 1, 12}};
  for (const Row& row : rows) {
    const GraphSizeClass c = graphSizeClass(row.w, row.h);
    EXPECT_EQ(c.penWidth, row.pen) << row.w << "x" << row.h;
    EXPECT_EQ(c.fontHeight, row.font) << row.w << "x" << row.h;
  }
  const GraphStore store = makeStore(3, {{0, 1}, {0, 1}, {0, 1}});
  const GraphLayout g = layoutGraph(store, 1000, 700, 1, 2);
  EXPECT_EQ(g.penWidth, 2);
  EXPECT_EQ(g.fontHeight, 14);
  for (const GraphCurve& c : g.curves) EXPECT_EQ(c.width, 2);
  // Curves take the pen of the size class, but axes and ticks stay one pixel wide.
  for (const GraphLine& l : g.lines) EXPECT_EQ(l.width, 1);
}

TEST(GraphTickLabel, TrailingZerosAndPointRemoved) {
  EXPECT_EQ(graphTickLabel(10), "10");
  EXPECT_EQ(graphTickLabel(2.5), "2.5");
  EXPECT_EQ(graphTickLabel(-50), "-50");
  // In binary floating point the sum is slightly above 0.3, so the label has to round before zeros
  // can be stripped.
  EXPECT_EQ(graphTickLabel(0.1 + 0.2), "0.3");
  EXPECT_EQ(graphTickLabel(0.001), "0.001");
}

TEST(LayoutGraph, PowerVelocityAt640x480) {
  // x 0..36 kph, y1 and y2 in one scale group -10..310 W.
  const GraphStore store = makeStore(3, {{0, 18, 36}, {0, 60, 310}, {0, 58, 300}, {-10, 20, 40}}, {0, 1, 1, 1});
  // Series 1 belongs to the left axis and series 2 to the right. Series 3 is not drawn, but it
  // shares their scale group and brings in the -10.
  const GraphLayout g = layoutGraph(store, 640, 480, 1, 2);
  EXPECT_EQ(g.mx, 64);
  EXPECT_EQ(g.my, 48);
  EXPECT_EQ(g.d, 9);
  EXPECT_EQ(g.r, 20);
  EXPECT_EQ(g.penWidth, 2);
  EXPECT_NEAR(g.axes[0].tick, 5, 1e-12);
  EXPECT_NEAR(g.axes[0].top, 40, 1e-12);
  EXPECT_NEAR(g.axes[0].scale, 12.8, 1e-12);
  EXPECT_NEAR(g.axes[1].bottom, -50, 1e-12);
  EXPECT_NEAR(g.axes[1].top, 350, 1e-12);
  // The margins are a tenth of each side and r is kept free at the top: 480 - 96 - 20 = 364 pixels
  // for 400 W. Across, 640 - 128 = 512 pixels for 40 kph give 12.8.
  EXPECT_NEAR(g.axes[1].scale, 0.91, 1e-12);
  EXPECT_EQ(g.ox, 64);
  EXPECT_EQ(g.oy, 386);  // 432 - 50 x 0.91
  // Right axis (grey) first, then the horizontal and the left axis.
  ASSERT_GE(g.lines.size(), 3u);
  EXPECT_EQ(g.lines[0].color, GraphColor::Grey);
  EXPECT_TRUE(hasLine(g, 576, 441, 576, 59));
  EXPECT_TRUE(hasLine(g, 55, 386, 585, 386));
  EXPECT_TRUE(hasLine(g, 64, 441, 64, 59));
  // Horizontal ticks at 5 .. 40 (the first multiple at or beyond 36).
  EXPECT_TRUE(hasLine(g, 128, 383, 128, 389));
  EXPECT_TRUE(hasLine(g, 576, 383, 576, 389));
  EXPECT_FALSE(hasLine(g, 640, 383, 640, 389));
  EXPECT_TRUE(hasLabel(g, 132, 390, "5"));
  EXPECT_TRUE(hasLabel(g, 580, 390, "40"));
  // Left ticks: 50 .. 350 and -50; labels p + 3 pixels per character left of the axis.
  EXPECT_TRUE(hasLine(g, 61, 341, 67, 341));
  // The label starts 16 pixels left of the axis: 6, plus 5 for each of its two characters. With
  // three characters, "-50" starts at 43.
  EXPECT_TRUE(hasLabel(g, 48, 325, "50"));
  EXPECT_TRUE(hasLabel(g, 43, 431 - 16, "-50"));
  EXPECT_FALSE(hasLabel(g, 43, 386 + 91 - 16, "-100"));
  // Titles.
  EXPECT_TRUE(hasLabel(g, 585, 370, "s0"));
  EXPECT_TRUE(hasLabel(g, 68, 43, "s1"));
  EXPECT_TRUE(hasLabel(g, 585 - 6 - 5 * 2, 43, "s2"));
  // Curves: black y1, then grey y2, through the mapped points.
  ASSERT_EQ(g.curves.size(), 2u);
  EXPECT_EQ(g.curves[0].color, GraphColor::Black);
  EXPECT_EQ(g.curves[1].color, GraphColor::Grey);
  EXPECT_EQ(g.curves[0].points[2].x, 64 + 460);   // 36 x 12.8 = 460.8
  EXPECT_EQ(g.curves[0].points[2].y, 386 - 282);  // 310 x 0.91 = 282.1
}

TEST(LayoutGraph, ZeroLinesAlignedByTheRightAxis) {
  // Zero of the left scale at 30 % of its height (-3..7), of the right one
  // at 50 % (-5..5): both scales divided by 1.2, the origin follows the right.
  const GraphStore store = makeStore(3, {{0, 10}, {-3, 7}, {-5, 5}});
  const GraphLayout g = layoutGraph(store, 640, 480, 1, 2);
  const double plain = 364.0 / 10.0;
  // 1.2 is 1 plus the distance of 0.2 between the two zero positions. At 36.4 / 1.2 = 30.33 pixels
  // a unit the right scale needs 151.7 pixels below zero and the left one 212.3 above it, which
  // together fill the 364.
  EXPECT_NEAR(g.axes[1].scale, plain / 1.2, 1e-9);
  EXPECT_NEAR(g.axes[2].scale, plain / 1.2, 1e-9);
  EXPECT_NEAR(g.zeroOffset, 5 * plain / 1.2, 1e-9);
  EXPECT_EQ(g.oy, static_cast<int>(432 - 5 * plain / 1.2));
}

TEST(LayoutGraph, ZeroLinesAlignedByTheLeftAxis) {
  const GraphStore store = makeStore(3, {{0, 10}, {-5, 5}, {-3, 7}});
  const GraphLayout g = layoutGraph(store, 640, 480, 1, 2);
  const double plain = 364.0 / 10.0;
  EXPECT_NEAR(g.axes[1].scale, plain / 1.2, 1e-9);
  // The larger part below zero is now on the left, so that axis sets the origin, at the same 151.7
  // pixels.
  EXPECT_NEAR(g.zeroOffset, 5 * plain / 1.2, 1e-9);
}

TEST(LayoutGraph, CloseZeroLinesLeaveTheScales) {
  // 0.7 against 0.667: closer than 0.05.
  const GraphStore store = makeStore(3, {{0, 10}, {-3, 7}, {-3, 8}});
  const GraphLayout g = layoutGraph(store, 640, 480, 1, 2);
  EXPECT_NEAR(g.axes[1].scale, 36.4, 1e-9);
  // The left axis gives the origin, 109.2 pixels up. The right one runs -4..8 and would want 4 x
  // 364 / 12 = 121.3; a difference this small is accepted.
  EXPECT_NEAR(g.zeroOffset, 3 * 36.4, 1e-9);
}

TEST(LayoutGraph, AllZeroSeriesDrawAxesOnly) {
  const GraphStore store = makeStore(3, {{0, 0, 0}, {0, 0, 0}, {0, 0, 0}});
  const GraphLayout g = layoutGraph(store, 640, 480, 1, 2);
  EXPECT_EQ(g.lines.size(), 3u);  // three axes, no ticks
  ASSERT_EQ(g.curves.size(), 2u);
  for (const GraphPoint& p : g.curves[0].points) {
    EXPECT_EQ(p.x, g.ox);
    EXPECT_EQ(p.y, g.oy);
  }
  // Nothing lies below zero, so the origin sits on the lower margin: 480 - 48.
  EXPECT_EQ(g.oy, 432);
}

TEST(LayoutGraph, MeasuredTitlesStayInsideAndClearOfEveryLabel) {
  // Names as the simulations give them, in a font wider than p + 3 pixels a
  // character.
  GraphStore store = makeStore(3, {{0, 18, 36}, {0, 60, 310}, {-5, 58, 300}, {-10, 20, 40}}, {0, 1, 1, 1});
  std::snprintf(store.seriesNames[0].text, 64, "%s", "velocity(kph)");
  std::snprintf(store.seriesNames[1].text, 64, "%s", "crank power(W)");
  std::snprintf(store.seriesNames[2].text, 64, "%s", "wheel power(W)");
  const GraphTextWidth measure = [](const std::string& text, int fontHeight) {
    // Whole-number division: a font of 14 gives 8 pixels a character, against the 5 reckoned when
    // no measure is passed.
    return static_cast<int>(text.size()) * (fontHeight * 6 / 10);
  };
  for (const auto& [w, h] : {std::pair{640, 480}, {1000, 700}, {1920, 1080}, {400, 300}}) {
    SCOPED_TRACE(testing::Message() << w << "x" << h);
    const GraphLayout g = layoutGraph(store, w, h, 1, 2, measure);
    const auto box = [&](const GraphLabel& l) {
      return std::array<int, 4>{l.x, l.y, l.x + measure(l.text, g.fontHeight), l.y + g.fontHeight};
    };
    // Tick labels are bare numbers without a bracket, so the bracket marks the titles.
    const auto isTitle = [&](const GraphLabel& l) { return l.text.find('(') != std::string::npos; };
    for (size_t i = 0; i < g.labels.size(); ++i) {
      const auto a = box(g.labels[i]);
      EXPECT_GE(a[0], 0) << g.labels[i].text;
      EXPECT_LE(a[2], w) << g.labels[i].text;
      if (!isTitle(g.labels[i])) continue;
      for (size_t j = 0; j < g.labels.size(); ++j) {
        if (j == i) continue;
        const auto b = box(g.labels[j]);
        // Strict comparisons let two boxes share an edge, whereas the line check below counts
        // touching as crossing.
        const bool meet = a[0] < b[2] && b[0] < a[2] && a[1] < b[3] && b[1] < a[3];
        EXPECT_FALSE(meet) << g.labels[i].text << " / " << g.labels[j].text;
      }
      // No axis line or tick runs through a title's line of text.
      const int top = a[1];
      const int bottom = a[3];
      for (const GraphLine& line : g.lines) {
        const int left = std::min(line.x1, line.x2), right = std::max(line.x1, line.x2);
        const int high = std::min(line.y1, line.y2), low = std::max(line.y1, line.y2);
        const bool crosses = left <= a[2] && a[0] <= right && high <= bottom && top <= low;
        EXPECT_FALSE(crosses) << g.labels[i].text << " / line " << line.x1 << "," << line.y1 << " " << line.x2 << ","
                              << line.y2;
      }
    }
  }
}

TEST(LayoutGraph, CorneringTypeHasNoRightAxisAndNoReserve) {
  const GraphStore store = makeStore(1, {{0, 20, 40}, {0, 10, 45}});
  const GraphLayout g = layoutGraph(store, 640, 480, 1, 2);
  EXPECT_EQ(g.r, 0);
  EXPECT_EQ(g.axisCount, 2);
  ASSERT_EQ(g.curves.size(), 1u);
  for (const GraphLine& l : g.lines) EXPECT_EQ(l.color, GraphColor::Black);
  // With no right axis nothing is reserved at the top, so the left axis ends at 48 - 9 = 39
  // instead of 59.
  EXPECT_TRUE(hasLine(g, g.ox, 441, g.ox, 48 - 9));
}

TEST(LayoutGraph, BadStoresDrawNothing) {
  GraphStore empty;
  EXPECT_TRUE(layoutGraph(empty, 640, 480, 1, 2).lines.empty());
  const GraphStore two = makeStore(3, {{0, 1}, {0, 1}});  // refused but loaded
  const GraphLayout g = layoutGraph(two, 640, 480, 1, 2);
  // A series that is asked for but does not exist is left out, and series 1 is still drawn.
  EXPECT_EQ(g.curves.size(), 1u);  // no series 2 to draw
  // Neither type 2 nor the series number 7 below can be laid out, and both give a layout without
  // lines.
  const GraphStore odd = makeStore(2, {{0, 1}, {0, 1}, {0, 1}});
  EXPECT_TRUE(layoutGraph(odd, 640, 480, 1, 2).lines.empty());
  const GraphStore ok = makeStore(3, {{0, 1}, {0, 1}, {0, 1}});
  EXPECT_TRUE(layoutGraph(ok, 640, 480, 7, 2).lines.empty());
}

}  // namespace
}  // namespace velkora::views
