// MainForm: the calculator's one window, built with Qt Widgets.
//
// It owns the Console and the Machine, creates the controls at their fixed
// places, carries the window logic (ui/logic/window_logic.h) by implementing
// its widget operations, and turns Qt's events into the logic's event
// handlers. The palette is painted on the window surface itself. Lines run
// on the logic's own thread; what that thread hands back comes through the
// event loop (FrontThread::Post). Esc stops a running line, Ctrl+O and a
// file dropped on the window run a script, and closing the window stops a
// running line first.
//
//   QApplication app(argc, argv);
//   quelbrim::ui::MainForm form;
//   form.show();
//   return app.exec();
#pragma once

#include <QElapsedTimer>
#include <QTimer>
#include <QWidget>

#include <memory>

#include "app/line_runner.h"

#include "console/console.h"
#include "rpn/machine.h"
#include "ui/logic/window_logic.h"
#include "ui/logic/window_ops.h"
#include "ui/qt/form_host.h"

class QLabel;
class QPushButton;
class QRadioButton;
class QToolButton;

namespace quelbrim::ui {

class EditBox;
class HistorySpin;
class LineView;

class MainForm : public QWidget, private WindowOps, private FrontThread {
  Q_OBJECT

 public:
  // `host` shows the boxes and ends the program; null means the real
  // QMessageBox and event loop. The host is not owned.
  explicit MainForm(FormHost* host = nullptr, QWidget* parent = nullptr);
  ~MainForm() override;

  WindowLogic& logic() { return *logic_; }
  Machine& machine() { return machine_; }
  Console& console() { return console_; }
  LineView* View(Memo memo) const;
  EditBox* EditWidget(Edit edit) const;
  QLabel* LabelWidget(Label label) const;

  // The band of the window surface the palette is painted in.
  static QRect PaletteBand();
  // The label beside the Enter button that shows how long a line runs.
  QLabel* RunLabel() const { return run_lbl_; }

 protected:
  bool event(QEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void paintEvent(QPaintEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dropEvent(QDropEvent* event) override;

 private:
  void CreateControls();
  void CreateModeBox();
  void SetTabOrder();
  void Connect();
  void ConnectEdit(EditBox* box, Edit edit);
  void AddShortcuts();
  void RunScriptFile(const QString& path);
  // Keeps the whole window on the screen's available area, shrinking it
  // where the screen is too small for it (at the first show); FitSize only
  // shrinks it (at every activation's resize), leaving it where the user
  // put it.
  void KeepOnScreen();
  void FitSize();
  void ShowRunTime();
  void SetRunningLook(bool running);

  // --- FrontThread ---
  void Post(std::function<void()> task) override;

  // --- WindowOps ---
  void SetCaption(std::string_view text) override;
  void SetSize(int width, int height) override;
  void DrawText(int x, int y, std::string_view text, Ink ink) override;
  void RepaintPalette() override;
  std::string EditText(Edit edit) override;
  void SetEditText(Edit edit, std::string_view text) override;
  void SetEditEnabled(Edit edit, bool enabled) override;
  void FocusEdit(Edit edit) override;
  void SetEditCaret(Edit edit, int position) override;
  char32_t ForeignCharacter(Edit edit) override;
  int MemoLineCount(Memo memo) override;
  std::string MemoLine(Memo memo, int index) override;
  void SetMemoLine(Memo memo, int index, std::string text) override;
  void AddMemoLine(Memo memo, std::string text) override;
  void SetMemoLine(Memo memo, int index, LineSourcePtr line) override;
  void AddMemoLine(Memo memo, LineSourcePtr line) override;
  void DeleteMemoLine(Memo memo, int index) override;
  void ClearMemo(Memo memo) override;
  void ScrollMemoUp(Memo memo, int lines) override;
  void ScrollMemoHome(Memo memo) override;
  void ScrollMemoToEnd(Memo memo) override;
  void SetLabel(Label label, std::string_view caption) override;
  int SpinValue() override;
  void SetSpinValue(int value) override;
  bool ImmKeySelected() override;
  void ShowMessage(std::string_view text) override;
  void ShowError(std::string_view text) override;
  bool AskLine(std::string_view prompt, std::string& line) override;
  void SetRunning(bool running) override;
  void Quit() override;

  Console console_;
  Machine machine_;
  std::unique_ptr<QtFormHost> own_host_;
  FormHost* host_;

  QLabel* label1_ = nullptr;
  QLabel* label2_ = nullptr;
  QLabel* label3_ = nullptr;
  QLabel* label4_ = nullptr;
  QLabel* label5_ = nullptr;
  QLabel* label6_ = nullptr;
  QLabel* base_lbl_ = nullptr;
  QToolButton* imm_bksp_ = nullptr;
  EditBox* cmd_lin_ = nullptr;
  QPushButton* cmd_enter_ = nullptr;
  LineView* stack_ = nullptr;
  LineView* reg_memo_ = nullptr;
  QPushButton* cmd_clear_ = nullptr;
  LineView* console_memo_ = nullptr;
  QLabel* static_text1_ = nullptr;
  QLabel* static_text2_ = nullptr;
  QPushButton* imm_enter_ = nullptr;
  QPushButton* cmd_last_ = nullptr;
  HistorySpin* cmd_history_ = nullptr;
  QLabel* static_text3_ = nullptr;
  EditBox* imm_lin_ = nullptr;
  QWidget* group_box1_ = nullptr;
  QRadioButton* not_imm_ = nullptr;
  QRadioButton* imm_key_ = nullptr;
  LineView* rich_edit1_ = nullptr;
  QPushButton* help_button_ = nullptr;
  QLabel* run_lbl_ = nullptr;
  QElapsedTimer run_clock_;
  QTimer run_timer_;

  std::unique_ptr<WindowLogic> logic_;
  class QPainter* painter_ = nullptr;  // set while FormPaint draws
  bool painted_ = false;
  bool centred_ = false;
  bool pressed_ = false;
};

}  // namespace quelbrim::ui
