/*
 * Shows one video by asking the video module to open a device and then following the reports that
 * come back over the message bus. The window report supplies the render surface, the size report
 * the video's dimensions, and the render-type report releases the placing of the picture. These
 * may come in any order: each handler stores its part and calls UpdateVideoWindow, which waits
 * until a window and a render type are both known. Frames arrive on the engine's thread and are
 * turned into queued repaints, and paintEvent then draws the newest frame. Closing detaches the
 * surface and resets the report flags, so the next video has to be reported afresh.
 */
#include "quarv/VideoView.h"

#include <QDir>
#include <QFile>
#include <QMouseEvent>
#include <QPainter>

#include "quarv/CmdSenders.h"
#include "quarv/CustomDataRegistry.h"
#include "quarv/PalvoConsts.h"
#include "quarv/PalvoPictures.h"
#include "quarv/PalvoUtils.h"
#include "quarv/QuarvMathfn.h"
#include "quarv/User.h"
#include "quarv/VideoCmdSender.h"
#include "quarv/VideoMsgs.h"
#include "quarv/WindowContext.h"
#include "vidsurface/VidSurface.h"

namespace quarv {

TVideoView::TVideoView(QWidget* owner, TGroupType groupType, int64_t groupId, int videoType)
    : TVideoViewIntf(owner),
      m_groupType(groupType),
      m_groupId(groupId),
      m_videoType(videoType),
      m_errorMsgText(AppStr().OpenCameraFailurePleaseRetry),
      m_errorFont(TPalvofn::CreateDefaultFont()) {
  setObjectName(QStringLiteral("VideoView"));
  // Qt no longer clears the background before painting, so paintEvent has to cover the whole view
  // itself.
  setAttribute(Qt::WA_OpaquePaintEvent);
  setFocusPolicy(Qt::ClickFocus);
  // Registered before any open request: the module attaches the surfaces
  // it makes only to live hosts.
  vidsurface::RegisterHost(static_cast<vidsurface::ViewId>(ViewID()));
  TQMsgMonitor& bus = WindowCtx().Bus();
  // Each view hears the reports for all views; the handlers pick out their own by CustomData or,
  // for capture errors, by device id.
  bus.AddListener(this, &TVideoView::OnWindowReport);
  bus.AddListener(this, &TVideoView::OnRenderTypeReport);
  bus.AddListener(this, &TVideoView::OnRenderSizeReport);
  bus.AddListener(this, &TVideoView::OnBitRateReport);
  bus.AddListener(this, &TVideoView::OnCaptureError);
}

// The listeners go first and signals are blocked, so that closing cannot call back into a
// half-destroyed view or its owner. DetachSurface is called again because CloseVideo returns early
// when nothing is open. The host is unregistered last, after the surface has been let go.
TVideoView::~TVideoView() {
  WindowCtx().Bus().RemoveListener(this);
  blockSignals(true);
  CloseVideo();
  DetachSurface();
  vidsurface::UnregisterHost(static_cast<vidsurface::ViewId>(ViewID()));
}

int32_t TVideoView::ViewID() const {
  return CustomDataRegistry::Instance().IdOf(const_cast<TVideoView*>(this));
}

bool TVideoView::IsMine(int32_t customData) const {
  return CustomDataRegistry::Instance().IsOf(customData, this);
}

// Asking again for the video that is already open sends nothing. Any difference in user, device or
// type closes the old video first.
void TVideoView::OpenVideo(const QString& deviceId, int videoType, int64_t userId) {
  if (m_opened && userId == m_userId && deviceId == m_deviceId && videoType == m_videoType) return;
  // Has to run before the members are overwritten, as the close request is built from the old
  // user, device and type.
  CloseVideo();
  m_userId = userId;
  m_deviceId = deviceId;
  m_videoType = videoType;
  WindowCtx().CmdSenders().Video().OpenDevice(m_groupType, m_groupId, m_videoType, m_userId, m_deviceId,
                                              this);
  m_opened = true;
  // ToggleFilter also stores its choice on the device, so my own camera comes back with the
  // filters it had.
  if (userId == WindowCtx().MyUserID() && videoType == kCaptureDevice) {
    const TFadexVideoDevice* device = MyDevice();
    m_filters = device != nullptr ? device->Filters : TVideoFilterSet();
  }
  update();
}

void TVideoView::CloseVideo() {
  if (!m_opened) return;
  // Remembered here because DetachSurface sets m_videoWindow to 0. The signal is sent last, when
  // listeners already see the view closed, and only if there was a window to lose.
  const bool hadWindow = m_videoWindow != 0;
  DetachSurface();
  WindowCtx().CmdSenders().Video().CloseDevice(m_groupType, m_groupId, m_videoType, m_userId, m_deviceId,
                                               this);
  m_opened = false;
  m_windowReported = false;
  m_renderTypeReported = false;
  m_videoRect = QRect();
  update();
  if (hadWindow) Q_EMIT VideoWindowReport();
}

// The old surface loses its callback before the new one is stored. Surface 0 means no window and
// gets no callback.
void TVideoView::AttachSurface(uint32_t surface) {
  DetachSurface();
  m_videoWindow = surface;
  if (surface == 0) return;
  vidsurface::SetFrameReady(surface, [this](vidsurface::SurfaceId, std::uint64_t) { FrameReady(); });
}

void TVideoView::DetachSurface() {
  if (m_videoWindow == 0) return;
  // Once this returns the engine calls FrameReady no more; a repaint it
  // posted before is dropped with the view or finds no surface.
  vidsurface::SetFrameReady(m_videoWindow, nullptr);
  m_videoWindow = 0;
  m_repaintPending = false;
}

void TVideoView::FrameReady() {
  // exchange returns the previous value, so only the first frame since the last repaint request
  // posts a new one. If three frames arrive before the GUI thread gets round to it, one request is
  // posted and the newest frame is painted.
  if (m_repaintPending.exchange(true)) return;
  QMetaObject::invokeMethod(
      this,
      [this] {
        // Cleared before update(), so that a frame arriving from now on can post its own request.
        m_repaintPending = false;
        ++m_repaintRequests;
        update(m_videoRect);
      },
      Qt::QueuedConnection);
}

void TVideoView::SetErrorMsgText(const QString& text) {
  if (text == m_errorMsgText) return;
  m_errorMsgText = text;
  update();
}

void TVideoView::SetShowErrorMsg(bool show) {
  if (show == m_showErrorMsg) return;
  m_showErrorMsg = show;
  update();
}

void TVideoView::SetIdlePicture(const QImage& picture) {
  m_background = picture;
  update();
}

void TVideoView::SetVideoWidth(int width) {
  if (width == m_videoWidth) return;
  m_videoWidth = width;
  UpdateVideoWindow();
}

void TVideoView::SetVideoHeight(int height) {
  if (height == m_videoHeight) return;
  m_videoHeight = height;
  UpdateVideoWindow();
}

// A 640 x 480 video in an 800 x 480 view keeps its size and starts at x = (800 - 640) / 2 = 80, y
// = 0. An unknown size gives an empty rectangle, and a repaint is asked for only when the
// rectangle changes.
void TVideoView::UpdateVideoWindow() {
  if (m_videoWindow == 0 || !m_renderTypeReported) return;
  QRect placed;
  if (m_videoWidth >= 1 && m_videoHeight >= 1) {
    const QSize fitted = TQuarvMathfn::ScaleToFit(QSize(m_videoWidth, m_videoHeight), size());
    placed = QRect(QPoint((width() - fitted.width()) / 2, (height() - fitted.height()) / 2), fitted);
  }
  if (placed != m_videoRect) {
    m_videoRect = placed;
    update();
  }
}

// Null for another user's video, before login data exists, or when the id is not in my device
// list. The device stays owned by that list.
TFadexVideoDevice* TVideoView::MyDevice() const {
  if (m_userId != WindowCtx().MyUserID()) return nullptr;
  TUser* me = WindowCtx().Me();
  if (me == nullptr) return nullptr;
  return dynamic_cast<TFadexVideoDevice*>(me->VideoDeviceIn().DeviceList().FindByID(m_deviceId));
}

void TVideoView::ToggleRenderType() {
  if (m_videoWindow == 0) return;
  const int next = m_renderType == 0 ? 1 : 0;
  WindowCtx().CmdSenders().Video().SetRenderType(this, next);
  // Set at once without waiting for the module. A later report of the same type therefore counts
  // as no change and emits no RenderTypeChange.
  m_renderType = next;
}

void TVideoView::ToggleFilter(int filterNumber) {
  TFadexVideoDevice* device = MyDevice();
  if (device == nullptr) return;
  const QStringList& names = TFadexVideoDevice::FilterNames();
  // The number is both the index into the names and the enum value, so it is checked before it is
  // used as either.
  if (filterNumber < 0 || filterNumber >= names.size()) return;
  const auto filter = static_cast<TVideoFilter>(filterNumber);
  const bool on = !m_filters.Contains(filter);
  // The view's set decides the new state, and the device's set is changed with it so that
  // OpenVideo finds the same filters next time.
  if (on) {
    m_filters.Include(filter);
    device->Filters.Include(filter);
  } else {
    m_filters.Exclude(filter);
    device->Filters.Exclude(filter);
  }
  WindowCtx().CmdSenders().Video().SetVideoFilter(this, names.at(filterNumber), on);
}

bool TVideoView::SnapshotFromFile(QImage& picture) const {
  const QString folder = TPalvofn::GetUserFolder();
  if (folder.isEmpty() || !QDir().mkpath(folder)) return false;
  const QString file = folder + QString::number(ViewID()) + QStringLiteral(".bmp");
  // A file left from an earlier snapshot would otherwise pass for the new one. The view's id in
  // the name keeps views from sharing a file.
  QFile::remove(file);
  WindowCtx().CmdSenders().Video().Snapshot(const_cast<TVideoView*>(this), file);
  // The module writes the file whole (renamed into place), so a file that
  // is there is complete; one still on its way is not waited for.
  QImage written;
  const bool loaded = QFile::exists(file) && written.load(file);
  // The picture is in memory by now, so the file goes whether or not it could be loaded.
  QFile::remove(file);
  if (!loaded || written.isNull()) return false;
  const QRect part = TQuarvMathfn::CenterFitRect(rect(), written.rect());
  if (part.isEmpty()) return false;
  picture = written.copy(part).scaled(size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
  return true;
}

// A mixed video, or a view without a window, is grabbed straight away; others fall back to the
// grab when the file fails. SnapshotFromFile sets the picture only on success, so a failed try
// leaves nothing behind.
bool TVideoView::Snapshot(QImage& picture) const {
  if (width() <= 0 || height() <= 0) return false;
  if (m_videoType != kMixedVideo && m_videoWindow != 0 && SnapshotFromFile(picture)) return true;
  picture = const_cast<TVideoView*>(this)->grab().toImage();
  return !picture.isNull();
}

void TVideoView::paintEvent(QPaintEvent*) {
  if (width() <= 0 || height() <= 0) return;
  QPainter painter(this);
  const bool showing = m_videoWindow != 0 && vidsurface::IsVisible(m_videoWindow);
  if (showing && !m_videoRect.isEmpty()) {
    // The QImage below only wraps these pixels, so the frame has to stay in scope until drawImage
    // is done.
    const vidsurface::Frame frame = vidsurface::LatestFrame(m_videoWindow);
    // Black around the picture only; the picture covers its rectangle.
    const QRegion around = QRegion(rect()).subtracted(frame.buffer ? QRegion(m_videoRect) : QRegion());
    // For the 640 x 480 picture in an 800 x 480 view this fills two strips, each 80 wide. Without
    // a buffer the whole view turns black.
    for (const QRect& part : around) painter.fillRect(part, Qt::black);
    if (frame.buffer) {
      const vidsurface::FrameBuffer& buffer = *frame.buffer;
      const QImage image(reinterpret_cast<const uchar*>(buffer.Pixels()), buffer.Width(), buffer.Height(),
                         buffer.Stride(), QImage::Format_RGB32);
      painter.drawImage(m_videoRect, image);
      ++m_paintedFrames;
    }
    return;
  }
  // Reached when no surface is visible or the picture has no rectangle yet. A visible surface
  // without a size stays plain black, as does an idle mixed video.
  painter.fillRect(rect(), Qt::black);
  if (!showing && m_videoType != kMixedVideo) {
    const QImage& picture =
        m_background.isNull() ? Pictures().Video().FrameBg().GetBitmap().GetGPImage() : m_background;
    if (!picture.isNull()) {
      painter.setRenderHint(QPainter::SmoothPixmapTransform);
      painter.drawImage(rect(), picture);
    }
  }
  // m_windowReported tells a module that answered without a window from one that has not answered
  // yet; while the answer is awaited no error shows.
  if (m_opened && m_windowReported && m_videoWindow == 0 && m_showErrorMsg) {
    const QRect band(0, height() - kErrorBandHeight, width(), kErrorBandHeight);
    painter.fillRect(band, QColor::fromRgb(kErrorBandColour));
    painter.setFont(m_errorFont);
    painter.setPen(Qt::white);
    painter.drawText(band.adjusted(kErrorTextInset, kErrorTextInset, -kErrorTextInset, -kErrorTextInset),
                     Qt::AlignCenter | Qt::TextWordWrap, m_errorMsgText);
  }
}

void TVideoView::resizeEvent(QResizeEvent* event) {
  TVideoViewIntf::resizeEvent(event);
  UpdateVideoWindow();
  // UpdateVideoWindow repaints only when the picture's rectangle changes, but the idle picture and
  // the error band depend on the view's size too.
  update();
}

void TVideoView::enterEvent(QEnterEvent* event) {
  TVideoViewIntf::enterEvent(event);
  Q_EMIT MouseEnter();
}

void TVideoView::leaveEvent(QEvent* event) {
  TVideoViewIntf::leaveEvent(event);
  Q_EMIT MouseLeave();
}

void TVideoView::mousePressEvent(QMouseEvent* event) {
  setFocus(Qt::MouseFocusReason);
  TVideoViewIntf::mousePressEvent(event);
}

void TVideoView::mouseDoubleClickEvent(QMouseEvent* event) {
  TVideoViewIntf::mouseDoubleClickEvent(event);
  Q_EMIT DblClick();
}

void TVideoView::OnWindowReport(TVideoCreateWindowEndMsg& msg) {
  if (!IsMine(msg.CustomData)) return;
  const auto surface = static_cast<uint32_t>(msg.VideoWindow);
  // A surface that no longer exists is treated like an answer without a window, which brings up
  // the error band on an open view.
  AttachSurface(vidsurface::SurfaceExists(surface) ? surface : 0);
  m_windowReported = true;
  UpdateVideoWindow();
  Q_EMIT VideoWindowReport();
  update();
}

void TVideoView::OnRenderTypeReport(TVideoRenderTypeReportMsg& msg) {
  if (!IsMine(msg.CustomData)) return;
  const bool changed = msg.RenderType != m_renderType;
  m_renderType = msg.RenderType;
  // Set on every report, changed or not: a first report of type 0 equals the initial value but
  // still has to release the placing of the picture.
  m_renderTypeReported = true;
  if (changed) Q_EMIT RenderTypeChange();
  UpdateVideoWindow();
  update();
}

void TVideoView::OnRenderSizeReport(TVideoRenderSizeReportMsg& msg) {
  if (!IsMine(msg.CustomData)) return;
  m_videoWidth = msg.VideoWidth;
  m_videoHeight = msg.VideoHeight;
  UpdateVideoWindow();
  Q_EMIT VideoSizeChange();
  update();
}

void TVideoView::OnBitRateReport(TVideoBitRateReportMsg& msg) {
  if (!IsMine(msg.CustomData) || msg.Kbps == m_bitRate) return;
  m_bitRate = msg.Kbps;
  Q_EMIT BitRateChange();
}

void TVideoView::OnCaptureError(TVideoCaptureErrorMsg& msg) {
  // This message is matched by device id, not by CustomData. The check for an empty id keeps a
  // view that never opened a device from matching a message without one.
  if (m_deviceId.isEmpty() || msg.DeviceID != m_deviceId) return;
  m_captureError = msg.Error;
}

}  // namespace quarv
