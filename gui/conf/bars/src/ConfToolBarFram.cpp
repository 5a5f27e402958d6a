/*
 * Builds the vertical button column of a conference window and keeps it in step with the current
 * conference. Each button shows a QAction, so handlers and refresh methods mostly work on the
 * actions. A click that changes the view writes to the conference's layout and calls
 * LayoutChanged. Messages from the bus lead back into the refresh methods, which read the
 * conference, the user's rights and the screens afresh instead of caching them. FBusy keeps the
 * data view handlers from running inside one another while a dialog is open. The conference must
 * be marked as closing before the bar is destroyed.
 */
#include "quarv/ConfToolBarFram.h"

#include <QAction>
#include <QEvent>
#include <QFileInfo>
#include <QGuiApplication>
#include <QMenu>
#include <QPainter>
#include <QScreen>
#include <QVBoxLayout>

#include "quarv/AppShareObject.h"
#include "quarv/AppShareSelectAppFrm.h"
#include "quarv/CmdSenders.h"
#include "quarv/Conf.h"
#include "quarv/ConfAddUsersFrm.h"
#include "quarv/ConfMsgs.h"
#include "quarv/ConfObject.h"
#include "quarv/ConfSelectLayoutPopupFrm.h"
#include "quarv/FormOpeners.h"
#include "quarv/GuiServices.h"
#include "quarv/GuiTimer.h"
#include "quarv/IconSet.h"
#include "quarv/MovableCtrls.h"
#include "quarv/PalvoConsts.h"
#include "quarv/PalvoFormfn.h"
#include "quarv/PalvoUtils.h"
#include "quarv/SelUsersFram.h"
#include "quarv/SkinHooks.h"
#include "quarv/SkinObject.h"
#include "quarv/UIQMsgs.h"
#include "quarv/UIType.h"
#include "quarv/User.h"
#include "quarv/WindowContext.h"
#include "quarv/WindowMessage.h"

namespace quarv {

namespace {

// The picker shows registered users only (account type 1).
constexpr unsigned kRegisteredAccounts = 1u << 1;
// The transfer mark's own size when it comes from the icon set.
constexpr int kFileTransMarkSize = 12;

// With no current user the answer is false, so chair rights are withheld rather than assumed.
bool MeChair() {
  const TUser* me = WindowCtx().Me();
  return me != nullptr && me->IsConfChair();
}

// Being a presenter means holding the control permission. It is tested separately from the chair
// role, so a user can have one without the other.
bool MePresenter() {
  const TUser* me = WindowCtx().Me();
  return me != nullptr && me->HasControlPermission();
}

// A missing conference counts as not synchronised. When this is true, the layout and data buttons
// are open to members who are neither chair nor presenter.
bool SyncOff() {
  const TConf* conf = WindowCtx().Conf().CurrentConf();
  return conf == nullptr || conf->SyncMode == smeNone;
}

bool OtherMonitorExists() { return QGuiApplication::screens().size() > 1; }

}  // namespace

// Tag is both switch and angle: a negative value hides the mark, and zero or more is its rotation
// in degrees. The base class paints first so that the mark lies on top of the button.
void TConfFileMgrButton::paintEvent(QPaintEvent* event) {
  QToolButton::paintEvent(event);
  if (Tag < 0 || Picture.isNull()) return;
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setRenderHint(QPainter::SmoothPixmapTransform);
  // The mark turns around its centre in the lower-left corner.
  painter.translate(Picture.height() / 2 + 2, height() - Picture.width() / 2 - 4);
  // The origin is already at the mark's centre, so the rotation turns it in place. For a 12 by 12
  // picture the centre is at x = 12 / 2 + 2 = 8 and y = height() - 6 - 4 = height() - 10. Drawing
  // from (-6, -6) then centres the picture on that point.
  painter.rotate(Tag);
  painter.drawImage(QPoint(-Picture.width() / 2, -Picture.height() / 2), Picture);
}

TConfToolBarFrame::TConfToolBarFrame(QWidget* owner) : TBaseConfMainFrame(owner) {
  setObjectName(QStringLiteral("ConfToolBarFrame"));
  // The actions are children of the frame, so Qt deletes them with it. A checkable action flips
  // its own mark on every click, before its handler runs, which is why the handlers below set the
  // mark again.
  auto newAction = [this](const char* name, bool checkable) {
    auto* action = new QAction(this);
    action->setObjectName(QLatin1String(name));
    action->setCheckable(checkable);
    return action;
  };
  acInvite = newAction("acInvite", false);
  acUserList = newAction("acUserList", true);
  acChat = newAction("acChat", true);
  acAppShare = newAction("acAppShare", true);
  acDocShare = newAction("acDocShare", true);
  acWBoard = newAction("acWBoard", true);
  acVote = newAction("acVote", true);
  acFileMgr = newAction("acFileMgr", false);
  acLayout = newAction("acLayout", false);
  acDoubleScreenMode = newAction("acDoubleScreenMode", false);
  acHelp = newAction("acHelp", false);

  btnInvite = NewButton("btnInvite", acInvite, QStringLiteral("list-add-user"));
  btnUserList = NewButton("btnUserList", acUserList, QStringLiteral("system-users"));
  btnChat = NewButton("btnChat", acChat, QStringLiteral("view-conversation-balloon"));
  btnAppShare = NewButton("btnAppShare", acAppShare, QStringLiteral("user-desktop"));
  btnDocShare = NewButton("btnDocShare", acDocShare, QStringLiteral("document-share"));
  btnWBoard = NewButton("btnWBoard", acWBoard, QStringLiteral("draw-brush"));
  btnVote = NewButton("btnVote", acVote, QStringLiteral("view-list-details"));
  // This button has its own class for the transfer mark, so NewButton cannot create it. The loop
  // further down gives it the same size, focus and skin settings.
  btnFileMgr = new TConfFileMgrButton(pnlFrameClient);
  btnFileMgr->setObjectName(QStringLiteral("btnFileMgr"));
  btnFileMgr->setDefaultAction(acFileMgr);
  acFileMgr->setIcon(TIconSet::Icon(QStringLiteral("folder-cloud")));
  btnLayouts = NewButton("btnLayouts", acLayout, QStringLiteral("view-grid"));
  btnDoubleScreenMode =
      NewButton("btnDoubleScreenMode", acDoubleScreenMode, QStringLiteral("view-split-left-right"));
  for (QToolButton* button : {static_cast<QToolButton*>(btnFileMgr)}) {
    button->setAutoRaise(true);
    button->setFocusPolicy(Qt::StrongFocus);
    button->setFixedSize(kButtonWidth, kButtonHeight);
    button->setIconSize(QSize(24, 24));
    skinseam::Attach(button, QStringLiteral("CONFCHAIRTOOLBARBUTTON"));
  }

  // The help panel stands outside the button stack. Its height is fixed here, while UpdateButtons
  // and eventFilter place it at the bottom of the client panel.
  pnlHelp = new TMvsPanel(pnlFrameClient);
  pnlHelp->setObjectName(QStringLiteral("pnlHelp"));
  pnlHelp->setAttribute(Qt::WA_StyledBackground);
  skinseam::Attach(pnlHelp, QStringLiteral("CONFTOOLBARHELP"));
  pnlHelp->setFixedHeight(kHelpPanelHeight);
  auto* help = new QVBoxLayout(pnlHelp);
  help->setContentsMargins(0, 0, 0, 0);
  btnHelp = new QToolButton(pnlHelp);
  btnHelp->setObjectName(QStringLiteral("btnHelp"));
  btnHelp->setDefaultAction(acHelp);
  btnHelp->setAutoRaise(true);
  btnHelp->setFocusPolicy(Qt::StrongFocus);
  btnHelp->setFixedSize(kHelpSize, kHelpSize);
  btnHelp->setIconSize(QSize(22, 22));
  acHelp->setIcon(TIconSet::Icon(QStringLiteral("help-contents")));
  skinseam::Attach(btnHelp, QStringLiteral("TOOLBUTTON"));
  help->addWidget(btnHelp, 0, Qt::AlignCenter);

  ppDobuleScreenMode = new QMenu(this);
  ppDobuleScreenMode->setObjectName(QStringLiteral("ppDobuleScreenMode"));
  // The menu items start without text; Translate fills them in.
  pmDoubleScreenSingle = ppDobuleScreenMode->addAction(QString());
  pmDoubleScreenSingle->setObjectName(QStringLiteral("pmDoubleScreenSingle"));
  pmDoubleScreenLeft = ppDobuleScreenMode->addAction(QString());
  pmDoubleScreenLeft->setObjectName(QStringLiteral("pmDoubleScreenLeft"));
  pmDoubleScreenRight = ppDobuleScreenMode->addAction(QString());
  pmDoubleScreenRight->setObjectName(QStringLiteral("pmDoubleScreenRight"));
  for (QAction* item : {pmDoubleScreenSingle, pmDoubleScreenLeft, pmDoubleScreenRight})
    item->setCheckable(true);
  // The marks are worked out from the layout at each opening, because a click flips the clicked
  // item's own mark. Exactly one item ends up checked: single when double screen is off or there
  // is no conference, otherwise left or right by position.
  connect(ppDobuleScreenMode, &QMenu::aboutToShow, this, [this] {
    const TConf* conf = WindowCtx().Conf().CurrentConf();
    const bool on = conf != nullptr && conf->Layout().DoubleScreenMode;
    const bool left = conf != nullptr && conf->Layout().DoubleScreenPosition == dspMainAtLeft;
    pmDoubleScreenSingle->setChecked(!on);
    pmDoubleScreenLeft->setChecked(on && left);
    pmDoubleScreenRight->setChecked(on && !left);
  });
  // The position passed here has no effect, since SetDoubleScreen ignores it when switching off.
  // The side used last stays stored in the layout.
  connect(pmDoubleScreenSingle, &QAction::triggered, this, [this] { SetDoubleScreen(false, dspMainAtLeft); });
  connect(pmDoubleScreenLeft, &QAction::triggered, this, [this] { SetDoubleScreen(true, dspMainAtLeft); });
  connect(pmDoubleScreenRight, &QAction::triggered, this, [this] { SetDoubleScreen(true, dspMainAtRight); });

  // The transfer mark: the shipped picture when there is one, else the
  // icon set's turning arrows.
  const QString markFile = TPalvofn::GetLocalizedImageFile(QStringLiteral("Conf/FileTransing.png"));
  if (!markFile.isEmpty() && QFileInfo::exists(markFile)) btnFileMgr->Picture.load(markFile);
  // The picture is null both when no file was found and when the file could not be loaded, so
  // either case falls back to the icon set.
  if (btnFileMgr->Picture.isNull())
    btnFileMgr->Picture =
        TIconSet::Render(QStringLiteral("view-refresh"), QSize(kFileTransMarkSize, kFileTransMarkSize));
  tmCheckFileTrans = new TGuiTimer(this);
  tmCheckFileTrans->SetInterval(kFileTransCheckMs);
  connect(tmCheckFileTrans, &TGuiTimer::Timeout, this, &TConfToolBarFrame::CheckFileTrans);

  connect(acInvite, &QAction::triggered, this, &TConfToolBarFrame::acInviteExecute);
  connect(acUserList, &QAction::triggered, this, [this] {
    TConfObject& confObject = WindowCtx().Conf();
    TConf* conf = confObject.CurrentConf();
    if (conf == nullptr) return;
    conf->Layout().ShowUserList = !conf->Layout().ShowUserList;
    confObject.LayoutChanged(true);
    // The mark is read back from the layout after LayoutChanged, so it shows the stored value and
    // not merely the flip made by the click.
    acUserList->setChecked(conf->Layout().ShowUserList);
  });
  connect(acChat, &QAction::triggered, this, [this] {
    TConfObject& confObject = WindowCtx().Conf();
    TConf* conf = confObject.CurrentConf();
    if (conf == nullptr) return;
    conf->Layout().ShowChat = !conf->Layout().ShowChat;
    confObject.LayoutChanged(true);
    acChat->setChecked(conf->Layout().ShowChat);
  });
  connect(acAppShare, &QAction::triggered, this, &TConfToolBarFrame::acAppShareExecute);
  connect(acDocShare, &QAction::triggered, this, [this] {
    // The chooser opens after the click has finished.
    acDocShare->setChecked(true);
    // The pair of 0 and the action's address is the key that event() looks for before calling
    // SelectDocShare. Change both places together.
    TPalvofn::PostDeferred(this, 0, reinterpret_cast<intptr_t>(acDocShare));
  });
  connect(acWBoard, &QAction::triggered, this, &TConfToolBarFrame::acWBoardExecute);
  connect(acVote, &QAction::triggered, this, &TConfToolBarFrame::acVoteExecute);
  connect(acFileMgr, &QAction::triggered, this, &TConfToolBarFrame::acFileMgrExecute);
  connect(acLayout, &QAction::triggered, this, &TConfToolBarFrame::acLayoutExecute);
  connect(acDoubleScreenMode, &QAction::triggered, this, &TConfToolBarFrame::acDoubleScreenModeExecute);
  connect(acHelp, &QAction::triggered, this, [] { TPalvofn::OpenHelp(); });
  // The double screen button depends on the number of monitors, so plugging one in or out must
  // restack the buttons as well as refresh the actions.
  connect(qGuiApp, &QGuiApplication::screenAdded, this, [this] {
    UpdateButtons();
    UpdateActions();
  });
  connect(qGuiApp, &QGuiApplication::screenRemoved, this, [this] {
    UpdateButtons();
    UpdateActions();
  });

  // The help panel is not in a layout of the client panel, so the frame watches that panel's
  // resize events to keep it at the bottom.
  pnlFrameClient->installEventFilter(this);

  // Links each button to the one before it, so that Tab walks down the column. The list follows
  // the order of the stack in UpdateButtons, and a new button belongs in both.
  QWidget* previous = nullptr;
  for (QWidget* button :
       {static_cast<QWidget*>(btnInvite), static_cast<QWidget*>(btnUserList), static_cast<QWidget*>(btnChat),
        static_cast<QWidget*>(btnAppShare), static_cast<QWidget*>(btnDocShare),
        static_cast<QWidget*>(btnWBoard), static_cast<QWidget*>(btnVote), static_cast<QWidget*>(btnFileMgr),
        static_cast<QWidget*>(btnLayouts), static_cast<QWidget*>(btnDoubleScreenMode),
        static_cast<QWidget*>(btnHelp)}) {
    if (previous != nullptr) setTabOrder(previous, button);
    previous = button;
  }

  // Sets the first state directly, since no message has reached the bar yet. Without a current
  // conference the first two calls change nothing, while the share hints are still set.
  UpdateButtons();
  UpdateActions();
  SubscribeBusMsgs();
  UpdateShareHints();
}

TConfToolBarFrame::~TConfToolBarFrame() {
  WindowContext& app = WindowCtx();
  // The bar may go away only while the conference is closing; debug builds check this. Its
  // listeners are then removed so that the bus cannot call a destroyed frame.
  Q_ASSERT(app.Conf().Closing);
  app.Bus().RemoveListener(this);
  // The popup is created with a null owner, so it is deleted here. Deleting null is harmless if
  // the layout button was never used.
  delete FLayoutPopup;
}

// The default action passes its text, icon, tool tip, enabled state and mark on to the button. The
// button gets no position here; UpdateButtons stacks it.
QToolButton* TConfToolBarFrame::NewButton(const char* name, QAction* action, const QString& icon) {
  auto* button = new QToolButton(pnlFrameClient);
  button->setObjectName(QLatin1String(name));
  button->setDefaultAction(action);
  button->setAutoRaise(true);
  button->setFocusPolicy(Qt::StrongFocus);
  button->setFixedSize(kButtonWidth, kButtonHeight);
  button->setIconSize(QSize(24, 24));
  action->setIcon(TIconSet::Icon(icon));
  skinseam::Attach(button, QStringLiteral("CONFCHAIRTOOLBARBUTTON"));
  return button;
}

TConfSelectLayoutPopupForm* TConfToolBarFrame::LayoutPopup() const { return FLayoutPopup; }

// The texts must be set before the two refresh calls at the end. An action without a tool tip of
// its own derives it from its text, and UpdateButtons copies tool tips into the accessible names.
void TConfToolBarFrame::Translate() {
  acInvite->setText(QStringLiteral("邀请用户"));
  acUserList->setText(QStringLiteral("用户列表"));
  acChat->setText(QStringLiteral("信息交流"));
  acAppShare->setText(QStringLiteral("分享屏幕"));
  acDocShare->setText(QStringLiteral("文档共享"));
  acWBoard->setText(QStringLiteral("白板"));
  acVote->setText(QStringLiteral("投票"));
  acFileMgr->setText(QStringLiteral("文件共享"));
  acLayout->setText(QStringLiteral("更改布局"));
  acDoubleScreenMode->setText(QStringLiteral("双屏显示"));
  acHelp->setText(QStringLiteral("帮助"));
  pmDoubleScreenSingle->setText(QStringLiteral("单屏显示"));
  pmDoubleScreenLeft->setText(QStringLiteral("双屏显示(主界面居左)"));
  pmDoubleScreenRight->setText(QStringLiteral("双屏显示(主界面居右)"));
  TBaseConfMainFrame::Translate();
  UpdateButtons();
  UpdateShareHints();
}

// Lets a handler drop messages about another conference. With no current conference no ID matches,
// not even 0.
bool TConfToolBarFrame::IsCurrentConf(int64_t confId) const {
  const TConf* conf = WindowCtx().Conf().CurrentConf();
  return conf != nullptr && conf->ConfID == confId;
}

// The event is only observed and still goes on to the base class, so the panel handles its own
// resize as usual.
bool TConfToolBarFrame::eventFilter(QObject* watched, QEvent* event) {
  if (watched == pnlFrameClient && event->type() == QEvent::Resize)
    pnlHelp->setGeometry(0, pnlFrameClient->height() - kHelpPanelHeight, pnlFrameClient->width(),
                         kHelpPanelHeight);
  return TBaseConfMainFrame::eventFilter(watched, event);
}

bool TConfToolBarFrame::event(QEvent* event) {
  if (TWindowMessageEvent* message = TWindowMessageEvent::From(event)) {
    // Both values have to match, so other deferred messages still reach the base class.
    if (message->Message() == kWmDeferred && message->WParam() == 0 &&
        message->LParam() == reinterpret_cast<intptr_t>(acDocShare)) {
      SelectDocShare();
      return true;
    }
  }
  return TBaseConfMainFrame::event(event);
}

// ---- buttons and actions ----

void TConfToolBarFrame::UpdateButtons() {
  // Sets marks, the invite right, visibility and positions. It can be called repeatedly, because
  // every position is computed from the top again.
  WindowContext& app = WindowCtx();
  const TConf* conf = app.Conf().CurrentConf();
  const TUser* me = app.Me();
  if (conf == nullptr) return;
  btnUserList->setChecked(conf->Layout().ShowUserList);
  btnChat->setChecked(conf->Layout().ShowChat);
  // The chair may invite at all times, other members only while the conference allows it. The same
  // test is repeated in acInviteExecute before anything is sent.
  const bool canInvite = MeChair() || conf->CanInvite;
  acInvite->setEnabled(canInvite);
  const QString inviteHint = canInvite ? ResInviteUser.Text() : ResInviteUserDisabled.Text();
  acInvite->setToolTip(inviteHint);
  btnInvite->setAccessibleName(inviteHint);
  const TModules& modules = app.Modules();
  // The order here is the order on screen, and hidden buttons leave no gap. If the invite button
  // is hidden, the user list button moves to kFirstTop and the chat button to kFirstTop +
  // kButtonStep.
  const std::pair<QToolButton*, bool> stack[] = {
      {btnInvite, me != nullptr && me->BaseInfo().AccountType == 1},
      {btnUserList, true},
      {btnChat, true},
      {btnAppShare, modules.HasVideo},
      {btnDocShare, modules.HasWBoard},
      {btnWBoard, modules.HasWBoard},
      {btnVote, true},
      {btnFileMgr, true},
      {btnLayouts, true},
      {btnDoubleScreenMode, OtherMonitorExists()},
  };
  int top = kFirstTop;
  for (const auto& [button, shown] : stack) {
    button->setVisible(shown);
    if (!shown) continue;
    button->move(0, top);
    top += kButtonStep;
  }
  pnlHelp->setGeometry(0, pnlFrameClient->height() - kHelpPanelHeight, pnlFrameClient->width(),
                       kHelpPanelHeight);
  // Gives screen readers the tool tip as the button's name. The invite button is left out because
  // its name was set above together with its hint.
  for (QToolButton* button : findChildren<QToolButton*>())
    if (button != btnInvite && button->defaultAction() != nullptr)
      button->setAccessibleName(button->defaultAction()->toolTip());
}

void TConfToolBarFrame::UpdateActions() {
  WindowContext& app = WindowCtx();
  const TConf* conf = app.Conf().CurrentConf();
  if (conf == nullptr) return;
  // Layout changes need the chair and data views need a presenter, but with synchronisation off
  // each member may use both.
  const bool chairOrFree = MeChair() || SyncOff();
  const bool presenterOrFree = MePresenter() || SyncOff();
  acUserList->setChecked(conf->Layout().ShowUserList);
  acChat->setChecked(conf->Layout().ShowChat);
  acUserList->setEnabled(chairOrFree);
  acChat->setEnabled(chairOrFree);
  for (QAction* action : {acAppShare, acWBoard, acVote}) action->setEnabled(presenterOrFree);
  // The document chooser is needed by a presenter who starts a share.
  TFormOpeners* openers = InstalledFormOpeners();
  // A chooser is needed only to start a share. A presenter with DataShareID1 at 0 and no chooser
  // installed gets a disabled button; with the ID at 5 the button works, since it only shows the
  // existing document.
  const bool chooserNeeded = MePresenter() && app.Conf().DataShareID1() <= 0;
  const bool hasChooser = openers != nullptr && static_cast<bool>(openers->SelectDocShareFile);
  acDocShare->setEnabled(presenterOrFree && (!chooserNeeded || hasChooser));
  // While a data handler is running, ChooseDataOp has already marked the chosen button, so this
  // refresh leaves the marks alone.
  if (!FBusy) CheckDataOpActions();
  acLayout->setEnabled(chairOrFree);
  acDoubleScreenMode->setVisible(OtherMonitorExists());
  acDoubleScreenMode->setEnabled(OtherMonitorExists() && chairOrFree);
  acFileMgr->setEnabled(openers != nullptr && static_cast<bool>(openers->ShowConfFileMgr));
}

// Derives the four marks from the layout, so at most one is set. If the main layout shows
// something else on a single screen, none is set even though DataOpLayout still holds the last
// choice. With double screen active, that choice is marked whatever the main layout is.
void TConfToolBarFrame::CheckDataOpActions() {
  const TConf* conf = WindowCtx().Conf().CurrentConf();
  if (conf == nullptr) return;
  const TConfLayout& layout = conf->Layout();
  const bool dataArea = TPalvofn::IsDoubleScreenActive(this) || layout.MainLayout == cmleDataOp ||
                        layout.MainLayout == cmleDataOpFullScreen;
  acAppShare->setChecked(dataArea && layout.DataOpLayout == cdleAppShare);
  acDocShare->setChecked(dataArea && layout.DataOpLayout == cdleDocShare);
  acWBoard->setChecked(dataArea && layout.DataOpLayout == cdleWBoard);
  acVote->setChecked(dataArea && layout.DataOpLayout == cdleVote);
}

// A presenter sees the normal hint, because a click can start a share. Others see it only while
// something is shared: with DataShareID2 at 0 they are told that there is no white board. This
// needs no current conference.
void TConfToolBarFrame::UpdateShareHints() {
  WindowContext& app = WindowCtx();
  const bool presenter = MePresenter();
  const QString appHint =
      presenter || app.AppShare().Sharing() ? ResAppShare.Text() : ResNotHaveAppShare.Text();
  const QString docHint =
      presenter || app.Conf().DataShareID1() > 0 ? ResDocShare.Text() : ResNotHaveSharingDoc.Text();
  const QString boardHint =
      presenter || app.Conf().DataShareID2() > 0 ? ResWBoardShare.Text() : ResNotHaveSharingWBoard.Text();
  acAppShare->setToolTip(appHint);
  acDocShare->setToolTip(docHint);
  acWBoard->setToolTip(boardHint);
  btnAppShare->setAccessibleName(appHint);
  btnDocShare->setAccessibleName(docHint);
  btnWBoard->setAccessibleName(boardHint);
}

void TConfToolBarFrame::acInviteExecute() {
  WindowContext& app = WindowCtx();
  if (app.LoginState() != 1) return;
  QList<TListUser*> chosen;
  if (!TAddUsersForm::SelectUsers<TConfAddUsersForm>(window(), chosen, true, TSelUsersFrame::kFilterAnyUser,
                                                     kRegisteredAccounts, acInvite->toolTip()))
    return;
  // The picker may have been open for a while, so the conference and the right to invite are read
  // again before any command is sent.
  const TConf* conf = app.Conf().CurrentConf();
  if (conf == nullptr || !(MeChair() || conf->CanInvite)) return;
  QList<TUser*> users;
  for (TListUser* listUser : chosen) {
    auto* user = dynamic_cast<TUser*>(listUser);
    // Drops entries that are not TUser objects and people who are already members; a negative
    // index means not found. Of three chosen users with one already present, two are invited, and
    // if nobody is left no command goes out.
    if (user != nullptr && app.Conf().Members().IndexOfID(user->GetUserID()) < 0) users << user;
  }
  if (!users.isEmpty()) app.CmdSenders().Conf().InviteUsers(users);
}

// Switches the bar and the layout to one data view. The other marks are cleared by hand, as each
// action is checkable on its own.
void TConfToolBarFrame::ChooseDataOp(QAction* action, int kind) {
  for (QAction* other : {acAppShare, acDocShare, acWBoard, acVote}) other->setChecked(other == action);
  TConfObject& confObject = WindowCtx().Conf();
  TConf* conf = confObject.CurrentConf();
  if (conf == nullptr) return;
  // In double screen mode the main layout is left as it is and only the data view changes. On a
  // single screen the main area has to switch to the data view for it to be seen.
  if (!TPalvofn::IsDoubleScreenActive(this)) conf->Layout().MainLayout = cmleDataOp;
  conf->Layout().DataOpLayout = static_cast<TConfDataOpLayoutEnum>(kind);
  confObject.LayoutChanged(true);
}

void TConfToolBarFrame::acAppShareExecute() {
  WindowContext& app = WindowCtx();
  if (app.LoginState() != 1 || FBusy) {
    // The click has already flipped the mark, so a refused click must restore it from the layout.
    // Clicking the view that is already shown would otherwise leave its button unmarked.
    CheckDataOpActions();
    return;
  }
  FBusy = true;
  ChooseDataOp(acAppShare, cdleAppShare);
  TAppShareObject& share = app.AppShare();
  // The view switches for everyone, but only a presenter with no share running goes on to the
  // picker. Others just look at what is shared.
  if (MePresenter() && !share.Sharing()) {
    QIcon icon;
    int capType = 0;
    int imageIndex = 0;
    QString caption;
    uint32_t processId = 0;
    if (TAppShareSelectAppForm::Execute(window(), icon, capType, caption, processId, imageIndex) &&
        TPalvoFormfn::CheckOnline(window())) {
      // Permission and conference may have changed while the picker was open, so both are checked
      // again. A user who lost control meanwhile gets a message instead of a share.
      const TConf* conf = app.Conf().CurrentConf();
      if (MePresenter() && conf != nullptr) {
        TPalvofn::ProcessMessages();
        share.AppIcon = icon;
        share.ImageIndex = imageIndex;
        share.ProcessID = processId;
        share.AppName = caption;
        share.ScreenIndex = 0;
        app.CmdSenders().AppShare().CreateShare(gtConf, conf->ConfID, static_cast<int>(processId), 0);
      } else {
        SkinObject().ShowInfo(window(), ResNeedControlPermission.Text());
      }
    }
  }
  FBusy = false;
}

void TConfToolBarFrame::acWBoardExecute() {
  WindowContext& app = WindowCtx();
  if (app.LoginState() != 1 || FBusy) {
    CheckDataOpActions();
    return;
  }
  FBusy = true;
  ChooseDataOp(acWBoard, cdleWBoard);
  const TConf* conf = app.Conf().CurrentConf();
  // A blank board is created only when none exists and the user is a presenter. With DataShareID2
  // at 7, the click merely shows that board.
  if (conf != nullptr && app.Conf().DataShareID2() <= 0 && MePresenter())
    app.CmdSenders().WBoard().CreateBlank(gtConf, conf->ConfID, 1);
  FBusy = false;
}

void TConfToolBarFrame::acVoteExecute() {
  if (WindowCtx().LoginState() != 1 || FBusy) {
    CheckDataOpActions();
    return;
  }
  FBusy = true;
  // Voting needs no share to be created, so switching the view is the whole job.
  ChooseDataOp(acVote, cdleVote);
  FBusy = false;
}

void TConfToolBarFrame::SelectDocShare() {
  WindowContext& app = WindowCtx();
  // This runs after the click has ended, so the login or busy state may have changed since then
  // and is tested here rather than in the click handler.
  if (app.LoginState() != 1 || FBusy) {
    CheckDataOpActions();
    return;
  }
  FBusy = true;
  ChooseDataOp(acDocShare, cdleDocShare);
  TFormOpeners* openers = InstalledFormOpeners();
  // The document view is already showing by now. The chooser opens only for a presenter with no
  // document shared, and an empty opener is skipped.
  if (MePresenter() && app.Conf().DataShareID1() <= 0 && openers != nullptr && openers->SelectDocShareFile)
    openers->SelectDocShareFile(window());
  FBusy = false;
}

void TConfToolBarFrame::acFileMgrExecute() {
  TFormOpeners* openers = InstalledFormOpeners();
  if (openers == nullptr || !openers->ShowConfFileMgr) return;
  // The callback may outlive the bar, so it holds a guarded pointer, which turns null when the
  // frame is destroyed.
  QPointer<TConfToolBarFrame> self(this);
  openers->ShowConfFileMgr(window(), [self](QWidget*) {
    if (self != nullptr) self->StartFileTransAnimation();
  });
}

void TConfToolBarFrame::StartFileTransAnimation() {
  // A running timer is left alone, so repeated calls do not restart its interval. CheckFileTrans
  // stops it once the transfers are over.
  if (!tmCheckFileTrans->IsActive()) tmCheckFileTrans->Start();
}

void TConfToolBarFrame::CheckFileTrans() {
  TFormOpeners* openers = InstalledFormOpeners();
  const bool transferring =
      openers != nullptr && openers->IsConfFileTransferring && openers->IsConfFileTransferring();
  if (transferring) {
    // The first tick turns -1 into 0, which makes the mark appear upright. Later ticks add the
    // step and wrap at 360, so the angle never turns negative and hides the mark by accident.
    btnFileMgr->Tag = btnFileMgr->Tag < 0 ? 0 : (btnFileMgr->Tag + kFileTransStepDegrees) % 360;
  } else {
    // With no transfer left, or no way to ask, the animation ends itself. The update() below is
    // still needed to wipe the mark off the button.
    tmCheckFileTrans->Stop();
    btnFileMgr->Tag = -1;
  }
  btnFileMgr->update();
}

void TConfToolBarFrame::acLayoutExecute() {
  // The popup is created at first use and kept for later ones. It is resized on each opening
  // because the bar's height may have changed.
  if (FLayoutPopup == nullptr) FLayoutPopup = CreateForm<TConfSelectLayoutPopupForm>(nullptr);
  FLayoutPopup->resize(kLayoutPopupWidth, height());
  btnLayouts->setDown(true);
  connect(
      FLayoutPopup, &TBasePopupForm::ClosedPopup, btnLayouts, [this] { btnLayouts->setDown(false); },
      Qt::UniqueConnection);
  // Opens the popup at the bar's top right corner in screen coordinates. For a bar 60 wide whose
  // left edge is at x = 100, that is x = 160.
  const QPoint at = mapToGlobal(QPoint(width(), 0));
  FLayoutPopup->Popup(at.x(), at.y(), btnLayouts, screen());
}

void TConfToolBarFrame::acDoubleScreenModeExecute() {
  const QPoint at = btnDoubleScreenMode->mapToGlobal(QPoint(0, btnDoubleScreenMode->height()));
  // An installed hook takes over showing the menu; otherwise Qt's own exec runs and returns when
  // the menu closes.
  if (GuiServices().RunPopupMenu) {
    GuiServices().RunPopupMenu(ppDobuleScreenMode, at);
  } else {
    ppDobuleScreenMode->exec(at);
  }
}

void TConfToolBarFrame::SetDoubleScreen(bool on, int position) {
  TConfObject& confObject = WindowCtx().Conf();
  TConf* conf = confObject.CurrentConf();
  if (conf == nullptr) return;
  conf->Layout().DoubleScreenMode = on;
  // The position is stored only when double screen is switched on, so returning to a single screen
  // keeps the last side.
  if (on) conf->Layout().DoubleScreenPosition = static_cast<TDoubleScreenPosition>(position);
  confObject.LayoutChanged(true);
}

// ---- bus ----

void TConfToolBarFrame::SubscribeBusMsgs() {
  // Every listener is registered under this frame, which lets the destructor drop them all with
  // one RemoveListener call.
  TQMsgMonitor& bus = WindowCtx().Bus();
  bus.AddListener<TConfPermissionGrantedMsg>(this, &TConfToolBarFrame::OnPermissionGranted);
  bus.AddListener<TConfChairChangedMsg>(this, &TConfToolBarFrame::OnChairChanged);
  bus.AddListener<TUIConfBaseInfoCanInviteReportMsg>(this, &TConfToolBarFrame::OnCanInviteReport);
  bus.AddListener<TUIConfObjectPropsChangedMsg>(this, &TConfToolBarFrame::OnPropsChanged);
  bus.AddListener<TUIConfLayoutChangedMsg>(this, &TConfToolBarFrame::OnLayoutChanged);
  bus.AddListener<TUIConfDataShareChangedMsg>(this, &TConfToolBarFrame::OnDataShareChanged);
  bus.AddListener<TUIConfOpenFileMgrFormMsg>(this, &TConfToolBarFrame::OnOpenFileMgr);
  bus.AddListener<TUIConfBaseInfoSyncModeReportMsg>(this, &TConfToolBarFrame::OnSyncModeReport);
}

void TConfToolBarFrame::OnPermissionGranted(TConfPermissionGrantedMsg& msg) {
  // Messages about users who cannot be found are ignored. Any known user triggers a refresh, not
  // just the current one.
  if (WindowCtx().AllUsers().FindUser(msg.UserID) == nullptr) return;
  UpdateButtons();
  UpdateActions();
  UpdateShareHints();
}

void TConfToolBarFrame::OnChairChanged(TConfChairChangedMsg&) {
  // The share hints are not refreshed here, since they depend on the control permission and not on
  // the chair.
  UpdateButtons();
  UpdateActions();
}

void TConfToolBarFrame::OnCanInviteReport(TUIConfBaseInfoCanInviteReportMsg& msg) {
  if (!IsCurrentConf(msg.ConfID)) return;
  UpdateButtons();
  // When the right to invite is withdrawn, an open user picker is closed for everyone but the
  // chair, whose right does not depend on this setting.
  if (!msg.CanInvite && !MeChair()) CloseFormOfClass<TConfAddUsersForm>();
}

void TConfToolBarFrame::OnPropsChanged(TUIConfObjectPropsChangedMsg&) {
  UpdateButtons();
  UpdateActions();
}

void TConfToolBarFrame::OnLayoutChanged(TUIConfLayoutChangedMsg&) {
  // Called directly because UpdateActions skips the marks while FBusy is set. This way they follow
  // the layout even when a handler is in the middle of its work.
  CheckDataOpActions();
  UpdateActions();
}

void TConfToolBarFrame::OnDataShareChanged(TUIConfDataShareChangedMsg&) {
  // Starting or ending a share changes both the hints and whether the document chooser is needed,
  // so both are refreshed.
  UpdateShareHints();
  UpdateActions();
}

// Going through the button keeps to its enabled state: a click on a disabled button does nothing.
void TConfToolBarFrame::OnOpenFileMgr(TUIConfOpenFileMgrFormMsg&) { btnFileMgr->click(); }

// The synchronisation mode decides only which actions are enabled, so the buttons need no
// restacking.
void TConfToolBarFrame::OnSyncModeReport(TUIConfBaseInfoSyncModeReportMsg&) { UpdateActions(); }

}  // namespace quarv
