#pragma once
// Condition pages "course" (COND1) and "peloton" (COND2).

#include "profile/pages_common.h"

namespace velkora::profile {

// Wind, air density (altitude and temperature, or the pressure typed), road
// surface. In mode "altitude + temp" the pressure field shows the pressure
// computed from the altitude and temperature, recomputed at every
// notification, and that value is stored.
class CoursePage : public SettingsPage {
 public:
  CoursePage();

 protected:
  void load(const SettingsRecord& settings) override;
  void storeFields(SettingsRecord& settings) override;
  void onRefresh() override;
  // Typing an altitude or a temperature recomputes the pressure shown.
  void onTextChanged(int id) override;
};

// The air drag ratio in a group: typed, or calculated from number, wheel
// distance and rotation; the calculated ratio (11955) is shown, not stored.
class PelotonPage : public SettingsPage {
 public:
  PelotonPage();

 protected:
  void load(const SettingsRecord& settings) override;
  void storeFields(SettingsRecord& settings) override;
  void onRefresh() override;
  // Typing into a field recomputes the ratio shown.
  void onTextChanged(int id) override;
};

}  // namespace velkora::profile
