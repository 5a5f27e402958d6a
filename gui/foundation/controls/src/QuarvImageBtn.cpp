/*
 * Draws a button from picture strips that hold four frames side by side, one for each state, with
 * a caption and an optional icon. The setters store a value and ask for a repaint; the state is
 * worked out afresh at paint time from the enabled, checked, pressed and hover flags. An attached
 * action feeds caption, enabled and checked state into the button, and a click triggers it. Hover
 * and the pressed look follow the hit area, which may be an ellipse, while clicks follow the full
 * bounds.
 */
#include "quarv/QuarvImageBtn.h"

#include <QFontMetricsF>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <cmath>

#include "quarv/QuarvFont.h"
#include "quarv/QuarvGpfn.h"
#include "quarv/QuarvStringFormat.h"
#include "quarv/QuarvVclfn.h"

namespace quarv {

namespace {

constexpr TColor clHighlight = kSystemColorFlag | 13;
constexpr TColor clHotLight = kSystemColorFlag | 26;
constexpr TColor clGray = 0x808080;

TVclFont StartFont(TColor color) {
  TVclFont font;
  // Without a main form the font stays at its default.
  if (QWidget* main = TQuarvVclfn::MainForm()) font.Font = main->font();
  if (color != clWindowText) font.Color = color;
  return font;
}

}  // namespace

TQuarvImageBtn::TQuarvImageBtn(QWidget* parent) : TQuarvCustomControl(parent) {
  resize(75, 25);
  // TState indexes this array as well as the frame arrays, so the order here must match the
  // enumeration.
  m_fonts = {StartFont(clWindowText), StartFont(clHighlight), StartFont(clHotLight), StartFont(clGray)};
  setMouseTracking(true);
  setAttribute(Qt::WA_OpaquePaintEvent, false);
}

TQuarvImageBtn::~TQuarvImageBtn() = default;

void TQuarvImageBtn::CutStrip(const QImage& strip, std::array<TQuarvBitmap, 4>& frames) {
  // Clearing first means that a null or too narrow strip leaves no old frames behind.
  for (TQuarvBitmap& frame : frames) frame.Clear();
  if (strip.isNull()) return;
  const QImage source = strip.convertToFormat(QImage::Format_ARGB32);
  // Frames are W div 4 wide; what is left over on the right is never drawn.
  const int w = source.width() / 4;
  // A strip narrower than four pixels has no frame. One 103 wide gives frames of 25 and leaves 3
  // columns over.
  if (w <= 0) return;
  for (int i = 0; i < 4; ++i) frames[i].LoadFromGPImage(source.copy(i * w, 0, w, source.height()));
}

void TQuarvImageBtn::SetBackground(const QImage& strip) {
  m_background = strip;
  CutStrip(m_background, m_bgFrames);
  DoAutoSize();
  update();
}

void TQuarvImageBtn::SetIcon(const QImage& strip) {
  m_icon = strip;
  CutStrip(m_icon, m_iconFrames);
  update();
}

void TQuarvImageBtn::DoAutoSize() {
  if (!m_autoSize || m_background.isNull()) return;
  // The size comes from one frame, not the strip: a 300 by 25 background makes the button 75 by
  // 25.
  const QSize frame(m_background.width() / 4, m_background.height());
  if (frame.width() > 0 && frame.height() > 0) resize(frame);
}

void TQuarvImageBtn::SetAutoSize(bool value) {
  if (m_autoSize == value) return;
  m_autoSize = value;
  DoAutoSize();
}

// Tells whether the value changed, so that setters repaint only then.
template <class T>
static bool Store(T& field, const T& value) {
  if (field == value) return false;
  field = value;
  return true;
}

void TQuarvImageBtn::SetCaption(const QString& value) {
  if (Store(m_caption, value)) update();
}
void TQuarvImageBtn::SetBorder(int value) {
  if (Store(m_border, value)) update();
}
void TQuarvImageBtn::SetChecked(bool value) {
  if (!Store(m_checked, value)) return;
  // The new value is already stored here. The action's change signal leads back through
  // ActionChanged to this setter, which then finds no difference and returns, ending the loop.
  if (m_action && m_action->isCheckable() && m_action->isChecked() != value) m_action->setChecked(value);
  update();
}
void TQuarvImageBtn::SetEllipse(bool value) {
  if (Store(m_ellipse, value)) update();
}
void TQuarvImageBtn::SetHorzAlignment(THorzAlignmentEnum value) {
  if (Store(m_horz, value)) update();
}
void TQuarvImageBtn::SetVertAlignment(TVertAlignmentEnum value) {
  if (Store(m_vert, value)) update();
}
void TQuarvImageBtn::SetIconPosition(TIconPositionEnum value) {
  if (Store(m_iconPosition, value)) update();
}
void TQuarvImageBtn::SetMarginBottom(int value) {
  if (Store(m_marginBottom, value)) update();
}

void TQuarvImageBtn::SetFont(TState state, const TVclFont* font) {
  if (!font) return;
  m_fonts[state] = *font;
  update();
}

void TQuarvImageBtn::SetAction(QAction* action) {
  // Unhooks the earlier action, or its later changes would still overwrite the caption and state.
  if (m_action) disconnect(m_action, nullptr, this, nullptr);
  m_action = action;
  // Removing the action leaves the caption, enabled and checked state as they last were.
  if (!action) return;
  connect(action, &QAction::changed, this, &TQuarvImageBtn::ActionChanged);
  ActionChanged();
}

void TQuarvImageBtn::ActionChanged() {
  if (!m_action) return;
  SetCaption(m_action->text());
  setEnabled(m_action->isEnabled());
  // An action that is not checkable leaves the button's own checked state alone.
  if (m_action->isCheckable()) SetChecked(m_action->isChecked());
}

// Disabled wins over down, and down over hover, so a checked button does not change its look under
// the pointer.
TQuarvImageBtn::TState TQuarvImageBtn::CurrentState() const {
  if (!isEnabled()) return stDisabled;
  if (m_checked || m_pressed) return stDown;
  if (m_hover) return stHover;
  return stNormal;
}

bool TQuarvImageBtn::InHitArea(const QPoint& local) const {
  if (m_ellipse) {
    QPainterPath ellipse;
    ellipse.addEllipse(QRectF(0, 0, width(), height()));
    // Tests the centre of the pixel. In a 100 by 100 button the corner pixel (0, 0) is tested at
    // (0.5, 0.5), which lies outside the ellipse.
    return ellipse.contains(QPointF(local) + QPointF(0.5, 0.5));
  }
  return local.x() >= 0 && local.y() >= 0 && local.x() < width() && local.y() < height();
}

void TQuarvImageBtn::paintEvent(QPaintEvent*) {
  Q_EMIT BeforePaint();
  // Declared before the painter and so destroyed after it: the signal goes out once painting on
  // the widget has ended, even if Paint throws.
  struct AfterPaint {
    TQuarvImageBtn* button;
    ~AfterPaint() { Q_EMIT button->AfterPaint(); }
  } after{this};
  QPainter painter(this);
  Paint(painter);
}

void TQuarvImageBtn::Paint(QPainter& painter) {
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setRenderHint(QPainter::SmoothPixmapTransform);
  if (m_ellipse) {
    QPainterPath clip;
    clip.addEllipse(QRectF(0, 0, width(), height()));
    painter.setClipPath(clip);
  }
  const TState state = CurrentState();
  const QRectF bounds(0, 0, width(), height());
  const TQuarvBitmap& background = m_bgFrames[state];
  if (!background.IsEmpty()) {
    // With a border the nine-part drawing gets that width for all four sides; without one the
    // frame is stretched over the whole button.
    if (m_border > 0) {
      background.DrawNineGrid(painter, bounds, m_border, m_border, m_border, m_border);
    } else {
      painter.drawImage(bounds, background.GetGPImage());
    }
  }
  const TQuarvBitmap& icon = m_iconFrames[state];
  TQuarvFont font;
  font.Assign(m_fonts[state]);
  const int w = width();
  const int h = height();
  // With both caption and icon the icon position sets the layout, and the two alignment settings
  // are not used.
  if (!m_caption.isEmpty() && !icon.IsEmpty()) {
    const QFontMetricsF metrics(font.GetGPFont());
    const QSizeF text = metrics.size(Qt::TextSingleLine, m_caption);
    const int iw = icon.GetWidth();
    const int ih = icon.GetHeight();
    QPointF iconAt;
    QPointF textAt;
    if (m_iconPosition == ipeLeft) {
      iconAt = QPointF(0, (h - ih) / 2);
      // The gap is a quarter of the icon's width: a 16 wide icon puts the text at x = 20.
      textAt = QPointF(iw + iw / 4, std::round((h - text.height()) / 2));
    } else {
      // Centres icon, a gap of half the text height, and text as one block. With height 80, icon
      // 32, text 16 and no bottom margin, y0 is 12, the icon ends at 44 and the text starts at 52.
      const double y0 = std::round((h - text.height() - ih - text.height() / 2) / 2);
      iconAt = QPointF((w - iw) / 2, y0);
      textAt =
          QPointF(std::round((w - text.width()) / 2), std::round(h - m_marginBottom - y0 - text.height()));
    }
    icon.Draw(painter, iconAt);
    painter.setFont(font.GetGPFont());
    painter.setPen(QPen(font.GetBrush(), 0));
    painter.drawText(QRectF(textAt, text), Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine, m_caption);
  } else if (!m_caption.isEmpty()) {
    // Indexed by both alignment enumerations, so their values must run near, centre, far.
    static const TGPStringAlignment kAlign[] = {StringAlignmentNear, StringAlignmentCenter,
                                                StringAlignmentFar};
    TQuarvStringFormat format;
    format.SetHorzAlign(kAlign[m_horz]);
    format.SetVertAlign(kAlign[m_vert]);
    TQuarvGpfn::DrawString(painter, m_caption, font, bounds, &format);
  } else if (!icon.IsEmpty()) {
    const int iw = icon.GetWidth();
    const int ih = icon.GetHeight();
    const int x = m_horz == haeLeft ? 0 : m_horz == haeCenter ? (w - iw) / 2 : w - iw;
    const int y = m_vert == vaeTop ? 0 : m_vert == vaeCenter ? (h - ih) / 2 : h - ih;
    icon.Draw(painter, QPointF(x, y));
  }
}

void TQuarvImageBtn::mousePressEvent(QMouseEvent* event) {
  const QPoint at = event->position().toPoint();
  // Armed by the bounds before the ellipse test, so a press in a corner of an elliptic button can
  // still become a click although it never looks pressed.
  if (event->button() == Qt::LeftButton) m_clickArmed = rect().contains(at);
  if (!InHitArea(at)) return;
  Q_EMIT MouseDown(event);
  if (event->button() == Qt::LeftButton) {
    m_pressed = true;
    update();
  }
}

void TQuarvImageBtn::mouseMoveEvent(QMouseEvent* event) {
  if (!InHitArea(event->position().toPoint())) {
    // Out of an ellipse into a corner of the bounds: the pointer has left.
    if (m_hover) LeaveHitArea();
    return;
  }
  Q_EMIT MouseMove(event);
  m_hover = true;
  update();
}

void TQuarvImageBtn::leaveEvent(QEvent* event) {
  TQuarvCustomControl::leaveEvent(event);
  LeaveHitArea();
}

void TQuarvImageBtn::LeaveHitArea() {
  m_hover = false;
  // Moving back in sets only the hover flag, so the pressed look does not return, but the click
  // stays armed and a release inside the bounds still counts.
  m_pressed = false;
  update();
}

void TQuarvImageBtn::mouseReleaseEvent(QMouseEvent* event) {
  const QPoint at = event->position().toPoint();
  // Worked out before the signals below, whose handlers may change the button.
  const bool click = event->button() == Qt::LeftButton && m_clickArmed && rect().contains(at);
  if (event->button() == Qt::LeftButton) m_clickArmed = false;
  if (InHitArea(at)) {
    Q_EMIT MouseUp(event);
    m_pressed = false;
    update();
  }
  // The click is the window system's: a press and release inside the bounds.
  if (click && isEnabled()) {
    if (m_action) {
      m_action->trigger();
      // Triggering runs foreign handlers that may replace or remove the action, so it is tested
      // again before its checked state is read.
      if (m_action && m_action->isCheckable()) SetChecked(m_action->isChecked());
    }
    // Sent after the action has run, so handlers already see the checked state taken from it.
    Q_EMIT Click();
  }
}

void TQuarvImageBtn::changeEvent(QEvent* event) {
  TQuarvCustomControl::changeEvent(event);
  if (event->type() == QEvent::EnabledChange) update();
}

}  // namespace quarv
