#include "app/reference_text.h"

#include <cctype>
#include <span>
#include <vector>

#include "commands/command_reference.h"
#include "commands/command_table.h"

namespace quelbrim {
namespace {

constexpr std::size_t kWidth = 78;

const CommandEntry* TableRow(std::string_view name) {
  for (const CommandEntry& row : CommandTable()) {
    if (row.TLA == name) return &row;
  }
  return nullptr;
}

// The words of `text` in lines of at most `width` columns, each line
// beginning with `indent`.
std::string Wrapped(std::string_view text, std::string_view indent, std::size_t width) {
  std::string out, line(indent);
  std::size_t from = 0;
  while (from < text.size()) {
    std::size_t end = text.find(' ', from);
    if (end == std::string_view::npos) end = text.size();
    std::string_view word = text.substr(from, end - from);
    from = end + 1;
    if (word.empty()) continue;
    if (line.size() > indent.size() && line.size() + 1 + word.size() > width) {
      out += line + "\n";
      line = indent;
    }
    if (line.size() > indent.size()) line += ' ';
    line += word;
  }
  if (line.size() > indent.size()) out += line + "\n";
  return out;
}

// What an example writes, for reading: a line end CR LF as LF, other
// control characters but the tab as ^X.
std::string Readable(std::string_view written) {
  std::string out;
  for (std::size_t i = 0; i < written.size(); ++i) {
    unsigned char c = static_cast<unsigned char>(written[i]);
    if (c == '\r' && i + 1 < written.size() && written[i + 1] == '\n') continue;
    if (c < 32 && c != '\n' && c != '\t') {
      out += '^';
      out += static_cast<char>(c + 64);
    } else {
      out += static_cast<char>(c);
    }
  }
  return out;
}

// The example as a session: each line after "> ", then what the lines
// write, without the last line end.
std::vector<std::string> Session(const CommandReference& ref) {
  std::vector<std::string> lines;
  std::string_view example = ref.example;
  for (std::size_t from = 0; from <= example.size();) {
    std::size_t end = example.find('\n', from);
    if (end == std::string_view::npos) end = example.size();
    lines.push_back("> " + std::string(example.substr(from, end - from)));
    from = end + 1;
  }
  std::string written = Readable(ref.output);
  if (!written.empty() && written.back() == '\n') written.pop_back();
  for (std::size_t from = 0; from <= written.size() && !written.empty();) {
    std::size_t end = written.find('\n', from);
    if (end == std::string::npos) end = written.size();
    lines.push_back(written.substr(from, end - from));
    from = end + 1;
  }
  return lines;
}

// What the example needs besides its lines, one note a line, or none.
std::vector<std::string> Setting(const CommandReference& ref) {
  auto first_line = [](std::string_view text) {
    return std::string(text.substr(0, text.find('\n')));
  };
  std::vector<std::string> notes;
  if (!ref.file_name.empty()) {
    notes.push_back("(the file " + std::string(ref.file_name) +
                    " holds the line: " + first_line(ref.file_text) + ")");
  }
  if (!ref.keyboard.empty()) {
    notes.push_back("(standard input holds the line: " + first_line(ref.keyboard) + ")");
  }
  if (ref.varies) notes.push_back("(the numbers differ from run to run)");
  return notes;
}

std::string Signature(const CommandEntry& row) {
  return row.Paracheck.empty() ? std::string("none") : std::string(row.Paracheck);
}

template <typename Each>
void ForEachFamily(Each each) {
  for (Family f : Families()) {
    std::vector<std::pair<const CommandEntry*, const CommandReference*>> members;
    for (const CommandReference& ref : CommandReferenceTable()) {
      if (ref.family == f) members.emplace_back(TableRow(ref.TLA), &ref);
    }
    each(f, members);
  }
}

std::string PlainHelp(const CommandEntry& row, const CommandReference& ref) {
  std::string out = std::string(row.TLA) + "  usage: " + std::string(row.IO) +
                    "   arguments (top first): " + Signature(row) + "\n";
  out += "  \"" + std::string(row.Words) + "\"\n";
  out += Wrapped(ref.explanation, "  ", kWidth);
  out += "  Example:\n";
  for (const std::string& note : Setting(ref)) out += "    " + note + "\n";
  for (const std::string& line : Session(ref)) out += "    " + line + "\n";
  return out;
}

// Markdown: a backslash before the characters that would mark up prose.
std::string MarkdownProse(std::string_view text) {
  std::string out;
  for (char c : text) {
    if (c == '*' || c == '_' || c == '`' || c == '\\' || c == '<' || c == '[') out += '\\';
    out += c;
  }
  return out;
}

std::string MarkdownCode(std::string_view text) {
  // A code span holding a backtick would need a longer fence; none does.
  return "`" + std::string(text) + "`";
}

// An anchor that Markdown renderers make from a heading "`#dd`" and that a
// link can use: the name's letters and digits.
std::string Anchor(std::string_view name) {
  std::string out;
  for (char c : name) {
    if (std::isalnum(static_cast<unsigned char>(c))) out += c;
  }
  return out;
}

// roff: the backslash, the hyphen as a minus and a control character at the
// start of a line escaped.
std::string RoffText(std::string_view text) {
  std::string out;
  bool line_start = true;
  for (char c : text) {
    if (line_start && (c == '.' || c == '\'')) out += "\\&";
    if (c == '\\') {
      out += "\\e";
    } else if (c == '-') {
      out += "\\-";
    } else if (c == '\t') {
      out += "    ";
    } else {
      out += c;
    }
    line_start = c == '\n';
  }
  return out;
}

}  // namespace

std::string CommandHelp(std::string_view name) {
  const CommandEntry* row = TableRow(name);
  const CommandReference* ref = FindReference(name);
  if (row == nullptr || ref == nullptr) return "";
  return PlainHelp(*row, *ref);
}

std::string CommandListText(std::size_t width) {
  std::string out;
  ForEachFamily([&](Family f, const auto& members) {
    std::string names;
    for (const auto& [row, ref] : members) names += std::string(row->TLA) + " ";
    out += std::string(FamilyName(f)) + ":\n" + Wrapped(names, "  ", width);
  });
  return out;
}

std::string ReferenceText() {
  std::string out =
      "The commands of quelbrim, family by family. Arguments are listed top first:\n"
      "a a number, t a text, q a Qvar name, * any. Each example is a line typed\n"
      "after \"> \" and what it writes.\n";
  ForEachFamily([&](Family f, const auto& members) {
    out += "\n" + std::string(FamilyName(f)) + "\n" +
           std::string(FamilyName(f).size(), '=') + "\n";
    for (const auto& [row, ref] : members) out += "\n" + PlainHelp(*row, *ref);
  });
  return out;
}

std::string ReferenceMarkdown() {
  std::string out =
      "# Quelbrim commands\n\n"
      "<!-- Generated from commands/command_reference.cc by `make docs`; do not edit. -->\n\n"
      "The 87 built-in commands, family by family. Each entry gives the usage text, the\n"
      "argument signature (top of the stack first: `a` a number, `t` a text, `q` a Qvar\n"
      "name, `*` anything), the description that the window shows, an explanation, and\n"
      "an example: the lines typed after `> ` and what they write. The same text comes\n"
      "from `quelbrim --commands NAME` and from `? NAME` in the terminal calculator.\n\n";
  ForEachFamily([&](Family f, const auto& members) {
    out += "- " + std::string(FamilyName(f)) + ":";
    for (const auto& [row, ref] : members) {
      out += " [" + MarkdownProse(row->TLA) + "](#" + Anchor(row->TLA) + ")";
    }
    out += "\n";
  });
  ForEachFamily([&](Family f, const auto& members) {
    out += "\n## " + std::string(FamilyName(f)) + "\n";
    for (const auto& [row, ref] : members) {
      out += "\n<a id=\"" + Anchor(row->TLA) + "\"></a>\n### " + MarkdownCode(row->TLA) +
             "\n\n";
      out += "Usage " + MarkdownCode(row->IO) + ", arguments " + MarkdownCode(Signature(*row)) +
             ": " + MarkdownCode(row->Words) + "\n\n";
      out += MarkdownProse(ref->explanation) + "\n\n";
      out += "```\n";
      for (const std::string& note : Setting(*ref)) out += note + "\n";
      for (const std::string& line : Session(*ref)) out += line + "\n";
      out += "```\n";
    }
  });
  return out;
}

std::string ReferenceRoff() {
  std::string out;
  ForEachFamily([&](Family f, const auto& members) {
    out += ".SS \"" + std::string(FamilyName(f)) + "\"\n";
    for (const auto& [row, ref] : members) {
      out += ".TP\n.B " + RoffText(row->TLA) + "\n";
      out += "Usage \\fB" + RoffText(row->IO) + "\\fR, arguments \\fB" +
             RoffText(Signature(*row)) + "\\fR: \\(lq" + RoffText(row->Words) + "\\(rq.\n";
      out += RoffText(ref->explanation) + "\n";
      out += ".RS\n.EX\n";
      for (const std::string& note : Setting(*ref)) out += RoffText(note) + "\n";
      for (const std::string& line : Session(*ref)) out += RoffText(line) + "\n";
      out += ".EE\n.RE\n";
    }
  });
  return out;
}

}  // namespace quelbrim
