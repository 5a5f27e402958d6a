/*
 * Runs the audio page of the media settings: a list for the input and one for the output device, a
 * volume slider with a level display for each, and three processing switches. A change in a list
 * restarts the device test; the volume and level reports that arrive over the message bus then
 * show and enable the sliders. Slider moves and switch clicks go out at once, before OK. The
 * m_orig fields hold what Revert sends back, and Apply moves them on to the current choice. A
 * volume or switch value that was not reported is neither applied nor reverted.
 */
#include "quarv/AudioSettingsFram.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QVBoxLayout>

#include "quarv/AudioApi.h"
#include "quarv/AudioCmdSender.h"
#include "quarv/AudioMsgs.h"
#include "quarv/CmdSenders.h"
#include "quarv/FadexDevice.h"
#include "quarv/IconsForm.h"
#include "quarv/PalvoUtils.h"
#include "quarv/User.h"
#include "quarv/VolumeTrackBar.h"
#include "quarv/WindowContext.h"

namespace quarv {

namespace {

// The icons of the two sliders among the shared 18 x 18 menu icons.
constexpr int kMicIcon = 22;
constexpr int kSpkIcon = 24;

// A default-constructed device set for the time when there is no user, so that callers need no
// null test. It is static because the callers receive a reference, which has to stay valid after
// the return.
const TFadexAudioInOut& NoDevices() {
  static const TFadexAudioInOut none;
  return none;
}
// Looks the user up on each call, so the page keeps no reference to a user's devices between
// events.
const TFadexAudioInOut& MyAudioIn() {
  TUser* me = WindowCtx().Me();
  return me != nullptr ? me->AudioDeviceIn() : NoDevices();
}
const TFadexAudioInOut& MyAudioOut() {
  TUser* me = WindowCtx().Me();
  return me != nullptr ? me->AudioDeviceOut() : NoDevices();
}

// A slider starts hidden and disabled. The first volume report shows it, and UpdateSliderEnabled
// enables it once a device is selected. Until then its start value is only a filler, which Apply
// does not send.
TVolumeTrackBar* NewSlider(QWidget* parent, const char* name) {
  auto* slider = new TVolumeTrackBar(parent);
  slider->setObjectName(QLatin1String(name));
  slider->setRange(TAudioSettingsFrame::kVolumeMin, TAudioSettingsFrame::kVolumeMax);
  slider->setValue(TAudioSettingsFrame::kVolumeStart);
  slider->setFocusPolicy(Qt::StrongFocus);
  slider->setEnabled(false);
  slider->hide();
  return slider;
}

}  // namespace

TAudioSettingsFrame::TAudioSettingsFrame(QWidget* owner) : TBaseFrame(owner) {
  setObjectName(QStringLiteral("AudioSettingsFrame"));
  lblAudioIn = new QLabel(pnlFrameClient);
  lblAudioIn->setObjectName(QStringLiteral("lblAudioIn"));
  cbxAudioIn = new QComboBox(pnlFrameClient);
  cbxAudioIn->setObjectName(QStringLiteral("cbxAudioIn"));
  lblAudioIn->setBuddy(cbxAudioIn);
  imgMicSettings = new QLabel(pnlFrameClient);
  imgMicSettings->setObjectName(QStringLiteral("imgMicSettings"));
  trbMicMaxVolume = NewSlider(pnlFrameClient, "trbMicMaxVolume");
  lblAudioOut = new QLabel(pnlFrameClient);
  lblAudioOut->setObjectName(QStringLiteral("lblAudioOut"));
  cbxAudioOut = new QComboBox(pnlFrameClient);
  cbxAudioOut->setObjectName(QStringLiteral("cbxAudioOut"));
  lblAudioOut->setBuddy(cbxAudioOut);
  imgSpkSettings = new QLabel(pnlFrameClient);
  imgSpkSettings->setObjectName(QStringLiteral("imgSpkSettings"));
  trbSpkMaxVolume = NewSlider(pnlFrameClient, "trbSpkMaxVolume");
  cbAGC = new QCheckBox(pnlFrameClient);
  cbAGC->setObjectName(QStringLiteral("cbAGC"));
  cbAEC = new QCheckBox(pnlFrameClient);
  cbAEC->setObjectName(QStringLiteral("cbAEC"));
  cbNS = new QCheckBox(pnlFrameClient);
  cbNS->setObjectName(QStringLiteral("cbNS"));
  lblTip = new QLabel(pnlFrameClient);
  lblTip->setObjectName(QStringLiteral("lblTip"));
  lblTip->setWordWrap(true);

  auto* grid = new QGridLayout;
  grid->setHorizontalSpacing(8);
  grid->setVerticalSpacing(8);
  grid->addWidget(lblAudioIn, 0, 0);
  grid->addWidget(cbxAudioIn, 0, 1, 1, 2);
  grid->addWidget(imgMicSettings, 1, 1);
  grid->addWidget(trbMicMaxVolume, 1, 2);
  grid->addWidget(lblAudioOut, 2, 0);
  grid->addWidget(cbxAudioOut, 2, 1, 1, 2);
  grid->addWidget(imgSpkSettings, 3, 1);
  grid->addWidget(trbSpkMaxVolume, 3, 2);
  grid->setColumnStretch(2, 1);
  // Hidden sliders keep their rows.
  grid->setRowMinimumHeight(1, 24);
  grid->setRowMinimumHeight(3, 24);
  auto* switches = new QHBoxLayout;
  switches->addWidget(cbAGC);
  switches->addWidget(cbAEC);
  switches->addWidget(cbNS);
  switches->addStretch(1);
  auto* layout = new QVBoxLayout(pnlFrameClient);
  layout->setContentsMargins(16, 16, 16, 12);
  layout->addLayout(grid);
  layout->addSpacing(8);
  layout->addLayout(switches);
  layout->addSpacing(8);
  layout->addWidget(lblTip);
  layout->addStretch(1);

  setTabOrder(cbxAudioIn, trbMicMaxVolume);
  setTabOrder(trbMicMaxVolume, cbxAudioOut);
  setTabOrder(cbxAudioOut, trbSpkMaxVolume);
  setTabOrder(trbSpkMaxVolume, cbAGC);
  setTabOrder(cbAGC, cbAEC);
  setTabOrder(cbAEC, cbNS);

  // The filter sees a mouse or key release before the slider does, which lets eventFilter decide
  // when the position is sent.
  for (TVolumeTrackBar* slider : {trbMicMaxVolume, trbSpkMaxVolume}) slider->installEventFilter(this);
  // The clicked signal comes from the user only, not from setChecked. OnProperties can therefore
  // set the boxes from a report without sending the same values back.
  for (QCheckBox* box : {cbAGC, cbAEC, cbNS})
    connect(box, &QCheckBox::clicked, this, [this] { SendProperties(); });
  connect(cbxAudioIn, &QComboBox::currentIndexChanged, this, [this] { StartTest(); });
  connect(cbxAudioOut, &QComboBox::currentIndexChanged, this, [this] { StartTest(); });

  // The listeners are in place before AudioGetProperties and StartTest below, so a report sent in
  // answer to them is not missed.
  TQMsgMonitor& bus = WindowCtx().Bus();
  bus.AddListener(this, &TAudioSettingsFrame::OnEnumDevices);
  bus.AddListener(this, &TAudioSettingsFrame::OnMicVolume);
  bus.AddListener(this, &TAudioSettingsFrame::OnSpkVolume);
  bus.AddListener(this, &TAudioSettingsFrame::OnMicLevel);
  bus.AddListener(this, &TAudioSettingsFrame::OnSpkLevel);
  bus.AddListener(this, &TAudioSettingsFrame::OnProperties);

  imgMicSettings->setPixmap(IconsForm().pilMenus18X18.GetIcon(kMicIcon).pixmap(18, 18));
  imgSpkSettings->setPixmap(IconsForm().pilMenus18X18.GetIcon(kSpkIcon).pixmap(18, 18));
  // The stored defaults must be read before FillLists, which preselects them through these two
  // fields.
  m_origInId = MyAudioIn().defaultid;
  m_origOutId = MyAudioOut().defaultid;
  FillLists(false);
  TAudioApi::AudioGetProperties();
  StartTest();
  SetSkinned(true);
}

// The bus holds a registration for this object, so it must go before the object does; a later
// message would otherwise reach a destroyed page.
TAudioSettingsFrame::~TAudioSettingsFrame() {
  WindowCtx().Bus().RemoveListener(this);
  // The module ends a test on its own: only the flag goes.
  m_testing = false;
}

void TAudioSettingsFrame::Translate() {
  lblAudioIn->setText(QStringLiteral("声音输入"));
  lblAudioOut->setText(QStringLiteral("声音输出"));
  trbMicMaxVolume->setToolTip(QStringLiteral("输入音量调节"));
  trbMicMaxVolume->setAccessibleName(QStringLiteral("输入音量调节"));
  imgMicSettings->setToolTip(QStringLiteral("输入音量调节"));
  trbSpkMaxVolume->setToolTip(QStringLiteral("输出音量调节"));
  trbSpkMaxVolume->setAccessibleName(QStringLiteral("输出音量调节"));
  imgSpkSettings->setToolTip(QStringLiteral("输出音量调节"));
  cbAGC->setText(QStringLiteral("自动增益"));
  cbAEC->setText(QStringLiteral("回声消除"));
  cbNS->setText(QStringLiteral("噪声抑制"));
  lblTip->setText(QStringLiteral("提示：请对着麦克风说话，进行试听测试。"));
  TBaseFrame::Translate();
  // The "disabled" entries follow the language in force.
  FillLists(true);
}

// Rebuilds both lists around an id worked out beforehand, since filling replaces the items that
// hold the choice. With keepChoice false the stored default is selected. With keepChoice true, a
// chosen device "B" that is still listed stays "B", "disabled" gives an empty id and stays
// disabled, and a "B" that has gone gives way to the stored default.
void TAudioSettingsFrame::FillLists(bool keepChoice) {
  auto chosen = [keepChoice](const QComboBox* box, const TFadexAudioInOut& devices, const QString& fallback) {
    // An index of -1 means that nothing is selected yet, so there is no choice to keep.
    if (!keepChoice || box->currentIndex() < 0) return fallback;
    if (const TFadexDevice* device = SelectedDevice(box, devices)) return device->id;
    // "Disabled" stays chosen; a device that went away gives way to the default.
    return box->currentData().value<void*>() == nullptr ? QString() : fallback;
  };
  const QString inId = chosen(cbxAudioIn, MyAudioIn(), m_origInId);
  const QString outId = chosen(cbxAudioOut, MyAudioOut(), m_origOutId);
  TPalvofn::FillDeviceComboBox(cbxAudioIn, MyAudioIn().DeviceList(), true, inId);
  TPalvofn::FillDeviceComboBox(cbxAudioOut, MyAudioOut().DeviceList(), true, outId);
}

// An item carries a bare device pointer, which may be out of date once the device list has
// changed. The pointer is therefore only compared with the addresses in the current list and not
// dereferenced here. Null comes back for "disabled", for an empty list box and for a device that
// is no longer listed.
TFadexDevice* TAudioSettingsFrame::SelectedDevice(const QComboBox* box, const TFadexAudioInOut& devices) {
  auto* device = static_cast<TFadexDevice*>(box->currentData().value<void*>());
  if (device == nullptr) return nullptr;
  const TFadexDeviceList& list = devices.DeviceList();
  for (int i = 0; i < list.GetCount(); ++i) {
    if (list.GetItem(i) == device) return device;
  }
  return nullptr;
}

// Sends the selected pair to the module as a test and remembers it in m_testInId and m_testOutId;
// Apply stores exactly this pair. Both sliders are disabled first and come back through
// UpdateSliderEnabled when the next volume or level report arrives.
void TAudioSettingsFrame::StartTest() {
  QApplication::setOverrideCursor(Qt::WaitCursor);
  trbMicMaxVolume->setEnabled(false);
  trbSpkMaxVolume->setEnabled(false);
  m_testing = false;
  const TFadexDevice* in = SelectedDevice(cbxAudioIn, MyAudioIn());
  const TFadexDevice* out = SelectedDevice(cbxAudioOut, MyAudioOut());
  // A "disabled" entry or a vanished device becomes an empty id.
  m_testInId = in != nullptr ? in->id : QString();
  m_testOutId = out != nullptr ? out->id : QString();
  WindowCtx().CmdSenders().Audio().TestDevice(m_testInId, m_testOutId);
  // Set only after the command has gone out, because Apply does nothing while the flag is off.
  m_testing = true;
  QApplication::restoreOverrideCursor();
}

// Makes the tested devices the default, both in the module and in the user's own lists, and then
// takes the present state as the new original. A Revert after this would send the applied values.
void TAudioSettingsFrame::Apply() {
  if (!m_testing) return;
  TAudioCmdSender& audio = WindowCtx().CmdSenders().Audio();
  audio.SetDefaultDevice(m_testInId, m_testOutId);
  if (TUser* me = WindowCtx().Me()) {
    me->AudioDeviceIn().defaultid = m_testInId;
    me->AudioDeviceOut().defaultid = m_testOutId;
  }
  m_origInId = m_testInId;
  m_origOutId = m_testOutId;
  // Values the module never reported were never shown: the page does not
  // overwrite them with its design defaults.
  if (m_origAGC.known) {
    // Testing the AGC flag is enough for all three switches, because OnProperties marks them as
    // known together.
    TAudioApi::AudioSetProperties(cbAGC->isChecked(), cbAEC->isChecked(), cbNS->isChecked());
    m_origAGC.value = cbAGC->isChecked();
    m_origAEC.value = cbAEC->isChecked();
    m_origNS.value = cbNS->isChecked();
  }
  // A negative original means that no volume report has come in yet, so the slider position says
  // nothing about the device.
  if (m_origMicVolume >= 0) {
    audio.SetMicMaxVolume(trbMicMaxVolume->value());
    m_origMicVolume = trbMicMaxVolume->value();
  }
  if (m_origSpkVolume >= 0) {
    audio.SetSpeakerMaxVolume(0, 0, trbSpkMaxVolume->value());
    m_origSpkVolume = trbSpkMaxVolume->value();
  }
}

// Sends the originals back, whatever the test, the sliders or the switches have changed since.
// Volumes and switches without a report are left out, as there is no earlier value to restore.
void TAudioSettingsFrame::Revert() {
  TAudioCmdSender& audio = WindowCtx().CmdSenders().Audio();
  audio.SetDefaultDevice(m_origInId, m_origOutId);
  if (TUser* me = WindowCtx().Me()) {
    me->AudioDeviceIn().defaultid = m_origInId;
    me->AudioDeviceOut().defaultid = m_origOutId;
  }
  if (m_origAGC.known) TAudioApi::AudioSetProperties(m_origAGC.value, m_origAEC.value, m_origNS.value);
  if (m_origMicVolume >= 0) audio.SetMicMaxVolume(m_origMicVolume);
  if (m_origSpkVolume >= 0) audio.SetSpeakerMaxVolume(0, 0, m_origSpkVolume);
}

void TAudioSettingsFrame::RepaintControls() {
  for (QWidget* control :
       std::initializer_list<QWidget*>{cbxAudioIn, cbxAudioOut, trbMicMaxVolume, trbSpkMaxVolume})
    control->update();
}

// Only ever enables; StartTest is the place that disables. It runs on each volume and level
// report, so a slider refused now gets another chance with the next report.
void TAudioSettingsFrame::UpdateSliderEnabled() {
  auto enable = [](TVolumeTrackBar* slider, QComboBox* box, const TFadexAudioInOut& devices) {
    // An enabled slider is left alone, which spares the list search on the frequent level reports.
    if (slider->isEnabled()) return;
    // While the drop-down list is open the user may be about to pick another device, so the slider
    // waits until it closes.
    const bool dropped = box->view() != nullptr && box->view()->isVisible();
    slider->setEnabled(!dropped && SelectedDevice(box, devices) != nullptr);
  };
  enable(trbMicMaxVolume, cbxAudioIn, MyAudioIn());
  enable(trbSpkMaxVolume, cbxAudioOut, MyAudioOut());
}

void TAudioSettingsFrame::SendSliderPosition(TVolumeTrackBar* slider) {
  if (slider == trbMicMaxVolume) {
    WindowCtx().CmdSenders().Audio().SetMicMaxVolume(slider->value());
  } else {
    WindowCtx().CmdSenders().Audio().SetSpeakerMaxVolume(0, 0, slider->value());
  }
}

void TAudioSettingsFrame::SendProperties() {
  TAudioApi::AudioSetProperties(cbAGC->isChecked(), cbAEC->isChecked(), cbNS->isChecked());
}

// A slider sends its position when the left button or a moving key is released.
bool TAudioSettingsFrame::eventFilter(QObject* watched, QEvent* event) {
  TVolumeTrackBar* slider = watched == trbMicMaxVolume   ? trbMicMaxVolume
                            : watched == trbSpkMaxVolume ? trbSpkMaxVolume
                                                         : nullptr;
  if (slider != nullptr && slider->isEnabled()) {
    if (event->type() == QEvent::MouseButtonRelease &&
        static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
      // The slider takes the release first (it may still move to the pointer).
      slider->event(event);
      // The value is read after the slider has handled the release, so a last move to the pointer
      // is included in what is sent.
      SendSliderPosition(slider);
      // The slider has already had this event through the direct call above; passing it on would
      // deliver it a second time.
      return true;
    }
    if (event->type() == QEvent::KeyRelease) {
      auto* key = static_cast<QKeyEvent*>(event);
      // A held key produces auto-repeat releases as well. Skipping them sends one position at the
      // real release instead of one for each repeat.
      if (!key->isAutoRepeat() && TVolumeTrackBar::IsStepKey(key->key())) SendSliderPosition(slider);
    }
  }
  return TBaseFrame::eventFilter(watched, event);
}

// The device set has changed: the defaults are read again first, because FillLists falls back on
// them for a device that has gone. The test then restarts with whatever is selected afterwards.
void TAudioSettingsFrame::OnEnumDevices(TAudioEnumDeviceMsg&) {
  m_origInId = MyAudioIn().defaultid;
  m_origOutId = MyAudioOut().defaultid;
  FillLists(true);
  StartTest();
}

void TAudioSettingsFrame::OnMicVolume(TAudioMicMaxVolumeReportMsg& msg) {
  // Only the first report counts as the original; later ones may be the result of the user's own
  // moves. With reports of 60 and then 80 the slider stands at 80, while Revert still sends 60.
  if (m_origMicVolume < 0) m_origMicVolume = msg.Volume;
  trbMicMaxVolume->setValue(msg.Volume);
  trbMicMaxVolume->show();
  UpdateSliderEnabled();
}

// Works like OnMicVolume: the first report is kept for Revert, and each report moves and shows the
// slider.
void TAudioSettingsFrame::OnSpkVolume(TAudioSpkMaxVolumeReportMsg& msg) {
  if (m_origSpkVolume < 0) m_origSpkVolume = msg.Volume;
  trbSpkMaxVolume->setValue(msg.Volume);
  trbSpkMaxVolume->show();
  UpdateSliderEnabled();
}

// A level report changes only the level display, not the slider's value, but it also serves as the
// regular occasion to enable the slider after a test has started.
void TAudioSettingsFrame::OnMicLevel(TAudioMicCurrentLevelReportMsg& msg) {
  trbMicMaxVolume->SetLevel(msg.Value);
  UpdateSliderEnabled();
}

void TAudioSettingsFrame::OnSpkLevel(TAudioSpkCurrentLevelReportMsg& msg) {
  trbSpkMaxVolume->SetLevel(msg.Value);
  UpdateSliderEnabled();
}

// Each report replaces the originals, unlike the volumes, where the first one stays. Revert
// therefore returns to the switches as last reported or applied.
void TAudioSettingsFrame::OnProperties(TAudioPropertiesReportMsg& msg) {
  m_origAGC = {msg.AGC, true};
  m_origAEC = {msg.AEC, true};
  m_origNS = {msg.NS, true};
  cbAGC->setChecked(msg.AGC);
  cbAEC->setChecked(msg.AEC);
  cbNS->setChecked(msg.NS);
}

}  // namespace quarv
