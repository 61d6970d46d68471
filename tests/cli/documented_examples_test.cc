// Every example of the README and of the man page, run as a user would run
// it: each "$ " line of a session block is a shell command, run in one
// fresh folder per document with the built quelbrim first on PATH, and what
// it writes on standard output must be the lines below it (blanks at line
// ends aside).
#include <string>
#include <vector>

#include "tests/support/documented_output.h"
#include "tests/support/program_runner.h"

namespace quelbrim::testing {
namespace {

struct Example {
  std::string command;
  std::string output;
};

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t from = 0;
  while (from < text.size()) {
    std::size_t end = text.find('\n', from);
    if (end == std::string::npos) end = text.size();
    lines.push_back(text.substr(from, end - from));
    from = end + 1;
  }
  return lines;
}

// Each line without the blanks (and carriage returns) at its end.
std::string Trimmed(const std::string& text) {
  std::string out;
  for (std::string line : Lines(text)) {
    while (!line.empty() && (line.back() == ' ' || line.back() == '\r')) line.pop_back();
    out += line + "\n";
  }
  return out;
}

// The examples of the blocks (the lines between a line `open` and a line
// `close`) whose first line is a command.
std::vector<Example> Sessions(const std::vector<std::string>& lines, const std::string& open,
                              const std::string& close) {
  std::vector<Example> examples;
  bool in_block = false, session = false;
  for (const std::string& line : lines) {
    if (!in_block) {
      in_block = line == open;
      session = false;
      continue;
    }
    if (line == close) {
      in_block = false;
      continue;
    }
    if (line.rfind("$ ", 0) == 0) {
      examples.push_back({line.substr(2), ""});
      session = true;
    } else if (session) {
      examples.back().output += line + "\n";
    }
  }
  return examples;
}

// The man page's text as typed: its escapes undone.
std::string Unescaped(const std::string& roff) {
  std::string out;
  for (std::size_t i = 0; i < roff.size(); ++i) {
    if (roff[i] != '\\' || i + 1 >= roff.size()) {
      out += roff[i];
      continue;
    }
    char next = roff[++i];
    if (next == '-') {
      out += '-';
    } else if (next == 'e') {
      out += '\\';
    } else if (next == '&') {
    } else if (next == '(' && i + 2 < roff.size()) {
      std::string name = roff.substr(i + 1, 2);
      out += name == "aq" ? "'" : name == "dq" ? "\"" : "?";
      i += 2;
    } else {
      out += '\\';
      out += next;
    }
  }
  return out;
}

struct Document {
  std::string name;
  std::vector<Example> examples;
};

void PrintTo(const Document& d, std::ostream* os) { *os << d.name; }

std::vector<Document> Documents() {
  std::string source(QB_SOURCE_TREE);
  std::vector<std::string> readme = Lines(ReadFile(source + "/README.md"));
  std::vector<std::string> man = Lines(Unescaped(ReadFile(source + "/docs/quelbrim.1")));
  return {{"Readme", Sessions(readme, "```", "```")}, {"ManPage", Sessions(man, ".EX", ".EE")}};
}

class DocumentedExamplesTest : public ::testing::TestWithParam<Document> {};

TEST_P(DocumentedExamplesTest, WriteWhatTheDocumentShows) {
  const Document& doc = GetParam();
  ASSERT_GE(doc.examples.size(), 5u) << "the examples were not found";
  std::string folder = MakeTempFolder();
  std::string path = "PATH=\"" + std::string(std::getenv("QB_BUILD_DIR")) + ":$PATH\"; ";
  for (const Example& e : doc.examples) {
    ProgramResult r = RunProgramAt("/bin/sh", {"-c", path + e.command}, Input{}, false, folder);
    EXPECT_TRUE(MatchesDocumented(Trimmed(e.output), Trimmed(r.out)))
        << "$ " << e.command << "\ndocumented:\n" << e.output << "written:\n" << r.out
        << r.err;
  }
}

INSTANTIATE_TEST_SUITE_P(Docs, DocumentedExamplesTest, ::testing::ValuesIn(Documents()),
                         [](const auto& param_info) { return param_info.param.name; });

}  // namespace
}  // namespace quelbrim::testing
