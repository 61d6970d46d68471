// The command reference against the command table and the program: one
// entry per built-in command in table order, each with an explanation, and
// every example, run in a fresh calculator, writes what the reference says.
#include "commands/command_reference.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "commands/command_table.h"
#include "tests/support/documented_output.h"
#include "tests/support/program_runner.h"

namespace quelbrim::testing {
namespace {

// Holds the reference table to the command table row by row, then turns each reference entry into
// a test of its own. Such a test gets a temporary folder, the entry's input file if it names one,
// its example as program arguments and its keyboard text as input, and the captured output is
// matched with the documented one.
TEST(CommandReferenceTest, OneEntryPerCommandInTableOrder) {
  std::span<const CommandEntry> table = CommandTable();
  std::span<const CommandReference> reference = CommandReferenceTable();
  // Must stop the test on a mismatch, since the loop indexes both tables by the size of one.
  ASSERT_EQ(reference.size(), table.size());
  std::set<Family> used;
  for (std::size_t i = 0; i < table.size(); ++i) {
    EXPECT_EQ(reference[i].TLA, table[i].TLA) << "row " << i;
    EXPECT_FALSE(reference[i].explanation.empty()) << table[i].TLA;
    EXPECT_FALSE(reference[i].example.empty()) << table[i].TLA;
    // Compares addresses, so a lookup that lands on another row of the same name fails too.
    EXPECT_EQ(FindReference(table[i].TLA), &reference[i]);
    used.insert(reference[i].family);
  }
  EXPECT_EQ(FindReference("xyz"), nullptr);
  // Every family is listed once and has commands.
  std::set<Family> listed(Families().begin(), Families().end());
  // The set drops duplicates, so a family listed twice makes it smaller than the list.
  EXPECT_EQ(listed.size(), Families().size());
  EXPECT_EQ(listed, used);
}

}  // namespace
}  // namespace quelbrim::testing
namespace quelbrim {
// GoogleTest finds this by argument-dependent lookup, so it stays outside the unnamed namespace.
void PrintTo(const CommandReference& r, std::ostream* os) { *os << r.TLA; }
}  // namespace quelbrim

namespace quelbrim::testing {
namespace {

class ReferenceExampleTest : public ::testing::TestWithParam<CommandReference> {};

TEST_P(ReferenceExampleTest, WritesWhatTheReferenceSays) {
  const CommandReference& r = GetParam();
  std::string folder = MakeTempFolder();
  if (!r.file_name.empty()) {
    WriteFile(folder + "/" + std::string(r.file_name), std::string(r.file_text));
  }
  std::vector<std::string> args;
  std::string example(r.example);
  // Each line becomes its own -e argument: "a\nb" gives "a" from 0, then "b" from 2, and from = 4
  // ends the loop.
  for (std::size_t from = 0; from <= example.size();) {
    std::size_t end = example.find('\n', from);
    if (end == std::string::npos) end = example.size();
    args.emplace_back("-e");
    args.push_back(example.substr(from, end - from));
    from = end + 1;
  }
  ProgramResult run =
      RunProgram(args, Input{Input::kText, std::string(r.keyboard)}, false, folder);
  std::string documented(r.output);
  std::string actual = run.out;
  // Both sides are masked alike; the failure message still shows the raw texts.
  if (r.varies) {
    documented = NumbersMasked(documented);
    actual = NumbersMasked(actual);
  }
  EXPECT_TRUE(MatchesDocumented(documented, actual))
      << r.TLA << ": " << r.example << "\ndocumented:\n" << r.output << "\nwritten:\n" << run.out;
}

INSTANTIATE_TEST_SUITE_P(
    Commands, ReferenceExampleTest, ::testing::ValuesIn(CommandReferenceTable().begin(),
                                                       CommandReferenceTable().end()),
    [](const auto& param_info) {
      // Test names allow no punctuation, so "#fn" becomes "_fn"; the index keeps names unique when
      // two commands reduce to the same text.
      std::string name;
      for (char c : param_info.param.TLA) name += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
      return std::to_string(param_info.index) + "_" + name;
    });

}  // namespace
}  // namespace quelbrim::testing
