#pragma once

// The camera control type dialog: the pan-tilt-zoom protocol of a camera
// and the serial port it listens on. A change goes to the video module,
// and the dialog stays open (OK disabled) until the module answers; a
// failure is shown and the dialog stays open.
//
// GUI thread only.

#include <QString>

#include "quarv/BaseDialogFrm.h"
#include "quarv/UIType.h"

class QComboBox;
class QLabel;

namespace quarv {

class TVideoCamCtrlSetTypeResultMsg;

class TCamCtrlSetTypeForm : public TBaseDialogForm {
  Q_OBJECT

 public:
  explicit TCamCtrlSetTypeForm(QWidget* owner = nullptr);
  ~TCamCtrlSetTypeForm() override;

  // Modal; true and the chosen indexes (port 0..4, camera type 0..8) on OK.
  static bool Execute(QWidget* owner, const QString& caption, int& portIndex, int& camTypeIndex,
                      const QString& deviceId);

  void Translate() override;
  bool CanApply() override;

  // Selects the indexes the dialog opened with (out of range: none).
  void Setup(const QString& deviceId, int portIndex, int camTypeIndex);
  bool Waiting() const { return m_waiting; }

  QLabel* lblCamType;
  QComboBox* cbxCamType;
  QLabel* lblCamComm;
  QComboBox* cbxCamComm;

 private:
  void OnSetTypeResult(TVideoCamCtrlSetTypeResultMsg& msg);

  QString m_deviceId;
  int m_portIndex = 0;
  int m_camTypeIndex = 0;
  bool m_waiting = false;
  // The module's success closes the dialog through OK without sending again.
  bool m_confirmed = false;
};

}  // namespace quarv
