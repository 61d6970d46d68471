// Routes signals that ask a run to stop (Ctrl-C's SIGINT and, in batch mode,
// SIGTERM and SIGHUP) to the engine's interrupt flag for as long as the route
// lives: the running line stops at its next step with " Break: interrupted,"
// and its trail, and the front end decides what follows. The handler does
// nothing but set atomic flags. In batch mode a second signal, when the
// first has not ended the run, ends the program as the signal would have.
#pragma once

#include <signal.h>

#include <atomic>
#include <initializer_list>
#include <vector>

#include "engine/engine.h"

namespace quelbrim::cli {

class InterruptRoute {
 public:
  enum class Reads {
    kRestart,    // a blocking read goes on after the signal (the terminal)
    kInterrupt,  // a blocking read fails with EINTR (batch: the run ends)
  };
  InterruptRoute(Engine& engine, std::initializer_list<int> signals, Reads reads);
  ~InterruptRoute();
  InterruptRoute(const InterruptRoute&) = delete;
  InterruptRoute& operator=(const InterruptRoute&) = delete;

  // Whether a signal has come since the route was made.
  static bool Requested();

 private:
  struct Saved {
    int signal;
    struct sigaction action;
  };
  std::vector<Saved> previous_;
};

}  // namespace quelbrim::cli
