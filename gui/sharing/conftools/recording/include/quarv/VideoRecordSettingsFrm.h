#pragma once

// The recording settings dialog: where the local conference recording goes,
// its smoothness (frame rate) and clarity (bit-rate level) on five-step
// sliders, and which screen is recorded. The settings are the video
// module's: asked for when the dialog opens, sent back whole on OK (so the
// push address, not shown here, returns unchanged). Until the module has
// reported, OK only checks the folder and sends nothing. The conference
// window's destruction closes an open folder browser, then the dialog.
//
// The dialog logs nothing of the settings: the push address may carry its
// stream key.
//
// Keyboard: Tab through the sliders (arrow keys move them), the screens,
// the folder box and its browse button; Enter answers OK, Escape Cancel.
//
// GUI thread only.

#include <memory>

#include "quarv/BaseDialogFrm.h"
#include "quarv/PublishedText.h"
#include "quarv/QuarvRtti.h"

class QGroupBox;
class QLabel;
class QLineEdit;
class QRadioButton;
class QSlider;

namespace quarv {

class TFadexVideoRecordParam;
class TQuarvPathDialog;
class TRecordSettingsReportMsg;
class TUIConfMainFormDestroyedMsg;

// The screen a recording takes (recdisplay).
QUARV_ENUM(TRecordDisplayEnum, rdeMainDisplay, rdeExtendedDisplay)

class TVideoRecordSettingsForm : public TBaseDialogForm {
  Q_OBJECT
  // What the GUI probe reports: whether the module's settings are shown,
  // the folder box's text and the smoothness slider's position.
  Q_CLASSINFO("ProbeProperties", "SettingsLoaded,Folder,Smoothness")
  Q_PROPERTY(bool SettingsLoaded READ SettingsLoaded)
  Q_PROPERTY(QString Folder READ Folder)
  Q_PROPERTY(int Smoothness READ Smoothness)

 public:
  // The sliders' positions and the values they stand for.
  static constexpr int kPositions = 5;
  static constexpr int kDefaultPosition = 1;
  static constexpr int kFpsValues[kPositions] = {1, 5, 10, 20, 25};
  static constexpr int kBpsValues[kPositions] = {1, 3, 6, 9, 12};

  explicit TVideoRecordSettingsForm(QWidget* owner = nullptr);
  ~TVideoRecordSettingsForm() override;

  // Modal; true when closed with OK.
  static bool Execute(QWidget* owner);

  void Translate() override;
  bool CanApply() override;

  bool SettingsLoaded() const { return m_settingsLoaded; }
  QString Folder() const;
  int Smoothness() const;
  const TFadexVideoRecordParam& Settings() const { return *m_settings; }
  // The open folder browser, if any.
  TQuarvPathDialog* PathDialog() const { return m_pathDialog; }
  // Opens the folder browser now (the button defers it to the event loop).
  void BrowseFolder();

  QLabel* lblFPS = nullptr;
  QLabel* lblFPSLow = nullptr;
  QLabel* lblFPSHigh = nullptr;
  QSlider* trbFPS = nullptr;
  QLabel* lblBPS = nullptr;
  QLabel* lblBPSLow = nullptr;
  QLabel* lblBPSHigh = nullptr;
  QSlider* trbBPS = nullptr;
  QGroupBox* rbDisplay = nullptr;
  QRadioButton* rbMainDisplay = nullptr;
  QRadioButton* rbExtendedDisplay = nullptr;
  QGroupBox* grpSavePath = nullptr;
  QLabel* lblSavePath = nullptr;
  QLineEdit* edtSavePath = nullptr;
  QPushButton* btnSavePath = nullptr;

 private:
  void OnSettingsReport(TRecordSettingsReportMsg& msg);
  void OnConfMainFormDestroyed(TUIConfMainFormDestroyedMsg& msg);
  int SelectedDisplay() const;

  std::unique_ptr<TFadexVideoRecordParam> m_settings;
  bool m_settingsLoaded = false;
  TQuarvPathDialog* m_pathDialog = nullptr;
};

}  // namespace quarv
