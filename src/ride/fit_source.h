#pragma once
// Reading a source file for a command: the reader's open-check-read steps,
// with the failure reported in the panes and the status line, and where it
// failed kept for the command line.

#include <cstdint>
#include <string>

#include "fit/fit_file.h"

namespace velkora {

// How readFitSource tells of a refused source.
enum class FitSourceFailure {
  Report,  // ReportFitStatus writes the code's pane and status texts
  Quiet,   // only the code is returned
};

// readWholeFitFile (fit_file.h); on failure the data section is released and
// the reader's code (1, 2, 4, 8) is returned, reported first unless Quiet.
// A failure with a position leaves "NAME: byte N: ..." as the last FIT
// diagnostic either way.
uint32_t readFitSource(FitFileBuffer& buffer, const char* path, FitSourceFailure failure = FitSourceFailure::Report);

// Keeps "NAME: <diagnostic>" of buffer when it has one (file name without
// its folders, without control characters). Any thread.
void keepFitDiagnostic(const char* path, const FitFileBuffer& buffer);
// The diagnostics kept since the last take, one per line; empties them.
// velkora-cli prints them on standard error after a command.
std::string takeFitDiagnostics();

}  // namespace velkora
