// Standard-stream pieces shared by the batch and terminal front ends: a
// ConsoleSink that writes the Console to a stream as it is written, and a
// KEY keyboard that reads its lines through a LineReader.
#pragma once

#include <cstdio>
#include <string>
#include <string_view>

#include "console/text_file.h"
#include "console/console.h"
#include "rpn/platform.h"

namespace quelbrim::cli {

// Writes every append as it is and a newline for every new Console line.
// The "See Console" notice writes nothing: the trail before it says all.
class StreamSink : public ConsoleSink {
 public:
  // With `flush_each`, every write is flushed at once (for a terminal).
  StreamSink(std::FILE* out, bool flush_each) : out_(out), flush_each_(flush_each) {}

  void Appended(std::string_view text) override;
  void LineBegun() override;

  // Whether the stream's current line is empty (nothing written since the
  // last newline).
  bool AtLineStart() const { return at_line_start_; }
  // Ends the stream's current line unless it is empty.
  void EndLine();

 private:
  void Done();

  std::FILE* out_;
  bool flush_each_;
  bool at_line_start_ = true;
};

// KEY: writes its prompt to `out`, reads the next line of `in`. An end of
// input gives an empty line; a stream that cannot be used is an IoError.
class StreamKeyboard : public Keyboard {
 public:
  StreamKeyboard(LineReader& in, std::FILE* out) : in_(in), out_(out) {}
  std::string ReadLine(std::string_view prompt) override;

 private:
  LineReader& in_;
  std::FILE* out_;
};

// "quelbrim: " and the message on standard error, after standard output has
// been flushed so that the two stay in order on a terminal.
void ReportError(std::string_view message);

// Flushes standard output; when that or an earlier write failed, says so on
// standard error ("cannot write standard output: ...") and gives false.
bool FlushStandardOutput();

// Writes a whole text to standard output (help, version, the reference):
// exit status 0, or 1 with a message when it could not be written.
int WriteText(std::string_view text);

}  // namespace quelbrim::cli
