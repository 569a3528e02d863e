#pragma once
// Command names for velkora-cli: every CommandId by its menu entry in kebab
// case ("power-and-velocity"); the pane commands carry their submenu
// ("upper-screen-save-as"), the accelerator-only commands the title of their
// dialog or action.

#include <optional>
#include <span>
#include <string_view>

namespace velkora::cli {

struct CommandName {
  int id;
  const char* name;
};

std::span<const CommandName> commandNames();

// A decimal id of the command table or a kebab-case name.
std::optional<int> parseCommand(std::string_view text);
// The kebab-case name of an id, or "" when the id has none.
std::string_view commandName(int id);

}  // namespace velkora::cli
