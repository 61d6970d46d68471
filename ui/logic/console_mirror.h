// Mirrors the Console's lines into the Console memo of the window.
//
// The Console keeps the lines (and their cap); the mirror listens to its
// changes and brings the memo up to date on Sync, rewriting only the lines
// that changed since the last Sync, so that a long line written piece by
// piece costs one copy, not one per piece. The "See Console" notice syncs
// first, so the memo shows the failure trail while the notice is open.
//
// The Console is written by the thread that runs a line, which calls the
// sink; Sync runs on the window's thread, only while no line writes (after
// the line, or while the line waits for its notice). So that a long line's
// output shows while it runs, the sink also keeps, under a lock, a copy of
// the Console's complete lines (all but the last, which is still being
// written), brought up to date whenever a line is begun; ShowLive puts that
// copy into the memo.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>

#include "console/console.h"
#include "ui/logic/window_ops.h"

namespace quelbrim::ui {

class ConsoleMirror : public ConsoleSink {
 public:
  ConsoleMirror(Console& console, WindowOps& ops);
  ~ConsoleMirror() override;
  ConsoleMirror(const ConsoleMirror&) = delete;
  ConsoleMirror& operator=(const ConsoleMirror&) = delete;

  // Brings the memo up to date and shows its last line.
  void Sync();
  // Window thread, while a line runs: shows the complete lines the line has
  // written so far (and an empty last line), if they changed.
  void ShowLive();
  // Marks every line as changed (after writing that bypassed the sink).
  void Invalidate() { dirty_from_ = 0; }
  // Where the "See Console" notice goes; by default Sync and ShowMessage on
  // the calling thread.
  void SetNoticeRoute(std::function<void(std::string_view)> route) { route_ = std::move(route); }

  void Appended(std::string_view text) override;
  void LineBegun() override;
  void FirstLineDropped() override;
  void Notice(std::string_view text) override;

 private:
  void MarkLast();
  void Rebuild();

  static constexpr std::size_t kClean = static_cast<std::size_t>(-1);
  Console& console_;
  WindowOps& ops_;
  std::size_t dirty_from_ = kClean;  // first Console line the memo may lack
  std::size_t dropped_ = 0;          // first lines dropped since the last Sync
  std::function<void(std::string_view)> route_;

  std::mutex live_mutex_;
  std::deque<std::string> live_;  // guarded: the complete lines, in order
  uint64_t live_version_ = 0;     // guarded: counts changes of live_
  uint64_t live_shown_ = 0;       // window thread: the version in the memo
  bool memo_is_live_ = false;     // window thread: the memo shows live_
};

}  // namespace quelbrim::ui
