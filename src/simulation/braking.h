#pragma once
// Pattern braking (command 804, simulation kind 3) and the braking stages that
// deceleration (803) hands over to: braking with a constant force or a
// constant braking power from a starting to a braking velocity, critical full
// braking at the grip limit of the tyres, holding a constant velocity on a
// descent, and intermittent braking (coasting down a descent and braking back
// to the braking velocity at regular distances). Every run with heat feeds
// the brake heat model (brake_heat.h).
//
// Integration of a braking run (step h, thrust power P = F v g at the wheel,
// F < 0 the braking force in kgf, R the resistance power at the wheel):
//
//   a = (P - (R_prev + R) / 2) / (Mi v),   R = R(v + a_prev h),
//   x += (v + a h / 2) h,   v += a h,
//
// until v crosses the braking velocity (the last step is cut to land on it),
// the deceleration vanishes (|a| < 0.00025: gravity holds the force) or 900 s
// have passed. The resistance power keeps its sign: negative where the slope
// pulls harder than all drag.
//
// Memory: a run allocates its table and graph once. A graph keeps at most
// kBrakingGraphBudget points and a process table at most
// kBrakingTableBudget rows; a run with more steps records every k-th step
// (k = the smallest whole stride that fits), evenly over the run, and always
// its final row. The report figures come from every step.

#include "simulation/graph_record.h"
#include "simulation/process_table.h"
#include "simulation/result_code.h"
#include "simulation/simulation_executor.h"

namespace velkora {

inline constexpr int kBrakingGraphBudget = 20'000;
inline constexpr int kBrakingTableBudget = 200'000;
// Most sectors of intermittent braking (100 km at 1 m).
inline constexpr int kMaxBrakingSectors = 100'000;

// Braking patterns (simulationVariant of kind 3).
enum BrakingPattern : int {
  kBrakingConstantForce = 0,
  kBrakingCriticalFull = 1,
  kBrakingConstantVelocity = 2,
  kBrakingIntermittent = 3,
};

// The velocity (m/s) at which coasting settles (findPoisedVelocity: the
// signed wheel power is 0 there; 0 when the slope cannot keep the bike
// rolling). Stored in SimulationState::velocity (the 0x1000 message prints
// it).
double findCoastingPoise();

// --- plain runs (no heat): table.count receives the number of steps ----------
ResultCode runConstantForceBraking(ProcessTable& table);
ResultCode runConstantPowerBraking(ProcessTable& table);
ResultCode runCriticalFullBraking(ProcessTable& table);
ResultCode runConstantVelocityBraking(ProcessTable& table);

// --- table runs with heat (graph mode 3 when graphSwitch is 1) ---------------
ResultCode tableConstantForceBraking(GraphRecord& graph, ProcessTable& table, int graphSwitch);
ResultCode tableConstantPowerBraking(GraphRecord& graph, ProcessTable& table, int graphSwitch);
ResultCode graphConstantVelocityBraking(GraphRecord& graph, int graphSwitch);

// --- intermittent braking -----------------------------------------------------
struct IntermittentPlan {
  double brakingDistance = 0;  // m, dB of one braking part from the poised velocity
  int sectors = 0;             // whole intervals in the total distance
  int graphCapacity = 0;       // points for the graph (before the budget)
};
ResultCode prepareIntermittentBraking(IntermittentPlan& plan);
// One coasting part over distance (m); count of steps in `steps`.
ResultCode coastSector(double distance, int& steps);
ResultCode tableIntermittentBraking(GraphRecord& graph, ProcessTable& table, int graphSwitch,
                                    const IntermittentPlan& plan);

// --- braking stages of deceleration (search of the force for a target) ------
ResultCode searchBrakingMaxiPower(ProcessTable& table);
ResultCode searchBrakingMeanPower(ProcessTable& table);
ResultCode searchBrakingSectorTime(ProcessTable& table);
ResultCode searchBrakingDistance(ProcessTable& table);
ResultCode searchBrakingAccele(ProcessTable& table);

// --- report ---------------------------------------------------------------------
// The line of the pattern before the result messages.
void reportBrakingPatternLine(int pattern, ResultCode code);
// The kind-3 section of the pattern after the result messages.
void reportBrakingSection(int pattern);
// The braking figures of patterns 0 and 1 (and of deceleration with braking):
// thrust power, sector time, accelerations, distance.
void reportBrakingFigures();
void printSectorHeader();
void printSectorRows(const ProcessTable& table);

// Kind 3 for the executor, and the pattern-braking dialog (2024).
SimulationKindRegistration patternBrakingKind();
ResultCode runPatternBraking(GraphRecord& graph, ProcessTable& table);

}  // namespace velkora
