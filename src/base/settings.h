#pragma once
// First-run defaults, window placement, the copy steps from workingSettings
// into savedSettings and the choice of a dialog's initial values.

#include "base/settings_record.h"
#include "platform/platform.h"

namespace velkora {

// Writes the first-run defaults into the record: every field with a default
// other than zero (profile block included); the others keep their values.
void applyDefaults(SettingsRecord& settings);

// Completes the window placement: a width or height of 0 means "not yet
// placed" and gives 800 x 480, centred on the screen when the left or top
// edge is 0 as well. A record already placed is left as it is.
void placeWindow(SettingsRecord& settings, int screenWidth, int screenHeight);
// Fits the placed rectangle (windowLeft .. windowBottom, from a file that may
// hold anything) to the available area of the screen. A rectangle inside the
// area is used unchanged. Otherwise, per axis, the stored size (windowWidth,
// windowHeight; the distance of the edges when that is not positive) is cut
// to the area and the window moved inside it; without a positive size the
// first-run placement is taken (800 x 480, at most the area, centred).
// windowWidth and windowHeight follow a changed rectangle. Without a known
// area only an unusable rectangle is replaced, by 800 x 480 at 0, 0.
void fitWindowToScreen(SettingsRecord& settings, const platform::ScreenArea& area);
// Completes and fits the placement of savedSettings, with the screen of the
// installed platform.
void placeWindow();

// Index of the brake arrays that a side's selected system uses
// (system x 2 + side), or -1 when the system is neither rim (0) nor disc (1).
int selectedBrakeEntry(int brakeSystem, int side);

// Copy steps, run on the main thread after a sheet closes or a dialog is
// accepted: the groups whose "save as default" flag is set in working go into
// saved; then the flags the step handles are cleared in working.
void copyProfileDefaults(SettingsRecord& saved, SettingsRecord& working);
void copyConditionDefaults(SettingsRecord& saved, SettingsRecord& working);
void copyPreferenceDefaults(SettingsRecord& saved, SettingsRecord& working);
void copyTheoryDefaults(SettingsRecord& saved, SettingsRecord& working);      // kind theoryKind
void copySimulationDefaults(SettingsRecord& saved, SettingsRecord& working);  // kind simulationKind
void copyGpsDefaults(SettingsRecord& saved, SettingsRecord& working);

// The record a theory, simulation, GPS or FIT dialog starts from:
// workingSettings when initialValuesMode is 1, else savedSettings.
SettingsRecord& initialSettings();

}  // namespace velkora
