/*
 * Builds the conference title bar and keeps it in step with the conference record, my user record,
 * the UI properties and the two volume popups. Clicks mostly send a command and change no control
 * by guess; the answer comes back as a bus message or is picked up by the timer, and both lead to
 * RefreshState, which ends in PlaceClientControls. Sync mode, voice activation and polling share
 * the list of video cells and its marks, so switching one often switches another. The controls
 * must exist before the popups are connected, and the popups before the audio policy is applied.
 * On the way down the bus listeners go first and the popups last.
 */
#include "quarv/ConfTitleBarFram.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QScreen>

#include "quarv/AllDataList.h"
#include "quarv/BaseFrm.h"
#include "quarv/ChatData.h"
#include "quarv/ChatItems.h"
#include "quarv/ChatMsgs.h"
#include "quarv/ChatSendEditor.h"
#include "quarv/CmdSenders.h"
#include "quarv/Conf.h"
#include "quarv/ConfCmdSender.h"
#include "quarv/ConfMsgs.h"
#include "quarv/ConfObject.h"
#include "quarv/ConfSelectMixerVideoFrm.h"
#include "quarv/ConfVideoFram.h"
#include "quarv/ConfVideoFrameList.h"
#include "quarv/ConfigClasses.h"
#include "quarv/FadexDevice.h"
#include "quarv/FadexFile.h"
#include "quarv/FadexMisc.h"
#include "quarv/FormOpeners.h"
#include "quarv/GuiServices.h"
#include "quarv/GuiTimer.h"
#include "quarv/IconSet.h"
#include "quarv/MovableCtrls.h"
#include "quarv/MyConfig.h"
#include "quarv/PalvoConsts.h"
#include "quarv/PalvoUtils.h"
#include "quarv/PollingSettingsFrm.h"
#include "quarv/QuarvStrfn.h"
#include "quarv/QuarvSysfn.h"
#include "quarv/QuarvSystem.h"
#include "quarv/RVStyleEx.h"
#include "quarv/RecordMsgs.h"
#include "quarv/SkinHooks.h"
#include "quarv/SkinObject.h"
#include "quarv/UIQCmds.h"
#include "quarv/UIQMsgs.h"
#include "quarv/UIType.h"
#include "quarv/User.h"
#include "quarv/VolumeBarPopupFrm.h"
#include "quarv/WBoardCmdSender.h"
#include "quarv/WBoardMsgs.h"
#include "quarv/WindowContext.h"
#include "quarv/WindowMessage.h"

namespace quarv {

namespace {

// The light grey of the bar's border lines.
constexpr QRgb kBorderColor = 0xFFD5D5D5u;

// The styled-background attribute is needed because a plain QWidget subclass does not paint a
// style sheet background by itself. An empty section name leaves the panel without a skin.
TMvsPanel* NewBarPanel(QWidget* parent, const char* name, const QString& section) {
  auto* panel = new TMvsPanel(parent);
  panel->setObjectName(QLatin1String(name));
  panel->setAttribute(Qt::WA_StyledBackground);
  if (!section.isEmpty()) skinseam::Attach(panel, section);
  return panel;
}

// The line is a bare widget filled from its own palette, so its colour does not depend on a skin
// section; the caller sets its geometry.
QWidget* NewLine(QWidget* parent) {
  auto* line = new QWidget(parent);
  line->setAutoFillBackground(true);
  QPalette palette = line->palette();
  palette.setColor(QPalette::Window, QColor::fromRgb(kBorderColor));
  line->setPalette(palette);
  return line;
}

// The main layouts come in groups of two: each layout and its full screen.
int MainGroup(TConfMainLayoutEnum layout) { return static_cast<int>(layout) / 2; }

// Gives the even member of the pair, the layout that is not full screen. Layouts 4 and 5 are both
// group 2, and group 2 gives back 4, so going through MainGroup and GroupLayout drops a full
// screen.
TConfMainLayoutEnum GroupLayout(int group) { return static_cast<TConfMainLayoutEnum>(group * 2); }

// The default avatar drawn scaled to fit and centred. The drawing is kept
// until the icon colours change: drawing it means finding, reading and
// parsing its SVG, far more than the title bar's paint itself.
class TLogoBox : public QWidget {
 public:
  using QWidget::QWidget;

 protected:
  void paintEvent(QPaintEvent*) override {
    // The picture is drawn anew on the first paint and whenever the icon colours differ from those
    // it was drawn with. The colours are stored before rendering so that the next paint compares
    // against the right set.
    if (m_picture.isNull() || !(m_colors == TIconSet::Colors())) {
      m_colors = TIconSet::Colors();
      m_picture = TIconSet::Render(QStringLiteral("meeting-organizer"), QSize(32, 32));
    }
    // If rendering gave nothing the box stays empty, and since the picture is still null the next
    // paint tries again.
    if (m_picture.isNull()) return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    // The square picture is fitted to the smaller side. In the 43 by 34 box it becomes 34 by 34,
    // drawn 4 pixels from the left (9 / 2, rounded down) and 0 from the top.
    const QSize size = m_picture.size().scaled(this->size(), Qt::KeepAspectRatio);
    painter.drawImage(QRect(QPoint((width() - size.width()) / 2, (height() - size.height()) / 2), size),
                      m_picture);
  }

 private:
  QImage m_picture;
  // The colours m_picture was drawn with; they only mean something while m_picture is not null.
  TIconColors m_colors;
};

}  // namespace

// Order matters here. BuildControls comes first because everything after it touches the controls,
// ApplyAudioPolicy reads the microphone popup's mute state, and the bus and the timer start only
// when RefreshState can already run on a complete bar. Without a current conference the popups get
// the id 0 and the subject is left unset.
TConfTitleBarFrame::TConfTitleBarFrame(QWidget* owner) : TBaseConfMainFrame(owner) {
  setObjectName(QStringLiteral("ConfTitleBarFrame"));
  WindowContext& app = WindowCtx();
  const TConf* conf = app.Conf().CurrentConf();
  const int64_t confId = conf != nullptr ? conf->ConfID : 0;
  BuildControls();

  FSpkVolumePopup = CreateForm<TVolumeBarPopupForm>(nullptr, TVolumeBarPopupForm::kSpeaker, confId);
  connect(FSpkVolumePopup, &TVolumeBarPopupForm::OnMaxVolumeChange, this, [this] { RefreshState(); });
  connect(FSpkVolumePopup, &TVolumeBarPopupForm::OnMuteChange, this, &TConfTitleBarFrame::OnVolumeMuteChange);
  // The drop-down button stays pressed while its popup is open. OpenVolumePopup presses it, and
  // this releases it however the popup was closed.
  connect(FSpkVolumePopup, &TBasePopupForm::ClosedPopup, this, [this] { btnSpkMenu->setChecked(false); });
  FMicVolumePopup = CreateForm<TVolumeBarPopupForm>(nullptr, TVolumeBarPopupForm::kMicrophone, confId);
  connect(FMicVolumePopup, &TVolumeBarPopupForm::OnMuteChange, this, &TConfTitleBarFrame::OnVolumeMuteChange);
  connect(FMicVolumePopup, &TBasePopupForm::ClosedPopup, this, [this] { btnMicMenu->setChecked(false); });

  ApplyAudioPolicy();
  if (conf != nullptr) SetSubject(conf->Subject, app.LoginState() == 1);
  RefreshState();
  SubscribeBusMsgs();
  lblRecordTime->setText(QStringLiteral("00:00:00"));
  tmCheck = new TGuiTimer(this);
  tmCheck->SetInterval(kCheckMs);
  connect(tmCheck, &TGuiTimer::Timeout, this, &TConfTitleBarFrame::RefreshState);
  tmCheck->Start();
  // The timer has no interval yet and is not started. StartVideoPolling does both, and only for
  // automatic polling; each tick is then one forward turn.
  tmPollingVideos = new TGuiTimer(this);
  connect(tmPollingVideos, &TGuiTimer::Timeout, this, [this] { PollVideos(true); });
}

// The frame may only go while the conference is closing. Listeners are removed first so that no
// message reaches a half-destroyed bar. StopRecording ends in RefreshState, which still uses the
// controls and the speaker popup, so the popups are deleted after it. They were made without an
// owner, so nothing else in this class frees them; if one is gone already, its QPointer is null
// and the delete does nothing.
TConfTitleBarFrame::~TConfTitleBarFrame() {
  WindowContext& app = WindowCtx();
  Q_ASSERT(app.Conf().Closing);
  app.Bus().RemoveListener(this);
  StopRecording(true);
  delete FSpkVolumePopup;
  delete FMicVolumePopup;
}

// The common look of the bar's buttons. The fixed size matters to PlaceClientControls, which steps
// by each control's width; the narrow drop-downs override it after creation.
QToolButton* TConfTitleBarFrame::NewButton(QWidget* parent, const char* name, const QString& icon) {
  auto* button = new QToolButton(parent);
  button->setObjectName(QLatin1String(name));
  button->setAutoRaise(true);
  button->setFocusPolicy(Qt::StrongFocus);
  button->setFixedSize(kButtonSize, kButtonSize);
  button->setIconSize(QSize(22, 22));
  if (!icon.isEmpty()) button->setIcon(TIconSet::Icon(icon));
  skinseam::Attach(button, QStringLiteral("CHECKBOX"));
  return button;
}

void TConfTitleBarFrame::BuildControls() {
  auto* row = new QHBoxLayout(pnlFrameClient);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(0);

  pnlLeft = NewBarPanel(pnlFrameClient, "pnlLeft", QStringLiteral("CONFTITLEBARPANEL"));
  pnlLeft->setFixedWidth(kLeftWidth);
  btnMainMenu = NewButton(pnlLeft, "btnMainMenu", QStringLiteral("application-menu"));
  btnMainMenu->setCheckable(true);
  FLeftBorderLine = NewLine(pnlLeft);
  pnlLeft->installEventFilter(this);
  row->addWidget(pnlLeft);

  pnlClient = NewBarPanel(pnlFrameClient, "pnlClient", QStringLiteral("CONFTITLEBARPANEL"));
  pnlClient->setMinimumWidth(0);
  // The middle panel takes whatever width the two fixed side panels leave. With the Ignored policy
  // its size hint has no say, so a long subject cannot push the window wider.
  pnlClient->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
  pbLogo = new TLogoBox(pnlClient);
  pbLogo->setObjectName(QStringLiteral("pbLogo"));
  pbLogo->setFixedSize(kLogoWidth, kLogoHeight);
  lblConfSubject = new QLabel(pnlClient);
  lblConfSubject->setObjectName(QStringLiteral("lblConfSubject"));
  lblConfSubject->setTextFormat(Qt::PlainText);
  formfn::SetBold(lblConfSubject);
  lblConfID = new QLabel(pnlClient);
  lblConfID->setObjectName(QStringLiteral("lblConfID"));
  lblConfID->setTextFormat(Qt::PlainText);
  lblQuickInvite = new QToolButton(pnlClient);
  lblQuickInvite->setObjectName(QStringLiteral("lblQuickInvite"));
  lblQuickInvite->setAutoRaise(true);
  lblQuickInvite->setCursor(Qt::PointingHandCursor);
  lblQuickInvite->setFocusPolicy(Qt::StrongFocus);
  lblQuickInvite->setToolButtonStyle(Qt::ToolButtonTextOnly);
  lblQuickInvite->setStyleSheet(
      QStringLiteral("QToolButton { color: %1; border: none; padding: 0; background: transparent; }"
                     "QToolButton:hover, QToolButton:focus { text-decoration: underline; }")
          .arg(QColor::fromRgb(kQuickInviteColor).name()));
  lblDisconnected = new QLabel(pnlClient);
  lblDisconnected->setObjectName(QStringLiteral("lblDisconnected"));
  lblDisconnected->setTextFormat(Qt::PlainText);
  lblDisconnected->setVisible(false);
  btnFollowHost = NewButton(pnlClient, "btnFollowHost", QStringLiteral("transform-move"));
  btnSwitchController = NewButton(pnlClient, "btnSwitchController", QStringLiteral("meeting-attending"));
  btnSwitchController->setCheckable(true);
  btnSyncMode = NewButton(pnlClient, "btnSyncMode", QStringLiteral("view-refresh"));
  btnSyncMode->setCheckable(true);
  btnSyncMode->setVisible(false);
  btnChairMenu = NewButton(pnlClient, "btnChairMenu", QStringLiteral("meeting-organizer"));
  btnShowSysInfo = NewButton(pnlClient, "btnShowSysInfo", QStringLiteral("mail-unread"));
  btnShowSysInfo->setVisible(false);
  btnLocalRecord = NewButton(pnlClient, "btnLocalRecord", QStringLiteral("media-record"));
  pnlRecording = NewBarPanel(pnlClient, "pnlRecording", QStringLiteral("CONFRECORDPANEL"));
  pnlRecording->setFixedSize(kRecordPanelWidth, kButtonSize);
  auto* recording = new QHBoxLayout(pnlRecording);
  recording->setContentsMargins(0, 0, 0, 0);
  recording->setSpacing(0);
  btnStopRecord = NewButton(pnlRecording, "btnStopRecord", QStringLiteral("media-playback-stop"));
  lblRecordTime = new QLabel(pnlRecording);
  lblRecordTime->setObjectName(QStringLiteral("lblRecordTime"));
  lblRecordTime->setAlignment(Qt::AlignCenter);
  recording->addWidget(btnStopRecord);
  recording->addWidget(lblRecordTime, 1);
  pnlRecording->setVisible(false);
  // This panel has no layout object; its children are placed by hand in LayoutClient, so the
  // filter is what moves them when the panel is resized.
  pnlClient->installEventFilter(this);
  row->addWidget(pnlClient, 1);

  pnlRight = NewBarPanel(pnlFrameClient, "pnlRight", QStringLiteral("CONFTITLEBARPANEL"));
  pnlRight->setFixedWidth(kRightWidth);
  auto* right = new QHBoxLayout(pnlRight);
  right->setContentsMargins(0, 0, 4, 0);
  right->setSpacing(0);
  pnlBtnSeparator = new QWidget(pnlRight);
  pnlBtnSeparator->setObjectName(QStringLiteral("pnlBtnSeparator"));
  pnlBtnSeparator->setAttribute(Qt::WA_StyledBackground);
  skinseam::Attach(pnlBtnSeparator, QStringLiteral("CONFTITLEBARSEPARATOR"));
  pnlBtnSeparator->setFixedSize(2, kButtonSize);
  right->addWidget(pnlBtnSeparator);
  // The stretch pushes the buttons to the right edge. With one button of each on/off pair shown
  // they need 4 * 35 + 2 * 11 = 162 pixels, and with the separator and the margin 168 of the 220.
  // With both of each pair shown it would be 238, more than the panel has.
  right->addStretch(1);
  btnSpkVolumeOn = NewButton(pnlRight, "btnSpkVolumeOn", QStringLiteral("audio-volume-high"));
  btnSpkVolumeOff = NewButton(pnlRight, "btnSpkVolumeOff", QStringLiteral("audio-volume-muted"));
  btnSpkMenu = NewButton(pnlRight, "btnSpkMenu", QStringLiteral("go-down"));
  btnMicVolumeOn = NewButton(pnlRight, "btnMicVolumeOn", QStringLiteral("audio-input-microphone"));
  btnMicVolumeOff = NewButton(pnlRight, "btnMicVolumeOff", QStringLiteral("microphone-sensitivity-muted"));
  btnMicMenu = NewButton(pnlRight, "btnMicMenu", QStringLiteral("go-down"));
  btnSettings = NewButton(pnlRight, "btnSettings", QStringLiteral("configure"));
  btnExit = NewButton(pnlRight, "btnExit", QStringLiteral("system-log-out"));
  for (QToolButton* dropDown : {btnSpkMenu, btnMicMenu}) {
    dropDown->setFixedSize(kDropDownWidth, kButtonSize);
    dropDown->setIconSize(QSize(kDropDownWidth, kDropDownWidth));
    dropDown->setCheckable(true);
  }
  // The on and off buttons of one device share a place: one shows at a time.
  for (QToolButton* button : {btnSpkVolumeOn, btnSpkVolumeOff, btnSpkMenu, btnMicVolumeOn, btnMicVolumeOff,
                              btnMicMenu, btnSettings, btnExit})
    right->addWidget(button);
  row->addWidget(pnlRight);

  // The actions belong to the frame, not to a menu, and get their texts in Translate. A checkable
  // one flips its own mark when triggered, before its handler runs, so the mark has to be set
  // again from the conference afterwards.
  auto newAction = [this](const char* name, bool checkable) {
    auto* action = new QAction(this);
    action->setObjectName(QLatin1String(name));
    action->setCheckable(checkable);
    return action;
  };
  acConfMute = newAction("acConfMute", false);
  acConfOperate = newAction("acConfOperate", true);
  acConfInvite = newAction("acConfInvite", true);
  acConfVoiceActivation = newAction("acConfVoiceActivation", true);
  acConfSipCall = newAction("acConfSipCall", false);
  acConfCreateMixerVideo = newAction("acConfCreateMixerVideo", false);
  acConfStartServerRecord = newAction("acConfStartServerRecord", false);
  acConfStartLiveBroadcast = newAction("acConfStartLiveBroadcast", false);
  acStartPollingVideos = newAction("acStartPollingVideos", false);
  acStopPollingVideos = newAction("acStopPollingVideos", false);
  acMediaSettings = newAction("acMediaSettings", false);
  acRecordSettings = newAction("acRecordSettings", false);
  ppChair = new QMenu(this);
  ppChair->setObjectName(QStringLiteral("ppChair"));
  ppChair->addAction(acConfMute);
  pmConfSeperate1 = ppChair->addSeparator();
  ppChair->addAction(acConfOperate);
  ppChair->addAction(acConfInvite);
  ppChair->addAction(acConfVoiceActivation);
  pmConfSeperate2 = ppChair->addSeparator();
  ppChair->addAction(acConfSipCall);
  ppChair->addAction(acConfCreateMixerVideo);
  ppChair->addAction(acConfStartServerRecord);
  ppChair->addAction(acConfStartLiveBroadcast);
  ppChair->addAction(acStartPollingVideos);
  ppChair->addAction(acStopPollingVideos);
  ppSettings = new QMenu(this);
  ppSettings->setObjectName(QStringLiteral("ppSettings"));
  ppSettings->addAction(acMediaSettings);
  ppSettings->addAction(acRecordSettings);
  acConfMute->setIcon(TIconSet::Icon(QStringLiteral("audio-volume-muted")));
  acConfOperate->setIcon(TIconSet::Icon(QStringLiteral("draw-freehand")));
  acConfInvite->setIcon(TIconSet::Icon(QStringLiteral("list-add-user")));
  acConfSipCall->setIcon(TIconSet::Icon(QStringLiteral("call-start")));
  acConfStartServerRecord->setIcon(TIconSet::Icon(QStringLiteral("media-record")));
  acConfStartLiveBroadcast->setIcon(TIconSet::Icon(QStringLiteral("video-television")));
  acMediaSettings->setIcon(TIconSet::Icon(QStringLiteral("view-media-config")));

  connect(btnMainMenu, &QToolButton::clicked, this, &TConfTitleBarFrame::btnMainMenuClick);
  connect(lblQuickInvite, &QToolButton::clicked, this, &TConfTitleBarFrame::QuickInvite);
  connect(btnFollowHost, &QToolButton::clicked, this, [this] {
    if (WindowCtx().LoginState() == 1) FollowHost();
  });
  connect(btnSwitchController, &QToolButton::clicked, this, &TConfTitleBarFrame::btnSwitchControllerClick);
  // The click has already flipped the checked state of this button. RefreshState sets it back to
  // what the conference record says, so it stays down only when sync is really on.
  connect(btnSyncMode, &QToolButton::clicked, this, [this] {
    ToggleSyncMode();
    RefreshState();
  });
  connect(btnChairMenu, &QToolButton::clicked, this, [this] { OpenMenu(btnChairMenu, ppChair); });
  connect(btnSettings, &QToolButton::clicked, this, [this] { OpenMenu(btnSettings, ppSettings); });
  connect(btnShowSysInfo, &QToolButton::clicked, this, &TConfTitleBarFrame::ShowSysInfo);
  connect(btnLocalRecord, &QToolButton::clicked, this, [this] { StartRecording(kLocalRecord); });
  connect(btnStopRecord, &QToolButton::clicked, this, [this] { StopRecording(false); });
  connect(btnMicVolumeOn, &QToolButton::clicked, this, &TConfTitleBarFrame::btnMicVolumeOnClick);
  connect(btnMicVolumeOff, &QToolButton::clicked, this, &TConfTitleBarFrame::btnMicVolumeOffClick);
  connect(btnSpkVolumeOn, &QToolButton::clicked, this, &TConfTitleBarFrame::btnSpkVolumeOnClick);
  connect(btnSpkVolumeOff, &QToolButton::clicked, this, &TConfTitleBarFrame::btnSpkVolumeOffClick);
  connect(btnMicMenu, &QToolButton::clicked, this, [this] {
    const TUser* me = WindowCtx().Me();
    OpenVolumePopup(btnMicMenu, FMicVolumePopup, me != nullptr && me->HasAudioInDevice());
  });
  connect(btnSpkMenu, &QToolButton::clicked, this, [this] {
    const TUser* me = WindowCtx().Me();
    OpenVolumePopup(btnSpkMenu, FSpkVolumePopup, me != nullptr && me->HasAudioOutDevice());
  });
  // Exit only sends the window its close message. Asking the user and leaving the conference are
  // not done by the bar.
  connect(btnExit, &QToolButton::clicked, this, [this] {
    if (QWidget* form = window()) PostWindowMessage(form, kWmClose);
  });

  connect(acConfMute, &QAction::triggered, this, [] {
    // Login and the chair's role are tested when the action fires, not when the menu opens,
    // because either can change while the menu is up.
    WindowContext& app = WindowCtx();
    const TUser* me = app.Me();
    if (app.LoginState() == 1 && me != nullptr && me->IsConfChair()) app.CmdSenders().Conf().Mute();
  });
  connect(acConfOperate, &QAction::triggered, this, [this] {
    WindowContext& app = WindowCtx();
    const TConf* conf = app.Conf().CurrentConf();
    const TUser* me = app.Me();
    if (conf != nullptr && me != nullptr && me->IsConfChair())
      app.CmdSenders().Conf().SetCanOperate(!conf->CanOperate, conf->ConfID);
    // Runs even when nothing was sent, to put the check mark, flipped by the trigger itself, back
    // to the value in the conference record.
    UpdateChairActions();
  });
  connect(acConfInvite, &QAction::triggered, this, [this] {
    WindowContext& app = WindowCtx();
    const TConf* conf = app.Conf().CurrentConf();
    const TUser* me = app.Me();
    if (conf != nullptr && me != nullptr && me->IsConfChair())
      app.CmdSenders().Conf().SetCanInvite(!conf->CanInvite, conf->ConfID);
    UpdateChairActions();
  });
  connect(acConfVoiceActivation, &QAction::triggered, this, &TConfTitleBarFrame::ToggleVoiceActivation);
  connect(acConfSipCall, &QAction::triggered, this, [this] {
    // The dialog belongs to another library that may not be registered, so both the table of
    // openers and its entry are tested before the call. UpdateChairActions disables the action by
    // the same test.
    TFormOpeners* openers = InstalledFormOpeners();
    if (openers != nullptr && openers->ShowConfSipCall) openers->ShowConfSipCall(this);
  });
  connect(acConfCreateMixerVideo, &QAction::triggered, this, &TConfTitleBarFrame::CreateMixerVideo);
  connect(acConfStartServerRecord, &QAction::triggered, this, [this] { StartRecording(kServerRecord); });
  connect(acConfStartLiveBroadcast, &QAction::triggered, this, [this] { StartRecording(kLiveBroadcast); });
  connect(acStartPollingVideos, &QAction::triggered, this, &TConfTitleBarFrame::StartVideoPolling);
  connect(acStopPollingVideos, &QAction::triggered, this, &TConfTitleBarFrame::StopVideoPolling);
  connect(acMediaSettings, &QAction::triggered, this, [this] {
    TFormOpeners* openers = InstalledFormOpeners();
    if (openers != nullptr && openers->ShowMediaSettings) openers->ShowMediaSettings(window(), false);
  });
  connect(acRecordSettings, &QAction::triggered, this, [this] {
    TFormOpeners* openers = InstalledFormOpeners();
    if (openers != nullptr && openers->ShowRecordSettings) openers->ShowRecordSettings(this);
  });

  // Each call puts its second button right after its first, so the chain has to be built from left
  // to right; a new button must be linked into it at its place. Tab passes over hidden and
  // disabled buttons, so both halves of an on/off pair can stand in the chain.
  setTabOrder(btnMainMenu, lblQuickInvite);
  setTabOrder(lblQuickInvite, btnFollowHost);
  setTabOrder(btnFollowHost, btnSwitchController);
  setTabOrder(btnSwitchController, btnSyncMode);
  setTabOrder(btnSyncMode, btnChairMenu);
  setTabOrder(btnChairMenu, btnShowSysInfo);
  setTabOrder(btnShowSysInfo, btnLocalRecord);
  setTabOrder(btnLocalRecord, btnStopRecord);
  setTabOrder(btnStopRecord, btnSpkVolumeOn);
  setTabOrder(btnSpkVolumeOn, btnSpkVolumeOff);
  setTabOrder(btnSpkVolumeOff, btnSpkMenu);
  setTabOrder(btnSpkMenu, btnMicVolumeOn);
  setTabOrder(btnMicVolumeOn, btnMicVolumeOff);
  setTabOrder(btnMicVolumeOff, btnMicMenu);
  setTabOrder(btnMicMenu, btnSettings);
  setTabOrder(btnSettings, btnExit);
}

// Sets all fixed texts, then lets SetSubject and RefreshState write those that depend on state.
// The subject and number are emptied first, so without a conference they stay empty. The hints of
// the presenter and sync buttons set here are only starting values, which RefreshState replaces.
void TConfTitleBarFrame::Translate() {
  lblConfSubject->setText(QString());
  lblConfID->setText(QString());
  lblQuickInvite->setText(QStringLiteral("快速邀请入会"));
  lblDisconnected->setText(QStringLiteral("[连接已断开]"));
  btnMainMenu->setToolTip(QStringLiteral("工具栏"));
  btnFollowHost->setToolTip(QStringLiteral("跟随主讲"));
  btnSwitchController->setToolTip(QStringLiteral("申请主讲"));
  btnSyncMode->setToolTip(QStringLiteral("同步内容"));
  btnChairMenu->setToolTip(QStringLiteral("会议控制"));
  btnShowSysInfo->setToolTip(QStringLiteral("查看信息"));
  btnLocalRecord->setToolTip(QStringLiteral("开始本地录制"));
  btnStopRecord->setToolTip(QStringLiteral("停止录制"));
  btnSpkVolumeOn->setToolTip(QStringLiteral("扬声器"));
  btnSpkVolumeOff->setToolTip(QStringLiteral("扬声器"));
  btnSpkMenu->setToolTip(QStringLiteral("扬声器"));
  btnMicVolumeOn->setToolTip(QStringLiteral("停止发言"));
  btnMicVolumeOff->setToolTip(QStringLiteral("申请发言"));
  btnMicMenu->setToolTip(QStringLiteral("麦克风"));
  btnSettings->setToolTip(QStringLiteral("设置"));
  btnExit->setToolTip(QStringLiteral("退出"));
  acConfMute->setText(QStringLiteral("会场静音"));
  acConfOperate->setText(QStringLiteral("标注"));
  acConfInvite->setText(QStringLiteral("邀请其他人"));
  acConfVoiceActivation->setText(QStringLiteral("语音激励"));
  acConfSipCall->setText(QStringLiteral("电话呼叫..."));
  acConfCreateMixerVideo->setText(QStringLiteral("创建混合视频..."));
  acConfStartServerRecord->setText(QStringLiteral("开始点播录制"));
  acConfStartLiveBroadcast->setText(QStringLiteral("开始直播"));
  acStartPollingVideos->setText(QStringLiteral("开始视频轮循..."));
  acStopPollingVideos->setText(QStringLiteral("停止视频轮循"));
  acMediaSettings->setText(QStringLiteral("音视频设置..."));
  acRecordSettings->setText(QStringLiteral("录制设置..."));
  TBaseConfMainFrame::Translate();
  // Must follow the hints, which it copies. The quick-invite link has no hint, so the loop would
  // leave it nameless; the next statement gives it its own text as its name.
  for (QToolButton* button : findChildren<QToolButton*>()) button->setAccessibleName(button->toolTip());
  lblQuickInvite->setAccessibleName(lblQuickInvite->text());
  if (const TConf* conf = WindowCtx().Conf().CurrentConf())
    SetSubject(m_subject.isNull() ? conf->Subject : m_subject, !lblDisconnected->isVisible());
  RefreshState();
}

// Keeps the subject so that Translate can write it again in the new language. Labels are resized
// before LayoutClient because the link's place is worked out from the number's real width. The
// link and the disconnected mark share one place, so exactly one of them is made visible.
void TConfTitleBarFrame::SetSubject(const QString& subject, bool loggedIn) {
  m_subject = subject;
  const TConf* conf = WindowCtx().Conf().CurrentConf();
  lblConfSubject->setText(WideFormat(ResConfSubjectFmt.Text(), subject));
  lblConfSubject->setToolTip(subject);
  // Without a conference the number shown is the formatted id 0.
  lblConfID->setText(
      WideFormat(ResConfIDFmt.Text(), TConf::FormatConfID(conf != nullptr ? conf->ConfID : 0)));
  lblConfID->adjustSize();
  lblQuickInvite->adjustSize();
  lblDisconnected->adjustSize();
  lblDisconnected->setVisible(!loggedIn);
  lblQuickInvite->setVisible(loggedIn);
  LayoutClient();
}

TVolumeBarPopupForm* TConfTitleBarFrame::SpkVolumePopup() const { return FSpkVolumePopup; }

TVolumeBarPopupForm* TConfTitleBarFrame::MicVolumePopup() const { return FMicVolumePopup; }

QString TConfTitleBarFrame::SubjectText() const { return lblConfSubject->text(); }

QString TConfTitleBarFrame::RecordTime() const {
  // Visibility is asked relative to the bar, so the time is reported even while the window itself
  // is hidden. Without a recording the result is empty rather than the last time shown.
  return pnlRecording->isVisibleTo(this) ? lblRecordTime->text() : QString();
}

bool TConfTitleBarFrame::IsCurrentConf(int64_t confId) const {
  const TConf* conf = WindowCtx().Conf().CurrentConf();
  return conf != nullptr && conf->ConfID == confId;
}

bool TConfTitleBarFrame::eventFilter(QObject* watched, QEvent* event) {
  // Only the left and middle panels are placed by hand, so only their resizes matter. The event
  // goes on to the base class in either case; nothing is swallowed.
  if (event->type() == QEvent::Resize && (watched == pnlClient || watched == pnlLeft)) LayoutClient();
  return TBaseConfMainFrame::eventFilter(watched, event);
}

// ---- placement ----

void TConfTitleBarFrame::LayoutClient() {
  btnMainMenu->setGeometry(0, (pnlLeft->height() - kButtonSize) / 2, kLeftWidth, kButtonSize);
  FLeftBorderLine->setGeometry(0, pnlLeft->height() - 1, pnlLeft->width(), 1);
  const int height = pnlClient->height();
  pbLogo->move(4, (height - pbLogo->height()) / 2);
  const int subjectHeight = lblConfSubject->sizeHint().height();
  const int idHeight = lblConfID->sizeHint().height();
  // The free height is split into three: above the subject, between the lines and below the
  // number. With a height of 60 and labels of 18 and 16 the gap is 26 / 3 = 8, so the subject
  // starts at 8 and the number at 2 * 8 + 18 = 34. In a bar too low for both the gap is 0 and the
  // lines touch.
  const int gap = std::max(0, (height - subjectHeight - idHeight) / 3);
  lblConfSubject->move(kSubjectLeft, gap);
  lblConfSubject->setFixedHeight(subjectHeight);
  lblConfID->move(kSubjectLeft, 2 * gap + subjectHeight);
  // Counts from the number's actual width, so the number must have been sized first. A number 100
  // wide puts the link at 56 + 100 + 16 = 172.
  const int inviteLeft = lblConfID->x() + lblConfID->width() + kQuickInviteGap;
  const int idCentre = lblConfID->y() + idHeight / 2;
  // The link is a button and may differ in height from the label, so it is centred on the number's
  // line. With the number at 34 and 16 high the centre is 42, and a link 20 high starts at 32.
  lblQuickInvite->move(inviteLeft, idCentre - lblQuickInvite->height() / 2);
  lblDisconnected->move(inviteLeft, lblConfID->y());
  // Comes last because it also sets the subject's width from the room the buttons leave.
  PlaceClientControls();
}

void TConfTitleBarFrame::PlaceClientControls() {
  const int top = (pnlClient->height() - kButtonSize) / 2;
  // x is the right edge for the next control and moves left as controls are placed. In a panel 800
  // wide, a member with no unread lines, no recording and no follow button gets the presenter
  // button at 784 - 35 = 749 and the record button at 733 - 35 = 698. x ends at 682, so the
  // subject may be 682 - 56 = 626 wide.
  int x = pnlClient->width() - kGap;
  auto place = [&](QWidget* control, bool shown) {
    control->setVisible(shown);
    // A hidden control leaves x alone, so the ones after it close up.
    if (!shown) return;
    control->move(x - control->width(), top);
    x = control->x() - kGap;
  };
  WindowContext& app = WindowCtx();
  const TUser* me = app.Me();
  const bool chair = me != nullptr && me->IsConfChair();
  const bool recording = app.Conf().UIProps().Recording();
  // The order of these calls is the order on screen, read from the right. FollowHostShown is
  // worked out anew on each placement and may keep its last answer.
  place(btnFollowHost, FollowHostShown());
  place(btnSwitchController, true);
  place(btnSyncMode, chair);
  place(btnChairMenu, chair);
  place(btnShowSysInfo, HasUnreadInfo());
  // The recording panel and the record button exclude each other, so a second recording cannot be
  // started from here while one runs.
  place(pnlRecording, recording);
  place(btnLocalRecord, !recording);
  // The subject gets what is left and is cut off beyond it. The lower bound of 0 covers a panel so
  // narrow that the buttons reach past the subject's left edge.
  lblConfSubject->setFixedWidth(std::max(0, x - lblConfSubject->x()));
}

// ---- state ----

void TConfTitleBarFrame::RefreshState() {
  // Reads everything afresh and keeps no state of its own except the icon names on the buttons, so
  // it can be called at any time and as often as wanted. My user or the conference may be missing;
  // then the devices count as absent, the permission as not held and sync as off.
  WindowContext& app = WindowCtx();
  TConfObject& confObject = app.Conf();
  const TConfUIProps& props = confObject.UIProps();
  const TConf* conf = confObject.CurrentConf();
  const TUser* me = app.Me();
  if (btnMainMenu->isChecked() != props.MainMenuShown()) btnMainMenu->setChecked(props.MainMenuShown());
  // The border line is drawn under the left button only while the toolbar below it is hidden.
  FLeftBorderLine->setVisible(!props.MainMenuShown());

  const bool hasIn = me != nullptr && me->HasAudioInDevice();
  const bool speak = me != nullptr && me->HasSpeakPermission();
  for (QToolButton* button : {btnMicMenu, btnMicVolumeOff, btnMicVolumeOn}) button->setEnabled(hasIn);
  // Which microphone button shows depends on the speak permission alone, not on the popup's mute
  // state. A missing device greys the buttons but does not swap them.
  btnMicVolumeOn->setVisible(speak);
  btnMicVolumeOff->setVisible(!speak);

  const bool hasOut = me != nullptr && me->HasAudioOutDevice();
  for (QToolButton* button : {btnSpkMenu, btnSpkVolumeOff, btnSpkVolumeOn}) button->setEnabled(hasOut);
  // The speaker needs no permission, so its pair of buttons follows the popup's mute state. The
  // popup may be gone already during shutdown; then the speaker counts as not muted with volume 0.
  const bool speakerMuted = FSpkVolumePopup != nullptr && FSpkVolumePopup->Muted();
  btnSpkVolumeOn->setVisible(!speakerMuted);
  btnSpkVolumeOff->setVisible(speakerMuted);
  const int volume = FSpkVolumePopup != nullptr ? FSpkVolumePopup->MaxVolume() : 0;
  // The levels are exclusive lower bounds: 66 and up is high, 33 to 65 medium, 1 to 32 low, and 0
  // or no output device keeps the muted icon.
  QString speakerIcon = QStringLiteral("audio-volume-muted");
  if (hasOut && volume > 65) {
    speakerIcon = QStringLiteral("audio-volume-high");
  } else if (hasOut && volume > 32) {
    speakerIcon = QStringLiteral("audio-volume-medium");
  } else if (hasOut && volume > 0) {
    speakerIcon = QStringLiteral("audio-volume-low");
  }
  // The icon name is remembered on the button as a property, so a new icon is made only when it
  // changes and not on every tick. The presenter and stop buttons below use the same property.
  if (btnSpkVolumeOn->property("iconName").toString() != speakerIcon) {
    btnSpkVolumeOn->setProperty("iconName", speakerIcon);
    btnSpkVolumeOn->setIcon(TIconSet::Icon(speakerIcon));
  }

  // As the hints show, 2 is a pending request that can be cancelled and 3 is the presenter's role
  // that can be released. Any other value offers to apply; without my user record 1 is assumed.
  const int control = me != nullptr ? me->ConfUserInfo().ControlState : 1;
  const QString controlHint = control == 2   ? ResCancelApplyControllerHint.Text()
                              : control == 3 ? ResReleaseControllerHint.Text()
                                             : ResApplyControllerHint.Text();
  const QString controlIcon = control == 2   ? QStringLiteral("user-away")
                              : control == 3 ? QStringLiteral("meeting-organizer")
                                             : QStringLiteral("meeting-attending");
  btnSwitchController->setToolTip(controlHint);
  btnSwitchController->setAccessibleName(controlHint);
  // A pending request already shows the button pressed, not only the granted role.
  btnSwitchController->setChecked(control != 1);
  if (btnSwitchController->property("iconName").toString() != controlIcon) {
    btnSwitchController->setProperty("iconName", controlIcon);
    btnSwitchController->setIcon(TIconSet::Icon(controlIcon));
  }
  const bool syncOn = conf != nullptr && conf->SyncMode != smeNone;
  btnSyncMode->setChecked(syncOn);
  const QString syncHint = syncOn ? ResCancelSyncContentHint.Text() : ResSyncContentHint.Text();
  btnSyncMode->setToolTip(syncHint);
  btnSyncMode->setAccessibleName(syncHint);
  const QString stopIcon = props.RecordingKind() == kLocalRecord ? QStringLiteral("media-playback-stop")
                                                                 : QStringLiteral("emblem-unavailable");
  if (btnStopRecord->property("iconName").toString() != stopIcon) {
    btnStopRecord->setProperty("iconName", stopIcon);
    btnStopRecord->setIcon(TIconSet::Icon(stopIcon));
  }
  // Done before the placement so that the panel already carries the current time when it first
  // appears.
  if (props.Recording()) UpdateRecordTime();
  // Comes last because starting a recording, a new chair or an unread line changes which controls
  // are shown and so how wide the subject may be.
  PlaceClientControls();
}

void TConfTitleBarFrame::UpdateRecordTime() {
  const TConfUIProps& props = WindowCtx().Conf().UIProps();
  // The stop button stays grey until the recording is long enough; StopRecording makes the same
  // test for a call that is not forced.
  btnStopRecord->setEnabled(props.CanStopRecording());
  // The division drops the started second, so 61999 ms counts as 61 seconds.
  lblRecordTime->setText(TPalvofn::FormatHHMMSS(props.RecordingMs() / 1000));
}

bool TConfTitleBarFrame::HasUnreadInfo() const {
  WindowContext& app = WindowCtx();
  TConfObject& confObject = app.Conf();
  const TConf* conf = confObject.CurrentConf();
  const TUser* me = app.Me();
  if (conf == nullptr) return false;
  // While sync is on only the chair is told of unread lines, as the chat and panels are then not
  // the member's own to open.
  if ((me == nullptr || !me->IsConfChair()) && conf->SyncMode != smeNone) return false;
  // Works on a local set, so leaving out the view in front does not mark it as read in the
  // conference.
  TChatRecvViewTypeSet unread = confObject.UnreadViews;
  // With the chat open, the view in front counts as seen and the other does not. If public and
  // server lines are both unread and the public view is in front, the server view remains and the
  // button shows; with only public lines unread it does not.
  if (conf->Layout().ShowChat)
    unread.Exclude(confObject.UIProps().PublicChatActive() ? crvtPublic : crvtServer);
  return !unread.IsEmpty();
}

bool TConfTitleBarFrame::FollowHostShown() const {
  WindowContext& app = WindowCtx();
  TConfObject& confObject = app.Conf();
  const TConf* conf = confObject.CurrentConf();
  const TUser* me = app.Me();
  // The rule is a lambda so that each of its returns passes through the one assignment. The old
  // answer is still in m_followHostShown while the lambda runs, which is what the pending case
  // returns.
  m_followHostShown = [&] {
    // Nothing to follow by hand: under sync the host's view is taken anyway, a presenter is the
    // one being followed, and without a presenter in the room there is no host.
    if (conf == nullptr || conf->SyncMode != smeNone) return false;
    if (me != nullptr && me->HasControlPermission()) return false;
    if (!confObject.HasEnteredPresenter()) return false;
    const TConfLayout& mine = conf->Layout();
    const TConfHostInfo& hostInfo = confObject.HostInfo();
    const TConfLayout& host = hostInfo.Layout();
    // Main layouts are compared by group, so being in full screen while the host is not does not
    // count as a difference. Any difference here decides at once, without asking for pages.
    if (MainGroup(mine.MainLayout) != MainGroup(host.MainLayout) || mine.DataOpLayout != host.DataOpLayout)
      return true;
    TDataViewInfo info;
    TDataViewInfo hostPage;
    if (mine.DataOpLayout == cdleDocShare) {
      hostPage = {hostInfo.DocWBoardID, hostInfo.DocPageID, hostInfo.DocSubIndex, false};
      // An empty id or page 0 means the host shows no page here, so there is nothing to go to. The
      // test comes before the data area is asked.
      if (hostPage.WBoardID.isEmpty() || hostPage.PageID == 0) return false;
      info = GetDocShareViewInfo();
    } else if (mine.DataOpLayout == cdleWBoard) {
      hostPage = {hostInfo.WBoardID, hostInfo.WBoardPageID, hostInfo.WBoardSubIndex, false};
      if (hostPage.WBoardID.isEmpty() || hostPage.PageID == 0) return false;
      info = GetWBoardViewInfo();
    } else {
      return false;
    }
    // The live viewer has not reached the page asked of it yet: decide when it has.
    if (info.PageChangePending) return m_followHostShown;
    // All three parts must match for the button to go. If my area shows nothing its id is empty,
    // which never equals the host's id, as that was tested to be non-empty above.
    return info.WBoardID != hostPage.WBoardID || info.PageID != hostPage.PageID ||
           info.SubIndex != hostPage.SubIndex;
  }();
  return m_followHostShown;
}

TDataViewInfo TConfTitleBarFrame::GetDocShareViewInfo() const {
  // The starting values stand for an area that shows nothing, and remain if no handler is set or
  // if the handler leaves them alone.
  TDataViewInfo info{QString(), -1, 0, false};
  if (OnGetDocShareViewInfo) OnGetDocShareViewInfo(info);
  return info;
}

TDataViewInfo TConfTitleBarFrame::GetWBoardViewInfo() const {
  TDataViewInfo info{QString(), -1, 0, false};
  if (OnGetWBoardViewInfo) OnGetWBoardViewInfo(info);
  return info;
}

// ---- the microphone, the speaker and the speak permission ----

void TConfTitleBarFrame::SpeakAsChair() {
  // Used for the chair at the start, for a new chair and for whoever is granted the presenter
  // role. Each half is skipped when it already holds, so a repeated call sends nothing. Without an
  // input device neither is sent, and no permission is taken that could not be used.
  WindowContext& app = WindowCtx();
  const TUser* me = app.Me();
  const TConf* conf = app.Conf().CurrentConf();
  if (me == nullptr || conf == nullptr || !me->HasAudioInDevice()) return;
  if (FMicVolumePopup != nullptr && FMicVolumePopup->Muted())
    app.CmdSenders().Audio().MuteMic(conf->ConfID, me->GetUserID(), false);
  if (!me->HasSpeakPermission()) app.CmdSenders().Conf().ApplyPermission(kSpeakPermission);
}

// Runs once, from the constructor, after both popups exist. A member who comes in with an open
// microphone or a speak permission left over loses both; the permission is given back even when
// there is no input device.
void TConfTitleBarFrame::ApplyAudioPolicy() {
  WindowContext& app = WindowCtx();
  const TUser* me = app.Me();
  const TConf* conf = app.Conf().CurrentConf();
  if (me == nullptr || conf == nullptr) return;
  if (me->IsConfChair()) {
    SpeakAsChair();
    return;
  }
  if (FMicVolumePopup != nullptr && !FMicVolumePopup->Muted() && me->HasAudioInDevice())
    app.CmdSenders().Audio().MuteMic(conf->ConfID, me->GetUserID(), true);
  if (me->HasSpeakPermission()) app.CmdSenders().Conf().ReleasePermission(kSpeakPermission);
}

void TConfTitleBarFrame::OnVolumeMuteChange(TVolumeBarPopupForm* popup) {
  WindowContext& app = WindowCtx();
  const TUser* me = app.Me();
  // Both popups report here, but only the microphone is tied to a permission; for the speaker the
  // bar is just refreshed.
  if (popup == FMicVolumePopup && me != nullptr) {
    const int state = me->ConfUserInfo().SpeakState;
    // The state tests keep this from going round in circles, since OnPermissionGranted in turn
    // sets the mute state. Unmuting in state 1 asks for permission; once granted the state is 3
    // and the microphone is unmuted, and a change reported then matches neither branch, so nothing
    // more is sent.
    if (popup->Muted() && state == 3) {
      app.CmdSenders().Conf().ReleasePermission(kSpeakPermission);
    } else if (!popup->Muted() && state != 3 && me->HasAudioInDevice()) {
      app.CmdSenders().Conf().ApplyPermission(kSpeakPermission);
    }
  }
  RefreshState();
}

void TConfTitleBarFrame::btnMicVolumeOnClick() {
  WindowContext& app = WindowCtx();
  if (app.LoginState() != 1) return;
  // Only the permission is given back. The microphone is muted in OnPermissionGranted, when the
  // message for the speak permission arrives and the permission is no longer held.
  app.CmdSenders().Conf().ReleasePermission(kSpeakPermission);
}

void TConfTitleBarFrame::btnMicVolumeOffClick() {
  WindowContext& app = WindowCtx();
  if (app.LoginState() != 1) return;
  const TUser* me = app.Me();
  // As with the other button, the microphone is not touched here; it opens when the permission is
  // granted. The message covers a device that went away after the button was last enabled.
  if (me != nullptr && me->HasAudioInDevice()) {
    app.CmdSenders().Conf().ApplyPermission(kSpeakPermission);
  } else {
    SkinObject().ShowInfo(this, AppStr().OpenAudioDeviceInFailure);
  }
}

void TConfTitleBarFrame::btnSpkVolumeOnClick() {
  WindowContext& app = WindowCtx();
  const TUser* me = app.Me();
  const TConf* conf = app.Conf().CurrentConf();
  if (app.LoginState() != 1 || me == nullptr || conf == nullptr || !me->HasAudioOutDevice()) return;
  // The speaker is muted directly, with no permission involved. The button changes when
  // RefreshState next reads the popup's mute state.
  app.CmdSenders().Audio().MuteSpeaker(conf->ConfID, 0, true);
}

void TConfTitleBarFrame::btnSpkVolumeOffClick() {
  WindowContext& app = WindowCtx();
  const TUser* me = app.Me();
  const TConf* conf = app.Conf().CurrentConf();
  if (app.LoginState() != 1 || conf == nullptr) return;
  if (me != nullptr && me->HasAudioOutDevice()) {
    app.CmdSenders().Audio().MuteSpeaker(conf->ConfID, 0, false);
  } else {
    SkinObject().ShowInfo(this, AppStr().OpenAudioDeviceOutFailure);
  }
}

void TConfTitleBarFrame::OpenVolumePopup(QToolButton* button, TVolumeBarPopupForm* popup, bool hasDevice) {
  // The drop-downs are checkable, so the click has already flipped them. Each way out without a
  // popup has to release the button, because no ClosedPopup signal will do it.
  if (WindowCtx().LoginState() != 1 || popup == nullptr) {
    button->setChecked(false);
    return;
  }
  if (!hasDevice) {
    button->setChecked(false);
    SkinObject().ShowInfo(
        this, button == btnMicMenu ? AppStr().OpenAudioDeviceInFailure : AppStr().OpenAudioDeviceOutFailure);
    return;
  }
  // Set explicitly, since a click on a button that was still down has just released it.
  button->setChecked(true);
  // The popup is centred under the button: with the button's centre at 500 and a popup 60 wide it
  // starts at 470.
  const QPoint centre = button->mapToGlobal(QPoint(button->width() / 2, 0));
  // The popup starts at the panel's lower edge in screen coordinates, one pixel higher so that it
  // overlaps the border. With the window's content at 100 and a panel 60 high at its top, that is
  // 100 + 60 - 1 = 159.
  const int top = window()
                      ->mapToGlobal(QPoint(0, button->parentWidget()->mapTo(window(), QPoint(0, 0)).y() +
                                                  button->parentWidget()->height()))
                      .y() -
                  1;
  popup->Popup(centre.x() - popup->width() / 2, top, button, screen());
}

void TConfTitleBarFrame::btnSwitchControllerClick() {
  WindowContext& app = WindowCtx();
  const TUser* me = app.Me();
  if (app.LoginState() == 1 && me != nullptr) {
    // State 1 means nothing was asked for yet. In any other state the same release command cancels
    // a pending request or gives up the role.
    if (me->ConfUserInfo().ControlState == 1) {
      app.CmdSenders().Conf().ApplyPermission(kControlPermission);
    } else {
      app.CmdSenders().Conf().ReleasePermission(kControlPermission);
    }
  }
  // Outside the test on purpose: even when nothing was sent, the pressed state flipped by the
  // click must go back to what the user record says.
  RefreshState();
}

void TConfTitleBarFrame::btnMainMenuClick() {
  // The change is bracketed so that the window is updated once for the whole switch. Every
  // BeginUpdate needs its EndUpdate, so do not return between them.
  TPalvofn::BeginUpdate(window());
  TConfUIProps& props = WindowCtx().Conf().UIProps();
  props.SetMainMenuShown(!props.MainMenuShown());
  TPalvofn::EndUpdate();
  RefreshState();
}

// ---- recording ----

void TConfTitleBarFrame::StartRecording(int kind) {
  WindowContext& app = WindowCtx();
  TConfUIProps& props = app.Conf().UIProps();
  // The single guard for all three kinds. The record button is hidden and the menu actions are
  // disabled while recording, but a call that slips through ends here.
  if (props.Recording()) return;
  TRecordCmdSender& record = app.CmdSenders().Record();
  if (kind == kLocalRecord) {
    record.StartLocalRecord();
  } else {
    // Server recordings and broadcasts are named after the server's clock, not the local one, and
    // get a new id each. A local recording needs neither.
    const QString name = DateTimeToQDateTime(app.ServerNow()).toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    const QString id = TQuarvStrfn::NewGuidNoBraces();
    if (kind == kServerRecord) {
      record.StartServerRecord(id, name);
    } else {
      record.StartLiveBroadcast(id, name);
    }
  }
  // The kind is stored before the flag, so whoever sees the recording running also reads the right
  // kind. The flag is set right after the command, without waiting for a result.
  props.SetRecordingKind(kind);
  props.SetRecording(true);
  RefreshState();
}

void TConfTitleBarFrame::StopRecording(bool force) {
  WindowContext& app = WindowCtx();
  TConfUIProps& props = app.Conf().UIProps();
  // With no recording running this does nothing, even when forced, so the destructor can call it
  // in any state. Without force, a recording still too short simply goes on.
  if (!props.Recording() || (!force && !props.CanStopRecording())) return;
  TRecordCmdSender& record = app.CmdSenders().Record();
  // Each kind has its own stop command, chosen by the kind stored at the start; the default branch
  // is the live broadcast.
  switch (props.RecordingKind()) {
    case kLocalRecord:
      record.StopLocalRecord();
      break;
    case kServerRecord:
      record.StopServerRecord();
      break;
    default:
      record.StopLiveBroadcast();
      break;
  }
  props.SetRecording(false);
  RefreshState();
}

void TConfTitleBarFrame::SendLocalRecordSavedLine(const QString& savePath) {
  const int styleNo = RVStyleEx().TextStyleOfFont(TVclFont{font()});
  QString text = ResLocalRecordSavedFmt.Text();
  // The path is not formatted into the text. The placeholder is cut out and the path is added
  // after the text as an item of its own, so that it can be clicked. A translation therefore has
  // to keep the placeholder at the end.
  text.remove(QStringLiteral("%s"), Qt::CaseInsensitive);
  TChatData chatData;
  TChatSendEditor::MakeTextItem(chatData, text, true, styleNo);
  TLinkTextChatItem* link =
      TChatSendEditor::MakeLinkTextItem(chatData, savePath, lteDirectory, false, styleNo);
  link->URL = savePath;
  // The line goes out as XML with an empty plain text; the other system lines of this bar do the
  // reverse.
  WindowCtx().Conf().SendSysInfoLog(QString(), chatData.SaveToXmlText(false));
}

// ---- the chair's and the settings menus ----

void TConfTitleBarFrame::OpenMenu(QToolButton* button, QMenu* menu) {
  // Needed for both menus, as the settings actions are enabled there too. It also has to run
  // before the separator below, which reads the visibility it sets.
  UpdateChairActions();
  // The separator goes when all four actions after it are hidden; otherwise it would stand before
  // the polling actions without that group.
  pmConfSeperate2->setVisible(acConfSipCall->isVisible() || acConfCreateMixerVideo->isVisible() ||
                              acConfStartServerRecord->isVisible() || acConfStartLiveBroadcast->isVisible());
  QWidget* parent = button->parentWidget();
  // The menu lines up with the button's left edge and overlaps the panel's lower border by one
  // pixel.
  const QPoint at(button->mapToGlobal(QPoint(0, 0)).x(),
                  parent->mapToGlobal(QPoint(0, parent->height())).y() - 1);
  FPopupShowing = true;
  // An installed menu runner takes the place of Qt's own; either way the menu gets the same
  // position.
  if (GuiServices().RunPopupMenu) {
    GuiServices().RunPopupMenu(menu, at);
  } else {
    menu->exec(at);
  }
  FPopupShowing = false;
}

void TConfTitleBarFrame::UpdateChairActions() {
  WindowContext& app = WindowCtx();
  TConfObject& confObject = app.Conf();
  const TConf* conf = confObject.CurrentConf();
  const TUser* me = app.Me();
  // Without a conference or a user the actions keep their last state.
  if (conf == nullptr || me == nullptr) return;
  const TUserPermissionInfo& rights = me->PermissionInfo();
  const bool recording = confObject.UIProps().Recording();
  TFormOpeners* openers = InstalledFormOpeners();
  acConfOperate->setChecked(conf->CanOperate);
  acConfInvite->setChecked(conf->CanInvite);
  acConfVoiceActivation->setChecked(conf->VoiceActivation);
  // In general a right decides whether an action is visible, and the present state whether it is
  // enabled. A missing right hides the action, while a running recording only greys it.
  acConfSipCall->setVisible(rights.CanSip);
  acConfSipCall->setEnabled(openers != nullptr && static_cast<bool>(openers->ShowConfSipCall));
  // Voice activation decides by itself which video is shown, so a mixed video is not offered while
  // it is on.
  acConfCreateMixerVideo->setVisible(rights.CanVideoMixer && !conf->VoiceActivation);
  // One mixed video per conference: its mixer sits among the members.
  acConfCreateMixerVideo->setEnabled(rights.CanVideoMixer && confObject.Members().FindMixerUser() == nullptr);
  acConfStartServerRecord->setVisible(rights.CanVod);
  acConfStartServerRecord->setEnabled(!recording);
  acConfStartLiveBroadcast->setVisible(rights.CanLiveBroadcast);
  acConfStartLiveBroadcast->setEnabled(!recording);
  // Start and stop share one flag, so exactly one of them is in the menu.
  acStartPollingVideos->setVisible(!confObject.PollingActive);
  acStartPollingVideos->setEnabled(true);
  acStopPollingVideos->setVisible(confObject.PollingActive);
  acMediaSettings->setEnabled(openers != nullptr && static_cast<bool>(openers->ShowMediaSettings));
  // Recording settings are locked while a recording of any kind runs.
  acRecordSettings->setEnabled(!recording && openers != nullptr &&
                               static_cast<bool>(openers->ShowRecordSettings));
}

void TConfTitleBarFrame::ToggleVoiceActivation() {
  WindowContext& app = WindowCtx();
  TConfObject& confObject = app.Conf();
  const TConf* conf = confObject.CurrentConf();
  const TUser* me = app.Me();
  if (app.LoginState() != 1 || conf == nullptr || me == nullptr || !me->IsConfChair()) return;
  // Switching off. With sync on, the way goes through ToggleSyncMode, which ends both; otherwise
  // only voice activation is ended.
  if (conf->VoiceActivation) {
    // Switching sync off ends voice activation too.
    if (conf->SyncMode != smeNone) {
      ToggleSyncMode();
      RefreshState();
    } else {
      app.CmdSenders().Conf().SetVoiceActivation(false, conf->ConfID);
    }
    UpdateChairActions();
    return;
  }
  // Polling and voice activation would both decide which cells are shown, so the user has to end
  // one first. StartVideoPolling makes the opposite test.
  if (confObject.PollingActive) {
    SkinObject().ShowInfo(this, ResNeedStopVideoPollingToStartVA.Text());
    return;
  }
  app.CmdSenders().Conf().SetVoiceActivation(true, conf->ConfID);
  // The server shows whoever speaks: only my own camera stays, and only
  // with a microphone.
  TFadexVideoDevice* mine = me->VideoDeviceIn().GetDefaultDevice();
  TConfVideoFrameList& frames = ConfVideoFrames();
  TConfVideoFrame* own = nullptr;
  // Walked from the end because closing a cell can take it out of the list, which would shift the
  // ones not yet visited.
  for (int i = frames.GetCount() - 1; i >= 0; --i) {
    TConfVideoFrame* frame = frames.GetItem(i);
    if (mine != nullptr && frame->DeviceID() == mine->id && frame->UserID() == me->GetUserID())
      own = frame;
    else
      TConfVideoFrame::CloseFrame(frame);
  }
  if (me->HasAudioInDevice()) {
    if (!me->HasSpeakPermission()) app.CmdSenders().Conf().ApplyPermission(kSpeakPermission);
    if (mine != nullptr && own == nullptr) {
      TUIConfOpenUserVideoCmd open;
      open.UserID = me->GetUserID();
      open.VideoDevice = mine;
      app.Bus().Send(open);
    } else if (own != nullptr && conf->SyncMode != smeNone && !own->VideoSyncToMobile()) {
      own->acSyncVideoToMobile->trigger();
    }
  } else if (own != nullptr) {
    if (own->VideoSyncToMobile()) own->acSyncVideoToMobile->trigger();
    TConfVideoFrame::CloseFrame(own);
  }
  // Both my layout and the host's copy are set, so the two do not differ. It has to happen before
  // ToggleSyncMode below, which sends my layout to the members.
  conf->Layout().MainLayout = cmleVideoTile;
  confObject.HostInfo().Layout().MainLayout = cmleVideoTile;
  confObject.LayoutChanged(true);
  // Voice activation needs sync. If sync was on already it is left alone, since toggling would
  // switch it off and voice activation with it.
  if (conf->SyncMode == smeNone) {
    ToggleSyncMode();
    RefreshState();
  }
  UpdateChairActions();
}

void TConfTitleBarFrame::CreateMixerVideo() {
  int layout = 0;
  int width = 0;
  int height = 0;
  int frameRate = 0;
  // A cancelled dialog creates nothing; the four values are filled in by the dialog and used only
  // after OK.
  if (!TConfSelectMixerVideoForm::Execute(this, layout, width, height, frameRate)) return;
  WindowCtx().CmdSenders().Mixer().CreateMixer(TQuarvStrfn::NewGuidNoBraces(), layout, width, height,
                                               frameRate);
}

void TConfTitleBarFrame::ToggleSyncMode() {
  WindowContext& app = WindowCtx();
  TConfObject& confObject = app.Conf();
  const TConf* conf = confObject.CurrentConf();
  const TUser* me = app.Me();
  if (conf == nullptr || me == nullptr || !me->IsConfChair()) return;
  TConfCmdSender& sender = app.CmdSenders().Conf();
  // The direction comes from the conference record, which this method does not change itself;
  // OnSyncModeReport writes it when the report arrives. Callers must therefore not expect SyncMode
  // to have changed on return.
  const bool switchingOn = conf->SyncMode == smeNone;
  sender.SetSyncDesktop(switchingOn, conf->ConfID);
  if (switchingOn) {
    // The members take my layout, then my videos with their places.
    sender.SetLayout(conf->Layout().GetLayoutValue(), conf->ConfID);
    // Normally the flag is true and every open cell is marked and sent. StartVideoPolling sets it
    // to false around its call, and then only cells marked before are sent.
    SendSyncVideoList(!FSyncAllVideos);
    return;
  }
  if (conf->VoiceActivation) sender.SetVoiceActivation(false, conf->ConfID);
  TConfVideoFrameList& frames = ConfVideoFrames();
  // Only the marks are cleared and the cells stay open. StopVideoPolling finds its cells by these
  // marks, so it closes them before it comes here.
  for (int i = 0; i < frames.GetCount(); ++i) {
    TConfVideoFrame* frame = frames.GetItem(i);
    frame->SetVideoSyncToPC(false);
    frame->SetVideoSyncToMobile(false);
    frame->SetPolling(false);
  }
  // PollVideos returns at once when this is false, so a tick of the polling timer that comes after
  // this shows nothing more.
  confObject.PollingActive = false;
}

void TConfTitleBarFrame::StartVideoPolling() {
  WindowContext& app = WindowCtx();
  TConfObject& confObject = app.Conf();
  const TConf* conf = confObject.CurrentConf();
  const TUser* me = app.Me();
  TMyConfig* config = CurrentMyConfig();
  if (conf == nullptr || me == nullptr || !me->IsConfChair() || config == nullptr || confObject.PollingActive)
    return;
  if (conf->VoiceActivation) {
    SkinObject().ShowInfo(this, ResNeedCloseVAToStartVideoPolling.Text());
    return;
  }
  TVideoPollingInfo& info = config->VideoPollingInfo();
  // The dialog works on the configuration's own record, so after OK the new values are in place
  // and only need saving. Cancel ends the start before anything is changed here.
  if (!ShowPollingSettings(this, info, false, true, 0)) return;
  app.MyConfig().Save();
  // Must be set before the first turn, because PollVideos does nothing without it.
  confObject.PollingActive = true;
  TConfVideoFrameList& frames = ConfVideoFrames();
  // Marks left from earlier would let the first turn take over cells that do not belong to this
  // polling.
  for (int i = 0; i < frames.GetCount(); ++i) frames.GetItem(i)->SetPolling(false);
  if (conf->SyncMode == smeNone) {
    // Synchronisation on with only what is marked already; the turns add theirs.
    FSyncAllVideos = false;
    ToggleSyncMode();
    RefreshState();
    // Put back at once, so that the next switch by the sync button sends every cell again.
    FSyncAllVideos = true;
  }
  // An empty list starts a new cycle at the first camera. The first turn follows directly, so
  // automatic polling does not begin with an empty interval.
  FPolledDeviceIDs.clear();
  PollVideos(true);
  // The interval is kept in seconds: 10 becomes 10000 ms. In any other mode no timer runs and the
  // turns come from whoever calls PollVideos.
  if (info.PollingMode == vpmAuto) {
    tmPollingVideos->SetInterval(info.AutoInterval * 1000);
    tmPollingVideos->Start();
  }
}

void TConfTitleBarFrame::StopVideoPolling() {
  TConfObject& confObject = WindowCtx().Conf();
  TConfVideoFrameList& frames = ConfVideoFrames();
  // Closing comes before sync is switched off, since ToggleSyncMode clears the marks this loop
  // looks for. The loop runs backwards because closing can shorten the list.
  for (int i = frames.GetCount() - 1; i >= 0; --i)
    if (frames.GetItem(i)->Polling()) TConfVideoFrame::CloseFrame(frames.GetItem(i));
  const TConf* conf = confObject.CurrentConf();
  // Polling ends sync as well, even if sync was on before polling began. The flag is tested before
  // the toggle clears it, so calling this with no polling running leaves sync alone.
  if (confObject.PollingActive && conf != nullptr && conf->SyncMode != smeNone) {
    ToggleSyncMode();
    RefreshState();
  }
  // Covers the case where sync was off already and ToggleSyncMode was not called.
  confObject.PollingActive = false;
  tmPollingVideos->Stop();
}

void TConfTitleBarFrame::PollVideos(bool forward) {
  WindowContext& app = WindowCtx();
  TConfObject& confObject = app.Conf();
  const TMyConfig* config = CurrentMyConfig();
  if (!confObject.PollingActive || config == nullptr) return;
  const TVideoPollingInfo& info = config->VideoPollingInfo();
  TConfVideoFrameList& frames = ConfVideoFrames();
  // Candidates: cameras in use that no hand-opened cell shows.
  QStringList candidates;
  const TRefUserList& entered = confObject.EnteredMembers();
  for (int i = 0; i < entered.GetCount(); ++i) {
    // Going backward turns both the members and each member's cameras round, so the whole sequence
    // is reversed. With 5 members the first one looked at is then item 4.
    const TUser* member = entered.GetItem(forward ? i : entered.GetCount() - 1 - i);
    if (member->IsMe() && !info.IncludeLocal) continue;
    const TFadexVideoDeviceList& devices = member->VideoDeviceIn().DeviceList();
    for (int d = 0; d < devices.GetCount(); ++d) {
      const TFadexVideoDevice* device = devices.GetItem(forward ? d : devices.GetCount() - 1 - d);
      if (device->inuse == 0) continue;
      const TConfVideoFrame* open = frames.FindByDeviceID(device->id);
      // A cell with the polling mark was opened by an earlier turn, so its camera stays a
      // candidate; a cell without it was opened by hand and is left alone.
      if (open != nullptr && !open->Polling()) continue;
      // The chosen entries are compared with camera ids, so one member's cameras can be picked
      // singly.
      if (info.PollingAll || info.PolledUsers.contains(device->id)) candidates << device->id;
    }
  }
  QStringList selection;
  // Takes the next cameras not yet shown in this cycle. With A to E and two per turn, the turns
  // are A B, then C D, then E, for which the step below fills in A.
  for (const QString& id : candidates) {
    if (selection.size() >= info.PollingCount) break;
    if (FPolledDeviceIDs.contains(id)) continue;
    selection << id;
    FPolledDeviceIDs << id;
  }
  // After E and A the list holds only A, so the next turns are B C and D E. With fewer candidates
  // than places, say 3 for 4, each turn shows all 3 and the list stays empty; the test on the
  // selection keeps a camera from being taken twice.
  if (selection.size() < info.PollingCount) {
    // The cycle wraps round with what this turn still lacks.
    FPolledDeviceIDs.clear();
    for (const QString& id : candidates) {
      if (selection.size() >= info.PollingCount) break;
      if (selection.contains(id)) continue;
      selection << id;
      FPolledDeviceIDs << id;
    }
  }
  // Marks the cells of the last turn as free to reuse. Each camera below takes one marked cell and
  // clears its mark, so two cameras never get the same cell.
  frames.MarkPollingVideos();
  for (const QString& id : selection) {
    TUser* owner = nullptr;
    TFadexVideoDevice* device = nullptr;
    // The camera is looked up again by its id; one that can no longer be found is skipped and its
    // place stays unfilled this turn.
    if (!app.AllUsers().FindVideoDevice(id, owner, device) || owner == nullptr) continue;
    TConfVideoFrame* frame = frames.FindMarkedPolling();
    if (frame != nullptr) {
      frame->AssignDevice(*device, owner->GetUserID());
    } else {
      // No cell is left to reuse, so a new one is asked for over the bus. The lookup right after
      // it relies on the command having been carried out when Send returns; if no cell came of it,
      // the camera is skipped.
      TUIConfOpenUserVideoCmd open;
      open.UserID = owner->GetUserID();
      open.VideoDevice = device;
      app.Bus().Send(open);
      frame = frames.FindByDeviceID(id);
      if (frame == nullptr) continue;
    }
    // The sync mark has to be set before the list is sent below, which takes only marked cells.
    // The polling mark is what lets the next turn reuse this cell and StopVideoPolling close it.
    frame->SetVideoSyncToPC(true);
    frame->SetPolling(true);
    frame->PollingMark = false;
  }
  SendSyncVideoList(true);
  TUIConfAfterSyncVideosMsg after;
  app.Bus().Send(after);
}

void TConfTitleBarFrame::SendSyncVideoList(bool onlySynced) {
  WindowContext& app = WindowCtx();
  const TConf* conf = app.Conf().CurrentConf();
  if (conf == nullptr) return;
  TConfVideoFrameList& frames = ConfVideoFrames();
  // The marks are set before the list is built, because the list is made from them. They stay on
  // the cells afterwards.
  for (int i = 0; i < frames.GetCount(); ++i)
    if (!onlySynced) frames.GetItem(i)->SetVideoSyncToPC(true);
  TFadexSyncVideoList list;
  frames.BuildSyncVideoList(list, svlToPC);
  // An empty list is not sent, so a call with nothing marked changes nothing for the members.
  if (list.GetCount() > 0) app.CmdSenders().Conf().OpenSyncVideo(conf->ConfID, list.SaveToXmlText(false));
}

void TConfTitleBarFrame::FollowHost() {
  WindowContext& app = WindowCtx();
  TConfObject& confObject = app.Conf();
  TConf* conf = confObject.CurrentConf();
  if (conf == nullptr) return;
  // Only my own view turns: the others are not told (the sender skips a host sharing nothing).
  const TConfHostInfo& hostInfo = confObject.HostInfo();
  TWBoardCmdSender& boards = app.CmdSenders().WBoard();
  // The last argument keeps the page change to myself. Both boards are turned, whichever of them
  // the layout is going to show.
  boards.ActivePage(hostInfo.WBoardID, hostInfo.WBoardPageID, hostInfo.WBoardSubIndex, app.MyUserID(), false);
  boards.ActivePage(hostInfo.DocWBoardID, hostInfo.DocPageID, hostInfo.DocSubIndex, app.MyUserID(), false);
  TConfLayout& mine = conf->Layout();
  const TConfLayout& host = confObject.HostInfo().Layout();
  // The main layout changes only when its group differs, so my own full screen survives. With mine
  // at 5 and the host at 4 it stays 5; with the host at 3 it becomes 2, never the host's full
  // screen.
  if (MainGroup(mine.MainLayout) != MainGroup(host.MainLayout))
    mine.MainLayout = GroupLayout(MainGroup(host.MainLayout));
  mine.DataOpLayout = host.DataOpLayout;
  confObject.LayoutChanged(false);
  // Set last, after the pages and the layout have been taken over.
  confObject.UIProps().SetFollowHost(true);
}

// ---- quick invite and unread information ----

QString TConfTitleBarFrame::QuickInviteText() const {
  WindowContext& app = WindowCtx();
  const TConf* conf = app.Conf().CurrentConf();
  TConfigCmdSender& config = app.CmdSenders().Config();
  const QString server = config.GetServerAddress();
  // The arguments must stay in the order of the placeholders: download address, server, port,
  // subject, number. The server appears twice, once inside the download address. A translation may
  // change the words but not that order.
  return WideFormat(ResQuickInviteInfoFmt.Text(),
                    QStringLiteral("http://%1/download/index.action").arg(server), server,
                    config.GetServerPort(), conf != nullptr ? conf->Subject : QString(),
                    TConf::FormatConfID(conf != nullptr ? conf->ConfID : 0));
}

void TConfTitleBarFrame::QuickInvite() {
  QGuiApplication::clipboard()->setText(QuickInviteText());
  SkinObject().ShowInfo(this, ResSendConfInfoToInviteMsg.Text(), ResCopyConfInfoOK.Text());
}

void TConfTitleBarFrame::ShowSysInfo() {
  const TConfObject& confObject = WindowCtx().Conf();
  TUIConfShowSysInfoCmd cmd;
  // System lines come before public chat when both are unread. The set is not changed here, so the
  // button stays until the views are marked as seen elsewhere.
  if (confObject.UnreadViews.Contains(crvtServer)) {
    cmd.ShowType = crvtServer;
  } else if (confObject.UnreadViews.Contains(crvtPublic)) {
    cmd.ShowType = crvtPublic;
  } else {
    return;
  }
  WindowCtx().Bus().Send(cmd);
}

// ---- bus ----

void TConfTitleBarFrame::SubscribeBusMsgs() {
  // All listeners are registered under this object, which is how the destructor removes them with
  // one call. Subscribing is among the constructor's last steps, so each handler can count on the
  // controls and popups being there.
  TQMsgMonitor& bus = WindowCtx().Bus();
  bus.AddListener<TConfPermissionGrantedMsg>(this, &TConfTitleBarFrame::OnPermissionGranted);
  bus.AddListener<TConfChairChangedMsg>(this, &TConfTitleBarFrame::OnChairChanged);
  bus.AddListener<TUIConfObjectPropsChangedMsg>(this, &TConfTitleBarFrame::OnPropsChanged);
  bus.AddListener<TChatRecvTextMessageMsg>(this, &TConfTitleBarFrame::OnRecvText);
  bus.AddListener<TConfApplyPermissionMsg>(this, &TConfTitleBarFrame::OnApplyPermission);
  bus.AddListener<TUIConfBaseInfoSyncModeReportMsg>(this, &TConfTitleBarFrame::OnSyncModeReport);
  bus.AddListener<TUIConfSysInfoLogMsg>(this, &TConfTitleBarFrame::OnSysInfoLog);
  bus.AddListener<TUIConfLeaveFullScreenMsg>(this, &TConfTitleBarFrame::OnLeaveFullScreen);
  bus.AddListener<TUIConfLayoutChangedMsg>(this, &TConfTitleBarFrame::OnLayoutChanged);
  bus.AddListener<TWBoardPageActivedMsg>(this, &TConfTitleBarFrame::OnWBoardPageActived);
  bus.AddListener<TRecordLocalRecordStopedMsg>(this, &TConfTitleBarFrame::OnLocalRecordStoped);
  bus.AddListener<TRecordVodAddedMsg>(this, &TConfTitleBarFrame::OnVodAdded);
  bus.AddListener<TRecordLiveBroadcastStartedMsg>(this, &TConfTitleBarFrame::OnLiveBroadcastStarted);
  bus.AddListener<TRecordLiveBroadcastStopedMsg>(this, &TConfTitleBarFrame::OnLiveBroadcastStoped);
  bus.AddListener<TUIIMUserBaseInfoChangedMsg>(this, &TConfTitleBarFrame::OnUserBaseInfoChanged);
  bus.AddListener<TUIConfStopVideoPollingCmd>(this, &TConfTitleBarFrame::OnStopVideoPolling);
}

void TConfTitleBarFrame::OnPermissionGranted(TConfPermissionGrantedMsg& msg) {
  WindowContext& app = WindowCtx();
  const TUser* me = app.Me();
  const TConf* conf = app.Conf().CurrentConf();
  if (me == nullptr || conf == nullptr || msg.UserID != me->GetUserID()) return;
  if (msg.PermissionType == kControlPermission && me->HasControlPermission()) {
    SpeakAsChair();
  } else if (msg.PermissionType == kControlPermission && conf->SyncMode != smeNone) {
    FollowHost();
  } else if (msg.PermissionType == kSpeakPermission && me->HasAudioInDevice()) {
    // The microphone is set to match the speak permission: held means unmuted, not held means
    // muted. This is where the microphone buttons' requests take effect.
    app.CmdSenders().Audio().MuteMic(conf->ConfID, me->GetUserID(), !me->HasSpeakPermission());
  }
  RefreshState();
}

void TConfTitleBarFrame::OnChairChanged(TConfChairChangedMsg& msg) {
  if (!IsCurrentConf(msg.ConfID)) return;
  RefreshState();
  const TUser* me = WindowCtx().Me();
  // A new chair speaks at once. A chair who loses the role is not muted here.
  if (me != nullptr && msg.NewChairID == me->GetUserID()) SpeakAsChair();
}

void TConfTitleBarFrame::OnPropsChanged(TUIConfObjectPropsChangedMsg&) { RefreshState(); }

void TConfTitleBarFrame::OnRecvText(TChatRecvTextMessageMsg& msg) {
  if (msg.GroupType != gtConf || !IsCurrentConf(msg.GroupID)) return;
  // Added even when the public view is in front; HasUnreadInfo leaves that view out when it
  // decides about the button.
  WindowCtx().Conf().UnreadViews.Include(crvtPublic);
  RefreshState();
}

void TConfTitleBarFrame::OnApplyPermission(TConfApplyPermissionMsg& msg) {
  WindowContext& app = WindowCtx();
  const TUser* user = app.AllUsers().FindUser(msg.UserID);
  // My own request is no news to me, and a user who is not known is passed over. Other people's
  // requests count as unread in the server view.
  if (user == nullptr || user->IsMe()) return;
  app.Conf().UnreadViews.Include(crvtServer);
  RefreshState();
}

void TConfTitleBarFrame::OnSyncModeReport(TUIConfBaseInfoSyncModeReportMsg& msg) {
  WindowContext& app = WindowCtx();
  TConf* conf = app.Conf().CurrentConf();
  if (conf == nullptr || conf->ConfID != msg.ConfID) return;
  // This is where the bar takes over the sync mode: any value but 0 counts as manual sync.
  // ToggleSyncMode and the refresh rely on it.
  conf->SyncMode = msg.SyncMode != 0 ? smeManualSync : smeNone;
  const TUser* me = app.Me();
  // A presenter sets the view for the others and so does not follow. Following comes before the
  // refresh, so the bar is drawn with the layout already taken over.
  if (conf->SyncMode != smeNone && (me == nullptr || !me->HasControlPermission())) FollowHost();
  RefreshState();
}

void TConfTitleBarFrame::OnSysInfoLog(TUIConfSysInfoLogMsg&) {
  WindowCtx().Conf().UnreadViews.Include(crvtServer);
  RefreshState();
}

void TConfTitleBarFrame::OnLeaveFullScreen(TUIConfLeaveFullScreenMsg&) {
  btnShowSysInfo->setVisible(HasUnreadInfo());
}

void TConfTitleBarFrame::OnLayoutChanged(TUIConfLayoutChangedMsg&) { RefreshState(); }

void TConfTitleBarFrame::OnWBoardPageActived(TWBoardPageActivedMsg&) { RefreshState(); }

void TConfTitleBarFrame::OnLocalRecordStoped(TRecordLocalRecordStopedMsg& msg) {
  // Only result 0 gives a line with the link; for any other result nothing is written.
  if (msg.DoResult == 0) SendLocalRecordSavedLine(msg.SavePath);
}

void TConfTitleBarFrame::OnVodAdded(TRecordVodAddedMsg& msg) {
  if (!IsCurrentConf(msg.GroupID)) return;
  WindowContext& app = WindowCtx();
  TFadexVod vod;
  vod.LoadFromXmlText(msg.VodXml);
  const TUser* user = app.AllUsers().FindUser(vod.userid);
  // The line needs a name to show, so a recording by a user who is not known gives no line.
  if (user == nullptr) return;
  app.Conf().SendSysInfoLog(WideFormat(ResVodAddedFmt.Text(), user->GetDisplayName(), vod.name, vod.url),
                            QString());
}

void TConfTitleBarFrame::OnLiveBroadcastStarted(TRecordLiveBroadcastStartedMsg& msg) {
  if (!IsCurrentConf(msg.GroupID)) return;
  WindowContext& app = WindowCtx();
  TFadexVod vod;
  vod.LoadFromXmlText(msg.VodXml);
  const TUser* user = app.AllUsers().FindUser(vod.userid);
  if (user == nullptr) return;
  // Broadcasts use the same record as stored recordings, but the line leaves out the name and
  // shows only the address.
  app.Conf().SendSysInfoLog(WideFormat(ResLiveBroadcastStartedFmt.Text(), user->GetDisplayName(), vod.url),
                            QString());
}

void TConfTitleBarFrame::OnLiveBroadcastStoped(TRecordLiveBroadcastStopedMsg& msg) {
  if (!IsCurrentConf(msg.GroupID)) return;
  WindowContext& app = WindowCtx();
  // The stop message carries the user directly, so there is no XML to read.
  const TUser* user = app.AllUsers().FindUser(msg.UserID);
  if (user == nullptr) return;
  app.Conf().SendSysInfoLog(WideFormat(ResLiveBroadcastStopedFmt.Text(), user->GetDisplayName()), QString());
}

void TConfTitleBarFrame::OnUserBaseInfoChanged(TUIIMUserBaseInfoChangedMsg& msg) {
  WindowContext& app = WindowCtx();
  const TUser* me = app.Me();
  if (me == nullptr || msg.UserID != me->GetUserID()) return;
  TConfObject& confObject = app.Conf();
  const TConfUIProps& props = confObject.UIProps();
  if (!props.Recording()) return;
  const TUserPermissionInfo& rights = me->PermissionInfo();
  // Each kind is tested against its own right. A local recording needs neither of the two, so it
  // goes on when they are withdrawn. The stop is forced because it must not wait for the minimum
  // time, and the line telling why follows it.
  if (props.RecordingKind() == kServerRecord && !rights.CanVod) {
    StopRecording(true);
    confObject.SendSysInfoLog(ImStr().CanVodDisabledByAdmin, QString());
  } else if (props.RecordingKind() == kLiveBroadcast && !rights.CanLiveBroadcast) {
    StopRecording(true);
    confObject.SendSysInfoLog(ImStr().CanLiveBroadcastDisabledByAdmin, QString());
  }
}

void TConfTitleBarFrame::OnStopVideoPolling(TUIConfStopVideoPollingCmd&) { StopVideoPolling(); }

}  // namespace quarv
