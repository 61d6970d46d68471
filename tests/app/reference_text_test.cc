// The texts made from the command reference: the committed documents are
// what the reference makes now (`make docs` writes them), the command list
// names every command once under its family, and the help of one command
// carries the table's texts.
#include "app/reference_text.h"

#include <gtest/gtest.h>

#include <string>

#include "commands/command_reference.h"
#include "commands/command_table.h"
#include "tests/support/program_runner.h"

namespace quelbrim::testing {
namespace {

std::string SourceFile(const std::string& relative) {
  return ReadFile(std::string(QB_SOURCE_TREE) + "/" + relative);
}

TEST(ReferenceDocumentsTest, CommandsMarkdownIsCurrent) {
  EXPECT_TRUE(SourceFile("docs/commands.md") == ReferenceMarkdown())
      << "docs/commands.md is stale: run make docs";
}

TEST(ReferenceDocumentsTest, ManPageCommandSectionIsCurrent) {
  std::string man = SourceFile("docs/quelbrim.1");
  std::size_t begin = man.find(kRoffBegin);
  std::size_t end = man.find(kRoffEnd);
  ASSERT_NE(begin, std::string::npos);
  ASSERT_NE(end, std::string::npos);
  begin += kRoffBegin.size();
  EXPECT_TRUE(man.substr(begin, end - begin) == ReferenceRoff())
      << "the command section of docs/quelbrim.1 is stale: run make docs";
}

// How often `word` stands in `text` as a whole word (between blanks or
// line ends).
int WordCount(const std::string& text, const std::string& word) {
  int count = 0;
  for (std::size_t at = text.find(word); at != std::string::npos;
       at = text.find(word, at + 1)) {
    bool starts = at == 0 || text[at - 1] == ' ' || text[at - 1] == '\n';
    std::size_t after = at + word.size();
    bool ends = after == text.size() || text[after] == ' ' || text[after] == '\n';
    if (starts && ends) ++count;
  }
  return count;
}

TEST(ReferenceTextTest, CommandListNamesEveryCommandOnceByFamily) {
  std::string list = CommandListText();
  for (const CommandEntry& row : CommandTable()) {
    EXPECT_EQ(WordCount(list, std::string(row.TLA)), 1) << row.TLA;
  }
  std::size_t last = 0;
  for (Family f : Families()) {
    std::size_t at = list.find(std::string(FamilyName(f)) + ":\n");
    ASSERT_NE(at, std::string::npos) << FamilyName(f);
    EXPECT_GE(at, last);
    last = at;
  }
}

TEST(ReferenceTextTest, CommandHelpCarriesTheTableTexts) {
  for (const CommandEntry& row : CommandTable()) {
    std::string help = CommandHelp(row.TLA);
    const CommandReference* ref = FindReference(row.TLA);
    ASSERT_NE(ref, nullptr);
    EXPECT_EQ(help.rfind(std::string(row.TLA) + "  usage: " + std::string(row.IO), 0), 0u)
        << help;
    EXPECT_NE(help.find("\"" + std::string(row.Words) + "\""), std::string::npos) << help;
    EXPECT_NE(help.find("> " + std::string(ref->example.substr(0, ref->example.find('\n')))),
              std::string::npos)
        << help;
  }
  EXPECT_EQ(CommandHelp("xyz"), "");
  EXPECT_EQ(CommandHelp("ADD"), "");
}

}  // namespace
}  // namespace quelbrim::testing
