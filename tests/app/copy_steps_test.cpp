// The copy steps from workingSettings into savedSettings: which fields each
// flag carries, and which flags each step clears.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <set>
#include <string>

#include "app/command_executor.h"
#include "base/process_state.h"
#include "base/record_layout.h"
#include "base/settings.h"
#include "base/settings_fields.h"
#include "common/first_run.h"
#include "logic/command_registration.h"
#include "platform/headless/headless_platform.h"

namespace velkora {
namespace {

// Written to every byte of the saved record before a step, so a copied element shows up as a
// difference. Record offsets are far too small to equal four 0xA5 bytes.
constexpr uint8_t kSavedFill = 0xA5;

// 13 is the length of "saveAsDefault", so the prefix match takes in single flags as well as arrays
// such as saveAsDefaultGps.
bool isFlagField(const RecordField& f) { return std::strncmp(f.name, "saveAsDefault", 13) == 0; }

// Working values that differ from each other and from the saved fill: every
// element holds its own offset + 1; texts a name. Flags start cleared.
void fillWorking(SettingsRecord& w) {
  for (const RecordField& f : settingsFields()) {
    for (uint32_t i = 0; i < f.count; ++i) {
      // The byte offset serves as both address and value: an integer element at offset 40 gets 40,
      // an F64 element there gets 41.5. Integer elements are taken to be four bytes wide.
      const uint32_t at = f.offset + i * f.elementSize();
      if (f.type == FieldType::F64)
        writeF64Element(f, &w, i, at + 1.5);
      else if (f.type != FieldType::Char)
        std::memcpy(reinterpret_cast<uint8_t*>(&w) + at, &at, 4);
    }
    // The loop above has just filled the flags with their offsets too, and a nonzero flag would
    // count as a ticked page.
    if (isFlagField(f)) std::memset(reinterpret_cast<uint8_t*>(&w) + f.offset, 0, f.size());
  }
  // Clears the whole text first, because strcpy writes just the name and its terminator while the
  // comparison covers the full field.
  std::memset(w.profileFileName, 0, sizeof w.profileFileName);
  std::strcpy(w.profileFileName, "rider.pro");
}

// Names of the elements of `after` that differ from `before`.
std::set<std::string> changedElements(const SettingsRecord& before, const SettingsRecord& after) {
  std::set<std::string> names;
  const auto* a = reinterpret_cast<const uint8_t*>(&before);
  const auto* b = reinterpret_cast<const uint8_t*>(&after);
  for (const RecordField& f : settingsFields()) {
    // A text is compared as one element of the field's full size and yields one name; a numeric
    // array is compared index by index. Comparing bytes needs no tolerance for F64 values.
    const uint32_t elements = f.type == FieldType::Char ? 1 : f.count;
    const uint32_t size = f.type == FieldType::Char ? f.size() : f.elementSize();
    for (uint32_t i = 0; i < elements; ++i) {
      const uint32_t at = f.offset + i * size;
      if (std::memcmp(a + at, b + at, size) != 0) names.insert(elementName(f, i));
    }
  }
  return names;
}

// Builds names in the form elementName gives to array elements: indexed("rimDepth", {0, 1}) yields
// rimDepth[0] and rimDepth[1].
std::set<std::string> indexed(const char* name, std::initializer_list<int> indexes) {
  std::set<std::string> names;
  for (int i : indexes) names.insert(std::string(name) + "[" + std::to_string(i) + "]");
  return names;
}

std::set<std::string> join(std::initializer_list<std::set<std::string>> parts) {
  std::set<std::string> all;
  for (const auto& p : parts) all.insert(p.begin(), p.end());
  return all;
}

using Step = void (*)(SettingsRecord&, SettingsRecord&);

// One run of a copy step with its expected effect. The step takes the saved record first and the
// working record second.
struct Case {
  const char* name;
  Step step;
  std::function<void(SettingsRecord&)> setUp;  // flags, kinds, variants of the working copy
  std::set<std::string> copied;                // elements of saved that change
  std::set<std::string> flagsLeft;             // flags still set in working afterwards
};

// Gives each case two fresh records, so cases cannot affect each other. Comparing complete sets
// makes a missing field fail as well as an extra one. It shows which elements changed, not what
// value they received, so tests that care about the source check values themselves.
void runCases(const std::vector<Case>& cases) {
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SettingsRecord working{};
    fillWorking(working);
    // Must run before the snapshots below; otherwise the kinds and variants it sets would look
    // like changes made by the step.
    c.setUp(working);
    SettingsRecord saved;
    std::memset(&saved, kSavedFill, sizeof saved);
    const SettingsRecord savedBefore = saved;
    const SettingsRecord workingBefore = working;
    c.step(saved, working);
    EXPECT_EQ(changedElements(savedBefore, saved), c.copied);
    // The working copy loses its handled flags and nothing else.
    std::set<std::string> flagsCleared;
    for (const std::string& n : changedElements(workingBefore, working)) {
      EXPECT_EQ(n.rfind("saveAsDefault", 0), 0u) << n << " changed in the working copy";
      flagsCleared.insert(n);
    }
    // Reads the flags from the record itself, so a flag that stayed set is listed by name. An
    // empty flagsLeft therefore requires that the ticked flag was cleared.
    std::set<std::string> stillSet;
    for (const RecordField& f : settingsFields()) {
      if (!isFlagField(f)) continue;
      for (uint32_t i = 0; i < f.count; ++i) {
        uint32_t v;
        std::memcpy(&v, reinterpret_cast<const uint8_t*>(&working) + f.offset + 4 * i, 4);
        if (v != 0) stillSet.insert(elementName(f, i));
      }
    }
    EXPECT_EQ(stillSet, c.flagsLeft);
  }
}

// The profile step carries this field even with no page ticked, so each expectation in the Profile
// test includes it.
const std::set<std::string> kFileName = {"profileFileName"};

// Page i is ticked through saveAsDefaultProfile[i], 0 to 7 in row order. Page 5 takes four rows
// because its result depends on the brake systems.
TEST(CopySteps, Profile) {
  runCases({
      {"no page ticked: only the file name", copyProfileDefaults, [](SettingsRecord&) {}, kFileName, {}},
      {"human",
       copyProfileDefaults,
       [](SettingsRecord& w) { w.saveAsDefaultProfile[0] = 1; },
       join({{"bodyHeight", "bodyWeight", "ridingPosition", "torsoAngle", "cadenceUsual", "cadencePoweredMax",
              "cadenceShiftUp", "cadenceShiftDown", "ftp"},
             indexed("theoryCadence", {0, 1, 2}),
             indexed("theoryCadencePoweredMax", {0, 1, 2}),
             kFileName}),
       {}},
      {"equipment",
       copyProfileDefaults,
       [](SettingsRecord& w) { w.saveAsDefaultProfile[1] = 1; },
       join({{"wear", "helmet", "weightExceptWheels", "equipmentWeight", "equipmentWeightExceptWheels", "shellType",
              "shellAeroRatio"},
             kFileName}),
       {}},
      {"shifting",
       copyProfileDefaults,
       [](SettingsRecord& w) { w.saveAsDefaultProfile[2] = 1; },
       join({{"shiftingTimeLoss", "crankLength", "chainringCount", "sprocketCount"},
             indexed("chainringTeeth", {0, 1, 2}),
             indexed("sprocketTeeth", {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14}),
             kFileName}),
       {}},
      {"wheel",
       copyProfileDefaults,
       [](SettingsRecord& w) { w.saveAsDefaultProfile[3] = 1; },
       join({{"frontWheelWeight", "rearWheelWeight", "wheelWeightTotal", "wheelPredictTarget"},
             indexed("wheelSizeInch", {0, 1}),
             indexed("wheelResist", {0, 1}),
             indexed("wheelResistVelocity", {0, 1}),
             indexed("rimDepth", {0, 1}),
             indexed("spokeCount", {0, 1}),
             indexed("modelYear", {0, 1}),
             kFileName}),
       {}},
      {"tyre",
       copyProfileDefaults,
       [](SettingsRecord& w) { w.saveAsDefaultProfile[4] = 1; },
       join({indexed("tyreSize", {0, 1}), indexed("tyreWeight", {0, 1}), indexed("rollingCoefficient", {0, 1}),
             indexed("frictionCoefficient", {0, 1}), kFileName}),
       {}},
      {"brake: front rim, rear disc",
       copyProfileDefaults,
       [](SettingsRecord& w) {
         // The expected brake entries have the index 2 * system + side, with front as side 0 and
         // rear as side 1. Here the front gives 2 * 0 + 0 = 0 and the rear 2 * 1 + 1 = 3.
         w.saveAsDefaultProfile[5] = 1;
         w.brakeSystem[0] = 0;
         w.brakeSystem[1] = 1;
       },
       join({indexed("brakeSystem", {0, 1}), indexed("brakeMaterial", {0, 3}), indexed("brakePartWeight", {0, 3}),
             indexed("brakePartSize", {0, 3}), kFileName}),
       {}},
      {"brake: front disc, rear rim",
       copyProfileDefaults,
       [](SettingsRecord& w) {
         w.saveAsDefaultProfile[5] = 1;
         w.brakeSystem[0] = 1;
         w.brakeSystem[1] = 0;
       },
       join({indexed("brakeSystem", {0, 1}), indexed("brakeMaterial", {2, 1}), indexed("brakePartWeight", {2, 1}),
             indexed("brakePartSize", {2, 1}), kFileName}),
       {}},
      {"brake: both disc",
       copyProfileDefaults,
       [](SettingsRecord& w) {
         w.saveAsDefaultProfile[5] = 1;
         w.brakeSystem[0] = 1;
         w.brakeSystem[1] = 1;
       },
       join({indexed("brakeSystem", {0, 1}), indexed("brakeMaterial", {2, 3}), indexed("brakePartWeight", {2, 3}),
             indexed("brakePartSize", {2, 3}), kFileName}),
       {}},
      {"brake: a system that does not exist copies no entry of that side",
       copyProfileDefaults,
       [](SettingsRecord& w) {
         // With system 7 the front has no entry to copy, while the rear still gives 2 * 1 + 1 = 3.
         // Both brakeSystem elements are copied all the same, the 7 included.
         w.saveAsDefaultProfile[5] = 1;
         w.brakeSystem[0] = 7;
         w.brakeSystem[1] = 1;
       },
       join({indexed("brakeSystem", {0, 1}), indexed("brakeMaterial", {3}), indexed("brakePartWeight", {3}),
             indexed("brakePartSize", {3}), kFileName}),
       {}},
      {"power loss",
       copyProfileDefaults,
       [](SettingsRecord& w) { w.saveAsDefaultProfile[6] = 1; },
       join({{"shellLoss", "shellLossTorque", "missionLoss", "wheelLoss", "wheelLossTorque"}, kFileName}),
       {}},
      {"e-Assist",
       copyProfileDefaults,
       [](SettingsRecord& w) { w.saveAsDefaultProfile[7] = 1; },
       join({{"motorLocation", "maxAssistPower"},
             indexed("assistRangeType", {0, 1, 2}),
             indexed("assistRangeEnd", {0, 1, 2}),
             indexed("assistRatio", {0, 1, 2}),
             kFileName}),
       {}},
  });
}

TEST(CopySteps, HumanPageSetsTheTheoryCadencesFromTheProfile) {
  SettingsRecord working{};
  fillWorking(working);
  working.saveAsDefaultProfile[0] = 1;
  // fillWorking gave the three working theory cadences different values, so finding 93 in all
  // three saved ones shows that they come from cadenceUsual. The same holds for 125 and
  // cadencePoweredMax.
  working.cadenceUsual = 93;
  working.cadencePoweredMax = 125;
  SettingsRecord saved{};
  copyProfileDefaults(saved, working);
  for (int k = 0; k < 3; ++k) {
    EXPECT_EQ(saved.theoryCadence[k], 93);
    EXPECT_EQ(saved.theoryCadencePoweredMax[k], 125);
  }
}

TEST(CopySteps, ConditionAndPreference) {
  const std::set<std::string> course = {"windSpeed",   "airDensityMode", "altitude",   "temperature",
                                        "airPressure", "roadBpn",        "roadWetness"};
  const std::set<std::string> peloton = {"pelotonMode",   "pelotonDragRatio",     "pelotonVelocity",
                                         "pelotonNumber", "pelotonWheelDistance", "pelotonRotate"};
  // Unlike the profile step, these two leave the saved record untouched when nothing is ticked.
  // The course and peloton flags act independently, so ticking both gives the union of their
  // fields.
  runCases({
      {"condition: none", copyConditionDefaults, [](SettingsRecord&) {}, {}, {}},
      {"course", copyConditionDefaults, [](SettingsRecord& w) { w.saveAsDefaultCourse = 1; }, course, {}},
      {"peloton", copyConditionDefaults, [](SettingsRecord& w) { w.saveAsDefaultPeloton = 1; }, peloton, {}},
      {"both",
       copyConditionDefaults,
       [](SettingsRecord& w) { w.saveAsDefaultCourse = w.saveAsDefaultPeloton = 1; },
       join({course, peloton}),
       {}},
      {"preference: none", copyPreferenceDefaults, [](SettingsRecord&) {}, {}, {}},
      {"training",
       copyPreferenceDefaults,
       [](SettingsRecord& w) { w.saveAsDefaultPreference[0] = 1; },
       {"useFtpForTraining", "energyEfficiency"},
       {}},
      {"process interval",
       copyPreferenceDefaults,
       [](SettingsRecord& w) { w.saveAsDefaultPreference[1] = 1; },
       join({indexed("processIntervalMode", {0, 1}), indexed("recordingInterval", {0, 1})}),
       {}},
      {"specific heat",
       copyPreferenceDefaults,
       [](SettingsRecord& w) { w.saveAsDefaultPreference[2] = 1; },
       indexed("specificHeat", {0, 1, 2}),
       {}},
      {"emittance",
       copyPreferenceDefaults,
       [](SettingsRecord& w) { w.saveAsDefaultPreference[3] = 1; },
       indexed("emittance", {0, 1, 2}),
       {}},
      {"graphs",
       copyPreferenceDefaults,
       [](SettingsRecord& w) { w.saveAsDefaultPreference[4] = 1; },
       {"expressGraph", "frequencyBandPowerVelocity", "frequencyBandCornering"},
       {}},
      {"initial values",
       copyPreferenceDefaults,
       [](SettingsRecord& w) { w.saveAsDefaultPreference[5] = 1; },
       {"initialValuesMode"},
       {}},
      {"GPS preferences",
       copyPreferenceDefaults,
       [](SettingsRecord& w) { w.saveAsDefaultPreference[6] = 1; },
       {"gpsThresholdSpeed", "gpsDetectBraking", "gpsLimitPowerPrediction", "gpsThresholdPower"},
       {}},
  });
}

// Names what is copied for theory kind k whatever the kind: index k of six arrays, plus
// theoryVariant, which is a single value. For k = 1 that includes theoryPower[1] and
// theoryTorque[1].
std::set<std::string> theoryEntry(int k) {
  std::set<std::string> names = {"theoryVariant"};
  for (const char* a :
       {"theoryPower", "theoryTorque", "theoryForce", "theoryMaxPower", "theoryVelocity", "theoryInclination"})
    names.insert(std::string(a) + "[" + std::to_string(k) + "]");
  return names;
}

// theoryKind selects both the flag to look at and the array index, so the rows that copy set a
// kind and the flag of the same number. The fields joined to theoryEntry come with that kind
// alone.
TEST(CopySteps, TheoryCopiesEntryKOnly) {
  runCases({
      {"cadence theory",
       copyTheoryDefaults,
       [](SettingsRecord& w) {
         w.theoryKind = 0;
         w.saveAsDefaultTheory[0] = 1;
       },
       theoryEntry(0),
       {}},
      {"pedaling dynamics",
       copyTheoryDefaults,
       [](SettingsRecord& w) {
         w.theoryKind = 1;
         w.saveAsDefaultTheory[1] = 1;
       },
       join({theoryEntry(1), {"pedalingInput"}}),
       {}},
      {"gear combination",
       copyTheoryDefaults,
       [](SettingsRecord& w) {
         w.theoryKind = 2;
         w.saveAsDefaultTheory[2] = 1;
       },
       join({theoryEntry(2), {"gearCombinationInput", "gearFrontTooth", "gearRearTooth"}}),
       {}},
      {"another kind's flag is neither used nor cleared",
       copyTheoryDefaults,
       [](SettingsRecord& w) {
         // Kind 1 is current and its flag is off, so nothing is copied. The flag of kind 0 must
         // survive for a step that runs with kind 0.
         w.theoryKind = 1;
         w.saveAsDefaultTheory[0] = 1;
         w.saveAsDefaultTheory[1] = 0;
       },
       {},
       {"saveAsDefaultTheory[0]"}},
  });
}

// Same scheme as theoryEntry over eleven arrays, so k = 3 gives twelve names with
// simulationVariant.
std::set<std::string> simulationEntry(int k) {
  std::set<std::string> names = {"simulationVariant"};
  for (const char* a : {"simVelocity", "simPower", "simForce", "simStartVelocity", "simEndVelocity", "simLegTime",
                        "simAccele", "simGravity", "simDistance", "simInclination", "simOption"})
    names.insert(std::string(a) + "[" + std::to_string(k) + "]");
  return names;
}

std::function<void(SettingsRecord&)> simulationKind(int k, int variant = 0) {
  // Captures by value, because the function is called after simulationKind has returned.
  return [k, variant](SettingsRecord& w) {
    w.simulationKind = k;
    w.simulationVariant = variant;
    w.saveAsDefaultSimulation[k] = 1;
  };
}

// gearSelection is split between two kinds: acceleration takes indexes 0 and 2, deceleration 1 and
// 3. For braking the variant is itself an index: pattern 2 copies brakingPatternValue[2], while
// pattern 9 copies no pattern value but still the two distances.
TEST(CopySteps, SimulationCopiesEntryKAndTheKindsOwnFields) {
  runCases({
      {"power and velocity",
       copySimulationDefaults,
       simulationKind(0),
       join({simulationEntry(0), indexed("powerVelocityOptions", {0, 1, 2, 3, 4})}),
       {}},
      {"acceleration",
       copySimulationDefaults,
       simulationKind(1),
       join({simulationEntry(1), {"initialKickTime"}, indexed("gearSelection", {0, 2})}),
       {}},
      {"deceleration",
       copySimulationDefaults,
       simulationKind(2),
       join({simulationEntry(2), indexed("gearSelection", {1, 3})}),
       {}},
      {"pattern braking, pattern 2",
       copySimulationDefaults,
       simulationKind(3, 2),
       join({simulationEntry(3),
             {"brakingIntervalDistance", "brakingTotalDistance"},
             indexed("brakingPatternValue", {2})}),
       {}},
      {"pattern braking, a pattern that does not exist",
       copySimulationDefaults,
       simulationKind(3, 9),
       join({simulationEntry(3), {"brakingIntervalDistance", "brakingTotalDistance"}}),
       {}},
      {"inclination and velocity",
       copySimulationDefaults,
       simulationKind(4),
       join({simulationEntry(4), {"inclinationOption"}}),
       {}},
      {"critical cornering",
       copySimulationDefaults,
       simulationKind(5),
       join({simulationEntry(5), {"cornerRadius", "frictionSafetyMargin"}}),
       {}},
      {"unticked: nothing, other kinds' flags stay",
       copySimulationDefaults,
       [](SettingsRecord& w) {
         // Set by hand, because simulationKind() would also tick the current kind.
         w.simulationKind = 1;
         w.saveAsDefaultSimulation[0] = 1;
         w.saveAsDefaultSimulation[5] = 1;
       },
       {},
       {"saveAsDefaultSimulation[0]", "saveAsDefaultSimulation[5]"}},
  });
}

TEST(CopySteps, Gps) {
  const std::set<std::string> express = {"expressOption", "expressUnrealInclination", "expressUnrealAcceleration"};
  const std::set<std::string> analyse =
      join({indexed("analyseOptions", {0, 1}),
            indexed("analyseIntOptions", {0, 1, 2, 3, 4}),
            {"analyseUnrealInclination", "analyseUnrealAcceleration", "analyseWindSpeed", "analyseTemperature"}});
  const std::set<std::string> create = indexed("createOptions", {0, 1, 2, 3, 4});
  auto flags = [](std::initializer_list<int> set) {
    // The captured initializer_list refers to an array that lives until the end of the full
    // expression calling flags. The calls below are part of the runCases argument, so the array
    // still exists while the cases run; a function stored in a variable for later use would
    // outlive it.
    return [set](SettingsRecord& w) {
      for (int i : set) w.saveAsDefaultGps[i] = 1;
    };
  };
  // Flag 8 copies the same fields as flags 1 and 2 together. The last row ticks six FIT tool flags
  // at once, and a single call must handle and clear them all.
  runCases({
      {"none", copyGpsDefaults, flags({}), {}, {}},
      {"express", copyGpsDefaults, flags({0}), express, {}},
      {"analyse", copyGpsDefaults, flags({1}), analyse, {}},
      {"create", copyGpsDefaults, flags({2}), create, {}},
      {"at one stroke saves analyse and create", copyGpsDefaults, flags({8}), join({analyse, create}), {}},
      {"the FIT tools' flags wait for this step",
       copyGpsDefaults,
       flags({3, 4, 5, 6, 7, 9}),
       join({indexed("combineOptions", {0, 1, 2, 3}), indexed("convertOptions", {0, 1, 2, 3, 4}),
             indexed("addOptions", {0, 1, 2, 3, 4, 5, 6}), indexed("divideOptions", {0, 1, 2, 3}),
             indexed("excludeOptions", {0, 1, 2, 3, 4, 5, 6}), indexed("timestampOptions", {0, 1, 2, 3, 4, 5})}),
       {}},
  });
}

// The copy steps as the executor runs them, after accepted dialogs.
class CopyStepsThroughExecutor : public ::testing::Test {
 protected:
  // Settings and copy steps are in place before the worker starts. The tests below rely on the
  // starting values of the saved record, such as 2 in combineOptions[3] and 400 in simPower[0].
  void SetUp() override {
    resetProcessState();
    platform::install(&headless);
    test_support::setFirstRunSettings();
    registerCopySteps();
    startWorker(nullptr);
  }
  // Waits first, since a close is refused while a command is current.
  void TearDown() override {
    waitUntilIdle();
    requestClose();
    resetProcessState();
    platform::install(nullptr);
  }
  void run(CommandId id) {
    selectCommand(id);
    waitUntilIdle();
  }
  platform::HeadlessPlatform headless;
};

TEST_F(CopyStepsThroughExecutor, CombineDefaultsWaitForTheNextGpsDialog) {
  SettingsRecord& w = workingSettings();
  // 1 and 5 differ from the saved 0 and 2, so it is visible which command makes the copy. The flag
  // outlasts 905 and 906; 902 then brings the copy and clears it.
  w.combineOptions[0] = 1;
  w.combineOptions[3] = 5;
  w.saveAsDefaultGps[3] = 1;
  run(905);
  EXPECT_EQ(savedSettings().combineOptions[0], 0);
  EXPECT_EQ(savedSettings().combineOptions[3], 2);
  run(906);  // another FIT tool: still nothing
  EXPECT_EQ(savedSettings().combineOptions[3], 2);
  run(902);
  EXPECT_EQ(savedSettings().combineOptions[0], 1);
  EXPECT_EQ(savedSettings().combineOptions[3], 5);
  EXPECT_EQ(w.saveAsDefaultGps[3], 0u);
}

TEST_F(CopyStepsThroughExecutor, AccelerationDefaultsCopyEntryOne) {
  SettingsRecord& w = workingSettings();
  // A value names its index: 802 must put 101 into saved entry 1 and leave the other five without
  // their working values.
  for (int k = 0; k < 6; ++k) w.simPower[k] = 100 + k;
  w.initialKickTime = 0.5;
  w.gearSelection[0] = 1;
  // Index 1 is filled as well, so its saved value staying 0 shows that acceleration leaves the
  // deceleration entries alone.
  w.gearSelection[1] = 1;
  w.gearSelection[2] = 7;
  w.gearSelection[3] = 8;
  w.saveAsDefaultSimulation[1] = 1;
  run(802);
  const SettingsRecord& s = savedSettings();
  EXPECT_EQ(s.simPower[1], 101);
  for (int k : {0, 2, 3, 4, 5}) EXPECT_NE(s.simPower[k], 100 + k) << k;
  EXPECT_EQ(s.initialKickTime, 0.5);
  EXPECT_EQ(s.gearSelection[0], 1);
  EXPECT_EQ(s.gearSelection[2], 7);
  EXPECT_EQ(s.gearSelection[1], 0);
  EXPECT_EQ(s.gearSelection[3], 0);
  EXPECT_EQ(w.saveAsDefaultSimulation[1], 0u);
}

TEST_F(CopyStepsThroughExecutor, InitialValuesFollowThePreference) {
  // "always default values": a dialog opens with what was last saved, even
  // right after it was accepted with other values.
  SettingsRecord& w = workingSettings();
  // No simulation flag is ticked here, so accepting 801 leaves the saved 400 as it was.
  w.simPower[0] = 333;
  run(801);
  // Compares addresses: initialSettings hands out one of the two records itself, not a copy. The
  // starting mode gives the saved record, mode 1 the working one.
  EXPECT_EQ(&initialSettings(), &savedSettings());
  EXPECT_EQ(initialSettings().simPower[0], 400);
  w.initialValuesMode = 1;
  EXPECT_EQ(&initialSettings(), &workingSettings());
  EXPECT_EQ(initialSettings().simPower[0], 333);
}

TEST(Defaults, LeaveFieldsWithoutADefault) {
  SettingsRecord s{};
  // These values differ from the zeros of the new record, so 17 and 1 surviving shows that
  // applyDefaults skips those fields instead of zeroing them. bodyWeight does have a default, so
  // its 5 is replaced by 60.
  s.windowLeft = 17;
  s.useFtpForTraining = 1;
  s.bodyWeight = 5;
  applyDefaults(s);
  EXPECT_EQ(s.windowLeft, 17);
  EXPECT_EQ(s.useFtpForTraining, 1u);
  EXPECT_EQ(s.bodyWeight, 60);
}

}  // namespace
}  // namespace velkora
