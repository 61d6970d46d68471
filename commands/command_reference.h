// The command reference: for every row of the CommandTable, in table order,
// the family it belongs to, a short explanation and an example with the
// output it gives. It is the one source of `quelbrim --commands`, the
// terminal's "?", docs/commands.md and the command section of the man page;
// the description, signature and usage texts stay in the table itself.
//
// An example is one or more lines (separated by '\n'), each run as one line
// of a fresh calculator in batch mode; `output` is exactly what they write
// on standard output. A line "..." in `output` stands for any lines there
// (for the long writers); with `varies`, every run of digits and commas may
// differ (clocks, the present date). `keyboard` is what standard input holds
// (for KEY), `file_name` and `file_text` a file the example reads.
#pragma once

#include <span>
#include <string_view>

namespace quelbrim {

enum class Family {
  kStack,
  kArithmetic,
  kControl,
  kTexts,
  kOutput,
  kBase,
  kRandomClocks,
  kCalendar,
  kNumberTheory,
  kScripts,
};

struct CommandReference {
  std::string_view TLA;
  Family family;
  std::string_view explanation;
  std::string_view example;
  std::string_view output;
  bool varies = false;
  std::string_view keyboard = {};
  std::string_view file_name = {};
  std::string_view file_text = {};
};

// Every family in the order the command list shows them, and its name.
std::span<const Family> Families();
std::string_view FamilyName(Family f);

// The 87 entries, in the order of the CommandTable.
std::span<const CommandReference> CommandReferenceTable();
// The entry of a built-in command, or null.
const CommandReference* FindReference(std::string_view name);

}  // namespace quelbrim
