// Commands 901 and 902 over the real device files of the FIT corpus (when
// the corpus is present): each file loads with its summary or is refused
// with its code and text; nothing crashes and no report holds NaN or
// infinity. One cycling file's summary is checked against its session
// message, read here by a walker of its own, and the analysis of every
// cycling ride (also with its speed or its distance field taken out) against
// the distance and average speed its session recorded.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "activity/activity_commands.h"
#include "app/command_executor.h"
#include "base/process_state.h"
#include "base/settings.h"
#include "base/settings_record.h"
#include "common/first_run.h"
#include "common/temp_dir.h"
#include "platform/headless/dialog_driver.h"
#include "platform/headless/headless_platform.h"
#include "ride/activity_model.h"
#include "ride_fixture.h"

namespace velkora {
namespace {

namespace fs = std::filesystem;

// The path comes from a build macro, so the tests compile without the corpus; whether the
// directory exists is asked only at run time.
const fs::path kCorpus = VELKORA_FIT_CORPUS_DIR;

bool contains(const std::string& text, const std::string& piece) { return text.find(piece) != std::string::npos; }

// Plain substring search, so a longer word counts too: a report containing "info" would be taken
// for one with an infinity. Only the all-lower and all-upper spellings that printf produces are
// looked for.
bool hasNonFinite(const std::string& text) {
  for (const char* bad : {"nan", "inf", "NAN", "INF"}) {
    if (contains(text, bad)) return true;
  }
  return false;
}

// Gives each test a fresh process state, a headless platform and a running worker, so that
// commands go through the same selection and worker path one after another without a real window.
class ActivityCorpus : public ::testing::Test {
 protected:
  void SetUp() override {
    // The skip returns from SetUp before anything is installed or started. GoogleTest still calls
    // TearDown after a skip, which is why TearDown repeats this check.
    if (!fs::is_directory(kCorpus)) GTEST_SKIP() << "no FIT corpus at " << kCorpus;
    resetProcessState();
    test_support::setFirstRunSettings();
    platform::install(&headless);
    registerActivityCommands();
    startWorker(nullptr);
    // Answers each dialog by pressing control 1, or with 0 when the press yields no value, so that
    // no command stays waiting for a user.
    headless.dialogScript = [](platform::DialogModel& dialog) {
      return platform::DialogDriver(dialog).press(1).value_or(0);
    };
  }
  void TearDown() override {
    if (!fs::is_directory(kCorpus)) return;
    // The close request comes first, while the state and platform the worker uses are still there.
    // The platform is detached last, but before the fixture is destroyed, because the installed
    // pointer refers to the member headless.
    requestClose();
    resetProcessState();
    platform::install(nullptr);
  }

  // Queues the file answer before selecting 901, since the command asks for its file while it
  // runs. The result is read only after the wait; before that, lastResult could belong to an
  // earlier command. For other ids the path is ignored.
  uint32_t run(int id, const std::string& path = "") {
    if (id == 901) headless.fileAnswers.push_back({true, path});
    selectCommand(id);
    waitUntilIdle();
    return workerControl().lastResult;
  }

  std::string pane() const { return headless.paneText(platform::kLowerPane); }

  platform::HeadlessPlatform headless;
};

// The later members count only when the earlier step got that far: mode is compared after a load
// of 0, express only where 902 is enabled. The zeros in the rows of refused files are therefore
// never compared.
struct Expected {
  uint32_t load;     // code of 901
  int mode;          // AnalysisMode after a successful load
  uint32_t express;  // code of 902 (when 902 is enabled)
};

TEST_F(ActivityCorpus, EveryFileLoadsOrIsRefused) {
  // Outcomes with the default settings (threshold 5 kph, smoothing on).
  const std::map<std::string, Expected> expected = {
      // Walking pace at the start of the protocol example: under 5 kph.
      {"Activity.fit", {0, 0, 32}},
      {"activity-settings.fit", {0, 0, 32}},
      {"activity-settings-corruptheader.fit", {0, 0, 32}},
      // Speed and distance without timestamps or positions.
      {"DeveloperData.fit", {0, 0, 0}},
      {"activity-unexpected-eof.fit", {4, 0, 0}},
      {"activity-filecrc.fit", {8, 0, 0}},
      {"nametest.FIT", {0, 1, 0}},
      {"Settings.fit", {0, 1, 0}},
      {"2013-02-06-12-11-14.fit", {0, 0, 0}},
      {"2015-10-13-08-43-15.fit", {0, 0, 0}},
      // Record definitions with different fields: divide the file first.
      {"compressed-speed-distance.fit", {32772, 0, 0}},
      {"coros-pace-2-cycling-misaligned-fields.fit", {32772, 0, 0}},
      {"garmin-edge-500-activity.fit", {0, 0, 0}},
      {"sample-activity-indoor-trainer.fit", {0, 1, 0}},
  };
  int seen = 0;
  for (const auto& entry : fs::directory_iterator(kCorpus)) {
    const std::string name = entry.path().filename().string();
    // The comparison is exact for these two spellings, so a name ending in ".Fit" would be passed
    // over and not counted.
    if (entry.path().extension() != ".fit" && entry.path().extension() != ".FIT") continue;
    SCOPED_TRACE(name);
    ++seen;
    headless.clearRecords();
    const uint32_t load = run(901, entry.path().string());
    std::string text = pane();
    EXPECT_FALSE(text.empty());
    EXPECT_FALSE(hasNonFinite(text)) << text;
    const auto it = expected.find(name);
    if (it != expected.end()) {
      EXPECT_EQ(load, it->second.load);
      if (load == 0) {
        EXPECT_EQ(static_cast<int>(activityModel().analysisMode), it->second.mode);
      }
    }
    if (load != 0) {
      // Bit 15 tells the two kinds of refusal apart. 32772 is 0x8004, so the bit is set and the
      // advice to divide the file is expected; 4 and 8 lack it and must give a failure text that
      // quotes the file name.
      if (load & 0x8000) {
        EXPECT_TRUE(contains(text, "\tit's recommended to divide the fit file for analysis and prediction.\n"));
        EXPECT_EQ(headless.statusText(), "status : detected lack coherence, please divide the fit file for analysis");
      } else {
        // Searching backwards from position 0 can only match at the very start, so this is a
        // prefix test.
        EXPECT_EQ(text.rfind("\n\t", 0), 0u) << text;  // the failure text
        EXPECT_TRUE(contains(text, "'" + name + "'"));
      }
      EXPECT_FALSE(menuItemEnabled(902));
      continue;
    }
    EXPECT_TRUE(contains(text, "\t\tloaded the fit file named '" + name + "'"));
    EXPECT_EQ(headless.statusText(), "status : success to load GPS data from '" + name + "'");
    // A successful load may still leave 902 disabled. Such a file is finished here, and the
    // express code in its row is not compared.
    if (!menuItemEnabled(902)) continue;

    const uint32_t express = run(902);
    text = pane();
    EXPECT_FALSE(hasNonFinite(text)) << text;
    if (it != expected.end()) {
      EXPECT_EQ(express, it->second.express);
    }
    if (express == 0) {
      EXPECT_TRUE(contains(text, "remarkable fields data"));
      EXPECT_EQ(headless.statusText(), "status : express remarkable fields data of '" + name + "'");
    }
    EXPECT_FALSE(headless.progressVisible());
  }
  // The table has 14 rows, so an empty or thinned corpus directory can't pass unnoticed. Files are
  // counted by extension, whether or not they are in the table.
  EXPECT_GE(seen, 14);
}

TEST_F(ActivityCorpus, NoPowerMeterMeansPowerToPredict) {
  // Both files define cadence and power without ever holding a valid value.
  for (const char* name : {"garmin-edge-500-activity.fit", "2013-02-06-12-11-14.fit"}) {
    SCOPED_TRACE(name);
    const fs::path path = kCorpus / name;
    // The skip returns from the whole test, not just from this round of the loop, so a missing
    // first file leaves the second unchecked too.
    if (!fs::exists(path)) GTEST_SKIP() << name << " is not in the corpus";
    ASSERT_EQ(run(901, path.string()), 0u);
    const FieldFlags& f = activityModel().flags;
    EXPECT_EQ(f.powerFlags & 1, 0);
    EXPECT_EQ(activityModel().analysisMode, kAnalysisPossible);
    EXPECT_TRUE(menuItemEnabled(903));
    const std::string text = pane();
    EXPECT_FALSE(contains(text, "no need to predict"));
    EXPECT_TRUE(contains(text, "\tpower\t\t\t\t: none\n"));
    // 65535 is the FIT marker for an invalid 16-bit value; seeing it in the report would mean the
    // marker was taken for a reading.
    EXPECT_FALSE(contains(text, "65535"));
  }
}

// --- an independent look at the session message ------------------------------------

struct Session {
  std::map<int, uint32_t> fields;  // field number -> unsigned value
  // An absent field reads as 0, so callers can't tell it from a recorded 0.
  uint32_t at(int field) const {
    const auto it = fields.find(field);
    return it == fields.end() ? 0 : it->second;
  }
};

// Walks the data section and returns the field values of the session
// messages (global 18), little- or big-endian.
std::vector<Session> readSessions(const std::vector<uint8_t>& file) {
  std::vector<Session> sessions;
  // Returning early here also keeps the reads of the header length and of the size in bytes 4 to 7
  // inside the buffer.
  if (file.size() < 14) return sessions;
  const size_t header = file[0];
  const uint32_t size = file[4] | file[5] << 8 | file[6] << 16 | static_cast<uint32_t>(file[7]) << 24;
  // What a definition message says about the data messages that follow: each triple holds field
  // number, size in bytes and base type. Developer fields are kept only as a byte total, because
  // they are skipped and never read.
  struct Def {
    bool big = false;
    uint16_t global = 0;
    std::vector<std::array<uint8_t, 3>> fields;
    size_t devBytes = 0;
  };
  // The local message type has four bits, hence 16 slots. A later definition with the same local
  // type replaces the slot, so messages must be read in file order.
  Def defs[16];
  size_t p = header;
  const size_t end = header + size;
  // Both limits are needed: the declared end keeps the trailing file CRC out, and the real size
  // stops the walk in a truncated file.
  while (p < end && p < file.size()) {
    const uint8_t h = file[p];
    // A compressed timestamp header has its local type in bits 5 and 6, so it reaches slots 0 to 3
    // only: 0xA5 >> 5 is 5, and 5 & 3 gives slot 1. The message is stepped over by its size.
    if (h & 0x80) {
      const Def& d = defs[(h >> 5) & 3];
      size_t n = d.devBytes;
      for (const auto& f : d.fields) n += f[1];
      p += 1 + n;
      continue;
    }
    if (h & 0x40) {
      // Six fixed bytes, the last being the field count, then three per field: two fields need 12
      // bytes from p. A definition that would run past the buffer ends the walk.
      if (p + 6 > file.size() || p + 6 + 3 * size_t{file[p + 5]} > file.size()) break;
      Def& d = defs[h & 15];
      d.big = file[p + 2] != 0;
      d.global = d.big ? static_cast<uint16_t>(file[p + 3] << 8 | file[p + 4])
                       : static_cast<uint16_t>(file[p + 3] | file[p + 4] << 8);
      const uint8_t count = file[p + 5];
      d.fields.clear();
      for (int i = 0; i < count; ++i)
        d.fields.push_back({file[p + 6 + 3 * i], file[p + 7 + 3 * i], file[p + 8 + 3 * i]});
      p += 6 + 3 * count;
      // The slot may hold an older definition, so its developer total must go as well, or later
      // messages would be measured too long.
      d.devBytes = 0;
      if (h & 0x20) {
        const uint8_t devCount = file[p];
        // After the count byte come triples whose second byte is the size, which puts the first
        // size at p + 2.
        for (int i = 0; i < devCount; ++i) d.devBytes += file[p + 2 + 3 * i];
        p += 1 + 3 * devCount;
      }
      continue;
    }
    const Def& d = defs[h & 15];
    size_t q = p + 1;
    size_t content = d.devBytes;
    for (const auto& f : d.fields) content += f[1];
    if (q + content > file.size()) break;
    Session s;
    for (const auto& f : d.fields) {
      uint32_t v = 0;
      // A field wider than four bytes keeps only its low-order four. In big-endian messages the
      // bytes are taken from the end: 01 F4 gives F4 first, then 01 shifted by 8, which is 500.
      const unsigned width = f[1] < 4 ? f[1] : 4;
      for (unsigned k = 0; k < width; ++k) {
        const uint8_t byte = file[q + (d.big ? f[1] - 1 - k : k)];
        v |= static_cast<uint32_t>(byte) << (8 * k);
      }
      s.fields[f[0]] = v;
      q += f[1];
    }
    if (d.global == 18) sessions.push_back(s);
    // q already stands behind the normal fields; adding the developer bytes reaches the next
    // message header.
    p = q + d.devBytes;
  }
  return sessions;
}

TEST_F(ActivityCorpus, CyclingSummaryMatchesItsSession) {
  const fs::path path = kCorpus / "garmin-edge-500-activity.fit";
  if (!fs::exists(path)) GTEST_SKIP() << "garmin-edge-500-activity.fit is not in the corpus";
  std::ifstream in(path, std::ios::binary);
  const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const std::vector<Session> sessions = readSessions(bytes);
  ASSERT_EQ(sessions.size(), 1u);
  const Session& s = sessions[0];
  ASSERT_EQ(s.at(5), 2u);  // cycling

  ASSERT_EQ(run(901, path.string()), 0u);
  const std::string text = pane();
  char line[260];
  // The distance is stored in centimetres, so 3600000 would print as 36.000 km.
  std::snprintf(line, sizeof line, "\tdistance\t\t\t: existing, total %8.3lf km\n", s.at(9) * 0.001 / 100);
  EXPECT_TRUE(contains(text, line)) << line << text;
  std::snprintf(line, sizeof line, "\theart rate\t\t\t: existing, average %3d bpm,   maxi %3d bpm\n",
                static_cast<int>(s.at(16)), static_cast<int>(s.at(17)));
  EXPECT_TRUE(contains(text, line)) << line << text;
  EXPECT_TRUE(contains(text, "\tsport type (workout)\t: cycling as 1 sessions\n"));
  const ActivitySummary& summary = activityModel().summary;
  EXPECT_EQ(summary.totalDistance, s.at(9));
  EXPECT_EQ(summary.totalElapsedTime, s.at(7));
  EXPECT_EQ(summary.maxSpeed, s.at(15));
  EXPECT_EQ(summary.avgCadence, s.at(18));
  EXPECT_EQ(summary.maxAltitude, s.at(50) & 0xFFFF);
  // Guards the division. Centimetres times 1e6 over milliseconds times 100 gives millimetres per
  // second: 3600000 cm in 3600000 ms is 10000. The cast then cuts the fraction off instead of
  // rounding.
  if (summary.totalTimerTime > 0) {
    // Distance over the timer time, as the summary derives the mean speed.
    const double avg = static_cast<double>(s.at(9)) * 1e6 / (summary.totalTimerTime * 100.0);
    EXPECT_EQ(summary.avgSpeed, static_cast<uint16_t>(avg));
  }
  std::snprintf(line, sizeof line, "\tcadence\t\t\t: existing, average %3d rpm,   maxi %3d rpm\n",
                static_cast<int>(s.at(18)), static_cast<int>(s.at(19)));
  EXPECT_TRUE(contains(text, line)) << line << text;
}

// The file with one record field taken out of every record definition and
// record message (header and file CRC made anew).
std::vector<uint8_t> withoutRecordField(const std::vector<uint8_t>& file, uint8_t field) {
  // Rebuilds the file in three steps: walk the messages into data, patch a copy of the header,
  // then append the data and a new file CRC. The old CRC is dropped because the walk stops at the
  // declared end.
  const size_t header = file[0];
  const uint32_t size = file[4] | file[5] << 8 | file[6] << 16 | static_cast<uint32_t>(file[7]) << 24;
  struct Def {
    bool record = false;
    std::vector<std::array<uint8_t, 3>> fields;
    size_t devBytes = 0;
  };
  Def defs[16];
  std::vector<uint8_t> data;
  size_t p = header;
  const size_t end = std::min(file.size(), header + size);
  // Copies one message's content and returns the position after it in the input. That position
  // moves over a dropped field as well, since the input still contains it; otherwise the next
  // header would be read from the wrong place.
  auto copyContent = [&](const Def& d, size_t at) {
    for (const auto& f : d.fields) {
      if (!(d.record && f[0] == field)) data.insert(data.end(), file.begin() + at, file.begin() + at + f[1]);
      at += f[1];
    }
    data.insert(data.end(), file.begin() + at, file.begin() + at + d.devBytes);
    return at + d.devBytes;
  };
  while (p < end) {
    const uint8_t h = file[p];
    if (h & 0x80) {
      data.push_back(h);
      p = copyContent(defs[(h >> 5) & 3], p + 1);
      continue;
    }
    if (h & 0x40) {
      Def& d = defs[h & 15];
      const bool big = file[p + 2] != 0;
      const uint16_t global = big ? static_cast<uint16_t>(file[p + 3] << 8 | file[p + 4])
                                  : static_cast<uint16_t>(file[p + 3] | file[p + 4] << 8);
      // Only definitions of global message 20, the records, lose the field. The same field number
      // means something else in other messages, such as the session, and stays there.
      d.record = global == 20;
      d.fields.clear();
      const uint8_t count = file[p + 5];
      for (int i = 0; i < count; ++i)
        d.fields.push_back({file[p + 6 + 3 * i], file[p + 7 + 3 * i], file[p + 8 + 3 * i]});
      // The first five bytes, up to the global number, stay as they are. The count is written anew
      // to match the triples that follow: seven fields with one dropped become 6.
      data.insert(data.end(), file.begin() + p, file.begin() + p + 5);
      uint8_t kept = 0;
      for (const auto& f : d.fields) kept += !(d.record && f[0] == field);
      data.push_back(kept);
      for (const auto& f : d.fields) {
        if (!(d.record && f[0] == field)) data.insert(data.end(), f.begin(), f.end());
      }
      p += 6 + 3 * count;
      d.devBytes = 0;
      if (h & 0x20) {
        const uint8_t devCount = file[p];
        for (int i = 0; i < devCount; ++i) d.devBytes += file[p + 2 + 3 * i];
        data.insert(data.end(), file.begin() + p, file.begin() + p + 1 + 3 * devCount);
        p += 1 + 3 * devCount;
      }
      continue;
    }
    data.push_back(h);
    p = copyContent(defs[h & 15], p + 1);
  }
  std::vector<uint8_t> out(file.begin(), file.begin() + header);
  const uint32_t n = static_cast<uint32_t>(data.size());
  // The new data size goes in low byte first, so 10000 becomes 10 27 00 00. It must be in place
  // before the header CRC is computed over the first 12 bytes.
  for (int k = 0; k < 4; ++k) out[4 + k] = static_cast<uint8_t>(n >> (8 * k));
  // A 12-byte header has no CRC of its own, and bytes 12 and 13 would not belong to it.
  if (header >= 14) {
    const uint16_t crc = ride_fixture::crc16(out.data(), 12);
    out[12] = static_cast<uint8_t>(crc);
    out[13] = static_cast<uint8_t>(crc >> 8);
  }
  out.insert(out.end(), data.begin(), data.end());
  // Computed last, because it covers the finished header and all the data.
  const uint16_t crc = ride_fixture::crc16(out.data(), out.size());
  out.push_back(static_cast<uint8_t>(crc));
  out.push_back(static_cast<uint8_t>(crc >> 8));
  return out;
}

TEST_F(ActivityCorpus, CyclingRidesKeepTheirDistanceAndSpeed) {
  // The analysis leaves out stops and crawling, so its distance may be a
  // little shorter than the session's and its average a little higher.
  test_support::TempDir tmp;
  int checked = 0;
  for (const auto& entry : fs::directory_iterator(kCorpus)) {
    const std::string name = entry.path().filename().string();
    std::ifstream in(entry.path(), std::ios::binary);
    const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const std::vector<Session> sessions = readSessions(bytes);
    // This also drops files that are no activity, as the walker finds no single cycling session in
    // them.
    if (sessions.size() != 1 || sessions[0].at(5) != 2) continue;  // one cycling session
    const double recordedKm = sessions[0].at(9) / 100000.0;
    // Millimetres per second to kph: 10000 * 3.6 / 1000 is 36.
    const double recordedKph = (sessions[0].at(14) & 0xFFFF) * 3.6 / 1000.0;
    struct Variant {
      const char* what;
      int removedField;  // -1: the file as it is
    };
    // The recorded values come from the unchanged bytes, so all three variants are measured
    // against the same distance and speed.
    for (const Variant v : {Variant{"as recorded", -1}, Variant{"without speed", 6}, Variant{"without distance", 5}}) {
      SCOPED_TRACE(name + ", " + v.what);
      std::string path = entry.path().string();
      if (v.removedField >= 0) {
        path = tmp.file(v.what + std::string(".fit"));
        const std::vector<uint8_t> changed = withoutRecordField(bytes, static_cast<uint8_t>(v.removedField));
        // The temporary stream is closed at the end of this statement, so the file is complete
        // before 901 opens it. Opening also truncates, which lets each ride reuse the same variant
        // name.
        std::ofstream(path, std::ios::binary)
            .write(reinterpret_cast<const char*>(changed.data()), static_cast<std::streamsize>(changed.size()));
      }
      headless.clearRecords();
      const uint32_t load = run(901, path);
      if (load & 0x8000) {
        // Incoherent record definitions: the user divides such a file first.
        std::printf("%s, %s: refused by the load (%u)\n", name.c_str(), v.what, load);
        continue;
      }
      ASSERT_EQ(load, 0u);
      if (!menuItemEnabled(902)) {
        // An indoor ride with neither speed nor distance.
        std::printf("%s, %s: nothing to analyse\n", name.c_str(), v.what);
        continue;
      }
      ASSERT_EQ(run(902), 0u);
      const ActivitySummary& s = activityModel().analysedSummary;
      const double km = s.totalDistance / 100000.0;
      const double kph = s.avgSpeed * 3.6 / 1000.0;
      std::printf("%s, %s: %.3f km, %.2f kph (recorded %.3f km, %.2f kph), %u of %u records\n", name.c_str(), v.what,
                  km, kph, recordedKm, recordedKph, activityModel().analysedCounts.recordCount,
                  activityModel().counts.recordCount);
      // For a recorded 36 km the analysis may give 32.4 to 36.72 km; for a recorded 27 kph it may
      // give 24.3 to 29.7.
      EXPECT_GE(km, 0.9 * recordedKm);
      EXPECT_LE(km, 1.02 * recordedKm);
      EXPECT_NEAR(kph, recordedKph, 0.1 * recordedKph);
      EXPECT_FALSE(hasNonFinite(pane()));
      ++checked;
    }
  }
  // Counts analysed variants, not files, so a single ride can supply more than one of them.
  EXPECT_GE(checked, 2);
}

}  // namespace
}  // namespace velkora
