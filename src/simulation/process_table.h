#pragma once
// ProcessTable: the per-step table of a transient run (kinds 1 to 4). The
// plain solver leaves its number of steps in count; allocateProcessTable
// then gives every column count + 1 zero-filled entries, once per run; the
// table run lowers count to the rows it wrote; the executor prints and
// releases it.

#include <string>
#include <vector>

namespace velkora {

struct ProcessTable {
  int count = 0;
  std::vector<double> time;      // s
  std::vector<double> velocity;  // m/s
  std::vector<double> power;     // W, or kW (tableInKilowatt)
  std::vector<double> torque;    // Nm
  std::vector<double> force;     // kgf
  std::vector<double> accele;    // m/s2
  std::vector<double> distance;  // m
  std::vector<int> frontTeeth;
  std::vector<int> rearTeeth;
  std::vector<double> ratio;
  std::vector<double> cadence;                // rpm
  std::vector<double> frontBrakeTemperature;  // Celsius
  std::vector<double> rearBrakeTemperature;
  std::vector<double> frontHeat;  // kJ
  std::vector<double> rearHeat;
  std::vector<double> frontRadiate;  // kJ
  std::vector<double> rearRadiate;
  std::vector<double> frontResidual;  // kJ
  std::vector<double> rearResidual;

  bool allocated() const { return !time.empty(); }
  // Entries of every column (count + 1 after allocation).
  int capacity() const { return static_cast<int>(time.size()); }
};

// The integration state of one step, handed from a solver to
// recordProcessRow.
struct MotionStep {
  double previousResistancePower = 0;  // W
  double resistancePower = 0;          // W
  double velocity = 0;                 // m/s
  double thrustForce = 0;              // kgf
  double acceleration = 0;             // m/s2
  double distance = 0;                 // m
  int frontTeeth = 0;
  int rearTeeth = 0;
  double cadence = 0;  // rpm
  double time = 0;     // s
  double ratio = 0;
  int gearIndex = 0;  // entry of the gear table
};

// Gives every column count + 1 zero-filled entries (a negative count counts
// as 0). Returns false, with nothing allocated, when the count is beyond any
// run (more than kMaxProcessRows).
bool allocateProcessTable(ProcessTable& table);
void releaseProcessTable(ProcessTable& table);

inline constexpr int kMaxProcessRows = 10'000'000;

// Row i from the step and the chain values of the simulation state; rows
// outside the table are ignored.
void recordProcessRow(const MotionStep& step, ProcessTable& table, int i);

// Title lines of the table: pedaling runs of kinds 1 and 2, and every run
// that brakes.
inline constexpr const char* kAccelerationProcessTitle =
    "\tprocess of acceleration powered pedaling based as follows\n";
inline constexpr const char* kDecelerationProcessTitle =
    "\tprocess of deceleration powered pedaling based as follows\n";
inline constexpr const char* kBrakingProcessTitle = "\tprocess of braking powered (wheel)thrust based as follows\n";

// The title line (the braking one when braking is 1; none for null) and the
// two header lines of the table.
void printProcessHeader(const char* title, int braking, int tableInKilowatt);
// The same with the title of the kind.
void printProcessHeader(int kind, int braking, int tableInKilowatt);
void printProcessHeader();
// Rows 0 .. count - 1, and row count when its time is not 0; moves the
// progress bar over the rows.
void printProcessRows(const ProcessTable& table);

// Row i as printProcessRows writes it: exactly the text of
// "%8.3lf,%8.3lf,%9.3lf,%8.3lf,%8.3lf,%8.3lf,%8.3lf,%3d/%2d,%6.3lf,%8.3lf\n" with time,
// velocity x 3.6, power, torque, force, accele, distance, front teeth, rear
// teeth, ratio and cadence. i must be inside the table.
std::string processRowText(const ProcessTable& table, int i);

}  // namespace velkora
