// The one road of a line into the machine, whatever its source (the window's
// command line or immediate line, the terminal, batch mode, tests, fuzzers):
// the line is cut to the text limit, the machine is readied for a new line
// (which clears a pending interrupt) and ExecRPN runs it on the machine's
// DataStack. A RunTimeError that abandons the line and the HaltRequest of
// hlt become outcomes, so a front end never sees an exception from a line.
// A ProgramStop (a programming error the engine names by number) is
// reported on standard error and ends the program.
#pragma once

#include <string>
#include <string_view>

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
  // For kAbandoned: the error as a stream front end reports it ("I/O error
  // 9: ...", "run-time error: ..."), and the error's own message, which the
  // window shows in its error box.
  std::string error;
  std::string message;
};

LineOutcome RunLine(Machine& machine, std::string_view line);
// RunLine for a caller that has readied the machine itself (BeginLine), for
// example to pass on an interrupt asked for before the line began.
LineOutcome RunBegunLine(Machine& machine, std::string_view line);

// The same road without the outcomes: cuts the line, readies the machine and
// runs ExecRPN, letting a RunTimeError or HaltRequest through (for tests that
// look at them).
[[nodiscard]] bool ExecLine(Machine& machine, std::string_view line);

}  // namespace quelbrim
