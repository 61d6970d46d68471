// Reads text lines from a stream. A line ends at LF, at CR LF or at a lone
// CR; the last line needs no end. Only the first `keep` characters of a line
// are kept (the rest is read and dropped), so that a huge line costs no memory.
#pragma once

#include <cstddef>
#include <cstdio>
#include <string>

namespace quelbrim::cli {

class LineReader {
 public:
  LineReader(std::FILE* in, std::size_t keep) : in_(in), keep_(keep) {}

  // The next line into `line`; false at the end of the stream or on a read
  // error (then Failed() is true and ErrorNumber() tells why).
  bool Next(std::string& line);
  bool Failed() const { return error_ != 0; }
  int ErrorNumber() const { return error_; }

 private:
  std::FILE* in_;
  std::size_t keep_;
  int error_ = 0;
};

}  // namespace quelbrim::cli
