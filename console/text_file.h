// Text files and streams read line by line: the scripts that SCR runs, the
// batch files and standard input of batch mode, and KEY's keyboard line.
//
// A line ends at LF, at CR LF or at a lone CR; the last line needs no end.
// Only the first `keep` characters of a line are kept (the rest is read and
// dropped), so that a huge line costs no memory. A reader made with
// `ctrl_z_ends` treats Ctrl-Z (character 26) as the end of the file, as SCR
// does: a line that has begun before it is the last one.
#pragma once

#include <cstddef>
#include <cstdio>
#include <string>

#include "console/text_limit.h"

namespace quelbrim {

// Opens a file for reading in binary mode, or yields null with the system's
// error number in `code`. A name holding a NUL character names no file
// (ENOENT); a folder is not a text file (EISDIR).
std::FILE* OpenTextFile(const std::string& name, int& code);

class LineReader {
 public:
  explicit LineReader(std::FILE* in, std::size_t keep = kTextLimit, bool ctrl_z_ends = false)
      : in_(in), keep_(keep), ctrl_z_ends_(ctrl_z_ends) {}

  // The next line into `line`; false at the end of the stream (or at its
  // Ctrl-Z) or on a read error (then Failed() is true and ErrorNumber() tells
  // why).
  bool Next(std::string& line);
  bool Failed() const { return error_ != 0; }
  // Whether the line that Next gave last was longer than `keep` characters.
  bool Cut() const { return cut_; }
  // How many lines Next has given, so the number of the last one.
  std::size_t LineNumber() const { return lines_; }
  int ErrorNumber() const { return error_; }

 private:
  bool Read(std::string& line);
  // The next character, or EOF (with error_ set on a read error).
  int Get();

  std::FILE* in_;
  std::size_t keep_;
  bool ctrl_z_ends_;
  bool ended_ = false;
  bool cut_ = false;
  std::size_t lines_ = 0;
  int error_ = 0;
};

}  // namespace quelbrim
