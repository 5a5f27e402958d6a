#pragma once

// The general page: starting with the desktop session, automatic login, the
// main window's docking, tray icon and what closing it does.
//
// Starting with the session is the user's own XDG autostart entry
// ($XDG_CONFIG_HOME/autostart/): the box is enabled only when that folder
// can be written (it is created when missing). The system-wide autostart
// folder is never read or written: no desktop program should need root to
// start with its user's session.
//
// GUI thread only.

#include "quarv/BaseOptionsFram.h"
#include "quarv/PublishedText.h"

class QCheckBox;
class QGroupBox;
class QLabel;
class QRadioButton;

namespace quarv {

class TSysOptionsBasicNormalFrame : public TBaseOptionsFrame {
  Q_OBJECT

 public:
  explicit TSysOptionsBasicNormalFrame(QWidget* owner = nullptr);
  ~TSysOptionsBasicNormalFrame() override;

  static QString GetTitle();
  void Translate() override;
  void LoadOptions() override;
  void SaveOptions() override;
  bool IsModified() const override;

  // Whether a file can be written in the user's autostart folder (created
  // when missing).
  static bool CanWriteUserAutostart();
  // The command line the autostart entry starts: this program.
  static QString AutostartCommand();
  // A program path as the one argument of a desktop entry's Exec key:
  // quoted, with the key's escapes, when it holds a space or another
  // character the key reserves.
  static QString ExecArgument(const QString& program);

  QGroupBox* gbxStart;
  QCheckBox* cbStartWithSystem;
  QCheckBox* cbAutoLogin;
  QGroupBox* gbxMainPanel;
  QCheckBox* cbStayOnTop;
  QCheckBox* cbAutoHide;
  QCheckBox* cbShowTrayIcon;
  QLabel* lblCloseAction;
  QRadioButton* rbHideToTrayWhenClose;
  QRadioButton* rbExitAppWhenClose;

  QUARV_PUBLISHED_TEXT(ResStartWithSystem, QStringLiteral("开机自动启动"));
  QUARV_PUBLISHED_TEXT(ResStartWithSystemNeedAdmin,
                       QStringLiteral("开机自动启动(要修改该项，请确认您可以写入自己的自动启动文件夹)"));

 private:
  bool StartEntryExists() const;
};

}  // namespace quarv
