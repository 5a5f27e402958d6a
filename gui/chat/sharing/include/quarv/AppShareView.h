#pragma once

// TAppShareView: the picture of a shared screen on the viewer's side, and
// the viewer's input to the host while remote control is on.
//
// StartView asks the video module for the share's picture; the module
// reports a render surface (TVideoCreateWindowEndMsg) and the picture's
// size (TVideoRenderSizeReportMsg) for the custom data given. The view
// registers itself as the surface's host under that custom data and paints
// the surface's latest frame at its own size, taking each new frame through
// a queued call on the GUI thread. Before the first picture it is black;
// its owner sizes it on SrcSizeChange, so view pixels are picture pixels.
//
// While remote control is on, keys, mouse moves, buttons, double clicks and
// the wheel become control records (TFadexAppShareControlData) sent to the
// host; the view grabs the keyboard while it has the focus, so Alt+Tab and
// the like reach the host, and Tab, Esc and the arrow keys reach the view.
// A press gives the focus without scrolling the picture.
//
// ReplayControlData is the host's side: one accepted record replayed on
// this desktop through an injector of platform/desktop.
//
// GUI thread only.

#include <QPointer>
#include <QString>
#include <QWidget>
#include <atomic>
#include <cstdint>

#include "quarv/UIType.h"

namespace palvo::desktop {
class InputInjector;
}

namespace quarv {

class TAppShareObject;
class TFadexAppShareControlData;
class TVideoCreateWindowEndMsg;
class TVideoRenderSizeReportMsg;

class TAppShareView : public QWidget {
  Q_OBJECT
  Q_PROPERTY(int VideoWidth READ VideoWidth)
  Q_PROPERTY(int VideoHeight READ VideoHeight)
  Q_PROPERTY(bool RemoteControl READ RemoteControl)
  Q_PROPERTY(int PaintedFrames READ PaintedFrames)
  Q_CLASSINFO("ProbeProperties", "VideoWidth,VideoHeight,RemoteControl,PaintedFrames")

 public:
  // Control record message ids, as the peers number them.
  enum : int {
    kMsgKeyDown = 256,
    kMsgKeyUp = 257,
    kMsgSysKeyDown = 260,
    kMsgSysKeyUp = 261,
    kMsgMouseMove = 512,
    kMsgLButtonDown = 513,
    kMsgLButtonUp = 514,
    kMsgLButtonDblClk = 515,
    kMsgRButtonDown = 516,
    kMsgRButtonUp = 517,
    kMsgRButtonDblClk = 518,
    kMsgMButtonDown = 519,
    kMsgMButtonUp = 520,
    kMsgMButtonDblClk = 521,
    kMsgMouseWheel = 522,
  };
  // The key state bits of a mouse record's WParam.
  enum : int { kMkLButton = 0x01, kMkRButton = 0x02, kMkShift = 0x04, kMkControl = 0x08, kMkMButton = 0x10 };

  explicit TAppShareView(QWidget* owner);
  ~TAppShareView() override;

  // Asks for the share's picture; customData names the requester to the
  // video module (the chat frame, the conference view) and must outlive
  // the view's requests.
  void StartView(TGroupType groupType, int64_t groupId, int64_t hostUserId, const QString& deviceId,
                 QObject* customData);

  bool RemoteControl() const { return m_remoteControl; }
  void SetRemoteControl(bool value);
  bool KeyboardGrabbed() const { return m_keyboardGrabbed; }

  int VideoWidth() const { return m_videoWidth; }
  int VideoHeight() const { return m_videoHeight; }
  uint32_t VideoWindow() const { return m_videoWindow; }
  const QString& DeviceID() const { return m_deviceId; }
  // Frames painted, each new frame of the surface counted once.
  int PaintedFrames() const { return m_paintedFrames; }

  // The host's replay of one record: keys only while the active window is
  // the shared process's, mouse records only inside the share's display
  // area and over a window of the shared process (any window when the whole
  // desktop is shared). False when it was dropped.
  static bool ReplayControlData(const TFadexAppShareControlData& data, const TAppShareObject& share,
                                palvo::desktop::InputInjector& injector);

 Q_SIGNALS:
  // The picture's size was reported: the owner sizes the view to it.
  void SrcSizeChange();

 protected:
  void paintEvent(QPaintEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void keyReleaseEvent(QKeyEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void wheelEvent(QWheelEvent* event) override;
  void focusInEvent(QFocusEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;
  bool focusNextPrevChild(bool next) override;
  bool event(QEvent* event) override;

 private:
  bool IsMine(int32_t customData) const;
  void OnWindowReport(TVideoCreateWindowEndMsg& msg);
  void OnRenderSizeReport(TVideoRenderSizeReportMsg& msg);
  void AttachSurface(uint32_t surface);
  void DetachSurface();
  void FrameReady();
  void UpdateGrab();
  void UpdateCursor();
  void SendRecord(int msg, int wParam, int lParam);
  void SendMouse(int msg, const QMouseEvent& event);
  void SendKey(const QKeyEvent& event, bool down);

  QPointer<QObject> m_customData;
  int32_t m_customDataId = 0;
  QString m_deviceId;
  bool m_remoteControl = false;
  bool m_keyboardGrabbed = false;
  int m_videoWidth = 0;
  int m_videoHeight = 0;
  uint32_t m_videoWindow = 0;
  bool m_hostRegistered = false;
  std::atomic<bool> m_repaintPending{false};
  uint64_t m_paintedCounter = 0;
  int m_paintedFrames = 0;
};

}  // namespace quarv
