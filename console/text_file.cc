/*
 * Opens text files and splits a stream into lines, character by character. Next counts the lines
 * that Read delivers, and Read draws on Get, which records read errors. Once error_ or ended_ is
 * set, later calls return false.
 */
#include "console/text_file.h"

#include <sys/stat.h>

#include <cerrno>

namespace quelbrim {
namespace {

constexpr int kCtrlZ = 26;

}  // namespace

std::FILE* OpenTextFile(const std::string& name, int& code) {
  if (name.find('\0') != std::string::npos) {
    code = ENOENT;
    return nullptr;
  }
  std::FILE* file = std::fopen(name.c_str(), "rb");
  if (file == nullptr) {
    code = errno;
    return nullptr;
  }
  struct stat info {};
  // On POSIX systems fopen can open a folder for reading, so the open file's type is checked.
  if (fstat(fileno(file), &info) == 0 && S_ISDIR(info.st_mode)) {
    std::fclose(file);
    code = EISDIR;
    return nullptr;
  }
  return file;
}

int LineReader::Get() {
  errno = 0;
  int c = std::getc(in_);
  // Get clears errno first so that no stale code is taken; EIO keeps error_ non-zero when none was
  // set.
  if (c == EOF && std::ferror(in_)) error_ = errno != 0 ? errno : EIO;
  return c;
}

bool LineReader::Next(std::string& line) {
  bool got = Read(line);
  if (got) ++lines_;
  return got;
}

bool LineReader::Read(std::string& line) {
  line.clear();
  cut_ = false;
  if (error_ != 0 || ended_) return false;
  bool any = false;  // whether this line has begun (a character or its end)
  for (;;) {
    int c = Get();
    // A last line without a line end still counts, while an empty rest does not.
    if (c == EOF) return error_ == 0 && any;
    if (c == kCtrlZ && ctrl_z_ends_) {
      ended_ = true;
      return any;
    }
    any = true;
    if (c == '\n') return true;
    if (c == '\r') {
      int next = Get();
      // After a lone CR this character belongs to the next line.
      if (next != '\n' && next != EOF) std::ungetc(next, in_);
      return true;
    }
    if (line.size() < keep_) {
      line += static_cast<char>(c);
    } else {
      cut_ = true;
    }
  }
}

}  // namespace quelbrim
