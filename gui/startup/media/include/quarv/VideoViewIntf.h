#pragma once

// What the media settings need of a video view: a widget that shows one
// device's picture. It opens and closes the device, copies the current
// frame, and tells when it has a video window (the picture shows) and when
// the video size changes. The conference window's view and the settings'
// own test-pattern view both stand behind it; MediaViewFactory.h decides
// which one a page gets.
//
// GUI thread only.

#include <QImage>
#include <QString>
#include <QWidget>
#include <cstdint>

namespace quarv {

class TVideoViewIntf : public QWidget {
  Q_OBJECT

 public:
  using QWidget::QWidget;

  // Closes the previous device and opens this one, unless it is the open one.
  virtual void OpenVideo(const QString& deviceId, int videoType, int64_t userId) = 0;
  virtual void CloseVideo() = 0;
  // The current frame; false (and the picture untouched) when none shows.
  virtual bool Snapshot(QImage& picture) const = 0;
  // Shown while no video shows; a null picture shows nothing.
  virtual void SetIdlePicture(const QImage& picture) = 0;
  virtual void SetErrorTextVisible(bool visible) = 0;

  virtual QString DeviceID() const = 0;
  virtual bool IsOpen() const = 0;
  virtual bool HasVideoWindow() const = 0;
  virtual int VideoWidth() const = 0;
  virtual int VideoHeight() const = 0;

 Q_SIGNALS:
  // The video window appeared or went away (HasVideoWindow tells which).
  void VideoWindowReport();
  void VideoSizeChange();
};

}  // namespace quarv
