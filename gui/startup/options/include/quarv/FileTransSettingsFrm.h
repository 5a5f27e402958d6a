#pragma once

// The file-transfer settings dialog of the chat windows: the file-transfer
// page alone, OK and Cancel. OK validates, stores and writes Config.ini at
// once; it sends no options message. One exists at a time.
//
// GUI thread only.

#include "quarv/BaseDialogFrm.h"

namespace quarv {

class TSysOptionsFileTransFrame;

class TFileTransSettingsForm : public TBaseDialogForm {
  Q_OBJECT

 public:
  explicit TFileTransSettingsForm(QWidget* owner = nullptr);
  ~TFileTransSettingsForm() override;

  // Opens the dialog, or brings the open one forward.
  static TFileTransSettingsForm* ShowSettings();

  void Translate() override;
  bool CanApply() override;

  TSysOptionsFileTransFrame* Page() const { return m_page; }

 private:
  TSysOptionsFileTransFrame* m_page;
};

}  // namespace quarv
