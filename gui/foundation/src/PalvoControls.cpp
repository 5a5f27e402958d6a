/*
 * Provides a set of small Qt widgets: parent-docked panels, borders, an edit with placeholder
 * text, a cell grid, a volume slider, a length-limited editor and an ellipsis label. Docking works
 * by filtering the parent's resize events, and the border widgets build on it. The placeholder is
 * a second line edit lying beside the real one under the same parent, so visibility, position and
 * enabled state have to be carried over by hand. In the length-limited editor, keys, input methods
 * and pastes go through one length count before they reach the base class. Setters store their
 * value and request a repaint or new placement, and painting works from the stored state.
 */
#include "quarv/PalvoControls.h"

#include <QApplication>
#include <QClipboard>
#include <QCloseEvent>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QLinearGradient>
#include <QMimeData>
#include <QPainter>
#include <QStyleOptionSlider>
#include <QTextCursor>
#include <QWindowStateChangeEvent>
#include <cmath>

#include "quarv/QuarvErrors.h"

namespace quarv {

// ---- TAlignedWidget ----

TAlignedWidget::TAlignedWidget(QWidget* parent) : QWidget(parent) { Watch(); }

void TAlignedWidget::SetAlign(TControlAlign align) {
  m_align = align;
  Realign();
}

// Moves the event filter from the old parent to the current one. It has to run after each change
// of parent, or Realign would keep answering the resizes of a widget this one has left.
void TAlignedWidget::Watch() {
  if (m_watched == parentWidget()) return;
  if (m_watched) m_watched->removeEventFilter(this);
  m_watched = parentWidget();
  if (m_watched) m_watched->installEventFilter(this);
}

// Docks to the parent's full area and keeps the widget's own thickness. In a parent of 300 x 200,
// an alRight widget 20 wide goes to x 280 and becomes 200 high. Siblings are not taken into
// account, so two widgets docked to the same edge overlap.
void TAlignedWidget::Realign() {
  QWidget* parent = parentWidget();
  // With alNone the geometry stays as the caller last set it.
  if (!parent || m_align == TControlAlign::alNone) return;
  const int pw = parent->width();
  const int ph = parent->height();
  switch (m_align) {
    case TControlAlign::alTop:
      setGeometry(0, 0, pw, height());
      break;
    case TControlAlign::alBottom:
      setGeometry(0, ph - height(), pw, height());
      break;
    case TControlAlign::alLeft:
      setGeometry(0, 0, width(), ph);
      break;
    case TControlAlign::alRight:
      setGeometry(pw - width(), 0, width(), ph);
      break;
    case TControlAlign::alClient:
      setGeometry(0, 0, pw, ph);
      break;
    case TControlAlign::alNone:
      break;
  }
}

bool TAlignedWidget::eventFilter(QObject* watched, QEvent* event) {
  // The event is only observed: the result comes from the base class, so the parent still handles
  // its own resize.
  if (watched == m_watched && event->type() == QEvent::Resize) Realign();
  return QWidget::eventFilter(watched, event);
}

bool TAlignedWidget::event(QEvent* event) {
  // Qt sends ParentChange after the new parent is in place, so parentWidget() already names it
  // when Watch reads it.
  if (event->type() == QEvent::ParentChange) {
    Watch();
    Realign();
  }
  return QWidget::event(event);
}

// ---- TSmallAvatarImageList ----

namespace {

// A static inside the function is built on first use, so it exists however early a caller sets it.
// All lists share this one lookup.
TSmallAvatarImageList::UserAvatarLookup& AvatarLookup() {
  static TSmallAvatarImageList::UserAvatarLookup lookup;
  return lookup;
}

}  // namespace

// Indexes a list has already stored are kept; the new lookup is asked only for users not found
// before.
void TSmallAvatarImageList::SetUserAvatarLookup(UserAvatarLookup lookup) {
  AvatarLookup() = std::move(lookup);
}

TSmallAvatarImageList::TSmallAvatarImageList() : TImageList(kSize, kSize) {
  TQuarvBitmap avatar;
  avatar.CopyFrom(IconsForm().GetDefaultAvatar());
  avatar.SetSize(kSize, kSize, kQualityHigh, true);
  QImage picture = avatar.GetGPImage();
  // Without a default avatar a transparent picture takes its place, so the list still begins with
  // an entry.
  if (avatar.IsEmpty()) {
    picture = QImage(kSize, kSize, QImage::Format_ARGB32_Premultiplied);
    picture.fill(Qt::transparent);
  }
  Add(picture);
}

// Returns the stored index of the user, or asks the lookup once and stores what Add returns.
// Without a lookup, or when it fails or yields a null image, the result is 0, the place of the
// default picture added by the constructor. Such a miss is not stored, so the next call asks again
// and can pick up an avatar that has arrived meanwhile.
int TSmallAvatarImageList::GetUserImageIndex(qint64 userId) {
  const QString key = QString::number(userId);
  const auto it = m_indexOfUser.constFind(key);
  if (it != m_indexOfUser.constEnd()) return it.value();
  QImage avatar;
  if (!AvatarLookup() || !AvatarLookup()(userId, avatar) || avatar.isNull()) return 0;
  const int index = Add(avatar);
  m_indexOfUser.insert(key, index);
  return index;
}

// ---- TPlaceholderEdit ----

class TPlaceholderOverlay : public QLineEdit {
 public:
  TPlaceholderOverlay(TPlaceholderEdit* edit, QWidget* parent) : QLineEdit(parent), m_edit(edit) {}
  // The parent may destroy the overlay before the edit. Clearing the edit's pointer here keeps the
  // edit from touching or deleting it a second time.
  ~TPlaceholderOverlay() override {
    if (m_edit) m_edit->m_overlay = nullptr;
  }
  TPlaceholderEdit* m_edit;
};

TPlaceholderEdit::TPlaceholderEdit(QWidget* parent) : QLineEdit(parent) {
  // Covers text set by code as well as typing. Emptying the field while it has focus shows nothing
  // yet, because ShowPlaceholder refuses a focused edit; focusOutEvent catches up.
  connect(this, &QLineEdit::textChanged, this, [this](const QString& text) {
    if (text.isEmpty()) {
      ShowPlaceholder();
    } else {
      HidePlaceholder();
    }
  });
}

TPlaceholderEdit::~TPlaceholderEdit() {
  if (auto* overlay = static_cast<TPlaceholderOverlay*>(m_overlay)) {
    // The link back is cut first, so the overlay's destructor does not write into an edit that is
    // being destroyed.
    overlay->m_edit = nullptr;
    overlay->removeEventFilter(this);
    delete overlay;
  }
}

void TPlaceholderEdit::SetPlaceholder(const QString& text) {
  if (text == m_placeholder) return;
  m_placeholder = text;
  if (m_overlay) m_overlay->setText(text);
  ShowPlaceholder();
}

void TPlaceholderEdit::SetPlaceholderIndentX(int value) {
  if (value == m_indentX) return;
  m_indentX = value;
  PlaceOverlay();
}

void TPlaceholderEdit::SetPlaceholderIndentY(int value) {
  if (value == m_indentY) return;
  m_indentY = value;
  PlaceOverlay();
}

void TPlaceholderEdit::SetPlaceholderRightIndent(int value) {
  if (value == m_rightIndent) return;
  m_rightIndent = value;
  PlaceOverlay();
}

// Can be called at any time: it does nothing unless the edit is empty, unfocused and has a parent,
// and there is a placeholder text. The overlay is created on the first call that gets past this
// check and reused afterwards.
void TPlaceholderEdit::ShowPlaceholder() {
  if (!text().isEmpty() || m_placeholder.isEmpty() || hasFocus() || !parentWidget()) return;
  if (!m_overlay) {
    m_overlay = new TPlaceholderOverlay(this, parentWidget());
    m_overlay->setFrame(false);
    m_overlay->setReadOnly(true);
    // The overlay must never take the focus, as it only covers the real edit. Clicks on it are
    // passed on in eventFilter.
    m_overlay->setFocusPolicy(Qt::NoFocus);
    m_overlay->setFont(font());
    m_overlay->setStyleSheet(
        QStringLiteral("QLineEdit { background-color: #FFFFFF; color: #808080; border: none; }"));
    m_overlay->setText(m_placeholder);
    // Moves the view back to the start, so that a text wider than the field shows its beginning.
    m_overlay->setCursorPosition(0);
    m_overlay->installEventFilter(this);
  }
  // isVisibleTo asks whether the edit would show if its parent did. In a form not shown yet this
  // is already true, so the overlay later appears together with the form.
  m_overlay->setVisible(isVisibleTo(parentWidget()));
  // As a sibling the overlay does not inherit the enabled state from the edit, so it is copied
  // here.
  m_overlay->setEnabled(isEnabled());
  PlaceOverlay();
  if (m_overlay->isVisibleTo(parentWidget())) {
    // Siblings are stacked, and the overlay has to lie above the edit to be seen.
    m_overlay->raise();
    m_overlay->update();
  }
}

void TPlaceholderEdit::HidePlaceholder() {
  if (m_overlay) m_overlay->hide();
}

void TPlaceholderEdit::PlaceOverlay() {
  if (!m_overlay) return;
  // geometry() is in the parent's coordinates, which the overlay shares. An edit at (10, 10) of
  // 200 x 24 with indents 4 and 2 and a right indent of 20 gives an overlay at (14, 12) of 172 x
  // 20.
  m_overlay->setGeometry(geometry().adjusted(m_indentX, m_indentY, -m_indentX - m_rightIndent, -m_indentY));
}

// A press on the overlay gives the focus to the edit, whose focusInEvent then hides the overlay.
// The press is swallowed, so the read-only overlay does not start a selection of its own.
bool TPlaceholderEdit::eventFilter(QObject* watched, QEvent* event) {
  if (watched == m_overlay && event->type() == QEvent::MouseButtonPress) {
    if (isVisible() && isEnabled()) setFocus(Qt::MouseFocusReason);
    return true;
  }
  return QLineEdit::eventFilter(watched, event);
}

void TPlaceholderEdit::focusInEvent(QFocusEvent* event) {
  QLineEdit::focusInEvent(event);
  HidePlaceholder();
}

void TPlaceholderEdit::focusOutEvent(QFocusEvent* event) {
  QLineEdit::focusOutEvent(event);
  ShowPlaceholder();
}

void TPlaceholderEdit::changeEvent(QEvent* event) {
  QLineEdit::changeEvent(event);
  // Without an overlay there is nothing to bring up to date. One hidden behind entered text gets
  // the enabled state when ShowPlaceholder next shows it.
  if (event->type() == QEvent::EnabledChange && m_overlay) ShowPlaceholder();
}

void TPlaceholderEdit::showEvent(QShowEvent* event) {
  QLineEdit::showEvent(event);
  if (m_overlay) ShowPlaceholder();
}

void TPlaceholderEdit::hideEvent(QHideEvent* event) {
  QLineEdit::hideEvent(event);
  // When only an ancestor is hidden, isVisibleTo still returns true and the overlay vanishes and
  // returns with the common parent. It needs hiding here only if the edit itself was hidden.
  if (m_overlay && !isVisibleTo(parentWidget())) m_overlay->hide();
}

void TPlaceholderEdit::resizeEvent(QResizeEvent* event) {
  QLineEdit::resizeEvent(event);
  PlaceOverlay();
}

void TPlaceholderEdit::moveEvent(QMoveEvent* event) {
  QLineEdit::moveEvent(event);
  // A sibling does not follow the edit by itself, so each move and resize has to place it again.
  PlaceOverlay();
}

// ---- TQuarvDecimalSpinEdit ----

TQuarvDecimalSpinEdit::TQuarvDecimalSpinEdit(QWidget* parent) : QDoubleSpinBox(parent) {
  connect(this, &QDoubleSpinBox::textChanged, this, [this] {
    // The handler runs on each change of the text, also for unfinished input. Nothing may be
    // thrown out of it, since Qt does not support exceptions passing through signal delivery.
    try {
      if (OnChange) OnChange(this);
    } catch (...) {
      // A half-typed number is no error.
    }
  });
}

// ---- TSimpleDrawGrid ----

TSimpleDrawGrid::TSimpleDrawGrid(QWidget* parent) : TQuarvCustomControl(parent) { setMouseTracking(true); }

void TSimpleDrawGrid::SetCol(int value) {
  // Clamped to 0 .. count - 1. With no columns the upper bound is -1 and the outer max still
  // yields 0.
  value = std::max(0, std::min(value, m_colCount - 1));
  if (value == m_col) return;
  m_col = value;
  update();
}

void TSimpleDrawGrid::SetRow(int value) {
  value = std::max(0, std::min(value, m_rowCount - 1));
  if (value == m_row) return;
  m_row = value;
  update();
}

void TSimpleDrawGrid::SetColCount(int value) {
  value = std::max(0, value);
  if (value == m_colCount) return;
  m_colCount = value;
  update();
}

void TSimpleDrawGrid::SetRowCount(int value) {
  value = std::max(0, value);
  if (value == m_rowCount) return;
  m_rowCount = value;
  update();
}

void TSimpleDrawGrid::SetColor(const QColor& value) {
  if (value == m_color) return;
  m_color = value;
  update();
}

// Cells are numbered row by row: with 3 columns, index 5 is row 1, column 2. Sizes are whole
// pixels, so a width of 100 gives three cells of 33 and the last pixel column belongs to none.
QRect TSimpleDrawGrid::GetCellRect(int index) const {
  if (m_colCount <= 0 || m_rowCount <= 0) return QRect();
  const int w = width() / m_colCount;
  const int h = height() / m_rowCount;
  const int row = index / m_colCount;
  const int col = index % m_colCount;
  return QRect(col * w, row * h, w, h);
}

// Returns false and leaves row and col untouched for a point outside the cells, which includes the
// strip left over by the division in GetCellRect.
bool TSimpleDrawGrid::CellAtPos(int x, int y, int& row, int& col) const {
  for (int i = 0; i < m_rowCount * m_colCount; ++i) {
    if (GetCellRect(i).contains(x, y)) {
      row = i / m_colCount;
      col = i % m_colCount;
      return true;
    }
  }
  return false;
}

void TSimpleDrawGrid::DrawCell(QPainter& canvas, int cellIndex) {
  if (OnDrawCell) OnDrawCell(this, canvas, cellIndex);
}

void TSimpleDrawGrid::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.fillRect(rect(), m_color);
  for (int i = 0; i < m_rowCount * m_colCount; ++i) {
    // Pen, brush, clip or transform set by a cell's handler are undone before the next cell is
    // drawn.
    painter.save();
    DrawCell(painter, i);
    painter.restore();
  }
}

void TSimpleDrawGrid::mouseMoveEvent(QMouseEvent* event) {
  TQuarvCustomControl::mouseMoveEvent(event);
  int row = 0;
  int col = 0;
  const QPoint at = event->position().toPoint();
  // Over the leftover strip the last hot cell stays hot; only another cell or leaveEvent changes
  // it.
  if (!CellAtPos(at.x(), at.y(), row, col)) return;
  if (row == m_hotRow && col == m_hotCol) return;
  m_hotRow = row;
  m_hotCol = col;
  update();
}

void TSimpleDrawGrid::mousePressEvent(QMouseEvent* event) {
  TQuarvCustomControl::mousePressEvent(event);
  int row = 0;
  int col = 0;
  const QPoint at = event->position().toPoint();
  if (!CellAtPos(at.x(), at.y(), row, col)) return;
  SetRow(row);
  SetCol(col);
}

void TSimpleDrawGrid::leaveEvent(QEvent* event) {
  TQuarvCustomControl::leaveEvent(event);
  // -1 matches no cell, so entering the same cell again counts as a change and repaints.
  m_hotRow = -1;
  m_hotCol = -1;
  update();
}

// ---- TVolumeTrackBar ----

TVolumeTrackBar::TVolumeTrackBar(QWidget* parent) : QSlider(Qt::Horizontal, parent) {}

// The level is capped at the thumb position of this moment: with the thumb at 40, a level of 70 is
// stored as 40.
void TVolumeTrackBar::SetLevel(int value) {
  if (value == m_level) return;
  m_level = std::min(value, sliderPosition());
  update();
}

int TVolumeTrackBar::ThumbLength() const {
  QStyleOptionSlider option;
  initStyleOption(&option);
  return style()->pixelMetric(QStyle::PM_SliderLength, &option, this);
}

// Scales the level to the groove, leaving 12 pixels at each end and the thumb's length free. With
// a width of 200, a thumb of 16 and level 50 of 100, the usable length is 160, so the bar starts
// at 12 and is 80 wide. An empty rectangle tells paintEvent to draw nothing.
QRect TVolumeTrackBar::LevelRect() const {
  // Nothing to scale against without a maximum.
  if (maximum() <= 0 || m_level <= 0) return QRect();
  const int right =
      12 +
      static_cast<int>(std::lround(static_cast<double>(width() - ThumbLength() - 24) * m_level / maximum()));
  if (right <= 12) return QRect();
  return QRect(12, (height() - 7) / 2, right - 12, 7);
}

// The value follows the click in proportion to the full width: in a range of 0 to 100, a click at
// x 50 of 200 sets 25. The base class is not called, so the press starts no drag.
void TVolumeTrackBar::mousePressEvent(QMouseEvent* event) {
  // The slider's own press handling (paging, dragging) is not wanted.
  if (event->button() == Qt::LeftButton && width() > 0) {
    const double x = event->position().x();
    setValue(minimum() + static_cast<int>(std::lround((maximum() - minimum()) * x / width())));
  }
  event->accept();
}

void TVolumeTrackBar::paintEvent(QPaintEvent* event) {
  QSlider::paintEvent(event);
  if (!isEnabled()) return;
  const QRect bar = LevelRect();
  if (bar.isEmpty()) return;
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(Qt::NoPen);
  painter.setBrush(QColor::fromRgba(kLevelColor));
  painter.drawRoundedRect(bar, 2, 2);
}

// ---- TLimitLengthDemo ----

int CalcTextLength(int lengthUnit, const QString& text) {
  switch (lengthUnit) {
    case 0:  // the system code page is UTF-8
    case 1:
      return static_cast<int>(text.toUtf8().size());
    case 2:
      return static_cast<int>(text.size());
    default:
      QuarvAssert(false, QStringLiteral("CalcTextLength: unknown length unit %1").arg(lengthUnit));
      return 0;
  }
}

TLimitLengthDemo::TLimitLengthDemo(QWidget* parent) : QPlainTextEdit(parent) {}

void TLimitLengthDemo::SetLengthUnit(int value) {
  if (value == m_lengthUnit) return;
  CalcTextLength(value, QString());  // refuses an unknown unit before storing it
  m_lengthUnit = value;
  CutToLimit();
}

void TLimitLengthDemo::SetMaxLength(int value) {
  if (value == m_maxLength) return;
  m_maxLength = value;
  CutToLimit();
}

// With a limit of 10 and 10 characters present, typing one is refused even while 3 are selected,
// as the sum is 11.
bool TLimitLengthDemo::Fits(const QString& added) const {
  // Counted as appended, whatever the caret or the selection.
  return CalcTextLength(m_lengthUnit, toPlainText() + added) <= m_maxLength;
}

// Drops characters from the end until the text fits. With a limit of 5 in unit 0, "abcdé" counts
// 6, loses the "é" and ends at 4. The emptiness test in the loop ends it even for a negative
// limit.
void TLimitLengthDemo::CutToLimit() {
  QString text = toPlainText();
  if (CalcTextLength(m_lengthUnit, text) <= m_maxLength) return;
  const int caret = textCursor().position();
  while (!text.isEmpty() && CalcTextLength(m_lengthUnit, text) > m_maxLength) {
    // A surrogate pair goes as one character.
    const qsizetype cut = text.size() >= 2 && text.at(text.size() - 1).isLowSurrogate() &&
                                  text.at(text.size() - 2).isHighSurrogate()
                              ? 2
                              : 1;
    text.chop(cut);
  }
  // setPlainText puts the caret at the start and clears the undo history, so the caret saved above
  // is restored, held within the shorter text.
  setPlainText(text);
  QTextCursor cursor = textCursor();
  cursor.setPosition(std::min(caret, static_cast<int>(text.size())));
  setTextCursor(cursor);
}

void TLimitLengthDemo::keyPressEvent(QKeyEvent* event) {
  QString typed = event->text();
  // These keys carry a carriage return as text, which the test below would take for a control
  // character. As a newline it is counted like other input.
  if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) typed = QStringLiteral("\n");
  // Control characters add no text (copy, select all); backspace always passes.
  const bool adds = !typed.isEmpty() && (typed.at(0).unicode() >= 0x20 || typed == QStringLiteral("\n") ||
                                         typed == QStringLiteral("\t"));
  // 0x7F is the text of the delete key. It lies above 0x20 but removes text, so it has to pass in
  // a full field.
  if (adds && typed.at(0).unicode() != 0x7F && !Fits(typed)) {
    // Accepted although refused, so that the key does not travel on to the parent widget.
    event->accept();
    return;
  }
  QPlainTextEdit::keyPressEvent(event);
}

void TLimitLengthDemo::inputMethodEvent(QInputMethodEvent* event) {
  if (!event->commitString().isEmpty() && !Fits(event->commitString())) {
    // Only the committed text is dropped. The composition state still reaches the editor, which
    // keeps its preedit display in step with the input method.
    QInputMethodEvent preeditOnly(event->preeditString(), event->attributes());
    QPlainTextEdit::inputMethodEvent(&preeditOnly);
    return;
  }
  QPlainTextEdit::inputMethodEvent(event);
}

void TLimitLengthDemo::insertFromMimeData(const QMimeData* source) {
  const bool fits = !source || !source->hasText() || Fits(source->text());
  if (fits) {
    QPlainTextEdit::insertFromMimeData(source);
    return;
  }
  // The text is inserted whole and then cut, with painting off so the overlong state is not shown.
  // The cut takes the end of the document: after a paste in the middle, it is the old tail that
  // goes first.
  setUpdatesEnabled(false);
  QPlainTextEdit::insertFromMimeData(source);
  CutToLimit();
  setUpdatesEnabled(true);
}

// ---- TAutoEndEllipseLabel ----

TAutoEndEllipseLabel::TAutoEndEllipseLabel(QWidget* parent) : TMvsLabel(parent) {}

void TAutoEndEllipseLabel::SetAutoSize(bool value) {
  if (value == m_autoSize) return;
  m_autoSize = value;
  update();
}

// Shortens by whole words while the wrapped text is too high, and by single characters once no
// blank is left. "one two three" becomes "one two...", then "one...", then "on...". The result is
// empty if nothing remains before the ellipsis.
QString TAutoEndEllipseLabel::FitWrappedText(const QString& text, const QFont& font, const QSize& client) {
  const QFontMetrics metrics(font);
  const QString ellipsis = QStringLiteral("...");
  const int width = std::max(1, client.width() - metrics.horizontalAdvance(ellipsis));
  // The cut goes into the text without its ellipsis, so that every round
  // makes it shorter.
  QString base = text;
  QString shown = text;
  while (!shown.isEmpty()) {
    // The height of 1 << 20 is practically unbounded, so the measurement gives the full height of
    // the wrapped text.
    const QRect measured = metrics.boundingRect(QRect(0, 0, width, 1 << 20), Qt::TextWordWrap, shown);
    // A single line is accepted even if the client area is lower than that; cutting further could
    // not reduce the height.
    if (measured.height() <= client.height() || measured.height() <= metrics.height()) break;
    const qsizetype space = std::max(base.lastIndexOf(QLatin1Char(' ')), base.lastIndexOf(QLatin1Char('\t')));
    base = space >= 0 ? base.left(space) : base.left(base.size() - 1);
    if (base.isEmpty()) return QString();
    shown = base + ellipsis;
  }
  return shown;
}

// Auto-sized labels show the full caption. Otherwise a wrapped one is fitted by height and a
// single line is elided by width.
QString TAutoEndEllipseLabel::ShownText() const {
  const QString caption = text().isEmpty() ? QStringLiteral(" ") : text();
  if (m_autoSize) return caption;
  const QRect client = contentsRect();
  if (wordWrap()) return FitWrappedText(caption, font(), client.size());
  return fontMetrics().elidedText(caption, Qt::ElideRight, client.width());
}

void TAutoEndEllipseLabel::paintEvent(QPaintEvent* event) {
  if (m_autoSize) {
    TMvsLabel::paintEvent(event);
    return;
  }
  QPainter painter(this);
  painter.setFont(font());
  const QRect client = contentsRect();
  const int flags = static_cast<int>(alignment()) | (wordWrap() ? Qt::TextWordWrap : Qt::TextSingleLine);
  const QString shown = ShownText();
  if (isEnabled()) {
    painter.setPen(palette().color(QPalette::WindowText));
    painter.drawText(client, flags, shown);
  } else {
    // Disabled text is drawn twice, a light copy one pixel down and right and the dark one over
    // it, which gives an etched look. The order matters, since the dark copy has to lie on top.
    painter.setPen(palette().color(QPalette::Light));
    painter.drawText(client.translated(1, 1), flags, shown);
    painter.setPen(palette().color(QPalette::Dark));
    painter.drawText(client, flags, shown);
  }
}

// ---- full-screen panels ----

template <class Base>
void TFullScreenPanel<Base>::closeEvent(QCloseEvent* event) {
  // As a top-level window the panel refuses to be closed; embedded in a parent it closes normally.
  if (this->isWindow()) {
    event->ignore();
    return;
  }
  Base::closeEvent(event);
}

template <class Base>
void TFullScreenPanel<Base>::changeEvent(QEvent* event) {
  Base::changeEvent(event);
  if (event->type() != QEvent::WindowStateChange || !this->isWindow()) return;
  const auto* change = static_cast<QWindowStateChangeEvent*>(event);
  if (this->windowState() != change->oldState()) {
    const Qt::WindowStates old = change->oldState();
    QTimer::singleShot(0, this, [this, old] { this->setWindowState(old); });
  }
}

// The member bodies are in this source file, so each base class in use needs its own instantiation
// line here.
template class TFullScreenPanel<QFrame>;

// ---- borders ----

TBorderPaintBox::TBorderPaintBox(QWidget* parent) : TAlignedWidget(parent) {}

void TBorderPaintBox::SetShadow(bool value) {
  if (value == m_shadow) return;
  m_shadow = value;
  update();
}

// Without the shadow the line is plain gray. With it, the line fades from transparent at both ends
// to gray in the middle, along its longer direction as given by the alignment. With alNone or
// alClient the shadow form paints nothing.
void TBorderPaintBox::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  const QColor gray = QColor::fromRgba(kGray);
  if (!m_shadow) {
    painter.fillRect(rect(), gray);
    return;
  }
  const QColor clear(0x80, 0x80, 0x80, 0);
  const int w = width();
  const int h = height();
  if (Align() == TControlAlign::alTop || Align() == TControlAlign::alBottom) {
    // The halves meet at a fractional middle, so an odd width leaves no gap: 101 splits into 50.5
    // and 50.5.
    QLinearGradient left(0, 0, w / 2.0, 0);
    left.setColorAt(0, clear);
    left.setColorAt(1, gray);
    painter.fillRect(QRectF(0, 0, w / 2.0, h), left);
    QLinearGradient right(w / 2.0, 0, w, 0);
    right.setColorAt(0, gray);
    right.setColorAt(1, clear);
    painter.fillRect(QRectF(w / 2.0, 0, w - w / 2.0, h), right);
  } else if (Align() == TControlAlign::alLeft || Align() == TControlAlign::alRight) {
    QLinearGradient top(0, 0, 0, h / 2.0);
    top.setColorAt(0, clear);
    top.setColorAt(1, gray);
    painter.fillRect(QRectF(0, 0, w, h / 2.0), top);
    QLinearGradient bottom(0, h / 2.0, 0, h);
    bottom.setColorAt(0, gray);
    bottom.setColorAt(1, clear);
    painter.fillRect(QRectF(0, h / 2.0, w, h - h / 2.0), bottom);
  }
}

TLeftBorder::TLeftBorder(QWidget* parent) : TBorderPaintBox(parent) {
  // The width has to be set before aligning, because Realign keeps the current width for alLeft.
  resize(1, height());
  SetAlign(TControlAlign::alLeft);
}

TConfBorderLine::TConfBorderLine(QWidget* parent) : TAlignedWidget(parent) {}

// Sets the thickness to one pixel across the chosen edge before aligning, since Realign keeps that
// dimension. Other alignments get neither the thickness nor the call that makes the line visible.
void TConfBorderLine::SetBorderAlign(TControlAlign align) {
  switch (align) {
    case TControlAlign::alTop:
    case TControlAlign::alBottom:
      resize(width(), 1);
      break;
    case TControlAlign::alLeft:
    case TControlAlign::alRight:
      resize(1, height());
      break;
    default:
      SetAlign(align);
      return;
  }
  SetAlign(align);
  setVisible(true);
}

void TConfBorderLine::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.fillRect(rect(), QColor::fromRgba(kLineColor));
}

}  // namespace quarv
