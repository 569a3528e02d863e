#pragma once
// Where the file dialogs open: each kind of file (rides, profiles, pane
// texts, FIT outputs, images) remembers the folder of the last file chosen
// for it (for the run, and in the extension settings for the next runs). Before the first choice of a kind its dialogs
// open in the user's home folder, never in the program's own folder or wherever the program happened to be started.

#include <string>

#include "platform/platform.h"

namespace velkora {

using platform::FileKind;

// The path a dialog of `kind` starts with, for the path `offered` (the
// command's path buffer, possibly empty or a bare name): an absolute path
// whose folder exists is kept; otherwise its name goes into the kind's last
// folder, or into `home` before the first choice. Without a name the result
// is the folder ending with '/'.
std::string dialogStartPath(FileKind kind, const std::string& offered, const std::string& home);

// Records a confirmed choice: its folder becomes the kind's last folder.
void rememberDialogChoice(FileKind kind, const std::string& chosen);

// The kind's last folder ("" before the first choice).
std::string lastDialogFolder(FileKind kind);

// Forgets every folder (a process-state slot).
void resetDialogFolders();

// The folders are kept in the extension settings file as well
// ("folder.rides", "folder.profiles", "folder.panes", "folder.fit-outputs",
// "folder.images"), so that the next run starts where this one left off.
// Whether one changed since clearDialogFoldersChanged() (the last write).
bool dialogFoldersChanged();
void clearDialogFoldersChanged();

}  // namespace velkora
