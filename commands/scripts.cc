#include "commands/scripts.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

#include "console/text_file.h"
#include "engine/errors.h"
#include "rpn/routine_support.h"

namespace quelbrim {
namespace {

// One open script file, read line by line. The destructor closes a file that
// is still open (when a line unwinds); Close reports a failing close.
class ScriptFile {
 public:
  explicit ScriptFile(std::FILE* file) : file_(file), lines_(file, kTextLimit, true) {}
  ~ScriptFile() {
    if (file_ != nullptr) std::fclose(file_);
  }
  ScriptFile(const ScriptFile&) = delete;
  ScriptFile& operator=(const ScriptFile&) = delete;

  // The next line, cut to the text limit; false at the end of the script.
  bool Next(std::string& line) {
    if (lines_.Next(line)) return true;
    if (lines_.Failed()) throw IoError("SCR: reading the script failed", lines_.ErrorNumber());
    return false;
  }

  // The file's size and how much of it has been read, in bytes (0 where the
  // file cannot tell, a pipe say).
  uint64_t Size() const {
    struct stat info {};
    return fstat(fileno(file_), &info) == 0 && S_ISREG(info.st_mode)
               ? static_cast<uint64_t>(info.st_size)
               : 0;
  }
  uint64_t Read() const {
    const long at = std::ftell(file_);
    return at > 0 ? static_cast<uint64_t>(at) : 0;
  }

  void Close() {
    std::FILE* closing = file_;
    file_ = nullptr;
    if (std::fclose(closing) != 0) throw IoError("SCR: closing the script failed", errno);
  }

 private:
  std::FILE* file_;
  LineReader lines_;
};

}  // namespace

bool FSCR(Machine& m, DataStack& stack) {
  const Text* name_text = stack->D.Txt;
  std::string name(name_text != nullptr ? name_text->View() : std::string_view());
  if (!m.Pop(stack)) return Fail(m, " in FSCR,");
  m.Say(name + " ");
  int code = 0;
  std::FILE* file = OpenTextFile(name, code);
  if (file == nullptr) return Fail(m, " IOResult " + std::to_string(code) + " in FSCR,");
  ScriptFile script(file);
  m.Say("found");
  m.console().ConsoleNewLine();
  // A front end shows how much of the script has been read.
  Progress::Scope progress(m.engine().progress(), script.Size());
  std::string line;
  while (script.Next(line)) {
    progress.Set(script.Read());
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
  if (line.size() > kTextLimit) line.resize(kTextLimit);
  if (!m.ExecRPN(line, stack)) return Fail(m, " in FKEY,");
  return true;
}

}  // namespace quelbrim
