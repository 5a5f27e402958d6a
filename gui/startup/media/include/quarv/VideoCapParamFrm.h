#pragma once

// The capture-parameter dialog of a camera: frame size, frame rate and bit
// rate, as one of three presets or custom values. One per device id.
//
// GUI thread only.

#include <QString>
#include <cstdint>

#include "quarv/BaseDialogFrm.h"

namespace quarv {

class TFadexVideoDevice;

class TVideoCapParamForm : public TBaseDialogForm {
  Q_OBJECT

 public:
  explicit TVideoCapParamForm(QWidget* owner = nullptr);
  ~TVideoCapParamForm() override;

  // Runs the dialog for the device (modal); the open one of the same device
  // id comes forward instead. OK sends the local or the remote parameters.
  static void Execute(QWidget* owner, const TFadexVideoDevice& device, const QString& caption, bool local,
                      int64_t userId);
  // Closes an open capture-parameter dialog, if any.
  static void CloseOpen();
};

}  // namespace quarv
