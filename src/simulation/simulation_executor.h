#pragma once
// The simulation executor of commands 801..806: one run at a time on the
// worker thread. It owns the run's graph record and process table (released
// on every path), dispatches to the kind's solvers, writes the report frame
// with the result messages and the kind's section, prints the process table
// and moves the progress bar.
//
// Power and velocity (kind 0) is built in; the other kinds plug in their
// pieces with registerSimulationKind. A kind without pieces computes nothing
// (code 0) and writes only the report frame.

#include <string>

#include "simulation/graph_record.h"
#include "simulation/process_table.h"
#include "simulation/result_code.h"

namespace velkora {

struct SimulationKindHooks {
  // The computation of the run up to its report: solvers, table runs, graph
  // fill and publish. The table is allocated by the hook (exact size, once)
  // when the kind has one; the executor releases it.
  ResultCode (*run)(GraphRecord& graph, ProcessTable& table) = nullptr;
  // The second %s of the acceleration and deceleration titles.
  std::string (*referenceValue)() = nullptr;
  // A pane title other than the status line's (deceleration): the whole
  // pane line, or "" for the common one.
  std::string (*paneTitle)() = nullptr;
  // Report lines between the title and the result messages.
  void (*linesBeforeResult)(ResultCode code) = nullptr;
  // The kind's section after the result messages (not for fatal codes).
  void (*section)() = nullptr;
  // Tables printed after the report (kinds 3 and 4; kinds 1 and 2 print the
  // process table in the executor).
  void (*afterReport)(ResultCode code, ProcessTable& table) = nullptr;
};

void registerSimulationKind(int kind, const SimulationKindHooks& hooks);
void resetSimulationKinds();

// Report name of the variant of a kind ("power", "maxi power", ...), or ""
// outside the table.
const char* simulationVariantName(int kind, int variant);

// setupSimulationState, then the run of the kind; 0 without doing anything
// for a kind outside 0..5.
ResultCode runSimulation(int kind);
// The run without the set-up, for the command executor (which runs the
// set-up before it).
ResultCode simulationDriver(int kind);

// Writes the report of the run with this code (kind and variant from the
// working settings); returns the code unchanged.
ResultCode reportSimulation(ResultCode code);

}  // namespace velkora
