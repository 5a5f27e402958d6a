/*
 * Implements skinned buttons for tabs: a button with an optional close cross, the fixed-size tab
 * built on it, the list that owns such tabs, a glyph button and a welcome page. The tab button
 * paints into a cached image that is rebuilt when its key changes or a skin change clears the key.
 * The close cross is a child widget; mouse moves and a timer decide by mode whether it shows. Its
 * clicks are caught by an event filter and end in the OnCloseButtonClick handler.
 */
#include <QCursor>
#include <QFileInfo>
#include <QMouseEvent>
#include <QPainter>
#include <QStyleOptionButton>
#include <QStyleOptionToolButton>
#include <QStylePainter>

#include "quarv/PalvoControls.h"
#include "quarv/PalvoPictures.h"
#include "quarv/SkinHooks.h"

namespace quarv {

namespace {

TSkinManager* Skin() { return SkinObject().Manager(); }

}  // namespace

// ---- TIconCloseButton ----

TIconCloseButton::TIconCloseButton(QWidget* parent) : QAbstractButton(parent) {
  // Clicking the cross must not move the focus onto it. The hover attribute brings a repaint on
  // entering and leaving, which state 1 in paintEvent depends on.
  setFocusPolicy(Qt::NoFocus);
  setAttribute(Qt::WA_Hover);
}

void TIconCloseButton::SetSkinSection(const QString& section) {
  if (section == m_skinSection) return;
  m_skinSection = section;
  skinseam::Attach(this, section);
  update();
}

void TIconCloseButton::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  // Without a usable skin section a plain cross is drawn, in the largest centred square 3 pixels
  // inside the edges. At 13 x 11 the inner area is 7 x 5, so the square has a side of 5.
  if (m_skinSection.isEmpty() || !Skin()->HasSection(m_skinSection)) {
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(
        palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled, QPalette::ButtonText), 1.5));
    const QRectF cross = QRectF(rect()).adjusted(3, 3, -3, -3);
    const double side = std::min(cross.width(), cross.height());
    const QRectF square(cross.center() - QPointF(side / 2, side / 2), QSizeF(side, side));
    painter.drawLine(square.topLeft(), square.bottomRight());
    painter.drawLine(square.topRight(), square.bottomLeft());
    return;
  }
  // The same numbering as TState4Picture::StateFor: 0 normal, 1 hot, 2 down, 3 disabled.
  const int state = !isEnabled() ? 3 : isDown() ? 2 : underMouse() ? 1 : 0;
  Skin()->PaintSectionState(painter, QRectF(rect()), m_skinSection, state);
}

// ---- TIconButton ----

TIconButton::TIconButton(QWidget* parent)
    : QPushButton(parent), m_close(new TIconCloseButton(this)), m_checkTimer(new QTimer(this)) {
  setToolTipDuration(-1);
  setMouseTracking(true);
  setAttribute(Qt::WA_Hover);
  m_close->resize(13, 25);
  m_close->hide();
  // Lets this button see the presses and releases of the cross.
  m_close->installEventFilter(this);
  m_checkTimer->setInterval(kCheckMs);
  connect(m_checkTimer, &QTimer::timeout, this, &TIconButton::CheckTick);
  // A new skin changes the look without changing anything in the cache key, so the cache has to be
  // dropped explicitly.
  connect(Skin(), &TSkinManager::SkinApplied, this, &TIconButton::RebuildSkinCache);
  PlaceCloseButton();
}

TIconButton::~TIconButton() = default;

// The new mode is not applied at once. The timer is started, and CheckTick shows or hides the
// cross on its next tick, then stops the timer where no watching is needed.
void TIconButton::SetCloseButtonMode(int mode) {
  if (mode == m_closeMode) return;
  m_closeMode = mode;
  m_checkTimer->start();
}

void TIconButton::SetCloseButtonWidth(int value) {
  // The cross is anchored by its right margin and centred in height, so a change of size also
  // moves it.
  m_close->resize(value, m_close->height());
  PlaceCloseButton();
}

void TIconButton::SetCloseButtonHeight(int value) {
  m_close->resize(m_close->width(), value);
  PlaceCloseButton();
}

void TIconButton::SetCloseButtonRightMargin(int value) {
  if (value == m_closeRightMargin) return;
  m_closeRightMargin = value;
  PlaceCloseButton();
}

void TIconButton::SetCloseButtonHint(const QString& text) { m_close->setToolTip(text); }

void TIconButton::SetMarked(bool value) {
  if (value == m_marked) return;
  m_marked = value;
  RebuildSkinCache();
}

void TIconButton::SetDown(bool value) {
  if (value == m_down) return;
  m_down = value;
  update();
}

void TIconButton::SetSkinSection(const QString& section) {
  if (section == m_skinSection) return;
  m_skinSection = section;
  skinseam::Attach(this, section);
  RebuildSkinCache();
}

int TIconButton::SkinState() const {
  if (!isEnabled()) return 3;
  if (Down()) return 2;
  if (m_hot) return 1;
  return 0;
}

void TIconButton::PlaceCloseButton() {
  // In a button of 100 x 25, a cross of 13 x 11 with margin 17 goes to (70, 7).
  m_close->move(width() - m_close->width() - m_closeRightMargin, (height() - m_close->height()) / 2);
  m_close->update();
}

void TIconButton::ShowCloseButton(bool visible) {
  if (visible) m_close->raise();
  m_close->setVisible(visible);
}

// An icon alone is centred; beside a caption it starts at the left caption margin. Without an icon
// the rectangle is empty, which PaintCache tests for.
QRect TIconButton::GlyphRect() const {
  if (icon().isNull()) return QRect();
  const QSize size = iconSize();
  if (text().isEmpty())
    return QRect(QPoint((width() - size.width()) / 2, (height() - size.height()) / 2), size);
  return QRect(QPoint(kCaptionLeft, (height() - size.height()) / 2), size);
}

QRect TIconButton::CaptionRect() const {
  const QFontMetrics metrics(font());
  // QRect::right() is the last pixel inside, hence the + 1 before the gap of 4. A glyph 16 wide at
  // x 8 ends at 23, and the caption starts at 28.
  const int left = icon().isNull() ? kCaptionLeft : GlyphRect().right() + 1 + 4;
  const int w = metrics.horizontalAdvance(text());
  const int h = metrics.height();
  return QRect(left, (height() - h) / 2, w, h);
}

void TIconButton::PaintCache(QImage& cache) const {
  // A new QImage holds uninitialised pixels, and the skin or style may not cover all of them.
  cache.fill(Qt::transparent);
  QPainter painter(&cache);
  const int state = SkinState();
  if (Skin()->HasSection(m_skinSection)) {
    Skin()->PaintSectionState(painter, QRectF(rect()), m_skinSection, state);
  } else {
    QStyleOptionButton option;
    option.initFrom(this);
    option.state |= state == 2 ? QStyle::State_Sunken : QStyle::State_Raised;
    if (state == 1) option.state |= QStyle::State_MouseOver;
    style()->drawControl(QStyle::CE_PushButtonBevel, &option, &painter, this);
  }
  const QRect glyph = GlyphRect();
  if (!glyph.isEmpty()) {
    icon().paint(&painter, glyph, Qt::AlignCenter, isEnabled() ? QIcon::Normal : QIcon::Disabled);
  }
  if (!text().isEmpty()) {
    painter.setFont(font());
    painter.setPen(
        palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled, QPalette::ButtonText));
    painter.drawText(CaptionRect(), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, text());
  }
  if (m_marked) {
    // On the top right corner of the icon (of the caption without one).
    const QRect anchor = glyph.isEmpty() ? CaptionRect() : glyph;
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(Qt::white, 1));
    painter.setBrush(QColor::fromRgba(kMarkColor));
    // The dot is 8 wide and starts 6 pixels before the anchor's right edge, so it sticks out by 2.
    painter.drawEllipse(QRectF(anchor.right() + 1 - 6, anchor.top(), 8, 8));
  }
}

void TIconButton::KeepFixedSize(const QSize& size) {
  // Remembered so that event() can put the size back when a style sheet has overruled it.
  m_keptSize = size;
  setFixedSize(size);
  PlaceCloseButton();
}

bool TIconButton::event(QEvent* event) {
  // The base class runs first, because the polish it handles is what may change the size that is
  // compared below.
  const bool result = QPushButton::event(event);
  // The style sheet sets its minimum size on each polish.
  if (m_keptSize.isValid() && (event->type() == QEvent::Polish || event->type() == QEvent::StyleChange) &&
      size() != m_keptSize) {
    setFixedSize(m_keptSize);
  }
  return result;
}

void TIconButton::RebuildSkinCache() {
  // A key built in paintEvent is never empty, so clearing the stored one forces a rebuild at the
  // next paint.
  m_cacheKey.clear();
  update();
}

void TIconButton::paintEvent(QPaintEvent*) {
  if (width() <= 0 || height() <= 0) return;
  // The skin and its section are not part of the key, so code that changes them has to call
  // RebuildSkinCache. A key of unchanged content lets the stored image be drawn again without
  // calling the skin or style.
  const QString key = QStringLiteral("%1x%2/%3/%4/%5/%6")
                          .arg(width())
                          .arg(height())
                          .arg(SkinState())
                          .arg(m_marked)
                          .arg(text())
                          .arg(icon().cacheKey());
  if (key != m_cacheKey || m_cache.size() != size()) {
    m_cache = QImage(size(), QImage::Format_ARGB32_Premultiplied);
    PaintCache(m_cache);
    m_cacheKey = key;
  }
  QPainter painter(this);
  painter.drawImage(0, 0, m_cache);
}

void TIconButton::resizeEvent(QResizeEvent* event) {
  QPushButton::resizeEvent(event);
  PlaceCloseButton();
}

// Modes: 0 hides the cross, 1 shows it while the button is down, 2 shows it while down and under
// the mouse, 3 always shows it. Other values leave the cross as it is. Mouse tracking, set in the
// constructor, makes this run without a pressed button.
void TIconButton::mouseMoveEvent(QMouseEvent* event) {
  QPushButton::mouseMoveEvent(event);
  switch (m_closeMode) {
    case 0:
      ShowCloseButton(false);
      m_checkTimer->stop();
      break;
    case 1:
      ShowCloseButton(Down());
      m_checkTimer->stop();
      break;
    case 2: {
      const bool was = m_close->isVisible();
      ShowCloseButton(Down());
      // The timer starts when the cross appears; from then on CheckTick watches for the cursor
      // leaving.
      if (!was && m_close->isVisible() && !m_checkTimer->isActive()) m_checkTimer->start();
      break;
    }
    case 3:
      ShowCloseButton(true);
      m_checkTimer->stop();
      break;
    default:
      break;
  }
}

// Applies the mode without a mouse move, as needed after SetCloseButtonMode. In mode 2 a tick can
// only hide the cross; showing it is left to mouseMoveEvent.
void TIconButton::CheckTick() {
  switch (m_closeMode) {
    case 0:
      ShowCloseButton(false);
      m_checkTimer->stop();
      break;
    case 1:
      ShowCloseButton(Down());
      m_checkTimer->stop();
      break;
    case 2:
      // The close handler may be asking the user: the cursor may leave.
      if (m_closing) break;
      // Tested against the whole button, which includes the area of the cross, so moving onto the
      // cross does not hide it.
      if (!rect().contains(mapFromGlobal(GlobalCursorPos()))) {
        ShowCloseButton(false);
        m_checkTimer->stop();
      }
      break;
    case 3:
      m_checkTimer->stop();
      ShowCloseButton(true);
      break;
    default:
      m_checkTimer->stop();
      break;
  }
  if (m_close->isVisible()) skinseam::Refresh(m_close);
}

QPoint TIconButton::GlobalCursorPos() const { return QCursor::pos(); }

void TIconButton::enterEvent(QEnterEvent* event) {
  QPushButton::enterEvent(event);
  m_hot = true;
  update();
}

void TIconButton::leaveEvent(QEvent* event) {
  QPushButton::leaveEvent(event);
  m_hot = false;
  update();
}

void TIconButton::changeEvent(QEvent* event) {
  QPushButton::changeEvent(event);
  if (event->type() == QEvent::EnabledChange || event->type() == QEvent::FontChange) update();
}

bool TIconButton::eventFilter(QObject* watched, QEvent* event) {
  if (watched != m_close) return QPushButton::eventFilter(watched, event);
  if (event->type() == QEvent::MouseButtonPress) {
    // Remembers that the press began on the cross with the left button; a release without it is
    // ignored.
    if (static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) m_closePressed = true;
  } else if (event->type() == QEvent::MouseButtonRelease) {
    if (static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton && m_closePressed) {
      // Cleared before the handler runs, because the handler may process further events while it
      // asks the user.
      m_closePressed = false;
      CloseButtonClicked();
    }
  }
  // The cross still gets its own events, so it can draw itself pressed and released.
  return QPushButton::eventFilter(watched, event);
}

// Takes the focus even when no handler is set. The button has to outlive the handler, since
// m_closing is written after it returns.
void TIconButton::CloseButtonClicked() {
  setFocus(Qt::MouseFocusReason);
  if (!OnCloseButtonClick) return;
  // Resets the flag on leaving the scope, also when the handler throws. While it is set, CheckTick
  // leaves the cross of mode 2 alone.
  struct Closing {
    bool& flag;
    explicit Closing(bool& f) : flag(f) { flag = true; }
    ~Closing() { flag = false; }
  } closing(m_closing);
  OnCloseButtonClick(this);
}

// ---- TConfWBoardTabButton ----

TConfWBoardTabButton::TConfWBoardTabButton(QWidget* panel, const QString& caption, const QString& id)
    : TIconButton(panel), m_id(id) {
  setText(caption);
  // The hint is the caption as it stands (no wrapping).
  setToolTip(caption);
  setIcon(QIcon());
  SetSkinSection(QStringLiteral("ConfDataOpTabButton"));
  CloseButton()->SetSkinSection(QStringLiteral("ConfDataOpTabButtonClose"));
  SetCloseButtonMode(1);
  SetCloseButtonWidth(13);
  SetCloseButtonHeight(11);
  SetCloseButtonRightMargin(17);
  const QFontMetrics metrics(font());
  // The tab width follows the caption between kMinWidth and kMaxWidth. Only a caption that needs
  // more than the minimum is passed to elidedText, which returns it unchanged if it fits in
  // kMaxCaptionWidth.
  int w = metrics.horizontalAdvance(caption) + kExtraWidth;
  if (w > kMinWidth) {
    const QString shortened = metrics.elidedText(caption, Qt::ElideRight, kMaxCaptionWidth);
    w = std::min(kMaxWidth, metrics.horizontalAdvance(shortened) + kExtraWidth);
    setText(shortened);
  } else {
    w = kMinWidth;
  }
  KeepFixedSize(QSize(w, kHeight));
  // Reachable with the tab key, while a mouse click on the tab does not move the focus.
  setFocusPolicy(Qt::TabFocus);
}

// ---- TConfWBoardTabButtonList ----

TConfWBoardTabButtonList::~TConfWBoardTabButtonList() {
  // The panel may have destroyed some buttons as their parent. Their QPointer then reads null, and
  // deleting null does nothing.
  for (const QPointer<TConfWBoardTabButton>& item : m_items) delete item.data();
}

// Null means either an index out of range or a slot whose button has been destroyed elsewhere, so
// callers have to check even inside the range.
TConfWBoardTabButton* TConfWBoardTabButtonList::GetItem(int index) const {
  if (index < 0 || index >= Count()) return nullptr;
  return m_items[static_cast<size_t>(index)].data();
}

// Later entries move down by one: after Delete(1), the former item 2 is item 1. Indexes kept by a
// caller are stale then. An index out of range is ignored.
void TConfWBoardTabButtonList::Delete(int index) {
  if (index < 0 || index >= Count()) return;
  delete m_items[static_cast<size_t>(index)].data();
  m_items.erase(m_items.begin() + index);
}

// Slots with a destroyed button are skipped but still counted, so the result fits GetItem. -1
// means not found.
int TConfWBoardTabButtonList::IndexOfId(const QString& id) const {
  for (int i = 0; i < Count(); ++i) {
    if (GetItem(i) && GetItem(i)->Id() == id) return i;
  }
  return -1;
}

TConfWBoardTabButton* TConfWBoardTabButtonList::FindById(const QString& id) const {
  const int index = IndexOfId(id);
  return index >= 0 ? GetItem(index) : nullptr;
}

// Starts from 0, which is also the result for an empty list.
int TConfWBoardTabButtonList::MaxNumber() const {
  int result = 0;
  for (int i = 0; i < Count(); ++i) {
    if (GetItem(i)) result = std::max(result, GetItem(i)->Number());
  }
  return result;
}

// ---- TWideImageSpeedButton ----

TWideImageSpeedButton::TWideImageSpeedButton(QWidget* parent) : QToolButton(parent) {
  setAttribute(Qt::WA_Hover);
  setAutoRaise(true);
}

void TWideImageSpeedButton::SetGlyph(const QImage& glyph) {
  m_glyph = glyph;
  update();
}

void TWideImageSpeedButton::SetNumGlyphs(int value) {
  // At least one frame, because the strip width is divided by this number.
  value = std::max(1, value);
  if (value == m_numGlyphs) return;
  m_numGlyphs = value;
  update();
}

void TWideImageSpeedButton::SetDownOffset(bool value) {
  if (value == m_downOffset) return;
  m_downOffset = value;
  update();
}

int TWideImageSpeedButton::SkinState() const {
  if (isDown() || isChecked()) return 2;
  if (underMouse()) return 1;
  return 0;
}

// The rectangle of one frame, centred: a strip 64 wide with 4 glyphs gives a frame of 16. When
// down, it moves one pixel right and down if m_downOffset is set.
QRect TWideImageSpeedButton::GlyphRect() const {
  if (m_glyph.isNull()) return QRect();
  const QSize frame(m_glyph.width() / m_numGlyphs, m_glyph.height());
  QRect r(QPoint((width() - frame.width()) / 2, (height() - frame.height()) / 2), frame);
  if (SkinState() == 2 && m_downOffset) r.translate(1, 1);
  return r;
}

void TWideImageSpeedButton::paintEvent(QPaintEvent*) {
  QStylePainter painter(this);
  QStyleOptionToolButton option;
  initStyleOption(&option);
  // Icon and text are removed so that the style draws only the button's frame; the glyph is
  // painted here afterwards.
  option.icon = QIcon();
  option.text.clear();
  painter.drawComplexControl(QStyle::CC_ToolButton, option);
  if (m_glyph.isNull()) return;
  const QRect visible = GlyphRect();
  // The whole strip shifted so that the frame of the state lies in the
  // visible area, which clips the others away.
  const int frameWidth = m_glyph.width() / m_numGlyphs;
  // Only a strip of exactly 4 frames follows the state; other counts show the first frame. In a
  // strip 64 wide, state 2 shifts by 32, so columns 32 to 47 fall into the clip.
  const int shift = m_numGlyphs == 4 ? frameWidth * SkinState() : 0;
  painter.setClipRect(visible);
  painter.drawImage(QPoint(visible.left() - shift, visible.top()), m_glyph);
  painter.setClipping(false);
}

// ---- TConfWelcomeControl ----

QImage TConfWelcomeControl::LightGray(const QImage& image) {
  // In this format each pixel is one QRgb with plain, not premultiplied colours, as the loop below
  // requires.
  QImage out = image.convertToFormat(QImage::Format_ARGB32);
  for (int y = 0; y < out.height(); ++y) {
    auto* row = reinterpret_cast<QRgb*>(out.scanLine(y));
    for (int x = 0; x < out.width(); ++x) {
      // The average of the channels, made lighter by 20 and capped at 255: (100, 150, 200) gives
      // 170, and 250 in each channel gives 255. Transparency is kept.
      const int v = std::min((qRed(row[x]) + qGreen(row[x]) + qBlue(row[x])) / 3 + 20, 255);
      row[x] = qRgba(v, v, v, qAlpha(row[x]));
    }
  }
  return out;
}

TConfWelcomeControl::TConfWelcomeControl(QWidget* parent) : TAlignedWidget(parent) {
  const QString file = GetLocalizedImageFile(QStringLiteral("Conf/MainBg.png"));
  if (!file.isEmpty() && QFileInfo(file).isFile()) {
    try {
      // An unreadable picture must not stop the page from opening; it is left empty and paintEvent
      // shows the plain background colour.
      m_background.LoadFromFile(file);
    } catch (const std::exception&) {
      m_background.Clear();
    }
  }
  const TQuarvBitmap& avatar = IconsForm().GetDefaultAvatar();
  if (!avatar.IsEmpty()) m_logo.LoadFromGPImage(LightGray(avatar.GetGPImage()));
  // Without a parent there is nothing to fill, so the control is neither aligned nor shown here.
  if (parent) {
    SetAlign(TControlAlign::alClient);
    setVisible(true);
  }
}

void TConfWelcomeControl::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.fillRect(rect(), QColor::fromRgba(kBackColor));
  const int w = width();
  const int h = height();
  // Both pictures are centred, the logo raised by kLogoRaise. A background larger than the control
  // gets a negative offset and is cropped on both sides: 1000 wide in 800 starts at -100.
  if (!m_background.IsEmpty()) {
    m_background.Draw(painter,
                      QPointF((w - m_background.GetWidth()) / 2, (h - m_background.GetHeight()) / 2));
  }
  if (!m_logo.IsEmpty()) {
    m_logo.Draw(painter, QPointF((w - m_logo.GetWidth()) / 2, (h - m_logo.GetHeight()) / 2 - kLogoRaise));
  }
}

}  // namespace quarv
