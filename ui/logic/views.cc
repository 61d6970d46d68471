/*
 * Turns the machine's stack and registers into memo lines. A short line is built as a string at
 * once, a long number becomes a NumberLine that reads the record later, and a ViewLine carries
 * either one to the memo. Both refreshes read the machine directly, so they may run only while no
 * line is changing it, and long lines stay readable only until the epoch next advances.
 */
#include "ui/logic/views.h"

#include <array>
#include <variant>

#include "rpn/datum_line.h"

namespace quelbrim::ui {
namespace {

constexpr int kRegLines = kQregCount + 10;

void AppendNum(const Engine& engine, const BigNum* num, std::string& out) {
  // A number Datum may own no record while a command holds its value.
  if (num != nullptr) out += engine.GroupedForm(num);
  out += " ;";
}

// Null and zero are never long; a number of 4096 digits is still written whole, one of 4097 is
// not.
bool IsLong(const BigNum* num) { return num != nullptr && num->Sg != 0 && num->Sz > kWholeViewDigits; }

// A view line: its text, or a NumberLine for a long number.
using ViewLine = std::variant<std::string, LineSourcePtr>;

ViewLine NumberViewLine(const Engine& engine, std::string prefix, const BigNum* num,
                        const std::shared_ptr<const ViewEpoch>& epoch) {
  if (IsLong(num)) return std::make_shared<NumberLine>(std::move(prefix), engine, num, epoch);
  AppendNum(engine, num, prefix);
  return prefix;
}

ViewLine DatumViewLine(const Engine& engine, std::string prefix, const Datum& datum,
                       const std::shared_ptr<const ViewEpoch>& epoch) {
  // ViewDatum writes the Sort letter itself, but a NumberLine knows no Sort, so the "a " has to go
  // into its prefix.
  if (datum.Sort == 'a' && IsLong(datum.Num)) {
    return NumberViewLine(engine, std::move(prefix) + "a ", datum.Num, epoch);
  }
  return std::move(prefix) + ViewDatum(engine, datum);
}

void SetLine(WindowOps& ops, Memo memo, int index, const ViewLine& line) {
  // The type held by the variant picks the SetMemoLine overload, for a string or for a
  // LineSourcePtr.
  std::visit([&](const auto& l) { ops.SetMemoLine(memo, index, l); }, line);
}

}  // namespace

std::string ViewNum(const Engine& engine, const BigNum* num) {
  std::string text;
  AppendNum(engine, num, text);
  return text;
}

std::string ViewDatum(const Engine& engine, const Datum& datum) {
  return DatumLine(
      datum, [&](const BigNum* num, std::string& out) { AppendNum(engine, num, out); },
      [](std::string_view text, std::string& out) { out += text; });
}

void RefreshStack(Machine& m, WindowOps& ops, const std::shared_ptr<const ViewEpoch>& epoch) {
  ops.ClearMemo(Memo::Stack);
  int count = 0;
  for (const StackNode* node = m.stack(); node != nullptr; node = node->Next) {
    std::visit([&](auto&& l) { ops.AddMemoLine(Memo::Stack, std::move(l)); },
               DatumViewLine(m.engine(), "", node->D, epoch));
    ++count;
  }
  ops.ScrollMemoUp(Memo::Stack, count);
  ops.SetLabel(Label::Label1, "Stack " + std::to_string(count));
}

void RefreshRegs(Machine& m, WindowOps& ops, const std::shared_ptr<const ViewEpoch>& epoch) {
  std::array<ViewLine, kRegLines> lines;
  for (int i = 0; i < kQregCount; ++i) {
    // A register is a bare number without a Sort, so the " a " is written out here; the letter is
    // raised to upper case, 's' giving "QS a ".
    std::string prefix = std::string("Q") + static_cast<char>(kQregLetters[i] - 'a' + 'A') + " a ";
    lines[i] = NumberViewLine(m.engine(), std::move(prefix), m.Register(static_cast<Qreg>(i)), epoch);
  }
  for (int i = 0; i < 10; ++i) {
    std::string prefix = std::string("Q") + static_cast<char>('0' + i) + " ";
    lines[kQregCount + i] = DatumViewLine(m.engine(), std::move(prefix), m.Qstore(i), epoch);
  }
  for (int i = 0; i < kRegLines; ++i) SetLine(ops, Memo::RegMemo, i, lines[i]);
  ops.ScrollMemoHome(Memo::RegMemo);
  // The lines are built once and passed by const reference, so both memos are given the same
  // NumberLine objects.
  for (int i = 0; i < kRegLines; ++i) SetLine(ops, Memo::RichEdit1, i, lines[i]);
  ops.ScrollMemoHome(Memo::RichEdit1);
}

}  // namespace quelbrim::ui
