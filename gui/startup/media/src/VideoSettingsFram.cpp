/*
 * Settings page that lists the user's own cameras, previews the selected one and opens the dialogs
 * for its capture parameters, banner and camera control. A new selection makes OpenSelected
 * restart the view, whose report then sets the status text and the buttons through
 * OnVideoWindowReport. An enumeration message refills the list through RefreshDevices, which
 * leaves a running preview alone. The combo box holds plain device pointers that can outlive their
 * devices, so they are checked against the current list before use, while the dialogs look their
 * device up by the id in the view.
 */
#include "quarv/VideoSettingsFram.h"

#include <QComboBox>
#include <QFile>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "quarv/CamCtrlSetTypeFrm.h"
#include "quarv/CamCtrlStripIntf.h"
#include "quarv/CmdSenders.h"
#include "quarv/FadexDevice.h"
#include "quarv/MediaViewFactory.h"
#include "quarv/MovableCtrls.h"
#include "quarv/PalvoUtils.h"
#include "quarv/User.h"
#include "quarv/VideoBannerParamFrm.h"
#include "quarv/VideoCapParamFrm.h"
#include "quarv/VideoCmdSender.h"
#include "quarv/VideoMsgs.h"
#include "quarv/VideoViewIntf.h"
#include "quarv/WindowContext.h"

namespace quarv {

namespace {

// My own camera's video type.
constexpr int kOwnCamera = 1;

const TFadexVideoIn* MyVideoIn() {
  TUser* me = WindowCtx().Me();
  return me != nullptr ? &me->VideoDeviceIn() : nullptr;
}

// Looks the device up afresh on each call, since a pointer kept across a change of the list may
// dangle. Null means an empty id, no current user or an unknown device.
TFadexVideoDevice* FindMine(const QString& deviceId) {
  const TFadexVideoIn* mine = MyVideoIn();
  if (mine == nullptr || deviceId.isEmpty()) return nullptr;
  return static_cast<TFadexVideoDevice*>(mine->DeviceList().FindByID(deviceId));
}

QPushButton* NewButton(QWidget* parent, const char* name) {
  auto* button = new QPushButton(parent);
  button->setObjectName(QLatin1String(name));
  // In a dialog, Qt makes push buttons auto-default, and Enter could then press one of these
  // instead of the dialog's own default button.
  button->setAutoDefault(false);
  return button;
}

}  // namespace

TVideoSettingsFrame::TVideoSettingsFrame(QWidget* owner) : TBaseFrame(owner) {
  setObjectName(QStringLiteral("VideoSettingsFrame"));
  lblVideoDevices = new QLabel(pnlFrameClient);
  lblVideoDevices->setObjectName(QStringLiteral("lblVideoDevices"));
  cbxVideoDevices = new QComboBox(pnlFrameClient);
  cbxVideoDevices->setObjectName(QStringLiteral("cbxVideoDevices"));
  lblVideoDevices->setBuddy(cbxVideoDevices);
  pnlVideoView = new TMvsPanel(pnlFrameClient);
  pnlVideoView->setObjectName(QStringLiteral("pnlVideoView"));
  pnlVideoView->setFrameShape(QFrame::Box);
  pnlVideoView->setMinimumSize(240, 180);
  lblInfo = new QLabel(pnlFrameClient);
  lblInfo->setObjectName(QStringLiteral("lblInfo"));
  lblInfo->setWordWrap(true);
  btnCapParam = NewButton(pnlFrameClient, "btnCapParam");
  btnBanner = NewButton(pnlFrameClient, "btnBanner");
  btnCamSettings = NewButton(pnlFrameClient, "btnCamSettings");

  m_view = TMediaViewFactory::NewVideoView(pnlVideoView, kOwnCamera, 0, gtNone);
  m_view->setObjectName(QStringLiteral("VideoView"));
  m_view->SetErrorTextVisible(false);
  const QString idle = TPalvofn::GetLocalizedImageFile(QStringLiteral("Video/Settings.png"));
  if (QFile::exists(idle)) m_view->SetIdlePicture(QImage(idle));
  auto* viewLayout = new QVBoxLayout(pnlVideoView);
  viewLayout->setContentsMargins(1, 1, 1, 1);
  viewLayout->setSpacing(0);
  viewLayout->addWidget(m_view, 1);
  m_strip = TMediaViewFactory::NewCamCtrlStrip(pnlVideoView);
  // The factory can return null here, so each later use of m_strip tests it too.
  if (m_strip != nullptr) {
    m_strip->hide();
    viewLayout->addWidget(m_strip);
  }
  connect(m_view, &TVideoViewIntf::VideoWindowReport, this, &TVideoSettingsFrame::OnVideoWindowReport);

  auto* top = new QHBoxLayout;
  top->addWidget(lblVideoDevices);
  top->addWidget(cbxVideoDevices, 1);
  auto* buttons = new QVBoxLayout;
  buttons->addWidget(btnCapParam);
  buttons->addWidget(btnBanner);
  buttons->addWidget(btnCamSettings);
  buttons->addStretch(1);
  auto* middle = new QHBoxLayout;
  middle->addWidget(pnlVideoView, 1);
  middle->addLayout(buttons);
  auto* layout = new QVBoxLayout(pnlFrameClient);
  layout->setContentsMargins(16, 16, 16, 12);
  layout->addLayout(top);
  layout->addLayout(middle, 1);
  layout->addWidget(lblInfo);

  setTabOrder(cbxVideoDevices, btnCapParam);
  setTabOrder(btnCapParam, btnBanner);
  setTabOrder(btnBanner, btnCamSettings);

  connect(cbxVideoDevices, &QComboBox::currentIndexChanged, this, [this] { OpenSelected(); });
  connect(btnCapParam, &QPushButton::clicked, this, &TVideoSettingsFrame::CapParamClick);
  connect(btnBanner, &QPushButton::clicked, this, &TVideoSettingsFrame::BannerClick);
  connect(btnCamSettings, &QPushButton::clicked, this, &TVideoSettingsFrame::CamSettingsClick);

  UpdateButtons();
  WindowCtx().Bus().AddListener(this, &TVideoSettingsFrame::OnEnumDevices);
  RefreshDevices();
  SetSkinned(true);
}

TVideoSettingsFrame::~TVideoSettingsFrame() {
  WindowCtx().Bus().RemoveListener(this);
  // Cut before CloseVideo, so that a report sent while closing cannot reach a frame that is being
  // destroyed.
  disconnect(m_view, nullptr, this, nullptr);
  m_view->CloseVideo();
}

void TVideoSettingsFrame::Translate() {
  lblVideoDevices->setText(QStringLiteral("视频设备:"));
  btnCapParam->setText(QStringLiteral("采集参数设置..."));
  btnBanner->setText(QStringLiteral("横幅字幕设置..."));
  btnCamSettings->setText(QStringLiteral("摄像头控制设置..."));
  ResStartOpenVideo.SetText(QStringLiteral("正在启动视频组件，请稍候......"));
  ResVideoOpenSuccess.SetText(QStringLiteral("视频组件启动成功！"));
  ResVideoOpenError.SetText(
      QStringLiteral("启动摄像头失败，请检查驱动程序是否正确，或者有别的应用程序在占用此设备。"));
  TBaseFrame::Translate();
  // Writes the current status again, so that the label picks up the texts just replaced.
  SetStatus(m_status);
}

void TVideoSettingsFrame::SetStatus(TStatus status) {
  m_status = status;
  switch (status) {
    case TStatus::None:
      lblInfo->clear();
      break;
    case TStatus::Starting:
      lblInfo->setText(ResStartOpenVideo.Text());
      break;
    case TStatus::Success:
      lblInfo->setText(ResVideoOpenSuccess.Text());
      break;
    case TStatus::Error:
      lblInfo->setText(ResVideoOpenError.Text());
      break;
  }
}

// Returns the selected device only if it is still in the user's list. The stored pointer is merely
// compared until then, because its device may have been deleted since the box was filled.
TFadexVideoDevice* TVideoSettingsFrame::SelectedDevice() const {
  auto* device = static_cast<TFadexVideoDevice*>(cbxVideoDevices->currentData().value<void*>());
  const TFadexVideoIn* mine = MyVideoIn();
  if (device == nullptr || mine == nullptr) return nullptr;
  const TFadexVideoDeviceList& list = mine->DeviceList();
  for (int i = 0; i < list.GetCount(); ++i) {
    if (list.GetItem(i) == device) return device;
  }
  return nullptr;
}

// The device that the view shows, which need not be the one selected in the box. The three buttons
// act on this one.
TFadexVideoDevice* TVideoSettingsFrame::PreviewDevice() const { return FindMine(m_view->DeviceID()); }

void TVideoSettingsFrame::RefreshDevices() {
  // Refilling the box would otherwise emit currentIndexChanged and restart the preview through
  // OpenSelected on each enumeration.
  const QSignalBlocker blocker(cbxVideoDevices);
  // Only compared with the refilled items, never read: it may be gone.
  const void* remembered = cbxVideoDevices->currentData().value<void*>();
  const TFadexVideoIn* mine = MyVideoIn();
  // An empty list lets the case without a user take the same path, which empties the box.
  static const TFadexVideoDeviceList kNone;
  TPalvofn::FillDeviceComboBox(cbxVideoDevices, mine != nullptr ? mine->DeviceList() : kNone, false,
                               mine != nullptr ? mine->defaultid : QString());
  if (remembered != nullptr) {
    const int kept = cbxVideoDevices->findData(QVariant::fromValue(const_cast<void*>(remembered)));
    // The earlier selection still exists, so it is restored and the method ends without reopening
    // the video.
    if (kept >= 0) {
      cbxVideoDevices->setCurrentIndex(kept);
      UpdateButtons();
      return;
    }
  }
  UpdateButtons();
  // Reached when nothing was selected before or that device has gone. The signals are blocked, so
  // the selection made by the refill has to be opened by hand, unless a preview is already open.
  if (!m_view->IsOpen()) OpenSelected();
}

void TVideoSettingsFrame::OpenSelected() {
  m_view->CloseVideo();
  UpdateButtons();
  if (cbxVideoDevices->currentIndex() < 0) return;
  if (TFadexVideoDevice* device = SelectedDevice()) {
    // Set ahead of OpenVideo: if the view reports during that call, its result must not be
    // overwritten by the starting text.
    SetStatus(TStatus::Starting);
    const int64_t me = WindowCtx().MyUserID();
    m_view->OpenVideo(device->id, device->videotype, me);
    if (m_strip != nullptr) {
      m_strip->SetDeviceID(device->id);
      m_strip->SetCamType(device->camtype);
      m_strip->SetRemotePtz(device->remoteptz != 0);
      m_strip->SetUserID(me);
    }
  } else {
    // Something is selected, but its device is no longer in the user's list.
    SetStatus(TStatus::Error);
  }
  UpdateButtons();
}

void TVideoSettingsFrame::UpdateButtons() {
  // All three must hold: the view has a device id, is open and has its video window. The buttons
  // therefore stay disabled while a camera is still starting.
  const bool ready = !m_view->DeviceID().isEmpty() && m_view->IsOpen() && m_view->HasVideoWindow();
  btnCapParam->setEnabled(ready);
  btnBanner->setEnabled(ready);
  btnCamSettings->setEnabled(ready);
}

// The signal carries no result of its own; whether the start succeeded is read from the view.
void TVideoSettingsFrame::OnVideoWindowReport() {
  SetStatus(m_view->HasVideoWindow() ? TStatus::Success : TStatus::Error);
  UpdateButtons();
}

void TVideoSettingsFrame::OnEnumDevices(TVideoEnumDeviceMsg&) { RefreshDevices(); }

// Sends the selected device as default and also stores its id with the user, where Revert finds
// it. With no valid selection both get an empty id.
void TVideoSettingsFrame::Apply() {
  const TFadexVideoDevice* device = SelectedDevice();
  const QString id = device != nullptr ? device->id : QString();
  WindowCtx().CmdSenders().Video().SetDefaultDevice(id);
  if (TUser* me = WindowCtx().Me()) me->VideoDeviceIn().defaultid = id;
}

// Sends the stored default again. In this frame only Apply changes that value, so this returns to
// the state of the last Apply.
void TVideoSettingsFrame::Revert() {
  const TFadexVideoIn* mine = MyVideoIn();
  WindowCtx().CmdSenders().Video().SetDefaultDevice(mine != nullptr ? mine->defaultid : QString());
}

QString TVideoSettingsFrame::DialogCaption(const TFadexVideoDevice& device, const QPushButton* button) const {
  // The two-argument arg() replaces both places in one pass, so a "%2" inside a device name stays
  // as it is.
  return QStringLiteral("%1 - %2").arg(device.GetDisplayName(), button->text());
}

void TVideoSettingsFrame::CapParamClick() {
  const TFadexVideoDevice* device = PreviewDevice();
  if (device == nullptr) return;
  // Execute copies the id and values out of the device before its modal loop and works on the
  // form's own fields afterwards, so a list that changes meanwhile does not matter. The true
  // selects the local command on OK.
  TVideoCapParamForm::Execute(this, *device, DialogCaption(*device, btnCapParam), true,
                              WindowCtx().MyUserID());
}

void TVideoSettingsFrame::BannerClick() {
  const TFadexVideoDevice* device = PreviewDevice();
  if (device == nullptr) return;
  TVideoBannerParamForm::Execute(this, device->id, DialogCaption(*device, btnBanner), m_view->VideoHeight(),
                                 m_view->VideoWidth(), true);
}

void TVideoSettingsFrame::CamSettingsClick() {
  // Kept as a separate copy, because the device is looked up by it again after the dialog closes.
  const QString deviceId = m_view->DeviceID();
  const TFadexVideoDevice* device = FindMine(deviceId);
  if (device == nullptr) return;
  // The dialog works on these locals. The device itself is written only after the dialog has
  // returned true and a value differs.
  int comm = device->comm;
  int camType = device->camtype;
  const QString caption = DialogCaption(*device, btnCamSettings);
  if (!TCamCtrlSetTypeForm::Execute(this, caption, comm, camType, deviceId)) return;
  // The list may have changed while the dialog was open.
  TFadexVideoDevice* mine = FindMine(deviceId);
  // Nothing is written if the device vanished during the dialog or both values are unchanged.
  if (mine == nullptr || (comm == mine->comm && camType == mine->camtype)) return;
  mine->camtype = camType;
  mine->comm = comm;
  if (m_strip != nullptr) m_strip->SetCamType(camType);
}

}  // namespace quarv
