#pragma once
// The parameter file "Velkora.par": a 12-byte prefix, kept as it was read,
// then savedSettings (2416 bytes), 2428 bytes in all. It lives in the
// program's directory; when that directory is not writable (a system-wide
// install) it lives in $XDG_CONFIG_HOME/velkora/ (~/.config/velkora/).

#include <cstddef>
#include <cstdint>
#include <string>

#include "base/settings_record.h"

namespace velkora {

constexpr size_t kParameterPrefixSize = 12;
constexpr size_t kParameterFileSize = kParameterPrefixSize + sizeof(SettingsRecord);  // 2428

struct ParameterFileState {
  uint8_t prefix[kParameterPrefixSize] = {};
  bool found = false;  // a parameter file was read at start-up
  // The file exists but could not be read (no permission, not a regular
  // file, a read error): the run starts with the defaults and the file is
  // never written, so that the user's settings are not replaced.
  bool unreadable = false;
  int outOfRange = 0;        // values of the file replaced by their defaults
  std::string pathOverride;  // "" = the default place
};

// Process-wide state of the parameter file (one home, reset for tests).
ParameterFileState& parameterFileState();
void resetParameterFileState();

// Uses this file instead of the default place ("" returns to the default).
void setParameterFilePath(std::string path);
// The file in use: the override, or the default place.
std::string parameterFilePath();
// The default place: programDirectory()/Velkora.par for a copy that runs
// from a folder of its own (programKeepsSettingsBeside), else the user's
// configuration directory ($XDG_CONFIG_HOME/velkora/, ~/.config/velkora/).
std::string defaultParameterFilePath();

// Whether a program in `programDirectory` keeps its settings beside itself
// when user `uid` runs it: only a copy in a folder of its own (a build tree,
// an unpacked archive), i.e. a directory the user owns and may write, and
// never one under a system prefix (/usr, /usr/local, /opt), also not for
// root. `owner` is the directory's owner.
bool programKeepsSettingsBeside(const std::string& programDirectory, unsigned uid, unsigned owner, bool writable);

// Start-up step 1: reads the prefix and savedSettings from the file when it
// opens. A short file (a write cut off) gives the first-run defaults for
// whatever it does not hold; a value that is not a finite number or lies
// outside the limits of the page that edits it takes its default as well
// (counted in outOfRange). Returns whether a file was read; a missing file
// is silent, a file that exists and cannot be read sets `unreadable`.
bool readParameterFile();

// What the start-up has to tell the user about the file: that it could not
// be read (and is kept), or that it held values out of range; "" when all
// went well. A status text ("status : ...").
std::string parameterFileNotice();

// Writes the prefix and savedSettings (complete or not at all); 0 on success.
// A file that could not be read at start-up is not written (1).
int writeParameterFile();

// Start-up step 3, during creation of the main window: the defaults when
// there was no file, the file written, workingSettings made a copy of
// savedSettings. On a failed write a message box "failed to open .par file"
// titled "alert" is shown, the working copy is not made and 1 is returned.
// A file that could not be read is left as it is: the run goes on with the
// defaults.
int startSettings();

struct WindowRect {
  int left = 0;
  int top = 0;
  int right = 0;
  int bottom = 0;
};

// Exit: stores the window rectangle (and its width and height) in
// savedSettings and writes the file; the working copy is not touched. A failed
// write shows the same message box as at start-up and returns 1. A file that
// could not be read at start-up is left as it is (0).
int writeParameterFileAtExit(const WindowRect& window);

}  // namespace velkora
