// Limits that hold: run-away recursion (through user words, texts that run
// themselves, scripts and keyboard lines that run themselves), nesting that
// no atom can hold, and loops that never end. Each line must fail with a
// clear text or stop at an interrupt, leave a calculator that goes on, and
// do so on a thread with a small stack as well as on the main thread.
//
// A watchdog interrupts a line that is still running after kHangSeconds and
// fails the test: it guards against hangs, it does not measure speed.
#include <pthread.h>

#include <stdlib.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <fstream>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

#include "tests/support/machine_fixture.h"
#include "tests/support/fakes.h"
#include "tests/support/small_stack.h"

namespace quelbrim::testing {
namespace {

constexpr int kHangSeconds = 60;

// Interrupts the engine if the scope lasts longer than kHangSeconds.
class HangGuard {
 public:
  explicit HangGuard(Engine& e) : engine_(e), thread_([this] { Watch(); }) {}
  ~HangGuard() {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      done_ = true;
    }
    wake_.notify_one();
    thread_.join();
  }
  bool Fired() const { return fired_; }

 private:
  void Watch() {
    std::unique_lock<std::mutex> lock(mutex_);
    if (!wake_.wait_for(lock, std::chrono::seconds(kHangSeconds), [this] { return done_; })) {
      fired_ = true;
      engine_.RequestInterrupt();
    }
  }

  Engine& engine_;
  std::mutex mutex_;
  std::condition_variable wake_;
  bool done_ = false;
  std::atomic<bool> fired_{false};
  std::thread thread_;
};

// Keeps every text written to the Console, which its line cap would drop
// (a run-away that fails writes one trail per level).
class Transcript final : public ConsoleSink {
 public:
  void Appended(std::string_view text) override { text_ += text; }
  void LineBegun() override { text_ += '\n'; }
  const std::string& Text() const { return text_; }

 private:
  std::string text_;
};

// A keyboard whose every line runs KEY again.
ScriptedKeyboard EchoKeyboard() {
  ScriptedKeyboard keyboard;
  keyboard.repeat = "/q1 inc KEY";
  return keyboard;
}

struct Runaway {
  const char* name;
  const char* setup;  // defines words, run first
  const char* line;   // counts its depth in Q1 where it can
  const char* text;   // the failure text the line must show
  const char* other = nullptr;  // or this one, when another limit may trip first
};

class LimitsTest : public MachineTest, public ::testing::WithParamInterface<Runaway> {
 public:
  static void SetUpTestSuite() {
    char pattern[] = "/tmp/quelbrim-limits-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir_ = pattern;
    std::ofstream(dir_ + "/self.rpn") << "/q1 inc (" << dir_ << "/self.rpn) SCR\r\n";
    std::ofstream(dir_ + "/open.rpn") << std::string(1'000'000, '(') << "\r\n1 2 add\r\n";
    std::ofstream(dir_ + "/close.rpn") << std::string(1'000'000, ')') << "\r\n";
  }
  static void TearDownTestSuite() {
    for (const char* f : {"/self.rpn", "/open.rpn", "/close.rpn"}) {
      std::remove((dir_ + f).c_str());
    }
    rmdir(dir_.c_str());
  }

 protected:
  static std::string Expand(std::string s) {
    for (std::size_t at; (at = s.find("{dir}")) != std::string::npos;) s.replace(at, 5, dir_);
    return s;
  }

  // Runs the case's line; checks the text and that the calculator goes on.
  void RunAway(const Runaway& c) {
    m_.SetKeyboard(keyboard_);
    MustRun(c.setup);
    ClearConsole();
    Transcript transcript;
    console_.SetSink(&transcript);
    const auto start = std::chrono::steady_clock::now();
    bool ok = true;
    {
      HangGuard guard(m_.engine());
      ok = Run(Expand(c.line));
      EXPECT_FALSE(guard.Fired()) << c.name << " hung";
    }
    const auto took = std::chrono::steady_clock::now() - start;
    console_.SetSink(&notices_);
    EXPECT_FALSE(ok) << c.name;
    const std::string& shown = transcript.Text();
    EXPECT_TRUE(shown.find(c.text) != std::string::npos ||
                (c.other != nullptr && shown.find(c.other) != std::string::npos))
        << c.name << ":\n" << shown.substr(0, 2000);
    RecordProperty("depth", Q(1));
    RecordProperty("millis",
                   std::to_string(
                       std::chrono::duration_cast<std::chrono::milliseconds>(took).count()));
    // The calculator goes on: a plain line runs and the stack can be cleared.
    MustRun("cls 1 2 add");
    EXPECT_EQ(Stack(), (std::vector<std::string>{"a +3"}));
  }

  ScriptedKeyboard keyboard_ = EchoKeyboard();
  static std::string dir_;
};

std::string LimitsTest::dir_;

TEST_P(LimitsTest, FailsWithItsTextOnTheMainThread) { RunAway(GetParam()); }

TEST_P(LimitsTest, FailsWithItsTextOnASmallStack) {
  OnThreadWithStack(kSmallStack, [&] { RunAway(GetParam()); });
}

constexpr const char* kTooDeep = " ExecRPN: too deep,";

INSTANTIATE_TEST_SUITE_P(
    Runaways, LimitsTest,
    ::testing::Values(
        Runaway{"WordThatCallsItself", "(rec) (/q1 inc rec) () () () INS", "rec", kTooDeep},
        Runaway{"WordsThatCallEachOther",
                "(pin) (/q1 inc pon) () () () INS (pon) (pin) () () () INS", "pin", kTooDeep},
        Runaway{"WordThatGrowsTheStack", "(gro) (/q1 inc 1 gro) () () () INS", "gro", kTooDeep},
        Runaway{"TextThatRunsItself", "", "(/q1 inc dup exe) dup exe", kTooDeep},
        Runaway{"ConditionalThatRunsItself", "", "(/q1 inc dup 1 swp ifg) dup 1 swp ifg",
                kTooDeep},
        // Each level holds its script open: the files may run out first.
        Runaway{"ScriptThatRunsItself", "", "({dir}/self.rpn) SCR", kTooDeep, " in FSCR,"},
        Runaway{"KeyboardLineThatRunsKey", "", "KEY", kTooDeep},
        // A million open parentheses: the script line is cut to 255.
        Runaway{"MillionOpenParentheses", "", "({dir}/open.rpn) SCR",
                " GetAtom: nesting deeper than 127,"},
        Runaway{"MillionCloseParentheses", "", "({dir}/close.rpn) SCR",
                " GetAtom: Premature \")\","},
        // 128 open parentheses built with cat, then run.
        Runaway{"NestingBuiltWithCat", "",
                "((((((x)))))) 1 4 sbs dup cat dup cat dup cat dup cat dup cat exe",
                " GetAtom: nesting deeper than 127,"},
        Runaway{"TextTooLongForCat", "", "(((((x))))) 1 4 sbs dup cat dup cat dup cat dup cat dup cat "
                                         "dup cat dup cat",
                " Fcat: length,"}),
    [](const ::testing::TestParamInfo<Runaway>& row) { return std::string(row.param.name); });

struct Endless {
  const char* name;
  const char* line;
};

class InterruptTest : public MachineTest, public ::testing::WithParamInterface<Endless> {
 protected:
  // Runs the line while another thread interrupts the engine after a short
  // delay; the line must stop with the interrupt's text.
  void RunUntilInterrupted(const char* line) {
    ClearConsole();
    std::thread interrupter([this] {
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
      m_.engine().RequestInterrupt();
    });
    bool ok = true;
    {
      HangGuard guard(m_.engine());
      ok = Run(line);
      interrupter.join();
      EXPECT_FALSE(guard.Fired()) << line << " did not stop at the interrupt";
    }
    EXPECT_FALSE(ok);
    EXPECT_NE(ConsoleText().find(Engine::kInterruptText), std::string::npos) << ConsoleText();
    MustRun("cls 1 2 add");
    EXPECT_EQ(Stack(), (std::vector<std::string>{"a +3"}));
  }
};

TEST_P(InterruptTest, StopsAtTheInterrupt) { RunUntilInterrupted(GetParam().line); }

TEST_P(InterruptTest, StopsAtTheInterruptOnASmallStack) {
  OnThreadWithStack(kSmallStack, [&] { RunUntilInterrupted(GetParam().line); });
}

INSTANTIATE_TEST_SUITE_P(
    EndlessLoops, InterruptTest,
    ::testing::Values(Endless{"WhlWithAnEmptyText", "1 () whl"},
                      Endless{"WhlThatKeepsItsNumber", "1 (dup pop) whl"},
                      Endless{"ForOverATrillion", "(pop) 1 1000000000000 for"},
                      Endless{"ForWithAnEmptyText", "() 1 1000000000000 for"},
                      Endless{"ForInsideWhl", "1 ((pop) 1 1000000000000 for) whl"},
                      Endless{"FactorialOfAHundredMillion", "100000000 fac"}),
    [](const ::testing::TestParamInfo<Endless>& row) { return std::string(row.param.name); });

}  // namespace
}  // namespace quelbrim::testing

namespace quelbrim::testing {
namespace {

// Memory that really runs out: with the heap's budget lowered (a test sets
// it through the API; nothing configures it), a line that needs more than
// the budget fails with the text of the allocation that would pass it, and
// the calculator goes on with what it had.
class BudgetTest : public MachineTest {
 protected:
  void SetUp() override { MustRun("cls"); }
  // Allows `bytes` more than the calculator holds now.
  void AllowMore(std::size_t bytes) { m_.heap().SetBudget(m_.heap().LiveBytes() + bytes); }
  void ExpectGoesOn() {
    m_.heap().SetBudget(Heap::DefaultBudget());
    MustRun("cls 1 2 add");
    EXPECT_EQ(Stack(), (std::vector<std::string>{"a +3"}));
  }
};

TEST_F(BudgetTest, ShiftBeyondTheBudgetIsRefusedBeforeAnyDigitIsWritten) {
  AllowMore(64u << 20);
  EXPECT_FALSE(Run("10 99999990 shl"));
  EXPECT_EQ(LastLines(4)[0], " Heap: in Garr, in Fshl, fail in");
  EXPECT_EQ(Stack(), (std::vector<std::string>{"a +10"}));
  ExpectGoesOn();
}

TEST_F(BudgetTest, CopiesStopAtTheBudget) {
  AllowMore(8u << 20);
  EXPECT_FALSE(Run("7 3000000 shl dup dup"));
  EXPECT_EQ(LastLines(4)[0], " Heap: in Garr, in Carr, in CopyDatum, in Fdup, fail in");
  EXPECT_EQ(Stack().size(), 2u);
  const std::size_t held = m_.heap().LiveBytes();
  MustRun("pop");
  EXPECT_LT(m_.heap().LiveBytes(), held - 3'000'000);
  ExpectGoesOn();
}

TEST_F(BudgetTest, ProductBeyondTheBudgetIsRefusedAndTheOperandsStay) {
  MustRun("7 4999999 shl dup");
  AllowMore(5u << 20);  // room for neither the product nor its scratch
  EXPECT_FALSE(Run("mul"));
  const std::string trail = LastLines(4)[0];
  EXPECT_EQ(trail.rfind(" Heap: in ", 0), 0u) << trail;
  EXPECT_TRUE(trail.ends_with(" in Times, in Fmul, fail in")) << trail;
  EXPECT_EQ(Stack().size(), 2u);
  EXPECT_EQ(Reg(QM), "0");
  ExpectGoesOn();
}

TEST_F(BudgetTest, TextsAndNodesStopAtTheBudgetToo) {
  AllowMore(0);
  EXPECT_FALSE(Run("(abc)"));
  EXPECT_EQ(LastLines(4)[0], " Heap: in PushEmpty, in PushQuotedText, fail in");
  EXPECT_TRUE(Stack().empty());
  ExpectGoesOn();
}

// The Console's text counts against the budget too: a line that grows
// without wln, a number too large to write, a listing of a long stack.
TEST_F(BudgetTest, ConsoleTextStopsAtTheBudget) {
  struct Case {
    const char* setup;
    const char* line;
    const char* text;
  };
  const Case cases[] = {
      {"", "(0123456789012345678901234567890123456789012345678901234567890123) (pop wts) 1 100000 for",
       " Heap: in PushEmpty, in Ffor, fail in"},  // the counter finds no room first
      {"7 3000000 shl", "wts", " Heap: in ShowDatum, in Fwts, fail in"},
      {"7 3000000 shl", "wrt", " Heap: in ShowDatum, in Fwrt, fail in"},
      {"7 3000000 shl 1 2", "2 wns", " Heap: in ShowDatum, in Fwns, fail in"},
      {"() 1 300000 for", "stk", " Heap: in ShowDatum, in ListStack,"},
  };
  for (const Case& c : cases) {
    MustRun(std::string("cls ") + c.setup);
    ClearConsole();
    AllowMore(1u << 20);
    EXPECT_FALSE(Run(c.line)) << c.line;
    EXPECT_NE(ConsoleText().find(c.text), std::string::npos) << c.line << ":\n"
                                                             << LastLines(4)[0].substr(0, 300);
    EXPECT_LT(console_.HeldBytes(), std::size_t{2} << 20) << c.line;
    ExpectGoesOn();
  }
}

TEST(DefaultBudget, IsAShareOfThePhysicalMemory) {
  const std::size_t budget = Heap::DefaultBudget();
  const long pages = sysconf(_SC_PHYS_PAGES);
  const long page = sysconf(_SC_PAGE_SIZE);
  ASSERT_GT(pages, 0);
  EXPECT_GT(budget, 0u);
  EXPECT_LT(budget, static_cast<std::size_t>(pages) * static_cast<std::size_t>(page));
}

}  // namespace
}  // namespace quelbrim::testing
