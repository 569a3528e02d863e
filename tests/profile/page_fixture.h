#pragma once
// Shared set-up of the page tests: a headless platform, both settings
// records filled with the first-run profile, condition and preference values,
// and the page-level state reset.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/settings_record.h"
#include "platform/headless/dialog_driver.h"
#include "platform/headless/headless_platform.h"
#include "profile/pages_common.h"

namespace velkora::profile::testing {

inline void fillFirstRunValues(SettingsRecord& s) {
  s.bodyHeight = 178;
  s.bodyWeight = 60;
  s.ridingPosition = 2;
  s.torsoAngle = 30;
  s.cadenceUsual = 90;
  s.cadencePoweredMax = 120;
  s.cadenceShiftUp = 110;
  s.cadenceShiftDown = 85;
  s.ftp = 270;
  s.wear = 1;
  s.helmet = 1;
  s.weightExceptWheels = 1;
  s.equipmentWeight = 8;
  s.equipmentWeightExceptWheels = 5.8;
  s.shellType = 0;
  s.shellAeroRatio = 0.7;
  s.shiftingTimeLoss = 0.35;
  s.crankLength = 172.5;
  s.chainringCount = 2;
  s.sprocketCount = 11;
  const int rings[3] = {51, 42, 33};
  const int sprockets[15] = {11, 12, 13, 14, 15, 17, 19, 21, 23, 25, 27, 29, 31, 33, 35};
  for (int i = 0; i < 3; ++i) s.chainringTeeth[i] = rings[i];
  for (int i = 0; i < 15; ++i) s.sprocketTeeth[i] = sprockets[i];
  s.frontWheelWeight = 500;
  s.rearWheelWeight = 700;
  s.wheelSizeInch[0] = s.wheelSizeInch[1] = 28;
  s.wheelResist[0] = 20;
  s.wheelResist[1] = 12;
  s.wheelResistVelocity[0] = s.wheelResistVelocity[1] = 50;
  s.wheelPredictTarget = 0;
  s.rimDepth[0] = s.rimDepth[1] = 50;
  s.spokeCount[0] = 16;
  s.spokeCount[1] = 24;
  s.modelYear[0] = s.modelYear[1] = 2011;
  s.tyreSize[0] = 20;
  s.tyreSize[1] = 23;
  s.tyreWeight[0] = 180;
  s.tyreWeight[1] = 210;
  s.rollingCoefficient[0] = 0.004;
  s.rollingCoefficient[1] = 0.003;
  s.frictionCoefficient[0] = 0.85;
  s.frictionCoefficient[1] = 0.75;
  s.brakeSystem[0] = s.brakeSystem[1] = 0;
  const int materials[4] = {0, 0, 2, 2};
  const double weights[4] = {350, 350, 100, 100};
  const double sizes[4] = {50, 50, 160, 160};
  for (int i = 0; i < 4; ++i) {
    s.brakeMaterial[i] = materials[i];
    s.brakePartWeight[i] = weights[i];
    s.brakePartSize[i] = sizes[i];
  }
  s.shellLoss = 3;
  s.shellLossTorque = 50;
  s.missionLoss = 3;
  s.wheelLoss = 3;
  s.wheelLossTorque = 20;
  s.motorLocation = 0;
  s.maxAssistPower = 250;
  const double ends[3] = {25, 32, 45};
  const double ratios[3] = {2, 1.5, 1};
  for (int i = 0; i < 3; ++i) {
    s.assistRangeType[i] = 0;
    s.assistRangeEnd[i] = ends[i];
    s.assistRatio[i] = ratios[i];
  }
  s.windSpeed = 0;
  s.airDensityMode = 0;
  s.altitude = 50;
  s.temperature = 20;
  s.airPressure = 1013.25;
  s.roadBpn = 75;
  s.roadWetness = 0;
  s.pelotonMode = 0;
  s.pelotonDragRatio = 1;
  s.pelotonVelocity = 40;
  s.pelotonNumber = 10;
  s.pelotonWheelDistance = 30;
  s.pelotonRotate = 1;
  s.useFtpForTraining = 0;
  s.energyEfficiency = 0.2;
  s.recordingInterval[0] = s.recordingInterval[1] = 0.01;
  s.specificHeat[0] = 0.91;
  s.specificHeat[1] = 0.917;
  s.specificHeat[2] = 0.499;
  s.emittance[0] = 0.9;
  s.emittance[1] = 0.2;
  s.emittance[2] = 0.1;
  s.expressGraph = 1;
  s.gpsThresholdSpeed = 5;
  s.gpsThresholdPower = 1000;
}

class PageTest : public ::testing::Test {
 protected:
  void SetUp() override {
    platform::install(&platform_);
    resetSettingsRecords();
    resetChangeFlags();
    fillFirstRunValues(workingSettings());
    fillFirstRunValues(savedSettings());
  }
  void TearDown() override {
    resetChangeFlags();
    platform::install(nullptr);
  }

  // Texts of the warnings shown, in order; every one must be titled "warning".
  std::vector<std::string> warnings() const {
    std::vector<std::string> out;
    for (const auto& m : platform_.messages()) {
      EXPECT_EQ(m.title, "warning") << m.text;
      out.push_back(m.text);
    }
    return out;
  }

  SettingsRecord& working() { return workingSettings(); }

  platform::HeadlessPlatform platform_;
};

}  // namespace velkora::profile::testing
