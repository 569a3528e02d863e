// The charts drawn without a window system: every text box inside the
// drawing (season chart, ride graph), and the SVG documents velkora-cli
// writes rendered by a real SVG renderer (rsvg-convert) with nothing cut at
// the edges.

#include <gtest/gtest.h>

#include <QImage>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "../activity/ride_fixture.h"
#include "activity/ride_graph.h"
#include "activity/training_load.h"
#include "common/cli_run.h"
#include "common/temp_dir.h"
#include "graph/ride_chart.h"
#include "graph/season_chart.h"

namespace velkora {
namespace {

// Positions on the border count as inside. A nan coordinate fails as well, since its comparisons
// are false.
void expectInside(const views::Chart& chart) {
  for (const views::ChartText& t : chart.texts) {
    SCOPED_TRACE(t.text);
    EXPECT_GE(t.x, 0);
    EXPECT_LE(t.x + t.width, chart.width);
    EXPECT_GE(t.top(), 0);
    EXPECT_LE(t.bottom(), chart.height);
  }
  for (const views::ChartPolyline& c : chart.curves) {
    for (const auto& [x, y] : c.points) {
      EXPECT_TRUE(x >= 0 && x <= chart.width && y >= 0 && y <= chart.height) << x << "," << y;
    }
  }
}

RideSummary ride(int64_t day, double km, double tss) {
  RideSummary r;
  // Day 18687 gives 11383 x 86400 + 36000 = 983527200. The 36000 puts the start ten hours into the
  // day; a day before 7304 would wrap around in the unsigned timestamp.
  r.startTimestamp = static_cast<uint32_t>((day - 7304) * 86400 + 36000);
  r.distanceKm = km;
  r.tss = tss;
  return r;
}

TEST(ChartGeometry, SeasonTextsStayInside) {
  std::vector<RideSummary> year;
  for (int d = 0; d < 365; d += 2) year.push_back(ride(18687 + d, 40 + d % 50, 60 + d % 90));
  // No rides at all, one ride with very wide figures, and 183 rides on every second day.
  const std::vector<std::vector<RideSummary>> seasons = {{}, {ride(18687, 12345.6, 9999)}, year};
  for (const auto& rows : seasons) {
    for (const auto& [w, h] : {std::pair{960, 560}, std::pair{480, 300}}) {
      SCOPED_TRACE(std::to_string(rows.size()) + " rides at " + std::to_string(w));
      const views::Chart chart = views::layoutSeasonChart(trainingLoad(rows), w, h);
      expectInside(chart);
      // Without this an empty drawing would pass expectInside unnoticed, even for the season with
      // no rides.
      EXPECT_FALSE(chart.texts.empty());
    }
  }
  // A week's bars stand on the zero line of both axes.
  const views::Chart one =
      views::layoutSeasonChart(trainingLoad(std::vector<RideSummary>{ride(18687, 40, 80)}), 960, 560);
  // ASSERT, because the indices below need all seven boxes. The two bars measure different things,
  // yet their lower edges must share one y.
  ASSERT_EQ(one.rects.size(), 5u + 2u);  // the legend's boxes and the two bars
  EXPECT_DOUBLE_EQ(one.rects[5].y + one.rects[5].h, one.rects[6].y + one.rects[6].h);
}

TEST(ChartGeometry, RideTextsStayInside) {
  RideGraph g;
  for (int i = 0; i < 500; ++i) {
    g.distanceKm.push_back(i * 0.2);
    g.altitudeM.push_back(1200 + 300 * std::sin(i / 40.0));
    g.speedKph.push_back(25 + 10 * std::sin(i / 7.0));
    g.powerW.push_back(200 + 150 * std::sin(i / 5.0));
    g.powerLowW.push_back(g.powerW.back() * 0.8);
    g.powerHighW.push_back(g.powerW.back() * 1.2);
    g.frontBrakeC.push_back(20 + i % 90);
    g.rearBrakeC.push_back(20 + i % 70);
  }
  // These flags, not the filled vectors, decide what is drawn: all on gives one band and five
  // curves, all off leaves a single curve from the same data. The height is asked for again
  // because it depends on the graph.
  g.altitude = g.power = g.predicted = g.brakes = true;
  const views::Chart all = views::layoutRideChart(g, views::kRideChartWidth, views::rideChartHeight(g));
  expectInside(all);
  EXPECT_EQ(all.bands.size(), 1u);
  EXPECT_EQ(all.curves.size(), 5u);
  g.altitude = g.power = g.predicted = g.brakes = false;
  const views::Chart speed = views::layoutRideChart(g, 400, views::rideChartHeight(g));
  expectInside(speed);
  EXPECT_EQ(speed.curves.size(), 1u);
}

// The shell returns 0 when it finds the program on its path; the output is discarded.
bool hasRenderer() { return std::system("command -v rsvg-convert >/dev/null 2>&1") == 0; }

bool onCi() {
  const char* ci = std::getenv("CI");
  // Unset, empty, "false" and "0" mean no; another value such as "true" or "1" means yes.
  return ci != nullptr && ci[0] != '\0' && std::string(ci) != "false" && std::string(ci) != "0";
}

// Renders an SVG file to PNG; the outermost two pixels all white (nothing
// drawn runs to or past the edge), and some ink inside.
void expectRenderedInside(const test_support::TempDir& tmp, const std::string& svg) {
  SCOPED_TRACE(svg);
  const std::string png = svg + ".png";
  // Paths are quoted for the shell, and stderr goes to a file so that a failure can show it.
  const std::string command = "rsvg-convert " + test_support::shellQuoted(svg) + " -o " +
                              test_support::shellQuoted(png) + " 2>" + test_support::shellQuoted(tmp.file("rsvg.txt"));
  // A failed ASSERT leaves just this helper, so the caller goes on to the next document.
  ASSERT_EQ(std::system(command.c_str()), 0) << test_support::slurp(tmp.file("rsvg.txt"));
  QImage image(QString::fromStdString(png));
  ASSERT_FALSE(image.isNull());
  image = image.convertToFormat(QImage::Format_RGB32);
  int edgeInk = 0, ink = 0;
  for (int y = 0; y < image.height(); ++y) {
    for (int x = 0; x < image.width(); ++x) {
      // The mask drops the top byte, which holds no colour in this format. Any shade other than
      // pure white is ink, including the soft edges of antialiased lines.
      const bool white = (image.pixel(x, y) & 0xFFFFFF) == 0xFFFFFF;
      if (white) continue;
      ++ink;
      if (x < 2 || y < 2 || x >= image.width() - 2 || y >= image.height() - 2) ++edgeInk;
    }
  }
  EXPECT_EQ(edgeInk, 0);
  // A blank page would have no ink at the edge either, so a minimum amount is demanded.
  EXPECT_GT(ink, 1000);
}

TEST(ChartRender, SvgDocumentsRenderWithoutClipping) {
  if (!hasRenderer()) {
    // FAIL returns from the test, so a missing renderer is an error on CI and a skip elsewhere.
    if (onCi()) FAIL() << "rsvg-convert is not installed (scripts/install-deps.sh installs it)";
    GTEST_SKIP() << "rsvg-convert is not installed";
  }
  const std::string binary = VELKORA_BINARY_DIR "/src/velkora-cli";
  if (!std::filesystem::exists(binary)) GTEST_SKIP() << "velkora-cli is not built";
  test_support::TempDir tmp;
  using namespace ride_fixture;
  // This ride has neither cadence nor power, while meter.fit has both; the runs below use one or
  // the other, or both for the season.
  ASSERT_TRUE(buildRide(straightRide(1800, 8.0, kGps | kHeartRate, 1000000000)).write(tmp.file("gps.fit")));
  ASSERT_TRUE(buildRide(straightRide(1800, 8.0, kGps | kHeartRate | kCadence | kPower, 1000900000))
                  .write(tmp.file("meter.fit")));
  const std::string settings = tmp.file("none.par");
  struct Run {
    std::vector<std::string> args;
    std::string svg;
  } runs[] = {
      {{"summary", "--settings", settings, "--graph", "season.svg", "gps.fit", "meter.fit"}, "season.svg"},
      {{"run", "903", "--settings", settings, "--set", "gpsDetectBraking=1", "--graph", "903.svg", "gps.fit"},
       "903.svg"},
      {{"run", "902", "--settings", settings, "--graph", "902.svg", "meter.fit"}, "902.svg"},
      {{"run", "910", "--settings", settings, "--graph", "910.svg", "gps.fit", "out.fit"}, "910.svg"},
      {{"run", "801", "--settings", settings, "--graph", "801.svg"}, "801.svg"},
  };
  for (const Run& r : runs) {
    const test_support::CliOutcome o = test_support::runCli(binary, tmp, r.args);
    // A failed run ends the test here, as there may be no document to render.
    ASSERT_EQ(o.exitCode, 0) << r.svg << ": " << o.err;
    const std::string text = test_support::slurp(tmp.file(r.svg));
    // Renderers differ in their support for this attribute, so text placed by it could shift.
    EXPECT_EQ(text.find("dominant-baseline"), std::string::npos);
    expectRenderedInside(tmp, tmp.file(r.svg));
  }
  // The ride graph of 903 has its power band and its brake temperatures.
  const std::string graph = test_support::slurp(tmp.file("903.svg"));
  EXPECT_NE(graph.find("<polygon"), std::string::npos);
  EXPECT_NE(graph.find("brake temperature"), std::string::npos);
}

}  // namespace
}  // namespace velkora
