// The line thread and the hop of a line onto it: the work runs on a thread
// with the stack asked for, its exceptions reach the caller, the calls it
// hands back run on the caller's thread; and a line's "See Console" notice
// and KEY reads are made on the thread that ran the line, while the Console
// is written from the line thread.
#include "rpn/line_thread.h"

#include <pthread.h>

#include <stdexcept>
#include <string>
#include <thread>

#include "app/run_line.h"
#include "tests/support/fakes.h"
#include "tests/support/machine_fixture.h"

namespace quelbrim::testing {
namespace {

std::size_t StackSizeHere() {
  pthread_attr_t attr;
  if (pthread_getattr_np(pthread_self(), &attr) != 0) return 0;
  std::size_t size = 0;
  void* low = nullptr;
  pthread_attr_getstack(&attr, &low, &size);
  pthread_attr_destroy(&attr);
  return size;
}

TEST(LineThreadTest, RunsOnAThreadOfItsOwnWithTheStackAskedFor) {
  LineThread thread;
  const auto caller = std::this_thread::get_id();
  std::thread::id worker;
  std::size_t stack = 0;
  bool nested_direct = false;
  thread.Run(64u << 20, [&] {
    worker = std::this_thread::get_id();
    stack = StackSizeHere();
    thread.Run(64u << 20, [&] { nested_direct = std::this_thread::get_id() == worker; });
  });
  EXPECT_NE(worker, caller);
  EXPECT_GE(stack, 64u << 20);
  EXPECT_TRUE(nested_direct);
  // The same thread serves the next run; a larger stack makes a new one.
  std::thread::id again;
  thread.Run(64u << 20, [&] { again = std::this_thread::get_id(); });
  EXPECT_EQ(again, worker);
  thread.Run(96u << 20, [&] { stack = StackSizeHere(); });
  EXPECT_GE(stack, 96u << 20);
}

TEST(LineThreadTest, ExceptionsAndCallsCrossToTheCaller) {
  LineThread thread;
  EXPECT_THROW(thread.Run(1u << 20, [] { throw std::runtime_error("from the line"); }),
               std::runtime_error);
  const auto caller = std::this_thread::get_id();
  std::thread::id called;
  bool rethrown = false;
  thread.Run(1u << 20, [&] {
    thread.OnCaller([&] { called = std::this_thread::get_id(); });
    try {
      thread.OnCaller([] { throw std::logic_error("from the caller"); });
    } catch (const std::logic_error&) {
      rethrown = true;
    }
  });
  EXPECT_EQ(called, caller);
  EXPECT_TRUE(rethrown);
}

using LineHopTest = MachineTest;

// Notes the thread of every sink call it gets.
class ThreadNotingSink final : public ConsoleSink {
 public:
  void Appended(std::string_view) override { appended = std::this_thread::get_id(); }
  void Notice(std::string_view) override {
    notice = std::this_thread::get_id();
    ++notices;
  }
  std::thread::id appended, notice;
  int notices = 0;
};

TEST_F(LineHopTest, NoticeAndKeyReadsAreMadeOnTheCallingThread) {
  ThreadNotingSink sink;
  console_.SetSink(&sink);
  std::thread::id read_on;
  ScriptedKeyboard keyboard;
  keyboard.read = [&] {
    read_on = std::this_thread::get_id();
    return std::string("1 0 div");
  };
  m_.SetKeyboard(keyboard);
  EXPECT_FALSE(Run("KEY"));
  const auto caller = std::this_thread::get_id();
  EXPECT_EQ(read_on, caller);
  EXPECT_EQ(sink.notice, caller);
  EXPECT_EQ(sink.notices, 2);  // the trail of the KEY line and of the line
  EXPECT_NE(sink.appended, caller);
  console_.SetSink(&notices_);
}

TEST_F(LineHopTest, ErrorsAndHaltFromTheLineThreadReachTheFrontEnd) {
  ScriptedKeyboard keyboard;  // no lines: a read is an I/O error
  m_.SetKeyboard(keyboard);
  EXPECT_EQ(RunLine(m_, "1 KEY 2").kind, LineOutcome::kAbandoned);
  EXPECT_EQ(RunLine(m_, "hlt").kind, LineOutcome::kHalted);
  MustRun("cls 1 2 add");
  EXPECT_EQ(Stack(), (std::vector<std::string>{"a +3"}));
}

}  // namespace
}  // namespace quelbrim::testing
