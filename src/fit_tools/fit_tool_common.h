#pragma once
// What the FIT file tools share: the six path slots, the dialog frame (path
// rows with browse buttons, the header-layout and sport options, "save as
// default"), the source checks' building blocks, the destination writer that
// never writes past its buffer (and sizes a result by running the same code
// in counting mode), the field rewrites of the copy walks, and the final
// header, CRC and atomic write.
//
// Every tool is one file in this folder: its dialog (a DialogModel), its
// checks, its copy walk(s) over the message walk (fit/fit_walk.h) and its
// worker driver, registered by registerFitToolCommands.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "base/settings.h"
#include "fit/fit_file.h"
#include "fit/fit_walk.h"
#include "fit/fit_writer.h"
#include "platform/dialog_model.h"
#include "ride/activity_model.h"
#include "ride/output_format_dialog.h"

namespace velkora::fit_tools {

// --- path slots ------------------------------------------------------------------

ToolFileSlot& toolSlot(int index);
// The six slot paths emptied (dialogs, on opening).
void clearToolSlotPaths();
// The six slots' SourceInfo and used flags cleared (checks, first step).
void clearToolSlotInfo();
// Copies text into a slot's path (cut to 259 characters).
void setToolSlotPath(int index, const std::string& text);
const char* toolSlotPath(int index);

// The path names an existing file or directory.
bool pathExists(const char* path);
// Both paths name the same existing file (a destination must never replace
// one of its sources).
bool sameFile(const char* a, const char* b);

// Message box titled "error" / "warning" with an OK button.
void refuseWithError(const char* text);
void refuseWithWarning(const char* text);

// --- options ---------------------------------------------------------------------

// The layout of "convert fit file format" (on/off) and its radio pair
// (0 legacy, 1 modern).
FitLayout layoutOf(int32_t convert, int32_t modern);

// The sport written by "specify sport type": -1 when it is off.
inline int sportOverride(int32_t on, int32_t choice) { return on ? sportChoiceValue(choice) : -1; }

// --- the destination ---------------------------------------------------------------

// Appends bytes to a data section of fixed capacity. Without a buffer (or
// past its end) it only counts, so a tool sizes its output by running the
// code that writes it. Nothing is ever written past the capacity.
class FitOutput {
 public:
  FitOutput() = default;  // counting only
  FitOutput(uint8_t* data, uint32_t capacity) : data_(data), capacity_(capacity) {}

  // Room for n bytes at the end: the destination bytes to fill, or nullptr
  // when counting (or when they would not fit: the output is then marked
  // overflowed). The size grows by n either way.
  uint8_t* reserve(uint32_t n);
  // Appends n bytes; returns where they went (nullptr as for reserve).
  uint8_t* put(const uint8_t* bytes, uint32_t n);
  uint8_t* put(uint8_t byte) { return put(&byte, 1); }

  uint64_t size() const { return size_; }
  bool overflowed() const { return overflowed_; }
  bool counting() const { return data_ == nullptr; }

 private:
  uint8_t* data_ = nullptr;
  uint32_t capacity_ = 0;
  uint64_t size_ = 0;
  bool overflowed_ = false;
};

// Calls fn(field definition, offset in the content) for every field of a
// definition in order.
template <class Fn>
void forEachField(const LocalDefinition& d, Fn&& fn) {
  uint32_t offset = 0;
  for (unsigned i = 0; i < d.fieldCount; ++i) {
    fn(d.fields[i], offset);
    offset += d.fields[i].size;
  }
}

// The field rewrites of the copy walks, on a copied data message whose bytes
// start at `copy` (header byte first). Each touches every occurrence of the
// field in the definition, in its declared size and the definition's byte
// order; a copy of nullptr (counting) is left alone.
void putField32(uint8_t* copy, const FitMessage& m, uint8_t field, uint32_t value);
// file_id field 1 := 255 (manufacturer "development").
void markManufacturer(uint8_t* copy, const FitMessage& m);
// Session field 5 and lap field 25 := sport, when sport >= 0.
void overrideSport(uint8_t* copy, const FitMessage& m, int sport);
// The 32-bit value of a field (its first occurrence's size, at most 4 bytes)
// in the definition's byte order; 0 when absent.
uint32_t fieldValue(const FitMessage& m, uint8_t field);

// Copies the whole message; returns its copy (nullptr when counting).
inline uint8_t* copyMessage(FitOutput& out, const FitMessage& m) { return out.put(m.bytes, m.size); }

// Header from the source in a layout, data size, file CRC, atomic write of
// the first `size` bytes of destination.data. 0, or 1 when the file could not
// be written.
uint32_t writeToolOutput(FitFileBuffer& destination, uint32_t size, const FitFileBuffer& source, FitLayout layout,
                         const char* path);

// The steps of the one-source copy tools: read slot 0 (failures reported on
// it), ScanSourceInfo into slot 0, a destination of the source's size, the
// copy walk (which says how many bytes it wrote) between status clear and
// progress bar, then the write to slot 1: failureCode reported on the
// source when it fails, successCode on the destination when it succeeds
// (the driver then returns 0). Any other failure: its code, reported on the
// source.
using CopyWalk = std::function<uint32_t(FitFileBuffer& destination, const FitFileBuffer& source, uint32_t& written)>;
uint32_t runCopyTool(FitLayout layout, const CopyWalk& walk, uint32_t successCode, uint32_t failureCode);

// --- dialogs -----------------------------------------------------------------------

// The frame of every tool dialog: path rows bound to slots, options, the
// "save as default" box. The command-line front end fills the source rows
// and the destination row through sourceEdits() / destinationEdit().
class ToolDialog : public OutputFormatDialog {
 public:
  explicit ToolDialog(std::string title) : OutputFormatDialog(std::move(title)) {}

  const std::vector<int>& sourceEdits() const { return sourceEdits_; }
  int destinationEdit() const { return destinationEdit_; }
  int acceptButton() const { return acceptButton_; }

 protected:
  enum class Browse { OpenFit, SaveFit, SaveCsv };
  // An edit bound to a slot, with its browse button.
  void addPathRow(int editId, int browseId, const std::string& caption, int slot, Browse browse, bool destination);
  void addAcceptButton(int id, const std::string& text);
  void onTextChanged(int id) override;
  // Empties the six slot paths and the path edits.
  void emptyPaths();
  // Enables or disables every path row.
  void enablePaths(bool enabled);

 private:
  struct PathRow {
    int edit;
    int browse;
    int slot;
  };
  std::vector<PathRow> rows_;
  std::vector<int> sourceEdits_;
  int destinationEdit_ = 0;
  int acceptButton_ = 1;
};

// The nine sport labels of every "specify sport type" combo box.
std::vector<std::string> sportLabels();

}  // namespace velkora::fit_tools
