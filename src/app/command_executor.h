#pragma once
// Command model and worker protocol. Every menu item and accelerator is a
// CommandId. Immediate commands run at once on the main thread; a worker
// command opens its input dialog, runs its copy step and is handed to the one
// worker thread, which runs the command's driver and hands the id back to the
// main thread for its completion rule. There is no queue: while a command is
// current the worker commands (and the commands that change the running
// command's inputs) are disabled and their selections ignored.
//
// Subsystems plug in through the register* functions; a worker command
// without a driver returns 0 and reports nothing, a worker command without an
// input-dialog step runs as if its dialog had been accepted.

#include <atomic>
#include <cstdint>
#include <functional>
#include <string>

namespace velkora {

using CommandId = int;

// A worker command's driver: reads workingSettings, the ProfileRecord and its
// subsystem's data, reports through the platform sink, returns 0 on success.
// The theory commands (701..703) run their two stages inside their driver.
using CommandDriver = uint32_t (*)();
// The simulation executor (801..806) receives simulationKind (0..5).
using SimulationDriver = uint32_t (*)(int simulationKind);
// The simulation-state set-up that precedes every 801..806 run.
using SimulationSetup = int (*)();
// Input-dialog step of a worker command on the main thread: returns the
// dialog's result (1 = accepted, the command runs; anything else ends it).
using CommandPreparation = int (*)(CommandId id);
// Immediate commands (pane commands, sheets, profile files, reports, About,
// Exit): run at once on the main thread.
using ImmediateHandler = void (*)(CommandId id);
// Copy step of a settings group (savedSettings <- workingSettings).
using CopyStep = void (*)();

enum class CopyGroup { None, Profile, Condition, Preference, Theory, Simulation, Gps };

enum class CompletionRule { None, T, S0, S1, S5, L, E, A, P, F, O };

struct CommandInfo {
  CommandId id;
  bool worker;          // runs on the worker thread
  CopyGroup copyGroup;  // copy step after an accepted dialog
  CompletionRule rule;  // completion rule of a worker command
  bool changesInputs;   // immediate command that edits settings or profile
};

// nullptr for ids outside the command table.
const CommandInfo* findCommand(CommandId id);
bool isWorkerCommand(CommandId id);

struct WorkerControl {
  std::atomic<int32_t> stopRequested{0};
  void* mainWindow = nullptr;
  std::atomic<int32_t> currentCommand{0};  // 0 = idle
  std::atomic<uint32_t> lastResult{0};
};

// --- registration (by the subsystems, before startWorker) -------------------
void registerDriver(CommandId id, CommandDriver driver);
void registerSimulationDriver(SimulationDriver driver);
void registerSimulationSetup(SimulationSetup setup);
void registerPreparation(CommandId id, CommandPreparation preparation);
void registerImmediate(CommandId id, ImmediateHandler handler);
void registerCopyStep(CopyGroup group, CopyStep step);
// Graph window (closed before every hand-over, opened by rules S0, S1, S5).
void registerGraphWindow(void (*open)(), void (*close)());
// AnalysisMode of the loaded activity (0 analysable, 1 not, 2 already has
// cadence and power); read by the rules L and O. Default: 1.
void registerAnalysisModeSource(int (*source)());
bool hasDriver(CommandId id);
// Clears every registration and the executor's state (tests).
void resetCommandExecutor();

// --- main thread ---------------------------------------------------------------
void selectCommand(CommandId id);
// 901 on a file given by name (the program's argument, a file handed over by
// a second start) instead of one chosen in its dialog. False, and nothing
// runs, while a command is current or when the path does not fit the
// 260-character buffer.
bool loadActivityFile(const std::string& path);
void commandFinished(CommandId id);
// Shut-down: stops and joins the worker. Returns false (and does nothing)
// while a command is current. The caller then writes the parameter file and
// destroys the windows.
bool requestClose();

// Called on the main thread after the completion rule of every worker
// command, with its id and result (the main window's title follows the
// loaded activity).
using CompletionObserver = std::function<void(CommandId, uint32_t)>;
void setCompletionObserver(CompletionObserver observer);

// The activity file of 901 (260 characters); 910 replaces it with the file it
// created, which its driver leaves in createdFilePath().
char* activityFilePath();
char* createdFilePath();

// State of the menu items whose enabled state follows the completion rules.
bool menuItemEnabled(CommandId id);

// --- worker lifecycle ----------------------------------------------------------
void startWorker(void* mainWindow);
bool workerRunning();
WorkerControl& workerControl();
// workerSignalled of the protocol: 1 after a hand-over, 0 after completion.
int workerSignalled();
// Main thread: blocks until no command is current, running the worker's
// hand-back and the completion rule meanwhile (front ends without an event
// loop, and tests).
void waitUntilIdle();

}  // namespace velkora
