// Line editing and the session's history for the terminal calculator, on
// libedit. Ctrl-C while editing is a key, not a signal: it drops the line
// being edited and Read reports kCancelled. Ctrl-Z still suspends. Tab
// completes the word before the cursor from the names a completer gives.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

struct editline;
struct history;

namespace quelbrim::cli {

class LineEditor {
 public:
  enum class Status { kLine, kCancelled, kEnd };

  explicit LineEditor(const char* program);
  ~LineEditor();
  LineEditor(const LineEditor&) = delete;
  LineEditor& operator=(const LineEditor&) = delete;

  // Shows `prompt` and reads one line (without its line end) into `line`.
  // kEnd at the end of input (Ctrl-D on an empty line) or a read error.
  Status Read(std::string_view prompt, std::string& line);
  // Adds a line to the history that the arrow keys walk.
  void Remember(const std::string& line);
  // The history, oldest first.
  std::vector<std::string> History() const;

  // The names that may complete a word (the part of a name before the
  // cursor); Tab then inserts the rest of the one name, or the part all
  // names share, or lists them.
  using Completer = std::function<std::vector<std::string>(std::string_view word)>;
  void SetCompleter(Completer completer) { completer_ = std::move(completer); }

 private:
  static char* Prompt(editline* el);
  static unsigned char Cancel(editline* el, int key);
  static unsigned char Suspend(editline* el, int key);
  static unsigned char Complete(editline* el, int key);
  unsigned char CompleteWord(editline* el);

  struct editline* el_ = nullptr;
  struct history* history_ = nullptr;
  std::string prompt_;
  bool cancelled_ = false;
  Completer completer_;
};

}  // namespace quelbrim::cli
