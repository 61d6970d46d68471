// Runs the machine's lines on a worker thread of their own, so that the
// front end's thread (a window's event loop) stays free while a line runs.
//
//   LineRunner runner(machine, front);          // front: posts to the GUI
//   runner.Start("0 (add) 1 100000000 for", [](const LineOutcome& out) {
//     ...                                       // on the front thread
//   });
//   runner.Interrupt();                         // Esc: " Break: interrupted,"
//
// While a line runs the worker owns the machine: the front thread must not
// touch it until the line's `done` has been called (on the front thread,
// through FrontThread::Post). A line that needs the front end (a modal
// notice, a keyboard line) asks with OnFront, which runs a task on the front
// thread and blocks the worker until the task has run. Shutdown stops a
// running line, answers any such request as refused and waits for the line
// to end; its `done` is then never called.
//
// The worker's stack is as large as the main thread's, so that the
// executor's depth guard draws the same line as on the main thread.
#pragma once

#include <pthread.h>

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

#include "app/run_line.h"
#include "rpn/machine.h"

namespace quelbrim {

// The thread that owns a front end: Post runs a task on it soon, in order.
// Post may be called from any thread.
class FrontThread {
 public:
  virtual ~FrontThread() = default;
  virtual void Post(std::function<void()> task) = 0;
};

class LineRunner {
 public:
  using Done = std::function<void(const LineOutcome&)>;

  LineRunner(Machine& machine, FrontThread& front);
  // Shuts down (see Shutdown) and ends the worker.
  ~LineRunner();
  LineRunner(const LineRunner&) = delete;
  LineRunner& operator=(const LineRunner&) = delete;

  // Front thread: runs `line` by the one road of a line (RunLine) on the
  // worker; `done` gets its outcome on the front thread. False (and nothing
  // started) while a line runs or after Shutdown.
  bool Start(std::string line, Done done);
  // Front thread: whether a line has been started whose `done` has not been
  // called yet.
  bool Running() const { return running_; }
  // Any thread: asks the running line (or the one just started) to stop, as
  // Ctrl-C does.
  void Interrupt();

  // Worker thread: runs `task` on the front thread and waits until it has
  // run. False, without running it, once Shutdown has begun. The task may
  // still run after a refusal that came while it was queued or running, so
  // it must not refer to the worker's locals. Called on any other thread,
  // it runs the task at once.
  bool OnFront(std::function<void()> task);

  // Front thread: interrupts a running line, refuses its requests to the
  // front thread and waits until it has ended. Later Starts are refused.
  void Shutdown();

 private:
  struct Request;
  static void* WorkerMain(void* self);
  void WorkerLoop();
  void Finish(uint64_t id, const LineOutcome& outcome);
  std::string TakeLine();

  Machine& machine_;
  FrontThread& front_;
  pthread_t worker_{};
  bool worker_started_ = false;
  bool running_ = false;  // front thread only, as `done_`
  Done done_;
  // Expires with the runner: a finished line posted to the front thread
  // after that is dropped.
  std::shared_ptr<int> alive_ = std::make_shared<int>(0);

  std::mutex mutex_;
  std::condition_variable changed_;
  // Guarded by mutex_:
  std::string line_;
  bool line_waiting_ = false;  // a started line the worker has not taken yet
  bool line_busy_ = false;     // the worker is running a line
  bool quit_ = false;          // the worker is to end
  bool shut_down_ = false;
  bool stop_asked_ = false;    // Interrupt came for the started line
  uint64_t line_id_ = 0;
  std::shared_ptr<Request> request_;  // the worker's open request, if any
};

}  // namespace quelbrim
