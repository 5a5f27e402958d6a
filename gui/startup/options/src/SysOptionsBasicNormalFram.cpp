/*
 * Edits how the program starts and logs in, and how the main panel behaves. The values live in
 * three places: the autostart entry of the user, AppInfo for the automatic login, and the
 * configuration for the main panel. The first two do not need a configuration, so loading,
 * comparing and saving handle them before the check for one. The constructor tests whether the
 * autostart folder can be written, and the enabled state of that check box then decides its
 * caption and whether it counts in IsModified and SaveOptions.
 */
#include "quarv/SysOptionsBasicNormalFram.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QRadioButton>
#include <QVBoxLayout>
#include <algorithm>

#include "quarv/AppInfo.h"
#include "quarv/MyConfig.h"
#include "quarv/PalvoConsts.h"
#include "quarv/PalvoUtils.h"
#include "quarv/QuarvPaths.h"
#include "quarv/QuarvRegfn.h"

namespace quarv {

TSysOptionsBasicNormalFrame::TSysOptionsBasicNormalFrame(QWidget* owner) : TBaseOptionsFrame(owner) {
  setObjectName(QStringLiteral("SysOptionsBasicNormalFrame"));
  gbxStart = new QGroupBox(pnlFrameClient);
  gbxStart->setObjectName(QStringLiteral("gbxStart"));
  cbStartWithSystem = new QCheckBox(gbxStart);
  cbStartWithSystem->setObjectName(QStringLiteral("cbStartWithSystem"));
  cbAutoLogin = new QCheckBox(gbxStart);
  cbAutoLogin->setObjectName(QStringLiteral("cbAutoLogin"));
  auto* start = new QVBoxLayout(gbxStart);
  start->addWidget(cbStartWithSystem);
  start->addWidget(cbAutoLogin);

  gbxMainPanel = new QGroupBox(pnlFrameClient);
  gbxMainPanel->setObjectName(QStringLiteral("gbxMainPanel"));
  // This box is hidden further down but still takes part in loading, comparing and saving, so the
  // stored value is read and handed back like the others.
  cbStayOnTop = new QCheckBox(gbxMainPanel);
  cbStayOnTop->setObjectName(QStringLiteral("cbStayOnTop"));
  // Windows kept on top are not offered.
  cbStayOnTop->hide();
  cbAutoHide = new QCheckBox(gbxMainPanel);
  cbAutoHide->setObjectName(QStringLiteral("cbAutoHide"));
  cbShowTrayIcon = new QCheckBox(gbxMainPanel);
  cbShowTrayIcon->setObjectName(QStringLiteral("cbShowTrayIcon"));
  lblCloseAction = new QLabel(gbxMainPanel);
  lblCloseAction->setObjectName(QStringLiteral("lblCloseAction"));
  rbHideToTrayWhenClose = new QRadioButton(gbxMainPanel);
  rbHideToTrayWhenClose->setObjectName(QStringLiteral("rbHideToTrayWhenClose"));
  rbExitAppWhenClose = new QRadioButton(gbxMainPanel);
  rbExitAppWhenClose->setObjectName(QStringLiteral("rbExitAppWhenClose"));
  // Ties the two close actions together, so that choosing one clears the other.
  auto* closeGroup = new QButtonGroup(this);
  closeGroup->addButton(rbHideToTrayWhenClose);
  closeGroup->addButton(rbExitAppWhenClose);
  auto* panel = new QVBoxLayout(gbxMainPanel);
  panel->addWidget(cbStayOnTop);
  panel->addWidget(cbAutoHide);
  panel->addWidget(cbShowTrayIcon);
  panel->addWidget(lblCloseAction);
  auto* radios = new QVBoxLayout;
  radios->setContentsMargins(16, 0, 0, 0);
  radios->addWidget(rbHideToTrayWhenClose);
  radios->addWidget(rbExitAppWhenClose);
  panel->addLayout(radios);

  auto* layout = new QVBoxLayout(pnlFrameClient);
  layout->setContentsMargins(12, 12, 12, 12);
  layout->addWidget(gbxStart);
  layout->addWidget(gbxMainPanel);
  layout->addStretch(1);

  // Tested once, when the page is built. Translate, IsModified and SaveOptions rely on the result
  // through isEnabled().
  cbStartWithSystem->setEnabled(CanWriteUserAutostart());
}

TSysOptionsBasicNormalFrame::~TSysOptionsBasicNormalFrame() = default;

QString TSysOptionsBasicNormalFrame::GetTitle() { return AppStr().NormalTitle; }

// A real write, not the mode bits: they say nothing for a privileged user
// or a read-only file system.
bool TSysOptionsBasicNormalFrame::CanWriteUserAutostart() {
  const QString folder = TQuarvRegfn::AutostartDir(rkCurrentUser);
  return !folder.isEmpty() && TPalvofn::IsFolderWritable(folder);
}

// Both the lookup and the writing of the entry use this text. If they built it differently, an
// entry written by this page might not be found again.
QString TSysOptionsBasicNormalFrame::AutostartCommand() { return ExecArgument(paths::ProgramFile()); }

// Prepares a program path for use as one argument of a command line. A path without reserved
// characters is returned unchanged. Otherwise it is put in double quotes, so that /opt/my app/run
// becomes "/opt/my app/run".
QString TSysOptionsBasicNormalFrame::ExecArgument(const QString& program) {
  static const QString kReserved = QStringLiteral(" \t\n\"'\\><~|&;$*?#()`");
  const bool plain =
      std::none_of(program.begin(), program.end(), [](QChar c) { return kReserved.contains(c); });
  if (plain) return program;
  QString quoted = QStringLiteral("\"");
  for (QChar c : program) {
    // These four characters keep a special meaning inside double quotes, so each gets a backslash
    // in front: /opt/a$b becomes "/opt/a\$b". The other reserved characters need only the quotes.
    if (c == QLatin1Char('"') || c == QLatin1Char('`') || c == QLatin1Char('$') || c == QLatin1Char('\\'))
      quoted += QLatin1Char('\\');
    quoted += c;
  }
  return quoted + QLatin1Char('"');
}

void TSysOptionsBasicNormalFrame::Translate() {
  gbxStart->setTitle(QStringLiteral("启动和登录"));
  cbAutoLogin->setText(QStringLiteral("启动时自动为我登录"));
  gbxMainPanel->setTitle(QStringLiteral("主面板"));
  cbStayOnTop->setText(QStringLiteral("始终保持在其他窗口前端"));
  cbAutoHide->setText(QStringLiteral("停靠在桌面边缘时自动隐藏"));
  cbShowTrayIcon->setText(QStringLiteral("在任务栏通知区域显示图标"));
  lblCloseAction->setText(QStringLiteral("关闭主面板时："));
  rbHideToTrayWhenClose->setText(QStringLiteral("隐藏到任务通知区域，不退出程序"));
  rbExitAppWhenClose->setText(QStringLiteral("退出程序"));
  TBaseOptionsFrame::Translate();
  // The caption says when the box is disabled for lack of write access, so it depends on the test
  // made in the constructor.
  cbStartWithSystem->setText(cbStartWithSystem->isEnabled() ? ResStartWithSystem.Text()
                                                            : ResStartWithSystemNeedAdmin.Text());
}

// Looks up the actual entry on each call instead of a remembered value, so changes made outside
// this page are noticed.
bool TSysOptionsBasicNormalFrame::StartEntryExists() const {
  return TQuarvRegfn::IsAutoRun(AutostartCommand(), rkCurrentUser);
}

void TSysOptionsBasicNormalFrame::LoadOptions() {
  const TMyConfig* config = CurrentMyConfig();
  cbStartWithSystem->setChecked(StartEntryExists());
  cbAutoLogin->setChecked(AppInfo().AutoLoginEnabled);
  // The two values above come from elsewhere and are already shown. The main panel settings need
  // the configuration.
  if (config == nullptr) return;
  const TIMMainFormInfo& info = config->IMMainFormInfo();
  cbStayOnTop->setChecked(info.StayOnTop());
  cbAutoHide->setChecked(info.AutoHide);
  cbShowTrayIcon->setChecked(info.ShowTrayIcon);
  rbHideToTrayWhenClose->setChecked(info.CloseAction == caeHideToTray);
  rbExitAppWhenClose->setChecked(info.CloseAction == caeExitApp);
}

bool TSysOptionsBasicNormalFrame::IsModified() const {
  // A disabled box cannot be changed by the user, and SaveOptions skips it. Counting it here could
  // report a difference that saving never removes.
  if (cbStartWithSystem->isEnabled() && cbStartWithSystem->isChecked() != StartEntryExists()) return true;
  if (cbAutoLogin->isChecked() != AppInfo().AutoLoginEnabled) return true;
  const TMyConfig* config = CurrentMyConfig();
  if (config == nullptr) return false;
  const TIMMainFormInfo& info = config->IMMainFormInfo();
  // Must match the choice made in SaveOptions: anything but the first button means caeExitApp.
  const TCloseActionEnum closeAction = rbHideToTrayWhenClose->isChecked() ? caeHideToTray : caeExitApp;
  return cbStayOnTop->isChecked() != info.StayOnTop() || cbAutoHide->isChecked() != info.AutoHide ||
         cbShowTrayIcon->isChecked() != info.ShowTrayIcon || closeAction != info.CloseAction;
}

void TSysOptionsBasicNormalFrame::SaveOptions() {
  // A failure leaves the entry as it was; the page then keeps reporting the
  // difference.
  if (cbStartWithSystem->isEnabled()) {
    TQuarvRegfn::SetAutoRun(AutostartCommand(), cbStartWithSystem->isChecked(), rkCurrentUser);
  }
  // Stored before the check below, so the login setting is kept even without a configuration.
  AppInfo().AutoLoginEnabled = cbAutoLogin->isChecked();
  TMyConfig* config = CurrentMyConfig();
  if (config == nullptr) return;
  // The assignments go straight into the configuration object. Its Save() is not called here.
  TIMMainFormInfo& info = config->IMMainFormInfo();
  info.SetStayOnTop(cbStayOnTop->isChecked());
  info.AutoHide = cbAutoHide->isChecked();
  info.ShowTrayIcon = cbShowTrayIcon->isChecked();
  info.CloseAction = rbHideToTrayWhenClose->isChecked() ? caeHideToTray : caeExitApp;
}

}  // namespace quarv
