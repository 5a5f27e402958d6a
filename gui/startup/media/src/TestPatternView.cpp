/*
 * Stands in for a real video view by painting moving colour bars. OpenVideo sends the open command
 * and starts a frame timer, whose ticks advance m_phase and repaint. The first paint while open
 * sets m_hasWindow, which Snapshot requires, and queues VideoWindowReport; CloseVideo undoes all
 * of this.
 */
#include "quarv/TestPatternView.h"

#include <QPainter>
#include <QTimer>

#include "quarv/CmdSenders.h"
#include "quarv/CustomDataRegistry.h"
#include "quarv/GuiTimer.h"
#include "quarv/VideoCmdSender.h"
#include "quarv/VideoMsgs.h"
#include "quarv/WindowContext.h"

namespace quarv {

TTestPatternView::TTestPatternView(QWidget* parent, int videoType, int64_t groupId, TGroupType groupType)
    : TVideoViewIntf(parent),
      m_videoType(videoType),
      m_groupId(groupId),
      m_groupType(groupType),
      m_frameTimer(new TGuiTimer(this)) {
  setObjectName(QStringLiteral("TestPatternView"));
  // paintEvent fills the whole rectangle first, so Qt need not erase the background.
  setAttribute(Qt::WA_OpaquePaintEvent);
  m_frameTimer->SetInterval(kFrameMs);
  connect(m_frameTimer, &TGuiTimer::Timeout, this, [this] {
    // Wrapping keeps the multiplication by 4 in PatternFrame well inside int.
    m_phase = (m_phase + 1) % 1000000;
    update();
  });
  WindowCtx().Bus().AddListener(this, &TTestPatternView::OnRenderSize);
}

TTestPatternView::~TTestPatternView() {
  // The listener goes first so no size report arrives during teardown. Signals are blocked because
  // CloseVideo may emit VideoWindowReport, yet the close command is still sent.
  WindowCtx().Bus().RemoveListener(this);
  blockSignals(true);
  CloseVideo();
}

void TTestPatternView::OpenVideo(const QString& deviceId, int videoType, int64_t userId) {
  if (m_open && deviceId == m_deviceId) return;
  // Must run before the members below change, since CloseDevice is sent with the old identifiers.
  CloseVideo();
  m_deviceId = deviceId;
  m_videoType = videoType;
  m_userId = userId;
  m_open = true;
  m_videoWidth = kDefaultWidth;
  m_videoHeight = kDefaultHeight;
  WindowCtx().CmdSenders().Video().OpenDevice(m_groupType, m_groupId, m_videoType, m_userId, m_deviceId,
                                              this);
  m_frameTimer->Start();
  update();
}

void TTestPatternView::CloseVideo() {
  if (!m_open) return;
  WindowCtx().CmdSenders().Video().CloseDevice(m_groupType, m_groupId, m_videoType, m_userId, m_deviceId,
                                               this);
  m_frameTimer->Stop();
  m_open = false;
  m_videoWidth = 0;
  m_videoHeight = 0;
  // Remembered because the flag is cleared before the signal, so listeners already see the closed
  // state.
  const bool hadWindow = m_hasWindow;
  m_hasWindow = false;
  update();
  if (hadWindow) Q_EMIT VideoWindowReport();
}

bool TTestPatternView::Snapshot(QImage& picture) const {
  if (!m_hasWindow) return false;
  picture = PatternFrame(m_videoWidth, m_videoHeight, m_phase);
  return true;
}

void TTestPatternView::SetIdlePicture(const QImage& picture) {
  m_idle = picture;
  update();
}

QImage TTestPatternView::PatternFrame(int width, int height, int phase) {
  static const QRgb kBars[kBarCount] = {0xFFFFFFFF, 0xFFFFFF00, 0xFF00FFFF, 0xFF00FF00,
                                        0xFFFF00FF, 0xFFFF0000, 0xFF0000FF, 0xFF000000};
  // At least one pixel each way, so the image is not null and barWidth cannot divide by zero.
  QImage frame(qMax(1, width), qMax(1, height), QImage::Format_RGB32);
  const int barWidth = qMax(1, frame.width() / kBarCount);
  // With bars 40 pixels wide, phase 3 shifts by 12, so column 28 gives (28 + 12) / 40 = 1, the
  // second colour.
  const int shift = (phase * 4) % (barWidth * kBarCount);
  for (int x = 0; x < frame.width(); ++x) {
    const QRgb colour = kBars[((x + shift) / barWidth) % kBarCount];
    for (int y = 0; y < frame.height(); ++y) frame.setPixel(x, y, colour);
  }
  return frame;
}

void TTestPatternView::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.fillRect(rect(), Qt::black);
  if (!m_open) {
    if (!m_idle.isNull()) {
      const QSize fitted = m_idle.size().scaled(size(), Qt::KeepAspectRatio);
      const QRect target(QPoint((width() - fitted.width()) / 2, (height() - fitted.height()) / 2), fitted);
      painter.drawImage(target, m_idle);
    }
    return;
  }
  // The frame keeps its aspect ratio inside the view.
  const QSize fitted = QSize(m_videoWidth, m_videoHeight).scaled(size(), Qt::KeepAspectRatio);
  const QRect target(QPoint((width() - fitted.width()) / 2, (height() - fitted.height()) / 2), fitted);
  painter.drawImage(target, PatternFrame(m_videoWidth, m_videoHeight, m_phase));
  if (!m_hasWindow) {
    // Set before queueing, so later paints do not queue another report. The callback checks it
    // again because CloseVideo may run in between.
    m_hasWindow = true;
    // Reported after the paint: listeners may change the page's widgets.
    QTimer::singleShot(0, this, [this] {
      if (m_hasWindow) Q_EMIT VideoWindowReport();
    });
  }
}

void TTestPatternView::OnRenderSize(TVideoRenderSizeReportMsg& msg) {
  // The bus carries reports for other views too; the registry id picks out this one.
  if (!m_open || msg.CustomData != CustomDataRegistry::Instance().IdOf(this)) return;
  if (msg.VideoWidth <= 0 || msg.VideoHeight <= 0) return;
  if (msg.VideoWidth == m_videoWidth && msg.VideoHeight == m_videoHeight) return;
  m_videoWidth = msg.VideoWidth;
  m_videoHeight = msg.VideoHeight;
  update();
  Q_EMIT VideoSizeChange();
}

}  // namespace quarv
