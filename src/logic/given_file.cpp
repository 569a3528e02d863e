/*
 * Decides whether a path names a profile or a ride and starts the matching load. The name is tried
 * first; the file's first bytes are read only when its ending is neither ".pro" nor ".fit".
 * openGivenFile refuses while a command is current.
 */
#include "logic/given_file.h"

#include <cstdint>
#include <cstring>

#include "app/command_executor.h"
#include "base/file_io.h"
#include "profile/profile_commands.h"
#include "profile/profile_file.h"

namespace velkora {
namespace {

// Only the letters A to Z of text are folded, so suffix must be given in lower case.
bool endsWithNoCase(const std::string& text, const char* suffix) {
  const size_t n = std::strlen(suffix);
  if (text.size() < n) return false;
  for (size_t i = 0; i < n; ++i) {
    char c = text[text.size() - n + i];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c != suffix[i]) return false;
  }
  return true;
}

// The first bytes of a profile file: the version as u32 little-endian, then
// sixteen zero bytes; a FIT file has ".FIT" at offset 8.
bool startsLikeAProfile(const std::string& path) {
  uint8_t head[kProfileHeaderSize] = {};
  size_t got = 0;
  // A file shorter than the header, or one that cannot be read, is no profile.
  if (!readFilePrefix(path, head, sizeof head, got) || got < sizeof head) return false;
  if (std::memcmp(head + 8, ".FIT", 4) == 0) return false;
  // Built byte by byte, so the result does not depend on the machine's byte order.
  const uint32_t version = static_cast<uint32_t>(head[0]) | static_cast<uint32_t>(head[1]) << 8 |
                           static_cast<uint32_t>(head[2]) << 16 | static_cast<uint32_t>(head[3]) << 24;
  if (version != kProfileFileVersion) return false;
  for (size_t i = 4; i < sizeof head; ++i)
    if (head[i] != 0) return false;
  return true;
}

}  // namespace

GivenFileKind givenFileKind(const std::string& path) {
  if (endsWithNoCase(path, ".pro")) return GivenFileKind::Profile;
  if (endsWithNoCase(path, ".fit")) return GivenFileKind::Ride;
  // An unreadable file counts as a ride, so the ride load is the one that deals with it.
  return startsLikeAProfile(path) ? GivenFileKind::Profile : GivenFileKind::Ride;
}

GivenFileOutcome openGivenFile(const std::string& path) {
  if (workerControl().currentCommand.load() != 0) return GivenFileOutcome::Busy;
  if (givenFileKind(path) == GivenFileKind::Profile) {
    return loadProfileFromPath(path) == ProfileCommandResult::Done ? GivenFileOutcome::Loaded
                                                                   : GivenFileOutcome::Failed;
  }
  return loadActivityFile(path) ? GivenFileOutcome::Started : GivenFileOutcome::Failed;
}

}  // namespace velkora
