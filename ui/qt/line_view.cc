/*
 * Shows a list of text lines on a grid of equal cells, with scroll bars that count whole lines and
 * characters instead of pixels. An entry holds either its text or a source that is asked for
 * slices, so a paint fetches just the columns in view. Every change to the list ends in Changed,
 * which keeps the widest width, drops the selection and puts off the scroll bar ranges to the
 * event loop. Code that needs the ranges sooner checks bars_stale_ and calls UpdateBars first.
 */
#include "ui/qt/line_view.h"

#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QTimer>

#include <algorithm>
#include <cstring>

namespace quelbrim::ui {
namespace {

constexpr int kTabWidth = 8;
constexpr int kLeftMargin = 2;
constexpr int kTopMargin = 1;
// The most characters of a source line kept for drawing it later.
constexpr std::size_t kKeptMost = std::size_t{1} << 16;

// The cast matters where char is signed: Latin-1 letters above 127 would be negative there and
// pass for control characters.
bool NeedsExpanding(const std::string& text) {
  return std::any_of(text.begin(), text.end(),
                     [](char c) { return static_cast<unsigned char>(c) < 32; });
}

// Makes one character per screen column, so that a column is also an index into the result. In
// "ab\tc" the tab finds 2 columns filled and adds 6 blanks, putting c at column 8; a tab already
// at a multiple of 8 adds a full 8. Other control characters become one blank each.
std::string Expanded(const std::string& text) {
  std::string shown;
  shown.reserve(text.size() + kTabWidth);
  for (char c : text) {
    if (c == '\t') {
      shown.append(kTabWidth - shown.size() % kTabWidth, ' ');
    } else {
      shown.push_back(static_cast<unsigned char>(c) < 32 ? ' ' : c);
    }
  }
  return shown;
}

}  // namespace

LineView::LineView(QWidget* parent) : QAbstractScrollArea(parent) {
  setFocusPolicy(Qt::StrongFocus);
  viewport()->setCursor(Qt::IBeamCursor);
  horizontalScrollBar()->setSingleStep(1);
  verticalScrollBar()->setSingleStep(1);
  UpdateMetrics();
}

// The expanded copy is made before `text` is moved away, and only for lines that need it. The
// original is kept beside it because Line gives it back unchanged.
LineView::Entry LineView::MakeEntry(std::string text) {
  Entry entry;
  if (NeedsExpanding(text)) entry.shown = Expanded(text);
  entry.text = std::move(text);
  return entry;
}

LineView::Entry LineView::MakeEntry(LineSourcePtr source) {
  Entry entry;
  // Read before the pointer is moved from. Slice and Line rely on this stored length and do not
  // ask the source again.
  entry.length = source->Length();
  entry.source = std::move(source);
  return entry;
}

// Returns up to `count` characters starting at column `from`, fewer at the end of the line and
// none past it. A source that is readable is asked, and a short enough answer is remembered; while
// it is unreadable, the remembered part stands in, so a repaint still has something to show.
std::string LineView::Entry::Slice(std::size_t from, std::size_t count) const {
  if (!source) {
    const std::string& shown_text = Display();
    if (from >= shown_text.size()) return {};
    return shown_text.substr(from, count);
  }
  if (from >= length) return {};
  count = std::min(count, length - from);
  if (source->Readable()) {
    std::string slice = source->Slice(from, count);
    if (slice.size() <= kKeptMost) {  // a paint's slice, not a copy's
      kept = slice;
      kept_from = from;
    }
    return slice;
  }
  // What was kept, blanks around it.
  std::string out(count, ' ');
  // The overlap of the wanted and the kept range. With columns 10 to 29 kept and 10 wanted from
  // column 5, lo is 10 and hi 15: five blanks, then the first five kept characters. Without an
  // overlap lo is not below hi and all stays blank.
  std::size_t lo = std::max(from, kept_from);
  std::size_t hi = std::min(from + count, kept_from + kept.size());
  for (std::size_t i = lo; i < hi; ++i) out[i - from] = kept[i - kept_from];
  return out;
}

// --- Lines ---

std::string LineView::Line(int index) const {
  // The index is not checked here, unlike in Put and DeleteLine: it must be from 0 to LineCount()
  // - 1.
  const Entry& entry = lines_[index];
  return entry.source ? entry.Slice(0, entry.length) : entry.text;
}

// An index out of range is ignored. The old width is taken before the entry is overwritten, since
// Changed needs both widths.
void LineView::Put(int index, Entry entry) {
  if (index < 0 || index >= LineCount()) return;
  std::size_t old_width = lines_[index].Width();
  lines_[index] = std::move(entry);
  Changed(old_width, lines_[index].Width());
}

void LineView::SetLine(int index, std::string text) { Put(index, MakeEntry(std::move(text))); }

void LineView::SetLine(int index, LineSourcePtr source) { Put(index, MakeEntry(std::move(source))); }

void LineView::AddLine(std::string text) {
  lines_.push_back(MakeEntry(std::move(text)));
  Changed(0, lines_.back().Width());
}

void LineView::AddLine(LineSourcePtr source) {
  lines_.push_back(MakeEntry(std::move(source)));
  Changed(0, lines_.back().Width());
}

void LineView::DeleteLine(int index) {
  if (index < 0 || index >= LineCount()) return;
  std::size_t old_width = lines_[index].Width();
  lines_.erase(lines_.begin() + index);
  Changed(old_width, 0);
}

void LineView::Clear() {
  lines_.clear();
  widest_ = 0;
  widest_stale_ = false;
  Changed(0, 0);
}

// Keeps widest_ without scanning on each change. With a widest of 80, adding a line of 90 sets 90
// at once; replacing an 80 by a 50 only marks the value stale, as another line may be 80 wide too,
// and Widest scans when next asked. The selection goes because its line numbers and columns may no
// longer fit the list.
void LineView::Changed(std::size_t removed_width, std::size_t added_width) {
  if (added_width >= widest_) {
    widest_ = added_width;
  } else if (removed_width >= widest_) {
    widest_stale_ = true;
  }
  has_selection_ = false;
  selecting_ = false;
  ScheduleBars();
  viewport()->update();
}

std::size_t LineView::Widest() {
  if (widest_stale_) {
    widest_ = 0;
    for (const Entry& e : lines_) widest_ = std::max(widest_, e.Width());
    widest_stale_ = false;
  }
  return widest_;
}

// --- Scroll bars ---

// A batch of changes (a whole view rebuilt) sets the ranges once.
void LineView::ScheduleBars() {
  // Two flags, as they end at different times: a paint or scroll may refresh the ranges before the
  // timer fires, and the pending timer must still not be started twice.
  bars_stale_ = true;
  if (bars_scheduled_) return;
  bars_scheduled_ = true;
  QTimer::singleShot(0, this, [this] {
    bars_scheduled_ = false;
    UpdateBars();
  });
}

void LineView::UpdateBars() {
  bars_stale_ = false;
  int lines = VisibleLines();
  int columns = VisibleColumns();
  QScrollBar* v = verticalScrollBar();
  v->setPageStep(lines);
  // The highest value puts the last line at the bottom: 100 lines with 16 in view give 84.
  v->setRange(0, std::max(0, LineCount() - lines));
  QScrollBar* h = horizontalScrollBar();
  h->setPageStep(columns);
  auto widest = static_cast<long long>(Widest());
  // One column more than the text needs: a widest line of 100 with 40 columns in view scrolls to
  // 61, leaving a blank column after the last character. The sum is done in long long and capped,
  // because the bar takes an int.
  long long last = std::max(0LL, widest - columns + 1);
  h->setRange(0, static_cast<int>(std::min<long long>(last, INT32_MAX)));
}

void LineView::ScrollUp(int lines) {
  if (bars_stale_) UpdateBars();
  verticalScrollBar()->setValue(verticalScrollBar()->value() - lines);
}

void LineView::ScrollHome() {
  if (bars_stale_) UpdateBars();
  verticalScrollBar()->setValue(0);
  horizontalScrollBar()->setValue(0);
}

void LineView::ScrollToEnd() {
  // setValue clamps to the current range, so with a stale one the view would stop short of lines
  // just added.
  if (bars_stale_) UpdateBars();
  verticalScrollBar()->setValue(verticalScrollBar()->maximum());
  horizontalScrollBar()->setValue(0);
}

int LineView::FirstVisibleLine() {
  if (bars_stale_) UpdateBars();
  return verticalScrollBar()->value();
}

int LineView::FirstVisibleColumn() {
  if (bars_stale_) UpdateBars();
  return horizontalScrollBar()->value();
}

int LineView::VisibleLines() const {
  // Counts whole lines only, and at least one, so that the page step is never 0 in a tiny
  // viewport.
  return std::max(1, (viewport()->height() - kTopMargin) / pitch_);
}

int LineView::VisibleColumns() const {
  return std::max(1, static_cast<int>((viewport()->width() - kLeftMargin) / char_width_));
}

void LineView::scrollContentsBy(int, int) { viewport()->update(); }

void LineView::resizeEvent(QResizeEvent* event) {
  QAbstractScrollArea::resizeEvent(event);
  UpdateBars();
}

void LineView::changeEvent(QEvent* event) {
  if (event->type() == QEvent::FontChange) {
    // Metrics come first, because the bars are computed from the new pitch and character width.
    UpdateMetrics();
    UpdateBars();
  }
  QAbstractScrollArea::changeEvent(event);
}

// A pitch of the font's pixel size keeps eleven-pixel lines for the
// window's font, so the register view shows all sixteen lines.
void LineView::UpdateMetrics() {
  QFontMetricsF exact(font());
  // Kept as a fraction, since a rounded width would add up to a visible shift far along a line.
  // The minimum of 1 also protects the divisions by it.
  char_width_ = std::max(1.0, exact.horizontalAdvance(QLatin1Char('0')));
  QFontMetrics metrics(font());
  // pixelSize() is -1 for a font set in points; the font's own height serves then.
  int size = font().pixelSize() > 0 ? font().pixelSize() : metrics.height();
  pitch_ = std::clamp(size, 1, metrics.height());
  // Leaves up to 2 pixels of the pitch below the baseline for descenders. With a pitch of 11, an
  // ascent of 10 and a descent of 3 the baseline is at min(10, 11 - 2) = 9.
  baseline_ = std::min(metrics.ascent(), pitch_ - std::min(metrics.descent(), 2));
}

// --- Painting ---

void LineView::paintEvent(QPaintEvent*) {
  if (bars_stale_) UpdateBars();
  QPainter painter(viewport());
  painter.setFont(font());
  painter.setPen(palette().color(QPalette::Text));
  int first_line = verticalScrollBar()->value();
  auto first_column = static_cast<std::size_t>(horizontalScrollBar()->value());
  // One column more than fits whole, and below one line more, so that those cut by the edge are
  // drawn too.
  auto columns = static_cast<std::size_t>(VisibleColumns()) + 1;
  int last_line = std::min(LineCount(), first_line + VisibleLines() + 1);
  for (int line = first_line; line < last_line; ++line) {
    int y = kTopMargin + (line - first_line) * pitch_;
    PaintLine(painter, line, y, first_column, columns);
  }
}

// Draws the visible slice in the normal colour, then paints the selected part over it. Columns are
// counted from the start of the line throughout; x_of and draw subtract `first` to reach the
// screen and the slice.
void LineView::PaintLine(QPainter& painter, int line, int y, std::size_t first,
                         std::size_t count) {
  const Entry& entry = lines_[line];
  const std::string text = entry.Slice(first, count);  // columns first.. in view
  std::size_t end = first + text.size();
  auto x_of = [&](std::size_t column) {
    return kLeftMargin + static_cast<double>(column - first) * char_width_;
  };
  auto draw = [&](std::size_t from, std::size_t to) {
    painter.drawText(QPointF(x_of(from), y + baseline_),
                     QString::fromLatin1(text.data() + (from - first),
                                         static_cast<qsizetype>(to - from)));
  };
  if (first < end) draw(first, end);
  if (!has_selection_) return;
  // The anchor may lie after the cursor when the drag went backwards, so the ends are put in order
  // first.
  Pos lo = std::min(anchor_, cursor_), hi = std::max(anchor_, cursor_);
  if (line < lo.line || line > hi.line) return;
  // The selection is cut to the slice: with columns 10 to 50 in view and 5 to 30 selected, 10 up
  // to 30 is highlighted. Lines between the two ends are selected over their full width.
  std::size_t from = std::max(first, line == lo.line ? lo.column : 0);
  std::size_t to = std::min(end, line == hi.line ? hi.column : entry.Width());
  if (from >= to) return;
  painter.fillRect(QRectF(x_of(from), y, static_cast<double>(to - from) * char_width_, pitch_),
                   palette().color(QPalette::Highlight));
  painter.save();
  painter.setPen(palette().color(QPalette::HighlightedText));
  draw(from, to);
  painter.restore();
}

// --- Selection and copying ---

LineView::Pos LineView::PosAt(QPoint point) {
  Pos pos;
  if (lines_.empty()) return pos;
  int row = (point.y() - kTopMargin) / pitch_;
  // Integer division rounds towards zero, so a point just above the text would give row 0; -1 lets
  // a drag reach the line above.
  if (point.y() < kTopMargin) row = -1;
  pos.line = std::clamp(FirstVisibleLine() + row, 0, LineCount() - 1);
  // Adding half a character picks the nearest gap between characters: with a width of 8, an offset
  // of 11 gives column 1 and an offset of 12 gives column 2.
  auto column = FirstVisibleColumn() +
                static_cast<long long>((point.x() - kLeftMargin + char_width_ / 2) / char_width_);
  if (point.x() < kLeftMargin) column = FirstVisibleColumn();
  pos.column = static_cast<std::size_t>(std::max(0LL, column));
  pos.column = std::min(pos.column, lines_[pos.line].Width());
  return pos;
}

QString LineView::SelectedText() const {
  if (!has_selection_) return {};
  Pos lo = std::min(anchor_, cursor_), hi = std::max(anchor_, cursor_);
  std::string out;
  for (int line = lo.line; line <= hi.line && line < LineCount(); ++line) {
    const Entry& entry = lines_[line];
    // A line made on demand that cannot be read now (a line runs) is not
    // copied in part: nothing is.
    if (entry.source && !entry.source->Readable()) return {};
    std::size_t width = entry.Width();
    std::size_t from = line == lo.line ? std::min(lo.column, width) : 0;
    std::size_t to = line == hi.line ? std::min(hi.column, width) : width;
    // Copies what is shown, so tabs come out as blanks. Line breaks go between lines, with none
    // after the last.
    out += entry.Slice(from, to - from);
    if (line != hi.line) out.push_back('\n');
  }
  return QString::fromLatin1(out.data(), static_cast<qsizetype>(out.size()));
}

void LineView::SelectAll() {
  if (lines_.empty()) return;
  anchor_ = Pos{};
  cursor_ = Pos{LineCount() - 1, lines_.back().Width()};
  has_selection_ = true;
  viewport()->update();
}

void LineView::CopySelection() const {
  if (!has_selection_) return;
  QString text = SelectedText();
  // An empty result, as from a source that cannot be read now, leaves the clipboard as it was.
  if (!text.isEmpty()) QApplication::clipboard()->setText(text);
}

void LineView::mousePressEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) {
    QAbstractScrollArea::mousePressEvent(event);
    return;
  }
  Pos pos = PosAt(event->position().toPoint());
  // A Shift click moves only the cursor end of an existing selection; other clicks start a new one
  // here.
  if (!(event->modifiers() & Qt::ShiftModifier) || !has_selection_) anchor_ = pos;
  cursor_ = pos;
  // True even though both ends are still equal; the release handler clears it if the mouse has not
  // moved to another position.
  has_selection_ = !lines_.empty();
  selecting_ = true;
  viewport()->update();
}

void LineView::mouseMoveEvent(QMouseEvent* event) {
  if (!selecting_) return;
  QPoint point = event->position().toPoint();
  // Dragging past an edge scrolls that way.
  if (point.y() < 0) verticalScrollBar()->triggerAction(QAbstractSlider::SliderSingleStepSub);
  if (point.y() > viewport()->height())
    verticalScrollBar()->triggerAction(QAbstractSlider::SliderSingleStepAdd);
  if (point.x() < 0) horizontalScrollBar()->triggerAction(QAbstractSlider::SliderSingleStepSub);
  if (point.x() > viewport()->width())
    horizontalScrollBar()->triggerAction(QAbstractSlider::SliderSingleStepAdd);
  // Taken after the scrolling above, so the selection reaches the line or column that has just
  // come into view.
  cursor_ = PosAt(point);
  viewport()->update();
}

void LineView::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton) selecting_ = false;
  // Pos is compared with < alone here: neither end before the other means they are equal, and a
  // plain click selects nothing.
  if (has_selection_ && !(anchor_ < cursor_) && !(cursor_ < anchor_)) has_selection_ = false;
  QAbstractScrollArea::mouseReleaseEvent(event);
}

void LineView::contextMenuEvent(QContextMenuEvent* event) {
  QMenu menu(this);
  QAction* copy = menu.addAction(tr("&Copy"), this, &LineView::CopySelection);
  copy->setEnabled(has_selection_);
  menu.addAction(tr("Select &All"), this, &LineView::SelectAll);
  menu.exec(event->globalPos());
}

void LineView::keyPressEvent(QKeyEvent* event) {
  if (event->matches(QKeySequence::Copy)) {
    CopySelection();
    return;
  }
  if (event->matches(QKeySequence::SelectAll)) {
    SelectAll();
    return;
  }
  QScrollBar* v = verticalScrollBar();
  QScrollBar* h = horizontalScrollBar();
  // Home and End move along the line only; with Ctrl they also go to the first or last line.
  bool control = event->modifiers() & Qt::ControlModifier;
  switch (event->key()) {
    case Qt::Key_Up: v->triggerAction(QAbstractSlider::SliderSingleStepSub); break;
    case Qt::Key_Down: v->triggerAction(QAbstractSlider::SliderSingleStepAdd); break;
    case Qt::Key_PageUp: v->triggerAction(QAbstractSlider::SliderPageStepSub); break;
    case Qt::Key_PageDown: v->triggerAction(QAbstractSlider::SliderPageStepAdd); break;
    case Qt::Key_Left: h->triggerAction(QAbstractSlider::SliderSingleStepSub); break;
    case Qt::Key_Right: h->triggerAction(QAbstractSlider::SliderSingleStepAdd); break;
    case Qt::Key_Home:
      h->setValue(0);
      if (control) v->setValue(0);
      break;
    case Qt::Key_End:
      h->setValue(h->maximum());
      if (control) v->setValue(v->maximum());
      break;
    default:
      QAbstractScrollArea::keyPressEvent(event);
  }
}

}  // namespace quelbrim::ui
