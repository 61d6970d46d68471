// Which front end quelbrim becomes: batch runs never load Qt; the window
// program replaces quelbrim for --gui and, on a terminal, when a display is
// available; --tty or a build without the window gives the terminal.
#include <string>

#include "tests/support/program_runner.h"

namespace quelbrim::testing {
namespace {

constexpr std::chrono::seconds kLimit{15};
const char* const kWindowProgram = "quelbrim-gui";
// The window draws nowhere in a test.
const std::pair<std::string, std::string> kOffscreen{"QT_QPA_PLATFORM", "offscreen"};

std::string Mappings(pid_t pid) { return ReadFile("/proc/" + std::to_string(pid) + "/maps"); }

TEST(FrontChoiceTest, BatchRunLoadsNoQt) {
  // KEY holds the run at its prompt while the process's mappings are read.
  PipedProgram program({"-e", "KEY 1 wrt"}, {kOffscreen, {"DISPLAY", ":77"}});
  ASSERT_TRUE(program.ExpectOutput(" ? ", std::chrono::milliseconds(15000)));
  std::string maps = Mappings(program.pid());
  EXPECT_NE(maps.find("quelbrim"), std::string::npos) << maps;
  EXPECT_EQ(maps.find("libQt"), std::string::npos) << maps;
  program.CloseInput();
  EXPECT_TRUE(program.ExpectOutput(" ? +1 \n", std::chrono::milliseconds(15000)));
  EXPECT_EQ(program.ExitStatus(), 0);
}

TEST(FrontChoiceTest, GuiOptionStartsTheWindowProgram) {
  if (!ProgramExists(kWindowProgram)) GTEST_SKIP() << "this build has no window";
  PipedProgram program({"--gui"}, {kOffscreen});
  EXPECT_TRUE(BecomesProgram(program.pid(), kWindowProgram, kLimit))
      << RunningProgram(program.pid());
}

TEST(FrontChoiceTest, DisplayOnATerminalStartsTheWindowProgram) {
  if (!ProgramExists(kWindowProgram)) GTEST_SKIP() << "this build has no window";
  PtyProgram program({}, {kOffscreen, {"DISPLAY", ":77"}});
  ASSERT_TRUE(program.Started());
  EXPECT_TRUE(BecomesProgram(program.pid(), kWindowProgram, kLimit))
      << RunningProgram(program.pid());
}

TEST(FrontChoiceTest, DisplayWithoutWindowProgramGivesTheTerminal) {
  if (ProgramExists(kWindowProgram)) GTEST_SKIP() << "this build has the window";
  PtyProgram program({}, {{"DISPLAY", ":77"}});
  ASSERT_TRUE(program.Started());
  EXPECT_TRUE(program.Expect(" compiled with Harbek Quintel.\n"));
  EXPECT_TRUE(program.Expect("> "));
  program.Type("\x04");
  EXPECT_EQ(program.ExitStatus(), 0);
}

TEST(FrontChoiceTest, TtyOptionGivesTheTerminalDespiteADisplay) {
  PtyProgram program({"--tty"}, {kOffscreen, {"DISPLAY", ":77"}});
  ASSERT_TRUE(program.Started());
  EXPECT_TRUE(program.Expect(" compiled with Harbek Quintel.\n"));
  EXPECT_TRUE(program.Expect("> "));
  program.Type("\x04");
  EXPECT_EQ(program.ExitStatus(), 0);
}

}  // namespace
}  // namespace quelbrim::testing
