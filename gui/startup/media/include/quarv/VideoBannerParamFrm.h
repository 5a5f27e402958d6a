#pragma once

// The banner and caption dialog of a camera: the texts drawn into its
// picture, with a scrolling preview. One per device id.
//
// GUI thread only.

#include <QString>

#include "quarv/BaseDialogFrm.h"

namespace quarv {

class TVideoBannerParamForm : public TBaseDialogForm {
  Q_OBJECT

 public:
  explicit TVideoBannerParamForm(QWidget* owner = nullptr);
  ~TVideoBannerParamForm() override;

  // Runs the dialog for the device; the open one of the same device id
  // comes forward instead; a video width or height of 0 opens nothing.
  static void Execute(QWidget* owner, const QString& deviceId, const QString& caption, int videoHeight,
                      int videoWidth, bool flag);
};

}  // namespace quarv
