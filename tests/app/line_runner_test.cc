#include "app/line_runner.h"

#include <gtest/gtest.h>

#include <atomic>
#include <optional>
#include <thread>

#include "commands/command_table.h"
#include "engine/errors.h"
#include "tests/support/queued_front.h"

namespace quelbrim {
namespace {

using testing::QueuedFront;

constexpr std::string_view kLongLine = "0 (add) 1 100000000 for";

// KEY's keyboard asks the front thread for its line through the runner.
class FrontKeyboard final : public Keyboard {
 public:
  explicit FrontKeyboard(LineRunner*& runner) : runner_(runner) {}
  std::string ReadLine(std::string_view) override {
    auto line = std::make_shared<std::optional<std::string>>();
    auto asked_on = std::make_shared<std::thread::id>();
    bool answered = runner_->OnFront([this, line, asked_on] {
      *asked_on = std::this_thread::get_id();
      ++asks;
      if (!answers.empty()) {
        *line = answers.front();
        answers.erase(answers.begin());
      }
    });
    if (answered) answered_on = *asked_on;
    if (!answered || !line->has_value()) throw IoError("KEY: none", 0);
    return **line;
  }
  std::vector<std::string> answers;
  int asks = 0;  // front thread only
  std::thread::id answered_on;

 private:
  LineRunner*& runner_;
};

class LineRunnerTest : public ::testing::Test {
 protected:
  LineRunnerTest() : machine_(console_, CommandTable()), keyboard_(runner_ptr_) {
    machine_.SetKeyboard(keyboard_);
  }
  void Start(std::string_view line) {
    ASSERT_TRUE(runner_.Start(std::string(line), [this](const LineOutcome& out) {
      outcome_ = out;
      done_on_ = std::this_thread::get_id();
      ++dones_;
    }));
  }
  bool Finish() {
    return front_.RunUntil([this] { return !runner_.Running(); });
  }
  // Waits, without running it, until the line has posted a task.
  bool WaitForARequest() {
    for (int i = 0; i < 5000 && front_.Queued() == 0; ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return front_.Queued() > 0;
  }
  bool ConsoleHas(std::string_view text) {
    for (const std::string& line : console_.Lines()) {
      if (line.find(text) != std::string::npos) return true;
    }
    return false;
  }

  Console console_;
  Machine machine_;
  QueuedFront front_;
  LineRunner* runner_ptr_ = nullptr;
  FrontKeyboard keyboard_;
  LineRunner runner_{machine_, front_};
  std::optional<LineOutcome> outcome_;
  std::thread::id done_on_;
  int dones_ = 0;
};

TEST_F(LineRunnerTest, RunsTheLineAwayAndReportsOnTheFrontThread) {
  Start("6 7 mul");
  EXPECT_TRUE(runner_.Running());
  EXPECT_FALSE(runner_.Start("1", nullptr));  // one line at a time
  ASSERT_TRUE(Finish());
  ASSERT_TRUE(outcome_);
  EXPECT_EQ(outcome_->kind, LineOutcome::kDone);
  EXPECT_EQ(done_on_, std::this_thread::get_id());
  EXPECT_EQ(machine_.engine().GroupedForm(machine_.stack()->D.Num), "+42");
  Start("1 0 div");
  ASSERT_TRUE(Finish());
  EXPECT_EQ(outcome_->kind, LineOutcome::kFailed);
  EXPECT_EQ(dones_, 2);
}

// An interrupt asked for at once is not lost to the line's start, which
// clears the machine's interrupt flag.
TEST_F(LineRunnerTest, InterruptRightAfterTheStartStopsTheLine) {
  for (int i = 0; i < 20; ++i) {
    Start(kLongLine);
    runner_.Interrupt();
    ASSERT_TRUE(Finish());
    EXPECT_EQ(outcome_->kind, LineOutcome::kFailed);
  }
  EXPECT_TRUE(ConsoleHas(" Break: interrupted,"));
}

TEST_F(LineRunnerTest, TheLineAsksTheFrontThreadAndWaits) {
  runner_ptr_ = &runner_;
  keyboard_.answers = {"20 1 add", "2"};
  Start("KEY KEY mul");
  ASSERT_TRUE(Finish());
  EXPECT_EQ(outcome_->kind, LineOutcome::kDone);
  EXPECT_EQ(keyboard_.asks, 2);
  EXPECT_EQ(keyboard_.answered_on, std::this_thread::get_id());
}

TEST_F(LineRunnerTest, AskedOnTheFrontThreadItselfTheTaskRunsAtOnce) {
  int ran = 0;
  EXPECT_TRUE(runner_.OnFront([&ran] { ++ran; }));
  EXPECT_EQ(ran, 1);
  EXPECT_EQ(front_.Queued(), 0u);
}

// Shutdown while the line waits for the front thread: the request is
// refused (its task never runs), the line ends and reports nothing.
TEST_F(LineRunnerTest, ShutdownRefusesAWaitingRequestAndDropsTheOutcome) {
  runner_ptr_ = &runner_;
  Start("KEY 5");
  ASSERT_TRUE(WaitForARequest());
  runner_.Shutdown();
  EXPECT_FALSE(runner_.Running());
  EXPECT_TRUE(front_.RunUntil([] { return true; }));
  EXPECT_EQ(keyboard_.asks, 0);
  EXPECT_EQ(dones_, 0);
  EXPECT_FALSE(runner_.Start("1", nullptr));
}

TEST_F(LineRunnerTest, ShutdownStopsALongLine) {
  Start(kLongLine);
  std::this_thread::sleep_for(std::chrono::milliseconds(50));  // the line has begun
  runner_.Shutdown();
  EXPECT_FALSE(runner_.Running());
  EXPECT_TRUE(ConsoleHas(" Break: interrupted,"));
  EXPECT_TRUE(front_.RunUntil([] { return true; }));
  EXPECT_EQ(dones_, 0);
}

// The machine's depth guard draws the same line on the worker's stack as on
// the thread that made the machine.
TEST_F(LineRunnerTest, DeepRecursionFailsAsOnTheMainThread) {
  const std::string deep = "(dup exe) dup exe";
  Console here_console;
  Machine here(here_console, CommandTable());
  here.BeginLine();
  ASSERT_FALSE(here.ExecRPN(deep, here.stack()));
  Start(deep);
  ASSERT_TRUE(Finish());
  EXPECT_EQ(outcome_->kind, LineOutcome::kFailed);
  EXPECT_EQ(console_.Lines().size(), here_console.Lines().size());
  EXPECT_TRUE(ConsoleHas(Machine::kTooDeepText));
}

}  // namespace
}  // namespace quelbrim
