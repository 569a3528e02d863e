#pragma once
// Command model and worker protocol. Every menu item and accelerator is a
// CommandId. Immediate commands run on the main thread; worker commands open
// their input dialog, run their copy step and are handed to the one worker
// thread, which runs the command's driver and hands the id back to the main
// thread for its completion rule.

#include <atomic>
#include <cstdint>

namespace velkora {

using CommandId = int;

// A worker command's driver: reads workingSettings, the ProfileRecord and its
// subsystem's data, reports through the platform sink, returns 0 on success.
using CommandDriver = uint32_t (*)();
// The simulation executor (801..806) receives simulationKind.
using SimulationDriver = uint32_t (*)(int simulationKind);
// Input-dialog step of a worker command on the main thread: returns the
// dialog's result (1 = accepted). Registered by the subsystems that own the
// dialogs; a command without one runs as if its dialog was accepted.
using CommandPreparation = int (*)(CommandId id);
// Immediate commands (pane commands, sheets, profile files, reports, About,
// Exit): run at once on the main thread.
using ImmediateHandler = void (*)(CommandId id);

struct WorkerControl {
  std::atomic<int32_t> stopRequested{0};
  void* mainWindow = nullptr;
  std::atomic<int32_t> currentCommand{0};  // 0 = idle
  std::atomic<uint32_t> lastResult{0};
};

bool isWorkerCommand(CommandId id);
bool isKnownCommand(CommandId id);

// Registration (by the subsystems as they land).
void registerDriver(CommandId id, CommandDriver driver);
void registerSimulationDriver(SimulationDriver driver);
void registerPreparation(CommandId id, CommandPreparation preparation);
void registerImmediate(CommandId id, ImmediateHandler handler);
bool hasDriver(CommandId id);

// Main thread.
void selectCommand(CommandId id);
void commandFinished(CommandId id);
// Shut-down; returns false (and does nothing) while a command is current.
bool requestClose();

// Worker lifecycle.
void startWorker(void* mainWindow);
bool workerRunning();
WorkerControl& workerControl();
// Waits until no command is current (front ends without an event loop).
void waitUntilIdle();

}  // namespace velkora
