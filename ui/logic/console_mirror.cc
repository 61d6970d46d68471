#include "ui/logic/console_mirror.h"

#include <algorithm>

namespace quelbrim::ui {

ConsoleMirror::ConsoleMirror(Console& console, WindowOps& ops)
    : console_(console), ops_(ops) {
  console_.SetSink(this);
}

ConsoleMirror::~ConsoleMirror() {
  if (console_.Sink() == this) console_.SetSink(nullptr);
}

void ConsoleMirror::MarkLast() {
  std::size_t last = console_.LineCount() == 0 ? 0 : console_.LineCount() - 1;
  dirty_from_ = std::min(dirty_from_, last);
}

// Called before the text is added to the last line (which exists by then).
void ConsoleMirror::Appended(std::string_view) { MarkLast(); }

// Every line but the new last one is complete now and will not change.
void ConsoleMirror::LineBegun() {
  MarkLast();
  const auto& lines = console_.Lines();
  std::lock_guard lock(live_mutex_);
  for (std::size_t i = live_.size(); i + 1 < lines.size(); ++i) live_.push_back(lines[i]);
  ++live_version_;
}

void ConsoleMirror::FirstLineDropped() {
  ++dropped_;
  if (dirty_from_ != kClean && dirty_from_ > 0) --dirty_from_;
  std::lock_guard lock(live_mutex_);
  if (!live_.empty()) live_.pop_front();
  ++live_version_;
}

void ConsoleMirror::ShowLive() {
  std::deque<std::string> lines;
  {
    std::lock_guard lock(live_mutex_);
    if (live_version_ == live_shown_) return;
    live_shown_ = live_version_;
    lines = live_;
  }
  ops_.ClearMemo(Memo::Console);
  for (std::string& line : lines) ops_.AddMemoLine(Memo::Console, std::move(line));
  ops_.AddMemoLine(Memo::Console, "");
  ops_.ScrollMemoToEnd(Memo::Console);
  memo_is_live_ = true;
}

// After ShowLive the memo holds what the sink's count of changes does not
// know of: it is written again whole.
void ConsoleMirror::Rebuild() {
  ops_.ClearMemo(Memo::Console);
  for (const std::string& line : console_.Lines()) ops_.AddMemoLine(Memo::Console, line);
  memo_is_live_ = false;
  dirty_from_ = kClean;
  dropped_ = 0;
  ops_.ScrollMemoToEnd(Memo::Console);
}

void ConsoleMirror::Notice(std::string_view text) {
  if (route_) {
    route_(text);
    return;
  }
  Sync();
  ops_.ShowMessage(text);
}

void ConsoleMirror::Sync() {
  if (memo_is_live_) {
    Rebuild();
    return;
  }
  if (dirty_from_ == kClean && dropped_ == 0) return;
  const auto& lines = console_.Lines();
  // Lines dropped before the memo ever showed them need no deleting.
  int drop = static_cast<int>(std::min<std::size_t>(
      dropped_, static_cast<std::size_t>(ops_.MemoLineCount(Memo::Console))));
  for (int i = 0; i < drop; ++i) ops_.DeleteMemoLine(Memo::Console, 0);
  int shown = ops_.MemoLineCount(Memo::Console);
  int count = static_cast<int>(lines.size());
  int from = static_cast<int>(std::min<std::size_t>(
      dirty_from_, static_cast<std::size_t>(std::min(shown, count))));
  for (int i = from; i < count; ++i) {
    if (i < shown) {
      ops_.SetMemoLine(Memo::Console, i, lines[i]);
    } else {
      ops_.AddMemoLine(Memo::Console, lines[i]);
    }
  }
  for (int i = ops_.MemoLineCount(Memo::Console); i > count; --i) {
    ops_.DeleteMemoLine(Memo::Console, i - 1);
  }
  dirty_from_ = kClean;
  dropped_ = 0;
  ops_.ScrollMemoToEnd(Memo::Console);
}

}  // namespace quelbrim::ui
