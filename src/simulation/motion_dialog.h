#pragma once
// The input dialog of the runs with a reference factor: 2022 "acceleration"
// (and, with its own spec, the deceleration dialog, which follows the same
// rules). A combo box picks the reference factor; the reference value edit
// takes the unit, format, spin step and range of the factor (the "PEV"
// factors have no value: edit and spin disabled); starting and ending
// velocity, the initial kick time (enabled only while the integer part of
// the starting velocity is 0) and the inclination; the starting gear,
// automatic or selected from every row of the gear table.
//
// "Calculate" checks the reference value, then the other fields in order,
// and stores the factor, the starting-gear mode and gear, the reference
// value into the settings array of its factor, the velocities (/ 3.6), the
// inclination, the kick time (max(entered, 0.1) from rest, else 0) and the
// "save as default" state. A kick time whose field is disabled (the run
// does not start from rest) is not checked: it is not used and the user
// could not change it.

#include <string>
#include <vector>

#include "platform/dialog_model.h"

namespace velkora {

// What a reference value is.
enum class ReferenceQuantity { Power, SectorTime, Distance, Accele, Gravity, None };

struct MotionDialogSpec {
  const char* title = "";
  int kind = 1;           // simulationKind: entry of the settings arrays
  int gearModeIndex = 0;  // gearSelection entries of the starting gear
  int gearIndex = 2;
  bool kickTime = true;  // the dialog has the initial kick time
  std::vector<std::string> factorNames;
  std::vector<ReferenceQuantity> factors;  // one per name
  // Ranges of the reference value by quantity (power, sector time,
  // distance, accele, gravity); empty: those of acceleration.
  struct Limits {
    double min, max;
  };
  std::vector<Limits> limits;
  // Control ids.
  int factorCombo = 5211, unitLabel = 5231, gearCombo = 5212;
  int automaticRadio = 5221, selectRadio = 5222;
  int referenceEdit = 5241, referenceSpin = 5251;
  int startEdit = 5242, startSpin = 5252;
  int endEdit = 5243, endSpin = 5253;
  int kickEdit = 5244, kickSpin = 5254;
  int inclinationEdit = 5245, inclinationSpin = 5255;
  int saveCheck = 3022;
};

// Dialog 2022.
MotionDialogSpec accelerationDialogSpec();
// Dialog 2023.
MotionDialogSpec decelerationDialogSpec();

class MotionDialog : public platform::DialogModel {
 public:
  explicit MotionDialog(MotionDialogSpec spec);

 protected:
  void onCreate() override;
  void onRefresh() override;
  void onCommand(int id) override;
  std::string check() override;
  bool accept(int buttonId) override;

 private:
  ReferenceQuantity quantity(int factor) const;
  void showFactor(int factor);
  void keepReferenceValue();

  MotionDialogSpec spec_;
  int factor_ = 0;
  // The dialog's copies of the reference values, by quantity.
  double values_[5] = {};
};

// The input-dialog steps of commands 802 and 803.
int prepareAccelerationCommand(int commandId);
int prepareDecelerationCommand(int commandId);

}  // namespace velkora
