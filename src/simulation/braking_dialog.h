#pragma once
// Dialog 2024 "pattern braking": the pattern, its force, velocities,
// distances and the inclination of the pattern. Patterns "velocity" and
// "intermittent" need a braking force: while the force is 0 or more the
// combo box offers "force" and "critical" only.

#include "platform/dialog_model.h"

namespace velkora {

class PatternBrakingDialog : public platform::DialogModel {
 public:
  PatternBrakingDialog();

 protected:
  void onCreate() override;
  void onRefresh() override;
  void onCommand(int id) override;
  bool accept(int buttonId) override;

 private:
  // Selects the pattern, its description and its stored inclination.
  void showPattern(int pattern);

  int pattern_ = 0;
  bool braking_ = true;  // the combo box offers all four patterns
};

int preparePatternBrakingCommand(int commandId);

}  // namespace velkora
