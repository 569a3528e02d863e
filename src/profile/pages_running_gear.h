#pragma once
// The running-gear pages of the profile: "wheel" (PROF4), "tyre" (PROF5),
// "brake" (PROF6), "loss" (PROF7) and "e-Assist" (PROF8), and the
// wheel-resistance prediction dialog 1450 started from the wheel page. The
// "equip" page (PROF2) is with the rider's pages in pages_profile.h.

#include "profile/pages_common.h"

namespace velkora::profile {

// Dialog 1450 "predict wheel resist" for one wheel (0 front, 1 rear): rim
// depth, spoke count and model year from workingSettings; "Predict" (1)
// stores them there when they pass their checks, "Cancel" (2) stores nothing.
class WheelPredictionDialog : public platform::DialogModel {
 public:
  explicit WheelPredictionDialog(int side);

 protected:
  void onCreate() override;
  bool accept(int buttonId) override;

 private:
  int side_;
};

// Wheel sizes, weights and resistances. The "predict" buttons (1411 front,
// 1412 rear) run the prediction of their wheel (runWheelPrediction). When the
// apply that follows a prediction fails its checks, the prediction inputs of
// both wheels in workingSettings are put back to their values at page
// creation.
class WheelPage : public SettingsPage {
 public:
  WheelPage();
  void runWheelPrediction(int side);

 protected:
  void load(const SettingsRecord& settings) override;
  void storeFields(SettingsRecord& settings) override;
  void onCommand(int id) override;
  void onApplyFailed() override;

 private:
  int createdRimDepth_[2] = {0, 0};
  int createdSpokeCount_[2] = {0, 0};
  int createdModelYear_[2] = {0, 0};
  bool predictionPending_ = false;
};

class TyrePage : public SettingsPage {
 public:
  TyrePage();

 protected:
  void load(const SettingsRecord& settings) override;
  void storeFields(SettingsRecord& settings) override;
};

// Brake system, material, part weight and size per side. The fields show the
// entries of the chosen system (entry = system x 2 + side); choosing the
// other system loads that system's entries from workingSettings.
class BrakePage : public SettingsPage {
 public:
  BrakePage();

 protected:
  void load(const SettingsRecord& settings) override;
  void storeFields(SettingsRecord& settings) override;
  void onCommand(int id) override;

 private:
  void loadSide(int side, const SettingsRecord& settings);
  int shownSystem_[2] = {0, 0};
};

class LossPage : public SettingsPage {
 public:
  LossPage();

 protected:
  void load(const SettingsRecord& settings) override;
  void storeFields(SettingsRecord& settings) override;
};

// Motor location, maximum power and three assist ranges with their own
// checks (motor, power, range order, then the ranges' limits).
class AssistPage : public SettingsPage {
 public:
  AssistPage();

 protected:
  void load(const SettingsRecord& settings) override;
  void storeFields(SettingsRecord& settings) override;
  void onRefresh() override;
  std::string check() override;
};

}  // namespace velkora::profile
