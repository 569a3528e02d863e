/*
 * Dumps a FIT file as text, message by message, showing decoded fields beside the raw bytes in
 * hex. The dialog's check, CheckAnalyseSource, vets the source in slot 0 and completes the
 * destination path in slot 1. AnalyseFitFile reads both slots, has WriteFitDump build the whole
 * text in memory, and only then writes and commits the file. The decoding rests on two lookups by
 * global message and field number, labelOf for the names and widthOf for the bytes to read, which
 * have to be kept in step.
 */
#include "fit_tools/analyse_fit_file.h"

#include <sys/stat.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "base/file_io.h"
#include "fit/fit_file.h"
#include "fit/fit_result.h"
#include "platform/platform.h"
#include "ride/fit_source.h"
#include "ride/fit_status.h"
#include "ride/walk_progress.h"

namespace velkora::fit_tools {

AnalyseFitDialog::AnalyseFitDialog() : ToolDialog("analyse FIT file") {
  addHeading("analyse FIT file");
  addPathRow(kSource, kBrowseSource, "fullpath of a source file", 0, Browse::OpenFit, false);
  addPathRow(kDestination, kBrowseDestination, "fullpath of a destination file", 1, Browse::SaveCsv, true);
  addAcceptButton(kAnalyse, "Analyse");
}

void AnalyseFitDialog::onCreate() { emptyPaths(); }

// Checks the path and completes it in place: "/tmp/ride" becomes "/tmp/ride.csv" and "ride.fit"
// becomes "ride.fit.csv". The array is written only on success, so a refused path stays as it was
// typed.
uint32_t CheckCsvDestinationPath(char (&path)[kFitPathCapacity]) {
  // strnlen bounds the read to the array even if no terminator is found in it.
  std::string value(path, strnlen(path, kFitPathCapacity));
  const size_t slash = value.rfind('/');
  // The slash stays in the directory part, so "/ride" is checked against "/" and not against an
  // empty name. A bare file name is checked against the current directory.
  const std::string directory = slash == std::string::npos ? "." : value.substr(0, slash + 1);
  struct stat st;
  if (::stat(directory.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
    refuseWithError("not existing directory for a destination file");
    return 1;
  }
  const std::string name = slash == std::string::npos ? value : value.substr(slash + 1);
  if (name.empty()) {
    refuseWithError("not existing filename for a destination file");
    return 1;
  }
  const size_t dot = name.rfind('.');
  const std::string extension = dot == std::string::npos ? "" : name.substr(dot);
  // A pipe or a device (/dev/stdout) is written as named: no name beside it.
  if (extension != ".csv" && extension != ".CSV" && !isSpecialFile(value)) value += ".csv";
  // Tested after the extension is added, since those four characters may be what makes it too
  // long. The >= leaves a byte for the terminator that memcpy takes along.
  if (value.size() >= static_cast<size_t>(kFitPathCapacity)) {
    refuseWithError("not existing filename for a destination file");
    return 1;
  }
  std::memcpy(path, value.c_str(), value.size() + 1);
  return 0;
}

uint32_t CheckAnalyseSource() {
  clearToolSlotInfo();
  const char* source = toolSlotPath(0);
  if (!pathExists(source)) {
    refuseWithError("not existing a source file");
    return 1;
  }
  FitFileBuffer buffer;
  // The header is looked at only once CheckFitFile has succeeded. Its first byte is the header's
  // own size, and 12 and 14 are the two sizes accepted.
  if (CheckFitFile(buffer, source) != ResultFitOk || (buffer.header[0] != 12 && buffer.header[0] != 14)) {
    refuseWithError("detected an invalid source file structure");
    return 1;
  }
  // Reached only with a good source, so one attempt reports either a source or a destination
  // problem, not both.
  return CheckCsvDestinationPath(toolSlot(1).path);
}

bool AnalyseFitDialog::accept(int) { return CheckAnalyseSource() == 0; }

bool AnalyseFitDialog::storeInputs() { return true; }  // paths only

int runAnalyseFitDialog(int) {
  AnalyseFitDialog dialog;
  return platform::runModalDialog(dialog);
}

// --- the dump -------------------------------------------------------------------------

namespace {

// Pairs a field number with the printf format for the definition's label line; the %d there
// receives the field's size, not its value.
struct Label {
  uint8_t field;
  const char* format;
};

// DumpLabels by global message (each format takes the field size).
const Label kFileIdLabels[] = {
    {0, "fileType-%d, "}, {1, "manufacturer-%d, "}, {2, "product-%d, "}, {4, "timeCreated-%d, "}};
// Sessions and laps need separate tables because a number can differ in meaning: 14 is the average
// speed here and the maximum speed in a lap.
const Label kSessionLabels[] = {{0, "event-%d, "},          {1, "eventType-%d, "},        {2, "startTime-%d, "},
                                {3, "startLatitude-%d, "},  {4, "startLongitude-%d, "},   {5, "sport-%d, "},
                                {7, "totalElapsed-%d, "},   {8, "totalTimer-%d, "},       {9, "totalDistance-%d, "},
                                {11, "totalCalories-%d, "}, {14, "avgSpeed-%d, "},        {15, "maxSpeed-%d, "},
                                {18, "avgCadence-%d, "},    {19, "maxCadence-%d, "},      {20, "avgPower-%d, "},
                                {21, "maxPower-%d, "},      {22, "totalAscent-%d, "},     {23, "totalDescent-%d, "},
                                {25, "firstLapIndex-%d, "}, {26, "numLap-%d, "},          {28, "triggerSession-%d, "},
                                {29, "necLatitude-%d, "},   {30, "necLongitude-%d, "},    {31, "swcLatitude-%d, "},
                                {32, "swcLongitude-%d, "},  {59, "totalMovingTime-%d, "}, {253, "timestamp-%d, "},
                                {254, "messageIndex-%d, "}};
const Label kLapLabels[] = {
    {0, "event-%d, "},          {1, "eventType-%d, "},        {2, "startTime-%d, "},      {3, "startLatitude-%d, "},
    {4, "startLongitude-%d, "}, {5, "endLatitude-%d, "},      {6, "endLongitude-%d, "},   {7, "totalElapsedTime-%d, "},
    {8, "totalTimerTime-%d, "}, {9, "totalDistance-%d, "},    {11, "totalCalories-%d, "}, {13, "avgSpeed-%d, "},
    {14, "maxSpeed-%d, "},      {17, "avgCadence-%d, "},      {18, "maxCadence-%d, "},    {19, "avgPower-%d, "},
    {20, "maxPower-%d, "},      {21, "totalAscent-%d, "},     {22, "totalDescent-%d, "},  {24, "lapTrigger-%d, "},
    {25, "sport-%d, "},         {52, "totalMovingTime-%d, "}, {253, "timestamp-%d, "},    {254, "messageIndex-%d, "}};
const Label kRecordLabels[] = {{0, "latitude-%d, "}, {1, "longitude-%d, "},  {2, "altitude-%d, "},
                               {4, "cadence-%d, "},  {5, "distance-%d, "},   {6, "speed-%d, "},
                               {7, "power-%d, "},    {51, "ballSpeed-%d, "}, {253, "timestamp-%d, "}};
const Label kEventLabels[] = {{0, "event-%d, "}, {1, "eventType-%d, "},  {2, "data16-%d, "},
                              {3, "data-%d, "},  {4, "eventGroup-%d, "}, {253, "timestamp-%d, "}};
const Label kActivityLabels[] = {{0, "totalTimerTime-%d, "}, {1, "numSession-%d, "}, {2, "type-%d, "},
                                 {3, "event-%d, "},          {4, "eventType-%d, "},  {5, "localTimestamp-%d, "},
                                 {6, "eventGroup-%d, "},     {253, "timestamp-%d, "}};

// Deduces the table length from the array, so rows can be added without keeping a count. An
// unlisted number gives nullptr, which WriteFitDump prints as "unknown".
template <size_t N>
const char* find(const Label (&labels)[N], uint8_t field) {
  for (const Label& l : labels) {
    if (l.field == field) return l.format;
  }
  return nullptr;
}

// The label format of a field; nullptr: "unknown-%d-%d, "; *known false:
// the message has no labels at all.
const char* labelOf(uint16_t global, uint8_t field, bool& known) {
  // A null result alone is ambiguous, so known tells an unlisted field of a labelled message from
  // a message with no table at all.
  known = true;
  switch (global) {
    case kFitFileIdMessage:
      return find(kFileIdLabels, field);
    case kFitSessionMessage:
      return find(kSessionLabels, field);
    case kFitLapMessage:
      return find(kLapLabels, field);
    case kFitRecordMessage:
      return find(kRecordLabels, field);
    case kFitEventMessage:
      return find(kEventLabels, field);
    case kFitActivityMessage:
      return find(kActivityLabels, field);
    default:
      known = false;
      return nullptr;
  }
}

// DumpValueWidths: 1, 2 or 4; 0 for an unlisted field of a known message.
unsigned widthOf(uint16_t global, uint8_t f) {
  // The width comes from these lists and not from the size in the definition. A field added to a
  // label table needs an entry here too, or its data prints as "unknown-" with number and size.
  auto in = [f](std::initializer_list<int> list) {
    for (int n : list) {
      if (n == f) return true;
    }
    return false;
  };
  switch (global) {
    case kFitFileIdMessage:
      return in({0}) ? 1 : in({1, 2}) ? 2 : in({4}) ? 4 : 0;
    case kFitSessionMessage:
      return in({0, 1, 5, 18, 19, 28})                         ? 1
             : in({11, 14, 15, 20, 21, 22, 23, 25, 26, 254})   ? 2
             : in({2, 3, 4, 7, 8, 9, 29, 30, 31, 32, 59, 253}) ? 4
                                                               : 0;
    case kFitLapMessage:
      return in({0, 1, 17, 18, 24, 25})              ? 1
             : in({11, 13, 14, 19, 20, 21, 22, 254}) ? 2
             : in({2, 3, 4, 5, 6, 7, 8, 9, 52, 253}) ? 4
                                                     : 0;
    case kFitRecordMessage:
      return in({4}) ? 1 : in({2, 6, 7, 51}) ? 2 : in({0, 1, 5, 253}) ? 4 : 0;
    case kFitEventMessage:
      return in({0, 1, 4}) ? 1 : in({2}) ? 2 : in({3, 253}) ? 4 : 0;
    case kFitActivityMessage:
      return in({2, 3, 4}) ? 1 : in({1}) ? 2 : in({0, 5, 253}) ? 4 : 0;
    default:
      return 0;
  }
}

const char* titleOf(uint16_t global) {
  switch (global) {
    case kFitFileIdMessage:
      return "-- file_id --\n";
    case kFitSessionMessage:
      return "-- session --\n";
    case kFitLapMessage:
      return "-- lap --\n";
    case kFitRecordMessage:
      return "-- record --\n";
    case kFitEventMessage:
      return "-- event --\n";
    case kFitActivityMessage:
      return "-- activity --\n";
    // This message gets a title but has no label table, so its dump is the title and the hex lines
    // without decoded fields.
    case 101:
      return "-- length --\n";
    default:
      return "-- unknown --\n";
  }
}

// Formats with a single %d are called with b as well; printf functions evaluate surplus arguments
// and ignore them.
void appendf(std::string& text, const char* format, int a, int b = 0) {
  char cell[64];
  const int n = std::snprintf(cell, sizeof cell, format, a, b);
  // snprintf returns the length the full text would have had, so a cut-off cell must be limited to
  // the 63 characters that are really in the buffer. A negative result appends nothing.
  if (n > 0) text.append(cell, static_cast<size_t>(n) < sizeof cell ? static_cast<size_t>(n) : sizeof cell - 1);
}

}  // namespace

// Each byte, the last one included, is followed by a comma and a space: 0x0A and 0xFF give "0A,
// FF, ". A count of 0 leaves just the line end.
void WriteHexLine(std::string& text, const uint8_t* bytes, uint32_t count) {
  static const char kDigits[] = "0123456789ABCDEF";
  for (uint32_t i = 0; i < count; ++i) {
    // "0%X, " below 16 and "%2X, " otherwise: always two digits.
    const char cell[4] = {kDigits[bytes[i] >> 4], kDigits[bytes[i] & 15], ',', ' '};
    // The cell has no terminator, so its length must be passed.
    text.append(cell, 4);
  }
  text += '\n';
}

// Appends to the text without clearing it. A definition gives a title, its bytes in hex and a line
// of labels with field sizes; a data message gives a line of values and then its bytes. Values
// match the labels above them by position, so both loops have to go through the fields in
// definition order.
void WriteFitDump(std::string& text, const FitFileBuffer& buffer) {
  text += "-- file header --\n";
  WriteHexLine(text, buffer.header, static_cast<uint32_t>(fitHeaderSize(buffer)));
  walkFitMessages(walkProgressBar(), buffer, [&](const FitMessage& m) {
    const uint16_t global = m.globalMessage();
    const LocalDefinition& d = *m.definition;
    if (m.isDefinition()) {
      text += titleOf(global);
      WriteHexLine(text, m.bytes, m.size);
      for (unsigned i = 0; i < d.fieldCount; ++i) {
        bool known = false;
        const char* format = labelOf(global, d.fields[i].number, known);
        if (!known) continue;
        if (format != nullptr) {
          appendf(text, format, d.fields[i].size);
        } else {
          appendf(text, "unknown-%d-%d, ", d.fields[i].number, d.fields[i].size);
        }
      }
      text += '\n';
      return;
    }
    bool known = false;
    // Asked with field 0 only to learn whether the message has a table; the returned format is not
    // used.
    labelOf(global, 0, known);
    if (known) {
      forEachField(d, [&](const FitFieldDefinition& f, uint32_t offset) {
        const unsigned width = widthOf(global, f.number);
        // An unlisted field shows its number and size in place of a value, which keeps the later
        // columns in line with the labels.
        if (width == 0) {
          appendf(text, "unknown-%d-%d, ", f.number, f.size);
          return;
        }
        const uint32_t v = m.readAt(offset, width);
        // Four-byte values print as signed, so southern latitudes and western longitudes come out
        // negative, and 0xFFFFFFFF prints as -1. Narrower values print unsigned, so a one-byte
        // 0xFF is 255.
        appendf(text, "%d, ", width == 4 ? static_cast<int32_t>(v) : static_cast<int>(v));
      });
    }
    // Written for messages without a table as well, which leaves an empty line before their hex
    // bytes.
    text += '\n';
    WriteHexLine(text, m.bytes, m.size);
  });
  text += "-- crc --\n";
  // Low byte first, the order a FIT file stores it in: a CRC of 0xABCD prints as "CD, AB, ".
  const uint8_t crc[2] = {static_cast<uint8_t>(buffer.fileCrc), static_cast<uint8_t>(buffer.fileCrc >> 8)};
  WriteHexLine(text, crc, 2);
}

uint32_t AnalyseFitFile() {
  const char* sourcePath = toolSlotPath(0);
  FitFileBuffer source;
  if (const uint32_t code = readFitSource(source, sourcePath); code != 0) return code;
  if (const uint32_t code = ScanSourceInfo(source, toolSlot(0).info); code != 0) {
    return ReportFitStatus(sourcePath, code);
  }
  platform::ProgressScope progress;
  const char* destinationPath = toolSlotPath(1);
  AtomicFile file;
  // The comparison runs before open, so a destination that is the source itself is refused without
  // being opened for output.
  if (sameFile(destinationPath, sourcePath) || !file.open(destinationPath)) {
    progress.end();
    refuseWithError("failed to create a file");
    return 1;
  }
  std::string text;
  // Hex takes four characters per byte, and the fifth is an allowance for labels and values. This
  // only saves reallocations; the string still grows if the guess is low.
  text.reserve(static_cast<size_t>(source.dataSize) * 5 + 4096);
  WriteFitDump(text, source);
  const bool ok = file.write(text);
  // Commit is reached only after the whole text was written, and a failure of either step is
  // reported the same way.
  const bool written = ok && file.commit();
  progress.end();
  if (!written) {
    refuseWithError("failed to create a file");
    return 1;
  }
  // The pane tells no failure this run did not have.
  if (!LowerPaneHoldsFitFailure()) return 0;
  // Kept as std::string so that the %s arguments below point at terminated text that lives until
  // the message is built.
  const std::string sourceName(fitFileName(sourcePath));
  const std::string destinationName(fitFileName(destinationPath));
  platform::clearPane(platform::kLowerPane);
  platform::appendToPane(platform::kLowerPane, platform::formatText("\n\tanalysed the fit file '%s' to '%s'\n",
                                                                    sourceName.c_str(), destinationName.c_str()));
  return 0;
}

}  // namespace velkora::fit_tools
