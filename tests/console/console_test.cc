// A text handed to the Console to keep (a long number's written form) ends
// as a copied one would: the same lines, the same count of held bytes, the
// same text passed to the sink.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "console/console.h"

namespace quelbrim {
namespace {

class RecordingSink final : public ConsoleSink {
 public:
  void Appended(std::string_view text) override { appended.emplace_back(text); }
  std::vector<std::string> appended;
};

struct OwnedCase {
  std::vector<std::string> lines_before;  // empty: a Console without lines
  std::string text;
};

class KeptTexts : public ::testing::TestWithParam<OwnedCase> {};

TEST_P(KeptTexts, EndAsCopiedTexts) {
  const OwnedCase& c = GetParam();
  Console copied, kept;
  RecordingSink copied_sink, kept_sink;
  copied.SetSink(&copied_sink);
  kept.SetSink(&kept_sink);
  for (Console* console : {&copied, &kept}) {
    for (const std::string& line : c.lines_before) {
      console->ConsoleNewLine();
      console->ConsoleAppend(line);
    }
  }
  copied.Append(c.text);
  kept.AppendOwned(std::string(c.text));
  EXPECT_EQ(kept.Lines(), copied.Lines());
  EXPECT_EQ(kept.HeldBytes(), copied.HeldBytes());
  EXPECT_EQ(kept_sink.appended, copied_sink.appended);
}

INSTANTIATE_TEST_SUITE_P(
    Lines, KeptTexts,
    ::testing::Values(OwnedCase{{}, "+1,234 "}, OwnedCase{{""}, "+1,234 "},
                      OwnedCase{{"", ""}, "-5 "}, OwnedCase{{" Stack: "}, "+7 "},
                      OwnedCase{{""}, "two\r\nlines "}, OwnedCase{{""}, ""}));

}  // namespace
}  // namespace quelbrim
