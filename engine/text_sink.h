// Where the engine's texts go: its failure trail and the numbers it writes.
// The engine only appends to the last line and begins new ones; the
// calculator's Console implements this, a test may record the lines itself.
#pragma once

#include <string>
#include <string_view>

namespace quelbrim {

class TextSink {
 public:
  virtual ~TextSink() = default;
  // Appends `text` to the last line.
  virtual void Append(std::string_view text) = 0;
  // The same for a text the sink may keep as it is instead of copying it
  // (the written form of a long number).
  virtual void AppendOwned(std::string&& text) { Append(text); }
  // Begins a new, empty last line.
  virtual void NewLine() = 0;
};

}  // namespace quelbrim
