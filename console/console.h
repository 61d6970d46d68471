// The Console: the list of text lines that receives everything RPN code
// writes and every failure trail.
//
// Writing goes through three primitives: ConsoleAppend extends the last line,
// ConsoleNewLine begins a new one (dropping the oldest while more than 40 are
// held) and SeeConsole begins a new line and raises the "See Console" notice.
// A front end that wants to see the writing as it happens (the window's memo,
// the terminal and batch streams) attaches a ConsoleSink.
#pragma once

#include <cstddef>
#include <deque>
#include <string>
#include <string_view>

#include "engine/text_sink.h"

namespace quelbrim {

// Receives every change of a Console as it happens. All methods default to
// doing nothing, so a sink overrides only what it needs.
class ConsoleSink {
 public:
  virtual ~ConsoleSink() = default;
  // `text` was appended to the last line, exactly as written (it may hold
  // a CR LF pair, which the Console turns into a line break).
  virtual void Appended(std::string_view text) { (void)text; }
  // ConsoleNewLine began a new, empty last line.
  virtual void LineBegun() {}
  // The oldest line was dropped under the line cap.
  virtual void FirstLineDropped() {}
  // SeeConsole asks for the modal notice with this text; returns when the
  // user has dismissed it (a stream front end returns at once).
  virtual void Notice(std::string_view text) { (void)text; }
};

class Console final : public TextSink {
 public:
  // ConsoleNewLine drops the first line while more than this many are held.
  static constexpr std::size_t kLineCap = 40;
  static constexpr std::string_view kNoticeText = "See Console";

  // Appends `text` to the last line. A CR LF pair inside the text breaks the
  // line there (not subject to the cap). An empty Console gets its first line.
  void ConsoleAppend(std::string_view text);
  // Drops the first line if more than 40 are held, then adds an empty line.
  void ConsoleNewLine();
  // ConsoleNewLine, then the modal notice "See Console".
  void SeeConsole();

  // The engine's view: its texts go to the last line, new lines as above.
  void Append(std::string_view text) override { ConsoleAppend(text); }
  // A text appended to an empty last line (or to an empty Console) becomes
  // that line without a copy.
  void AppendOwned(std::string&& text) override;
  void NewLine() override { ConsoleNewLine(); }

  // Adds a whole line at the end without the cap (used for the banner).
  void AddLine(std::string_view text);

  const std::deque<std::string>& Lines() const { return lines_; }
  // The characters the lines hold, all together (the machine counts them
  // against its memory budget).
  std::size_t HeldBytes() const { return held_bytes_; }
  std::size_t LineCount() const { return lines_.size(); }
  // The last line, or an empty text when the Console has no lines.
  std::string_view LastLine() const;
  void Clear() {
    lines_.clear();
    held_bytes_ = 0;
  }

  // The sink is not owned; null detaches.
  void SetSink(ConsoleSink* sink) { sink_ = sink; }
  ConsoleSink* Sink() const { return sink_; }

 private:
  std::deque<std::string> lines_;
  std::size_t held_bytes_ = 0;
  ConsoleSink* sink_ = nullptr;
};

}  // namespace quelbrim
