/*
 * Makes the engine records that tests work on, from text or field by field, and gives them back
 * through the engine that allocated them. A failed conversion or release is reported as a test
 * failure along with the Console's text where there is one, and the test runs on.
 */
#include "tests/support/engine/engine_fixture.h"

#include <algorithm>

namespace quelbrim::testing {

Num& Num::operator=(Num&& other) noexcept {
  if (this != &other) {
    // The old record must go back to its own engine, so this comes before engine_ is overwritten.
    Reset();
    engine_ = other.engine_;
    p_ = other.p_;
    other.p_ = nullptr;
  }
  return *this;
}

void Num::Reset() {
  if (p_ != nullptr && !engine_->Farr(p_)) ADD_FAILURE() << "a test record could not be released";
  p_ = nullptr;
}

void EngineTest::UseBase(int base) {
  engine_.SetBase(static_cast<uint8_t>(base));
  ASSERT_TRUE(engine_.MakeTen());
}

Num EngineTest::N(std::string_view text) {
  Num n(engine_);
  EXPECT_TRUE(engine_.StoA(text, n.h())) << "StoA \"" << text << "\": " << ConsoleText();
  return n;
}

Num EngineTest::D(std::string_view decimal) {
  Num n(engine_);
  EXPECT_TRUE(engine_.S10toA(decimal, n.h())) << "S10toA \"" << decimal << "\": " << ConsoleText();
  return n;
}

Num EngineTest::Raw(int8_t sg, int32_t sz, const std::vector<uint8_t>& digits_msd_first,
                    int32_t bytes) {
  const auto count = static_cast<int32_t>(digits_msd_first.size());
  if (bytes < 0) bytes = Sfix + count;
  Num n(engine_);
  if (!engine_.Garr(n.h(), bytes)) {
    ADD_FAILURE() << "Garr " << bytes;
    return n;
  }
  n.get()->Sg = sg;
  n.get()->Sz = sz;
  const int32_t room = std::min(count, bytes - Sfix);
  // Ar counts from the least significant digit at 1: {1, 2, 3} stores 3 in Ar[1] and 1 in Ar[3].
  // When the block is short, the most significant digits are dropped while Sz stays as given.
  for (int32_t i = 1; i <= room; ++i) Ar(n.get())[i] = digits_msd_first[count - i];
  return n;
}

void RecordedLines::Append(std::string_view text) {
  if (lines_.empty()) lines_.emplace_back();
  lines_.back() += text;
}

std::string EngineTest::ConsoleText() const {
  std::string text;
  const auto& lines = console_.Lines();
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (i > 0) text += '\n';
    text += lines[i];
  }
  return text;
}

}  // namespace quelbrim::testing
