#pragma once
// Command 909 "Exclude Messages" and its dialog 2059: a copy of an activity
// file without its lap, session and / or activity messages (definitions and
// data), with the sport and header-layout options.

#include <cstdint>

#include "fit_tools/fit_tool_common.h"

namespace velkora::fit_tools {

// Which kinds a tool adds or excludes.
struct MessageKinds {
  bool lap = false;
  bool session = false;
  bool activity = false;
  bool any() const { return lap || session || activity; }
};

// The frame dialogs 2057 (add) and 2059 (exclude) share: three kind boxes,
// source and destination, the layout and sport options, "save as default";
// the seven options of a SettingsRecord array in the order lap, session,
// activity, layout on, modern, sport on, sport choice.
struct KindsDialogIds {
  int lap, session, activity;
  int source, destination, browseSource, browseDestination;
  int convertFormat, legacy, modern, specifySport, sport, saveAsDefault;
};

class MessageKindsDialog : public ToolDialog {
 public:
  static constexpr int kAccept = 1, kLayoutGroup = 1;

 protected:
  MessageKindsDialog(std::string title, const std::string& groupTitle, const std::string& button,
                     const KindsDialogIds& ids, int32_t (SettingsRecord::*options)[7], int saveIndex);
  void onCreate() override;
  void onRefresh() override;
  void onCommand(int id) override;
  bool accept(int buttonId) override;

 public:
  bool storeInputs() override;

 protected:
  // The tool's source checks; may uncheck kinds.
  virtual uint32_t checkSource(MessageKinds& kinds) = 0;
  // The "specify sport type" box for these kinds: +1 shown checked, -1 shown
  // unchecked, both disabled; 0 the user's own choice.
  virtual int sportRule(const MessageKinds& kinds) const = 0;

 private:
  KindsDialogIds ids_;
  int32_t (SettingsRecord::*options_)[7];
  int saveIndex_;
  bool sportWanted_ = false;  // the box's own state while the rule overrides it
};

class ExcludeMessagesDialog : public MessageKindsDialog {
 public:
  static constexpr int kLap = 8511, kSession = 8512, kActivity = 8513;
  static constexpr int kSource = 8521, kDestination = 8522, kBrowseSource = 8531, kBrowseDestination = 8532;
  static constexpr int kConvertFormat = 8541, kLegacy = 8551, kModern = 8552;
  static constexpr int kSpecifySport = 8542, kSport = 8561, kSaveAsDefault = 3058;
  static constexpr int kExclude = kAccept;

  ExcludeMessagesDialog();

 protected:
  uint32_t checkSource(MessageKinds& kinds) override;
  // With laps and sessions both gone no message is left to carry a sport.
  int sportRule(const MessageKinds& k) const override { return k.lap && k.session ? -1 : 0; }
};

// The source checks (slot 0), the kinds present, the destination (slot 1).
// Unchecks a kind the source lacks. 0 accepted, 1 refused.
uint32_t CheckExcludeSource(MessageKinds& kinds);

// The copy walk. `written` is the destination size. 0 or 4.
uint32_t CopyWithoutKinds(FitFileBuffer& destination, const FitFileBuffer& source, const MessageKinds& kinds, int sport,
                          uint32_t& written);

int runExcludeMessagesDialog(int commandId);
uint32_t ExcludeMessages();

// The checks that open every activity source check of 907, 908 and 909:
// exists, CheckFitFile, ReadSourceInfo into slot 0, file type 4. The buffer
// is released again. 0 accepted, 1 refused (message shown).
uint32_t checkActivitySource(int slot, const char* readFailure);

}  // namespace velkora::fit_tools
