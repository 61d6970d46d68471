/*
 * Moves text between the calculator and the standard streams, and turns stream failures into an
 * IoError for KEY or a message and status for whole texts. StreamSink remembers whether the last
 * character written was a newline, which lets EndLine add one only where a line is open.
 */
#include "cli/stream_io.h"

#include <cerrno>
#include <cstring>

#include "engine/errors.h"

namespace quelbrim::cli {

void StreamSink::Appended(std::string_view text) {
  std::fwrite(text.data(), 1, text.size(), out_);
  if (!text.empty()) at_line_start_ = text.back() == '\n';
  Done();
}

void StreamSink::LineBegun() {
  std::fputc('\n', out_);
  at_line_start_ = true;
  Done();
}

void StreamSink::EndLine() {
  if (!at_line_start_) LineBegun();
}

void StreamSink::Done() {
  if (flush_each_) std::fflush(out_);
}

std::string StreamKeyboard::ReadLine(std::string_view prompt) {
  errno = 0;
  std::fwrite(prompt.data(), 1, prompt.size(), out_);
  if (std::fflush(out_) != 0 || std::ferror(out_)) {
    int code = errno != 0 ? errno : EIO;
    // The stream's error flag is sticky; left set, it would make the next prompt fail even if its
    // write worked.
    std::clearerr(out_);
    throw IoError("KEY cannot write its prompt: " + std::string(std::strerror(code)), code);
  }
  std::string line;
  // Next also gives false at the end of input, so Failed tells that case from a read error.
  if (!in_.Next(line) && in_.Failed()) {
    int code = in_.ErrorNumber();
    throw IoError("KEY cannot read standard input: " + std::string(std::strerror(code)),
                  code);
  }
  return line;
}

void ReportError(std::string_view message) {
  std::fflush(stdout);
  std::fprintf(stderr, "quelbrim: %.*s\n", static_cast<int>(message.size()), message.data());
}

bool FlushStandardOutput() {
  // A write that failed earlier left its reason in errno.
  int code = errno;
  if (!std::ferror(stdout)) {
    errno = 0;
    if (std::fflush(stdout) == 0) return true;
    code = errno;
  }
  if (code == 0) code = EIO;
  std::fprintf(stderr, "quelbrim: cannot write standard output: %s\n", std::strerror(code));
  return false;
}

int WriteText(std::string_view text) {
  // Cleared so that FlushStandardOutput does not report the reason of some older call.
  errno = 0;
  std::fwrite(text.data(), 1, text.size(), stdout);
  return FlushStandardOutput() ? 0 : 1;
}

}  // namespace quelbrim::cli
