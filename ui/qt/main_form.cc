// The window's controls and events. Its widget operations are in
// main_form_ops.cc.
#include "ui/qt/main_form.h"

#include <QCloseEvent>
#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QShortcut>
#include <QToolButton>

#include <algorithm>

#include "app/progress_text.h"
#include "commands/command_table.h"
#include "ui/logic/texts.h"
#include "ui/qt/app_icon.h"
#include "ui/qt/controls.h"
#include "ui/qt/line_view.h"

namespace quelbrim::ui {
namespace {

// Builds the calculator's window at fixed pixel places and passes what happens in it on to a
// WindowLogic, which acts on the widgets through the operations the form itself implements. The
// constructor's order matters: controls first, then the logic, then the connections that capture
// the logic's pointer. Signals, shortcuts, dropped files and mouse events on the bare surface all
// end in calls on logic_. The palette has no widget: paintEvent lends its painter through painter_
// while the logic draws. Work posted from the line's thread is queued to the event loop, and a
// timer refreshes the running time.
template <typename W>
W* Place(W* widget, const char* name, int left, int top, int width, int height) {
  widget->setObjectName(name);
  widget->setGeometry(left, top, width, height);
  return widget;
}

QLabel* MakeLabel(QWidget* parent, const char* name, int left, int top, int width,
                  int height, const char* caption) {
  auto* label = Place(new QLabel(caption, parent), name, left, top, width, height);
  // Plain text stops QLabel from guessing whether a caption is rich text, so one with markup
  // characters shows literally.
  label->setTextFormat(Qt::PlainText);
  label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  return label;
}

// A label sizes itself to its caption in the window font.
void AutoSize(QLabel* label) {
  // Uses the label's own font, inherited from the form, so the form's font must be set first. The
  // size given at creation is replaced.
  QFontMetrics metrics(label->font());
  label->resize(metrics.horizontalAdvance(label->text()), metrics.height());
}

QPushButton* MakeButton(QWidget* parent, const char* name, int left, int top,
                        int width, int height, const char* caption, const char* hint) {
  auto* button = Place(new QPushButton(caption, parent), name, left, top, width, height);
  button->setToolTip(hint);
  button->setAutoDefault(false);
  return button;
}

LineView* MakeMemo(QWidget* parent, const char* name, int left, int top, int width,
                   int height, const char* hint) {
  auto* memo = Place(new LineView(parent), name, left, top, width, height);
  // A null hint leaves the view without a tool tip, as for RichEdit1.
  if (hint != nullptr) memo->setToolTip(hint);
  // With the bars permanently on, the viewport keeps its size when lines grow or are added. Views
  // that want no vertical bar turn it off after this call.
  memo->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  memo->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  return memo;
}

// N is deduced from the array, so design texts of different lengths share this one function.
template <std::size_t N>
void AddLines(LineView* memo, const std::array<std::string_view, N>& lines) {
  for (std::string_view line : lines) memo->AddLine(std::string(line));
}

}  // namespace

// console_ is declared before machine_, so it is already constructed when the machine receives it.
MainForm::MainForm(FormHost* host, QWidget* parent)
    : QWidget(parent), machine_(console_, CommandTable()) {
  // Without a host the form makes a QtFormHost and owns it through own_host_. A host passed in is
  // kept only as a raw pointer, so the caller must keep it alive as long as the form.
  if (host == nullptr) {
    own_host_ = std::make_unique<QtFormHost>();
    host = own_host_.get();
  }
  host_ = host;
  setObjectName("Form1");
  setWindowTitle(QString::fromLatin1(kDesignCaption.data(), kDesignCaption.size()));
  setGeometry(kDesignLeft, kDesignTop, kDesignWidth, kDesignHeight);
  // Set before CreateControls, because the labels are measured in the font they inherit from the
  // form.
  setFont(WindowFont());
  setCursor(Qt::ArrowCursor);
  // Without tracking, Qt reports moves only while a button is down, and the palette's hover state
  // would not follow the pointer.
  setMouseTracking(true);
  setWindowIcon(AppIcon());
  setAcceptDrops(true);
  CreateControls();
  SetTabOrder();
  // WindowOps and FrontThread are private bases, so the conversion is allowed here but not inside
  // make_unique. Naming the references first lets them be passed through it.
  WindowOps& ops = *this;
  FrontThread& front = *this;
  logic_ = std::make_unique<WindowLogic>(machine_, ops, front);
  Connect();
  AddShortcuts();
  // Sets the period only; the timer is not started here.
  run_timer_.setInterval(100);
  connect(&run_timer_, &QTimer::timeout, this, [this] { ShowRunTime(); });
}

// Members go in reverse order of declaration, so logic_ is destroyed while the machine and console
// it works on still exist.
MainForm::~MainForm() = default;

QRect MainForm::PaletteBand() {
  return {Palette::kBandLeft, Palette::kBandTop, Palette::kBandWidth, Palette::kBandHeight};
}

void MainForm::CreateControls() {
  label1_ = MakeLabel(this, "Label1", 8, 48, 35, 11, "Stack");
  label2_ = MakeLabel(this, "Label2", 8, 184, 63, 11, "Registers");
  label3_ = MakeLabel(this, "Label3", 8, 408, 84, 11, "Cmnd : PGen^");
  label4_ = MakeLabel(this, "Label4", 8, 424, 14, 11, "Sk");
  label5_ = MakeLabel(this, "Label5", 136, 424, 21, 11, "Aid");
  imm_bksp_ = Place(new QToolButton(this), "ImmBkSp", 680, 416, 49, 25);
  imm_bksp_->setText("BkSp");
  imm_bksp_->setToolTip("BackSpace one character");
  imm_bksp_->setAutoRaise(true);
  // Clicking BkSp must not take the keyboard focus away from the edit box being typed in.
  imm_bksp_->setFocusPolicy(Qt::NoFocus);
  label6_ = MakeLabel(this, "Label6", 424, 408, 98, 11, "Immediate Line");
  base_lbl_ = MakeLabel(this, "BaseLbl", 376, 48, 49, 11, "BaseLbl");
  cmd_lin_ = Place(new EditBox(this), "CmdLin", 64, 24, 633, 19);
  cmd_lin_->setToolTip("Command Line");
  cmd_enter_ = MakeButton(this, "CmdEnter", 736, 32, 50, 25, "Enter", "Execute Command Line");
  stack_ = MakeMemo(this, "Stack", 8, 64, 777, 113, "Stack");
  AddLines(stack_, kStackDesignLines);
  reg_memo_ = MakeMemo(this, "RegMemo", 8, 200, 385, 201,
                       "Add, Subtract, Multiply, Divide. Remainder, Power, Q0..Q9");
  reg_memo_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  AddLines(reg_memo_, kRegMemoDesignLines);
  cmd_clear_ = MakeButton(this, "CmdClear", 8, 16, 50, 25, "Clear", "Clear Command Line");
  console_memo_ = MakeMemo(this, "Console", 400, 200, 385, 201, "Console");
  static_text1_ = MakeLabel(this, "StaticText1", 64, 8, 88, 15, "Command Line");
  static_text2_ = MakeLabel(this, "StaticText2", 400, 184, 53, 15, "Console");
  imm_enter_ = MakeButton(this, "ImmEnter", 736, 416, 50, 25, "Enter", "Execute");
  cmd_last_ = MakeButton(this, "CmdLast", 736, 4, 50, 25, "Last", "Last Command Line");
  cmd_history_ = Place(new HistorySpin(this), "CmdHistory", 698, 20, 33, 28);
  cmd_history_->setRange(-999, 999);
  cmd_history_->setValue(0);
  cmd_history_->setToolTip("History");
  static_text3_ = MakeLabel(this, "StaticText3", 680, 5, 53, 15, "History");
  imm_lin_ = Place(new EditBox(this), "ImmLin", 424, 424, 249, 19);
  imm_lin_->setToolTip("Immediate Numbers");
  // Starts disabled to match the mode box, where NotImm is the button checked at first.
  imm_lin_->setEnabled(false);
  CreateModeBox();
  rich_edit1_ = MakeMemo(this, "RichEdit1", 8, 600, 777, 201, nullptr);
  rich_edit1_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  AddLines(rich_edit1_, kRichEditDesignLines);
  rich_edit1_->setVisible(false);
  help_button_ = MakeButton(this, "HelpButton", 384, 0, 25, 25, "?", "NoHelp Button");
  run_lbl_ = MakeLabel(this, "RunLbl", 430, 48, 302, 13, "");
  // Right-aligned, so the text grows to the left and its end stays put: 430 + 302 = 732, just
  // short of CmdEnter at 736.
  run_lbl_->setAlignment(Qt::AlignRight | Qt::AlignTop);
  // RunLbl is left out on purpose: its caption is empty at this point, so measuring it would
  // shrink it to no width.
  for (QLabel* label : {label1_, label2_, label3_, label4_, label5_, label6_, base_lbl_}) {
    AutoSize(label);
  }
  // Clicks and moves over a control belong to the control, not to the
  // window surface under it.
  for (QWidget* child : findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
    // Direct children are enough: an event ignored by a radio button reaches the group box and
    // stops there.
    child->setAttribute(Qt::WA_NoMousePropagation);
  }
}

// The radio buttons' places are relative to the box, so NotImm at (6, 8) lies at (350, 410) in the
// window. Sharing the box as parent also makes the two exclusive.
void MainForm::CreateModeBox() {
  auto* box = Place(new QGroupBox(this), "GroupBox1", 344, 402, 73, 41);
  group_box1_ = box;
  not_imm_ = Place(new QRadioButton("&CmdLin", box), "NotImm", 6, 8, 65, 17);
  not_imm_->setToolTip("Command Line");
  // Checked before Connect runs, so this first toggle does not call the logic.
  not_imm_->setChecked(true);
  imm_key_ = Place(new QRadioButton("&ImmLin", box), "ImmKey", 6, 23, 65, 17);
}

// Tab order: CmdLin, CmdHistory, CmdEnter, Stack, RegMemo, CmdClear,
// Console, ImmEnter, CmdLast, ImmLin, the mode box, HelpButton (the static
// texts take no focus, the hidden RichEdit1 is skipped).
void MainForm::SetTabOrder() {
  QWidget* order[] = {cmd_lin_,  cmd_history_, cmd_enter_, stack_,   reg_memo_,
                      cmd_clear_, console_memo_, imm_enter_, cmd_last_, imm_lin_,
                      not_imm_,  imm_key_,     rich_edit1_, help_button_};
  // Each call links one neighbouring pair: the 14 widgets take 13 calls, and the i + 1 bound keeps
  // the last pair inside the array.
  for (std::size_t i = 0; i + 1 < std::size(order); ++i) {
    setTabOrder(order[i], order[i + 1]);
  }
}

void MainForm::Connect() {
  // The lambdas keep this raw pointer, so logic_ must exist before Connect and must not be
  // replaced afterwards.
  WindowLogic* logic = logic_.get();
  connect(cmd_lin_, &QLineEdit::returnPressed, this, [logic] { logic->CmdLinKeyPress('\r'); });
  connect(imm_lin_, &QLineEdit::returnPressed, this, [logic] { logic->ImmLinKeyPress('\r'); });
  connect(cmd_enter_, &QPushButton::clicked, this, [logic] { logic->CmdEnterClick(); });
  connect(cmd_clear_, &QPushButton::clicked, this, [logic] { logic->CmdClearClick(); });
  connect(cmd_last_, &QPushButton::clicked, this, [logic] { logic->CmdLastClick(); });
  connect(cmd_history_, &HistorySpin::Changed, this, [logic] { logic->CmdHistoryChange(); });
  connect(imm_enter_, &QPushButton::clicked, this, [logic] { logic->ImmEnterClick(); });
  connect(imm_bksp_, &QToolButton::clicked, this, [logic] { logic->ImmBkSpClick(); });
  connect(help_button_, &QPushButton::clicked, this, [logic] { logic->HelpButtonClick(); });
  // A change of mode toggles both buttons, one off and one on. Testing `on` makes it a single
  // call, for the button that was chosen.
  connect(not_imm_, &QRadioButton::toggled, this, [logic](bool on) {
    if (on) logic->NotImmClick();
  });
  connect(imm_key_, &QRadioButton::toggled, this, [logic](bool on) {
    if (on) logic->ImmKeyClick();
  });
  connect(cmd_history_, &HistorySpin::Picked, this, [logic] { logic->CmdHistoryPicked(); });
  connect(cmd_lin_, &EditBox::HistoryKey, this,
          [logic](bool older) { logic->CmdLinHistoryKey(older); });
  ConnectEdit(cmd_lin_, Edit::CmdLin);
  ConnectEdit(imm_lin_, Edit::ImmLin);
}

// The logic takes 8-bit lines, and toLatin1 cannot keep characters outside Latin-1. The foreign
// character is therefore looked for in the original QStrings, joined by spaces, and handed over
// beside the converted lines.
void MainForm::ConnectEdit(EditBox* box, Edit edit) {
  connect(box, &EditBox::LinesPasted, this, [this, edit](const QStringList& pieces) {
    std::vector<std::string> lines;
    for (const QString& piece : pieces) lines.push_back(piece.toLatin1().toStdString());
    logic_->PasteLines(edit, lines, FirstForeignCharacter(pieces.join(QChar(' '))));
  });
}

// Esc stops a running line wherever the focus is in the window; Ctrl+O
// chooses a script to run.
void MainForm::AddShortcuts() {
  auto* escape = new QShortcut(QKeySequence(Qt::Key_Escape), this);
  escape->setContext(Qt::WindowShortcut);
  connect(escape, &QShortcut::activated, this, [this] { logic_->EscapePressed(); });
  auto* open = new QShortcut(QKeySequence::Open, this);
  open->setContext(Qt::WindowShortcut);
  connect(open, &QShortcut::activated, this, [this] {
    QString path = host_->ChooseScript(this);
    // An empty path means no file was chosen, and nothing runs.
    if (!path.isEmpty()) RunScriptFile(path);
  });
}

// SCR opens the file by the bytes of its name.
void MainForm::RunScriptFile(const QString& path) {
  // Both byte arrays are named locals because the views passed below point into them and are valid
  // only until this function returns.
  QByteArray name = QFile::encodeName(path);
  QByteArray here = QFile::encodeName(QDir::currentPath());
  logic_->RunScript(std::string_view(name.constData(), static_cast<std::size_t>(name.size())),
                    std::string_view(here.constData(), static_cast<std::size_t>(here.size())));
}

void MainForm::Post(std::function<void()> task) {
  // A queued call runs later in the form's own thread, even when posted from that thread, so the
  // caller returns before the task has run. Tasks still waiting when the form is destroyed are
  // dropped.
  QMetaObject::invokeMethod(this, std::move(task), Qt::QueuedConnection);
}

void MainForm::ShowRunTime() {
  // A tick that arrives after the line has ended must not put the running look back.
  if (!logic_->Busy()) return;
  logic_->WhileRunning();
  SetRunningLook(true);
  double seconds = static_cast<double>(run_clock_.elapsed()) / 1000.0;
  // The progress is atomic: reading it does not touch the running machine.
  const std::string progress = ProgressSuffix(machine_.engine().progress());
  // Milliseconds become seconds with one decimal: 12345 ms gives "running 12.3 s", followed by the
  // progress suffix.
  run_lbl_->setText(QStringLiteral("running %1 s").arg(seconds, 0, 'f', 1) + QString::fromStdString(progress));
}


// --- Events ---

bool MainForm::event(QEvent* event) {
  if (event->type() == QEvent::WindowActivate) logic_->FormActivate();
  return QWidget::event(event);
}

// The first show centres the window at its design size and counts as its
// first activation, whether or not the desktop activates it.
void MainForm::showEvent(QShowEvent* event) {
  // Only the first show of a top-level window enters here; a form embedded in a parent is neither
  // centred nor activated by this path.
  if (!centred_ && isWindow()) {
    centred_ = true;
    if (QScreen* screen = this->screen()) {
      QRect frame = frameGeometry();
      frame.moveCenter(screen->availableGeometry().center());
      move(frame.topLeft());
    }
    logic_->FormActivate();
    // Follows FormActivate because activation can resize the window, which may push it past the
    // screen's edge.
    KeepOnScreen();
    // The desktop tells the frame's size only once the window is mapped.
    QTimer::singleShot(0, this, [this] { KeepOnScreen(); });
  }
  QWidget::showEvent(event);
}

// The size the screen's available area allows, the frame included.
void MainForm::FitSize() {
  QScreen* screen = isWindow() ? this->screen() : nullptr;
  if (screen == nullptr) return;
  const QRect area = screen->availableGeometry();
  const QRect frame = frameGeometry();
  const QRect inner = geometry();
  // resize takes the inner size but the limit applies to the frame, so the frame's margins are
  // subtracted first. With an area 1280 wide and a frame 8 wider than the inside, the inside may
  // be at most 1272.
  int width = std::min(inner.width(), area.width() - (frame.width() - inner.width()));
  int height = std::min(inner.height(), area.height() - (frame.height() - inner.height()));
  if (width != inner.width() || height != inner.height()) resize(width, height);
}

void MainForm::KeepOnScreen() {
  // Shrinking comes first, so that the position below is worked out from the frame's final size.
  FitSize();
  QScreen* screen = isWindow() ? this->screen() : nullptr;
  if (screen == nullptr) return;
  const QRect area = screen->availableGeometry();
  const QRect frame = frameGeometry();
  // QRect::right() is left + width - 1, hence the + 1. On an area from 0 to 1919, a frame 800 wide
  // can start at 1120 at most. If the frame is wider than the area, the inner max keeps clamp's
  // bounds in order and pins the left edge.
  int x = std::clamp(frame.x(), area.left(), std::max(area.left(), area.right() + 1 - frame.width()));
  int y = std::clamp(frame.y(), area.top(), std::max(area.top(), area.bottom() + 1 - frame.height()));
  if (x != frame.x() || y != frame.y()) move(x, y);
}

// Closing the window stops a running line and waits for it; no box of the
// line's is shown any more.
void MainForm::closeEvent(QCloseEvent* event) {
  if (logic_->Busy()) logic_->Shutdown();
  QWidget::closeEvent(event);
}

void MainForm::dragEnterEvent(QDragEnterEvent* event) {
  const QMimeData* mime = event->mimeData();
  // Qt delivers a drop only if the drag was accepted, so this test must match the one in
  // dropEvent: only the first URL counts, and it must be a local file.
  if (mime->hasUrls() && !mime->urls().isEmpty() && mime->urls().front().isLocalFile()) {
    event->acceptProposedAction();
  }
}

// A dropped file runs as a script: the first one, if several are dropped.
void MainForm::dropEvent(QDropEvent* event) {
  const QMimeData* mime = event->mimeData();
  if (!mime->hasUrls() || mime->urls().isEmpty() || !mime->urls().front().isLocalFile()) return;
  event->acceptProposedAction();
  RunScriptFile(mime->urls().front().toLocalFile());
}

// The palette's Live flags are recomputed at each paint of its band only;
// paints of the surface under a control (a label whose caption changed, an
// edit box being typed into) leave them as they were.
void MainForm::paintEvent(QPaintEvent* event) {
  // The first paint always goes through, whatever its region; later ones must touch the band.
  if (painted_ && !event->region().intersects(PaletteBand())) return;
  QPainter painter(this);
  painter.setFont(font());
  // Points at a local, so it is valid only during FormPaint and is cleared before the painter goes
  // out of scope.
  painter_ = &painter;
  logic_->FormPaint();
  painter_ = nullptr;
  painted_ = true;
}

void MainForm::mouseMoveEvent(QMouseEvent* event) {
  QPoint at = event->position().toPoint();
  logic_->FormMouseMove(at.x(), at.y());
}

// A click is a press and a release of the left button on the surface; the
// press also brings the hover state to the pressed point.
void MainForm::mousePressEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return;
  QPoint at = event->position().toPoint();
  logic_->FormMouseMove(at.x(), at.y());
  // Remembers that the press began on the surface, so that a release without one does not count as
  // a click.
  pressed_ = true;
}

void MainForm::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton || !pressed_) return;
  // Cleared before the position is tested, so a release outside the window also ends the press. Qt
  // still delivers that release here, since the pressed widget holds the mouse.
  pressed_ = false;
  if (rect().contains(event->position().toPoint())) logic_->FormClick();
}

LineView* MainForm::View(Memo memo) const {
  switch (memo) {
    case Memo::Stack: return stack_;
    case Memo::RegMemo: return reg_memo_;
    case Memo::Console: return console_memo_;
    case Memo::RichEdit1: return rich_edit1_;
  }
  // Reached only by a value outside the enumeration; the switch has no default, so a compiler can
  // warn when a new Memo is not handled.
  return stack_;
}

EditBox* MainForm::EditWidget(Edit edit) const {
  // Everything other than CmdLin maps to the immediate line, so a third Edit value would need its
  // own case here.
  return edit == Edit::CmdLin ? cmd_lin_ : imm_lin_;
}

// Covers only the labels named in the Label enumeration; the other captions cannot be reached
// through it.
QLabel* MainForm::LabelWidget(Label label) const {
  switch (label) {
    case Label::Label1: return label1_;
    case Label::Label3: return label3_;
    case Label::Label4: return label4_;
    case Label::Label5: return label5_;
    case Label::BaseLbl: return base_lbl_;
  }
  return label1_;
}

}  // namespace quelbrim::ui
