#pragma once
// The "convert fit file format" controls that every dialog writing a FIT
// file shows (the FIT tools and both dialogs of the analysed file): a check
// box and the legacy/modern radio pair, enabled with the check box, loaded
// from and stored into two option slots (convert 0/1, layout 0 legacy,
// 1 modern).

#include <cstdint>
#include <string>

#include "platform/dialog_model.h"

namespace velkora {

struct OutputFormatIds {
  int convert;  // the check box
  int legacy;   // the radio buttons of the group
  int modern;
  int group;
};

class OutputFormatDialog : public platform::DialogModel {
 public:
  explicit OutputFormatDialog(std::string title) : DialogModel(std::move(title)) {}

 protected:
  // Adds the check box and the two radio buttons where the dialog is built.
  void addOutputFormat(const OutputFormatIds& ids, const std::string& legacy = "legacy",
                       const std::string& modern = "modern");
  // onCreate: the check box from `convert` (not 0), the radio from `layout`
  // (1 modern, anything else legacy).
  void loadOutputFormat(int32_t convert, int32_t layout);
  // onRefresh: the radio buttons enabled with the check box (and `enabled`).
  void refreshOutputFormat(bool enabled = true);
  // accept: convert 0/1 and the layout chosen.
  int32_t outputConvert() const { return checked(outputIds_.convert) ? 1 : 0; }
  int32_t outputLayout() const { return radioValue(outputIds_.group); }

 private:
  OutputFormatIds outputIds_{};
};

}  // namespace velkora
