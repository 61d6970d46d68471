// The texts made from the command reference (commands/command_reference.h)
// and the command table: one command explained, the command list by family,
// the whole reference as plain text (quelbrim --commands), as Markdown
// (docs/commands.md) and as the command section of the man page.
#pragma once

#include <string>
#include <string_view>

namespace quelbrim {

// One command as plain text: usage, description, signature, explanation
// and example with its output; empty when no built-in command has the name.
std::string CommandHelp(std::string_view name);
// The names of the built-in commands, family by family, each family's names
// wrapped to `width` columns.
std::string CommandListText(std::size_t width = 78);
// Every command, family by family, as plain text.
std::string ReferenceText();
// Every command as a Markdown document.
std::string ReferenceMarkdown();
// Every command as man page text (roff), for the COMMANDS section.
std::string ReferenceRoff();

// The markers around the generated part of the man page.
inline constexpr std::string_view kRoffBegin = ".\\\" The command reference begins (generated).\n";
inline constexpr std::string_view kRoffEnd = ".\\\" The command reference ends.\n";

}  // namespace quelbrim
