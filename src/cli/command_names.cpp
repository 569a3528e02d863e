/*
 * Maps command ids to their command-line names and back through one constant table, which both
 * lookups scan from the start and which callers can also walk as a span. Nothing is allocated or
 * changed, so the returned views stay valid for the whole run.
 */
#include "cli/command_names.h"

#include <charconv>

namespace velkora::cli {
namespace {

// Ids and names are each unique, as a lookup stops at its first match. A name made of digits alone
// could not be reached, because such text is compared with the ids.
constexpr CommandName kNames[] = {
    {302, "about"},
    {303, "exit"},
    {304, "upper-screen-font-selected"},
    {305, "upper-screen-font-all"},
    {306, "lower-screen-font-selected"},
    {307, "lower-screen-font-all"},
    {308, "upper-screen-clear-screen"},
    {309, "lower-screen-clear-screen"},
    {310, "upper-screen-print"},
    {311, "lower-screen-print"},
    {312, "upper-screen-save"},
    {313, "lower-screen-save"},
    {314, "upper-screen-save-as"},
    {315, "lower-screen-save-as"},
    {316, "upper-screen-open"},
    {317, "lower-screen-open"},
    {318, "page-set-up"},
    {321, "setup-profile"},
    {322, "load-profile-data"},
    {323, "save-current-profile"},
    {324, "setup-condition"},
    {325, "preference"},
    {326, "extension-options"},
    {501, "human"},
    {502, "equipments"},
    {503, "shifting"},
    {504, "wheel"},
    {505, "tyre"},
    {506, "brake"},
    {507, "power-loss"},
    {508, "e-assist"},
    {509, "all-profile"},
    {512, "condition"},
    {701, "cadence-theory"},
    {702, "pedaling-dynamics"},
    {703, "gear-combination"},
    {801, "power-and-velocity"},
    {802, "acceleration"},
    {803, "deceleration"},
    {804, "pattern-braking"},
    {805, "inclination-and-velocity"},
    {806, "critical-cornering"},
    {901, "load-activity-fit-file"},
    {902, "express-source-data"},
    {903, "analyse-and-predict"},
    {904, "create-fit-file-analysed"},
    {905, "combine-fit-files"},
    {906, "convert-fit-file-format"},
    {907, "add-messages"},
    {908, "divide-a-fit-file"},
    {909, "exclude-messages"},
    {910, "at-one-stroke"},
    {911, "repair-a-fit-file"},
    {912, "unify-record-definitions"},
    {915, "calibrate-rider"},
    {991, "increase-timestamp"},
    {992, "analyse-fit-file"},
};

}  // namespace

// The command list is printed in this table order.
std::span<const CommandName> commandNames() { return kNames; }

std::optional<int> parseCommand(std::string_view text) {
  int id = 0;
  const auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), id);
  // The whole text must be a number: "801" is matched by id, while "801x" stops at the x and is
  // compared as a name. Empty or overflowing text also falls back to the name comparison.
  const bool numeric = ec == std::errc() && ptr == text.data() + text.size();
  for (const CommandName& c : kNames) {
    if (numeric ? c.id == id : text == c.name) return c.id;
  }
  // A well-formed number that is not in the table, such as 319, ends here too.
  return std::nullopt;
}

std::string_view commandName(int id) {
  for (const CommandName& c : kNames) {
    if (c.id == id) return c.name;
  }
  return {};
}

}  // namespace velkora::cli
