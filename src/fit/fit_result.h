#pragma once
// Result codes of the FIT reader, the activity load, the activity commands and
// the FIT file tools. 0 is success; single failure bits 1..2048; 32752..32758
// select success texts; 32768 plus bits 1, 2, 4 mark an activity whose
// sessions, laps or record definitions are not coherent. ReportFitStatus
// (fit_status.h) turns every code into its pane and status texts.

#include <cstdint>

namespace velkora {

inline constexpr uint32_t ResultFitOk = 0;
inline constexpr uint32_t ResultFitNotFitFile = 1;  // extension or signature
inline constexpr uint32_t ResultFitOpenFailed = 2;
inline constexpr uint32_t ResultFitReadFailed = 4;  // read failure or invalid structure
inline constexpr uint32_t ResultFitCrcMismatch = 8;
inline constexpr uint32_t ResultFitNotLoaded = 16;
inline constexpr uint32_t ResultFitNoEffectiveSector = 32;
inline constexpr uint32_t ResultFitCreateFailed = 64;
inline constexpr uint32_t ResultFitSaveFailed = 128;
inline constexpr uint32_t ResultFitCombineFailed = 256;
inline constexpr uint32_t ResultFitConvertFailed = 512;
inline constexpr uint32_t ResultFitAddFailed = 1024;
inline constexpr uint32_t ResultFitDivideFailed = 2048;

inline constexpr uint32_t ResultFitLoaded = 32752;
inline constexpr uint32_t ResultFitExpressed = 32753;
inline constexpr uint32_t ResultFitSavedPrediction = 32754;
inline constexpr uint32_t ResultFitCombined = 32755;
inline constexpr uint32_t ResultFitConverted = 32756;
inline constexpr uint32_t ResultFitAdded = 32757;
inline constexpr uint32_t ResultFitDivided = 32758;

// Coherence: ResultFitIncoherent | any of the three bits below.
inline constexpr uint32_t ResultFitIncoherent = 0x8000;
inline constexpr uint32_t ResultFitIncoherentSessions = 0x1;  // sessions' sports differ
inline constexpr uint32_t ResultFitIncoherentLaps = 0x2;      // laps' sports differ
inline constexpr uint32_t ResultFitIncoherentRecords = 0x4;   // record definitions differ

}  // namespace velkora
