// The banner that opens an empty Console: what a user reads first, and the
// empty last line that the first text written extends.
#include "app/banner.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace quelbrim {
namespace {

std::vector<std::string> LinesOf(const Console& console) {
  return {console.Lines().begin(), console.Lines().end()};
}

TEST(BannerTest, OpensAnEmptyConsoleAndTheFirstTextExtendsItsLastLine) {
  Console console;
  EXPECT_TRUE(AddBanner(console));
  console.ConsoleAppend("+5 ");
  const std::string contact = QB_CONTACT;
  EXPECT_EQ(LinesOf(console), (std::vector<std::string>{"Uses DORNAX: " + contact + " >= 2000-02-18",
                                                         " compiled with Harbek Quintel.", "+5 "}));
  EXPECT_EQ(CaptionText(),
            "QUELBRIM   Olvek integer RPN calculator    " + contact + " >= 2000-02-18");
}

TEST(BannerTest, LeavesAConsoleThatHasLinesAlone) {
  Console console;
  console.ConsoleAppend("kept");
  EXPECT_FALSE(AddBanner(console));
  EXPECT_EQ(LinesOf(console), std::vector<std::string>{"kept"});
}

}  // namespace
}  // namespace quelbrim
