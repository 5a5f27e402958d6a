/*
 * Runs the conference window: it builds nested panels, fills them with frames and keeps both in
 * step with the shared conference object. Handlers and actions store a change in the conference or
 * its layout and call LayoutChanged; the window itself is rearranged in ApplyLayout, when the bus
 * reports the new layout. A lost connection puts up a disconnect frame, and a later login or
 * conference-server connection enters the conference again. Closing goes through kWmClose, whose
 * parameters can skip the question, and the destructor then leaves the conference and takes
 * everything down in a fixed order.
 */
#include "quarv/ConfMainFrm.h"

#include <QAction>
#include <QApplication>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <QToolButton>
#include <QVBoxLayout>

#include "namedlock/NamedLock.h"
#include "quarv/AllDataList.h"
#include "quarv/AppShareObject.h"
#include "quarv/BaseConfDataOpFram.h"
#include "quarv/BasePopupFrm.h"
#include "quarv/CmdSenderContext.h"
#include "quarv/CmdSenders.h"
#include "quarv/Conf.h"
#include "quarv/ConfChatFram.h"
#include "quarv/ConfCmdSender.h"
#include "quarv/ConfConfirmNoDisturbFrm.h"
#include "quarv/ConfDataFrames.h"
#include "quarv/ConfDisconnectAlphaFram.h"
#include "quarv/ConfDoubleScreenFrm.h"
#include "quarv/ConfInviteReminderFrm.h"
#include "quarv/ConfKickedReminderFrm.h"
#include "quarv/ConfMsgs.h"
#include "quarv/ConfObject.h"
#include "quarv/ConfOpenNewVideoPopupFrm.h"
#include "quarv/ConfTitleBarFram.h"
#include "quarv/ConfToolBarFram.h"
#include "quarv/ConfUserListFram.h"
#include "quarv/ConfVideoFrameList.h"
#include "quarv/ConfVideoHugeFram.h"
#include "quarv/ConfVideoListFram.h"
#include "quarv/ConfWelcomeControl.h"
#include "quarv/ConfigClasses.h"
#include "quarv/GroupMsgs.h"
#include "quarv/GuiServices.h"
#include "quarv/GuiTimer.h"
#include "quarv/ImMsgs.h"
#include "quarv/MovableCtrls.h"
#include "quarv/MyConfig.h"
#include "quarv/PalvoConsts.h"
#include "quarv/PalvoFormfn.h"
#include "quarv/PalvoLog.h"
#include "quarv/PalvoUtils.h"
#include "quarv/QuarvVclfn.h"
#include "quarv/RecordMsgs.h"
#include "quarv/SimpleTextReminderFrm.h"
#include "quarv/SkinHooks.h"
#include "quarv/SkinObject.h"
#include "quarv/UIQCmds.h"
#include "quarv/UIQMsgs.h"
#include "quarv/UIType.h"
#include "quarv/User.h"
#include "quarv/WBoardCmdSender.h"
#include "quarv/WindowContext.h"

namespace quarv {

namespace {

// A panel of the window, named, with its skin section.
TMvsPanel* NewPanel(QWidget* parent, const char* name, const QString& section) {
  auto* panel = new TMvsPanel(parent);
  panel->setObjectName(QLatin1String(name));
  // Qt draws a style-sheet background on a custom widget only when this attribute is set.
  panel->setAttribute(Qt::WA_StyledBackground);
  // An empty section means no skin, as for pnlClient, pnlVideoHuge and the two panels that carry
  // the floating buttons.
  if (!section.isEmpty()) skinseam::Attach(panel, section);
  return panel;
}

QToolButton* NewFloatButton(QWidget* parent, const char* name, const QString& section) {
  auto* button = new QToolButton(parent);
  button->setObjectName(QLatin1String(name));
  button->setAutoRaise(true);
  // Both Tab and a click can focus the button, which the exit button needs for its keyboard menu
  // in eventFilter.
  button->setFocusPolicy(Qt::StrongFocus);
  skinseam::Attach(button, section);
  return button;
}

// The splitter between the middle area and the chat: a plain light-grey
// strip; dragging it changes the chat's width within its limits.
class TConfChatSplitter : public QWidget {
 public:
  TConfChatSplitter(QWidget* parent, QWidget* chat) : QWidget(parent), m_chat(chat) {
    setObjectName(QStringLiteral("splittChat"));
    setFixedWidth(TConfMainForm::kSplitterWidth);
    setCursor(Qt::SplitHCursor);
    // paintEvent fills the whole rectangle, so Qt need not erase the background first.
    setAttribute(Qt::WA_OpaquePaintEvent);
    skinseam::Attach(this, QStringLiteral("SPLITTER"));
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter g(this);
    g.fillRect(rect(), QColor::fromRgb(TConfMainForm::kSplitterColor));
  }
  void mousePressEvent(QMouseEvent* event) override {
    if (event->button() != Qt::LeftButton) return;
    // Taken in screen coordinates, because the splitter itself moves while the chat changes width
    // and local ones would shift under the mouse.
    m_pressX = event->globalPosition().toPoint().x();
    m_startWidth = m_chat->width();
    m_dragging = true;
  }
  void mouseMoveEvent(QMouseEvent* event) override {
    if (!m_dragging) return;
    // The chat lies to the right, so a move to the left widens it: from a width of 300, a move of
    // 40 pixels left gives 300 - (-40) = 340. The limits are applied to that result.
    const int width = m_startWidth - (event->globalPosition().toPoint().x() - m_pressX);
    m_chat->setFixedWidth(qBound(TConfMainForm::kChatWidth, width, TConfMainForm::kChatMaxWidth));
  }
  void mouseReleaseEvent(QMouseEvent*) override { m_dragging = false; }

 private:
  QWidget* m_chat;
  bool m_dragging = false;
  int m_pressX = 0;
  int m_startWidth = 0;
};

}  // namespace

TConfMainForm::TConfMainForm(QWidget* owner, int64_t enterTimeUtc, const QString& confXml, int64_t confId,
                             QScreen* monitor)
    : TBaseNoBorderForm(owner), m_confId(confId) {
  PalvoLog().LogEnter(this, QStringLiteral("Create"));
  setObjectName(QStringLiteral("ConfMainForm"));
  WindowContext& app = WindowCtx();
  // Held for the window's life: the login window, guest join and the enter
  // checks of this and other client processes test it.
  FMutex = std::make_unique<palvo::namedlock::NamedLock>();
  std::string lockError;
  // Failing to get the lock is only logged and the window opens all the same; HoldsLock tells
  // whether it was acquired.
  if (FMutex->TryAcquire(kConfMainFormLockName, app.DataPath().toStdString(), &lockError) !=
      palvo::namedlock::NamedLock::Result::Acquired) {
    PalvoLog().LogError(
        this, QStringLiteral("Create"),
        QStringLiteral("the conference-window lock is not ours: %1").arg(QString::fromStdString(lockError)));
  }
  app.Program().CloseGuestMutex();
  TConfObject& confObject = app.Conf();
  // Stays true until OnEnterConfEnd reports the end of entering for this conference.
  confObject.Entering = true;
  FDisconnected = false;

  TConf* conf = app.AllConfs().FindConf(confId);
  if (conf == nullptr) {
    auto created = std::make_unique<TConf>();
    created->ConfID = confId;
    std::unique_ptr<TQuarvBase> base = std::move(created);
    // The local pointer was moved from, so the conference used from here on is the one read back
    // from the list at the index Insert returned.
    conf = app.AllConfs().GetItem(app.AllConfs().Insert(base));
  }
  conf->UpdateFromXml(confXml);
  confObject.SetConf(conf);
  TConfInviteReminderForm::CloseInvites(confId);
  ResetMembers();
  confObject.EnterTime = enterTimeUtc;

  EscapeCloses = false;
  // The panels come first: the welcome control and the frames are put into the layouts made here,
  // and the bus handlers work on these panels.
  BuildPanels();
  SubscribeBusMsgs();
  m_welcome = new TConfWelcomeControl(pnlVideoHuge);
  m_welcome->setObjectName(QStringLiteral("ConfWelcome"));
  pnlVideoHuge->layout()->addWidget(m_welcome);
  CreateFrames();
  // At the start only the conference's chair sees the member list; with no user it stays hidden.
  pnlUserList->setVisible(app.Me() != nullptr && app.Me()->IsConfChair());
  TQuarvVclfn::SetDoubleBuffered(this);
  FollowScreen(monitor != nullptr ? monitor : QGuiApplication::primaryScreen());
  SetDropTarget(this);
  PalvoLog().LogLeave(this, QStringLiteral("Create"));
}

TConfMainForm::~TConfMainForm() {
  PalvoLog().LogEnter(this, QStringLiteral("Destroy"));
  // No drop reaches a window that is going.
  delete m_dropFilter;
  m_dropFilter = nullptr;
  TBasePopupForm::CloseCurrentPopupForm();
  WindowContext& app = WindowCtx();
  TConfObject& confObject = app.Conf();
  // A whiteboard print still under way is cancelled while its id is at hand; confObject.Clear
  // comes much later.
  if (!confObject.PrintingWBoardID.isEmpty())
    app.CmdSenders().WBoard().CancelPrint(confObject.PrintingWBoardID);
  // OnMeBeKicked sets the flag: a member who was removed sends no Exit command.
  if (!FSkipExitCmd) app.CmdSenders().Conf().Exit(m_confId);
  confObject.NoDisturb().Leave();
  app.MyConfig().Save();
  // No bus handler may run from here on, since the frames that the handlers use are deleted below.
  app.Bus().RemoveListener(this);
  if (auto* senders = dynamic_cast<CmdSenderContext*>(&app)) senders->AppShare().SetSharing(false);
  // Must be set before CloseAllVideoFrames, which would otherwise call ShowHugeArea on a window
  // that is being taken down.
  confObject.Closing = true;
  SendDestroyedMsg();
  confObject.LockVideoFrameList();
  CloseAllVideoFrames();
  confObject.UnlockVideoFrameList();
  FreeFrames();
  delete FDisconnectFrame.data();
  delete FDoubleScreenForm.data();
  // The lock is given up only after the frames and the second-screen window are gone, so whoever
  // tests it takes the conference window as open until then.
  FMutex.reset();
  confObject.Clear();
  PalvoLog().LogLeave(this, QStringLiteral("Destroy"));
  // A guest's program lives for one conference: it stops once the window,
  // which left the conference and restored the settings, is gone.
  if (m_guestStopPending) {
    if (IConfProgramStop* stop = GuiServices().Get<IConfProgramStop>())
      stop->Stop();
    else
      app.Program().Stop();
  }
}

TConfMainForm* TConfMainForm::GetConfMainForm() { return TQuarvVclfn::FindForm<TConfMainForm>(); }

TConfDisconnectAlphaFrame* TConfMainForm::DisconnectFrame() const { return FDisconnectFrame; }

TConfDoubleScreenForm* TConfMainForm::DoubleScreenForm() const { return FDoubleScreenForm; }

bool TConfMainForm::HoldsLock() const { return FMutex && FMutex->Held(); }

// Reads the current conference at each call, so it gives the layout last stored there, even if
// ApplyLayout has not run for it yet. Without a conference it is 0.
int TConfMainForm::MainLayout() const {
  const TConf* conf = WindowCtx().Conf().CurrentConf();
  return conf != nullptr ? static_cast<int>(conf->Layout().MainLayout) : 0;
}

TBaseConfMainFrame* TConfMainForm::DataFrame(int kind) const {
  // The order must match the array in CreateFrames, whose index is cast to TConfDataOpLayoutEnum.
  // A kind outside the range gives null, and so does one whose frame does not exist.
  TBaseConfMainFrame* const frames[] = {FWBoardFrame, FDocShareFrame, FVoteFrame, FAppShareFrame};
  return kind >= 0 && kind < TConfDataFrames::kKindCount ? frames[kind] : nullptr;
}

// Builds the panel tree. The background holds the title bar above a row of toolbar and client
// area; the client area holds member list, middle area, splitter and chat side by side; the middle
// area stacks data strip, huge video and video list. The frames that fill these panels are made
// later, by CreateFrames.
void TConfMainForm::BuildPanels() {
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  // The window keeps one minimum size: one taken from the panels would change
  // with every layout and send the window manager new size hints each time.
  outer->setSizeConstraint(QLayout::SetNoConstraint);
  // The width has room for the toolbar and the member list, the height for the title bar. The 2
  // added to each is the one-pixel margin that the background's layout keeps on both sides.
  setMinimumSize(kToolBarWidth + kUserListWidth + 2, kTitleBarHeight + 2);
  pnlConfMainBg = NewPanel(this, "pnlConfMainBg", QStringLiteral("CONFMAINBG"));
  outer->addWidget(pnlConfMainBg);
  auto* column = new QVBoxLayout(pnlConfMainBg);
  column->setContentsMargins(1, 1, 1, 1);
  column->setSpacing(0);
  pnlTitleBar = NewPanel(pnlConfMainBg, "pnlTitleBar", QStringLiteral("CONFTITLEBAR"));
  pnlTitleBar->setFixedHeight(kTitleBarHeight);
  column->addWidget(pnlTitleBar);
  auto* row = new QHBoxLayout();
  row->setSpacing(0);
  column->addLayout(row, 1);
  pnlToolBar = NewPanel(pnlConfMainBg, "pnlToolBar", QStringLiteral("CONFTOOLBAR"));
  pnlToolBar->setFixedWidth(kToolBarWidth);
  row->addWidget(pnlToolBar);
  pnlClient = NewPanel(pnlConfMainBg, "pnlClient", QString());
  row->addWidget(pnlClient, 1);

  m_clientRow = new QHBoxLayout(pnlClient);
  m_clientRow->setContentsMargins(0, 0, 0, 0);
  m_clientRow->setSpacing(0);
  pnlUserList = NewPanel(pnlClient, "pnlUserList", QStringLiteral("CONFUSERLIST"));
  pnlUserList->setFixedWidth(kUserListWidth);
  m_clientRow->addWidget(pnlUserList);
  pnlMid = NewPanel(pnlClient, "pnlMid", QStringLiteral("CONFMID"));
  m_clientRow->addWidget(pnlMid, 1);
  pnlChat = NewPanel(pnlClient, "pnlChat", QStringLiteral("CONFCHAT"));
  pnlChat->setFixedWidth(kChatWidth);
  pnlChat->setVisible(false);
  // The chat panel has to exist before the splitter, which keeps a pointer to it. In the row the
  // splitter still goes first, since its width calculation expects the chat on its right.
  splittChat = new TConfChatSplitter(pnlClient, pnlChat);
  m_clientRow->addWidget(splittChat);
  m_clientRow->addWidget(pnlChat);

  m_midColumn = new QVBoxLayout(pnlMid);
  m_midColumn->setContentsMargins(0, 0, 0, 0);
  m_midColumn->setSpacing(0);
  pnlDataOp = NewPanel(pnlMid, "pnlDataOp", QStringLiteral("CONFDATAOP"));
  pnlDataOp->setFixedHeight(kStripHeight);
  pnlVideoHuge = NewPanel(pnlMid, "pnlVideoHuge", QString());
  pnlVideoList = NewPanel(pnlMid, "pnlVideoList", QStringLiteral("CONFVIDEOLIST"));
  pnlVideoList->setFixedHeight(kStripHeight);
  m_midColumn->addWidget(pnlDataOp);
  // Only the huge-video panel has a stretch factor, so it takes the height that the two fixed
  // strips leave, or all of it when they are hidden.
  m_midColumn->addWidget(pnlVideoHuge, 1);
  m_midColumn->addWidget(pnlVideoList);
  // CreateFrames and the welcome control add their widgets through panel->layout(), which would be
  // null without these layouts.
  for (TMvsPanel* panel :
       {pnlDataOp, pnlVideoHuge, pnlVideoList, pnlUserList, pnlChat, pnlTitleBar, pnlToolBar}) {
    auto* fill = new QVBoxLayout(panel);
    fill->setContentsMargins(0, 0, 0, 0);
    fill->setSpacing(0);
  }

  // The two floating panels are in no layout and lie over the middle area, so they are placed by
  // hand; eventFilter keeps this one in the corner when pnlMid changes size.
  pnlShowVideoList = NewPanel(pnlMid, "pnlShowVideoList", QString());
  pnlShowVideoList->setFixedSize(kFloatButtonWidth, kFloatButtonHeight);
  pnlShowVideoList->setVisible(false);
  btnShowVideoList =
      NewFloatButton(pnlShowVideoList, "btnShowVideoList", QStringLiteral("CONFSHOWVIDEOLISTBTN"));
  btnShowVideoList->setGeometry(0, 0, kFloatButtonWidth, kFloatButtonHeight);
  btnShowVideoList->setIcon(QIcon(TPalvofn::GetLocalizedImageFile(QStringLiteral("Conf/ShowVideoList.png"))));
  btnShowVideoList->setIconSize(QSize(24, 24));
  connect(btnShowVideoList, &QToolButton::clicked, this, &TConfMainForm::btnShowVideoListClick);
  pnlExitFullScreen = NewPanel(pnlMid, "pnlExitFullScreen", QString());
  pnlExitFullScreen->setFixedSize(kFloatButtonWidth, kFloatButtonHeight);
  pnlExitFullScreen->setVisible(false);
  btnExitFullScreen =
      NewFloatButton(pnlExitFullScreen, "btnExitFullScreen", QStringLiteral("CONFVIDEOLISTFLOATBTN"));
  btnExitFullScreen->setGeometry(0, 0, kFloatButtonWidth, kFloatButtonHeight);
  btnExitFullScreen->setIcon(
      QIcon(TPalvofn::GetLocalizedImageFile(QStringLiteral("Conf/ExitFullScreen.png"))));
  btnExitFullScreen->setIconSize(QSize(24, 24));
  // The exit button has no clicked connection: eventFilter decides whether a press on it is a drag
  // or a click that opens the menu.
  btnExitFullScreen->installEventFilter(this);
  pnlMid->installEventFilter(this);

  acExitFullScreen = new QAction(this);
  acExitFullScreen->setObjectName(QStringLiteral("acExitFullScreen"));
  connect(acExitFullScreen, &QAction::triggered, this, &TConfMainForm::acExitFullScreenExecute);
  acOpenNewVideo = new QAction(this);
  acOpenNewVideo->setObjectName(QStringLiteral("acOpenNewVideo"));
  connect(acOpenNewVideo, &QAction::triggered, this, &TConfMainForm::acOpenNewVideoExecute);
  acShowSysInfo = new QAction(this);
  acShowSysInfo->setObjectName(QStringLiteral("acShowSysInfo"));
  connect(acShowSysInfo, &QAction::triggered, this, &TConfMainForm::acShowSysInfoExecute);
  acPollingPrevVideos = new QAction(this);
  acPollingPrevVideos->setObjectName(QStringLiteral("acPollingPrevVideos"));
  acPollingPrevVideos->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Up));
  acPollingPrevVideos->setShortcutContext(Qt::WindowShortcut);
  connect(acPollingPrevVideos, &QAction::triggered, this, &TConfMainForm::acPollingPrevVideosExecute);
  acPollingNextVideos = new QAction(this);
  acPollingNextVideos->setObjectName(QStringLiteral("acPollingNextVideos"));
  acPollingNextVideos->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Down));
  acPollingNextVideos->setShortcutContext(Qt::WindowShortcut);
  connect(acPollingNextVideos, &QAction::triggered, this, &TConfMainForm::acPollingNextVideosExecute);
  // A shortcut works only while its action belongs to a widget. The polling actions are in no menu
  // here, so the window itself carries them.
  addAction(acPollingPrevVideos);
  addAction(acPollingNextVideos);
  ppExitFullScreen = new QMenu(this);
  ppExitFullScreen->setObjectName(QStringLiteral("ppExitFullScreen"));
  ppExitFullScreen->addAction(acExitFullScreen);
  ppExitFullScreen->addAction(acShowSysInfo);
  ppExitFullScreen->addAction(acOpenNewVideo);

  tmWBPlace = new TGuiTimer(this);
  tmWBPlace->SetInterval(kWBPlaceMs);
  tmUpdate = new TGuiTimer(this);
  tmUpdate->SetInterval(kUpdateMs);
  connect(tmUpdate, &TGuiTimer::Timeout, this, &TConfMainForm::UpdateActionStates);
  tmDelayRedraw = new TGuiTimer(this);
  tmDelayRedraw->SetInterval(kDelayRedrawMs);
  // Showing, moving and resizing the window start this timer. It fires once per run, redraws the
  // whole window and then tells the bus that the delayed redraw is over.
  tmDelayRedraw->SetSingleShot(true);
  connect(tmDelayRedraw, &TGuiTimer::Timeout, this, [this] {
    TPalvofn::RedrawWindowNow(this);
    TUIConfMainFormDelayRedrawMsg msg;
    msg.Active = false;
    WindowCtx().Bus().Send(msg);
  });
  tmWBPlace->Start();
  tmUpdate->Start();
}

// Makes only the frames whose pointers are null, so it can be called again: Reconnect frees just
// the sharing frame and gets that one back, while the others stay as they are. The huge-video
// frame is hidden on every call, so a video has to be placed anew afterwards.
void TConfMainForm::CreateFrames() {
  auto place = [](QWidget* panel, TBaseConfMainFrame* frame) {
    panel->layout()->addWidget(frame);
    return frame;
  };
  if (FTitleBarFrame == nullptr) {
    place(pnlTitleBar, FTitleBarFrame = CreateFrame<TConfTitleBarFrame>(pnlTitleBar));
    // The callbacks read the frame members when they are called, not now. On the first run the
    // data frames do not exist yet, and DataViewInfo answers a null frame with an empty result.
    FTitleBarFrame->OnGetDocShareViewInfo = [this](TDataViewInfo& info) {
      DataViewInfo(FDocShareFrame, true, info);
    };
    FTitleBarFrame->OnGetWBoardViewInfo = [this](TDataViewInfo& info) {
      DataViewInfo(FWBoardFrame, false, info);
    };
  }
  if (FToolBarFrame == nullptr) place(pnlToolBar, FToolBarFrame = CreateFrame<TConfToolBarFrame>(pnlToolBar));
  if (FChatFrame == nullptr) place(pnlChat, FChatFrame = CreateFrame<TConfChatFrame>(pnlChat));
  if (FVideoListFrame == nullptr)
    place(pnlVideoList, FVideoListFrame = CreateFrame<TConfVideoListFrame>(pnlVideoList));
  if (FUserListFrame == nullptr)
    place(pnlUserList, FUserListFrame = CreateFrame<TConfUserListFrame>(pnlUserList));
  if (FVideoHugeFrame == nullptr)
    place(pnlVideoHuge, FVideoHugeFrame = CreateFrame<TConfVideoHugeFrame>(pnlVideoHuge));
  // The huge-video area shows the welcome background until a video is placed.
  FVideoHugeFrame->setVisible(false);
  // The order must be that of TConfDataOpLayoutEnum, because the index is cast to it to find the
  // factory. The array holds the members' addresses, so each new frame is stored straight into its
  // member.
  TBaseConfMainFrame** data[] = {&FWBoardFrame, &FDocShareFrame, &FVoteFrame, &FAppShareFrame};
  for (int kind = 0; kind < TConfDataFrames::kKindCount; ++kind) {
    if (*data[kind] != nullptr) continue;
    *data[kind] = CreateConfDataFrame(static_cast<TConfDataOpLayoutEnum>(kind), pnlDataOp);
    place(pnlDataOp, *data[kind])->setVisible(false);
  }
}

// Describes the page open in a data area. The result is reset first, so the caller gets an empty
// one and no old values when the area is null, is not a data-operation frame or has no active
// view. The sub-index is asked for only when there is a page, and the pending page change only for
// documents.
void TConfMainForm::DataViewInfo(TBaseConfMainFrame* area, bool document, TDataViewInfo& info) {
  info = TDataViewInfo();
  auto* dataOp = qobject_cast<TBaseConfDataOpFrame*>(area);
  const TBaseDataViewFrame* view = dataOp != nullptr ? dataOp->GetActiveDataView() : nullptr;
  if (view == nullptr) return;
  info.WBoardID = view->WBoardID();
  info.PageID = view->GetCurrPageID();
  if (info.PageID != 0) info.SubIndex = view->GetSubIndex();
  if (document) info.PageChangePending = view->PageChangePending();
}

// Each pointer is set to null after its delete, because CreateFrames, UpdateCaption and
// DataViewInfo take null to mean that there is no frame.
void TConfMainForm::FreeFrames() {
  TBaseConfMainFrame** frames[] = {&FAppShareFrame, &FDocShareFrame, &FVoteFrame, &FWBoardFrame, nullptr,
                                   nullptr,         nullptr,         nullptr,     nullptr,       nullptr};
  for (TBaseConfMainFrame** frame : frames) {
    if (frame == nullptr) continue;
    delete *frame;
    *frame = nullptr;
  }
  delete FVideoHugeFrame;
  FVideoHugeFrame = nullptr;
  delete FUserListFrame;
  FUserListFrame = nullptr;
  delete FVideoListFrame;
  FVideoListFrame = nullptr;
  delete FChatFrame;
  FChatFrame = nullptr;
  // The data frames that the title bar's callbacks read are already null here, so a call made
  // while it goes gets an empty result and no deleted frame.
  delete FTitleBarFrame;
  FTitleBarFrame = nullptr;
  delete FToolBarFrame;
  FToolBarFrame = nullptr;
}

// Every listener is registered under this window, so a single RemoveListener(this) drops them
// together; the destructor and OnMeBeKicked count on that.
void TConfMainForm::SubscribeBusMsgs() {
  TQMsgMonitor& bus = WindowCtx().Bus();
  bus.AddListener<TImServerDisconnectedMsg>(this, &TConfMainForm::OnImServerDisconnected);
  bus.AddListener<TConfServerDisconnectedMsg>(this, &TConfMainForm::OnConfServerDisconnected);
  bus.AddListener<TUIConfBaseInfoCanOperateReportMsg>(this, &TConfMainForm::OnCanOperateReport);
  bus.AddListener<TUIConfBaseInfoCanInviteReportMsg>(this, &TConfMainForm::OnCanInviteReport);
  bus.AddListener<TUIConfBaseInfoVoiceActivationReportMsg>(this, &TConfMainForm::OnVoiceActivationReport);
  bus.AddListener<TUIConfBaseInfoLayoutReportMsg>(this, &TConfMainForm::OnLayoutReport);
  bus.AddListener<TUIConfBaseInfoSyncModeReportMsg>(this, &TConfMainForm::OnSyncModeReport);
  bus.AddListener<TUIConfAppShareCanceledMsg>(this, &TConfMainForm::OnAppShareCanceled);
  bus.AddListener<TUIConfLayoutChangedMsg>(this, &TConfMainForm::OnLayoutChanged);
  bus.AddListener<TUIIMUserBaseInfoChangedMsg>(this, &TConfMainForm::OnUserBaseInfoChanged);
  bus.AddListener<TConfPermissionGrantedMsg>(this, &TConfMainForm::OnPermissionGranted);
  bus.AddListener<TConfChairChangedMsg>(this, &TConfMainForm::OnChairChanged);
  bus.AddListener<TConfMeBeKickedMsg>(this, &TConfMainForm::OnMeBeKicked);
  bus.AddListener<TRecordRecordErrorMsg>(this, &TConfMainForm::OnRecordError);
  bus.AddListener<TImMeLoginResultMsg>(this, &TConfMainForm::OnMeLoginResult);
  bus.AddListener<TUIConfObjectPropsChangedMsg>(this, &TConfMainForm::OnPropsChanged);
  bus.AddListener<TConfServerConnectedMsg>(this, &TConfMainForm::OnConfServerConnected);
  bus.AddListener<TConfEnterConfEndMsg>(this, &TConfMainForm::OnEnterConfEnd);
  SubscribePlacementMsgs();
  bus.AddListener<TGroupDestroyedMsg>(this, &TConfMainForm::OnGroupDestroyed);
  bus.AddListener<TUIConfMainFormFocusCmd>(this, &TConfMainForm::OnFocusCmd);
  bus.AddListener<TUIConfQueryVideoListFrameByMousePosCmd>(this, &TConfMainForm::OnQueryVideoListFrame);
  bus.AddListener<TUIConfShowSysInfoCmd>(this, &TConfMainForm::OnShowSysInfoCmd);
}

void TConfMainForm::Translate() {
  setWindowTitle(QStringLiteral("会议"));
  acExitFullScreen->setText(QStringLiteral("退出全屏"));
  acOpenNewVideo->setText(QStringLiteral("打开新视频"));
  acShowSysInfo->setText(QStringLiteral("查看信息"));
  acPollingPrevVideos->setText(QStringLiteral("上一组视频"));
  acPollingNextVideos->setText(QStringLiteral("下一组视频"));
  btnShowVideoList->setToolTip(QStringLiteral("显示视频列表"));
  TBaseNoBorderForm::Translate();
  // Tooltips and accessible names copy other texts, so they are set after the base class's
  // Translate and follow whatever text it leaves.
  acExitFullScreen->setToolTip(acExitFullScreen->text());
  btnExitFullScreen->setToolTip(acExitFullScreen->text());
  btnExitFullScreen->setAccessibleName(acExitFullScreen->text());
  btnShowVideoList->setAccessibleName(btnShowVideoList->toolTip());
  pnlVideoHuge->setAccessibleName(QString());
  // Replaces the general title set at the top with the conference's own caption, which has to come
  // last.
  UpdateCaption();
}

void TConfMainForm::UpdateCaption() {
  WindowContext& app = WindowCtx();
  const TConf* conf = app.Conf().CurrentConf();
  const QString subject = conf != nullptr ? conf->Subject : QString();
  const bool loggedIn = app.LoginState() == 1;
  // With the subject "Plan" the caption is "Plan" when logged in, and otherwise "Plan", two spaces
  // and the disconnected text. The title bar gets the bare subject and the login state, and shows
  // its mark separately.
  QString caption = loggedIn ? subject : subject + QStringLiteral("  ") + ResDisconnected.Text();
  // A conference without a subject still names itself.
  if (caption.trimmed().isEmpty()) caption = TConf::FormatConfID(m_confId);
  setWindowTitle(caption);
  if (FTitleBarFrame != nullptr) FTitleBarFrame->SetSubject(subject, loggedIn);
}

// Runs at each tick of tmUpdate and again just before a click opens the exit button's menu.
// Opening a new video is offered only in full-screen tile layout, and the system information only
// while there are unread views, which also switches the button to its new-message skin.
void TConfMainForm::UpdateActionStates() {
  const TConfObject& confObject = WindowCtx().Conf();
  acOpenNewVideo->setVisible(MainLayout() == cmleVideoTileFullScreen);
  acShowSysInfo->setVisible(!confObject.UnreadViews.IsEmpty());
  const QString section = acShowSysInfo->isVisible() ? QStringLiteral("CONFVIDEOLISTFLOATBTNNEWMSG")
                                                     : QStringLiteral("CONFVIDEOLISTFLOATBTN");
  // Attached only on a change, as the timer comes through here again and again and would otherwise
  // reapply the same skin each time.
  if (skinseam::Section(btnExitFullScreen) != section) skinseam::Attach(btnExitFullScreen, section);
}

void TConfMainForm::UpdateToolBarPanel() {
  const bool shown = WindowCtx().Conf().UIProps().MainMenuShown();
  // isVisibleTo ignores whether the window itself is shown, so the comparison also holds before
  // the first show, when isVisible would be false for every child.
  if (pnlToolBar->isVisibleTo(this) != shown) pnlToolBar->setVisible(shown);
}

void TConfMainForm::SendDestroyedMsg() {
  // OnMeBeKicked sends the message early and the destructor calls this again; the flag keeps it to
  // one message per window.
  if (FDestroyedMsgSent) return;
  FDestroyedMsgSent = true;
  TUIConfMainFormDestroyedMsg msg;
  WindowCtx().Bus().Send(msg);
}

QScreen* TConfMainForm::Monitor() const {
  QScreen* monitor = screen();
  return monitor != nullptr ? monitor : QGuiApplication::primaryScreen();
}

QRect TConfMainForm::WindowBoundsFor(QScreen* monitor) const {
  if (monitor == nullptr) return geometry();
  const int layout = MainLayout();
  // Full-screen layouts cover the whole monitor, the others only its work area. On a 1920x1080
  // monitor with a 40-pixel taskbar at the bottom that is 1920x1080 against 1920x1040.
  const bool full =
      layout == cmleStandardFullScreen || layout == cmleVideoTileFullScreen || layout == cmleDataOpFullScreen;
  return full ? monitor->geometry() : monitor->availableGeometry();
}

void TConfMainForm::FollowScreen(QScreen* monitor) {
  if (monitor == nullptr) return;
  setGeometry(WindowBoundsFor(monitor));
  // The work area and the monitor may change while the window is open.
  connect(monitor, &QScreen::availableGeometryChanged, this, [this, monitor] {
    // The connection outlives a move to another monitor, so a change counts only if this monitor
    // is still the one the window is on.
    if (Monitor() == monitor) setGeometry(WindowBoundsFor(monitor));
  });
  connect(monitor, &QScreen::geometryChanged, this, [this, monitor] {
    if (Monitor() == monitor) setGeometry(WindowBoundsFor(monitor));
  });
}

// ---- show and close ----

void TConfMainForm::DoShow() {
  TBaseNoBorderForm::DoShow();
  // The base class's part runs at every show, the rest only at the first, so showing the window
  // again resets neither the panels nor the follow-host state.
  if (FShown) return;
  FShown = true;
  WindowContext& app = WindowCtx();
  TConfObject& confObject = app.Conf();
  confObject.UIProps().BeginUpdate();
  confObject.UIProps().SetMainMenuShown(true);
  confObject.UIProps().EndUpdate();
  const TConf* conf = confObject.CurrentConf();
  const bool showVideoList = conf == nullptr || conf->Layout().ShowVideoList;
  pnlVideoList->setVisible(showVideoList);
  pnlShowVideoList->setVisible(!showVideoList);
  const TUser* me = app.Me();
  // The no-disturb question is skipped only when all three hold: the user's status is quiet, all
  // sounds are off and the tray icon does not flash. If one is missing, or there is no user, it is
  // posted.
  const bool quiet =
      me != nullptr && me->IMStatus() == usQuiet && app.DisableAllSounds() && app.DisableTrayIconFlash();
  if (!quiet) {
    // The posted message carries only a number, so the bus message waits in m_deferred under a
    // fresh key until WndMessage fetches it. Posting lets the show finish before the question can
    // appear.
    const intptr_t key = m_nextDeferredKey++;
    m_deferred[key] = std::make_unique<TUIConfShowNoDisturbFormMsg>();
    TPalvofn::PostDeferred(this, kDeferredBusMsg, key);
  }
  confObject.LayoutChanged(true);
  confObject.UIProps().SetFollowHost(true);
}

void TConfMainForm::WMAfterShow() {
  TBaseNoBorderForm::WMAfterShow();
  tmDelayRedraw->Start();
}

bool TConfMainForm::CloseQuery() {
  // Set by a kWmClose whose two parameters are both kNoConfirmParam, or directly when the user is
  // kicked. Once set it stays set.
  if (FNoConfirmClose) return true;
  return SkinObject().Confirm(this, ConfStr().MsgConfirmLeaveConf);
}

void TConfMainForm::DoClose(TCloseAction& action) {
  TBaseNoBorderForm::DoClose(action);
  action = caFree;
  // The stop is only noted here; the destructor carries it out as its last step.
  if (WindowCtx().GuestMode() == 1) m_guestStopPending = true;
}

void TConfMainForm::WndMessage(TWindowMessageEvent& message) {
  switch (message.Message()) {
    case kWmClose:
      // The flag has to be set before the base class handles the close, so that CloseQuery finds
      // it.
      if (message.WParam() == kNoConfirmParam && message.LParam() == kNoConfirmParam) FNoConfirmClose = true;
      TBaseNoBorderForm::WndMessage(message);
      return;
    case kWmShowRecordError:
      if (!FRecordErrorText.isEmpty()) {
        // The text is copied and cleared before the box is shown, so another kWmShowRecordError
        // arriving while it is open finds nothing to show.
        const QString text = FRecordErrorText;
        FRecordErrorText.clear();
        SkinObject().ShowInfo(this, text);
      }
      return;
    case kWmDeferred: {
      // Deferred messages of another kind leave the switch and go to the base class.
      if (message.WParam() != kDeferredBusMsg) break;
      auto it = m_deferred.find(message.LParam());
      if (it == m_deferred.end()) return;
      // Taken out of the map before it is used, so a key is served at most once; an unknown key is
      // ignored above. In guest mode the message is dropped without a question.
      std::unique_ptr<TQMsg> msg = std::move(it->second);
      m_deferred.erase(it);
      if (dynamic_cast<TUIConfShowNoDisturbFormMsg*>(msg.get()) != nullptr && WindowCtx().GuestMode() == 0)
        TConfConfirmNoDisturbForm::ShowConfirm(this, Monitor());
      return;
    }
    default:
      break;
  }
  TBaseNoBorderForm::WndMessage(message);
}

void TConfMainForm::keyPressEvent(QKeyEvent* event) {
  // Only a plain Escape in full screen is taken, and it leaves full screen. With a modifier, or
  // outside full screen, the key goes to the base class.
  if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier && FFullScreen) {
    acExitFullScreen->trigger();
    event->accept();
    return;
  }
  TBaseNoBorderForm::keyPressEvent(event);
}

void TConfMainForm::resizeEvent(QResizeEvent* event) {
  TBaseNoBorderForm::resizeEvent(event);
  // In full screen the middle area covers the whole window, so its size is set by hand at each
  // resize.
  if (FFullScreen) pnlMid->setGeometry(rect());
  tmDelayRedraw->Start();
}

void TConfMainForm::moveEvent(QMoveEvent* event) {
  TBaseNoBorderForm::moveEvent(event);
  tmDelayRedraw->Start();
}

// Handles the exit button's mouse and key events itself. Returning true keeps a left press from
// the tool button, so a drag never looks like a click to it; events not handled here go on to the
// base class. The press records the starting points, moves shift the panel, and the release
// decides by distance whether it was a click.
bool TConfMainForm::eventFilter(QObject* watched, QEvent* event) {
  if (watched == pnlMid && event->type() == QEvent::Resize) {
    // The show-video-list button stays at the middle area's bottom right.
    pnlShowVideoList->move(pnlMid->width() - pnlShowVideoList->width(),
                           pnlMid->height() - pnlShowVideoList->height());
  } else if (watched == btnExitFullScreen) {
    switch (event->type()) {
      case QEvent::MouseButtonPress: {
        auto* mouse = static_cast<QMouseEvent*>(event);
        if (mouse->button() != Qt::LeftButton) break;
        FExitBtnDragging = true;
        FExitBtnPressPoint = mouse->globalPosition().toPoint();
        FExitBtnPressPos = pnlExitFullScreen->pos();
        return true;
      }
      case QEvent::MouseMove: {
        if (!FExitBtnDragging) break;
        auto* mouse = static_cast<QMouseEvent*>(event);
        // Measured from the press and not from the last move, so clamping at an edge adds up no
        // error and the panel meets the mouse again on the way back.
        const QPoint delta = mouse->globalPosition().toPoint() - FExitBtnPressPoint;
        QWidget* parent = pnlExitFullScreen->parentWidget();
        // Keeps the whole panel inside its parent. Pressed with its left edge at 100, it goes to
        // 130 after a move of 30 to the right, while a move of 150 to the left gives -50 and is
        // held at 0.
        const int left =
            qBound(0, FExitBtnPressPos.x() + delta.x(), parent->width() - pnlExitFullScreen->width());
        const int top =
            qBound(0, FExitBtnPressPos.y() + delta.y(), parent->height() - pnlExitFullScreen->height());
        pnlExitFullScreen->move(left, top);
        return true;
      }
      case QEvent::MouseButtonRelease: {
        if (!FExitBtnDragging) break;
        FExitBtnDragging = false;
        auto* mouse = static_cast<QMouseEvent*>(event);
        const QPoint delta = mouse->globalPosition().toPoint() - FExitBtnPressPoint;
        // A release within kClickSlop pixels of the press on both axes counts as a click, so a
        // slightly unsteady hand still opens the menu.
        if (mouse->button() == Qt::LeftButton && qAbs(delta.x()) <= kClickSlop &&
            qAbs(delta.y()) <= kClickSlop) {
          // Brings the menu items up to date at once, since the last timer tick may be older than
          // the latest unread view or layout change.
          UpdateActionStates();
          const QPoint at = pnlExitFullScreen->mapToGlobal(QPoint(0, pnlExitFullScreen->height()));
          // A menu runner set in the GUI services takes the place of Qt's own popup; either way
          // the menu opens at the button's lower left corner.
          if (GuiServices().RunPopupMenu)
            GuiServices().RunPopupMenu(ppExitFullScreen, at);
          else
            ppExitFullScreen->popup(at);
        }
        return true;
      }
      case QEvent::KeyPress: {
        // The keyboard opens the button's menu where a click would.
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key != Qt::Key_Space && key != Qt::Key_Return && key != Qt::Key_Enter) break;
        const QPoint at = pnlExitFullScreen->mapToGlobal(QPoint(0, pnlExitFullScreen->height()));
        if (GuiServices().RunPopupMenu)
          GuiServices().RunPopupMenu(ppExitFullScreen, at);
        else
          ppExitFullScreen->popup(at);
        return true;
      }
      default:
        break;
    }
  }
  return TBaseNoBorderForm::eventFilter(watched, event);
}

// ---- connection loss and re-entry ----

void TConfMainForm::EnterDisconnectedState() {
  FDisconnected = true;
  // The loss of either server leads here, and often both are lost together. An existing disconnect
  // frame means that the clearing below is already done.
  if (FDisconnectFrame) return;
  ++m_disconnections;
  TPalvoFormfn::ShowAndActivate(this);
  UpdateCaption();
  CloseAllVideoFrames();
  WindowContext& app = WindowCtx();
  TConfObject& confObject = app.Conf();
  const TUser* me = app.Me();
  TRefUserList& entered = confObject.EnteredMembers();
  // Only the user's own entry stays. The loop runs backwards because a deletion moves the later
  // entries down: going forwards, removing entry 1 would put entry 2 in its place and the next
  // step would pass over it.
  for (int i = entered.GetCount() - 1; i >= 0; --i) {
    if (entered.GetItem(i) != me) entered.Delete(i);
  }
  TRefUserList& members = confObject.Members();
  for (int i = members.GetCount() - 1; i >= 0; --i) {
    // People stay in the member list while disconnected; entries that are not persons are dropped.
    if (!members.GetItem(i)->IsPerson()) members.Delete(i);
  }
  FDisconnectFrame = new TConfDisconnectAlphaFrame(this);
}

void TConfMainForm::Reconnect() {
  // A successful login and a conference-server connection both call this. The flag is true only
  // after a loss, so the first login changes nothing, and the second of the two calls finds the
  // work done.
  if (!FDisconnected) return;
  WindowContext& app = WindowCtx();
  TConfObject& confObject = app.Conf();
  // The pointer is fetched before Clear and set again after it, so the same conference stays the
  // current one.
  TConf* conf = confObject.CurrentConf();
  confObject.Clear();
  confObject.SetConf(conf);
  // The conference is entered again; the server rebuilds its state.
  app.CmdSenders().Conf().Enter(m_confId);
  confObject.Entering = true;
  if (TUser* me = app.Me()) {
    // Each list is searched by user id first, so the user is added only where missing and never
    // stands in it twice.
    if (confObject.Members().IndexOfID(me->GetUserID()) < 0) confObject.Members().Add(me);
    if (confObject.EnteredMembers().IndexOfID(me->GetUserID()) < 0) confObject.EnteredMembers().Add(me);
  }
  CloseAllVideoFrames();
  // The sharing frame starts afresh.
  delete FAppShareFrame;
  FAppShareFrame = nullptr;
  CreateFrames();
  confObject.LayoutChanged(false);
  confObject.UIProps().SetFollowHost(true);
  // With the frame gone, the next loss of connection goes through EnterDisconnectedState in full
  // again.
  delete FDisconnectFrame.data();
  UpdateCaption();
  FDisconnected = false;
}

// Starts both lists with the user alone and resets the user's conference state, so nothing is
// carried over from an earlier conference. Without a user both lists stay empty.
void TConfMainForm::ResetMembers() {
  WindowContext& app = WindowCtx();
  TConfObject& confObject = app.Conf();
  TUser* me = app.Me();
  confObject.Members().Clear();
  confObject.EnteredMembers().Clear();
  if (me == nullptr) return;
  confObject.Members().Add(me);
  confObject.EnteredMembers().Add(me);
  me->ConfUserInfo().Reset();
}

void TConfMainForm::CloseAllVideoFrames() {
  ConfVideoFrames().CloseAll();
  // The huge video was one of the frames just closed, so the pointer must not be kept.
  FHugeVideoFrame = nullptr;
  if (!WindowCtx().Conf().Closing) ShowHugeArea();
}

// ---- bus listeners ----

bool TConfMainForm::IsCurrentConf(int64_t confId) const {
  const TConf* conf = WindowCtx().Conf().CurrentConf();
  return conf != nullptr && conf->ConfID == confId;
}

void TConfMainForm::OnImServerDisconnected(TImServerDisconnectedMsg&) { EnterDisconnectedState(); }

void TConfMainForm::OnConfServerDisconnected(TConfServerDisconnectedMsg&) { EnterDisconnectedState(); }

void TConfMainForm::OnCanOperateReport(TUIConfBaseInfoCanOperateReportMsg& msg) {
  if (!IsCurrentConf(msg.ConfID)) return;
  TConfObject& confObject = WindowCtx().Conf();
  confObject.CurrentConf()->CanOperate = msg.CanOperate;
  confObject.SendSysInfoLog(msg.CanOperate ? ConfStr().CanOperateEnabled : ConfStr().CanOperateDisabled,
                            QString());
}

void TConfMainForm::OnCanInviteReport(TUIConfBaseInfoCanInviteReportMsg& msg) {
  if (!IsCurrentConf(msg.ConfID)) return;
  WindowContext& app = WindowCtx();
  app.Conf().CurrentConf()->CanInvite = msg.CanInvite;
  const TUser* me = app.Me();
  // The new value is stored for everyone, but the log line appears only for users with account
  // type 1.
  if (me != nullptr && me->AccountType() == 1)
    app.Conf().SendSysInfoLog(msg.CanInvite ? ConfStr().CanInviteEnabled : ConfStr().CanInviteDisabled,
                              QString());
}

void TConfMainForm::OnVoiceActivationReport(TUIConfBaseInfoVoiceActivationReportMsg& msg) {
  if (!IsCurrentConf(msg.ConfID)) return;
  TConfObject& confObject = WindowCtx().Conf();
  confObject.CurrentConf()->VoiceActivation = msg.Active;
  confObject.SendSysInfoLog(msg.Active ? ConfStr().VoiceActivationEnabled : ConfStr().VoiceActivationDisabled,
                            QString());
}

void TConfMainForm::OnAppShareCanceled(TUIConfAppShareCanceledMsg&) { TPalvoFormfn::ShowAndActivate(this); }

void TConfMainForm::OnLayoutChanged(TUIConfLayoutChangedMsg&) { ApplyLayout(); }

void TConfMainForm::OnUserBaseInfoChanged(TUIIMUserBaseInfoChangedMsg& msg) {
  WindowContext& app = WindowCtx();
  const TUser* me = app.Me();
  if (me == nullptr || msg.UserID != me->GetUserID()) return;
  if (msg.InfoTypes.Contains(ubiNickname) || msg.InfoTypes.Contains(ubiMemoName)) UpdateCaption();
  // A user who loses the right to hold conferences is told so, and the window closes without a
  // question.
  if (msg.InfoTypes.Contains(ubiPermission) && !me->PermissionInfo().CanConf) {
    TSimpleTextReminderForm::ShowText(ImStr().CanConfDisabledByAdmin);
    app.SendOwnerComponentDestroying(this);
    // Posted and not carried out here, so the handler and the bus call around it finish before the
    // window goes away.
    PostWindowMessage(this, kWmClose, kNoConfirmParam, kNoConfirmParam);
  }
}

void TConfMainForm::OnPermissionGranted(TConfPermissionGrantedMsg& msg) {
  WindowContext& app = WindowCtx();
  const TUser* me = app.Me();
  const bool presenter = me != nullptr && me->HasControlPermission();
  // The layout is announced again only for permission type 1 and a user who now has control; the
  // toolbar is checked after every grant.
  if (msg.PermissionType == 1 && presenter) app.Conf().LayoutChanged(true);
  UpdateToolBarPanel();
}

void TConfMainForm::OnChairChanged(TConfChairChangedMsg&) { UpdateToolBarPanel(); }

void TConfMainForm::OnMeBeKicked(TConfMeBeKickedMsg& msg) {
  // The window leaves the bus at once, so no later message, such as a reconnect, can act on a
  // conference the user is no longer in.
  WindowCtx().Bus().RemoveListener(this);
  // Sent now and not left to the destructor, so listeners hear of the end before the reminder
  // appears.
  SendDestroyedMsg();
  TConfKickedReminderForm::ShowKicked(this, msg.Reason, m_confId);
  FNoConfirmClose = true;
  // Read by the destructor, which then sends no Exit command.
  FSkipExitCmd = true;
  PostWindowMessage(this, kWmClose);
}

void TConfMainForm::OnRecordError(TRecordRecordErrorMsg& msg) {
  switch (msg.ErrorCode) {
    case 0:
      FRecordErrorText = ResDiskFullRecordFailure.Text();
      break;
    case 1:
      FRecordErrorText = ResUnknownErrorRecordFailure.Text();
      break;
    case 2:
      FRecordErrorText = ResDirNoExistRecordFailure.Text();
      break;
    // An unknown code sets no text, and kWmShowRecordError shows nothing while the text is empty.
    // Recording is marked as stopped whatever the code.
    default:
      break;
  }
  WindowCtx().Conf().UIProps().SetRecording(false);
  // Posted so that the box opens after this bus call has returned.
  PostWindowMessage(this, kWmShowRecordError);
}

void TConfMainForm::OnMeLoginResult(TImMeLoginResultMsg& msg) {
  if (msg.LoginResult == 0) Reconnect();
}

void TConfMainForm::OnPropsChanged(TUIConfObjectPropsChangedMsg&) {
  TConfObject& confObject = WindowCtx().Conf();
  // The video frame list stays locked while the toolbar's visibility changes, and must be unlocked
  // on every way out of here.
  confObject.LockVideoFrameList();
  UpdateToolBarPanel();
  confObject.UnlockVideoFrameList();
}

void TConfMainForm::OnConfServerConnected(TConfServerConnectedMsg&) { Reconnect(); }

void TConfMainForm::OnEnterConfEnd(TConfEnterConfEndMsg& msg) {
  if (!IsCurrentConf(msg.ConfID)) return;
  // Ends the state set by the constructor or by Reconnect, and only then opens the user's own
  // video.
  WindowCtx().Conf().Entering = false;
  OpenMyVideo();
}

void TConfMainForm::OnGroupDestroyed(TGroupDestroyedMsg& msg) {
  // The group's id is compared as a conference id, which is valid only for groups of type gtConf;
  // hence the type is tested first.
  if (msg.GroupType == gtConf && IsCurrentConf(msg.GroupID))
    PostWindowMessage(this, kWmClose, kNoConfirmParam, kNoConfirmParam);
}

void TConfMainForm::OnFocusCmd(TUIConfMainFormFocusCmd&) {
  activateWindow();
  setFocus();
}

void TConfMainForm::OnQueryVideoListFrame(TUIConfQueryVideoListFrameByMousePosCmd& msg) {
  // The message carries a screen position, so the panel's rectangle is turned into screen
  // coordinates too. The answer is no when the list is hidden or the videos are shown as tiles.
  const QRect listRect(pnlVideoList->mapToGlobal(QPoint(0, 0)), pnlVideoList->size());
  msg.Return = listRect.contains(QPoint(msg.X, msg.Y)) && pnlVideoList->isVisible() &&
               WindowCtx().Conf().VideoTileMode == 0;
}

void TConfMainForm::OnShowSysInfoCmd(TUIConfShowSysInfoCmd& msg) {
  TConfObject& confObject = WindowCtx().Conf();
  TConf* conf = confObject.CurrentConf();
  if (conf == nullptr) return;
  // The chat has to be switched on in the layout before LayoutChanged announces it.
  conf->Layout().ShowChat = true;
  confObject.LayoutChanged(true);
  const bool publicChat = msg.ShowType == crvtPublic;
  if (publicChat != confObject.UIProps().PublicChatActive())
    confObject.UIProps().SetPublicChatActive(publicChat);
}

// ---- actions ----

void TConfMainForm::acShowSysInfoExecute() {
  // The exit action is triggered before the unread views are looked at, so it runs even if nothing
  // is left to show. Of the two kinds, server messages go before the public chat.
  acExitFullScreen->trigger();
  const TConfObject& confObject = WindowCtx().Conf();
  TUIConfShowSysInfoCmd cmd;
  if (confObject.UnreadViews.Contains(crvtServer)) {
    cmd.ShowType = crvtServer;
  } else if (confObject.UnreadViews.Contains(crvtPublic)) {
    cmd.ShowType = crvtPublic;
  } else {
    return;
  }
  WindowCtx().Bus().Send(cmd);
}

// The open-new-video popup comes with the member-video picker.
void TConfMainForm::acOpenNewVideoExecute() {
  // Does nothing while offline. Otherwise the popup opens at the mouse and is given the device ids
  // of the videos already open.
  if (!WindowCtx().IsOnline()) return;
  QStringList shown;
  ConfVideoFrames().GetDeviceIDs(shown);
  const QPoint at = QCursor::pos();
  ConfOpenNewVideoPopup().ShowPopup(at.x(), at.y(), TConfOpenNewVideoPopupForm::kModeOpen, shown, screen(),
                                    this);
}

// Steps back one group of videos, but only in manual polling mode and while polling is active;
// otherwise the shortcut has no effect. m_pollingSteps is a net count shared with the next action:
// two steps forward and one back leave 1.
void TConfMainForm::acPollingPrevVideosExecute() {
  const TMyConfig* config = CurrentMyConfig();
  if (config == nullptr || config->VideoPollingInfo().PollingMode != vpmManual) return;
  if (!WindowCtx().Conf().PollingActive) return;
  --m_pollingSteps;
  if (TConfTitleBarFrame* bar = TitleBarFrame()) bar->PollVideos(false);
}

void TConfMainForm::acPollingNextVideosExecute() {
  const TMyConfig* config = CurrentMyConfig();
  if (config == nullptr || config->VideoPollingInfo().PollingMode != vpmManual) return;
  if (!WindowCtx().Conf().PollingActive) return;
  ++m_pollingSteps;
  if (TConfTitleBarFrame* bar = TitleBarFrame()) bar->PollVideos(true);
}

void TConfMainForm::btnShowVideoListClick() {
  WindowContext& app = WindowCtx();
  TConf* conf = app.Conf().CurrentConf();
  const TUser* me = app.Me();
  if (conf == nullptr) return;
  // The chair may always bring the list back; other members may do so only while the conference's
  // layout is not synchronised. Otherwise the click has no effect.
  if ((me != nullptr && me->IsConfChair()) || conf->SyncMode == smeNone) {
    // Stored in the conference's layout, not applied to the panel here, so the list appears by the
    // same route as every other layout change.
    conf->Layout().ShowVideoList = true;
    app.Conf().LayoutChanged(true);
  }
}

}  // namespace quarv
