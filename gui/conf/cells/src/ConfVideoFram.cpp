/*
 * One video cell of a conference: the picture, a title bar shown on hover, menus, a camera control
 * strip and, for a mixed video, panels laid over the picture. AssignDevice binds the cell to a
 * member's device. The cell is docked, or floats in a TConfFloatVideoForm; full screen takes just
 * its client area out. The chair's sync marks go out through command senders, with positions from
 * GetSyncPosition. Input from the view, caption and panels shares the same mouse handlers, while
 * UpdateLayout and UpdateActions derive what is shown from the members, so state must be set
 * before they run.
 */
#include "quarv/ConfVideoFram.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainterPath>
#include <QScreen>
#include <QVBoxLayout>
#include <cmath>

#include "quarv/CamCtrlFram.h"
#include "quarv/CmdSenders.h"
#include "quarv/Conf.h"
#include "quarv/ConfCmdSender.h"
#include "quarv/ConfFloatVideoFrm.h"
#include "quarv/ConfMsgs.h"
#include "quarv/ConfObject.h"
#include "quarv/ConfOpenNewVideoPopupFrm.h"
#include "quarv/ConfVideoFrameList.h"
#include "quarv/DragObject.h"
#include "quarv/FadexDevice.h"
#include "quarv/FadexMisc.h"
#include "quarv/FormOpeners.h"
#include "quarv/GuiServices.h"
#include "quarv/GuiTimer.h"
#include "quarv/IconSet.h"
#include "quarv/MixerCmdSender.h"
#include "quarv/MixerVideoPolling.h"
#include "quarv/MixerVideoPollingList.h"
#include "quarv/MixerVideoTemplateList.h"
#include "quarv/PalvoLog.h"
#include "quarv/PollingSettingsFrm.h"
#include "quarv/QuarvMathfn.h"
#include "quarv/QuarvSystem.h"
#include "quarv/SipCmdSender.h"
#include "quarv/SkinHooks.h"
#include "quarv/SkinObject.h"
#include "quarv/UIQCmds.h"
#include "quarv/UIQMsgs.h"
#include "quarv/User.h"
#include "quarv/VideoCmdSender.h"
#include "quarv/VideoMixerMsgs.h"
#include "quarv/VideoMixerPanelList.h"
#include "quarv/VideoView.h"
#include "quarv/WindowContext.h"

namespace quarv {

namespace {

// Each cell's object name is its class name and a number of its own.
int g_cellNumber = 0;

// The filter actions' object names, by filter number.
const char* const kFilterActions[] = {
    "acFilterDeInterlaceSmooth", "acFilterSharpness",    "acFilterUpDown", "acFilterMirror",
    "acFilterColorInversion",    "acFilterBlackAndWhite"};

QAction* NewAction(QObject* owner, const char* name) {
  auto* action = new QAction(owner);
  action->setObjectName(QLatin1String(name));
  return action;
}

// An empty icon name leaves the button without an icon, as for btnClose, which shows a text
// character instead.
QToolButton* NewButton(QWidget* parent, const char* name, const QString& section, const QString& icon) {
  auto* button = new QToolButton(parent);
  button->setObjectName(QLatin1String(name));
  button->setAutoRaise(true);
  button->setFocusPolicy(Qt::TabFocus);
  if (!icon.isEmpty()) button->setIcon(TIconSet::Icon(icon));
  skinseam::Attach(button, section);
  return button;
}

// The member's device of that id, else null.
TFadexVideoDevice* DeviceOf(TUser* user, const QString& deviceId, int* index = nullptr) {
  // A null user leaves *index untouched, whereas an unknown device sets it to -1; callers
  // therefore start with -1. The returned pointer refers into the user's own device list, so a
  // change made through it is seen by whoever reads that list.
  if (user == nullptr) return nullptr;
  const TFadexVideoDeviceList& devices = user->VideoDeviceIn().DeviceList();
  const int at = devices.IndexOfID(deviceId);
  if (index != nullptr) *index = at;
  return at >= 0 ? devices.GetItem(at) : nullptr;
}

}  // namespace

TConfVideoFrame::TConfVideoFrame(QWidget* owner, int videoType)
    : TBaseFrame(owner),
      m_syncPosition(New<TFadexVideoPosition>()),
      m_mixerPanels(New<TVideoMixerPanelList>()) {
  // The counter goes up and is not turned back when a cell is destroyed, so a name is not used
  // twice within a run. The first cell is ConfVideoFrame1.
  setObjectName(QStringLiteral("ConfVideoFrame%1").arg(++g_cellNumber));
  setAutoFillBackground(true);
  QPalette black = palette();
  black.setColor(QPalette::Window, Qt::black);
  setPalette(black);
  skinseam::Attach(pnlFrameClient, QStringLiteral("BORDERPANEL"));
  auto* frameLayout = new QVBoxLayout(pnlFrameClient);
  frameLayout->setContentsMargins(kDockedBorder, kDockedBorder, kDockedBorder, kDockedBorder);
  frameLayout->setSpacing(0);

  pnlVideoClient = new TMvsPanel(pnlFrameClient);
  pnlVideoClient->setObjectName(QStringLiteral("pnlVideoClient"));
  pnlVideoClient->setAutoFillBackground(true);
  pnlVideoClient->setPalette(black);
  frameLayout->addWidget(pnlVideoClient);
  auto* clientLayout = new QVBoxLayout(pnlVideoClient);
  clientLayout->setContentsMargins(0, 0, 0, 0);
  clientLayout->setSpacing(0);
  pnlVideoView = new TMvsPanel(pnlVideoClient);
  pnlVideoView->setObjectName(QStringLiteral("pnlVideoView"));
  pnlVideoView->setAutoFillBackground(true);
  pnlVideoView->setPalette(black);
  clientLayout->addWidget(pnlVideoView, 1);
  auto* viewLayout = new QVBoxLayout(pnlVideoView);
  viewLayout->setContentsMargins(0, 0, 0, 0);
  const TConf* conf = WindowCtx().Conf().CurrentConf();
  // The view receives the conference id here, at construction, with 0 when there is no conference.
  m_view = new TVideoView(pnlVideoView, gtConf, conf != nullptr ? conf->ConfID : 0, videoType);
  QImage blank(8, 8, QImage::Format_RGB32);
  blank.fill(Qt::black);
  m_view->SetIdlePicture(blank);
  // With the default policy a right click reaches the view as a ContextMenu event, which
  // eventFilter picks up. Strong focus, set next, is what lets the view receive Enter and Esc.
  m_view->setContextMenuPolicy(Qt::DefaultContextMenu);
  m_view->setFocusPolicy(Qt::StrongFocus);
  m_view->installEventFilter(this);
  viewLayout->addWidget(m_view);
  // The strip sits at the bottom of the client area while it shows.
  m_camCtrl = new TCamCtrlFrame(pnlVideoClient);
  clientLayout->addWidget(m_camCtrl);

  // Belongs to no layout: PlaceFloatButton positions it. As a child of the client area it moves
  // along into full screen.
  pnlVideoSuspendPopu = new TMvsPanel(pnlVideoClient);
  pnlVideoSuspendPopu->setObjectName(QStringLiteral("pnlVideoSuspendPopu"));
  pnlVideoSuspendPopu->setFixedSize(kFloatButtonSize, kFloatButtonSize);
  pnlVideoSuspendPopu->hide();
  btnVideoSuspendPopu =
      NewButton(pnlVideoSuspendPopu, "btnVideoSuspendPopu", QStringLiteral("CONFVIDEOLISTFLOATBTN"),
                QStringLiteral("application-menu"));
  btnVideoSuspendPopu->setGeometry(0, 0, kFloatButtonSize, kFloatButtonSize);
  btnVideoSuspendPopu->setIconSize(QSize(22, 22));
  btnVideoSuspendPopu->installEventFilter(this);

  // A child of the cell itself and outside its layouts, so it lies over the picture without taking
  // space from it. UpdateLayout gives it its geometry and TitleTimerTick shows and hides it. It
  // stays behind when the client area goes full screen.
  pnlTitle = new TMvsPanel(this);
  pnlTitle->setObjectName(QStringLiteral("pnlTitle"));
  skinseam::Attach(pnlTitle, QStringLiteral("CONFVIDEOTITLEBAR"));
  pnlTitle->setFixedHeight(kTitleHeight);
  pnlTitle->hide();
  auto* titleLayout = new QHBoxLayout(pnlTitle);
  titleLayout->setContentsMargins(4, 0, 2, 0);
  titleLayout->setSpacing(2);
  lblVideoCaption = new QLabel(pnlTitle);
  lblVideoCaption->setObjectName(QStringLiteral("lblVideoCaption"));
  lblVideoCaption->setTextFormat(Qt::PlainText);
  lblVideoCaption->installEventFilter(this);
  imgSyncVideo = new QLabel(pnlTitle);
  imgSyncVideo->setObjectName(QStringLiteral("imgSyncVideo"));
  imgSyncVideo->setPixmap(TIconSet::Icon(QStringLiteral("view-refresh")).pixmap(16, 16));
  imgSyncVideo->hide();
  btnFullScreen = NewButton(pnlTitle, "btnFullScreen", QStringLiteral("CONFVIDEOFULLSCREENBTN"),
                            QStringLiteral("view-fullscreen"));
  btnFullScreen->hide();
  btnClose = NewButton(pnlTitle, "btnClose", QStringLiteral("CONFVIDEOCLOSEBTN"), QString());
  // A white cross that reads on the dark bar in every skin.
  btnClose->setText(QStringLiteral("\u2715"));
  btnClose->setFixedSize(kTitleHeight - 2, kTitleHeight - 2);
  titleLayout->addWidget(lblVideoCaption, 1);
  titleLayout->addWidget(imgSyncVideo);
  titleLayout->addWidget(btnFullScreen);
  titleLayout->addWidget(btnClose);
  // The click comes from a child of the cell being closed. This works because CloseFrame defers
  // the deletion until the handler has returned.
  connect(btnClose, &QToolButton::clicked, this, [this] { CloseFrame(this); });

  m_titleTimer = new TGuiTimer(this);
  m_titleTimer->SetInterval(kTitleTimerMs);
  connect(m_titleTimer, &TGuiTimer::Timeout, this, &TConfVideoFrame::TitleTimerTick);
  m_resumeTimer = new TGuiTimer(this);
  m_resumeTimer->SetInterval(kResumeVideoMs);
  // One shot: an unfreeze leads to a single ResumeVideo, whereas the title timer repeats until its
  // own tick stops it.
  m_resumeTimer->SetSingleShot(true);
  connect(m_resumeTimer, &TGuiTimer::Timeout, this, &TConfVideoFrame::ResumeVideo);

  // The order matters: BuildMenus puts the actions made here into the menus, and the UpdateLayout
  // and UpdateActions calls further down touch the actions, the menus, the view and the title bar.
  BuildActions();
  BuildMenus();
  connect(m_view, &TVideoView::BitRateChange, this, &TConfVideoFrame::UpdateCaption);
  connect(m_view, &TVideoViewIntf::VideoWindowReport, this, [] {
    TUIConfMainFormFocusCmd focus;
    WindowCtx().Bus().Send(focus);
  });
  connect(m_view, &TVideoView::RenderTypeChange, this, [this] {
    // Full screen depends on the view for its keys, so the focus is given back after the display
    // type has changed.
    if (m_fullScreen) m_view->setFocus();
    UpdateActions();
  });
  connect(m_view, &TVideoView::DblClick, this, &TConfVideoFrame::VideoDblClick);
  setMinimumSize(80, 60);
  UpdateLayout();
  UpdateActions();
  pnlVideoClient->installEventFilter(this);
  TQMsgMonitor& bus = WindowCtx().Bus();
  bus.AddListener<TConfSyncVideoToPCCanceledMsg>(this, &TConfVideoFrame::OnSyncVideoToPCCanceled);
  bus.AddListener<TMixerVideoDeviceAddResultMsg>(this, &TConfVideoFrame::OnMixerDeviceAdded);
  bus.AddListener<TMixerVideoDeviceRemoveResultMsg>(this, &TConfVideoFrame::OnMixerDeviceRemoved);
  bus.AddListener<TUIConfLayoutChangedMsg>(this, [this](TUIConfLayoutChangedMsg&) { UpdateMixerLogo(); });
  // Registered last, so that whoever finds the cell through the list gets one that is fully built.
  TConfVideoFrameList::Instance().Add(this);
}

// Tears down in a fixed order: bus first, then the sync marks, the cell list, the floating window,
// full screen, the panels and the video. The steps read members and child widgets, which still
// exist here; QWidget's own destructor deletes the children later.
TConfVideoFrame::~TConfVideoFrame() {
  // Goes first, because messages are still sent below and must not come back to a cell that is
  // half gone.
  WindowCtx().Bus().RemoveListener(this);
  // The members stop showing a video the chair no longer has, unless the
  // whole window goes with the conference.
  if (IAmChair() && !WindowCtx().Conf().Closing) CancelSyncs();
  TConfVideoFrameList::Instance().Remove(this);
  // A floating window without its cell goes too.
  if (TConfFloatVideoForm* window = FloatingWindow()) {
    // The window has to forget the cell before its queued close runs; DoClose would otherwise call
    // CloseFrame on a cell that is already destroyed.
    window->ForgetCell();
    window->hide();
    QMetaObject::invokeMethod(window, &QWidget::close, Qt::QueuedConnection);
  }
  // The client area goes back into the cell, to go with it.
  if (m_fullScreen) {
    TQuarvVclfn::LeaveFullScreen(pnlVideoClient, m_fullScreenSave);
    // Without this the conference object would keep a pointer to a client area that is about to be
    // deleted.
    WindowCtx().Conf().FullScreenControls.removeAll(pnlVideoClient);
  }
  // The panels' controls live on the client area, which goes with the cell.
  m_mixerPanels->Clear();
  m_view->CloseVideo();
  const TFormOpeners* openers = InstalledFormOpeners();
  if (openers != nullptr && openers->CloseVideoCapParam) openers->CloseVideoCapParam();
  // Sent at the very end, when the cell is already out of TConfVideoFrameList; receivers that go
  // through that list no longer meet it.
  TUIConfVideoFrameDestroyedMsg destroyed;
  WindowCtx().Bus().Send(destroyed);
}

void TConfVideoFrame::BuildActions() {
  acEnterFullScreen = NewAction(this, "acEnterFullScreen");
  connect(acEnterFullScreen, &QAction::triggered, this, &TConfVideoFrame::EnterFullScreen);
  acLeaveFullScreen = NewAction(this, "acLeaveFullScreen");
  connect(acLeaveFullScreen, &QAction::triggered, this, &TConfVideoFrame::LeaveFullScreen);
  acSwitchVideoOrEnterFullScreen = NewAction(this, "acSwitchVideoOrEnterFullScreen");
  connect(acSwitchVideoOrEnterFullScreen, &QAction::triggered, this,
          &TConfVideoFrame::acSwitchVideoOrEnterFullScreenExecute);
  acSyncVideoToPC = NewAction(this, "acSyncVideoToPC");
  acSyncVideoToPC->setCheckable(true);
  connect(acSyncVideoToPC, &QAction::triggered, this, &TConfVideoFrame::acSyncVideoToPCExecute);
  acSyncVideoToMobile = NewAction(this, "acSyncVideoToMobile");
  acSyncVideoToMobile->setCheckable(true);
  connect(acSyncVideoToMobile, &QAction::triggered, this, &TConfVideoFrame::acSyncVideoToMobileExecute);
  acShowSysInfo = NewAction(this, "acShowSysInfo");
  connect(acShowSysInfo, &QAction::triggered, this, &TConfVideoFrame::acShowSysInfoExecute);
  acSetCapParams = NewAction(this, "acSetCapParams");
  connect(acSetCapParams, &QAction::triggered, this, &TConfVideoFrame::acSetCapParamsExecute);
  acSetBannerParams = NewAction(this, "acSetBannerParams");
  connect(acSetBannerParams, &QAction::triggered, this, &TConfVideoFrame::acSetBannerParamsExecute);
  acCamCtrlSettings = NewAction(this, "acCamCtrlSettings");
  connect(acCamCtrlSettings, &QAction::triggered, this, &TConfVideoFrame::acCamCtrlSettingsExecute);
  acStableShow = NewAction(this, "acStableShow");
  acStableShow->setCheckable(true);
  connect(acStableShow, &QAction::triggered, this, &TConfVideoFrame::ToggleStableShow);
  acEnableCamRemotePtz = NewAction(this, "acEnableCamRemotePtz");
  acEnableCamRemotePtz->setCheckable(true);
  connect(acEnableCamRemotePtz, &QAction::triggered, this, &TConfVideoFrame::acEnableCamRemotePtzExecute);
  acVideoSuspendPopu = NewAction(this, "acVideoSuspendPopu");
  connect(acVideoSuspendPopu, &QAction::triggered, this, &TConfVideoFrame::acVideoSuspendPopuExecute);
  // Pointers to the members, in the same order as kFilterActions and FilterActions(). The position
  // is the number handed to ToggleFilter and compared as TVideoFilter in UpdateActions, so the
  // three lists have to be changed together.
  QAction** filters[] = {&acFilterDeInterlaceSmooth, &acFilterSharpness,    &acFilterUpDown, &acFilterMirror,
                         &acFilterColorInversion,    &acFilterBlackAndWhite};
  for (int number = 0; number < 6; ++number) {
    QAction* action = NewAction(this, kFilterActions[number]);
    action->setCheckable(true);
    // The number is captured by value: the loop variable is gone by the time the action fires.
    connect(action, &QAction::triggered, this, [this, number] {
      m_view->ToggleFilter(number);
      UpdateActions();
    });
    *filters[number] = action;
  }
  acVideoMixerAddDevice = NewAction(this, "acVideoMixerAddDevice");
  connect(acVideoMixerAddDevice, &QAction::triggered, this, &TConfVideoFrame::acVideoMixerAddDeviceExecute);
  acVideoMixerRemoveDevice = NewAction(this, "acVideoMixerRemoveDevice");
  connect(acVideoMixerRemoveDevice, &QAction::triggered, this,
          &TConfVideoFrame::acVideoMixerRemoveDeviceExecute);
  acVideoMixerStartPolling = NewAction(this, "acVideoMixerStartPolling");
  connect(acVideoMixerStartPolling, &QAction::triggered, this, [this] {
    // Checked again at the moment of use, since the right or the polling state may have changed
    // while the menu was open.
    if (!MayMix() || IsMixerPolling()) return;
    // Automatic turns only, at most one video per panel, no mixed videos in the list.
    TMixerVideoPolling* polling = MixerVideoPollings().GetOrCreate(m_deviceId);
    if (ShowPollingSettings(this, polling->Info(), true, false, m_mixerPanels->GetCount()))
      polling->Start(*m_mixerPanels);
    UpdateActions();
  });
  acVideoMixerStopPolling = NewAction(this, "acVideoMixerStopPolling");
  connect(acVideoMixerStopPolling, &QAction::triggered, this, [this] {
    // Find, unlike GetOrCreate above, gives null when there is no polling for this mixer; then
    // there is nothing to stop.
    if (TMixerVideoPolling* polling = MixerVideoPollings().Find(m_deviceId)) polling->Stop();
    UpdateActions();
  });
  for (QAction* hidden : {acEnterFullScreen, acLeaveFullScreen, acShowSysInfo, acVideoMixerAddDevice,
                          acVideoMixerRemoveDevice, acVideoMixerStartPolling, acVideoMixerStopPolling})
    hidden->setVisible(false);
  // Esc leaves full screen wherever the focus is inside the cell.
  acLeaveFullScreen->setShortcut(QKeySequence(Qt::Key_Escape));
  acLeaveFullScreen->setShortcutContext(Qt::WidgetWithChildrenShortcut);
  pnlVideoClient->addAction(acLeaveFullScreen);
}

void TConfVideoFrame::BuildMenus() {
  ppVideo = new QMenu(this);
  ppVideo->setObjectName(QStringLiteral("ppVideo"));
  pmPreProcessor = new QMenu(ppVideo);
  pmPreProcessor->setObjectName(QStringLiteral("pmPreProcessor"));
  for (QAction* filter : FilterActions()) pmPreProcessor->addAction(filter);
  ppVideo->addMenu(pmPreProcessor);
  for (QAction* action :
       {acStableShow, acEnterFullScreen, acLeaveFullScreen, acSyncVideoToPC, acSyncVideoToMobile,
        acEnableCamRemotePtz, acCamCtrlSettings, acSetCapParams, acSetBannerParams, acVideoMixerAddDevice,
        acVideoMixerRemoveDevice, acVideoMixerStartPolling, acVideoMixerStopPolling})
    ppVideo->addAction(action);
  // This submenu and the next start empty and hidden. UpdateMoveMenu and UpdateSipMenu refill them
  // on each UpdateActions and show them when they have something to offer.
  pmVideoMixerMoveDevice = new QMenu(ppVideo);
  pmVideoMixerMoveDevice->setObjectName(QStringLiteral("pmVideoMixerMoveDevice"));
  ppVideo->addMenu(pmVideoMixerMoveDevice);
  pmVideoMixerMoveDevice->menuAction()->setVisible(false);
  pmSetVideoToSipUser = new QMenu(ppVideo);
  pmSetVideoToSipUser->setObjectName(QStringLiteral("pmSetVideoToSipUser"));
  ppVideo->addMenu(pmSetVideoToSipUser);
  pmSetVideoToSipUser->menuAction()->setVisible(false);
  ppConfVideoSuspend = new QMenu(this);
  ppConfVideoSuspend->setObjectName(QStringLiteral("ppConfVideoSuspend"));
  ppConfVideoSuspend->addAction(acShowSysInfo);
  ppConfVideoSuspend->addAction(acLeaveFullScreen);
}

QList<QAction*> TConfVideoFrame::FilterActions() const {
  return {acFilterDeInterlaceSmooth, acFilterSharpness,    acFilterUpDown, acFilterMirror,
          acFilterColorInversion,    acFilterBlackAndWhite};
}

void TConfVideoFrame::Translate() {
  ResSwitchHugeVideoHint.SetText(QStringLiteral("切换主视频"));
  ResFullScreenVideoHint.SetText(QStringLiteral("全屏显示"));
  ResMixerVideoTitle.SetText(QStringLiteral("混合视频"));
  ResMixerVideoMoveToPosFmt.SetText(QStringLiteral("位置 %d"));
  ResSyncToMobileMaxCountFmt.SetText(QStringLiteral("最多能同步 %d 路视频到移动端。"));
  acEnterFullScreen->setText(QStringLiteral("全屏显示"));
  acLeaveFullScreen->setText(QStringLiteral("退出全屏"));
  acSwitchVideoOrEnterFullScreen->setText(QStringLiteral("切换主视频"));
  acSyncVideoToPC->setText(QStringLiteral("同步此视频到 PC 端"));
  acSyncVideoToMobile->setText(QStringLiteral("同步此视频到移动端"));
  acShowSysInfo->setText(QStringLiteral("查看信息"));
  acSetCapParams->setText(QStringLiteral("采集参数设置..."));
  acSetBannerParams->setText(QStringLiteral("横幅字幕设置..."));
  acCamCtrlSettings->setText(QStringLiteral("摄像头控制设置..."));
  acStableShow->setText(QStringLiteral("稳定显示"));
  acEnableCamRemotePtz->setText(QStringLiteral("允许别人控制我的摄像头"));
  acVideoSuspendPopu->setText(QStringLiteral("菜单"));
  acFilterDeInterlaceSmooth->setText(QStringLiteral("质量优先横纹抑制"));
  acFilterSharpness->setText(QStringLiteral("边缘增强"));
  acFilterUpDown->setText(QStringLiteral("竖直翻转"));
  acFilterMirror->setText(QStringLiteral("水平翻转"));
  acFilterColorInversion->setText(QStringLiteral("负片"));
  acFilterBlackAndWhite->setText(QStringLiteral("单色"));
  acVideoMixerAddDevice->setText(QStringLiteral("添加视频"));
  acVideoMixerRemoveDevice->setText(QStringLiteral("移除此视频"));
  acVideoMixerStartPolling->setText(QStringLiteral("开始混合视频内轮循..."));
  acVideoMixerStopPolling->setText(QStringLiteral("停止混合视频内轮循"));
  pmPreProcessor->setTitle(QStringLiteral("视频处理"));
  pmVideoMixerMoveDevice->setTitle(QStringLiteral("移动视频到"));
  pmSetVideoToSipUser->setTitle(QStringLiteral("指派给 SIP 或 H323 用户"));
  btnClose->setToolTip(QStringLiteral("关闭"));
  // The texts are set before this call, and what is copied from them comes after it: accessible
  // names, the float button's tool tip, the full-screen button and the caption. Copying earlier
  // would pick up the texts as they were before the base class had handled them.
  TBaseFrame::Translate();
  btnClose->setAccessibleName(btnClose->toolTip());
  btnVideoSuspendPopu->setToolTip(acVideoSuspendPopu->text());
  btnVideoSuspendPopu->setAccessibleName(acVideoSuspendPopu->text());
  UpdateFullScreenButton();
  UpdateCaption();
}

// ---- the conference's state ----

bool TConfVideoFrame::IAmChair() const {
  const TUser* me = WindowCtx().Me();
  return me != nullptr && me->IsConfChair();
}

// The test for 0 keeps a cell without a member from counting as the user's own while MyUserID() is
// 0 too.
bool TConfVideoFrame::IsOwn() const { return m_userId != 0 && m_userId == WindowCtx().MyUserID(); }

bool TConfVideoFrame::ManualSync() const {
  const TConf* conf = WindowCtx().Conf().CurrentConf();
  return conf != nullptr && conf->SyncMode == smeManualSync;
}

// Not the opposite of ManualSync: without a conference this is true and ManualSync false, and a
// mode that is neither makes both false. Several rights are granted as "chair, or no sync at all"
// on the basis of this answer.
bool TConfVideoFrame::SyncModeNone() const {
  const TConf* conf = WindowCtx().Conf().CurrentConf();
  return conf == nullptr || conf->SyncMode == smeNone;
}

bool TConfVideoFrame::VoiceActivation() const {
  const TConf* conf = WindowCtx().Conf().CurrentConf();
  return conf != nullptr && conf->VoiceActivation;
}

int TConfVideoFrame::VideoType() const { return m_view->VideoType(); }
int TConfVideoFrame::RenderType() const { return m_view->RenderType(); }

void TConfVideoFrame::ToggleStableShow() {
  m_view->ToggleRenderType();
  UpdateActions();
}

int TConfVideoFrame::QueryPositionKind() const {
  // A floating cell answers for itself, and gives cvpFloating even in full screen. A docked cell
  // asks the bus; if no listener knows it, Return keeps the value the message was created with.
  if (m_floating) return cvpFloating;
  TUIConfQueryVideoPositionCmd query;
  query.DeviceID = m_deviceId;
  query.UserID = m_userId;
  WindowCtx().Bus().Send(query);
  return query.Return;
}

// ---- the device ----

void TConfVideoFrame::AssignDevice(const TFadexVideoDevice& device, int64_t userId) {
  // The ids are stored first because the caption, IsOwn and the menus updated below read them.
  // OpenVideo then has to come before the panels are built, as IsMixedVideo asks the view for its
  // type.
  m_userId = userId;
  m_deviceId = device.id;
  m_view->OpenVideo(device.id, device.videotype, userId);
  if (device.videotype == TVideoView::kMixedVideo) {
    m_camCtrl->hide();
  } else if (m_camCtrl->DeviceID() != device.id) {
    // Reached for a different device only. Assigning the same device again leaves the strip's
    // camera type and remote control flag as they are.
    m_camCtrl->SetDeviceID(device.id);
    m_camCtrl->SetUserID(userId);
    m_camCtrl->SetCamType(device.camtype);
    m_camCtrl->SetRemotePtz(device.remoteptz != 0);
  }
  if (device.videotype == TVideoView::kMixedVideo) {
    // The size must be known before BuildMixerPanels, which ends by placing the panels on a
    // picture of exactly this width and height.
    m_view->SetVideoWidth(device.MixerWidth);
    m_view->SetVideoHeight(device.MixerHeight);
    BuildMixerPanels(device.MixerLayout);
  } else {
    m_mixerPanels->Clear();
  }
  // A new device starts live: a freeze of the previous one ends here, along with a resume that was
  // still waiting.
  m_frozen = false;
  m_resumeTimer->Stop();
  UpdateCaption();
  UpdateLayout();
  UpdateActions();
}

QStringList TConfVideoFrame::ProbeRows() const {
  const QRect picture = m_view->VideoRect();
  return {QStringLiteral("user %1").arg(m_userId), QStringLiteral("device %1").arg(m_deviceId),
          QStringLiteral("video %1x%2").arg(m_view->VideoWidth()).arg(m_view->VideoHeight()),
          QStringLiteral("picture %1x%2").arg(picture.width()).arg(picture.height()),
          QStringLiteral("frames %1").arg(m_view->PaintedFrames())};
}

void TConfVideoFrame::UpdateCaption() {
  QString caption;
  const int kbps = m_view->BitRate();
  if (m_view->VideoType() == TVideoView::kMixedVideo) {
    caption = QStringLiteral("%1 (%2 x %3) - %4 kbps")
                  .arg(ResMixerVideoTitle.Text())
                  .arg(m_view->VideoWidth())
                  .arg(m_view->VideoHeight())
                  .arg(kbps);
  } else if (TUser* user = WindowCtx().AllUsers().FindUser(m_userId)) {
    int index = -1;
    if (const TFadexVideoDevice* device = DeviceOf(user, m_deviceId, &index)) {
      // The first device goes by the member's name alone, further ones add the device name: "[Ann]
      // - 512 kbps" against "[Ann_Desk] - 512 kbps". If the member or the device is not found, the
      // caption stays empty.
      caption = index == 0 ? QStringLiteral("[%1] - %2 kbps").arg(user->GetDisplayName()).arg(kbps)
                           : QStringLiteral("[%1_%2] - %3 kbps")
                                 .arg(user->GetDisplayName(), device->GetDisplayName())
                                 .arg(kbps);
    }
  }
  lblVideoCaption->setText(caption);
  m_view->setAccessibleName(caption);
}

// ---- layout and the title bar ----

void TConfVideoFrame::UpdateLayout() {
  const bool synced = m_syncToPC || m_syncToMobile;
  imgSyncVideo->setVisible(synced);
  imgSyncVideo->setPixmap(
      TIconSet::Icon(m_polling ? QStringLiteral("view-media-playlist") : QStringLiteral("view-refresh"))
          .pixmap(16, 16));
  // Three things block closing: polling, voice activation, and a synced video on a member's side.
  // For the same synced video the chair gets true, because !IAmChair() is false, and a member gets
  // false.
  const bool closable = !m_polling && !(!IAmChair() && synced) && !VoiceActivation();
  btnClose->setEnabled(closable);
  btnFullScreen->setEnabled(closable);
  if (m_fullScreen) {
    PlaceFloatButton();
    pnlVideoSuspendPopu->setVisible(IAmChair() || SyncModeNone());
    pnlVideoSuspendPopu->raise();
  } else {
    pnlVideoSuspendPopu->hide();
  }
  // Placed by hand, since no layout holds the bar. It starts inside the docked border and takes
  // the client area's width.
  pnlTitle->setGeometry(kDockedBorder, 1, pnlVideoClient->width(), kTitleHeight);
  btnClose->raise();
  ArrangeMixerPanels();
}

void TConfVideoFrame::PlaceFloatButton() {
  QPainterPath round;
  round.addRoundedRect(QRectF(0, 0, kFloatButtonSize, kFloatButtonSize), 5, 5);
  // The mask cuts the square panel to rounded corners; what lies outside it is neither drawn nor
  // hit by the mouse.
  pnlVideoSuspendPopu->setMask(QRegion(round.toFillPolygon().toPolygon()));
  TConfObject& conf = WindowCtx().Conf();
  // Until the user has dragged the button, its place is worked out afresh: near the right edge,
  // half way down. If the button were 40 wide and the gap 10, an area of 1920 x 1080 would give x
  // = 1870 and y = 520. After a drag the position kept in the conference object applies, and other
  // cells use it too.
  if (!conf.FloatButtonPosStored) {
    const QRect area = pnlVideoClient->rect();
    conf.FloatButtonPos = QPoint(area.width() - kFloatButtonSize - kFloatButtonRightGap,
                                 (area.height() - kFloatButtonSize) / 2);
  }
  pnlVideoSuspendPopu->move(conf.FloatButtonPos);
}

void TConfVideoFrame::UpdateFullScreenButton() {
  // The same test as in acSwitchVideoOrEnterFullScreenExecute, so the button's look and hint match
  // what the switch action does.
  const bool strip = IsInVideoList() && WindowCtx().Conf().VideoTileMode == 0;
  skinseam::Attach(btnFullScreen,
                   strip ? QStringLiteral("CONFVIDEOZOOMINBTN") : QStringLiteral("CONFVIDEOFULLSCREENBTN"));
  btnFullScreen->setToolTip(strip ? ResSwitchHugeVideoHint.Text() : ResFullScreenVideoHint.Text());
}

void TConfVideoFrame::TitleTimerTick() {
  // A tick during a double click would change the title bar while the cell may be on its way to
  // another place.
  if (m_dblClickBusy) return;
  if (m_hovered) {
    // The bar appears one timer interval after the pointer came in. The timer keeps running while
    // the pointer stays, and each further tick just refreshes the layout.
    if (!pnlTitle->isVisible() && !m_fullScreen) {
      pnlTitle->raise();
      pnlTitle->show();
    }
  } else {
    // Hiding is left to this tick rather than to leaveEvent, so a pointer that leaves and returns
    // within one interval does not make the bar flicker.
    pnlTitle->hide();
    m_titleTimer->Stop();
  }
  UpdateLayout();
}

void TConfVideoFrame::leaveEvent(QEvent* event) {
  TBaseFrame::leaveEvent(event);
  // Moving from the picture onto the title bar does not get here, since both lie inside the cell.
  // If the bar has not been shown yet, a timer already running stops itself at its next tick.
  m_hovered = false;
  if (pnlTitle->isVisible()) m_titleTimer->Start();
}

void TConfVideoFrame::resizeEvent(QResizeEvent* event) {
  TBaseFrame::resizeEvent(event);
  UpdateLayout();
  // Does nothing unless the chair has this cell synced to PCs in manual mode, so calling it on
  // every resize costs little.
  ReportSyncPosition();
}

// ---- the actions ----

void TConfVideoFrame::UpdateActions() {
  const bool chair = IAmChair();
  const bool own = IsOwn();
  // Sync is offered to the chair in manual mode alone, and not while voice activation or polling
  // chooses the videos.
  const bool syncable = chair && ManualSync() && !VoiceActivation() && !m_polling;
  acSyncVideoToPC->setVisible(syncable);
  acSyncVideoToPC->setChecked(m_syncToPC);
  acSyncVideoToMobile->setVisible(syncable);
  acSyncVideoToMobile->setChecked(m_syncToMobile);
  acShowSysInfo->setVisible(false);
  const int type = m_view->VideoType();
  // Two types are handled, capture devices and mixed videos. Each branch sets the actions of its
  // own kind and hides those of the other; a view of another type keeps what was set before.
  if (type == TVideoView::kCaptureDevice) {
    const TUser* user = WindowCtx().AllUsers().FindUser(m_userId);
    // The chair may adjust anyone's capture settings, a member just his own and with no sync in
    // force. Banner and camera control settings additionally need the device to be the user's own,
    // even for the chair.
    const bool settings = user != nullptr && user->UEType() == 1 && (chair || (own && SyncModeNone()));
    acSetCapParams->setVisible(settings);
    acSetBannerParams->setVisible(settings && own);
    acCamCtrlSettings->setVisible(settings && own);
    acStableShow->setVisible(QGuiApplication::screens().size() == 1 && !VoiceActivation());
    acStableShow->setChecked(m_view->RenderType() == 1);
    // isVisibleTo asks whether the strip would show if the client area did. Plain isVisible()
    // would be false whenever the cell itself is off screen, and the entry would vanish with it.
    acEnableCamRemotePtz->setVisible(m_camCtrl->isVisibleTo(pnlVideoClient) && own);
    acEnableCamRemotePtz->setChecked(m_camCtrl->RemotePtz());
    const TVideoFilterSet filters = m_view->Filters();
    const QList<QAction*> actions = FilterActions();
    for (int number = 0; number < actions.size(); ++number)
      actions[number]->setChecked(filters.Contains(static_cast<TVideoFilter>(number)));
    for (QAction* mixer :
         {acVideoMixerAddDevice, acVideoMixerRemoveDevice, acVideoMixerStartPolling, acVideoMixerStopPolling})
      mixer->setVisible(false);
  } else if (type == TVideoView::kMixedVideo) {
    for (QAction* action :
         {acSetCapParams, acSetBannerParams, acStableShow, acEnableCamRemotePtz, acCamCtrlSettings})
      action->setVisible(false);
    for (QAction* filter : FilterActions()) filter->setChecked(false);
    const bool mixing = MayMix() && !IsMixerPolling();
    // m_mixerPanelPos is the panel hit by the last press or context menu, -1 for none. An empty
    // panel gets "add", a filled one "remove", and the bare picture neither. All of this rests on
    // UpdateMixerPanelUnderCursor having run before.
    const bool underCursor = m_mixerPanels->FindByPosition(m_mixerPanelPos) != nullptr;
    const bool occupied = IsPanelOccupied(m_mixerPanelPos);
    acVideoMixerAddDevice->setVisible(mixing && underCursor && !occupied);
    acVideoMixerRemoveDevice->setVisible(mixing && occupied);
    acVideoMixerStartPolling->setVisible(MayMix() && !IsMixerPolling());
    acVideoMixerStopPolling->setVisible(MayMix() && IsMixerPolling());
  }
  UpdateMoveMenu();
  UpdateSipMenu();
  pmPreProcessor->menuAction()->setVisible(type == TVideoView::kCaptureDevice && own);
  UpdateFullScreenButton();
}

void TConfVideoFrame::ShowPopup(QMenu* menu, const QPoint& globalPos) {
  // An installed service takes over showing the menu; without one, popup() opens it and returns at
  // once, before the user has chosen.
  if (const auto& run = GuiServices().RunPopupMenu)
    run(menu, globalPos);
  else
    menu->popup(globalPos);
}

void TConfVideoFrame::acSwitchVideoOrEnterFullScreenExecute() {
  if (!(IAmChair() || SyncModeNone())) return;
  // Past this point the cell is docked in the list, with tile mode 0 and not full screen; in other
  // states the action ends here without effect. The swap itself is left to whoever handles the
  // command.
  if (m_fullScreen || !IsInVideoList() || WindowCtx().Conf().VideoTileMode != 0) return;
  TUIConfVideoDblClickCmd swap;
  swap.DeviceID = m_deviceId;
  swap.UserID = m_userId;
  WindowCtx().Bus().Send(swap);
}

void TConfVideoFrame::acSetCapParamsExecute() {
  TUser* user = WindowCtx().AllUsers().FindUser(m_userId);
  int index = -1;
  const TFadexVideoDevice* device = DeviceOf(user, m_deviceId, &index);
  const TFormOpeners* openers = InstalledFormOpeners();
  // The dialogs are reached through function hooks, so both the table and the single entry can be
  // missing. A device that has disappeared from the member's list ends the action as well.
  if (device == nullptr || openers == nullptr || !openers->ShowVideoCapParam) return;
  const QString action = acSetCapParams->text();
  const QString caption =
      index == 0
          ? QStringLiteral("%1 - %2").arg(user->GetDisplayName(), action)
          : QStringLiteral("[%1_%2 - %3]").arg(user->GetDisplayName(), device->GetDisplayName(), action);
  openers->ShowVideoCapParam(window(), m_deviceId, caption, IsOwn(), m_userId);
  // The focus returns to the view, so that Esc leaves full screen again after the dialog.
  if (m_fullScreen) m_view->setFocus();
}

void TConfVideoFrame::acSetBannerParamsExecute() {
  TUser* user = WindowCtx().AllUsers().FindUser(m_userId);
  int index = -1;
  const TFadexVideoDevice* device = DeviceOf(user, m_deviceId, &index);
  const TFormOpeners* openers = InstalledFormOpeners();
  if (device == nullptr || openers == nullptr || !openers->ShowVideoBannerParam) return;
  // The dialog needs the video's size.
  if (m_view->VideoWidth() <= 0 || m_view->VideoHeight() <= 0) return;
  const QString action = acSetBannerParams->text();
  const QString caption =
      index == 0 ? QStringLiteral("%1 - %2").arg(user->GetDisplayName(), action)
                 : QStringLiteral("%1_%2 - %3").arg(user->GetDisplayName(), device->GetDisplayName(), action);
  // The height goes before the width in this call.
  openers->ShowVideoBannerParam(window(), m_deviceId, caption, m_view->VideoHeight(), m_view->VideoWidth(),
                                IsOwn());
  if (m_fullScreen) m_view->setFocus();
}

void TConfVideoFrame::acCamCtrlSettingsExecute() {
  if (!IsOwn()) return;
  TFadexVideoDevice* device = DeviceOf(WindowCtx().Me(), m_deviceId);
  const TFormOpeners* openers = InstalledFormOpeners();
  if (device == nullptr || openers == nullptr || !openers->ExecuteCamCtrlSetType) return;
  const QString caption = QStringLiteral("%1 - %2").arg(device->GetDisplayName(), acCamCtrlSettings->text());
  // Working copies that the dialog may change. They are written back to the device record and the
  // strip when it reports success, so a cancel leaves the settings as they were.
  int port = device->comm;
  int camType = device->camtype;
  if (openers->ExecuteCamCtrlSetType(window(), caption, port, camType, m_deviceId)) {
    device->camtype = camType;
    device->comm = port;
    m_camCtrl->SetCamType(camType);
  }
  if (m_fullScreen) m_view->setFocus();
}

void TConfVideoFrame::acEnableCamRemotePtzExecute() {
  TFadexVideoDevice* device = IsOwn() ? DeviceOf(WindowCtx().Me(), m_deviceId) : nullptr;
  if (device == nullptr) return;
  // The new value comes from the strip, not from the action's check mark, which Qt has already
  // flipped by the time the handler runs. It is stored in the strip and in the device record too,
  // because AssignDevice reads remoteptz from the record when a cell gets the device later.
  const bool allowed = !m_camCtrl->RemotePtz();
  WindowCtx().CmdSenders().Video().CamCtrlSetRemotePtz(m_deviceId, allowed ? 1 : 0);
  m_camCtrl->SetRemotePtz(allowed);
  device->remoteptz = allowed ? 1 : 0;
  UpdateActions();
}

void TConfVideoFrame::acShowSysInfoExecute() {
  LeaveFullScreen();
  const TChatRecvViewTypeSet unread = WindowCtx().Conf().UnreadViews;
  TUIConfShowSysInfoCmd show;
  // Unread server messages win over public ones. With neither, no command is sent, though full
  // screen has already been left.
  if (unread.Contains(crvtServer))
    show.ShowType = crvtServer;
  else if (unread.Contains(crvtPublic))
    show.ShowType = crvtPublic;
  else
    return;
  WindowCtx().Bus().Send(show);
}

void TConfVideoFrame::acVideoSuspendPopuExecute() {
  // The release at the end of a drag triggers this action as well; a button that was moved must
  // not open its menu. Both flags are cleared afterwards, ready for the next press.
  if (!m_dragMoved) {
    // Its items stay hidden in this cell: a menu of nothing is not shown.
    bool any = false;
    for (QAction* action : ppConfVideoSuspend->actions()) any = any || action->isVisible();
    if (any) ShowPopup(ppConfVideoSuspend, QCursor::pos());
  }
  m_dragging = false;
  m_dragMoved = false;
}

// ---- full screen ----

void TConfVideoFrame::EnterFullScreen() {
  if (m_fullScreen) return;
  // Read before the client area is taken out of the cell, so the picture fills the monitor it was
  // on.
  QScreen* monitor = screen();
  // Just the client area moves; the cell stays where it is. m_fullScreenSave holds what
  // LeaveFullScreen needs to put the area back, so enter and leave have to come in pairs. The
  // m_fullScreen tests at the top of both methods see to that.
  TQuarvVclfn::EnterFullScreen(pnlVideoClient, m_fullScreenSave, monitor);
  WindowCtx().Conf().FullScreenControls.append(pnlVideoClient);
  m_fullScreen = true;
  pnlTitle->hide();
  UpdateLayout();
  // Without its client area the floating window would be an empty shell on the screen.
  if (TConfFloatVideoForm* window = FloatingWindow()) window->hide();
  m_view->setFocus();
  UpdateActions();
  if (IAmChair()) ResendSyncs();
}

void TConfVideoFrame::LeaveFullScreen() {
  if (!m_fullScreen) return;
  pnlVideoSuspendPopu->hide();
  TQuarvVclfn::LeaveFullScreen(pnlVideoClient, m_fullScreenSave);
  WindowCtx().Conf().FullScreenControls.removeAll(pnlVideoClient);
  m_fullScreen = false;
  // Tells the next press on the floating window to take its drag anchor from the live cursor
  // position.
  m_reanchorAfterFullScreen = true;
  m_view->UpdateVideoWindow();
  UpdateLayout();
  if (TConfFloatVideoForm* window = FloatingWindow()) {
    m_view->hide();
    window->show();
    m_view->show();
  }
  // Sent after the client area is back and the flag cleared, so receivers find the cell in its
  // normal state.
  TUIConfLeaveFullScreenMsg left;
  WindowCtx().Bus().Send(left);
  if (IAmChair()) ResendSyncs();
}

// ---- closing, freezing, the marks ----

void TConfVideoFrame::CloseFrame(TConfVideoFrame* frame) {
  if (frame == nullptr) return;
  // Looked up before anything changes. For a docked cell it is null, and the window it sits in,
  // perhaps the conference window, is left alone.
  TConfFloatVideoForm* window = frame->FloatingWindow();
  if (window != nullptr) window->hide();
  frame->hide();
  // Deferred, because callers include the cell's own close button and one of its bus handlers; an
  // immediate delete would pull the object out from under them.
  frame->deleteLater();
  if (window != nullptr) {
    // Comes before the close, or DoClose would find the cell and call CloseFrame once more.
    window->ForgetCell();
    QMetaObject::invokeMethod(window, &QWidget::close, Qt::QueuedConnection);
  }
}

TConfFloatVideoForm* TConfVideoFrame::FloatingWindow() const {
  // The flag is tested first, and the cast gives null should the cell sit in a window of another
  // type.
  return m_floating ? qobject_cast<TConfFloatVideoForm*>(window()) : nullptr;
}

void TConfVideoFrame::MakeFloating(const QRect& rect) {
  // Has to be asked before ShowFor, which moves the cell out of the list's widgets. The flag is
  // set once the move is done.
  if (m_floating || !IsInVideoList()) return;
  TConfFloatVideoForm::ShowFor(rect, this);
  // The floating window draws a border of its own, so the cell gives up its docked one; Dock
  // restores it.
  pnlFrameClient->layout()->setContentsMargins(0, 0, 0, 0);
  m_floating = true;
  TUIConfVideoFrameListUnlockedMsg unlocked;
  WindowCtx().Bus().Send(unlocked);
  ReportSyncPosition();
}

void TConfVideoFrame::FloatAtRates(double xRate, double yRate, double widthRate, double heightRate) {
  if (m_floating || !IsInVideoList()) return;
  TConfFloatVideoForm* window = TConfFloatVideoForm::ShowFor(QRect(), this);
  pnlFrameClient->layout()->setContentsMargins(0, 0, 0, 0);
  m_floating = true;
  const QRect monitor = TQuarvVclfn::MonitorOf(window)->geometry();
  // Halves go to the even neighbour.
  const auto round = [](double value) { return static_cast<int>(std::nearbyint(value)); };
  // The rates are percentages of the monitor, and GetSyncPosition is the reverse. On a 1920 x 1080
  // monitor at the origin, rates of 25, 50, 50 and 50 give x = 480, y = 540 and a size of 960 x
  // 540. The monitor's own left and top are added, so a second screen works too.
  window->setGeometry(round(monitor.left() + xRate * monitor.width() / 100),
                      round(monitor.top() + yRate * monitor.height() / 100),
                      round(widthRate * monitor.width() / 100), round(heightRate * monitor.height() / 100));
  ReportSyncPosition();
}

void TConfVideoFrame::Dock(QWidget* parent) {
  if (!m_floating) return;
  // Must be fetched before setParent: FloatingWindow goes by window(), which is a different one
  // once the cell has its new parent.
  TConfFloatVideoForm* window = FloatingWindow();
  setParent(parent);
  if (parent != nullptr && parent->layout() != nullptr) parent->layout()->addWidget(this);
  show();
  pnlFrameClient->layout()->setContentsMargins(kDockedBorder, kDockedBorder, kDockedBorder, kDockedBorder);
  // Cleared before the report below, so that QueryPositionKind asks for the docked place instead
  // of answering cvpFloating.
  m_floating = false;
  if (window != nullptr) {
    window->ForgetCell();
    QMetaObject::invokeMethod(window, &QWidget::close, Qt::QueuedConnection);
  }
  ReportSyncPosition();
}

void TConfVideoFrame::DockToVideoList() {
  TUIConfVideoWndDragListFrameCmd dock;
  dock.UserID = m_userId;
  dock.DeviceID = m_deviceId;
  // Merely a request: the cell keeps floating until Dock is called on it.
  WindowCtx().Bus().Send(dock);
}

void TConfVideoFrame::SetPolling(bool value) {
  if (value == m_polling) return;
  m_polling = value;
  UpdateLayout();
  UpdateActions();
}

// Sets the mark and refreshes the display; nothing is sent. Telling the members is the job of
// acSyncVideoToPCExecute, CancelSyncs and ResendSyncs. The mobile setter works the same way.
void TConfVideoFrame::SetVideoSyncToPC(bool value) {
  if (value == m_syncToPC) return;
  m_syncToPC = value;
  UpdateLayout();
}

void TConfVideoFrame::SetVideoSyncToMobile(bool value) {
  if (value == m_syncToMobile) return;
  m_syncToMobile = value;
  UpdateLayout();
}

// ---- synchronisation ----

const TFadexVideoPosition& TConfVideoFrame::GetSyncPosition() {
  // One object per cell, refilled on each call. The returned reference therefore shows the latest
  // call's values, and a caller who wants to keep them has to copy.
  TFadexVideoPosition& position = *m_syncPosition;
  position.Position = QueryPositionKind();
  // Defaults for a docked cell: no rates, and on the conference monitor. A floating cell overrides
  // them below.
  position.XRate = position.YRate = position.WidthRate = position.HeightRate = 0;
  position.InConfMonitor = true;
  if (m_floating) {
    const QWidget* floating = window();
    const QScreen* monitor = TQuarvVclfn::MonitorOf(floating);
    const QRect m = monitor != nullptr ? monitor->geometry() : QRect();
    const QRect w = floating->geometry();
    // Guards the divisions, and covers the case of no monitor, where the empty QRect has no width
    // or height.
    if (m.width() > 0 && m.height() > 0) {
      // Halves go to the even neighbour.
      const auto percent = [](int part, int whole) {
        return static_cast<int>(std::nearbyint(100.0 * part / whole));
      };
      // Offsets count from the monitor's corner. A 960 x 540 window at (480, 270) on a 1920 x 1080
      // monitor at the origin gives 25, 25, 50 and 50.
      position.XRate = percent(w.left() - m.left(), m.width());
      position.YRate = percent(w.top() - m.top(), m.height());
      position.WidthRate = percent(w.width(), m.width());
      position.HeightRate = percent(w.height(), m.height());
    }
    for (QWidget* top : QApplication::topLevelWidgets()) {
      // The conference window is found by its class name among the top-level windows. If none is
      // open, InConfMonitor stays true.
      if (top->inherits("quarv::TConfMainForm") && TQuarvVclfn::MonitorOf(top) != monitor) {
        position.InConfMonitor = false;
        break;
      }
    }
  }
  position.Polling = m_syncToPC && m_polling;
  return position;
}

void TConfVideoFrame::ReportSyncPosition() {
  // Resizing, floating, docking and the end of a drag all call this without checks of their own;
  // these three conditions decide whether anything is sent.
  if (!m_syncToPC || !IAmChair() || !ManualSync()) return;
  WindowCtx().CmdSenders().Conf().ChangeSyncVideoPosition(m_deviceId, GetSyncPosition(), m_userId);
}

void TConfVideoFrame::ResendSyncs() {
  const TConf* conf = WindowCtx().Conf().CurrentConf();
  if (conf == nullptr) return;
  TConfCmdSender& sender = WindowCtx().CmdSenders().Conf();
  TFadexSyncVideoList list;
  if (m_syncToPC) {
    // The command carries the list for the whole conference, not this cell alone; an empty list is
    // not sent.
    ConfVideoFrames().BuildSyncVideoList(list, svlToPC);
    if (list.GetCount() > 0) sender.OpenSyncVideo(conf->ConfID, list.SaveToXmlText(false));
  }
  if (m_syncToMobile) {
    ConfVideoFrames().BuildSyncVideoList(list, svlToMobile);
    if (list.GetCount() > 0) sender.OpenSyncVideoToMobile(conf->ConfID, list.SaveToXmlText(false));
  }
  UpdateLayout();
}

void TConfVideoFrame::CancelSyncs() {
  const TConf* conf = WindowCtx().Conf().CurrentConf();
  if (conf == nullptr) return;
  TConfCmdSender& sender = WindowCtx().CmdSenders().Conf();
  // Each mark is cleared right after its cancel, so a second call sends nothing. Without a
  // conference there is nobody to tell, and the marks stay as they are.
  if (m_syncToPC) {
    sender.CancelSyncVideo(conf->ConfID, m_userId, m_deviceId);
    m_syncToPC = false;
  }
  if (m_syncToMobile) {
    sender.CancelSyncVideoToMobile(conf->ConfID, m_userId, m_deviceId);
    m_syncToMobile = false;
  }
  UpdateLayout();
}

void TConfVideoFrame::acSyncVideoToPCExecute() {
  const TConf* conf = WindowCtx().Conf().CurrentConf();
  if (conf == nullptr || !IAmChair()) return;
  TConfCmdSender& sender = WindowCtx().CmdSenders().Conf();
  if (m_syncToPC) {
    SetVideoSyncToPC(false);
    sender.CancelSyncVideo(conf->ConfID, m_userId, m_deviceId);
  } else {
    // The whole list goes every time, this cell in it.
    SetVideoSyncToPC(true);
    TFadexSyncVideoList list;
    // Built after the mark is set, for the list is to contain this cell already.
    ConfVideoFrames().BuildSyncVideoList(list, svlToPC);
    sender.OpenSyncVideo(conf->ConfID, list.SaveToXmlText(false));
  }
  UpdateActions();
}

void TConfVideoFrame::acSyncVideoToMobileExecute() {
  const TConf* conf = WindowCtx().Conf().CurrentConf();
  if (conf == nullptr || !IAmChair()) return;
  TConfCmdSender& sender = WindowCtx().CmdSenders().Conf();
  if (m_syncToMobile) {
    SetVideoSyncToMobile(false);
    sender.CancelSyncVideoToMobile(conf->ConfID, m_userId, m_deviceId);
  } else if (ConfVideoFrames().CountSyncToMobile() < kMaxSyncToMobile) {
    SetVideoSyncToMobile(true);
    TFadexSyncVideoList list;
    ConfVideoFrames().BuildSyncVideoList(list, svlToMobile);
    sender.OpenSyncVideoToMobile(conf->ConfID, list.SaveToXmlText(false));
  } else {
    SkinObject().ShowInfo(this, WideFormat(ResSyncToMobileMaxCountFmt.Text(), kMaxSyncToMobile));
  }
  // Also needed when the limit was hit: the click has already ticked the checkable action, and
  // this sets it back to m_syncToMobile.
  UpdateActions();
}

void TConfVideoFrame::OnSyncVideoToPCCanceled(TConfSyncVideoToPCCanceledMsg& msg) {
  // The chair started or ended the sync himself and keeps his cell; on a member's side the cell
  // came with the sync and goes with it.
  if (msg.DeviceID != m_deviceId || IAmChair()) return;
  SetVideoSyncToPC(false);
  CloseFrame(this);
}

void TConfVideoFrame::SetVideoFrozen(bool frozen) {
  if (frozen) {
    // A mixed video is not frozen, and a cell already frozen has no video left to close.
    if (m_view->VideoType() == TVideoView::kMixedVideo || m_frozen) return;
    m_resumeTimer->Stop();
    if (m_view->Opened()) m_view->CloseVideo();
    m_view->update();
    m_frozen = true;
  } else if (m_frozen) {
    // Freezing acts at once, thawing after a delay: m_frozen stays true until ResumeVideo has run.
    m_resumeTimer->Start();
  }
}

void TConfVideoFrame::ResumeVideo() {
  // The ids and the type outlive the freeze, so the same video can be opened again. If something
  // else has opened it meanwhile, just the flag is reset.
  if (!m_view->Opened() && !m_deviceId.isEmpty())
    m_view->OpenVideo(m_deviceId, m_view->VideoType(), m_userId);
  m_frozen = false;
}

// ---- a mixed video's panels ----

bool TConfVideoFrame::IsMixedVideo() const { return m_view->VideoType() == TVideoView::kMixedVideo; }

bool TConfVideoFrame::MayMix() const {
  const TUser* me = WindowCtx().Me();
  // The common gate for changes made through the menu: chair, mixer permission and a mixed cell.
  // DropUserVideo makes its own check, which asks for the permission but not for the chair.
  return me != nullptr && me->IsConfChair() && me->PermissionInfo().CanVideoMixer && IsMixedVideo();
}

void TConfVideoFrame::BuildMixerPanels(int layout) {
  m_mixerPanels->Clear();
  m_mixerPanelPos = -1;
  // With no rows or columns ArrangeMixerPanels returns at once, so a layout without a template
  // leaves a plain picture.
  m_mixerPanels->RowCount = m_mixerPanels->ColCount = 0;
  const TMixerVideoTemplate* found = MixerVideoTemplates().FindByLayout(layout);
  if (found == nullptr) {
    // The layout comes with another member's announcement: shown without panels.
    PalvoLog().Log(this, QStringLiteral("BuildMixerPanels"), lmtWarning,
                   QStringLiteral("no template for mixer layout %1").arg(layout));
    return;
  }
  const QFont cellFont = font();
  m_mixerPanels->Build(*found, pnlVideoClient, &cellFont);
  for (int i = 0; i < m_mixerPanels->GetCount(); ++i) {
    TVideoMixerPanel* panel = m_mixerPanels->GetItem(i);
    // The panels lie over the view and take its mouse events. They are handed to the same
    // handlers, which use the global position where a point in the client area is needed, so a
    // press acts alike on a panel and on the bare picture.
    connect(panel, &TVideoMixerPanel::MouseDown, this,
            [this](QWidget*, QMouseEvent* event, const QPoint&) { VideoMouseDown(event); });
    connect(panel, &TVideoMixerPanel::MouseMove, this,
            [this](QWidget*, QMouseEvent* event, const QPoint&) { VideoMouseMove(event); });
    connect(panel, &TVideoMixerPanel::MouseUp, this,
            [this](QWidget*, QMouseEvent* event, const QPoint&) { VideoMouseUp(event); });
    connect(panel, &TVideoMixerPanel::DblClick, this, [this](QWidget*) { VideoDblClick(); });
    panel->SetPopupMenu(ppVideo);
    connect(panel, &TVideoMixerPanel::PopupMenu, this, [this](QMenu* menu, const QPoint& globalPos) {
      // The panel has to be found before UpdateActions, which decides by m_mixerPanelPos whether
      // to offer adding, removing or moving.
      UpdateMixerPanelUnderCursor(pnlVideoClient->mapFromGlobal(globalPos));
      UpdateActions();
      ShowPopup(menu, globalPos);
    });
  }
  UpdateMixerLogo();
  ArrangeMixerPanels();
}

void TConfVideoFrame::ArrangeMixerPanels() {
  if (!IsMixedVideo() || m_mixerPanels->ColCount <= 0 || m_mixerPanels->RowCount <= 0) return;
  // The panels must match the tiles inside the mixed picture. They are laid over the rectangle the
  // picture takes within the client area, not over the whole area, which may have black bands
  // beside it.
  const QRect picture = TQuarvMathfn::CenterFitRect(QRect(0, 0, m_view->VideoWidth(), m_view->VideoHeight()),
                                                    pnlVideoClient->rect());
  m_mixerPanels->PlaceIn(picture);
}

void TConfVideoFrame::UpdateMixerLogo() {
  if (!IsMixedVideo()) return;
  // In the list with another tile mode the logos are switched off. The answer can change without
  // any action in this cell, so the bus listener for layout changes calls this as well.
  m_mixerPanels->SetCanShowLogo(WindowCtx().Conf().VideoTileMode == 1 || QueryPositionKind() != cvpVideoList);
}

void TConfVideoFrame::UpdateMixerPanelUnderCursor(const QPoint& clientPos) {
  // The position must be in pnlVideoClient's coordinates. Starting from -1 means a point outside
  // all panels forgets the earlier one, and the menus offer nothing for it.
  m_mixerPanelPos = -1;
  for (int i = 0; i < m_mixerPanels->GetCount(); ++i) {
    const TVideoMixerPanel* panel = m_mixerPanels->GetItem(i);
    if (panel->BoundsRect().contains(clientPos)) {
      m_mixerPanelPos = panel->Position();
      return;
    }
  }
}

bool TConfVideoFrame::IsPanelOccupied(int position) const {
  const TVideoMixerPanel* panel = m_mixerPanels->FindByPosition(position);
  // Both ids are needed. A position without a panel counts as not occupied too, so whoever wants
  // to fill a panel has to check that it exists.
  return panel != nullptr && panel->UserID() != 0 && !panel->DeviceID().isEmpty();
}

bool TConfVideoFrame::IsMixerPolling() const {
  const TMixerVideoPolling* polling = MixerVideoPollings().Find(m_deviceId);
  return IsMixedVideo() && polling != nullptr && polling->Active();
}

void TConfVideoFrame::ShowPanelVideo(int position, int64_t userId, const QString& deviceId) {
  TVideoMixerPanel* panel = m_mixerPanels->FindByPosition(position);
  // Changes the display alone, no command is sent; a position the template lacks is ignored.
  if (panel == nullptr) return;
  panel->SetUserID(userId);
  panel->SetDeviceID(deviceId);
  panel->SetVisible(true);
}

void TConfVideoFrame::ClearPanelVideo(int64_t userId, const QString& deviceId) {
  const int index = m_mixerPanels->IndexOfDevice(deviceId, userId);
  if (index >= 0) ClearPanel(m_mixerPanels->GetItem(index)->Position());
}

void TConfVideoFrame::ClearPanel(int position) {
  TVideoMixerPanel* panel = m_mixerPanels->FindByPosition(position);
  if (panel == nullptr) return;
  // Resets both ids, which is what IsPanelOccupied looks at. The mixer is not told: callers that
  // mean a real removal send RemoveDevice themselves.
  panel->SetUserID(0);
  panel->SetDeviceID(QString());
  panel->SetVisible(false);
}

void TConfVideoFrame::OnMixerDeviceAdded(TMixerVideoDeviceAddResultMsg& msg) {
  if (!IsMixedVideo() || msg.MixerDeviceID != m_deviceId) return;
  UpdateMixerLogo();
  // A device already on show keeps its panel. That covers changes made by DropUserVideo, which
  // fills the panel before this result arrives.
  if (m_mixerPanels->IndexOfDevice(msg.VideoDeviceID, msg.DstUserID) >= 0) return;
  TVideoMixerPanel* panel = m_mixerPanels->FindByPosition(msg.Position);
  if (panel == nullptr) {
    // Another member's mixer may name a cell our template lacks.
    PalvoLog().Log(this, QStringLiteral("OnMixerDeviceAdded"), lmtWarning,
                   QStringLiteral("mixer %1 has no position %2").arg(m_deviceId).arg(msg.Position));
    return;
  }
  panel->SetUserID(msg.DstUserID);
  panel->SetDeviceID(msg.VideoDeviceID);
  panel->SetVisible(true);
}

void TConfVideoFrame::OnMixerDeviceRemoved(TMixerVideoDeviceRemoveResultMsg& msg) {
  if (!IsMixedVideo() || msg.MixerDeviceID != m_deviceId) return;
  const int index = m_mixerPanels->IndexOfDevice(msg.VideoDeviceID, msg.DstUserID);
  if (index >= 0) ClearPanel(m_mixerPanels->GetItem(index)->Position());
  UpdateLayout();
}

void TConfVideoFrame::acVideoMixerAddDeviceExecute() {
  if (!MayMix() || IsPanelOccupied(m_mixerPanelPos) ||
      m_mixerPanels->FindByPosition(m_mixerPanelPos) == nullptr)
    return;
  // Neither what the panels show nor the mixed videos themselves.
  QStringList excluded;
  for (int i = 0; i < m_mixerPanels->GetCount(); ++i)
    if (!m_mixerPanels->GetItem(i)->DeviceID().isEmpty()) excluded << m_mixerPanels->GetItem(i)->DeviceID();
  const TRefUserList& entered = WindowCtx().Conf().EnteredMembers();
  for (int i = 0; i < entered.GetCount(); ++i) {
    const TUser* member = entered.GetItem(i);
    // Accounts of this type are the mixers; their devices are kept out so that a mix is not fed
    // into a mix.
    if (member->BaseInfo().AccountType != 6) continue;
    const TFadexVideoDeviceList& devices = member->VideoDeviceIn().DeviceList();
    for (int d = 0; d < devices.GetCount(); ++d) excluded << devices.GetItem(d)->id;
  }
  TConfOpenNewVideoPopupForm& picker = ConfOpenNewVideoPopup();
  // The picker is a shared object, so the target has to be written before each showing or it would
  // still hold the previous one.
  picker.MixerDeviceID = m_deviceId;
  picker.MixerPosition = m_mixerPanelPos;
  const QPoint at = QCursor::pos();
  picker.ShowPopup(at.x(), at.y(), TConfOpenNewVideoPopupForm::kModeAddToMixer, excluded, screen(), this);
}

void TConfVideoFrame::acVideoMixerRemoveDeviceExecute() {
  if (!MayMix() || !IsPanelOccupied(m_mixerPanelPos)) return;
  const TVideoMixerPanel* panel = m_mixerPanels->FindByPosition(m_mixerPanelPos);
  // Has to come before ClearPanel, which wipes the two ids passed here.
  WindowCtx().CmdSenders().Mixer().RemoveDevice(m_deviceId, panel->UserID(), panel->DeviceID());
  ClearPanel(m_mixerPanelPos);
  UpdateActions();
}

void TConfVideoFrame::UpdateMoveMenu() {
  // clear() deletes the items this menu owns. Handlers of those items should therefore not cause a
  // rebuild directly; MovePanelDevice makes no UpdateActions call of its own, nor does
  // ToggleSipUser for the menu below.
  pmVideoMixerMoveDevice->clear();
  const bool shown = MayMix() && !IsMixerPolling() && IsPanelOccupied(m_mixerPanelPos);
  pmVideoMixerMoveDevice->menuAction()->setVisible(shown);
  if (!shown) return;
  // Takes the panel positions to run from 1 to GetCount(). The panel's own position is listed but
  // disabled.
  for (int number = 1; number <= m_mixerPanels->GetCount(); ++number) {
    QAction* item = pmVideoMixerMoveDevice->addAction(WideFormat(ResMixerVideoMoveToPosFmt.Text(), number));
    item->setEnabled(number != m_mixerPanelPos);
    connect(item, &QAction::triggered, this, [this, number] { MovePanelDevice(number); });
  }
}

namespace {

// Telephone and room-system accounts.
bool IsSipAccount(const TUser* user) {
  return user != nullptr && (user->BaseInfo().AccountType == 4 || user->BaseInfo().AccountType == 5);
}

}  // namespace

void TConfVideoFrame::UpdateSipMenu() {
  pmSetVideoToSipUser->clear();
  const TUser* owner = WindowCtx().AllUsers().FindUser(m_userId);
  // The video of a telephone or room system is not offered to another one, and an unknown owner
  // leaves the menu empty and hidden.
  if (owner != nullptr && !IsSipAccount(owner)) {
    const TRefUserList& members = WindowCtx().Conf().Members();
    for (int i = 0; i < members.GetCount(); ++i) {
      const TUser* member = members.GetItem(i);
      if (!IsSipAccount(member)) continue;
      // The id is captured instead of the member pointer, because the member may have left before
      // the item is chosen.
      const int64_t id = member->GetUserID();
      QAction* item = pmSetVideoToSipUser->addAction(member->GetDisplayName());
      item->setCheckable(true);
      item->setChecked(m_sipUsers.contains(id));
      connect(item, &QAction::triggered, this, [this, id] { ToggleSipUser(id); });
    }
  }
  pmSetVideoToSipUser->menuAction()->setVisible(!pmSetVideoToSipUser->isEmpty());
}

void TConfVideoFrame::ToggleSipUser(int64_t sipUserId) {
  const TConf* conf = WindowCtx().Conf().CurrentConf();
  if (conf == nullptr) return;
  TCmdSenders& senders = WindowCtx().CmdSenders();
  // m_sipUsers records what this cell has opened. It is changed below as soon as the command has
  // gone out, without waiting for an answer, and supplies the check marks at the next rebuild.
  const bool open = !m_sipUsers.contains(sipUserId);
  if (IsMixedVideo()) {
    if (open)
      senders.Mixer().OpenMixerVideoToSipH323(gtConf, conf->ConfID, sipUserId, m_deviceId);
    else
      senders.Mixer().CloseMixerVideoToSipH323(gtConf, conf->ConfID, sipUserId, m_deviceId);
  } else if (open) {
    senders.Sip().H323GroupOpenVideoToSipH323(gtConf, conf->ConfID, sipUserId, m_userId, m_deviceId);
  } else {
    senders.Sip().H323GroupCloseVideoToSipH323(gtConf, conf->ConfID, sipUserId, m_userId, m_deviceId);
  }
  if (open)
    m_sipUsers.append(sipUserId);
  else
    m_sipUsers.removeAll(sipUserId);
}

void TConfVideoFrame::MovePanelDevice(int position) {
  const TVideoMixerPanel* source = m_mixerPanels->FindByPosition(m_mixerPanelPos);
  if (!MayMix() || source == nullptr || !IsPanelOccupied(m_mixerPanelPos) || position == m_mixerPanelPos)
    return;
  TMixerCmdSender& mixer = WindowCtx().CmdSenders().Mixer();
  // Copied before the first command: the results that come back clear or refill the panels, and
  // the ids would be read from a panel that has changed.
  const int64_t sourceUser = source->UserID();
  const QString sourceDevice = source->DeviceID();
  const TVideoMixerPanel* target = m_mixerPanels->FindByPosition(position);
  const bool swap = IsPanelOccupied(position);
  const int64_t targetUser = swap ? target->UserID() : 0;
  const QString targetDevice = swap ? target->DeviceID() : QString();
  // Both videos are taken out before either is put in, so each position is free when its add
  // arrives. Moving A from 1 to 3, where B sits, sends: remove A, remove B, add A at 3, add B at
  // 1. The panels are not touched here; they follow through OnMixerDeviceRemoved and
  // OnMixerDeviceAdded.
  mixer.RemoveDevice(m_deviceId, sourceUser, sourceDevice);
  if (swap) mixer.RemoveDevice(m_deviceId, targetUser, targetDevice);
  mixer.AddDevice(m_deviceId, sourceUser, sourceDevice, position);
  if (swap) mixer.AddDevice(m_deviceId, targetUser, targetDevice, m_mixerPanelPos);
}

bool TConfVideoFrame::StartPanelDrag(const QPoint& clientPos) {
  // False means that no drag took place, and VideoMouseDown goes on to treat the press as an
  // ordinary one.
  if (!IAmChair() || !IsPanelOccupied(m_mixerPanelPos)) return false;
  const TVideoMixerPanel* panel = m_mixerPanels->FindByPosition(m_mixerPanelPos);
  TUser* user = WindowCtx().AllUsers().FindUser(panel->UserID());
  const TFadexVideoDevice* device = DeviceOf(user, panel->DeviceID());
  if (device == nullptr) return false;
  return WindowCtx().DragObject().DragUserVideo(m_view, m_view->mapFrom(pnlVideoClient, clientPos), device,
                                                user);
}

void TConfVideoFrame::DropUserVideo() {
  const TUser* me = WindowCtx().Me();
  if (!IsMixedVideo() || me == nullptr || !me->PermissionInfo().CanVideoMixer || IsMixerPolling()) return;
  const TDragObject& drag = WindowCtx().DragObject();
  const int64_t userId = drag.UserID;
  const QString deviceId = drag.DeviceID;
  // A mixer must not take in its own picture, so a drag from this cell's own user or device is
  // refused.
  if (userId == 0 || deviceId.isEmpty() || userId == m_userId || deviceId == m_deviceId) return;
  UpdateMixerPanelUnderCursor(pnlVideoClient->mapFromGlobal(QCursor::pos()));
  const int ownIndex = m_mixerPanels->IndexOfDevice(deviceId, userId);
  TVideoMixerPanel* own = ownIndex >= 0 ? m_mixerPanels->GetItem(ownIndex) : nullptr;
  TVideoMixerPanel* target = m_mixerPanels->FindByPosition(m_mixerPanelPos);
  // Covers two cases: the video was dropped on the panel it came from, or it comes from outside
  // the mix and hit no panel, when both pointers are null.
  if (target == own) return;
  // Kept aside because ClearPanel wipes the target before its old video is put elsewhere.
  const int64_t targetUser = target != nullptr ? target->UserID() : 0;
  const QString targetDevice = target != nullptr ? target->DeviceID() : QString();
  TMixerCmdSender& mixer = WindowCtx().CmdSenders().Mixer();
  const auto put = [&](TVideoMixerPanel* panel, int64_t user, const QString& device) {
    mixer.AddDevice(m_deviceId, user, device, panel->Position());
    panel->SetUserID(user);
    panel->SetDeviceID(device);
    panel->SetVisible(true);
    UpdateMixerLogo();
  };
  // Four outcomes. X dragged from panel 1 onto Y in panel 2 swaps them: remove X, remove Y, add Y
  // at 1, add X at 2. X from outside dropped on Y replaces it, and on an empty panel simply goes
  // in. X dragged from its panel to a spot without a panel has no target, so the removal is all
  // that happens and X leaves the mix.
  if (own != nullptr) {
    mixer.RemoveDevice(m_deviceId, userId, deviceId);
    ClearPanel(own->Position());
  }
  if (target != nullptr && targetUser != 0 && !targetDevice.isEmpty()) {
    mixer.RemoveDevice(m_deviceId, targetUser, targetDevice);
    ClearPanel(target->Position());
    if (own != nullptr) put(own, targetUser, targetDevice);
  }
  if (target != nullptr) put(target, userId, deviceId);
}

void TConfVideoFrame::ClearGonePanelDevices() {
  for (int i = m_mixerPanels->GetCount() - 1; i >= 0; --i) {
    const TVideoMixerPanel* panel = m_mixerPanels->GetItem(i);
    if (panel->UserID() == 0 && panel->DeviceID().isEmpty()) continue;
    TUser* user = WindowCtx().AllUsers().FindUser(panel->UserID());
    // Clears a panel when its member is unknown or no longer has the device; DeviceOf gives null
    // for both. Local only, with no command to the mixer.
    if (DeviceOf(user, panel->DeviceID()) == nullptr) ClearPanel(panel->Position());
  }
}

void TConfVideoFrame::ClearUserPanels(int64_t userId) {
  for (int i = 0; i < m_mixerPanels->GetCount(); ++i)
    if (m_mixerPanels->GetItem(i)->UserID() == userId) ClearPanel(m_mixerPanels->GetItem(i)->Position());
}

// ---- the mouse and the keyboard ----

bool TConfVideoFrame::eventFilter(QObject* watched, QEvent* event) {
  if (watched == btnVideoSuspendPopu) {
    if (event->type() == QEvent::MouseButtonPress || event->type() == QEvent::MouseMove ||
        event->type() == QEvent::MouseButtonRelease)
      FloatButtonMouse(static_cast<QMouseEvent*>(event));
    // The button still gets the event, so its pressed look keeps working alongside the dragging.
    return TBaseFrame::eventFilter(watched, event);
  }
  if (watched == pnlVideoClient) {
    // The panels are outside the layouts and have to be fitted again when the client area changes
    // size, entering and leaving full screen included.
    if (event->type() == QEvent::Resize) ArrangeMixerPanels();
    return TBaseFrame::eventFilter(watched, event);
  }
  if (watched != m_view && watched != lblVideoCaption) return TBaseFrame::eventFilter(watched, event);
  switch (event->type()) {
    case QEvent::Enter:
      m_hovered = true;
      // Starts the delay for the title bar, it does not show it; TitleTimerTick does that if the
      // pointer is still there.
      if (!pnlTitle->isVisible()) m_titleTimer->Start();
      break;
    case QEvent::MouseButtonPress:
      VideoMouseDown(static_cast<QMouseEvent*>(event));
      break;
    case QEvent::MouseMove:
      VideoMouseMove(static_cast<QMouseEvent*>(event));
      break;
    case QEvent::MouseButtonRelease:
      VideoMouseUp(static_cast<QMouseEvent*>(event));
      break;
    case QEvent::MouseButtonDblClick:
      // For the picture the view's DblClick signal already leads to VideoDblClick; handling the
      // event here as well would run it twice.
      if (watched == lblVideoCaption) VideoDblClick();
      break;
    case QEvent::ContextMenu: {
      auto* menu = static_cast<QContextMenuEvent*>(event);
      // A menu opened by the keyboard carries no useful pointer position, so the panel chosen last
      // stays current.
      if (IsMixedVideo() && menu->reason() == QContextMenuEvent::Mouse)
        UpdateMixerPanelUnderCursor(pnlVideoClient->mapFromGlobal(menu->globalPos()));
      UpdateActions();
      ShowPopup(ppVideo, menu->globalPos());
      return true;
    }
    case QEvent::KeyPress: {
      const auto* key = static_cast<QKeyEvent*>(event);
      if (key->key() == Qt::Key_Escape && m_fullScreen) {
        acLeaveFullScreen->trigger();
        return true;
      }
      // Enter on the focused picture does what its double click does.
      if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) &&
          (key->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier && watched == m_view) {
        VideoDblClick();
        return true;
      }
      break;
    }
    default:
      break;
  }
  return TBaseFrame::eventFilter(watched, event);
}

void TConfVideoFrame::VideoDblClick() {
  if (m_dblClickBusy) return;
  // Raised while the action runs, which may send messages and move the cell before it returns.
  // Meanwhile the mouse handlers, the title timer and a second double click all return at once.
  m_dblClickBusy = true;
  if (!WindowCtx().Conf().Closing && (IAmChair() || SyncModeNone()))
    acSwitchVideoOrEnterFullScreen->trigger();
  m_dblClickBusy = false;
}

void TConfVideoFrame::VideoMouseDown(QMouseEvent* event) {
  if (IsMixedVideo()) {
    const QPoint client = pnlVideoClient->mapFromGlobal(event->globalPosition().toPoint());
    UpdateMixerPanelUnderCursor(client);
    // A filled panel takes precedence: when its video has been dragged, the press must not also
    // move the window or drag the whole cell.
    if (!m_dblClickBusy && event->button() == Qt::LeftButton && StartPanelDrag(client)) return;
  }
  if (m_dblClickBusy || event->button() != Qt::LeftButton) return;
  if (m_floating && !m_fullScreen) {
    // The press moves the floating window.
    m_windowDragging = true;
    // The window's place and the cursor's place at the press. VideoMouseMove works from this pair
    // until the release clears m_windowDragging.
    m_windowOrigin = window()->pos();
    m_windowAnchor = m_reanchorAfterFullScreen ? QCursor::pos() : event->globalPosition().toPoint();
    m_reanchorAfterFullScreen = false;
    return;
  }
  TConfObject& conf = WindowCtx().Conf();
  if (conf.VideoTileMode == 1 || !IsInVideoList()) return;
  // In manual sync the arrangement belongs to the chair, so a member cannot drag a cell out of the
  // list.
  if (ManualSync() && !IAmChair()) return;
  TDragObject& drag = WindowCtx().DragObject();
  // A press that does not turn into a drag ends here, and so remains an ordinary click.
  if (!drag.DragRunner().WaitForDragStart(m_view, event->position().toPoint())) return;
  QImage picture;
  // The snapshot is what the user sees being dragged; without a picture there is no drag.
  if (m_view->Snapshot(picture)) drag.DragVideoPicture(m_view, this, QPixmap::fromImage(picture));
}

namespace {

// Whether the screen point lies over the conference window's video list.
bool OverVideoList(const QPoint& screenPos) {
  // The list is not known here, so the question goes over the bus. An answer other than 1, or none
  // that sets it, counts as not over the list.
  TUIConfQueryVideoListFrameByMousePosCmd query;
  query.X = screenPos.x();
  query.Y = screenPos.y();
  WindowCtx().Bus().Send(query);
  return query.Return == 1;
}

}  // namespace

void TConfVideoFrame::VideoMouseMove(QMouseEvent* event) {
  if (m_dblClickBusy) return;
  if (m_windowDragging) {
    const QPoint cursor = event->globalPosition().toPoint();
    QScreen* monitor = QGuiApplication::screenAt(cursor);
    // Inside the available area only, which leaves out task bars, so the window cannot be dragged
    // beneath them. The target comes from the values at the press, not from the last step, so
    // errors do not add up: origin (200, 100), anchor (250, 120) and cursor (300, 180) give (250,
    // 160).
    if (monitor != nullptr && monitor->availableGeometry().contains(cursor) && (IAmChair() || SyncModeNone()))
      window()->move(m_windowOrigin + (cursor - m_windowAnchor));
    // The cursor announces what a release here would do, since VideoMouseUp asks the same question
    // to decide on docking.
    m_view->setCursor(OverVideoList(cursor) ? Qt::DragMoveCursor : Qt::ArrowCursor);
    return;
  }
  // Stands in for a missing Enter event, as when the pointer comes in over a mixer panel, which
  // the event filter does not watch.
  if (m_hovered) return;
  m_hovered = true;
  if (!pnlTitle->isVisible()) m_titleTimer->Start();
}

void TConfVideoFrame::VideoMouseUp(QMouseEvent* event) {
  if (m_dblClickBusy || event->button() != Qt::LeftButton || !m_windowDragging) return;
  m_windowDragging = false;
  m_view->setCursor(Qt::ArrowCursor);
  // Dropped on the list the cell asks to be docked, and Dock reports the position itself; anywhere
  // else the new place is reported right away.
  if (OverVideoList(event->globalPosition().toPoint()))
    DockToVideoList();
  else
    ReportSyncPosition();
}

void TConfVideoFrame::FloatButtonMouse(QMouseEvent* event) {
  if (!m_fullScreen) return;
  TConfObject& conf = WindowCtx().Conf();
  if (event->type() == QEvent::MouseButtonPress && event->button() == Qt::LeftButton) {
    m_dragging = true;
    m_dragMoved = false;
    m_dragOrigin = pnlVideoSuspendPopu->pos();
    m_dragPress = event->globalPosition().toPoint();
  } else if (event->type() == QEvent::MouseMove && m_dragging) {
    const QPoint cursor = event->globalPosition().toPoint();
    // Again measured from the press, so the button keeps its distance to the cursor.
    const QPoint wanted = m_dragOrigin + (cursor - m_dragPress);
    // Keeps the whole button on the picture: with a view 1920 wide and a button of 40, x stays
    // within 0 to 1880. qMax holds the upper bound at 0 or more, as qBound needs it to be no less
    // than the lower one.
    const QPoint placed(qBound(0, wanted.x(), qMax(0, m_view->width() - pnlVideoSuspendPopu->width())),
                        qBound(0, wanted.y(), qMax(0, m_view->height() - pnlVideoSuspendPopu->height())));
    pnlVideoSuspendPopu->move(placed);
    conf.FloatButtonPos = placed;
    // From now on PlaceFloatButton uses the stored point. Otherwise the next UpdateLayout would
    // send the button back to its default place.
    conf.FloatButtonPosStored = true;
    // Some systems deliver a move without any change of position; such a press still counts as a
    // click and opens the menu.
    if (cursor != m_dragPress) m_dragMoved = true;
  } else if (event->type() == QEvent::MouseButtonRelease && event->button() == Qt::LeftButton) {
    // Triggered after a drag as well. The action's handler looks at m_dragMoved and resets both
    // flags, so it must run on each release.
    acVideoSuspendPopu->trigger();
  }
}

}  // namespace quarv
