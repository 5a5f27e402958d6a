/*
 * Shows a shared screen and, while in control, sends the user's mouse and keyboard input to its
 * host. StartView registers the view as a surface host and requests the share; the window report
 * then attaches a surface, whose frames trigger queued repaints. Input events become records of a
 * message and two packed integers that go out through SendRecord. ReplayControlData is the
 * opposite end: it unpacks such a record on the host and drives an input injector. FrameReady runs
 * on the engine's thread, so it touches only the atomic flag and posts to the view.
 */
#include "quarv/AppShareView.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>
#include <QScrollArea>
#include <QScrollBar>
#include <QWheelEvent>

#include "desktop/InputInjector.h"
#include "desktop/VirtualKeys.h"
#include "quarv/AppShareCmdSender.h"
#include "quarv/AppShareObject.h"
#include "quarv/CmdSenders.h"
#include "quarv/CustomDataRegistry.h"
#include "quarv/FadexMisc.h"
#include "quarv/QuarvPaths.h"
#include "quarv/VideoCmdSender.h"
#include "quarv/VideoMsgs.h"
#include "quarv/WindowContext.h"
#include "vidsurface/VidSurface.h"

namespace quarv {

namespace {

// The render type the view asks the video module for.
constexpr int kRenderTypeShare = 1;
// The view cursor's hot spot: the middle of its ring.
constexpr int kCursorHot = 15;

// The cursor over a view in control, made at first use (a QCursor needs
// the application); the cross when the picture is missing.
const QCursor& ControlCursor() {
  static const QCursor cursor = [] {
    const QPixmap picture(paths::ShippedPath(QStringLiteral("Images/Cursors/AppShareViewCursor.png")));
    return picture.isNull() ? QCursor(Qt::CrossCursor) : QCursor(picture, kCursorHot, kCursorHot);
  }();
  return cursor;
}

// Qt's buttons() already holds the button being pressed and no longer the one being released, so a
// left press carries kMkLButton and its release does not.
int KeyState(Qt::MouseButtons buttons, Qt::KeyboardModifiers modifiers) {
  int state = 0;
  if (buttons & Qt::LeftButton) state |= TAppShareView::kMkLButton;
  if (buttons & Qt::RightButton) state |= TAppShareView::kMkRButton;
  if (buttons & Qt::MiddleButton) state |= TAppShareView::kMkMButton;
  if (modifiers & Qt::ShiftModifier) state |= TAppShareView::kMkShift;
  if (modifiers & Qt::ControlModifier) state |= TAppShareView::kMkControl;
  return state;
}

// A point as the records carry it: x in the low word, y in the high one.
int PointParam(QPoint point) {
  // The point (300, 200) becomes 200 * 65536 + 300 = 13107500. A drag past the left edge can give
  // x = -1, which is sent as 65535; the replay drops it as outside any display narrower than that.
  const uint32_t x = static_cast<uint16_t>(point.x());
  const uint32_t y = static_cast<uint16_t>(point.y());
  return static_cast<int>((y << 16) | x);
}

// The record's message for a button: down, up and double click of each.
int ButtonMsg(Qt::MouseButton button, int left, int right, int middle) {
  switch (button) {
    case Qt::LeftButton:
      return left;
    case Qt::RightButton:
      return right;
    case Qt::MiddleButton:
      return middle;
    default:
      // 0 stands for a button the records don't know; SendMouse sends nothing for it.
      return 0;
  }
}

}  // namespace

TAppShareView::TAppShareView(QWidget* owner) : QWidget(owner) {
  setObjectName(QStringLiteral("AppShareView"));
  setAccessibleName(QStringLiteral("Shared screen"));
  // Qt won't clear the background, so paintEvent has to cover the whole rectangle itself.
  setAttribute(Qt::WA_OpaquePaintEvent);
  setFocusPolicy(Qt::ClickFocus);
  // Without tracking, Qt reports moves only while a button is held, and the host's pointer would
  // not follow plain movement.
  setMouseTracking(true);
  UpdateCursor();
  TQMsgMonitor& bus = WindowCtx().Bus();
  bus.AddListener(this, &TAppShareView::OnWindowReport);
  bus.AddListener(this, &TAppShareView::OnRenderSizeReport);
}

// The surface's callback holds this view's pointer, so it is detached before the members go. The
// host registration exists only if StartView obtained one.
TAppShareView::~TAppShareView() {
  WindowCtx().Bus().RemoveListener(this);
  if (m_keyboardGrabbed) releaseKeyboard();
  DetachSurface();
  if (m_hostRegistered) vidsurface::UnregisterHost(static_cast<vidsurface::ViewId>(m_customDataId));
}

void TAppShareView::StartView(TGroupType groupType, int64_t groupId, int64_t hostUserId,
                              const QString& deviceId, QObject* customData) {
  // A repeated start gives up the old registration while m_customDataId still names it.
  if (m_hostRegistered) vidsurface::UnregisterHost(static_cast<vidsurface::ViewId>(m_customDataId));
  m_customData = customData;
  m_customDataId = CustomDataRegistry::Instance().IdOf(customData);
  m_deviceId = deviceId;
  // Registered before the request: the module attaches its surface only
  // to a live host.
  m_hostRegistered =
      m_customDataId > 0 && vidsurface::RegisterHost(static_cast<vidsurface::ViewId>(m_customDataId));
  WindowCtx().CmdSenders().AppShare().StartView(groupType, groupId, hostUserId, deviceId, customData);
}

// Reports carry a number in place of the object, and the registry tells whether it belongs to our
// object. Before StartView there is no object, so every report is someone else's.
bool TAppShareView::IsMine(int32_t customData) const {
  return m_customData != nullptr && CustomDataRegistry::Instance().IsOf(customData, m_customData);
}

void TAppShareView::SetRemoteControl(bool value) {
  if (value == m_remoteControl) return;
  m_remoteControl = value;
  UpdateCursor();
  UpdateGrab();
}

void TAppShareView::UpdateCursor() {
  setCursor(m_remoteControl ? ControlCursor() : QCursor(Qt::ForbiddenCursor));
}

void TAppShareView::UpdateGrab() {
  // The grab needs control and focus together, so losing either one gives the keyboard back.
  // m_keyboardGrabbed keeps repeated calls from grabbing or releasing twice; control changes and
  // both focus events lead here.
  const bool grab = m_remoteControl && hasFocus();
  if (grab == m_keyboardGrabbed) return;
  m_keyboardGrabbed = grab;
  if (grab) {
    grabKeyboard();
  } else {
    releaseKeyboard();
  }
}

void TAppShareView::OnWindowReport(TVideoCreateWindowEndMsg& msg) {
  if (!IsMine(msg.CustomData)) return;
  const auto surface = static_cast<uint32_t>(msg.VideoWindow);
  // A surface that vanished before the report arrived is attached as 0: the old one is still
  // dropped and the view paints black.
  AttachSurface(vidsurface::SurfaceExists(surface) ? surface : 0);
  WindowCtx().CmdSenders().Video().SetRenderType(m_customData, kRenderTypeShare);
  update();
}

void TAppShareView::OnRenderSizeReport(TVideoRenderSizeReportMsg& msg) {
  if (!IsMine(msg.CustomData)) return;
  m_videoWidth = msg.VideoWidth;
  m_videoHeight = msg.VideoHeight;
  update();
  Q_EMIT SrcSizeChange();
}

void TAppShareView::AttachSurface(uint32_t surface) {
  // The old surface goes first, or its frames would keep calling this view.
  DetachSurface();
  m_videoWindow = surface;
  if (surface == 0) return;
  vidsurface::SetFrameReady(surface, [this](vidsurface::SurfaceId, std::uint64_t) { FrameReady(); });
}

void TAppShareView::DetachSurface() {
  if (m_videoWindow == 0) return;
  // Once this returns the engine calls FrameReady no more; a repaint it
  // posted before is dropped with the view or finds no surface.
  vidsurface::SetFrameReady(m_videoWindow, nullptr);
  m_videoWindow = 0;
  m_repaintPending = false;
}

// The engine's thread: only a queued repaint, one at a time.
void TAppShareView::FrameReady() {
  // The flag was already set, so a repaint is on its way and will fetch the newest frame anyway.
  // This keeps a fast stream from flooding the GUI thread's queue.
  if (m_repaintPending.exchange(true)) return;
  QMetaObject::invokeMethod(
      this,
      [this] {
        // Cleared before update(), so that a frame arriving from now on can post the next repaint.
        m_repaintPending = false;
        update();
      },
      Qt::QueuedConnection);
}

void TAppShareView::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  const vidsurface::Frame frame =
      m_videoWindow != 0 ? vidsurface::LatestFrame(m_videoWindow) : vidsurface::Frame{};
  if (!frame.buffer) {
    painter.fillRect(rect(), Qt::black);
    return;
  }
  // QImage wraps these pixels without copying them, so frame must stay in scope until drawImage
  // has finished.
  const vidsurface::FrameBuffer& buffer = *frame.buffer;
  const QImage image(reinterpret_cast<const uchar*>(buffer.Pixels()), buffer.Width(), buffer.Height(),
                     buffer.Stride(), QImage::Format_RGB32);
  // Black around the picture only; the picture at its own size.
  const QRect picture(QPoint(0, 0), image.size());
  // For a view of 800x600 and a picture of 640x480 this fills the 160 columns at the right and the
  // 120 rows at the bottom. Leaving the picture's area out avoids a black flash beneath it.
  for (const QRect& part : QRegion(rect()).subtracted(QRegion(picture))) painter.fillRect(part, Qt::black);
  painter.drawImage(QPoint(0, 0), image);
  // Repaints caused by the window, such as uncovering it, show the same frame again and are not
  // counted.
  if (frame.counter != m_paintedCounter) {
    m_paintedCounter = frame.counter;
    ++m_paintedFrames;
  }
}

void TAppShareView::SendRecord(int msg, int wParam, int lParam) {
  TFadexAppShareControlData data;
  data.Msg = msg;
  data.WParam = wParam;
  data.LParam = lParam;
  WindowCtx().CmdSenders().AppShare().SendControlData(m_deviceId, data.SaveToXmlText(false));
}

void TAppShareView::SendMouse(int msg, const QMouseEvent& event) {
  // Each mouse handler ends here, so this one test keeps input from leaving while the view only
  // watches.
  if (!m_remoteControl || msg == 0) return;
  SendRecord(msg, KeyState(event.buttons(), event.modifiers()), PointParam(event.position().toPoint()));
}

void TAppShareView::SendKey(const QKeyEvent& event, bool down) {
  if (!m_remoteControl) return;
  const int code = palvo::desktop::VirtualKeyOfQtKey(event.key(), event.modifiers() & Qt::KeypadModifier);
  // Keys without a virtual-key code are not sent, yet in control the handlers still accept the
  // event, so the window doesn't act on them.
  if (code == 0) return;
  // As the peers' desktops tell them: a key with Alt held, Alt itself and
  // F10 are system keys.
  const bool system =
      (event.modifiers() & Qt::AltModifier) || event.key() == Qt::Key_Alt || event.key() == Qt::Key_F10;
  // F4 with Alt held goes out as kMsgSysKeyDown and kMsgSysKeyUp, a plain A as kMsgKeyDown and
  // kMsgKeyUp.
  const int msg = system ? (down ? kMsgSysKeyDown : kMsgSysKeyUp) : (down ? kMsgKeyDown : kMsgKeyUp);
  SendRecord(msg, code, 0);
}

void TAppShareView::keyPressEvent(QKeyEvent* event) {
  if (!m_remoteControl) {
    // Out of control the base class ignores the key, which lets it travel on to the parent
    // widgets.
    QWidget::keyPressEvent(event);
    return;
  }
  SendKey(*event, true);
  event->accept();
}

void TAppShareView::keyReleaseEvent(QKeyEvent* event) {
  if (!m_remoteControl) {
    QWidget::keyReleaseEvent(event);
    return;
  }
  SendKey(*event, false);
  event->accept();
}

void TAppShareView::mousePressEvent(QMouseEvent* event) {
  if (!hasFocus()) {
    // Taking the focus must not scroll the picture.
    auto* box =
        parentWidget() != nullptr ? qobject_cast<QScrollArea*>(parentWidget()->parentWidget()) : nullptr;
    // The view is a child of the scroll box's viewport, so the box is two parents up. With a
    // different owner box is null and there is no position to keep.
    const int h = box != nullptr ? box->horizontalScrollBar()->value() : 0;
    const int v = box != nullptr ? box->verticalScrollBar()->value() : 0;
    setFocus(Qt::MouseFocusReason);
    if (box != nullptr) {
      box->horizontalScrollBar()->setValue(h);
      box->verticalScrollBar()->setValue(v);
    }
  }
  SendMouse(ButtonMsg(event->button(), kMsgLButtonDown, kMsgRButtonDown, kMsgMButtonDown), *event);
  event->accept();
}

void TAppShareView::mouseReleaseEvent(QMouseEvent* event) {
  SendMouse(ButtonMsg(event->button(), kMsgLButtonUp, kMsgRButtonUp, kMsgMButtonUp), *event);
  event->accept();
}

void TAppShareView::mouseDoubleClickEvent(QMouseEvent* event) {
  SendMouse(ButtonMsg(event->button(), kMsgLButtonDblClk, kMsgRButtonDblClk, kMsgMButtonDblClk), *event);
  event->accept();
}

void TAppShareView::mouseMoveEvent(QMouseEvent* event) {
  SendMouse(kMsgMouseMove, *event);
  event->accept();
}

void TAppShareView::wheelEvent(QWheelEvent* event) {
  if (!m_remoteControl) {
    QWidget::wheelEvent(event);
    return;
  }
  // Qt and the peers agree: a step away from the user is +120.
  const int delta = event->angleDelta().y();
  // A purely horizontal step has no vertical delta and sends nothing.
  if (delta != 0) {
    // The delta goes in the high word, the key state in the low one. A step of -120 is stored as
    // 65416, and the replay's cast to int16_t turns it back into -120.
    const int state = KeyState(event->buttons(), event->modifiers());
    const int wParam = static_cast<int>((static_cast<uint32_t>(static_cast<uint16_t>(delta)) << 16) |
                                        static_cast<uint16_t>(state));
    SendRecord(kMsgMouseWheel, wParam, PointParam(event->position().toPoint()));
  }
  event->accept();
}

void TAppShareView::focusInEvent(QFocusEvent* event) {
  QWidget::focusInEvent(event);
  UpdateGrab();
}

void TAppShareView::focusOutEvent(QFocusEvent* event) {
  QWidget::focusOutEvent(event);
  UpdateGrab();
}

bool TAppShareView::focusNextPrevChild(bool next) {
  // In control, Tab is the host's.
  if (m_remoteControl) return false;
  return QWidget::focusNextPrevChild(next);
}

bool TAppShareView::event(QEvent* event) {
  // In control, no shortcut of the window takes a key from the host.
  if (event->type() == QEvent::ShortcutOverride && m_remoteControl) {
    // Accepting the override makes Qt deliver the key as an ordinary press, which keyPressEvent
    // then sends.
    event->accept();
    return true;
  }
  return QWidget::event(event);
}

// Answers whether the record was replayed; a record that fails a check is dropped, not queued. A
// share with ProcessID 0 is not limited to one program, while any other id confines input to that
// process.
bool TAppShareView::ReplayControlData(const TFadexAppShareControlData& data, const TAppShareObject& share,
                                      palvo::desktop::InputInjector& injector) {
  using palvo::desktop::PointerButton;
  if (!injector.Available()) return false;
  switch (data.Msg) {
    case kMsgKeyDown:
    case kMsgSysKeyDown:
    case kMsgKeyUp:
    case kMsgSysKeyUp: {
      // Keys go to whichever window is active, so with a single program shared they are replayed
      // only while that program is the active one.
      if (share.ProcessID != 0 && injector.ActiveProcess() != share.ProcessID) return false;
      const bool down = data.Msg == kMsgKeyDown || data.Msg == kMsgSysKeyDown;
      return injector.Key(data.WParam, down);
    }
    default:
      break;
  }
  // The mouse messages lie between these two constants, and records outside the range end here
  // before the pointer is moved.
  if (data.Msg < kMsgMouseMove || data.Msg > kMsgMouseWheel) return false;
  const auto lParam = static_cast<uint32_t>(data.LParam);
  // The reverse of PointParam: 13107500 gives x = 300 and y = 200. Both words are read unsigned,
  // so testing the upper bounds is enough.
  const QPoint picture(static_cast<int>(lParam & 0xFFFF), static_cast<int>(lParam >> 16));
  const QRect area = injector.DisplayArea(share.ScreenIndex);
  if (picture.x() >= area.width() || picture.y() >= area.height()) return false;
  // Picture coordinates start at the shared display's corner. With that display at (1920, 0), the
  // point (300, 200) lands at (2220, 200) on the desktop.
  const QPoint point = area.topLeft() + picture;
  // Tested at the target point before moving, so a window of another program that covers the
  // shared one there gets neither the move nor the click.
  if (share.ProcessID != 0 && injector.ProcessAt(point) != share.ProcessID) return false;
  // Button and wheel calls take no position; the pointer has to be in place before them.
  injector.MoveTo(point);
  // The first click of a double click has already arrived as its own down and up records, so one
  // more press and release completes the pair.
  const auto click = [&](PointerButton button) {
    injector.Button(button, true);
    injector.Button(button, false);
  };
  switch (data.Msg) {
    case kMsgMouseMove:
      break;
    case kMsgLButtonDown:
      injector.Button(PointerButton::Left, true);
      break;
    case kMsgLButtonUp:
      injector.Button(PointerButton::Left, false);
      break;
    case kMsgLButtonDblClk:
      click(PointerButton::Left);
      break;
    case kMsgRButtonDown:
      injector.Button(PointerButton::Right, true);
      break;
    case kMsgRButtonUp:
      injector.Button(PointerButton::Right, false);
      break;
    case kMsgRButtonDblClk:
      click(PointerButton::Right);
      break;
    case kMsgMButtonDown:
      injector.Button(PointerButton::Middle, true);
      break;
    case kMsgMButtonUp:
      injector.Button(PointerButton::Middle, false);
      break;
    case kMsgMButtonDblClk:
      click(PointerButton::Middle);
      break;
    case kMsgMouseWheel:
      injector.Wheel(static_cast<int16_t>(static_cast<uint32_t>(data.WParam) >> 16));
      break;
    default:
      return false;
  }
  return true;
}

}  // namespace quarv
