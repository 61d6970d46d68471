/*
 * Splits a stream into lines one character at a time, looking one character ahead after a CR.
 */
#include "cli/line_reader.h"

#include <cerrno>

namespace quelbrim::cli {

bool LineReader::Next(std::string& line) {
  line.clear();
  if (error_ != 0) return false;
  bool any = false;  // whether this line has begun (a character or its end)
  for (;;) {
    errno = 0;
    int c = std::getc(in_);
    if (c == EOF) {
      if (std::ferror(in_)) {
        error_ = errno != 0 ? errno : EIO;
        return false;
      }
      // An unended last line counts; a stream that ends right after a line end gives no extra
      // empty line.
      return any;
    }
    any = true;
    if (c == '\n') return true;
    if (c == '\r') {
      int next = std::getc(in_);
      if (next != '\n' && next != EOF) std::ungetc(next, in_);
      // This line is still delivered; the next call reports the error.
      if (next == EOF && std::ferror(in_)) error_ = errno != 0 ? errno : EIO;
      return true;
    }
    if (line.size() < keep_) line += static_cast<char>(c);
  }
}

}  // namespace quelbrim::cli
