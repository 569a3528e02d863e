#pragma once
// Preference pages PREF1..PREF7. They store into workingSettings like the
// other pages but set neither profileChanged nor conditionChanged; most of
// them give whole sentences as range messages.

#include "profile/pages_common.h"

namespace velkora::profile {

class PhysiologyPage : public SettingsPage {  // PREF1
 public:
  PhysiologyPage();

 protected:
  void load(const SettingsRecord& settings) override;
  void storeFields(SettingsRecord& settings) override;
};

// Both intervals are checked in either mode, also while their edit is
// disabled because the group is set to "auto".
class ProcessIntervalPage : public SettingsPage {  // PREF2
 public:
  ProcessIntervalPage();

 protected:
  void load(const SettingsRecord& settings) override;
  void storeFields(SettingsRecord& settings) override;
  void onRefresh() override;
};

// Three values of one material property each (specific heat, emittance).
class MaterialPage : public SettingsPage {  // PREF3, PREF4
 public:
  enum class Property { SpecificHeat, Emittance };
  explicit MaterialPage(Property property);

 protected:
  void load(const SettingsRecord& settings) override;
  void storeFields(SettingsRecord& settings) override;

 private:
  Property property_;
};

class GraphPage : public SettingsPage {  // PREF5
 public:
  GraphPage();

 protected:
  void load(const SettingsRecord& settings) override;
  void storeFields(SettingsRecord& settings) override;
};

class InitialValuesPage : public SettingsPage {  // PREF6
 public:
  InitialValuesPage();

 protected:
  void load(const SettingsRecord& settings) override;
  void storeFields(SettingsRecord& settings) override;
};

class GpsPage : public SettingsPage {  // PREF7
 public:
  GpsPage();

 protected:
  void load(const SettingsRecord& settings) override;
  void storeFields(SettingsRecord& settings) override;
  void onRefresh() override;
};

}  // namespace velkora::profile
