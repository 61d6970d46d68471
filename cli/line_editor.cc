#include "cli/line_editor.h"

#include <histedit.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>

namespace quelbrim::cli {

namespace {

constexpr int kHistorySize = 1000;
// A word to complete starts after a blank or an opening parenthesis.
constexpr std::string_view kWordStarts = " (";

// The part that every name shares, from the start.
std::string SharedStart(const std::vector<std::string>& names) {
  std::string shared = names.front();
  for (const std::string& n : names) {
    std::size_t i = 0;
    while (i < shared.size() && i < n.size() && shared[i] == n[i]) ++i;
    shared.resize(i);
  }
  return shared;
}

}  // namespace

LineEditor::LineEditor(const char* program) {
  el_ = el_init(program, stdin, stdout, stderr);
  history_ = history_init();
  HistEvent ev;
  history(history_, &ev, H_SETSIZE, kHistorySize);
  el_set(el_, EL_CLIENTDATA, this);
  el_set(el_, EL_EDITOR, "emacs");
  el_set(el_, EL_PROMPT, &LineEditor::Prompt);
  el_set(el_, EL_HIST, history, history_);
  // Window size changes and suspension are handled while editing.
  el_set(el_, EL_SIGNAL, 1);
  // While editing, Ctrl-C arrives as a character and drops the line.
  el_set(el_, EL_SETTY, "-d", "-isig", nullptr);
  // The wide form keeps the two literals as they are (the narrow form copies
  // them and never frees the copies).
  el_wset(el_, EL_ADDFN, L"qb-cancel", L"Drop the line being edited", &LineEditor::Cancel);
  el_set(el_, EL_BIND, "^C", "qb-cancel", nullptr);
  // And Ctrl-Z, no longer a signal either, still suspends the program.
  el_wset(el_, EL_ADDFN, L"qb-suspend", L"Suspend the program", &LineEditor::Suspend);
  el_set(el_, EL_BIND, "^Z", "qb-suspend", nullptr);
  el_wset(el_, EL_ADDFN, L"qb-complete", L"Complete the name before the cursor",
          &LineEditor::Complete);
  el_set(el_, EL_BIND, "^I", "qb-complete", nullptr);
}

LineEditor::~LineEditor() {
  el_end(el_);
  history_end(history_);
}

LineEditor::Status LineEditor::Read(std::string_view prompt, std::string& line) {
  prompt_ = prompt;
  cancelled_ = false;
  // Editing mode before the prompt shows: a key typed as soon as the prompt
  // is out (Ctrl-D above all) then reaches the editor, not the driver's
  // line discipline.
  el_set(el_, EL_PREP_TERM, 1);
  int count = 0;
  const char* text = el_gets(el_, &count);
  if (cancelled_ || text == nullptr || count <= 0) {
    // The line end that the dropped line or the end of input did not give.
    std::fputc('\n', stdout);
    std::fflush(stdout);
    if (cancelled_ || (count < 0 && errno == EINTR)) return Status::kCancelled;
    return Status::kEnd;
  }
  line.assign(text, static_cast<std::size_t>(count));
  while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.pop_back();
  return Status::kLine;
}

void LineEditor::Remember(const std::string& line) {
  HistEvent ev;
  history(history_, &ev, H_ENTER, line.c_str());
}

std::vector<std::string> LineEditor::History() const {
  std::vector<std::string> lines;
  HistEvent ev;
  // From the oldest entry (the last) to the newest (the first).
  for (int r = history(history_, &ev, H_LAST); r == 0; r = history(history_, &ev, H_PREV)) {
    lines.emplace_back(ev.str);
  }
  return lines;
}

unsigned char LineEditor::Complete(EditLine* el, int /*key*/) {
  void* data = nullptr;
  el_get(el, EL_CLIENTDATA, &data);
  return static_cast<LineEditor*>(data)->CompleteWord(el);
}

unsigned char LineEditor::CompleteWord(EditLine* el) {
  if (!completer_) return CC_ERROR;
  const LineInfo* li = el_line(el);
  std::string_view before(li->buffer, static_cast<std::size_t>(li->cursor - li->buffer));
  std::size_t start = before.find_last_of(kWordStarts);
  std::string_view word = before.substr(start == std::string_view::npos ? 0 : start + 1);
  std::vector<std::string> names = completer_(word);
  std::sort(names.begin(), names.end());
  names.erase(std::unique(names.begin(), names.end()), names.end());
  if (names.empty()) return CC_ERROR;
  std::string shared = SharedStart(names);
  std::string rest = shared.substr(word.size());
  if (names.size() == 1) rest += ' ';
  if (!rest.empty()) {
    el_insertstr(el, rest.c_str());
    return CC_REFRESH;
  }
  // Nothing to add: show the names on the lines below, then the line again.
  std::string list = "\n";
  for (const std::string& n : names) list += n + "  ";
  list += "\n";
  std::fputs(list.c_str(), stdout);
  std::fflush(stdout);
  return CC_REDISPLAY;
}

char* LineEditor::Prompt(EditLine* el) {
  void* data = nullptr;
  el_get(el, EL_CLIENTDATA, &data);
  return static_cast<LineEditor*>(data)->prompt_.data();
}

unsigned char LineEditor::Cancel(EditLine* el, int /*key*/) {
  void* data = nullptr;
  el_get(el, EL_CLIENTDATA, &data);
  static_cast<LineEditor*>(data)->cancelled_ = true;
  // Show the key where the line was dropped, then end the line.
  const LineInfo* li = el_line(el);
  el_cursor(el, static_cast<int>(li->lastchar - li->cursor));
  std::fputs("^C", stdout);
  return CC_NEWLINE;
}

unsigned char LineEditor::Suspend(EditLine* /*el*/, int /*key*/) {
  // The editor's own signal handling gives the terminal back before the stop
  // and takes it again, redrawing the line, when the program continues.
  raise(SIGTSTP);
  return CC_REFRESH;
}

}  // namespace quelbrim::cli
