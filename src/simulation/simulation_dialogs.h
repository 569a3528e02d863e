#pragma once
// The input dialogs of the theory commands (2011 "cadence theory", 2012
// "pedaling dynamics", 2013 "gear combination") and of power and velocity
// (2021). Each opens with the target from workingSettings and its values
// from initialSettings(), re-applies its enabling rules after every change,
// checks every value on "Calculate" (1) in a fixed order, and only then
// writes target and values into workingSettings; "Cancel" (2) writes
// nothing.

#include "platform/dialog_model.h"

namespace velkora {

class CadenceTheoryDialog : public platform::DialogModel {
 public:
  CadenceTheoryDialog();

 protected:
  void onCreate() override;
  void onRefresh() override;
  std::string check() override;
  bool accept(int buttonId) override;
};

class PedalingDynamicsDialog : public platform::DialogModel {
 public:
  PedalingDynamicsDialog();

 protected:
  void onCreate() override;
  void onRefresh() override;
  bool accept(int buttonId) override;
};

class GearCombinationDialog : public platform::DialogModel {
 public:
  GearCombinationDialog();

 protected:
  void onCreate() override;
  void onRefresh() override;
  bool accept(int buttonId) override;
};

class PowerVelocityDialog : public platform::DialogModel {
 public:
  PowerVelocityDialog();

 protected:
  void onCreate() override;
  void onRefresh() override;
  void onCommand(int id) override;
  std::string check() override;
  bool accept(int buttonId) override;

 private:
  void showCase(int caseIndex);

  // The integers of both cases: [0] minutes, [1] seconds; [0] kilometres,
  // [1] metres. The two edits show those of the chosen case.
  int time_[2] = {0, 0};
  int distance_[2] = {0, 0};
  int case_ = 0;
};

// Input-dialog steps for the command executor: 701..703 and 801.
int prepareTheoryCommand(int commandId);
int preparePowerVelocityCommand(int commandId);

}  // namespace velkora
