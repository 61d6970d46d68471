/*
 * Turns a Machine's live state into plain strings that tests can compare. Lines go in through
 * ExecLine; results come back by following the stack nodes along Next, by putting numbers through
 * the engine's GroupedForm and by joining the Console's lines.
 */
#include "tests/support/machine_fixture.h"
#include "app/run_line.h"
#include "commands/command_table.h"
#include "rpn/datum_line.h"
#include "rpn/routine_support.h"

#include <algorithm>

namespace quelbrim::testing {

std::string DatumView(Machine& m, const Datum& d) {
  return DatumLine(
      d, [&m](const BigNum* p, std::string& out) { out += m.engine().GroupedForm(NumOf(p)); },
      [](std::string_view text, std::string& out) { out += text; });
}

MachineTest::MachineTest() : m_(console_, CommandTable()) {
  console_.SetSink(&notices_);
  // ClearConsole() adds the same empty line, so output after a clear starts as it does in a new
  // fixture.
  console_.AddLine("");
}

bool MachineTest::Run(std::string_view line) {
  return ExecLine(m_, line);
}

void MachineTest::MustRun(std::string_view line) {
  // EXPECT rather than ASSERT: a failing line is reported and the test goes on.
  EXPECT_TRUE(Run(line)) << "line: " << line << "\nConsole:\n" << ConsoleText();
}

std::vector<std::string> MachineTest::Stack() {
  std::vector<std::string> out;
  for (StackNode* n = m_.stack(); n != nullptr; n = n->Next) {
    out.push_back(DatumView(m_, n->D));
  }
  return out;
}

// Numbers and texts appear bare, without the sort letter DatumView gives. Nodes come top first, so
// abc above 5 is collected as "abc", "+5" and joined in reverse as "+5 abc".
std::string MachineTest::StackBottomFirst() {
  std::vector<std::string> items;
  for (StackNode* n = m_.stack(); n != nullptr; n = n->Next) {
    const Datum& d = n->D;
    if (d.Sort == 'a') {
      items.push_back(m_.engine().GroupedForm(d.Num));
    } else if (d.Sort == 't') {
      items.emplace_back(d.Txt != nullptr ? d.Txt->View() : "");
    } else {
      items.push_back(DatumView(m_, d));
    }
  }
  std::string out;
  for (auto it = items.rbegin(); it != items.rend(); ++it) {
    if (!out.empty()) out += ' ';
    out += *it;
  }
  return out;
}

std::string MachineTest::Reg(int i) { return m_.engine().GroupedForm(m_.Register(static_cast<Qreg>(i))); }

std::string MachineTest::Q(int i) { return DatumView(m_, m_.Qstore(i)); }

std::string MachineTest::ConsoleText() const {
  std::string out;
  // A flag, not out.empty(), marks the first line: the lines "" and "x" must give "\nx".
  bool first = true;
  for (const std::string& line : console_.Lines()) {
    if (!first) out += '\n';
    out += line;
    first = false;
  }
  return out;
}

void MachineTest::ClearConsole() {
  console_.Clear();
  console_.AddLine("");
}

}  // namespace quelbrim::testing
