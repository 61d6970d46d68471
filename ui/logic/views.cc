#include "ui/logic/views.h"

#include <array>

#include "rpn/datum_line.h"

namespace quelbrim::ui {
namespace {

constexpr int kRegLines = kQregCount + 10;

void AppendNum(const Engine& engine, const BigNum* num, std::string& out) {
  // A number Datum may own no record while a command holds its value.
  if (num != nullptr) out += engine.GroupedForm(num);
  out += " ;";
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

void RefreshStack(Machine& m, WindowOps& ops) {
  ops.ClearMemo(Memo::Stack);
  int count = 0;
  for (const StackNode* node = m.stack(); node != nullptr; node = node->Next) {
    ops.AddMemoLine(Memo::Stack, ViewDatum(m.engine(), node->D));
    ++count;
  }
  ops.ScrollMemoUp(Memo::Stack, count);
  ops.SetLabel(Label::Label1, "Stack " + std::to_string(count));
}

void RefreshRegs(Machine& m, WindowOps& ops) {
  std::array<std::string, kRegLines> lines;
  for (int i = 0; i < kQregCount; ++i) {
    lines[i] = std::string("Q") + static_cast<char>(kQregLetters[i] - 'a' + 'A') + " a ";
    AppendNum(m.engine(), m.Register(static_cast<Qreg>(i)), lines[i]);
  }
  for (int i = 0; i < 10; ++i) {
    lines[kQregCount + i] = std::string("Q") + static_cast<char>('0' + i) + " " +
                            ViewDatum(m.engine(), m.Qstore(i));
  }
  for (int i = 0; i < kRegLines; ++i) ops.SetMemoLine(Memo::RegMemo, i, lines[i]);
  ops.ScrollMemoHome(Memo::RegMemo);
  for (int i = 0; i < kRegLines; ++i) {
    ops.SetMemoLine(Memo::RichEdit1, i, std::move(lines[i]));
  }
  ops.ScrollMemoHome(Memo::RichEdit1);
}

}  // namespace quelbrim::ui
