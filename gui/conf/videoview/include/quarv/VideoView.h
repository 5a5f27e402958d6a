#pragma once

// The control that shows one video: a user's camera, the preview of my own
// camera, a media file or a mixed conference video. It asks the video
// module to open the device with its CustomDataRegistry id as the custom
// data, and takes only the events whose CustomData is that id.
//
// The render window the module reports is a render surface
// (vidsurface/VidSurface.h): the view registers its id as a live host, so
// that the module attaches the surfaces it makes for it, and paints the
// surface's latest frame, wrapped without a copy, into the rectangle that
// keeps the video's aspect ratio. The engine's frame-ready callback only
// posts one repaint request to the GUI thread (at most one pending); the
// view never paints from the engine's thread.
//
// While no video shows it paints its background picture (or the shared
// "Video\FrameBg"), and, when the module answered without a window, the
// error band at the bottom.
//
// GUI thread only, except the frame-ready callback noted above.

#include <QFont>
#include <QImage>
#include <QRect>
#include <QString>
#include <atomic>
#include <cstdint>

#include "quarv/FadexDevice.h"
#include "quarv/UIType.h"
#include "quarv/VideoViewIntf.h"

namespace quarv {

class TFadexVideoDevice;
class TVideoBitRateReportMsg;
class TVideoCaptureErrorMsg;
class TVideoCreateWindowEndMsg;
class TVideoRenderSizeReportMsg;
class TVideoRenderTypeReportMsg;

class TVideoView : public TVideoViewIntf {
  Q_OBJECT

 public:
  // Video types the view treats apart.
  static constexpr int kCaptureDevice = 1;
  static constexpr int kMediaFile = 3;
  static constexpr int kMixedVideo = 4;
  // The error band: its height at the bottom, its colour, the text's inset.
  static constexpr int kErrorBandHeight = 32;
  static constexpr QRgb kErrorBandColour = 0xFF7A99AD;  // RGB 122, 153, 173
  static constexpr int kErrorTextInset = 2;

  TVideoView(QWidget* owner, TGroupType groupType, int64_t groupId, int videoType);
  ~TVideoView() override;

  // ---- TVideoViewIntf ----
  void OpenVideo(const QString& deviceId, int videoType, int64_t userId) override;
  void CloseVideo() override;
  // The module's snapshot file when it is already written, else the view
  // grabbed; true unless the view has no size.
  bool Snapshot(QImage& picture) const override;
  void SetIdlePicture(const QImage& picture) override;
  void SetErrorTextVisible(bool visible) override { SetShowErrorMsg(visible); }
  QString DeviceID() const override { return m_deviceId; }
  bool IsOpen() const override { return m_opened; }
  bool HasVideoWindow() const override { return m_videoWindow != 0; }
  int VideoWidth() const override { return m_videoWidth; }
  int VideoHeight() const override { return m_videoHeight; }

  QString ErrorMsgText() const { return m_errorMsgText; }
  void SetErrorMsgText(const QString& text);
  bool ShowErrorMsg() const { return m_showErrorMsg; }
  void SetShowErrorMsg(bool show);

  TGroupType GroupType() const { return m_groupType; }
  int64_t GroupID() const { return m_groupId; }
  int VideoType() const { return m_videoType; }
  int64_t UserID() const { return m_userId; }
  bool Opened() const { return m_opened; }
  // The render surface's id; 0 until the window report and after closing.
  uint32_t VideoWindow() const { return m_videoWindow; }
  bool WindowReported() const { return m_windowReported; }
  bool RenderTypeReported() const { return m_renderTypeReported; }
  int RenderType() const { return m_renderType; }
  int BitRate() const { return m_bitRate; }
  int CaptureError() const { return m_captureError; }
  TVideoFilterSet Filters() const { return m_filters; }
  // The id the requests carry (CustomDataRegistry).
  int32_t ViewID() const;

  // An owner that knows the video size (a mixed video) sets it itself.
  void SetVideoWidth(int width);
  void SetVideoHeight(int height);

  void ToggleRenderType();
  // Only for one of my own listed devices; a number without a filter name
  // sends nothing.
  void ToggleFilter(int filterNumber);
  // Places the picture's rectangle: the video size fitted into the view and
  // centred; empty without a size.
  void UpdateVideoWindow();
  // Where the picture is drawn (empty until a window and a render-type
  // report arrived).
  QRect VideoRect() const { return m_videoRect; }

  // Frames of the surface painted so far, and repaint requests the engine's
  // callback posted (tests and the benchmark read them).
  uint64_t PaintedFrames() const { return m_paintedFrames; }
  uint64_t RepaintRequests() const { return m_repaintRequests; }

 Q_SIGNALS:
  void BitRateChange();
  void RenderTypeChange();
  void MouseEnter();
  void MouseLeave();
  void DblClick();

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void enterEvent(QEnterEvent* event) override;
  void leaveEvent(QEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;

 private:
  void OnWindowReport(TVideoCreateWindowEndMsg& msg);
  void OnRenderTypeReport(TVideoRenderTypeReportMsg& msg);
  void OnRenderSizeReport(TVideoRenderSizeReportMsg& msg);
  void OnBitRateReport(TVideoBitRateReportMsg& msg);
  void OnCaptureError(TVideoCaptureErrorMsg& msg);
  bool IsMine(int32_t customData) const;
  // My own listed device of the view, else null.
  TFadexVideoDevice* MyDevice() const;
  void AttachSurface(uint32_t surface);
  void DetachSurface();
  // The engine's thread: asks the GUI thread for one repaint.
  void FrameReady();
  bool SnapshotFromFile(QImage& picture) const;

  TGroupType m_groupType;
  int64_t m_groupId;
  int m_videoType;
  int64_t m_userId = 0;
  QString m_deviceId;
  bool m_opened = false;
  uint32_t m_videoWindow = 0;
  bool m_windowReported = false;
  bool m_renderTypeReported = false;
  int m_renderType = 0;
  int m_bitRate = 0;
  int m_captureError = 0;
  int m_videoWidth = 0;
  int m_videoHeight = 0;
  TVideoFilterSet m_filters;
  QString m_errorMsgText;
  bool m_showErrorMsg = true;
  QImage m_background;
  QFont m_errorFont;
  QRect m_videoRect;
  uint64_t m_paintedFrames = 0;
  uint64_t m_repaintRequests = 0;
  // Set by the engine's thread when it posted a repaint, cleared by the GUI
  // thread when that repaint is asked for.
  std::atomic<bool> m_repaintPending{false};
};

}  // namespace quarv
