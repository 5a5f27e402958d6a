/*
 * Lets the user edit the settings of a video polling in a modal dialog. ShowPollingSettings loads
 * a TVideoPollingInfo through Setup, runs the form and writes back through Store only on OK.
 * FillDevices builds m_items from the entered members and mirrors it line by line in lvDevices, so
 * a row number is valid in both. m_chosen holds the ticked device ids separately, because m_items
 * is rebuilt whenever a filter changes. CanApply compares the polling count with the cameras on
 * hand and may ask the user to confirm.
 */
#include "quarv/PollingSettingsFrm.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QRadioButton>
#include <QSpinBox>
#include <limits>

#include "quarv/ConfObject.h"
#include "quarv/ConfVideoFrameList.h"
#include "quarv/ConfigClasses.h"
#include "quarv/FadexDevice.h"
#include "quarv/SkinObject.h"
#include "quarv/User.h"
#include "quarv/WindowContext.h"

namespace quarv {

namespace {

// Mixed videos are members of account type 6.
constexpr int kPollingMixerAccountType = 6;

}  // namespace

TPollingSettingsForm::TPollingSettingsForm(QWidget* owner) : TBaseDialogForm(owner) {
  setObjectName(QStringLiteral("PollingSettingsForm"));
  SetBorderStyle(bsDialog);
  SetButtons(kButtonsOkCancel);
  gbxSettings = new QGroupBox(pnlBkClient);
  gbxSettings->setObjectName(QStringLiteral("gbxSettings"));
  lblPollingCount = new QLabel(gbxSettings);
  lblPollingCount->setObjectName(QStringLiteral("lblPollingCount"));
  // The spin edits take any number typed; out-of-range values are corrected.
  edtPollingCount = new QSpinBox(gbxSettings);
  edtPollingCount->setObjectName(QStringLiteral("edtPollingCount"));
  // Only the lower end is the spin box's own limit; the upper end depends on m_maxCount, which
  // Setup may change, and is applied by CorrectCount.
  edtPollingCount->setRange(1, std::numeric_limits<int>::max());
  lblPollingCount->setBuddy(edtPollingCount);
  lblPollingCountRange = new QLabel(gbxSettings);
  lblPollingCountRange->setObjectName(QStringLiteral("lblPollingCountRange"));
  rbAutoMode = new QRadioButton(gbxSettings);
  rbAutoMode->setObjectName(QStringLiteral("rbAutoMode"));
  lblAutoInterval1 = new QLabel(gbxSettings);
  lblAutoInterval1->setObjectName(QStringLiteral("lblAutoInterval1"));
  edtAutoInterval = new QSpinBox(gbxSettings);
  edtAutoInterval->setObjectName(QStringLiteral("edtAutoInterval"));
  // As with the count, the field holds the minimum itself and CorrectInterval applies the maximum.
  edtAutoInterval->setRange(kMinInterval, std::numeric_limits<int>::max());
  lblAutoInterval1->setBuddy(edtAutoInterval);
  lblAutoInterval1Unit = new QLabel(gbxSettings);
  lblAutoInterval1Unit->setObjectName(QStringLiteral("lblAutoInterval1Unit"));
  lblAutoInterval2 = new QLabel(gbxSettings);
  lblAutoInterval2->setObjectName(QStringLiteral("lblAutoInterval2"));
  rbManualMode = new QRadioButton(gbxSettings);
  rbManualMode->setObjectName(QStringLiteral("rbManualMode"));
  lblManualHotkeyHint = new QLabel(gbxSettings);
  lblManualHotkeyHint->setObjectName(QStringLiteral("lblManualHotkeyHint"));
  cbIncludeLocal = new QCheckBox(gbxSettings);
  cbIncludeLocal->setObjectName(QStringLiteral("cbIncludeLocal"));
  cbUsers = new QCheckBox(gbxSettings);
  cbUsers->setObjectName(QStringLiteral("cbUsers"));
  auto* grid = new QGridLayout(gbxSettings);
  grid->addWidget(lblPollingCount, 0, 0);
  grid->addWidget(edtPollingCount, 0, 1);
  grid->addWidget(lblPollingCountRange, 0, 2, 1, 2);
  grid->addWidget(rbAutoMode, 1, 0, 1, 4);
  grid->addWidget(lblAutoInterval1, 2, 0);
  grid->addWidget(edtAutoInterval, 2, 1);
  grid->addWidget(lblAutoInterval1Unit, 2, 2);
  grid->addWidget(lblAutoInterval2, 2, 3);
  grid->addWidget(rbManualMode, 3, 0, 1, 4);
  grid->addWidget(lblManualHotkeyHint, 4, 0, 1, 4);
  grid->addWidget(cbIncludeLocal, 5, 0, 1, 4);
  grid->addWidget(cbUsers, 6, 0, 1, 4);
  grid->setRowStretch(7, 1);
  pnlSpace = new QWidget(pnlBkClient);
  pnlSpace->setObjectName(QStringLiteral("pnlSpace"));
  pnlSpace->setFixedWidth(4);
  gbxUsers = new QGroupBox(pnlBkClient);
  gbxUsers->setObjectName(QStringLiteral("gbxUsers"));
  lvDevices = new QListWidget(gbxUsers);
  lvDevices->setObjectName(QStringLiteral("lvDevices"));
  auto* users = new QHBoxLayout(gbxUsers);
  users->addWidget(lvDevices);
  auto* row = new QHBoxLayout(pnlBkClient);
  row->setContentsMargins(kClientBorder, kClientBorder, kClientBorder, kClientBorder);
  row->setSpacing(0);
  row->addWidget(gbxSettings, 0);
  row->addWidget(pnlSpace);
  row->addWidget(gbxUsers, 1);
  // The settings keep the width they have in the narrow dialog, so the extra width of the wide one
  // goes to the device list, which has the stretch.
  gbxSettings->setFixedWidth(kNarrowWidth - 2 * kClientBorder - 7);
  setTabOrder(edtPollingCount, rbAutoMode);
  setTabOrder(rbAutoMode, edtAutoInterval);
  setTabOrder(edtAutoInterval, rbManualMode);
  setTabOrder(rbManualMode, cbIncludeLocal);
  setTabOrder(cbIncludeLocal, cbUsers);
  setTabOrder(cbUsers, lvDevices);
  setTabOrder(lvDevices, btnOk);
  setTabOrder(btnOk, btnCancel);

  connect(edtPollingCount, &QSpinBox::valueChanged, this, &TPollingSettingsForm::CorrectCount);
  connect(edtAutoInterval, &QSpinBox::valueChanged, this, &TPollingSettingsForm::CorrectInterval);
  // One connection serves both buttons: radio buttons with the same parent exclude each other, so
  // choosing manual also toggles this one.
  connect(rbAutoMode, &QRadioButton::toggled, this, &TPollingSettingsForm::UpdateModes);
  // The clicked signal comes from the user only, not from setChecked, so Setup can set both check
  // boxes without refilling the list each time.
  connect(cbIncludeLocal, &QCheckBox::clicked, this, &TPollingSettingsForm::FillDevices);
  connect(cbUsers, &QCheckBox::clicked, this, [this] {
    FillDevices();
    UpdateSize();
  });
  // Space and a click on the box toggle an item (the list's own check boxes).
  connect(lvDevices, &QListWidget::itemChanged, this, [this](QListWidgetItem* item) {
    // The row is checked against m_items before it is used as an index. The change goes to
    // m_chosen as well, so a tick outlives a refill: tick your own camera, switch local video off
    // and on again, and it is still ticked.
    const int row = lvDevices->row(item);
    if (row < 0 || row >= m_items.size()) return;
    TUserDeviceItem& line = m_items[row];
    line.Checked = item->checkState() == Qt::Checked;
    if (line.Checked && !m_chosen.contains(line.DeviceID)) m_chosen << line.DeviceID;
    if (!line.Checked) m_chosen.removeAll(line.DeviceID);
  });
}

void TPollingSettingsForm::Translate() {
  setWindowTitle(QStringLiteral("视频轮循"));
  gbxSettings->setTitle(QStringLiteral("设置"));
  lblPollingCount->setText(QStringLiteral("轮循视频数量："));
  rbAutoMode->setText(QStringLiteral("自动"));
  lblAutoInterval1->setText(QStringLiteral("轮循视频间隔："));
  lblAutoInterval1Unit->setText(QStringLiteral("秒"));
  // The range is written out as text, so it has to change together with kMinInterval and
  // kMaxInterval.
  lblAutoInterval2->setText(QStringLiteral("[8-999] 秒"));
  rbManualMode->setText(QStringLiteral("手动"));
  lblManualHotkeyHint->setText(QStringLiteral("快捷键：Ctrl+[上下方向键]"));
  cbIncludeLocal->setText(QStringLiteral("包括本地视频"));
  cbUsers->setText(QStringLiteral("指定轮循用户"));
  gbxUsers->setTitle(QStringLiteral("选择要轮循的用户"));
  lvDevices->setAccessibleName(QStringLiteral("选择要轮循的用户"));
  ResPleaseSelectDevices.SetText(QStringLiteral("请选择要轮循的用户。"));
  ResSelectDevicesLessThanPollingCount.SetText(
      QStringLiteral("指定的用户视频数小于轮循数量，您确定要继续吗？"));
  ResAvailableDevicesLessThanPollingCount.SetText(
      QStringLiteral("可用的用户视频数小于轮循数量，您确定要继续吗？"));
  TBaseDialogForm::Translate();
}

// The order matters: the limit is set before the count is corrected against it, and the check
// boxes and m_chosen are set before FillDevices reads them.
void TPollingSettingsForm::Setup(const TVideoPollingInfo& info, bool autoOnly, bool includeMixedMembers,
                                 int maxCount) {
  m_includeMixedMembers = includeMixedMembers;
  // Zero or less keeps the limit the form already has, which is kMaxCount at first.
  if (maxCount > 0) m_maxCount = maxCount;
  edtPollingCount->setValue(info.PollingCount);
  // setValue emits nothing when the value stays the same, so the limit is applied explicitly too.
  // With maxCount 4 and a stored count of 9, the field ends at 4.
  CorrectCount(edtPollingCount->value());
  edtAutoInterval->setValue(info.AutoInterval);
  CorrectInterval(edtAutoInterval->value());
  // With autoOnly a stored manual mode is ignored, and the manual controls are hidden below.
  const bool manual = !autoOnly && info.PollingMode == vpmManual;
  rbAutoMode->setChecked(!manual);
  rbManualMode->setChecked(manual);
  rbManualMode->setVisible(!autoOnly);
  lblManualHotkeyHint->setVisible(!autoOnly);
  cbIncludeLocal->setChecked(info.IncludeLocal);
  cbUsers->setChecked(!info.PollingAll);
  m_chosen = info.PolledUsers;
  lblPollingCountRange->setText(QStringLiteral("[%1 - %2]").arg(edtPollingCount->minimum()).arg(m_maxCount));
  FillDevices();
  UpdateModes();
  UpdateSize();
}

// The chosen ids come from the ticked lines now in the list, not from m_chosen, so a remembered
// camera that isn't listed is dropped. They are stored even when every camera is polled.
void TPollingSettingsForm::Store(TVideoPollingInfo& info) const {
  info.PollingCount = edtPollingCount->value();
  info.PollingMode = rbAutoMode->isChecked() ? vpmAuto : vpmManual;
  info.AutoInterval = edtAutoInterval->value();
  info.IncludeLocal = cbIncludeLocal->isChecked();
  info.PollingAll = !cbUsers->isChecked();
  QStringList chosen;
  for (const TUserDeviceItem& item : m_items)
    if (item.Checked) chosen << item.DeviceID;
  info.PolledUsers = chosen;
}

// The inner setValue emits valueChanged and enters here again, now with the limit itself, so it
// ends there: with a limit of 100, typing 250 gives 100.
void TPollingSettingsForm::CorrectCount(int value) {
  if (value > m_maxCount) edtPollingCount->setValue(m_maxCount);
}

void TPollingSettingsForm::CorrectInterval(int value) {
  if (value > kMaxInterval) edtAutoInterval->setValue(kMaxInterval);
}

// Rebuilds both the data and the visible list from the members now in the conference. Ticks are
// restored from m_chosen by device id, so it must be current before the call.
void TPollingSettingsForm::FillDevices() {
  m_items.clear();
  WindowContext& app = WindowCtx();
  const TRefUserList& entered = app.Conf().EnteredMembers();
  for (int i = 0; i < entered.GetCount(); ++i) {
    const TUser* member = entered.GetItem(i);
    if (member->IsMe() && !cbIncludeLocal->isChecked()) continue;
    if (member->BaseInfo().AccountType == kPollingMixerAccountType && !m_includeMixedMembers) continue;
    const TFadexVideoDeviceList& devices = member->VideoDeviceIn().DeviceList();
    for (int d = 0; d < devices.GetCount(); ++d) {
      const TFadexVideoDevice* device = devices.GetItem(d);
      if (device->inuse == 0) continue;
      TUserDeviceItem item;
      item.UserID = member->GetUserID();
      item.UserName = member->GetDisplayName();
      item.DeviceID = device->id;
      item.DeviceName = device->GetDisplayName();
      // The first device is listed under the user's name alone; further ones add the device name
      // to tell them apart.
      item.FirstDevice = d == 0;
      item.Checked = m_chosen.contains(device->id);
      m_items << item;
    }
  }
  // Setting a check state on an item already in the list emits itemChanged; without the blocker
  // the rebuild would run the toggle handler as if the user had clicked.
  const QSignalBlocker quiet(lvDevices);
  lvDevices->clear();
  for (const TUserDeviceItem& item : m_items) {
    // Passing the list as parent appends the item and hands over its ownership. Lines are added in
    // the order of m_items, which the toggle handler relies on.
    auto* line = new QListWidgetItem(
        item.FirstDevice ? item.UserName : QStringLiteral("%1 - %2").arg(item.UserName, item.DeviceName),
        lvDevices);
    line->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
    line->setCheckState(item.Checked ? Qt::Checked : Qt::Unchecked);
  }
  // Gives the list a current line, so that Space has something to toggle at once.
  if (lvDevices->count() > 0) lvDevices->setCurrentRow(0);
}

// Disabled controls keep their values, so the interval is still there when the user returns to
// automatic turns, and Store saves it in manual mode too.
void TPollingSettingsForm::UpdateModes() {
  const bool automatic = rbAutoMode->isChecked();
  for (QWidget* control :
       {static_cast<QWidget*>(lblAutoInterval1), static_cast<QWidget*>(lblAutoInterval2),
        static_cast<QWidget*>(lblAutoInterval1Unit), static_cast<QWidget*>(edtAutoInterval)})
    control->setEnabled(automatic);
  lblManualHotkeyHint->setEnabled(rbManualMode->isChecked());
}

// Only the width follows the check box; the current height is kept.
void TPollingSettingsForm::UpdateSize() {
  const bool chosen = cbUsers->isChecked();
  gbxUsers->setVisible(chosen);
  pnlSpace->setVisible(chosen);
  resize(chosen ? kWideWidth : kNarrowWidth, height());
}

// Having no ticked camera refuses outright, while having too few only asks. With a count of 4, two
// ticked cameras bring up the question and four pass without one.
bool TPollingSettingsForm::CanApply() {
  if (!TBaseDialogForm::CanApply()) return false;
  int available = 0;
  QString question;
  if (cbUsers->isChecked()) {
    for (const TUserDeviceItem& item : m_items) available += item.Checked ? 1 : 0;
    // The focus moves to the list, where the missing choice has to be made.
    if (available == 0) {
      SkinObject().ShowInfo(this, ResPleaseSelectDevices.Text());
      lvDevices->setFocus();
      return false;
    }
    question = ResSelectDevicesLessThanPollingCount.Text();
  } else {
    // Every camera of the entered members that no cell shows.
    const TRefUserList& entered = WindowCtx().Conf().EnteredMembers();
    for (int i = 0; i < entered.GetCount(); ++i) {
      const TFadexVideoDeviceList& devices = entered.GetItem(i)->VideoDeviceIn().DeviceList();
      for (int d = 0; d < devices.GetCount(); ++d)
        available += ConfVideoFrames().FindByDeviceID(devices.GetItem(d)->id) == nullptr ? 1 : 0;
    }
    question = ResAvailableDevicesLessThanPollingCount.Text();
  }
  if (edtPollingCount->value() <= available) return true;
  return SkinObject().Confirm(this, question);
}

// Without an owner no dialog opens and info stays untouched. Otherwise the result is true only
// after OK, and the form is read by Store before it is deleted.
bool ShowPollingSettings(QWidget* owner, TVideoPollingInfo& info, bool autoOnly, bool includeMixedMembers,
                         int maxCount) {
  if (owner == nullptr) return false;
  auto* form = CreateForm<TPollingSettingsForm>(owner);
  form->Setup(info, autoOnly, includeMixedMembers, maxCount);
  // Set before the dialog runs, so the automatic mode stays in info even if the user cancels.
  if (autoOnly) info.PollingMode = vpmAuto;
  const bool ok = form->ShowModal() == mrOk;
  if (ok) form->Store(info);
  delete form;
  return ok;
}

}  // namespace quarv
