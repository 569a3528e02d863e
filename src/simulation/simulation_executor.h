#pragma once
// The simulation executor of commands 801..806: one run at a time on the
// worker thread. It owns the run's graph record and process table (released
// on every path), calls the kind's run, writes the report frame with the
// result messages and the kind's section, prints the process table and moves
// the progress bar.
//
// The executor knows no kind by number: every kind registers what its frame
// needs (title, variant names, progress, training factors, process table,
// graph mode) together with its pieces. A kind with a frame but without a run
// computes nothing (code 0) and writes only the report frame; a kind that is
// not registered is not run at all.

#include <string>

#include "simulation/graph_record.h"
#include "simulation/process_table.h"
#include "simulation/result_code.h"

namespace velkora {

inline constexpr int kSimulationKinds = 6;     // 0..5
inline constexpr int kSimulationVariants = 9;  // most variants of one kind

struct SimulationKindRegistration {
  // --- the frame -------------------------------------------------------
  // Title line of the status line and the pane, a printf format given two
  // strings: the variant's name and the reference value ("" without a
  // referenceValue hook). A title without a second %s ignores it.
  const char* titleFormat = nullptr;
  // Report names of the variants; null ends the table.
  const char* variantNames[kSimulationVariants] = {};
  // The progress bar is shown for the run and hidden after the report.
  bool transient = false;
  // computeTrainingFactors(kind) after the run, when the run left a maximal
  // pedaling power (requiredPowerAtMaxCadence) above 0.
  bool trainingFactors = false;
  // The executor prints the process table after the report (code without a
  // fatal bit, table allocated by the run), under this title line; the
  // braking title replaces it when the run braked.
  const char* processTableTitle = nullptr;
  // Graph mode the run fills (kGraphMotion...), 0 for none.
  int graphMode = 0;

  // --- the pieces --------------------------------------------------------
  // The computation of the run up to its report: solvers, table runs, graph
  // fill and publish. The table is allocated by the hook (exact size, once)
  // when the kind has one; the executor releases it.
  ResultCode (*run)(GraphRecord& graph, ProcessTable& table) = nullptr;
  // The second string of the title.
  std::string (*referenceValue)() = nullptr;
  // A pane title other than the status line's: the whole pane line, or ""
  // for the common one.
  std::string (*paneTitle)() = nullptr;
  // Report lines between the title and the result messages.
  void (*linesBeforeResult)(ResultCode code) = nullptr;
  // The kind's section after the result messages (not for fatal codes, nor
  // for a variant outside the kind's table).
  void (*section)() = nullptr;
  // Output after the report and the process table (tables of its own).
  void (*afterReport)(ResultCode code, ProcessTable& table) = nullptr;
};

// Registers (or replaces) a kind 0..5; other kinds are ignored.
void registerSimulationKind(int kind, const SimulationKindRegistration& registration);
// Forgets every registration.
void clearSimulationKinds();
// The registration of a kind, or null when it has none.
const SimulationKindRegistration* simulationKindRegistration(int kind);

// Report name of the variant of a kind ("power", "maxi power", ...), or ""
// outside the kind's table or for a kind without registration.
const char* simulationVariantName(int kind, int variant);
// Graph mode of a registered kind, 0 otherwise.
int simulationGraphMode(int kind);

// setupSimulationState, then the run of the kind; 0 without doing anything
// for a kind outside 0..5 or without registration.
ResultCode runSimulation(int kind);
// The run without the set-up, for the command executor (which runs the
// set-up before it).
ResultCode simulationDriver(int kind);

// Writes the report of the run with this code (kind and variant from the
// working settings); returns the code unchanged.
ResultCode reportSimulation(ResultCode code);

}  // namespace velkora
