/*
 * Draws a push button with icon, caption and mark from a cached image, and manages a small close
 * button laid over it. Each paint builds a key from what the picture shows and redraws the cache
 * only when the key or size differs. Pointer events keep the hover flag, which feeds both the skin
 * state and the close button's visibility. Clicks on the close button arrive through an event
 * filter and end in a signal whose handler may run for long or destroy the button.
 */
#include "quarv/IconButton.h"

#include <QCursor>
#include <QFileInfo>
#include <QMouseEvent>
#include <QPainter>
#include <QStyleOptionButton>
#include <QStyleOptionToolButton>
#include <QStylePainter>
#include <QTimer>

#include "quarv/GuiServices.h"
#include "quarv/SkinHooks.h"

namespace quarv {

TIconButton::TIconButton(QWidget* parent) : QPushButton(parent), m_close(new TIconCloseButton(this)) {
  setToolTipDuration(-1);
  setMouseTracking(true);
  setAttribute(Qt::WA_Hover);
  m_close->resize(13, 25);
  m_close->hide();
  // The child gets its own mouse events, so its clicks can only be seen here through a filter.
  m_close->installEventFilter(this);
  connect(&GuiServices(), &TGuiServices::SkinApplied, this, &TIconButton::RebuildSkinCache);
  PlaceCloseButton();
}

TIconButton::~TIconButton() = default;

void TIconButton::SetCloseButtonMode(int mode) {
  if (mode == m_closeMode) return;
  m_closeMode = mode;
  // The pointer may already be inside, so the last known hover state decides at once whether the
  // new mode shows the button.
  UpdateCloseButton(m_hot);
}

void TIconButton::SetCloseButtonWidth(int value) {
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

// The order is the priority: disabled hides down, and down hides hover. PaintCache passes the
// number on as the skin state.
int TIconButton::SkinState() const {
  if (!isEnabled()) return 3;
  if (Down()) return 2;
  if (m_hot) return 1;
  return 0;
}

void TIconButton::PlaceCloseButton() {
  // Right-aligned less the margin and centred vertically. A 100 by 31 button with a 13 by 25 close
  // button and a margin of 4 puts it at x = 83, y = 3.
  m_close->move(width() - m_close->width() - m_closeRightMargin, (height() - m_close->height()) / 2);
  m_close->update();
}

void TIconButton::ShowCloseButton(bool visible) {
  if (visible) m_close->raise();
  m_close->setVisible(visible);
}

// An empty rectangle means there is no icon, which MarkRect and PaintCache test for. Without a
// caption the icon is centred; with one it starts at the left indent.
QRect TIconButton::GlyphRect() const {
  if (icon().isNull()) return QRect();
  const QSize size = iconSize();
  if (text().isEmpty())
    return QRect(QPoint((width() - size.width()) / 2, (height() - size.height()) / 2), size);
  return QRect(QPoint(kCaptionLeft, (height() - size.height()) / 2), size);
}

QRect TIconButton::MarkRect() const {
  // On the top right corner of the icon; without one just after the
  // caption, so that it never covers a letter.
  const QRect glyph = GlyphRect();
  // QRect::right() is the last column inside, hence the + 1. An icon at x = 10 and 16 wide has
  // right() = 25, so the mark starts at 20 and covers the icon's last 6 columns.
  if (!glyph.isEmpty()) return QRect(glyph.right() + 1 - 6, glyph.top(), kMarkSize, kMarkSize);
  const QRect caption = CaptionRect();
  return QRect(caption.right() + 1 + kMarkGap, caption.top(), kMarkSize, kMarkSize);
}

QRect TIconButton::CaptionRect() const {
  const QFontMetrics metrics(font());
  // The caption starts 4 pixels after the icon, or at the left indent when there is none.
  const int left = icon().isNull() ? kCaptionLeft : GlyphRect().right() + 1 + 4;
  const int w = metrics.horizontalAdvance(text());
  const int h = metrics.height();
  return QRect(left, (height() - h) / 2, w, h);
}

void TIconButton::PaintCache(QImage& cache) const {
  // A new QImage holds undefined pixels, and the skin or style may leave some of them unpainted.
  cache.fill(Qt::transparent);
  QPainter painter(&cache);
  const int state = SkinState();
  if (skinseam::HasSection(m_skinSection)) {
    skinseam::PaintSection(painter, QRectF(rect()), m_skinSection, state);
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
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(Qt::white, 1));
    painter.setBrush(QColor::fromRgba(kMarkColor));
    painter.drawEllipse(QRectF(MarkRect()));
  }
}

void TIconButton::KeepFixedSize(const QSize& size) {
  // Kept so that event() can set the size again after a style sheet has changed it.
  m_keptSize = size;
  setFixedSize(size);
  PlaceCloseButton();
}

bool TIconButton::event(QEvent* event) {
  // A deferred delete frees the button inside the base's handler: nothing may follow it.
  if (event->type() == QEvent::DeferredDelete) return QPushButton::event(event);
  // The base must run first, because it is what applies the style sheet whose size is then undone.
  const bool result = QPushButton::event(event);
  // The style sheet sets its minimum size on each polish.
  if (m_keptSize.isValid() && (event->type() == QEvent::Polish || event->type() == QEvent::StyleChange) &&
      size() != m_keptSize) {
    setFixedSize(m_keptSize);
  }
  return result;
}

void TIconButton::RebuildSkinCache() {
  // The skin is not part of the key, so a skin change has to drop it. An empty key never equals a
  // built one, which always holds separators.
  m_cacheKey.clear();
  update();
}

void TIconButton::paintEvent(QPaintEvent*) {
  if (width() <= 0 || height() <= 0) return;
  // A 100 by 31 button that is hovered, unmarked and captioned Home gives a key starting with
  // 100x31/1/0/Home/. Whatever else comes to affect the picture must be added here or clear the
  // key.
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

void TIconButton::mouseMoveEvent(QMouseEvent* event) {
  QPushButton::mouseMoveEvent(event);
  m_hot = true;
  UpdateCloseButton(true);
}

// Mode 0 hides the close button, 1 shows it while the button is down, 2 needs the pointer inside
// as well, and 3 always shows it. An unknown mode leaves the visibility as it was.
void TIconButton::UpdateCloseButton(bool mouseInside) {
  switch (m_closeMode) {
    case 0:
      ShowCloseButton(false);
      break;
    case 1:
      ShowCloseButton(Down());
      break;
    case 2:
      // The close handler may be asking the user: the pointer may leave meanwhile.
      if (!mouseInside && m_closing) break;
      ShowCloseButton(mouseInside && Down());
      break;
    case 3:
      ShowCloseButton(true);
      break;
    default:
      break;
  }
  if (m_close->isVisible()) skinseam::Refresh(m_close);
}

void TIconButton::enterEvent(QEnterEvent* event) {
  QPushButton::enterEvent(event);
  m_hot = true;
  update();
}

void TIconButton::leaveEvent(QEvent* event) {
  QPushButton::leaveEvent(event);
  m_hot = false;
  UpdateCloseButton(false);
  update();
}

void TIconButton::changeEvent(QEvent* event) {
  QPushButton::changeEvent(event);
  if (event->type() == QEvent::EnabledChange || event->type() == QEvent::FontChange) update();
}

bool TIconButton::eventFilter(QObject* watched, QEvent* event) {
  if (watched != m_close) return QPushButton::eventFilter(watched, event);
  if (event->type() == QEvent::MouseButtonPress) {
    // Remembered so that a left release counts as a click only after a left press on the close
    // button.
    if (static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) m_closePressed = true;
  } else if (event->type() == QEvent::MouseButtonRelease) {
    if (static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton && m_closePressed) {
      // Cleared before the signal goes out, since a handler that runs its own event loop can bring
      // further mouse events here.
      m_closePressed = false;
      CloseButtonClicked();
    }
  }
  return QPushButton::eventFilter(watched, event);
}

void TIconButton::CloseButtonClicked() {
  setFocus(Qt::MouseFocusReason);
  // The handler may delete this button. The guarded pointer then turns null, and the destructor
  // below touches nothing.
  const QPointer<TIconButton> self = this;
  struct Closing {
    const QPointer<TIconButton>& button;
    explicit Closing(const QPointer<TIconButton>& b) : button(b) { button->m_closing = true; }
    ~Closing() {
      if (!button) return;
      button->m_closing = false;
      // The pointer may have left while the handler asked the user.
      button->UpdateCloseButton(button->m_hot);
    }
  } closing(self);
  Q_EMIT CloseButtonClick();
}

}  // namespace quarv
