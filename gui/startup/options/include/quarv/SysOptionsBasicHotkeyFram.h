#pragma once

// The hot-key page: the two global hot keys, the clash warning and how the
// chat window sends a message. The IM main window registers the keys after
// Apply; on a desktop without global hot keys they are still stored.
//
// GUI thread only.

#include "quarv/BaseOptionsFram.h"

class QCheckBox;
class QGroupBox;
class QLabel;
class QPushButton;
class QRadioButton;

namespace quarv {

class THotKeyEdit;

class TSysOptionsBasicHotkeyFrame : public TBaseOptionsFrame {
  Q_OBJECT

 public:
  explicit TSysOptionsBasicHotkeyFrame(QWidget* owner = nullptr);
  ~TSysOptionsBasicHotkeyFrame() override;

  static QString GetTitle();
  void Translate() override;
  void LoadOptions() override;
  void SaveOptions() override;
  bool IsModified() const override;

  // Puts the defaults of fresh settings into the two edits only.
  void btnRestoreDefHotkeyClick();

  QGroupBox* gbxGlobal;
  QLabel* lblPickMsg;
  THotKeyEdit* hkPickMsg;
  QLabel* lblSnapshot;
  THotKeyEdit* hkSnapshot;
  QCheckBox* cbReminderWhenHotkeyError;
  QPushButton* btnRestoreDefHotkey;
  QGroupBox* gbxAccelerator;
  QLabel* lblSendMsg;
  QRadioButton* rbSendMsgByCtrlEnter;
  QRadioButton* rbSendMsgByEnter;
};

}  // namespace quarv
