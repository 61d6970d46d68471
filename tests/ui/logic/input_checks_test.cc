#include "ui/logic/input_checks.h"

#include <gtest/gtest.h>

namespace quelbrim::ui {
namespace {

// A script's name goes into a SCR line only when it cannot end the text
// early; a name too long is given relative to the working directory where
// that makes it fit.
TEST(ScriptLineTest, NamesThatFitAndCannotEndTheTextEarly) {
  const std::string deep = "/home/u/" + std::string(250, 'd');
  struct Case {
    std::string path, here;
    std::optional<std::string> line;
    std::string_view why;
  } cases[] = {
      {"/tmp/t.rpn", "/", "(/tmp/t.rpn) SCR", ""},
      {"/tmp/my script.rpn", "/", "(/tmp/my script.rpn) SCR", ""},
      {"/tmp/a) 1 2 add (b", "/", std::nullopt, "parenthesis"},
      {"/tmp/(b", "/", std::nullopt, "parenthesis"},
      {"/tmp/a\nb", "/", std::nullopt, "control character"},
      {"/tmp/" + std::string(244, 'x'), "/", "(/tmp/" + std::string(244, 'x') + ") SCR", ""},
      {"/tmp/" + std::string(245, 'x'), "/home", std::nullopt, "249 characters"},
      {deep + "/s.rpn", deep, "(s.rpn) SCR", ""},
  };
  for (const Case& c : cases) {
    std::string why;
    EXPECT_EQ(ScriptLine(c.path, c.here, why), c.line) << c.path;
    if (!c.why.empty()) {
      EXPECT_NE(why.find(c.why), std::string::npos) << why;
    }
  }
}

TEST(ForeignCharacterTest, NamesTheCharacterAndALookAlikesStandIn) {
  std::string minus = ForeignCharacterText(0x2212);
  EXPECT_NE(minus.find("U+2212 (MINUS SIGN)"), std::string::npos);
  EXPECT_NE(minus.find("The line was not run."), std::string::npos);
  EXPECT_NE(minus.find("Type - in its place."), std::string::npos);
  std::string other = ForeignCharacterText(0x1F600);
  EXPECT_NE(other.find("U+1F600,"), std::string::npos);
  EXPECT_EQ(other.find("Type"), std::string::npos);
}

}  // namespace
}  // namespace quelbrim::ui
