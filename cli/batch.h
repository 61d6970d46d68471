// Batch mode: runs the -e lines, then the lines of the FILEs, else the lines
// of standard input, on one calculator, with the Console streamed to
// standard output exactly as it is written.
#pragma once

#include "cli/options.h"

namespace quelbrim::cli {

// Exit status: 0 when every line ran or hlt ended the run, 1 after a line
// that failed (or a line abandoned by a run-time error, reported on standard
// error, or by an interrupt: SIGINT, SIGTERM or SIGHUP fail the running line
// and end the run), 2 when a FILE cannot be read.
int RunBatch(const Options& options);

}  // namespace quelbrim::cli
