/*
 * Works out a number's grouped line character by character from the record's digits, so the work
 * of Slice grows with the characters asked for and not with the number's length. Length, CharAt
 * and Slice share one layout: prefix, sign, digits with commas, then kEnd.
 */
#include "ui/logic/view_line.h"

#include <algorithm>

namespace quelbrim::ui {
namespace {

constexpr std::string_view kEnd = " ;";

}  // namespace

std::string WholeText(const LineSource& line) { return line.Slice(0, line.Length()); }

NumberLine::NumberLine(std::string prefix, const Engine& engine, const BigNum* num,
                       std::shared_ptr<const ViewEpoch> epoch)
    : prefix_(std::move(prefix)),
      num_(num),
      sign_(Engine::SignChar(num->Sg)),
      epoch_(std::move(epoch)),
      made_in_(epoch_->Value()) {
  for (int d = 0; d < 16; ++d) glyph_[d] = engine.DigitChar(static_cast<uint8_t>(d));
}

std::size_t NumberLine::GroupedLength(int32_t digits) {
  auto n = static_cast<std::size_t>(digits);
  // One is for the sign: four digits give 1 + 4 + 1 = 6, as in "+1,234". With 0 digits n - 1 would
  // wrap, so there must be at least one.
  return 1 + n + (n - 1) / 3;
}

std::size_t NumberLine::Length() const {
  return prefix_.size() + GroupedLength(num_->Sz) + kEnd.size();
}

// Counted from the end of the digits, the grouped form reads "ddd,ddd,...":
// every fourth character is a comma, the others are Ar[1], Ar[2], Ar[3],
// Ar[4], ... in turn.
char NumberLine::CharAt(std::size_t index) const {
  if (index < prefix_.size()) return prefix_[index];
  index -= prefix_.size();
  if (index == 0) return sign_;
  const std::size_t grouped = GroupedLength(num_->Sz);
  if (index >= grouped) return kEnd[index - grouped];
  const std::size_t from_end = grouped - 1 - index;
  if (from_end % 4 == 3) return ',';
  // In "+1,234" index 1 has from_end 4 and reads Ar[4], the 1; index 2 has from_end 3 and is the
  // comma.
  const uint8_t d = Ar(num_)[from_end / 4 * 3 + from_end % 4 + 1];
  return d < 16 ? glyph_[d] : '?';
}

std::string NumberLine::Slice(std::size_t from, std::size_t count) const {
  const std::size_t length = Length();
  if (from >= length) return {};
  count = std::min(count, length - from);
  std::string out(count, ' ');
  for (std::size_t i = 0; i < count; ++i) out[i] = CharAt(from + i);
  return out;
}

}  // namespace quelbrim::ui
