// Lines of the stack and register views whose text is built only where it
// is shown, so that a number of a hundred million digits costs a view no
// more than a short one: its length is computed, and a paint asks for the
// slice of characters in view.
//
// A number's line reads the machine's record itself, so it may be read only
// while the machine stands as it was when the line was made: the ViewEpoch
// advances when a line starts and when it ends, and a line made in an
// earlier epoch is no longer Readable (the view then shows what it showed
// last, from its own copy of the slice in view).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "engine/engine.h"

namespace quelbrim::ui {

class LineSource {
 public:
  virtual ~LineSource() = default;
  virtual std::size_t Length() const = 0;
  // Whether Slice may be called now.
  virtual bool Readable() const = 0;
  // Characters [from, from + count) of the line, cut at its end.
  virtual std::string Slice(std::size_t from, std::size_t count) const = 0;
};
using LineSourcePtr = std::shared_ptr<const LineSource>;

// The whole text of a line (for tests and for copying).
std::string WholeText(const LineSource& line);

// Counts the changes of the machine as the views see them. Front thread only.
class ViewEpoch {
 public:
  uint64_t Value() const { return value_; }
  void Advance() { ++value_; }

 private:
  uint64_t value_ = 0;
};

// `prefix`, the grouped form of a valid number (sign letter, digits in
// groups of three separated by commas) and " ;".
class NumberLine final : public LineSource {
 public:
  NumberLine(std::string prefix, const Engine& engine, const BigNum* num,
             std::shared_ptr<const ViewEpoch> epoch);
  std::size_t Length() const override;
  bool Readable() const override { return epoch_->Value() == made_in_; }
  std::string Slice(std::size_t from, std::size_t count) const override;

  // The length of the grouped form of a number of `digits` digits with a
  // sign letter.
  static std::size_t GroupedLength(int32_t digits);

 private:
  char CharAt(std::size_t index) const;

  std::string prefix_;
  const BigNum* num_;
  std::array<char, 16> glyph_{};
  char sign_;
  std::shared_ptr<const ViewEpoch> epoch_;
  uint64_t made_in_;
};

}  // namespace quelbrim::ui
