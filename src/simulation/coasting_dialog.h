#pragma once
// Dialog 2025 "inclination and velocity": the calculation target (final
// velocity or inclination), the limitation of the coasting run (none,
// distance, time) and the five values. The edit of the calculated quantity
// is disabled; starting velocity, distance and time are enabled by the
// limitation that uses them. "Calculate" checks the five fields in order and
// stores target, limitation and values (velocities / 3.6).

#include "platform/dialog_model.h"

namespace velkora {

class CoastingDialog : public platform::DialogModel {
 public:
  CoastingDialog();

 protected:
  void onCreate() override;
  void onRefresh() override;
  bool accept(int buttonId) override;
};

// The input-dialog step of command 805.
int prepareCoastingCommand(int commandId);

}  // namespace velkora
