#pragma once
// Profile pages "human" (PROF1), "equip" (PROF2) and "shift" (PROF3).

#include "profile/pages_common.h"

namespace velkora::profile {

// Body, riding position, cadences and FTP. Picking a riding position puts its
// torso angle into the torso angle field, which is editable only for
// "-- torso angle --"; the FTP field is editable only while the preference
// "use FTP for traning level and score" was set when the page was created.
class HumanPage : public SettingsPage {
 public:
  HumanPage();

 protected:
  void load(const SettingsRecord& settings) override;
  void storeFields(SettingsRecord& settings) override;
  void onRefresh() override;
  void onCommand(int id) override;

 private:
  bool ftpEnabled_ = false;
};

// Wear, helmet, bike weight and frame shell. The weight field shows and
// stores the weight without wheels while workingSettings says the weight is
// entered so (the state before the apply); the "except wheels" box is stored
// after the weight.
class EquipPage : public SettingsPage {
 public:
  EquipPage();

 protected:
  void load(const SettingsRecord& settings) override;
  void storeFields(SettingsRecord& settings) override;
  void onRefresh() override;
};

// Shifting time loss, crank length, chainrings and sprockets. Only the teeth
// of the rings and sprockets in use (index below the count) are editable and
// checked; all of them are stored.
class ShiftPage : public SettingsPage {
 public:
  ShiftPage();

 protected:
  void load(const SettingsRecord& settings) override;
  void storeFields(SettingsRecord& settings) override;
  void onRefresh() override;
  std::string check() override;
};

}  // namespace velkora::profile
