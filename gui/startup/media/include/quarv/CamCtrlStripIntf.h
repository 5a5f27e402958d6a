#pragma once

// What the media settings need of a camera's pan-tilt-zoom strip: the
// camera it steers. The strip itself belongs to the conference window; a
// page without one steers nothing.
//
// GUI thread only.

#include <QString>
#include <QWidget>
#include <cstdint>

namespace quarv {

class TCamCtrlStripIntf : public QWidget {
  Q_OBJECT

 public:
  using QWidget::QWidget;

  virtual void SetDeviceID(const QString& deviceId) = 0;
  // Asks the video module for that type's command list.
  virtual void SetCamType(int camType) = 0;
  virtual void SetRemotePtz(bool remote) = 0;
  virtual void SetUserID(int64_t userId) = 0;
};

}  // namespace quarv
