/*
 * Shows one cell of a mixed picture through six sibling widgets on a shared parent: a cover, a
 * name label and four one-pixel lines. PlaceIn stores the picture's rectangle and the unit sizes,
 * and Layout turns the cell's grid coordinates into pixels; later changes of caption or visibility
 * run Layout again once m_placed is set. Showing the panel starts a timer, and its timeout swaps
 * the cover for the label. Events of the six widgets pass through eventFilter, which hands them on
 * as signals.
 */
#include "quarv/VideoMixerPanel.h"

#include <QContextMenuEvent>
#include <QFontMetrics>
#include <QMenu>
#include <QMetaMethod>
#include <QMouseEvent>
#include <cmath>

#include "quarv/CoverPanel.h"
#include "quarv/FadexDevice.h"
#include "quarv/GuiTimer.h"
#include "quarv/SkinHooks.h"
#include "quarv/User.h"
#include "quarv/WindowContext.h"

namespace quarv {

namespace {

// Rounded to the nearest integer, halves to even.
int RoundEven(double value) { return static_cast<int>(std::nearbyint(value)); }

}  // namespace

const TClassInfo& TVideoMixerPanel::StaticClassInfo() {
  static const TClassInfo info =
      TClassInfoBuilder<TVideoMixerPanel>(QStringLiteral("TVideoMixerPanel"),
                                          &TQuarvPersistent::StaticClassInfo())
          .Prop(QStringLiteral("CanShowLogo"), &TVideoMixerPanel::CanShowLogo,
                &TVideoMixerPanel::SetCanShowLogo)
          .Prop(QStringLiteral("DeviceID"), &TVideoMixerPanel::DeviceID, &TVideoMixerPanel::SetDeviceID)
          .Prop(QStringLiteral("Position"), &TVideoMixerPanel::Position, &TVideoMixerPanel::SetPosition)
          .Prop(QStringLiteral("UserID"), &TVideoMixerPanel::UserID, &TVideoMixerPanel::SetUserID)
          .Prop(QStringLiteral("Visible"), &TVideoMixerPanel::Visible, &TVideoMixerPanel::SetVisible)
          .Build();
  return info;
}

// Leaves the panel without a parent or widgets, as when the list creates an item by itself. The
// null checks in the other methods keep such a panel usable as plain data.
TVideoMixerPanel::TVideoMixerPanel() = default;

TVideoMixerPanel::TVideoMixerPanel(QWidget* parent, int32_t position, int32_t left, int32_t top,
                                   int32_t width, int32_t height, const QFont* font)
    : m_position(position),
      m_cellLeft(left),
      m_cellTop(top),
      m_cellWidth(width),
      m_cellHeight(height),
      m_parent(parent) {
  // Siblings stack in the order they are created, so the label and the lines, made after the
  // cover, lie above it.
  m_cover = new TCoverPanel(parent, position);
  m_name = new QLabel(parent);
  m_name->setObjectName(QStringLiteral("lblMixerName"));
  if (font != nullptr) m_name->setFont(*font);
  m_name->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
  m_name->setMargin(kLabelBorder);
  m_name->setAutoFillBackground(true);
  // White on black over the picture (the skin's section, the same in every skin).
  QPalette names = m_name->palette();
  names.setColor(QPalette::Window, Qt::black);
  names.setColor(QPalette::WindowText, Qt::white);
  m_name->setPalette(names);
  skinseam::Attach(m_name, QStringLiteral("CONFMIXERNAME"));
  m_name->hide();
  m_left = NewLine("pnlMixerLeftLine");
  m_top = NewLine("pnlMixerTopLine");
  m_right = NewLine("pnlMixerRightLine");
  m_bottom = NewLine("pnlMixerBottomLine");
  for (QWidget* child : {static_cast<QWidget*>(m_cover), static_cast<QWidget*>(m_name), m_left.data(),
                         m_top.data(), m_right.data(), m_bottom.data()})
    child->installEventFilter(this);
  m_cover->show();
}

// The widgets belong to the parent, not to this panel, and would stay on screen if they were not
// deleted here. Deleting a null pointer does nothing, which covers a panel without widgets.
TVideoMixerPanel::~TVideoMixerPanel() {
  for (QWidget* child : {static_cast<QWidget*>(m_cover), static_cast<QWidget*>(m_name), m_left.data(),
                         m_top.data(), m_right.data(), m_bottom.data()})
    delete child;
}

QWidget* TVideoMixerPanel::NewLine(const char* name) {
  auto* line = new QWidget(m_parent);
  line->setObjectName(QLatin1String(name));
  line->setAutoFillBackground(true);
  QPalette palette = line->palette();
  palette.setColor(QPalette::Window, QColor(0x80, 0x80, 0x80));
  line->setPalette(palette);
  skinseam::Attach(line, QStringLiteral("CONFMIXERLINE"));
  line->hide();
  return line;
}

// On a visible panel the label changes at once, without waiting for the timer.
void TVideoMixerPanel::SetCanShowLogo(bool value) {
  m_canShowLogo = value;
  if (m_name) m_name->setVisible(m_visible && m_canShowLogo);
}

void TVideoMixerPanel::SetDeviceID(const QString& value) {
  if (value == m_deviceId) return;
  m_deviceId = value;
  UpdateName();
}

void TVideoMixerPanel::SetUserID(int64_t value) {
  if (value == m_userId) return;
  m_userId = value;
  UpdateName();
}

// Builds the caption from the user and, if there is a choice of devices, the device. An unknown
// user gives an empty caption.
void TVideoMixerPanel::UpdateName() {
  if (!m_parent || !m_name) return;
  QString caption;
  if (TUser* user = WindowCtx().AllUsers().FindUser(m_userId)) {
    const TFadexVideoDeviceList& devices = user->VideoDeviceIn().DeviceList();
    // With one device the display name is enough. With two or more the caption reads "user -
    // device", or is the bare device ID when the user's list does not hold it.
    if (devices.GetCount() > 1) {
      const auto* device = static_cast<const TFadexVideoDevice*>(devices.FindByID(m_deviceId));
      caption = device != nullptr
                    ? QStringLiteral("%1 - %2").arg(user->GetDisplayName(), device->GetDisplayName())
                    : m_deviceId;
    } else {
      caption = user->GetDisplayName();
    }
  }
  m_name->setText(caption);
  m_name->setAccessibleName(caption);
  // The label's width follows its text, so it is measured again. Before the first PlaceIn there is
  // no rectangle to lay out in.
  if (m_placed) Layout();
}

// Showing leaves the cover up until ShowName runs after kShowNameDelayMs; hiding brings the cover
// back at once.
void TVideoMixerPanel::SetVisible(bool value) {
  if (!m_parent) return;
  m_visible = value;
  if (value) {
    if (m_timer == nullptr) {
      m_timer = new TGuiTimer(this);
      m_timer->SetInterval(kShowNameDelayMs);
      connect(m_timer, &TGuiTimer::Timeout, this, &TVideoMixerPanel::ShowName);
    }
    m_timer->Start();
  } else {
    // Without the timer no late ShowName can uncover a panel that has just been hidden.
    delete m_timer;
    m_timer = nullptr;
    if (m_name) m_name->hide();
    if (m_cover) m_cover->show();
  }
  // The lines keep the placement's rule, which never draws along the
  // parent's own edges.
  if (m_placed) Layout();
}

void TVideoMixerPanel::ShowName() {
  if (m_name) m_name->setVisible(m_canShowLogo);
  if (m_cover) m_cover->hide();
}

// The height unit comes before the width unit; both are doubles, so swapped arguments would still
// compile.
void TVideoMixerPanel::PlaceIn(const QRect& rect, double unitHeight, double unitWidth) {
  m_picture = rect;
  m_unitHeight = unitHeight;
  m_unitWidth = unitWidth;
  m_placed = true;
  Layout();
}

// Turns grid units into pixels. For a 640 x 480 picture at (10, 10) with units 213 wide and 160
// high, a 1 x 1 cell at left 2, top 0 gets left 10 + 426 = 436, top 10, width 213 and height 160.
void TVideoMixerPanel::Layout() {
  const int left = m_picture.left() + RoundEven(m_cellLeft * m_unitWidth);
  const int top = m_picture.top() + RoundEven(m_cellTop * m_unitHeight);
  const int height = RoundEven(m_unitHeight * m_cellHeight);
  const int width = RoundEven(m_unitWidth * m_cellWidth);
  // Only cells on the picture's own left or top edge draw those lines. Between two cells the right
  // or bottom line of the earlier one serves both, so no border is doubled.
  m_atLeftEdge = std::abs(left - m_picture.left()) < kEdgeSlack;
  m_atTopEdge = std::abs(top - m_picture.top()) < kEdgeSlack;
  // Set before the parent check, so a panel without widgets still knows its bounds.
  m_bounds = QRect(left, top, width, height);
  if (!m_parent) return;
  m_cover->setGeometry(m_bounds);
  const QFontMetrics metrics(m_name->font());
  // In a cell narrower than 8 pixels this goes negative, for example 6 - 8 = -2; the std::max
  // below turns that into 0.
  const int labelWidth =
      std::min(metrics.horizontalAdvance(m_name->text()) + 2 * kLabelBorder + 2, width - 8);
  const int labelHeight = std::min(metrics.height() + 2 * kLabelBorder, height - 8);
  m_name->setGeometry(left + kLabelBorder, top + kLabelBorder, std::max(0, labelWidth),
                      std::max(0, labelHeight));
  const QSize client = m_parent->size();
  const auto place = [](QWidget* line, const QRect& geometry, bool shown) {
    line->setGeometry(geometry);
    line->setVisible(shown);
    // The right and bottom lines lie one pixel past the cell, on the neighbour's area, and would
    // be hidden under its widgets if they were not raised.
    if (shown) line->raise();
  };
  place(m_left, QRect(left, top, 1, height), m_atLeftEdge && left > 3);
  place(m_top, QRect(left, top, width, 1), m_atTopEdge && top > 3);
  // In a parent 640 pixels wide a line at x 635 is drawn and one at 636 is not.
  place(m_right, QRect(left + width, top, 1, height), left + width < client.width() - 4);
  place(m_bottom, QRect(left, top + height, width, 1), top + height < client.height() - 4);
}

// A null menu switches the context menu off; eventFilter then lets the event pass.
void TVideoMixerPanel::SetPopupMenu(QMenu* menu) { m_menu = menu; }

void TVideoMixerPanel::RepaintAll() {
  for (QWidget* child : {static_cast<QWidget*>(m_cover), static_cast<QWidget*>(m_name), m_left.data(),
                         m_top.data(), m_right.data(), m_bottom.data()})
    if (child != nullptr) child->update();
}

bool TVideoMixerPanel::eventFilter(QObject* watched, QEvent* event) {
  auto* child = qobject_cast<QWidget*>(watched);
  if (child == nullptr) return false;
  switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseMove:
    case QEvent::MouseButtonRelease: {
      auto* mouse = static_cast<QMouseEvent*>(event);
      // All six widgets share one parent, so adding the child's position gives parent coordinates:
      // a child at (436, 10) hit at (5, 5) reports (441, 15).
      const QPoint parentPos = child->pos() + mouse->position().toPoint();
      if (event->type() == QEvent::MouseButtonPress) Q_EMIT MouseDown(child, mouse, parentPos);
      if (event->type() == QEvent::MouseMove) Q_EMIT MouseMove(child, mouse, parentPos);
      if (event->type() == QEvent::MouseButtonRelease) Q_EMIT MouseUp(child, mouse, parentPos);
      break;
    }
    case QEvent::MouseButtonDblClick:
      Q_EMIT DblClick(child);
      break;
    case QEvent::ContextMenu: {
      // The left and top lines keep no menu.
      if (!m_menu || child == m_left || child == m_top) break;
      const QPoint at = static_cast<QContextMenuEvent*>(event)->globalPos();
      // A connected receiver takes over showing the menu; the panel opens it itself only when
      // nobody listens, so it does not appear twice.
      if (isSignalConnected(QMetaMethod::fromSignal(&TVideoMixerPanel::PopupMenu)))
        Q_EMIT PopupMenu(m_menu, at);
      else
        m_menu->popup(at);
      // Stops the event here, while mouse events return false and still reach the widget.
      return true;
    }
    default:
      break;
  }
  return false;
}

}  // namespace quarv
