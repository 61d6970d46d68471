// Told when a line of the calculator starts and ends: how the terminal's
// running-line indicator learns of the lines that the command line's
// sources run.
#pragma once

namespace quelbrim::cli {

class LineWatch {
 public:
  virtual ~LineWatch() = default;
  virtual void LineStarted() = 0;
  virtual void LineEnded() = 0;
};

}  // namespace quelbrim::cli
