// The window with long numbers on the DataStack, in the registers and in
// the Q-variables: the refresh of the views after a line (up to numbers of
// 99,999,999 digits everywhere), a keystroke in the command line with those
// views on screen, scrolling to the end of a number, how long Stop takes to
// end a running line, and, for comparison, a QPlainTextEdit given a long
// line. Runs the real window on the offscreen platform.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTest>

#include <QElapsedTimer>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <thread>

#include "ui/logic/window_logic.h"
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

// Runs the event loop until no line runs.
void WaitIdle(MainForm& form) {
  while (form.logic().Busy()) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
}

// A record of `digits` digits 1, 2, ..., 9, 0, 1, ... with a leading 9.
BigNum* MakeNumber(Machine& m, int32_t digits) {
  BigNum* big = nullptr;
  if (!m.engine().Garr(big, quelbrim::Sfix + digits)) std::abort();
  big->Sg = 1;
  big->Sz = digits;
  for (int32_t i = 1; i <= digits; ++i) quelbrim::Ar(big)[i] = static_cast<uint8_t>(i % 10);
  quelbrim::Ar(big)[digits] = 9;
  return big;
}

// A shown window with `digits` digits on top of the DataStack and in QM;
// with `everywhere`, two numbers on the stack, in QA and QM and in Q0 and Q1.
struct BigWindow {
  explicit BigWindow(int32_t digits, bool everywhere = false) : form(&host) {
    form.show();
    (void)QTest::qWaitForWindowExposed(&form);
    Machine& m = form.machine();
    for (int i = 0; i < (everywhere ? 2 : 1); ++i) {
      (void)m.ExecRPN("0", m.stack());
      (void)m.engine().Farr(m.stack()->D.Num);
      m.stack()->D.Num = MakeNumber(m, digits);
    }
    m.PutRegister(quelbrim::QM, MakeNumber(m, digits));
    if (everywhere) {
      m.PutRegister(quelbrim::QA, MakeNumber(m, digits));
      for (int q = 0; q < 2; ++q) {
        quelbrim::Datum& d = m.Qstore(q);
        (void)m.engine().Farr(d.Num);
        d.Sort = 'a';
        d.Num = MakeNumber(m, digits);
      }
    }
    Refresh();
  }
  // An empty line (or `line`): every view rebuilt, then everything painted.
  void Refresh(const char* line = "") {
    form.EditWidget(Edit::CmdLin)->setText(line);
    form.logic().CmdEnterClick();
    WaitIdle(form);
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

// `nop` with numbers of the given size on the stack (2), in QA and QM and in
// Q0 and Q1: from Enter to the line's end, the views refreshed and the whole
// window repainted.
void BM_NopWithLongNumbersEverywhere(benchmark::State& state) {
  BigWindow window(static_cast<int32_t>(state.range(0)), true);
  for (auto _ : state) window.Refresh("nop");
  state.SetLabel("6 numbers of " + std::to_string(state.range(0)) + " digits");
}
BENCHMARK(BM_NopWithLongNumbersEverywhere)->Arg(1'000)->Arg(1'000'000)->Arg(99'999'999)
    ->Unit(benchmark::kMillisecond);

// How long a running line takes to end after Stop: the line runs for
// 150 ms, then Stop; the time from Stop to the window being idle again.
void BM_StopTakes(benchmark::State& state, const char* setup, const char* line) {
  SilentHost host;
  MainForm form(&host);
  form.show();
  (void)QTest::qWaitForWindowExposed(&form);
  for (auto _ : state) {
    form.EditWidget(Edit::CmdLin)->setText(setup);
    form.logic().CmdEnterClick();
    WaitIdle(form);
    form.EditWidget(Edit::CmdLin)->setText(line);
    form.logic().CmdEnterClick();
    QElapsedTimer running;
    running.start();
    while (running.elapsed() < 150) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    if (!form.logic().Busy()) {
      state.SkipWithError("the line ended before Stop");
      break;
    }
    auto start = std::chrono::steady_clock::now();
    form.logic().CmdEnterClick();  // Stop
    WaitIdle(form);
    std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
    state.SetIterationTime(took.count());
  }
}
BENCHMARK_CAPTURE(BM_StopTakes, for_loop, "", "0 (add) 1 100000000 for")
    ->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK_CAPTURE(BM_StopTakes, power_of_3, "", "3 60000000 pow")
    ->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK_CAPTURE(BM_StopTakes, base_change, "3 20000000 pow", "16 bas")
    ->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK_CAPTURE(BM_StopTakes, square_root, "3 20000000 pow", "srt")
    ->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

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
