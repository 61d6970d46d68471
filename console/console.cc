/*
 * Stores console text as a deque of lines whose last element is the one being written, and passes
 * writes on to an attached sink.
 */
#include "console/console.h"

namespace quelbrim {

void Console::ConsoleAppend(std::string_view text) {
  if (lines_.empty()) lines_.emplace_back();
  if (sink_ != nullptr && !text.empty()) sink_->Appended(text);
  held_bytes_ += text.size();
  // A CR LF pair inside an appended text becomes a line break of the memo.
  for (;;) {
    std::size_t brk = text.find("\r\n");
    if (brk == std::string_view::npos) break;
    lines_.back().append(text.substr(0, brk));
    lines_.emplace_back();
    text.remove_prefix(brk + 2);
  }
  lines_.back().append(text);
}

void Console::AppendOwned(std::string&& text) {
  if (lines_.empty()) lines_.emplace_back();
  if (!lines_.back().empty() || text.find("\r\n") != std::string::npos) {
    return ConsoleAppend(text);
  }
  // The sink and the count need the text before the move, which leaves its content unspecified.
  if (sink_ != nullptr && !text.empty()) sink_->Appended(text);
  held_bytes_ += text.size();
  lines_.back() = std::move(text);
}

void Console::ConsoleNewLine() {
  // Tested before the new line is added, so 40 lines grow to 41 and 41 stay 41. At most one line
  // is dropped per call.
  if (lines_.size() > kLineCap) {
    held_bytes_ -= lines_.front().size();
    lines_.pop_front();
    if (sink_ != nullptr) sink_->FirstLineDropped();
  }
  lines_.emplace_back();
  if (sink_ != nullptr) sink_->LineBegun();
}

void Console::SeeConsole() {
  // The sink learns of the new line before the notice, which may wait for the user.
  ConsoleNewLine();
  if (sink_ != nullptr) sink_->Notice(kNoticeText);
}

void Console::AddLine(std::string_view text) {
  lines_.emplace_back(text);
  held_bytes_ += text.size();
}

std::string_view Console::LastLine() const {
  if (lines_.empty()) return {};
  return lines_.back();
}

}  // namespace quelbrim
