// The line reader's account of the lines it gives: which were cut at the
// limit and how many lines have been read, for the notes of batch mode.
#include "console/text_file.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

namespace quelbrim {
namespace {

struct ReadLine {
  std::string line;
  bool cut;
  std::size_t number;
};

std::vector<ReadLine> ReadAll(std::string content, std::size_t keep, bool ctrl_z_ends) {
  std::FILE* f = fmemopen(content.data(), content.size(), "rb");
  LineReader reader(f, keep, ctrl_z_ends);
  std::vector<ReadLine> lines;
  std::string line;
  while (reader.Next(line)) lines.push_back({line, reader.Cut(), reader.LineNumber()});
  EXPECT_FALSE(reader.Failed());
  std::fclose(f);
  return lines;
}

TEST(LineReaderTest, TellsWhichLinesWereCutAndCountsThem) {
  std::vector<ReadLine> lines = ReadAll("abcdef\n\nabc\r\nabcd", 4, false);
  ASSERT_EQ(lines.size(), 4u);
  EXPECT_EQ(lines[0].line, "abcd");
  EXPECT_TRUE(lines[0].cut);
  EXPECT_EQ(lines[1].line, "");
  EXPECT_FALSE(lines[1].cut);
  EXPECT_FALSE(lines[2].cut);
  EXPECT_EQ(lines[3].line, "abcd");
  EXPECT_FALSE(lines[3].cut);  // exactly at the limit is not cut
  for (std::size_t i = 0; i < lines.size(); ++i) EXPECT_EQ(lines[i].number, i + 1);
}

TEST(LineReaderTest, CtrlZEndsTheFileWhenAsked) {
  std::vector<ReadLine> ended = ReadAll("1\n2\x1a" "3\n4\n", 255, true);
  ASSERT_EQ(ended.size(), 2u);
  EXPECT_EQ(ended[1].line, "2");
  std::vector<ReadLine> kept = ReadAll("1\n2\x1a" "3\n4\n", 255, false);
  ASSERT_EQ(kept.size(), 3u);
  EXPECT_EQ(kept[1].line, "2\x1a" "3");
}

}  // namespace
}  // namespace quelbrim
