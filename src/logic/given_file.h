#pragma once
// A file given to the program by name: its argument ("velkora ride.fit", a
// file manager's "open with"), or a file a second start hands to the running
// window. A ride is loaded as Load Activity FIT File (901) loads the file
// chosen in its dialog, a profile as Load Profile Data (322).

#include <string>

namespace velkora {

enum class GivenFileKind { Ride, Profile };

// A name ending in ".pro" (any case), or a file that starts like a profile
// file (version 2, sixteen zero bytes) and is not a FIT file, is a profile;
// everything else goes to the ride load, which refuses what is not a FIT file
// with its own message.
GivenFileKind givenFileKind(const std::string& path);

enum class GivenFileOutcome {
  Started,  // the ride load runs on the worker
  Loaded,   // the profile was loaded and reported
  Failed,   // the profile could not be loaded (said so on the status line)
  Busy,     // a command is current: nothing happened, try again later
};

// Opens the file (an absolute path, '/' as separator) on the main thread.
GivenFileOutcome openGivenFile(const std::string& path);

}  // namespace velkora
