// Running out of memory at every allocation a line makes. A table of lines
// that together use every command is run with the 1st, 2nd, ... allocation
// failing (once, then from that allocation on) until the line completes
// (for the built-in procedures, which make thousands, a spread of them).
// Each failure must be reported with the " Heap: in ..." text of the
// allocation that failed, leave every Datum, Q-variable and register sound,
// leak no block, and leave a calculator on which the next line runs.
#include <gtest/gtest.h>

#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <fstream>
#include <ostream>
#include <set>
#include <string>
#include <vector>

#include "engine/errors.h"
#include "commands/command_table.h"
#include "tests/support/machine_fixture.h"
#include "tests/support/fakes.h"

namespace quelbrim::testing {
namespace {

// Every allocation site of the engine and the machine, by the text that
// reports it: the Obtain calls of Garr, NewZero, Root's scratch block,
// PushEmpty, FINS (node and entry), Fdup, the base change's list, and the
// text buffers of PushQuotedText, CopyDatum and Fstr. Two sites no line can
// reach: the command list of the engine initialisation (its failure stops
// the program before a line runs) and Fcat's buffer for a text Datum that
// owns nothing (no such Datum stays on the DataStack).
const std::set<std::string>& SiteTexts() {
  static const std::set<std::string> texts = {
      " Heap: in Garr,",         " Heap: in NewZero,",  " Heap: in Root,",
      " Heap: in PushEmpty,",    " Heap: in FINS,",     " Heap: in Fdup,",
      " Heap: in ConvertBase,",  " Heap: in PushQuotedText,",
      " Heap: in CopyDatum,",    " Heap: in Fstr,"};
  return texts;
}

// The " Heap: in X," texts a Console shows, in order.
std::vector<std::string> HeapTexts(const std::string& console) {
  std::vector<std::string> found;
  const std::string head = " Heap: in ";
  for (std::size_t at = console.find(head); at != std::string::npos;
       at = console.find(head, at + 1)) {
    std::size_t comma = console.find(',', at + head.size());
    found.push_back(console.substr(at, comma == std::string::npos ? std::string::npos
                                                                  : comma - at + 1));
  }
  return found;
}

struct AllocLine {
  const char* setup;  // run first, with every allocation granted
  const char* line;   // its allocations fail in turn ({dir} is the scratch folder)
  std::set<std::string> sites;  // the site texts its failures can show
  bool ok = true;               // the line's result when nothing fails
  bool reports_and_goes_on = false;  // #f9: a failing piece does not fail it
};

// Shown by gtest in test listings and failures.
void PrintTo(const AllocLine& row, std::ostream* os) { *os << '"' << row.line << '"'; }

// Clocks that never move (the allocations of cpu and #dt do not depend on
// the time), and a keyboard whose every line is "3 4 mul".
FixedClock StillClock() {
  FixedClock clock;
  clock.ticks = 987'654'321u;
  return clock;
}

ScriptedKeyboard MulKeyboard() {
  ScriptedKeyboard keyboard;
  keyboard.repeat = "3 4 mul";
  return keyboard;
}

// A fresh calculator for one run of a line.
struct Calculator {
  Calculator() : m(console, CommandTable()) {
    console.SetSink(&notices);
    console.AddLine("");
    m.SetClock(clock);
    m.SetKeyboard(keyboard);
  }
  bool Run(const std::string& line) {
    m.BeginLine();
    try {
      return m.ExecRPN(line, m.stack());
    } catch (const HaltRequest&) {
      return true;
    }
  }
  std::string ConsoleText() const {
    std::string out;
    for (const std::string& l : console.Lines()) out += l + "\n";
    return out;
  }

  Console console;
  NoticeCounter notices;
  FixedClock clock = StillClock();
  ScriptedKeyboard keyboard = MulKeyboard();
  Machine m;
};

// Empty for a sound state, otherwise what is wrong.
std::string Unsound(Machine& m) {
  auto datum = [&](const Datum& d) -> std::string {
    if (std::string_view("atqb0").find(d.Sort) == std::string_view::npos) {
      return std::string("Sort ") + d.Sort;
    }
    if (d.Sort == 'a' && d.Num != nullptr && !m.engine().Check("datum", d.Num)) return "number";
    if (d.Sort != 'a' && d.Num != nullptr) return "a number owned by a non-number";
    if (d.Sort != 't' && d.Txt != nullptr) return "a text owned by a non-text";
    return "";
  };
  for (const StackNode* n = m.stack(); n != nullptr; n = n->Next) {
    if (std::string why = datum(n->D); !why.empty()) return "DataStack: " + why;
  }
  for (int i = 0; i < 10; ++i) {
    if (std::string why = datum(m.Qstore(i)); !why.empty()) {
      return "Q" + std::to_string(i) + ": " + why;
    }
  }
  for (int i = 0; i < kQregCount; ++i) {
    if (!m.engine().Check("register", m.Register(static_cast<Qreg>(i)))) return "register " + std::to_string(i);
  }
  return "";
}

// Which allocations fail in turn: every one of a line that makes at most
// kWholeWalk, otherwise the first kHead and kSpread more spread evenly over the
// rest (the built-in procedures make thousands, each failing the same few
// sites again). Always the last one, and one past it.
constexpr int64_t kWholeWalk = 400;

std::vector<int64_t> Schedule(int64_t count) {
  constexpr int64_t kHead = 150, kSpread = 150;
  std::vector<int64_t> nths;
  const int64_t head = count <= kWholeWalk ? count : kHead;
  for (int64_t nth = 1; nth <= head; ++nth) nths.push_back(nth);
  if (count > kWholeWalk) {
    for (int64_t i = 1; i <= kSpread; ++i) nths.push_back(kHead + i * (count - kHead) / kSpread);
  }
  nths.push_back(count + 1);
  return nths;
}

class AllocFailureTest : public ::testing::TestWithParam<AllocLine> {
 public:
  static void SetUpTestSuite() {
    char pattern[] = "/tmp/quelbrim-alloc-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir_ = pattern;
    std::ofstream(dir_ + "/s.rpn") << "3 4 mul\r\n5 add\r\n";
  }
  static void TearDownTestSuite() {
    std::remove((dir_ + "/s.rpn").c_str());
    std::remove((dir_ + "/out.txt").c_str());
    rmdir(dir_.c_str());
  }

 protected:
  static std::string Expand(const char* text) {
    std::string s = text;
    for (std::size_t at; (at = s.find("{dir}")) != std::string::npos;) s.replace(at, 5, dir_);
    return s;
  }

  // Blocks a calculator holds with an empty DataStack and zero Q-variables.
  static int64_t ResetBlocks(Calculator& c) {
    EXPECT_TRUE(c.Run("cls clq")) << c.ConsoleText();
    return c.m.heap().LiveBlocks();
  }

  static std::string dir_;
};

std::string AllocFailureTest::dir_;

TEST_P(AllocFailureTest, EveryAllocationFailsCleanly) {
  const AllocLine& row = GetParam();
  const std::string setup = Expand(row.setup);
  const std::string line = Expand(row.line);
  const bool defines_words = line.find("INS") != std::string::npos;

  // The line with every allocation granted: its result and its count.
  int64_t count = 0;
  int64_t reset_blocks = 0;
  std::string clean_console;
  int64_t clean_blocks = 0;
  {
    Calculator c;
    reset_blocks = ResetBlocks(c);
    ASSERT_TRUE(c.Run(setup)) << c.ConsoleText();
    c.console.Clear();
    c.console.AddLine("");
    const int64_t before = c.m.heap().Allocations();
    ASSERT_EQ(c.Run(line), row.ok) << c.ConsoleText();
    count = c.m.heap().Allocations() - before;
    clean_console = c.ConsoleText();
    clean_blocks = ResetBlocks(c);
  }
  ASSERT_GT(count, 0);

  std::set<std::string> sites;
  for (bool persistent : {false, true}) {
    for (int64_t nth : Schedule(count)) {
      SCOPED_TRACE("allocation " + std::to_string(nth) + " of " + std::to_string(count) +
                   (persistent ? " and all after it" : " alone") + " fails");
      Calculator c;
      ASSERT_TRUE(c.Run(setup)) << c.ConsoleText();
      c.console.Clear();
      c.console.AddLine("");
      c.m.heap().FailAt(nth, persistent);
      const bool ok = c.Run(line);
      const bool injected = c.m.heap().InjectedFailureHappened();
      c.m.heap().StopFailing();
      const std::string shown = c.ConsoleText();
      if (nth > count) {
        // Past the last allocation the line completes as it did before.
        EXPECT_FALSE(injected);
        EXPECT_EQ(ok, row.ok) << shown;
        break;
      }
      ASSERT_TRUE(injected);
      const std::vector<std::string> texts = HeapTexts(shown);
      if (texts.empty() && !persistent) {
        // A native procedure that gives up on a refused block runs its
        // pieces instead: the line must then end exactly as with no failure.
        EXPECT_EQ(ok, row.ok) << shown;
        EXPECT_EQ(shown, clean_console) << "a failed allocation went unreported";
        EXPECT_EQ(ResetBlocks(c), clean_blocks) << "blocks leaked:\n" << shown;
        continue;
      }
      ASSERT_FALSE(texts.empty()) << "a failed allocation went unreported:\n" << shown;
      for (const std::string& t : texts) {
        EXPECT_TRUE(SiteTexts().count(t)) << "unknown text " << t << "\n" << shown;
      }
      if (!persistent) {
        EXPECT_EQ(texts.size(), 1u) << shown;
        sites.insert(texts.front());
      }
      if (!row.reports_and_goes_on) {
        EXPECT_FALSE(ok) << "failure reported as success:\n" << shown;
      }
      EXPECT_EQ(Unsound(c.m), "") << shown;

      const int64_t blocks = ResetBlocks(c);
      if (defines_words) {
        // A word that INS made (node, entry, code and description) stays.
        EXPECT_GE(blocks, reset_blocks);
        EXPECT_LE(blocks, reset_blocks + 4);
      } else {
        EXPECT_EQ(blocks, reset_blocks) << "blocks leaked:\n" << shown;
      }
      ASSERT_TRUE(c.Run("1 2 add")) << c.ConsoleText();
      EXPECT_EQ(DatumView(c.m, c.m.stack()->D), "a +3");
      ASSERT_TRUE(c.Run("cls")) << c.ConsoleText();
      EXPECT_TRUE(c.Run(setup) && c.Run(line) == row.ok) << c.ConsoleText();
      if (::testing::Test::HasFailure()) return;  // one broken case says enough
    }
  }
  if (count <= kWholeWalk) {
    EXPECT_EQ(sites, row.sites) << "line: " << line;
  } else {
    // A spread of the allocations may miss a site, never show a strange one.
    EXPECT_TRUE(std::includes(row.sites.begin(), row.sites.end(), sites.begin(), sites.end()))
        << "line: " << line;
  }
}

const AllocLine kLines[] = {
    // Arithmetic with small and medium operands.
    {"", "12345678901234567890 98765432109876543210 add 5 sub -77 mul", {" Heap: in Garr,", " Heap: in PushEmpty,"}},
    {"", "-98765432109876543210 1234567 div qr -7 2 mod", {" Heap: in Garr,", " Heap: in PushEmpty,"}},
    {"", "123456789 3 pow 99999999999999999999 srt", {" Heap: in Garr,", " Heap: in PushEmpty,", " Heap: in Root,"}},
    {"", "5 neg -5 abs 3 5 min 3 5 max 3 3 cmp (ab) (abc) cmp -5 3 mag", {" Heap: in Garr,", " Heap: in PushEmpty,", " Heap: in PushQuotedText,"}},
    {"", "123 2 shl -17 1 shr", {" Heap: in Garr,", " Heap: in PushEmpty,"}},
    {"", "(1234567890123456789012345678901234567890) val dup mul 98765432109876543210 div",
     {" Heap: in Garr,", " Heap: in PushEmpty,", " Heap: in PushQuotedText,", " Heap: in Fdup,"}},
    // Literals, Qvar atoms and the stack commands.
    {"", "0987 -0 +1,000 (a (b) c) /q1 q1 qa 0 \\dw 1 ctu 2", {" Heap: in Garr,", " Heap: in PushEmpty,", " Heap: in PushQuotedText,"}},
    {"1 2 3", "2 oik 2 kio 2 dig swp pop dup (abc) dup", {" Heap: in Garr,", " Heap: in PushEmpty,", " Heap: in PushQuotedText,", " Heap: in Fdup,", " Heap: in CopyDatum,"}},
    {"", "/q2 (hello) def q2 (hi) /q3 fed q3", {" Heap: in PushEmpty,", " Heap: in PushQuotedText,", " Heap: in CopyDatum,"}},
    {"/q4 9 def", "/q4 inc q4 5 inc dec /q4 dec", {" Heap: in Garr,", " Heap: in PushEmpty,"}},
    {"1 (x) /q1", "stk var all cls clq nop pip", {" Heap: in Garr,"}},
    {"", "7 err", {" Heap: in Garr,", " Heap: in PushEmpty,"}, false},
    // Texts, control flow, base, random numbers and clocks.
    {"", "(+1,234) val -1234 str (abc) len (ab) (cd) cat (abcdef) 2 3 sbs", {" Heap: in Garr,", " Heap: in PushEmpty,", " Heap: in PushQuotedText,", " Heap: in Fstr,"}},
    {"", "(1 2 ctu 3) exe (dup) 1 3 for 5 (dec) whl 0 (7) if0 1 (7) no0 try", {" Heap: in Garr,", " Heap: in PushEmpty,", " Heap: in PushQuotedText,", " Heap: in Fdup,"}},
    {"", "0 (pop 12 011 add -1,000 add 99999999999999999999 add) 1 3 for", {" Heap: in Garr,", " Heap: in PushEmpty,", " Heap: in PushQuotedText,"}},
    // Loops whose long numbers are kept packed.
    {"", "1 (mul) 2 75 for 0 1 (pop swp 1 dig add) 1 330 for pop", {" Heap: in Garr,", " Heap: in PushEmpty,", " Heap: in PushQuotedText,"}},
    {"", "1 (pop dup add) 1 260 for 7 mul", {" Heap: in Garr,", " Heap: in PushEmpty,", " Heap: in PushQuotedText,", " Heap: in Fdup,"}},
    {"", "-3 (7) ifl 3 (7) nol 3 (7) ifg -3 (7) nog", {" Heap: in Garr,", " Heap: in PushEmpty,", " Heap: in PushQuotedText,"}},
    {"/q5 255 def /q6 (x) def (t) 4095", "16 bas 0FF add 10 bas", {" Heap: in Garr,", " Heap: in PushEmpty,", " Heap: in NewZero,", " Heap: in ConvertBase,"}},
    {"", "rze 10 rnd 20 rdd tix mls cpu", {" Heap: in Garr,", " Heap: in PushEmpty,"}},
    // Built-in procedures.
    {"", "5 fac 5 2 ncr 12 18 hcf 10 #fn", {" Heap: in Garr,", " Heap: in PushEmpty,"}},
    // The same by their pieces (a user word hides dup; fac inside ncr is native).
    {"", "(dup) (0 dig) (*) (d) (d) INS 5 2 ncr 12 18 hcf 10 #fn", {" Heap: in Garr,", " Heap: in PushEmpty,", " Heap: in PushQuotedText,", " Heap: in FINS,"}},
    {"", "2 100000000000000000000 #pi", {" Heap: in Garr,", " Heap: in PushEmpty,", " Heap: in PushQuotedText,", " Heap: in Fdup,", " Heap: in CopyDatum,"}},
    {"", "2024 #ge 2024 #eg", {" Heap: in Garr,", " Heap: in PushEmpty,", " Heap: in Fdup,"}},
    {"", "2000 1 1 0 0 0 #ds #sd", {" Heap: in Garr,", " Heap: in PushEmpty,", " Heap: in PushQuotedText,", " Heap: in Fdup,", " Heap: in CopyDatum,"}},
    {"", "86400 #dw #ws 0 #sm #ms", {" Heap: in Garr,", " Heap: in PushEmpty,", " Heap: in PushQuotedText,"}},
    {"", "#us 0 #uf #dt 2000 1 1 0 0 0 86400 #sa", {" Heap: in Garr,", " Heap: in PushEmpty,", " Heap: in PushQuotedText,", " Heap: in Fdup,", " Heap: in CopyDatum,"}},
    {"", "2000 1 1 0 0 0 1999 1 1 0 0 0 #dd #dy", {" Heap: in Garr,", " Heap: in PushEmpty,", " Heap: in PushQuotedText,", " Heap: in Fdup,", " Heap: in CopyDatum,"}},
    {"", "#f9", {" Heap: in Garr,", " Heap: in PushEmpty,", " Heap: in PushQuotedText,", " Heap: in Fdup,", " Heap: in CopyDatum,", " Heap: in Root,"}, true, true},
    // User words, output, files, keyboard and hlt.
    {"", "(sqr) (dup mul) (a) (SQuaRe) (x sqr x) INS 7 sqr", {" Heap: in Garr,", " Heap: in PushEmpty,", " Heap: in PushQuotedText,", " Heap: in FINS,", " Heap: in Fdup,"}},
    {"", "1 wts wrs 2 wrt tab wln 5 6 7 2 wns", {" Heap: in Garr,", " Heap: in PushEmpty,"}},
    {"", "({dir}/out.txt) OUT ({dir}/s.rpn) SCR KEY", {" Heap: in Garr,", " Heap: in PushEmpty,", " Heap: in PushQuotedText,"}},
    {"", "1 2 add hlt", {" Heap: in Garr,", " Heap: in PushEmpty,"}},
};

// Test names: the row's number and the first command its line runs.
std::string RowName(const ::testing::TestParamInfo<AllocLine>& info) {
  std::string name = "Line" + std::to_string(info.index);
  std::string atom;
  int depth = 0;
  for (const char* p = info.param.line;; ++p) {
    if (*p == '(') ++depth;
    if (*p == ')') --depth;
    if (depth == 0 && (*p == ' ' || *p == '\0')) {
      if (!atom.empty() && atom[0] == '\\') atom[0] = '#';
      for (const CommandEntry& e : CommandTable()) {
        if (e.TLA != atom) continue;
        for (char ch : atom) name += std::isalnum(static_cast<unsigned char>(ch)) ? ch : '_';
        return name;
      }
      atom.clear();
      if (*p == '\0') return name;
    } else {
      atom += *p;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(EveryCommand, AllocFailureTest, ::testing::ValuesIn(kLines), RowName);

// The table reaches every command and, through its failures, every site.
TEST(AllocFailureTable, UsesEveryCommandAndSite) {
  std::set<std::string> atoms;
  std::set<std::string> sites;
  for (const AllocLine& row : kLines) {
    for (const char* text : {row.setup, row.line}) {
      std::string s = text;
      std::replace(s.begin(), s.end(), '(', ' ');
      std::replace(s.begin(), s.end(), ')', ' ');
      for (std::size_t at = 0; at < s.size();) {
        std::size_t end = s.find(' ', at);
        if (end == std::string::npos) end = s.size();
        if (end > at) atoms.insert(s.substr(at, end - at));
        at = end + 1;
      }
    }
    sites.insert(row.sites.begin(), row.sites.end());
  }
  for (const CommandEntry& e : CommandTable()) {
    std::string name(e.TLA);
    EXPECT_TRUE(atoms.count(name) || atoms.count("\\" + name.substr(1))) << name;
  }
  EXPECT_EQ(sites, SiteTexts());
}

}  // namespace
}  // namespace quelbrim::testing
