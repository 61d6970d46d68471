#include "console/scripts.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <string>
#include <string_view>

#include "engine/errors.h"
#include "rpn/routine_support.h"

namespace quelbrim {
namespace {

constexpr std::size_t kLineLimit = 255;
constexpr int kCtrlZ = 26;


// Opens a script for reading, or yields null with the system's error number.
// A name holding a NUL character names no file; a folder is no script.
std::FILE* OpenScript(const std::string& name, int& code) {
  if (name.find('\0') != std::string::npos) {
    code = ENOENT;
    return nullptr;
  }
  std::FILE* file = std::fopen(name.c_str(), "rb");
  if (file == nullptr) {
    code = errno;
    return nullptr;
  }
  struct stat info{};
  if (fstat(fileno(file), &info) == 0 && S_ISDIR(info.st_mode)) {
    std::fclose(file);
    code = EISDIR;
    return nullptr;
  }
  return file;
}

// One open script file, read line by line. The destructor closes a file that
// is still open (when a line unwinds); Close reports a failing close.
class ScriptFile {
 public:
  explicit ScriptFile(std::FILE* file) : file_(file) {}
  ~ScriptFile() {
    if (file_ != nullptr) std::fclose(file_);
  }
  ScriptFile(const ScriptFile&) = delete;
  ScriptFile& operator=(const ScriptFile&) = delete;

  // True at the end of the file or at a Ctrl-Z.
  bool AtEnd() {
    if (ended_) return true;
    int c = Get();
    if (c == EOF || c == kCtrlZ) {
      ended_ = true;
      return true;
    }
    std::ungetc(c, file_);
    return false;
  }

  // The next line without its line end, cut to 255 characters.
  std::string NextLine() {
    std::string line;
    for (;;) {
      int c = Get();
      if (c == EOF || c == '\n') break;
      if (c == kCtrlZ) {
        ended_ = true;
        break;
      }
      if (c == '\r') {
        int next = Get();
        if (next != '\n' && next != EOF) std::ungetc(next, file_);
        break;
      }
      if (line.size() < kLineLimit) line += static_cast<char>(c);
    }
    return line;
  }

  void Close() {
    std::FILE* closing = file_;
    file_ = nullptr;
    if (std::fclose(closing) != 0) throw IoError("SCR: closing the script failed", errno);
  }

 private:
  int Get() {
    int c = std::getc(file_);
    if (c == EOF && std::ferror(file_) != 0) {
      throw IoError("SCR: reading the script failed", errno);
    }
    return c;
  }

  std::FILE* file_;
  bool ended_ = false;
};

}  // namespace

bool FSCR(Machine& m, DataStack& stack) {
  const Text* name_text = stack->D.Txt;
  std::string name(name_text != nullptr ? name_text->View() : std::string_view());
  if (!m.Pop(stack)) return Fail(m, " in FSCR,");
  m.Say(name + " ");
  int code = 0;
  std::FILE* file = OpenScript(name, code);
  if (file == nullptr) return Fail(m, " IOResult " + std::to_string(code) + " in FSCR,");
  ScriptFile script(file);
  m.Say("found");
  m.console().ConsoleNewLine();
  while (!script.AtEnd()) {
    std::string line = script.NextLine();
    if (!m.ExecRPN(line, stack)) {
      script.Close();
      return false;
    }
  }
  script.Close();
  m.Say(" SCR done");
  m.console().ConsoleNewLine();
  return true;
}

bool FKEY(Machine& m, DataStack& stack) {
  std::string line = m.keyboard().ReadLine(" ? ");
  if (line.size() > kLineLimit) line.resize(kLineLimit);
  if (!m.ExecRPN(line, stack)) return Fail(m, " in FKEY,");
  return true;
}

}  // namespace quelbrim
