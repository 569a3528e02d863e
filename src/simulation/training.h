#pragma once
// Training evaluation of a run: normalized power, variability, training
// level by FTP, intensity, stress score and energy.

#include <vector>

namespace velkora {

struct TrainingFactors {
  double normalizedPower = 0;  // W
  double variabilityIndex = 0;
  int trainingLevel = 1;         // 1..7
  int trainingTimeLimit = 0;     // s
  int trainingIntervalFlag = 0;  // 1: the limit is for one interval
  double intensityFactor = 0;
  double trainingStressScore = 0;
  double energyKilojoule = 0;
  double energyKilocalorie = 0;
  double foodKilocalorie = 0;
};

// The one record of the program (one home, reset for tests).
TrainingFactors& trainingFactors();
void resetTrainingFactors();

// Name of a training level 1..7 ("recovery" .. "neuromuscular power").
const char* trainingLevelName(int level);

// Level, time limit and interval flag for power P against the level floors
// (floors[1..6] = 0.56, 0.76, 0.91, 1.06, 1.21, 1.51 x FTP; floors[0] unused).
// A floor equal to P counts as passed.
void classifyTrainingLevel(double power, const double floors[7], TrainingFactors& out);

// What the evaluation reads from the run.
struct TrainingInputs {
  int kind = 0;           // 0 power and velocity, 1 acceleration, 2 deceleration
  double power = 0;       // W: pedaling power (kind 0) or mean pedaling power
  double velocity = 0;    // m/s, kind 0
  double sectorTime = 0;  // s, kinds 1 and 2
  bool useFtp = false;
  double ftp = 0;                  // W
  double energyEfficiency = 0;     // ratio
  const double* floors = nullptr;  // 7 level floors
  // Kind 0: the five powerVelocityOptions (case, minutes, kilometres,
  // seconds, metres); the missing distance or time is completed here.
  int* options = nullptr;
};

// Computes the factors of a run into out. For kinds 1 and 2 out already holds
// the normalized power of the table run.
void computeTrainingFactors(const TrainingInputs& in, TrainingFactors& out);

// What the report prints besides the factors.
struct TrainingReportInputs {
  int kind = 0;
  bool useFtp = false;
  double ftp = 0;
  const int* options = nullptr;  // kind 0
  double distance = 0;           // m, kind 1
  double sectorTime = 0;         // s, kind 1
};
void reportTrainingFactors(const TrainingReportInputs& in, const TrainingFactors& factors);

// --- the same over the process-wide records of the run --------------------
// Inputs from SimulationState (pedalingPower or meanPedalingPower, velocity,
// sectorTime), the physiology group (FTP switch, efficiency, the options of
// kind 0, completed here) and the profile (ftp, level floors).
void computeTrainingFactors(int kind);
void classifyTrainingLevel(double power);
// Kind from the working settings.
void reportTrainingFactors();

// Bins of the normalized power of an acceleration or deceleration table run.
struct PowerBins {
  int count = 0;               // n
  double width = 0;            // s
  int index = 0;               // current bin
  std::vector<double> time;    // s per bin
  std::vector<double> energy;  // J per bin
};
// n = sector time / 30 rounded up, width = sector time / n, zeroed arrays.
// A sector time that is not positive gives no bins.
void openPowerBins(PowerBins& bins, double sectorTime);
// One integration step of the table run.
void accumulatePowerBins(PowerBins& bins, double step, double pedalingPower);
// (sum over bins of (energy / time)^4 / n)^(1/4); bins without time count 0.
double normalizedPower(const PowerBins& bins);

}  // namespace velkora
