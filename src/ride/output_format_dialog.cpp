/*
 * Builds and drives a check box with two dependent radio buttons. addOutputFormat must come first,
 * because the other methods find the controls through the ids it stores.
 */
#include "ride/output_format_dialog.h"

namespace velkora {

void OutputFormatDialog::addOutputFormat(const OutputFormatIds& ids, const std::string& legacy,
                                         const std::string& modern) {
  outputIds_ = ids;
  addCheckBox(ids.convert, "convert fit file format");
  // loadOutputFormat selects a button by the values 0 and 1 given here.
  addRadio(ids.legacy, legacy, ids.group, 0);
  addRadio(ids.modern, modern, ids.group, 1);
}

void OutputFormatDialog::loadOutputFormat(int32_t convert, int32_t layout) {
  setChecked(outputIds_.convert, convert != 0);
  setRadioValue(outputIds_.group, layout == 1 ? 1 : 0);
}

void OutputFormatDialog::refreshOutputFormat(bool enabled) {
  const bool radios = enabled && checked(outputIds_.convert);
  setEnabled(outputIds_.legacy, radios);
  setEnabled(outputIds_.modern, radios);
}

}  // namespace velkora
