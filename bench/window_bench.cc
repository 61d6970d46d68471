// The window with a number of a million digits on the DataStack and in a
// register: the refresh of the views after a line, a keystroke in the
// command line with those views on screen, scrolling to the end of the
// number, and, for comparison, a QPlainTextEdit given the same line.
// Runs the real window on the offscreen platform.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTest>

#include <algorithm>

#include "ui/qt/controls.h"
#include "ui/qt/line_view.h"
#include "ui/qt/main_form.h"

namespace {

using quelbrim::BigNum;
using quelbrim::Machine;
using namespace quelbrim::ui;

class SilentHost : public FormHost {
 public:
  void Message(QWidget*, const QString&) override {}
  void Error(QWidget*, const QString&) override {}
  void Quit() override {}
};

// A shown window with `digits` digits on top of the DataStack and in QM.
struct BigWindow {
  explicit BigWindow(int32_t digits) : form(&host) {
    form.show();
    (void)QTest::qWaitForWindowExposed(&form);
    Machine& m = form.machine();
    (void)m.ExecRPN("0", m.stack());
    BigNum* big = nullptr;
    (void)m.engine().Garr(big, quelbrim::Sfix + digits);
    big->Sg = 1;
    big->Sz = digits;
    for (int32_t i = 1; i <= digits; ++i) quelbrim::Ar(big)[i] = static_cast<uint8_t>(i % 10);
    quelbrim::Ar(big)[digits] = 9;
    (void)m.engine().Farr(m.stack()->D.Num);
    m.stack()->D.Num = big;
    (void)m.Deposit(quelbrim::QM, [&](quelbrim::BigNum*& out) { return m.engine().Carr(big, out); });
    Refresh();
  }
  // An empty line: every view rebuilt, then everything painted.
  void Refresh() {
    form.logic().CmdEnterClick();
    form.repaint();
  }

  SilentHost host;
  MainForm form;
};

void BM_RefreshViewsWithAMillionDigits(benchmark::State& state) {
  BigWindow window(static_cast<int32_t>(state.range(0)));
  for (auto _ : state) window.Refresh();
  state.SetLabel("stack + QM + hidden copy, digits=" + std::to_string(state.range(0)));
}
BENCHMARK(BM_RefreshViewsWithAMillionDigits)->Arg(1'000)->Arg(1'000'000)
    ->Unit(benchmark::kMillisecond);

void BM_KeystrokeWithAMillionDigitsOnScreen(benchmark::State& state) {
  BigWindow window(1'000'000);
  QLineEdit* edit = window.form.EditWidget(Edit::CmdLin);
  edit->setFocus();
  for (auto _ : state) {
    QTest::keyClick(edit, Qt::Key_7);
    window.form.repaint();
    QTest::keyClick(edit, Qt::Key_Backspace);
    window.form.repaint();
  }
  state.SetLabel("two keystrokes, each with a full repaint");
}
BENCHMARK(BM_KeystrokeWithAMillionDigitsOnScreen)->Unit(benchmark::kMillisecond);

void BM_ScrollAcrossAMillionDigits(benchmark::State& state) {
  BigWindow window(1'000'000);
  LineView* stack = window.form.View(Memo::Stack);
  QScrollBar* bar = stack->horizontalScrollBar();
  int step = 0;
  for (auto _ : state) {
    bar->setValue(step % 2 == 0 ? bar->maximum() : bar->maximum() / 2);
    stack->viewport()->repaint();
    ++step;
  }
}
BENCHMARK(BM_ScrollAcrossAMillionDigits)->Unit(benchmark::kMillisecond);

// What a stock widget costs for the same line: set and paint once.
void BM_PlainTextEditWithTheSameLine(benchmark::State& state) {
  std::string line = "a +";
  for (int32_t i = static_cast<int32_t>(state.range(0)); i >= 1; --i) {
    line += static_cast<char>('0' + i % 10);
    if (i % 3 == 1 && i > 1) line += ',';
  }
  QString text = QString::fromLatin1(line.data(), static_cast<qsizetype>(line.size()));
  QPlainTextEdit edit;
  edit.setLineWrapMode(QPlainTextEdit::NoWrap);
  edit.setReadOnly(true);
  edit.setFont(WindowFont());
  edit.resize(777, 113);
  edit.show();
  for (auto _ : state) {
    edit.setPlainText(text);
    edit.repaint();
  }
}
BENCHMARK(BM_PlainTextEditWithTheSameLine)->Arg(100'000)->Arg(1'000'000)
    ->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
