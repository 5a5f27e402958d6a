#pragma once

// The settings' own video view while no real one is registered: it asks
// the video module to open and close the device like any view, and paints
// moving colour bars at the video size the module reports (320 x 240 until
// then). Its first painted frame counts as the video window; closing ends
// it. The bars move on the services object's clock.
//
// GUI thread only.

#include <QImage>

#include "quarv/UIType.h"
#include "quarv/VideoViewIntf.h"

namespace quarv {

class TGuiTimer;
class TVideoRenderSizeReportMsg;

class TTestPatternView : public TVideoViewIntf {
  Q_OBJECT

 public:
  static constexpr int kDefaultWidth = 320;
  static constexpr int kDefaultHeight = 240;
  static constexpr int kFrameMs = 40;
  static constexpr int kBarCount = 8;

  TTestPatternView(QWidget* parent, int videoType, int64_t groupId, TGroupType groupType);
  ~TTestPatternView() override;

  void OpenVideo(const QString& deviceId, int videoType, int64_t userId) override;
  void CloseVideo() override;
  bool Snapshot(QImage& picture) const override;
  void SetIdlePicture(const QImage& picture) override;
  void SetErrorTextVisible(bool visible) override { m_errorTextVisible = visible; }

  QString DeviceID() const override { return m_deviceId; }
  bool IsOpen() const override { return m_open; }
  bool HasVideoWindow() const override { return m_hasWindow; }
  int VideoWidth() const override { return m_videoWidth; }
  int VideoHeight() const override { return m_videoHeight; }
  int Phase() const { return m_phase; }

  // One frame of the pattern at the video size and phase.
  static QImage PatternFrame(int width, int height, int phase);

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  void OnRenderSize(TVideoRenderSizeReportMsg& msg);

  int m_videoType;
  int64_t m_groupId;
  TGroupType m_groupType;
  int64_t m_userId = 0;
  QString m_deviceId;
  bool m_open = false;
  bool m_hasWindow = false;
  bool m_errorTextVisible = true;
  int m_videoWidth = 0;
  int m_videoHeight = 0;
  int m_phase = 0;
  QImage m_idle;
  TGuiTimer* m_frameTimer;
};

}  // namespace quarv
