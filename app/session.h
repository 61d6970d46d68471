// A calculator session: one Machine on one Console, and the way every front
// end (batch, terminal, window) runs a line on it and shows its state.
//
//   Console console;
//   Session session(console);          // may throw RunTimeError (start-up)
//   LineOutcome out = session.RunLine("1 0 div");
//   if (out.kind == LineOutcome::kHalted) ...   // hlt: end the program
//
// RunLine runs a line on the session's machine by the one road every front
// end takes (app/run_line.h). A compact summary of the DataStack lives here
// too. Nothing here uses a GUI toolkit.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "app/run_line.h"
#include "console/console.h"
#include "rpn/machine.h"

namespace quelbrim {

// The front end's display settings for the output commands.
class DisplaySettings : public OutputStyle {
 public:
  bool PlainNumbers() const override { return plain_numbers_; }
  void SetPlainNumbers(bool plain) { plain_numbers_ = plain; }

 private:
  bool plain_numbers_ = false;
};

class Session {
 public:
  // Runs the engine initialisation; throws RunTimeError when it fails.
  explicit Session(Console& console);

  Machine& machine() { return machine_; }
  Console& console() { return console_; }
  DisplaySettings& display() { return display_; }

  // Runs one line on the machine's DataStack.
  LineOutcome RunLine(std::string_view line) { return quelbrim::RunLine(machine_, line); }

  // Asks the running line to stop; safe to call from a signal handler.
  void RequestInterrupt() { machine_.engine().RequestInterrupt(); }

  // The DataStack in a few lines: "Stack " and the depth, then the top
  // `max_entries` Datums, top first, each as "#<depth> " and its compact
  // form, and "... <n> more" when there are more.
  std::vector<std::string> StackSummary(std::size_t max_entries);
  // One Datum as "<Sort> <content>": numbers in the grouped form and " ;"
  // while short, else their first and last digits, " ;" and the digit count;
  // texts with control characters shown as ^X and cut when long.
  std::string CompactDatum(const Datum& d);

 private:
  // The number and " ;", compact when long.
  std::string CompactNumber(const BigNum* p);

  Console& console_;
  DisplaySettings display_;
  Machine machine_;
};

}  // namespace quelbrim
