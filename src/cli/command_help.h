#pragma once
// What velkora-cli tells about its commands: the list of every command
// (`velkora-cli commands`) and the inputs of one (`velkora-cli help COMMAND`).

#include <string_view>

namespace velkora::cli {

// The FILE arguments a command takes, as its usage line shows them ("" for
// none); null for a command that needs the window.
const char* commandFiles(int id);
// How many FILE arguments the command takes at most: 0 for none, -1 for as
// many as its dialog has path rows.
int commandMostFiles(int id);

// Prints one line per command: id, kebab name, how it runs, its FILE
// arguments and whether it is built.
void printCommandList();

// Prints the input dialog of a worker command: every control with its unit,
// limits and step, the value it opens with, and the settings field that it
// writes on acceptance (found by changing that control alone and comparing
// the working settings). The start-up sequence must have run.
void printCommandHelp(int id);

}  // namespace velkora::cli
