// A calculator session: one Machine on one Console, and the way every front
// end (batch, terminal, window) runs a line on it and shows its state.
//
//   Console console;
//   Session session(console);          // may throw RunTimeError (start-up)
//   LineOutcome out = session.RunLine("1 0 div");
//   if (out.kind == LineOutcome::kHalted) ...   // hlt: end the program
//
// RunLine is what Enter on the command line does: it cuts the line to 255
// characters, readies the machine for a new line (which clears a pending
// interrupt) and runs it with ExecRPN. A RunTimeError that abandons the line
// and the HaltRequest of hlt are caught here and become outcomes, so a front
// end never sees an exception from a line. The texts of the start-up banner
// and a compact summary of the DataStack live here too. Nothing here uses a
// GUI toolkit.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "console/console.h"
#include "rpn/machine.h"

namespace quelbrim {

struct LineOutcome {
  enum Kind {
    kDone,       // ExecRPN returned true
    kFailed,     // ExecRPN returned false; its trail is on the Console
    kAbandoned,  // a run-time error ended the line; `error` tells which
    kHalted,     // hlt ran: the program is to end
  };
  Kind kind = kDone;
  std::string error;  // for kAbandoned: the message to show the user
};

class Session {
 public:
  // The longest line the executor is given; longer lines are cut.
  static constexpr std::size_t kLineLimit = 255;

  // Runs the engine initialisation; throws RunTimeError when it fails.
  explicit Session(Console& console);

  Machine& machine() { return machine_; }
  Console& console() { return console_; }

  // Runs one line (cut to kLineLimit characters) on the machine's DataStack.
  LineOutcome RunLine(std::string_view line);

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
  Machine machine_;
};

// The window caption and the two banner lines that open the Console.
std::string CaptionText();
std::string BannerLine1();
std::string_view BannerLine2();
// Puts the two banner lines and an empty last line into an empty Console
// (a Console that already has lines is left alone).
void AddBanner(Console& console);

}  // namespace quelbrim
