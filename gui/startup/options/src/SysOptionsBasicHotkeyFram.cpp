/*
 * Edits the two global hotkeys, the reminder for hotkey conflicts and the key that sends a
 * message. The widgets themselves hold the unsaved state: LoadOptions fills them from the
 * configuration, IsModified compares them with it and SaveOptions writes them back. A new setting
 * therefore has to be added to all three. Without a configuration, loading and saving do nothing
 * and the page reports no change.
 */
#include "quarv/SysOptionsBasicHotkeyFram.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include "quarv/HotKeyEdit.h"
#include "quarv/MyConfig.h"
#include "quarv/PalvoConsts.h"

namespace quarv {

TSysOptionsBasicHotkeyFrame::TSysOptionsBasicHotkeyFrame(QWidget* owner) : TBaseOptionsFrame(owner) {
  setObjectName(QStringLiteral("SysOptionsBasicHotkeyFrame"));
  gbxGlobal = new QGroupBox(pnlFrameClient);
  gbxGlobal->setObjectName(QStringLiteral("gbxGlobal"));
  lblPickMsg = new QLabel(gbxGlobal);
  lblPickMsg->setObjectName(QStringLiteral("lblPickMsg"));
  hkPickMsg = new THotKeyEdit(gbxGlobal);
  hkPickMsg->setObjectName(QStringLiteral("hkPickMsg"));
  lblPickMsg->setBuddy(hkPickMsg);
  lblSnapshot = new QLabel(gbxGlobal);
  lblSnapshot->setObjectName(QStringLiteral("lblSnapshot"));
  hkSnapshot = new THotKeyEdit(gbxGlobal);
  hkSnapshot->setObjectName(QStringLiteral("hkSnapshot"));
  lblSnapshot->setBuddy(hkSnapshot);
  cbReminderWhenHotkeyError = new QCheckBox(gbxGlobal);
  cbReminderWhenHotkeyError->setObjectName(QStringLiteral("cbReminderWhenHotkeyError"));
  btnRestoreDefHotkey = new QPushButton(gbxGlobal);
  btnRestoreDefHotkey->setObjectName(QStringLiteral("btnRestoreDefHotkey"));
  // In a dialog, a push button can become the default button and react to Enter. Switched off
  // here, so that Enter does not reset the hotkeys by accident.
  btnRestoreDefHotkey->setAutoDefault(false);
  auto* keys = new QFormLayout;
  keys->addRow(lblPickMsg, hkPickMsg);
  keys->addRow(lblSnapshot, hkSnapshot);
  auto* global = new QVBoxLayout(gbxGlobal);
  global->addLayout(keys);
  global->addWidget(cbReminderWhenHotkeyError);
  auto* bottom = new QHBoxLayout;
  bottom->addStretch(1);
  bottom->addWidget(btnRestoreDefHotkey);
  global->addLayout(bottom);

  gbxAccelerator = new QGroupBox(pnlFrameClient);
  gbxAccelerator->setObjectName(QStringLiteral("gbxAccelerator"));
  lblSendMsg = new QLabel(gbxAccelerator);
  lblSendMsg->setObjectName(QStringLiteral("lblSendMsg"));
  rbSendMsgByCtrlEnter = new QRadioButton(gbxAccelerator);
  rbSendMsgByCtrlEnter->setObjectName(QStringLiteral("rbSendMsgByCtrlEnter"));
  rbSendMsgByEnter = new QRadioButton(gbxAccelerator);
  rbSendMsgByEnter->setObjectName(QStringLiteral("rbSendMsgByEnter"));
  // Makes the two radio buttons exclude each other. The group belongs to the frame and is deleted
  // with it.
  auto* sendGroup = new QButtonGroup(this);
  sendGroup->addButton(rbSendMsgByCtrlEnter);
  sendGroup->addButton(rbSendMsgByEnter);
  auto* accelerator = new QHBoxLayout(gbxAccelerator);
  accelerator->addWidget(lblSendMsg);
  accelerator->addWidget(rbSendMsgByCtrlEnter);
  accelerator->addWidget(rbSendMsgByEnter);
  accelerator->addStretch(1);

  auto* layout = new QVBoxLayout(pnlFrameClient);
  layout->setContentsMargins(12, 12, 12, 12);
  layout->addWidget(gbxGlobal);
  layout->addWidget(gbxAccelerator);
  layout->addStretch(1);
  connect(btnRestoreDefHotkey, &QPushButton::clicked, this, [this] { btnRestoreDefHotkeyClick(); });
}

TSysOptionsBasicHotkeyFrame::~TSysOptionsBasicHotkeyFrame() = default;

QString TSysOptionsBasicHotkeyFrame::GetTitle() { return AppStr().HotkeyTitle; }

void TSysOptionsBasicHotkeyFrame::Translate() {
  gbxGlobal->setTitle(QStringLiteral("全局热键"));
  lblPickMsg->setText(QStringLiteral("提取消息:"));
  lblSnapshot->setText(QStringLiteral("捕捉屏幕:"));
  cbReminderWhenHotkeyError->setText(QStringLiteral("热键与其它软件冲突时提醒"));
  btnRestoreDefHotkey->setText(QStringLiteral("恢复默认热键"));
  gbxAccelerator->setTitle(QStringLiteral("加速键"));
  lblSendMsg->setText(QStringLiteral("会话窗口中发送消息:"));
  rbSendMsgByCtrlEnter->setText(QStringLiteral("按 Ctrl+Enter 键"));
  rbSendMsgByEnter->setText(QStringLiteral("按 Enter 键"));
  // The hotkey fields have no text of their own that names them, so they get accessible names,
  // which leave out the colon of the labels.
  hkPickMsg->setAccessibleName(QStringLiteral("提取消息"));
  hkSnapshot->setAccessibleName(QStringLiteral("捕捉屏幕"));
  TBaseOptionsFrame::Translate();
}

void TSysOptionsBasicHotkeyFrame::LoadOptions() {
  const TMyConfig* config = CurrentMyConfig();
  // Leaves the widgets as they are when there is no configuration to read.
  if (config == nullptr) return;
  const TSysHotkeyInfo& info = config->SysHotkeyInfo();
  hkPickMsg->SetHotKey(info.PickMsgHotkey);
  hkSnapshot->SetHotKey(info.SnapshotHotkey);
  cbReminderWhenHotkeyError->setChecked(info.ReminderWhenHotkeyError);
  rbSendMsgByCtrlEnter->setChecked(info.SendMsgMode == ksmCtrlEnter);
  // The exact opposite of the line above, so one of the two buttons is always set: any mode other
  // than ksmCtrlEnter shows as Enter.
  rbSendMsgByEnter->setChecked(info.SendMsgMode != ksmCtrlEnter);
}

bool TSysOptionsBasicHotkeyFrame::IsModified() const {
  const TMyConfig* config = CurrentMyConfig();
  if (config == nullptr) return false;
  const TSysHotkeyInfo& info = config->SysHotkeyInfo();
  // Reads the radio buttons the same way as SaveOptions does. If the two differed, the page could
  // still report a change right after saving.
  const TKeySendMode mode = rbSendMsgByCtrlEnter->isChecked() ? ksmCtrlEnter : ksmEnter;
  return hkPickMsg->HotKey() != info.PickMsgHotkey || hkSnapshot->HotKey() != info.SnapshotHotkey ||
         cbReminderWhenHotkeyError->isChecked() != info.ReminderWhenHotkeyError || mode != info.SendMsgMode;
}

void TSysOptionsBasicHotkeyFrame::SaveOptions() {
  TMyConfig* config = CurrentMyConfig();
  if (config == nullptr) return;
  // A reference into the configuration, so the assignments below change the stored values
  // directly. Its Save() is not called here.
  TSysHotkeyInfo& info = config->SysHotkeyInfo();
  info.PickMsgHotkey = hkPickMsg->HotKey();
  info.SnapshotHotkey = hkSnapshot->HotKey();
  info.ReminderWhenHotkeyError = cbReminderWhenHotkeyError->isChecked();
  info.SendMsgMode = rbSendMsgByCtrlEnter->isChecked() ? ksmCtrlEnter : ksmEnter;
}

void TSysOptionsBasicHotkeyFrame::btnRestoreDefHotkeyClick() {
  // A freshly constructed TSysHotkeyInfo carries the default keys, so they are defined in one
  // place. Only the two hotkey fields are reset. The reminder and the send key stay as they are,
  // and nothing is stored until SaveOptions runs.
  const TSysHotkeyInfo defaults;
  hkPickMsg->SetHotKey(defaults.PickMsgHotkey);
  hkSnapshot->SetHotKey(defaults.SnapshotHotkey);
}

}  // namespace quarv
