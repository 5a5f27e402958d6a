/*
 * Builds and drives the messenger's main window: my identity, the feature buttons, a search box,
 * tabs over exchangeable frames and a bottom bar with menus. The constructor makes the actions,
 * then the widgets and menus that use them, and only then connects signals and bus messages. User
 * data, rights and registered openers reach the widgets through the Update and Paint methods,
 * which are repeated when any of these change. Text in the search box replaces tabs and frames
 * with a result frame until it is cleared. Deferred bus messages wait in m_copies under a key that
 * WndMessage redeems.
 */
#include "quarv/IMMainFrm.h"

#include <QAction>
#include <QApplication>
#include <QFrame>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QSignalBlocker>
#include <QToolButton>
#include <QVBoxLayout>

#include "quarv/AboutFrm.h"
#include "quarv/AppInfo.h"
#include "quarv/AudioCmdSender.h"
#include "quarv/BaseIMMainFrame.h"
#include "quarv/CmdSenders.h"
#include "quarv/Conf.h"
#include "quarv/ConfMsgs.h"
#include "quarv/ConfigClasses.h"
#include "quarv/Crowd.h"
#include "quarv/Discussion.h"
#include "quarv/FormOpeners.h"
#include "quarv/GuiServices.h"
#include "quarv/GuiTimer.h"
#include "quarv/IMMainFrames.h"
#include "quarv/IMMainPlacement.h"
#include "quarv/IReminderManager.h"
#include "quarv/IconButton.h"
#include "quarv/IconSet.h"
#include "quarv/IconsForm.h"
#include "quarv/InputQueryFrm.h"
#include "quarv/MainForm.h"
#include "quarv/MyConfig.h"
#include "quarv/PalvoConsts.h"
#include "quarv/PalvoFormfn.h"
#include "quarv/PalvoUtils.h"
#include "quarv/QuarvSystem.h"
#include "quarv/QuarvTranslator.h"
#include "quarv/QuarvWinfn.h"
#include "quarv/SkinHooks.h"
#include "quarv/SkinObject.h"
#include "quarv/UIQMsgs.h"
#include "quarv/User.h"
#include "quarv/UserCardPopupFrm.h"
#include "quarv/UserCmdSender.h"
#include "quarv/UserStatusSource.h"
#include "quarv/VideoCmdSender.h"
#include "quarv/ViewLogFrm.h"
#include "quarv/WindowContext.h"

namespace quarv {

namespace {

// The avatar button's side and the inset of the picture in it.
constexpr int kAvatarSide = 116;
// Leaves 116 - 2 * 5 = 106 pixels a side for the picture.
constexpr int kAvatarInset = 5;
// The new-mail dot.
constexpr int kMailDotSize = 8;
// The feature buttons' pictures and the bottom bar's.
constexpr int kBigIconSide = 32;
constexpr int kBottomIconSide = 18;
constexpr int kTabBarHeight = 30;
constexpr int kSearchHeight = 30;
constexpr int kBottomHeight = 28;

// An empty icon name leaves the button without a picture, for buttons that get one later from
// their default action or from a Paint or Update method.
QToolButton* ToolButton(QWidget* parent, const char* name, const QString& icon, int side) {
  auto* button = new QToolButton(parent);
  button->setObjectName(QLatin1String(name));
  button->setAutoRaise(true);
  button->setFocusPolicy(Qt::StrongFocus);
  if (!icon.isEmpty()) button->setIcon(TIconSet::Icon(icon));
  button->setIconSize(QSize(side, side));
  return button;
}

// The name identifies the widget, while the section decides which part of the skin is attached to
// it.
QFrame* Panel(QWidget* parent, const char* name, const char* section) {
  auto* panel = new QFrame(parent);
  panel->setObjectName(QLatin1String(name));
  skinseam::Attach(panel, QLatin1String(section));
  return panel;
}

// Null while there is no logged-in user, so callers test it before use.
TUser* Me() { return WindowCtx().Me(); }

}  // namespace

// Set by the constructor and reset by the destructor, so it is null whenever no main window
// exists.
TIMMainForm* TIMMainForm::s_instance = nullptr;

// ---- opening ----

TIMMainForm* TIMMainForm::ShowIMMainForm(int status, bool show) {
  // The form returned by CreateForm is not needed, because the constructor has stored itself in
  // s_instance by then.
  const bool created = s_instance == nullptr;
  if (created) {
    CreateForm<TIMMainForm>(nullptr);
    // The given status counts only at creation. It replaces the icon the constructor set from my
    // user information, and later calls just show the existing window.
    s_instance->btnOnlineStatus->setIcon(IconsForm().pilMenus18X18.GetIcon(status));
    s_instance->btnOnlineStatus->setProperty("StatusIndex", status);
  }
  // Without show the caller still gets the window, but this function neither shows nor raises it.
  if (show) {
    s_instance->show();
    s_instance->raise();
  }
  return s_instance;
}

TIMMainForm* TIMMainForm::Instance() { return s_instance; }

// Can be null, and each opener in it can be unset. That is why callers test both the object and
// the member before a call.
TFormOpeners* TIMMainForm::Openers() { return GuiServices().Get<TFormOpeners>(); }

// A manual clock, when one is registered, replaces the tick count, so the quiet period can be
// stepped without real waiting.
int64_t TIMMainForm::NowMs() {
  if (TManualGuiClock* clock = GuiServices().ManualClock) return clock->NowMs();
  return WindowCtx().TickMs();
}

// ---- layout rules ----

std::vector<QRect> TIMMainForm::TabBarLayout(int width, int height, int count) {
  std::vector<QRect> rects;
  // Also keeps the divisions below from dividing by zero.
  if (count <= 0) return rects;
  // One pixel stays free between neighbouring tabs, and the remainder goes to the first tabs one
  // pixel each. Width 306 with 5 tabs leaves 302 usable: widths 61, 61, 60, 60, 60 at 0, 62, 124,
  // 185 and 246.
  const int usable = width - count + 1;
  const int base = usable / count;
  const int wider = usable % count;
  int left = 0;
  for (int i = 0; i < count; ++i) {
    int w = base + (i < wider ? 1 : 0);
    // Ties the last tab to the right edge: in the example, 306 - 246 = 60.
    if (i == count - 1) w = width - left;
    rects.emplace_back(left, 0, w, height);
    left += w + 1;
  }
  return rects;
}

std::vector<QRect> TIMMainForm::BigButtonsLayout(int width, int height, int count) {
  std::vector<QRect> rects;
  if (count <= 0) return rects;
  // Keeps 4 pixels free on each side and drops the remainder. Width 310 with 5 buttons gives 302 /
  // 5 = 60 each, from 4 to 304, and the 2 spare pixels stay empty at the right.
  const int w = (width - 8) / count;
  for (int k = 0; k < count; ++k) rects.emplace_back(4 + k * w, 0, w, height);
  return rects;
}

// ---- construction ----

TIMMainForm::TIMMainForm(QWidget* owner) : TBaseForm(owner) {
  // The reminder manager listens first: what it marks handled never
  // reaches the window.
  if (auto* reminders = GuiServices().Get<IReminderManager>()) reminders->EnsureSubscribed();
  // Set before anything is built, so Instance() already answers during construction and
  // ShowIMMainForm can rely on it afterwards.
  s_instance = this;
  setObjectName(QStringLiteral("IMMainForm"));
  TPalvoFormfn::LoadMainIcon(this);
  // Made early, since Translate, changeEvent and the bus handlers use the placement without
  // testing it.
  m_placement = new TIMMainPlacement(this);

  // The actions must exist before BuildTop, BuildBottom and BuildMenus, which place them on
  // buttons and menus. WireActions comes after all of these because it connects both the actions
  // and the buttons.
  BuildActions();
  BuildTop();
  BuildSearch();
  BuildTabs();
  pnlMainFrames = Panel(this, "pnlMainFrames", "WHITEPANEL");
  auto* framesLayout = new QVBoxLayout(pnlMainFrames);
  framesLayout->setContentsMargins(0, 0, 0, 0);
  BuildBottom();
  BuildMenus();
  WireActions();

  // Only the frames panel has a stretch, so it takes all spare height. ApplySearch later casts
  // this layout back to QVBoxLayout, so its type must stay the same.
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  layout->addWidget(pnlTop);
  layout->addWidget(pnlSearch);
  layout->addWidget(pnlFrameButtons);
  layout->addWidget(pnlMainFrames, 1);
  layout->addWidget(pnlBottom);

  // The handlers write to labels, buttons and the placement without testing them, so subscribing
  // must wait until these are built.
  SubscribeBusMsgs();

  // The frames, hidden until their tab is selected.
  m_frames.resize(kTabCount);
  for (int i = 0; i < kTabCount; ++i) Frame(i);
  // Must be set before SelectFrame: that calls UpdateActions, which keeps several feature buttons
  // and actions disabled until the flag is true.
  m_framesCreated = true;
  SelectFrame(0);

  setMinimumSize(kMinWidth, kMinHeight);
  m_placement->ApplyAtCreation();
  UpdateTitle();

  WindowContext& app = WindowCtx();
  UpdateNickname();
  UpdateStatusHint();
  app.CmdSenders().Audio().EnumDevices();
  app.CmdSenders().Video().EnumDevices(this);
  // Render type 1 is chosen with more than one screen, otherwise 0.
  app.CmdSenders().Video().SetDefaultRenderType(QGuiApplication::screens().size() > 1 ? 1 : 0);

  edtSign->setMaxLength(kMaxSignLength);
  TPalvoFormfn::SetUpdateCheck(AppInfo().CheckUpdateType == cutAutoUpdate ? 1 : 0);
  formfn::SetBold(lblNickname);
  if (TMyConfig* config = CurrentMyConfig()) config->EmailDetectInfo().ApplyDetect();
  // Records the right as it stands now. If it arrives only later, OnUserBaseInfoChanged sees the
  // change from false to true and applies the detection again.
  m_emailDetectAllowed = Me() != nullptr && Me()->PermissionInfo().CanEmailDetect;
  // Needs the frames and tabs, because losing the conference right can switch to the first tab.
  UpdateBigButtons();
  UpdateSignButton();
}

TIMMainForm::~TIMMainForm() {
  // Clears the pointer only if it still means this window, so destroying an older one does not
  // drop a newer one.
  if (s_instance == this) s_instance = nullptr;
}

// The window owns the action. It has no text until Translate gives it one.
QAction* TIMMainForm::NewAction(const char* name) {
  auto* action = new QAction(this);
  action->setObjectName(QLatin1String(name));
  return action;
}

void TIMMainForm::BuildActions() {
  acSearchUser = NewAction("acSearchUser");
  acMediaSettings = NewAction("acMediaSettings");
  acAddUserStatusInfo = NewAction("acAddUserStatusInfo");
  acUserStatusInfoMgr = NewAction("acUserStatusInfoMgr");
  acMyPersonalInfo = NewAction("acMyPersonalInfo");
  acChangeAvatar = NewAction("acChangeAvatar");
  acSystemOptions = NewAction("acSystemOptions");
  acSysOpBasic = NewAction("acSysOpBasic");
  acSysOpStatus = NewAction("acSysOpStatus");
  acSysOpChat = NewAction("acSysOpChat");
  acSysOpSecure = NewAction("acSysOpSecure");
  acDisableAllSounds = NewAction("acDisableAllSounds");
  // The click flips the tick, but the tick is not the setting: the handler toggles the stored
  // value and PrepareMenus sets the tick from it before the menu opens.
  acDisableAllSounds->setCheckable(true);
  acDisableTrayIconFlash = NewAction("acDisableTrayIconFlash");
  acDisableTrayIconFlash->setCheckable(true);
  acChangePassword = NewAction("acChangePassword");
  acHomepage = NewAction("acHomepage");
  acMsgMgr = NewAction("acMsgMgr");
  acVodMgr = NewAction("acVodMgr");
  acExportHistory = NewAction("acExportHistory");
  acImportHistory = NewAction("acImportHistory");
  acIPCamera = NewAction("acIPCamera");
  acGroupSendFileMgr = NewAction("acGroupSendFileMgr");
  acHelpTopic = NewAction("acHelpTopic");
  acHelpAbout = NewAction("acHelpAbout");
  acChangeSkin = NewAction("acChangeSkin");
  acLog = NewAction("acLog");
  acLogout = NewAction("acLogout");
  acExitApp = NewAction("acExitApp");
  // A test aid: nothing makes it visible.
  mmPhoneSipCreateVideoCall = NewAction("mmPhoneSipCreateVideoCall");
  mmPhoneSipCreateVideoCall->setVisible(false);
  // Bottom bar buttons made without a picture show these icons through their default action, so an
  // icon is set once for both menu and button.
  acSearchUser->setIcon(TIconSet::Icon(QStringLiteral("zoom-in")));
  acMediaSettings->setIcon(TIconSet::Icon(QStringLiteral("audio-headset")));
  acMsgMgr->setIcon(TIconSet::Icon(QStringLiteral("dialog-messages")));
  acVodMgr->setIcon(TIconSet::Icon(QStringLiteral("video-television")));
  acIPCamera->setIcon(TIconSet::Icon(QStringLiteral("view-preview")));
  acSystemOptions->setIcon(TIconSet::Icon(QStringLiteral("configure")));
  acExitApp->setIcon(TIconSet::Icon(QStringLiteral("application-exit")));
  acLogout->setIcon(TIconSet::Icon(QStringLiteral("system-log-out")));
  acChangeSkin->setIcon(TIconSet::Icon(QStringLiteral("draw-brush")));
}

void TIMMainForm::BuildTop() {
  pnlTop = Panel(this, "pnlTop", "IMMAINTOPPANEL");
  btnTitleChangeSkin = ToolButton(pnlTop, "btnTitleChangeSkin", QStringLiteral("draw-brush"), 16);
  btnTitleChangeSkin->setDefaultAction(acChangeSkin);
  btnTitleChangeSkin->setToolButtonStyle(Qt::ToolButtonIconOnly);

  btnAvatar = ToolButton(pnlTop, "btnAvatar", QString(), kAvatarSide - 2 * kAvatarInset);
  skinseam::Attach(btnAvatar, QStringLiteral("AVATARBUTTON"));
  // These sizes replace the icon size passed to ToolButton. PaintAvatar still draws 116 pixels a
  // side, which the icon scales down to 64.
  btnAvatar->setFixedSize(72, 72);
  btnAvatar->setIconSize(QSize(64, 64));
  lblNickname = new QLabel(pnlTop);
  lblNickname->setObjectName(QStringLiteral("lblNickname"));
  btnOnlineStatus = ToolButton(pnlTop, "btnOnlineStatus", QString(), 18);
  // Stands in until UpdateStatusHint or ShowIMMainForm sets the icon of the real status.
  btnOnlineStatus->setIcon(IconsForm().pilMenus18X18.GetIcon(usOnline));
  btnOnlineStatus->setArrowType(Qt::NoArrow);
  // No menu is attached to the button. Its click goes to PopupStatusMenu, so the menu opens
  // through RunPopup like the others.
  btnOnlineStatus->setPopupMode(QToolButton::DelayedPopup);
  btnSign = new QPushButton(pnlTop);
  btnSign->setObjectName(QStringLiteral("btnSign"));
  btnSign->setFlat(true);
  btnSign->setAutoDefault(false);
  // The button must follow the window's width and not its text; UpdateSignButton shortens the text
  // to fit.
  btnSign->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  skinseam::Attach(btnSign, QStringLiteral("IMMAINSIGNBTN"));
  edtSign = new QLineEdit(pnlTop);
  edtSign->setObjectName(QStringLiteral("edtSign"));
  // Editor and button share one row and only one of them is shown. BeginSignEdit, CommitSign and
  // CancelSign swap them.
  edtSign->hide();
  edtSign->installEventFilter(this);
  btnSign->installEventFilter(this);
  btnAvatar->installEventFilter(this);

  pnlBigButtons = new QFrame(pnlTop);
  pnlBigButtons->setObjectName(QStringLiteral("pnlBigButtons"));
  // The panel has no layout to ask for a height, so it is given here. LayoutBigButtons places the
  // buttons whenever the filter sees the panel resized.
  pnlBigButtons->setMinimumHeight(56);
  pnlBigButtons->installEventFilter(this);
  btnCreateConf = ToolButton(pnlBigButtons, "btnCreateConf", QStringLiteral("system-users"), kBigIconSide);
  btnPhone = ToolButton(pnlBigButtons, "btnPhone", QStringLiteral("call-start"), kBigIconSide);
  btnSMS = ToolButton(pnlBigButtons, "btnSMS", QStringLiteral("mail-message-new"), kBigIconSide);
  btnEmail = ToolButton(pnlBigButtons, "btnEmail", QStringLiteral("mail-unread"), kBigIconSide);
  btnFileCab = ToolButton(pnlBigButtons, "btnFileCab", QStringLiteral("folder-cloud"), kBigIconSide);
  btnEmail->installEventFilter(this);

  auto* strip = new QHBoxLayout;
  strip->setContentsMargins(0, 0, 0, 0);
  strip->addStretch(1);
  strip->addWidget(btnTitleChangeSkin);
  auto* nameRow = new QHBoxLayout;
  nameRow->setContentsMargins(0, 0, 0, 0);
  nameRow->setSpacing(4);
  nameRow->addWidget(btnOnlineStatus);
  nameRow->addWidget(lblNickname, 1);
  auto* signRow = new QHBoxLayout;
  signRow->setContentsMargins(0, 0, 0, 0);
  signRow->addWidget(btnSign, 1);
  // Both may take the full row, since one of them is hidden.
  signRow->addWidget(edtSign, 1);
  auto* me = new QVBoxLayout;
  me->setContentsMargins(0, 0, 0, 0);
  me->setSpacing(2);
  me->addLayout(nameRow);
  me->addLayout(signRow);
  me->addStretch(1);
  auto* identity = new QHBoxLayout;
  identity->setContentsMargins(8, 0, 8, 4);
  identity->setSpacing(8);
  identity->addWidget(btnAvatar, 0, Qt::AlignTop);
  identity->addLayout(me, 1);
  auto* top = new QVBoxLayout(pnlTop);
  top->setContentsMargins(0, 0, 0, 2);
  top->setSpacing(2);
  top->addLayout(strip);
  top->addLayout(identity);
  top->addWidget(pnlBigButtons);
  // Watched for two reasons: a resize limits the nickname's width, and a press on the empty area
  // ends the editing of the signature.
  pnlTop->installEventFilter(this);
}

void TIMMainForm::BuildSearch() {
  pnlSearch = Panel(this, "pnlSearch", "IMMAINSEARCH");
  pnlSearch->setFixedHeight(kSearchHeight);
  edtSearch = new QLineEdit(pnlSearch);
  edtSearch->setObjectName(QStringLiteral("edtSearch"));
  edtSearch->setFrame(false);
  edtSearch->setTextMargins(0, 0, 0, 0);
  edtSearch->installEventFilter(this);
  btnClear = ToolButton(pnlSearch, "btnClear", QStringLiteral("edit-delete"), 16);
  skinseam::Attach(btnClear, QStringLiteral("IMMAINSEARCHCLEARBTN"));
  btnClear->setToolButtonStyle(Qt::ToolButtonIconOnly);
  btnClear->hide();
  auto* row = new QHBoxLayout(pnlSearch);
  row->setContentsMargins(6, 3, 6, 3);
  row->setSpacing(2);
  row->addWidget(edtSearch, 1);
  row->addWidget(btnClear);
  pnlSearch->installEventFilter(this);
  // Each change of the text filters at once. Clearing the box goes the same way, which is how the
  // search is closed.
  connect(edtSearch, &QLineEdit::textChanged, this, &TIMMainForm::ApplySearch);
  connect(edtSearch, &QLineEdit::returnPressed, this, &TIMMainForm::ApplySearch);
  connect(btnClear, &QToolButton::clicked, this, [this] {
    // Clearing emits textChanged, so ApplySearch closes the results and hides this button. The
    // focus then has to be put back into the box.
    edtSearch->clear();
    edtSearch->setFocus();
  });
}

void TIMMainForm::BuildTabs() {
  pnlFrameButtons = Panel(this, "pnlFrameButtons", "IMMAINFRAMESPANEL");
  pnlFrameButtons->setFixedHeight(kTabBarHeight);
  pnlFrameButtons->installEventFilter(this);
  // The position is the tab's number everywhere: in TIMMainTab, in the registry's Tabs, in the
  // icon lists and in Translate's tabTexts. A new order must be made in all of them.
  static const char* const kNames[kTabCount] = {"btnFriendsTab", "btnOrganizationTab",
                                                "btnCrowdDiscussionTab", "btnConfTab", "btnRecentTab"};
  for (int i = 0; i < kTabCount; ++i) {
    auto* button = new TIconButton(pnlFrameButtons);
    button->setObjectName(QLatin1String(kNames[i]));
    // SelectFrame compares this number with the selected index to decide which button is down.
    button->setProperty("Tag", i);
    button->SetSkinSection(QStringLiteral("IMMainFramesButton"));
    button->setIcon(IconsForm().pilIMFrameTabsUp.GetIcon(i));
    button->setIconSize(QSize(23, 23));
    button->setFocusPolicy(Qt::StrongFocus);
    // The view-menu arrow is the button's sub-button, shown while hovered.
    button->SetCloseButtonMode(2);
    button->SetCloseButtonWidth(kArrowWidth);
    button->SetCloseButtonHeight(kArrowHeight);
    connect(button, &QPushButton::clicked, this, [this, i] { SelectFrame(i); });
    // The arrow opens the frame's view menu without selecting the tab.
    connect(button, &TIconButton::CloseButtonClick, this, [this, i] { ShowTabArrowMenu(i); });
    TabButtons.push_back(button);
  }
  // The conference tab exists only with the conference module.
  TabButtons[static_cast<int>(TIMMainTab::Conferences)]->setVisible(WindowCtx().Modules().HasConf);
}

void TIMMainForm::BuildBottom() {
  pnlBottom = Panel(this, "pnlBottom", "STATUSBAR");
  pnlBottom->setFixedHeight(kBottomHeight);
  pnlBottom->installEventFilter(this);
  btnMain = ToolButton(pnlBottom, "btnMain", QStringLiteral("application-menu"), kBottomIconSide);
  btnMediaSettings = ToolButton(pnlBottom, "btnMediaSettings", QString(), kBottomIconSide);
  // With a default action the button takes over the action's icon, text and enabled state.
  // UpdateActions therefore only has to switch the action, and the bottom bar follows.
  btnMediaSettings->setDefaultAction(acMediaSettings);
  btnSearch = ToolButton(pnlBottom, "btnSearch", QString(), kBottomIconSide);
  btnSearch->setDefaultAction(acSearchUser);
  btnMsgMgr = ToolButton(pnlBottom, "btnMsgMgr", QString(), kBottomIconSide);
  btnMsgMgr->setDefaultAction(acMsgMgr);
  btnConfVideos = ToolButton(pnlBottom, "btnConfVideos", QString(), kBottomIconSide);
  btnConfVideos->setDefaultAction(acVodMgr);
  btnIPCamera = ToolButton(pnlBottom, "btnIPCamera", QString(), kBottomIconSide);
  btnIPCamera->setDefaultAction(acIPCamera);
  for (QToolButton* button : {btnMain, btnMediaSettings, btnSearch, btnMsgMgr, btnConfVideos, btnIPCamera})
    button->setToolButtonStyle(Qt::ToolButtonIconOnly);
  sStatusBar2 = new QLabel(pnlBottom);
  sStatusBar2->setObjectName(QStringLiteral("sStatusBar2"));
  sStatusBar2->installEventFilter(this);
  auto* row = new QHBoxLayout(pnlBottom);
  row->setContentsMargins(4, 0, 4, 0);
  row->setSpacing(2);
  for (QToolButton* button : {btnMain, btnMediaSettings, btnSearch, btnMsgMgr, btnConfVideos, btnIPCamera})
    row->addWidget(button);
  row->addWidget(sStatusBar2, 1);
  // The one bottom bar button without an action, so its click is connected here and Translate sets
  // its hint.
  connect(btnMain, &QToolButton::clicked, this, &TIMMainForm::PopupMainMenu);
}

void TIMMainForm::BuildMenus() {
  ppStatus = new QMenu(this);
  ppStatus->setObjectName(QStringLiteral("ppStatus"));
  ppStatus->addAction(acAddUserStatusInfo);
  ppStatus->addAction(acUserStatusInfoMgr);
  ppStatus->addSeparator();
  ppStatus->addAction(acDisableAllSounds);
  ppStatus->addAction(acDisableTrayIconFlash);
  ppStatus->addSeparator();
  ppStatus->addAction(acMyPersonalInfo);
  ppStatus->addAction(acSystemOptions);

  ppAvatar = new QMenu(this);
  ppAvatar->setObjectName(QStringLiteral("ppAvatar"));
  ppAvatar->addAction(acMyPersonalInfo);
  ppAvatar->addAction(acChangeAvatar);
  ppAvatar->addAction(acSystemOptions);

  ppMain = new QMenu(this);
  ppMain->setObjectName(QStringLiteral("ppMain"));
  ppMain->addAction(acMsgMgr);
  ppMain->addSeparator();
  // Created without a title; Translate sets it, as it does for the help submenu.
  mmSystemOptions = ppMain->addMenu(QString());
  mmSystemOptions->setObjectName(QStringLiteral("mmSystemOptions"));
  mmSystemOptions->addAction(acMyPersonalInfo);
  mmSystemOptions->addSeparator();
  mmSystemOptions->addAction(acSysOpBasic);
  mmSystemOptions->addAction(acSysOpStatus);
  mmSystemOptions->addAction(acSysOpChat);
  mmSystemOptions->addAction(acSysOpSecure);
  ppMain->addSeparator();
  ppMain->addAction(acExportHistory);
  ppMain->addAction(acImportHistory);
  ppMain->addSeparator();
  ppMain->addAction(acGroupSendFileMgr);
  ppMain->addSeparator();
  ppMain->addAction(acHomepage);
  ppMain->addSeparator();
  mmHelp = ppMain->addMenu(QString());
  mmHelp->setObjectName(QStringLiteral("mmHelp"));
  mmHelp->addAction(acHelpTopic);
  mmHelp->addSeparator();
  mmHelp->addAction(acHelpAbout);
  ppMain->addSeparator();
  ppMain->addAction(acChangePassword);
  ppMain->addAction(acLog);
  ppMain->addSeparator();
  ppMain->addAction(acLogout);
  ppMain->addSeparator();
  ppMain->addAction(acExitApp);
  ppMain->addAction(mmPhoneSipCreateVideoCall);
  // Ticks and enabled states are brought up to date just before a menu appears. The submenus need
  // no connection of their own, because ppMain opens before them.
  for (QMenu* menu : {ppStatus, ppAvatar, ppMain})
    connect(menu, &QMenu::aboutToShow, this, &TIMMainForm::PrepareMenus);
}

void TIMMainForm::WireActions() {
  // Makes one handler for each page. The opener is looked up when the action is triggered, so one
  // registered after the window was built is found too.
  const auto options = [this](TSysOptionsPage page) {
    return [this, page] {
      if (TFormOpeners* openers = Openers(); openers != nullptr && openers->ShowSystemOptions)
        openers->ShowSystemOptions(this, page);
    };
  };
  connect(acSystemOptions, &QAction::triggered, this, options(TSysOptionsPage::First));
  connect(acSysOpBasic, &QAction::triggered, this, options(TSysOptionsPage::Basic));
  connect(acSysOpStatus, &QAction::triggered, this, options(TSysOptionsPage::Status));
  // Managing status texts opens the same page as the status settings.
  connect(acUserStatusInfoMgr, &QAction::triggered, this, options(TSysOptionsPage::Status));
  connect(acSysOpChat, &QAction::triggered, this, options(TSysOptionsPage::Chat));
  connect(acSysOpSecure, &QAction::triggered, this, options(TSysOptionsPage::Secure));
  connect(acSearchUser, &QAction::triggered, this, &TIMMainForm::acSearchUserExecute);
  connect(acMediaSettings, &QAction::triggered, this, &TIMMainForm::acMediaSettingsExecute);
  connect(acAddUserStatusInfo, &QAction::triggered, this, &TIMMainForm::acAddUserStatusInfoExecute);
  connect(acMyPersonalInfo, &QAction::triggered, this, [] {
    if (TFormOpeners* openers = Openers(); openers != nullptr && openers->ShowUserInfo && Me() != nullptr)
      openers->ShowUserInfo(Me());
  });
  connect(acChangeAvatar, &QAction::triggered, this, [this] {
    if (TFormOpeners* openers = Openers(); openers != nullptr && openers->ShowAvatarDialog)
      openers->ShowAvatarDialog(this);
  });
  connect(acChangeSkin, &QAction::triggered, this, [this] {
    if (TFormOpeners* openers = Openers(); openers != nullptr && openers->ShowSkinManager)
      openers->ShowSkinManager(this);
  });
  connect(acDisableAllSounds, &QAction::triggered, this, [this] {
    WindowContext& app = WindowCtx();
    // Flips the stored setting and ignores the action's own tick. The status hint names the sound
    // setting, so it is rebuilt afterwards.
    app.SetDisableAllSounds(!app.DisableAllSounds());
    if (TMyConfig* config = CurrentMyConfig()) config->Save();
    UpdateStatusHint();
  });
  connect(acDisableTrayIconFlash, &QAction::triggered, this, [this] {
    WindowContext& app = WindowCtx();
    // The same path as for the sounds. The setting also decides between the flash texts in the
    // status hint.
    app.SetDisableTrayIconFlash(!app.DisableTrayIconFlash());
    if (TMyConfig* config = CurrentMyConfig()) config->Save();
    UpdateStatusHint();
  });
  connect(acChangePassword, &QAction::triggered, this, [this] { TPalvofn::OpenChangePasswordPage(this); });
  connect(acMsgMgr, &QAction::triggered, this, [this] {
    if (TFormOpeners* openers = Openers(); openers != nullptr && openers->ShowMsgMgr)
      openers->ShowMsgMgr(screen());
  });
  connect(acVodMgr, &QAction::triggered, this, &TIMMainForm::acVodMgrExecute);
  connect(acExportHistory, &QAction::triggered, this, [this] {
    if (TFormOpeners* openers = Openers(); openers != nullptr && openers->ExportHistory)
      openers->ExportHistory(this);
  });
  connect(acImportHistory, &QAction::triggered, this, [this] {
    if (TFormOpeners* openers = Openers(); openers != nullptr && openers->ImportHistory)
      openers->ImportHistory(this);
  });
  connect(acIPCamera, &QAction::triggered, this, [this] {
    if (TFormOpeners* openers = Openers(); openers != nullptr && openers->ShowIPCamera)
      openers->ShowIPCamera(this);
  });
  connect(acGroupSendFileMgr, &QAction::triggered, this, [] {
    if (TFormOpeners* openers = Openers(); openers != nullptr && openers->ShowGroupSendFileMgr)
      openers->ShowGroupSendFileMgr();
  });
  connect(acHelpAbout, &QAction::triggered, this, [this] { TAboutForm::Execute(this); });
  connect(acLog, &QAction::triggered, this, &TIMMainForm::ShowLog);
  connect(acLogout, &QAction::triggered, this, &TIMMainForm::acLogoutExecute);
  // Stops the program without asking, whereas logging out asks first and then restarts it.
  connect(acExitApp, &QAction::triggered, this, [] { WindowCtx().Program().Stop(); });
  connect(mmPhoneSipCreateVideoCall, &QAction::triggered, this, &TIMMainForm::mmPhoneSipCreateVideoCallClick);

  connect(btnCreateConf, &QToolButton::clicked, this, &TIMMainForm::btnCreateConfClick);
  connect(btnPhone, &QToolButton::clicked, this, &TIMMainForm::btnPhoneClick);
  connect(btnSMS, &QToolButton::clicked, this, &TIMMainForm::btnSMSClick);
  connect(btnEmail, &QToolButton::clicked, this, &TIMMainForm::btnEmailClick);
  connect(btnFileCab, &QToolButton::clicked, this, &TIMMainForm::btnFileCabClick);
  connect(btnOnlineStatus, &QToolButton::clicked, this, &TIMMainForm::PopupStatusMenu);
  connect(btnAvatar, &QToolButton::clicked, this, &TIMMainForm::btnAvatarClick);
  // The policy makes a right click emit customContextMenuRequested for the avatar menu. A left
  // click opens my information instead.
  btnAvatar->setContextMenuPolicy(Qt::CustomContextMenu);
  connect(btnAvatar, &QWidget::customContextMenuRequested, this, [this] { PopupAvatarMenu(); });
  connect(btnSign, &QPushButton::clicked, this, &TIMMainForm::BeginSignEdit);
}

// ---- texts ----

void TIMMainForm::Translate() {
  // The source texts are put back before the base class translates, so each run starts from the
  // same text whatever language was shown before.
  btnCreateConf->setText(QStringLiteral("创建会议"));
  btnPhone->setText(QStringLiteral("拨打电话"));
  btnSMS->setText(QStringLiteral("发送短信"));
  btnEmail->setText(QStringLiteral("查看邮件"));
  btnFileCab->setText(QStringLiteral("文件柜"));
  btnClear->setText(QStringLiteral("清空"));
  btnMain->setText(QStringLiteral("主菜单"));
  acSearchUser->setText(QStringLiteral("查找"));
  acMediaSettings->setText(QStringLiteral("音视频设置"));
  acAddUserStatusInfo->setText(QStringLiteral("添加状态信息"));
  acUserStatusInfoMgr->setText(QStringLiteral("状态信息管理..."));
  acMyPersonalInfo->setText(QStringLiteral("我的资料..."));
  acChangeAvatar->setText(QStringLiteral("修改头像..."));
  acSystemOptions->setText(QStringLiteral("系统设置"));
  acSysOpBasic->setText(QStringLiteral("基本设置"));
  acSysOpStatus->setText(QStringLiteral("状态和提醒"));
  acSysOpChat->setText(QStringLiteral("好友和聊天"));
  acSysOpSecure->setText(QStringLiteral("安全设置"));
  acDisableAllSounds->setText(QStringLiteral("关闭所有声音"));
  acDisableTrayIconFlash->setText(QStringLiteral("关闭任务栏头像闪动"));
  acChangePassword->setText(QStringLiteral("修改密码"));
  acHomepage->setText(QStringLiteral("个人中心"));
  acMsgMgr->setText(QStringLiteral("消息管理器"));
  acVodMgr->setText(QStringLiteral("视频点播管理..."));
  acExportHistory->setText(QStringLiteral("导出历史记录..."));
  acImportHistory->setText(QStringLiteral("导入历史记录..."));
  acIPCamera->setText(QStringLiteral("视频监控"));
  acGroupSendFileMgr->setText(QStringLiteral("部门中发送文件管理"));
  acHelpTopic->setText(QStringLiteral("帮助"));
  acHelpAbout->setText(QStringLiteral("关于..."));
  acChangeSkin->setText(QStringLiteral("更改外观"));
  acLog->setText(QStringLiteral("日志"));
  acLogout->setText(QStringLiteral("注销登录"));
  acExitApp->setText(QStringLiteral("退出"));
  mmPhoneSipCreateVideoCall->setText(QStringLiteral("Sip Test Create Video Call"));
  mmSystemOptions->setTitle(QStringLiteral("系统设置..."));
  mmHelp->setTitle(QStringLiteral("帮助"));
  // User data and texts made from it are not the language file's.
  lblNickname->clear();
  lblNickname->setToolTip(QString());
  btnSign->setText(QString());
  btnSign->setToolTip(QString());
  btnOnlineStatus->setToolTip(QString());
  btnOnlineStatus->setAccessibleName(QString());
  setWindowTitle(QString());

  // Everything below depends on this call: hints are copied from translated captions, and the
  // cleared user texts are filled in again.
  TBaseForm::Translate();
  // The placement's texts (the hot-key conflict) follow the window's language.
  Translator().TranslateForm(m_placement);

  // Caption and hint are the same text on the feature buttons.
  for (QToolButton* button : {btnCreateConf, btnPhone, btnSMS, btnEmail, btnFileCab}) {
    // The copy has to follow the translation, or the hint would keep the source text.
    button->setToolTip(button->text());
    button->setAccessibleName(button->text());
  }
  btnMain->setToolTip(btnMain->text());
  btnMain->setAccessibleName(btnMain->text());
  btnClear->setToolTip(btnClear->text());
  acChangeSkin->setText(ResChangeLook.Text());
  // The button follows its default action, so its own hint is set after the action's text has
  // changed.
  btnTitleChangeSkin->setToolTip(ResChangeLook.Text());
  btnTitleChangeSkin->setAccessibleName(ResChangeLook.Text());
  edtSearch->setPlaceholderText(AppStr().FilterPlaceHolderText);
  edtSearch->setAccessibleName(AppStr().FilterPlaceHolderText);
  edtSign->setAccessibleName(ResEditSignHint.Text());
  btnSign->setAccessibleName(ResEditSignHint.Text());
  btnAvatar->setAccessibleName(acMyPersonalInfo->text());
  // Listed in the order of the tab numbers, matching the names in BuildTabs.
  const TPublishedText* tabTexts[kTabCount] = {&ResContactTab, &ResPubGroupTab, &ResCrowdDiscussionTab,
                                               &ResConfTab, &ResRecentTab};
  for (int i = 0; i < kTabCount; ++i) {
    TabButtons[i]->setToolTip(tabTexts[i]->Text());
    TabButtons[i]->setAccessibleName(tabTexts[i]->Text());
  }
  // Refills the label, hints and title that were emptied above to keep them out of the
  // translation.
  UpdateNickname();
  UpdateSignButton();
  UpdateStatusHint();
  UpdateTitle();
}

void TIMMainForm::UpdateTitle() {
  const TUser* me = Me();
  // User 42 gives "42 - " followed by the application title. Without a user the title stands
  // alone.
  setWindowTitle(me != nullptr ? QStringLiteral("%1 - %2").arg(me->GetUserID()).arg(AppStr().AppTitle)
                               : AppStr().AppTitle);
}

// ---- tabs and frames ----

TBaseIMMainFrame* TIMMainForm::Frame(int index) {
  // An index out of range gives null. Within range, the frame is made on first use and kept; the
  // vector must already hold kTabCount entries.
  if (index < 0 || index >= kTabCount) return nullptr;
  if (m_frames[index] == nullptr) {
    const TIMMainFrames* registry = GuiServices().Get<TIMMainFrames>();
    // Without a registry an empty factory is passed, so the tab still gets the plain frame from
    // CreateIMMainFrame.
    TBaseIMMainFrame* frame = CreateIMMainFrame(
        registry != nullptr ? registry->Tabs[index] : TIMMainFrames::TFactory(), pnlMainFrames);
    frame->hide();
    // A frame outside the layout has no size of its own until SelectFrame adds it.
    frame->setGeometry(0, 0, 0, 0);
    m_frames[index] = frame;
  }
  return m_frames[index];
}

// Only the selected frame stays in the layout; the others are taken out and hidden, so they claim
// no space. With an index out of range no frame is shown and no tab is down.
void TIMMainForm::SelectFrame(int index) {
  m_currentTab = index;
  TBaseIMMainFrame* selected = Frame(index);
  for (const auto& frame : m_frames) {
    if (frame == nullptr || frame == selected) continue;
    pnlMainFrames->layout()->removeWidget(frame);
    frame->hide();
  }
  if (selected != nullptr) {
    pnlMainFrames->layout()->addWidget(selected);
    selected->show();
  }
  for (int i = 0; i < kTabCount; ++i) {
    TIconButton* button = TabButtons[i];
    const bool down = button->property("Tag").toInt() == index;
    // Set for every tab on each call, so clicking the tab that is already selected leaves it down.
    button->SetDown(down);
    button->setIcon(down ? IconsForm().pilIMFrameTabsDown.GetIcon(i)
                         : IconsForm().pilIMFrameTabsUp.GetIcon(i));
  }
  // A newly shown frame may change what is pending, and the constructor relies on this call for
  // the first marks.
  UpdateFrameMarks();
  UpdateActions();
}

void TIMMainForm::UpdateFrameMarks() {
  for (int i = 0; i < kTabCount; ++i) {
    // Only the contacts, organisation and group tabs carry a mark.
    const bool marks = i <= static_cast<int>(TIMMainTab::CrowdDiscussion);
    // Reads the vector directly. Frame(i) would create a missing frame just to ask it for a
    // reminder.
    TBaseIMMainFrame* frame = m_frames.size() > static_cast<size_t>(i) ? m_frames[i].data() : nullptr;
    TabButtons[i]->SetMarked(marks && frame != nullptr && frame->HasPendingReminder());
  }
}

void TIMMainForm::LayoutTabButtons() {
  // Hidden tabs are left out, so the rest share the full width without a gap. isHidden is asked
  // rather than isVisible because, before the window is shown, no button is visible.
  std::vector<TIconButton*> visible;
  for (TIconButton* button : TabButtons)
    if (!button->isHidden()) visible.push_back(button);
  const auto rects =
      TabBarLayout(pnlFrameButtons->width(), pnlFrameButtons->height(), static_cast<int>(visible.size()));
  for (size_t i = 0; i < rects.size(); ++i) visible[i]->setGeometry(rects[i]);
}

void TIMMainForm::LayoutBigButtons() {
  std::vector<QToolButton*> visible;
  for (QToolButton* button : {btnCreateConf, btnPhone, btnSMS, btnEmail, btnFileCab})
    if (!button->isHidden()) visible.push_back(button);
  const int count = static_cast<int>(visible.size());
  const auto rects = BigButtonsLayout(pnlBigButtons->width(), pnlBigButtons->height(), count);
  // The number of shown buttons decides whether captions fit; without them the buttons show
  // pictures only, and the hint carries the same text.
  const bool captions = BigButtonsShowCaptions(count);
  for (size_t i = 0; i < rects.size(); ++i) {
    visible[i]->setGeometry(rects[i]);
    visible[i]->setToolButtonStyle(captions ? Qt::ToolButtonTextBesideIcon : Qt::ToolButtonIconOnly);
  }
}

void TIMMainForm::UpdateBigButtons() {
  // Holds back painting while buttons appear, vanish and move, so no half-finished arrangement is
  // seen. It must be switched on again before the end, so an early return must not be added in
  // between.
  setUpdatesEnabled(false);
  const WindowContext& app = WindowCtx();
  const TUser* me = Me();
  // Reads one right by pointer to member. Without a user each right counts as missing, which hides
  // all the feature buttons.
  const auto can = [me](bool TUserPermissionInfo::*flag) {
    return me != nullptr && me->PermissionInfo().*flag;
  };
  btnCreateConf->setVisible(app.Modules().HasConf && can(&TUserPermissionInfo::CanConf));
  btnPhone->setVisible(can(&TUserPermissionInfo::CanSip));
  btnSMS->setVisible(app.Modules().HasSMS && can(&TUserPermissionInfo::CanSMS));
  btnEmail->setVisible(can(&TUserPermissionInfo::CanEmailDetect));
  btnFileCab->setVisible(app.Modules().HasFileTrans && can(&TUserPermissionInfo::CanFileCab));
  const int confTab = static_cast<int>(TIMMainTab::Conferences);
  const bool confVisible = app.Modules().HasConf && can(&TUserPermissionInfo::CanConf);
  TabButtons[confTab]->setVisible(confVisible);
  // Otherwise the conference frame would stay on screen with no tab belonging to it.
  if (!confVisible && m_currentTab == confTab) SelectFrame(0);
  // Hides the whole row when it has no button left. The tests look at each button's own state, so
  // they work before the window is shown.
  pnlBigButtons->setVisible(btnCreateConf->isVisibleTo(pnlBigButtons) || !btnPhone->isHidden() ||
                            !btnSMS->isHidden() || !btnEmail->isHidden() || !btnFileCab->isHidden());
  // Both layouts skip hidden buttons, so they can run only after all visibility has been settled.
  LayoutTabButtons();
  LayoutBigButtons();
  setUpdatesEnabled(true);
  UpdateActions();
}

void TIMMainForm::UpdateActions() {
  const TFormOpeners* openers = Openers();
  // True when the given opener is registered. Actions without one are disabled instead of doing
  // nothing when chosen.
  const auto has = [openers](auto member) {
    return openers != nullptr && static_cast<bool>(openers->*member);
  };
  const bool online = WindowCtx().IsOnline();
  const TUser* me = Me();
  btnCreateConf->setEnabled(m_framesCreated && has(&TFormOpeners::ShowCreateConf));
  btnPhone->setEnabled(m_framesCreated && has(&TFormOpeners::ShowPhone));
  btnSMS->setEnabled(m_framesCreated && has(&TFormOpeners::ShowSMS));
  btnFileCab->setEnabled(has(&TFormOpeners::ShowFileCab));
  acMediaSettings->setEnabled(m_framesCreated && has(&TFormOpeners::ShowMediaSettings));
  acMsgMgr->setEnabled(m_framesCreated && has(&TFormOpeners::ShowMsgMgr));
  acSearchUser->setEnabled(m_framesCreated && has(&TFormOpeners::ShowSearch));
  // These four also need a connection, because they show or change information about me.
  acChangeAvatar->setEnabled(online && has(&TFormOpeners::ShowAvatarDialog));
  acMyPersonalInfo->setEnabled(online && has(&TFormOpeners::ShowUserInfo));
  acAddUserStatusInfo->setEnabled(online && has(&TFormOpeners::EditUserStatus));
  acUserStatusInfoMgr->setEnabled(online && has(&TFormOpeners::ShowSystemOptions));
  for (QAction* action : {acSystemOptions, acSysOpBasic, acSysOpStatus, acSysOpChat, acSysOpSecure})
    action->setEnabled(has(&TFormOpeners::ShowSystemOptions));
  // Hidden rather than disabled when a right is missing: managing recordings needs both the
  // conference and the VOD right.
  acVodMgr->setVisible(me != nullptr && me->PermissionInfo().CanConf && me->PermissionInfo().CanVod);
  acVodMgr->setEnabled(has(&TFormOpeners::ShowVodMgr));
  acExportHistory->setEnabled(has(&TFormOpeners::ExportHistory));
  acImportHistory->setEnabled(has(&TFormOpeners::ImportHistory));
  acIPCamera->setEnabled(has(&TFormOpeners::ShowIPCamera));
  acGroupSendFileMgr->setEnabled(has(&TFormOpeners::ShowGroupSendFileMgr));
  acChangeSkin->setEnabled(has(&TFormOpeners::ShowSkinManager));
  // The help topic and the personal centre have no content yet.
  acHelpTopic->setEnabled(false);
  acHomepage->setEnabled(false);
  acLogout->setVisible(true);
  acExitApp->setVisible(true);
}

void TIMMainForm::mmPhoneSipCreateVideoCallClick() {
  // The longest URI the SIP requests carry.
  constexpr int kMaxURILength = 255;
  QString uri;
  if (!TInputQueryForm::InputQuery(this, QStringLiteral("SIP Test Create Video Call"),
                                   QStringLiteral("Input URI: "), kMaxURILength, ResURICannotBeEmpty.Text(),
                                   uri))
    return;
  if (TFormOpeners* openers = Openers(); openers != nullptr && openers->ShowVideoCall)
    openers->ShowVideoCall(uri);
}

void TIMMainForm::ShowTabArrowMenu(int index) {
  TBaseIMMainFrame* frame = Frame(index);
  QMenu* menu = frame != nullptr ? frame->ViewPopupMenu() : nullptr;
  // A frame may have no view menu, and then the arrow does nothing.
  if (menu == nullptr) return;
  const QWidget* arrow = TabButtons[index]->CloseButton();
  // Opens two pixels below the arrow, in screen coordinates as RunPopup expects.
  RunPopup(menu, arrow->mapToGlobal(QPoint(0, arrow->height() + 2)));
}

// ---- my own name, status and signature ----

void TIMMainForm::UpdateNickname() {
  const TUser* me = Me();
  const QString name = me != nullptr ? me->BaseInfo().Nickname : QString();
  // Without a user the label and hint become empty. The avatar is repainted along with the name,
  // so both belong to the same user.
  lblNickname->setText(name);
  lblNickname->setToolTip(name);
  PaintAvatar();
}

void TIMMainForm::UpdateStatusHint() {
  TUser* me = Me();
  // Without a user nothing is touched and the previous icon and hint remain.
  if (me == nullptr) return;
  WindowContext& app = WindowCtx();
  TUserStatus status;
  status.Status = me->IMUserInfo().GetStatus();
  status.StatusType = ostSystem;
  const TMyConfig* config = CurrentMyConfig();
  const QString sound = app.DisableAllSounds() ? AppStr().CloseBtnCaption : AppStr().OpenBtnCaption;
  // The first match wins: automatic opening of chat windows, then no flashing, then flashing. With
  // automatic opening on, the flash setting is not mentioned.
  const QString message = config != nullptr && config->IMChatFormInfo().AutoShowForm ? ImStr().AutoPopupWnd
                          : app.DisableTrayIconFlash()                               ? ImStr().TaskbarNoFlash
                                                                                     : ImStr().TaskbarFlash;
  QString hint = WideFormat(ResStatusBtnHintFmt.Text(), status.GetDisplayText(), sound, message)
                     .replace(QLatin1String("\r\n"), QLatin1String("\n"));
  // Lost and being restored: said first, the rest as it stands.
  const bool lost = app.LoginState() == 2;
  if (lost) hint = ResConnectionLost.Text() + QLatin1Char('\n') + hint;
  btnOnlineStatus->setToolTip(hint);
  // The numeric value of the status is also the index of its icon, just as in ShowIMMainForm.
  btnOnlineStatus->setIcon(IconsForm().pilMenus18X18.GetIcon(static_cast<int>(status.Status)));
  // While the connection is lost, the accessible name says only that; the hint keeps the status
  // below it.
  btnOnlineStatus->setAccessibleName(lost ? ResConnectionLost.Text() : status.GetDisplayText());
}

QString TIMMainForm::StatusHint() const { return btnOnlineStatus->toolTip(); }

void TIMMainForm::UpdateSignButton() {
  const TUser* me = Me();
  const QString sign = me != nullptr ? me->BaseInfo().Sign : QString();
  // Keeps the full signature, both for reading a shortened one and for OnUserBaseInfoChanged,
  // which compares against it.
  btnSign->setToolTip(sign);
  // An empty signature shows an invitation to edit it, but only while the top panel is enabled.
  const QString shown = !sign.isEmpty() ? sign : (pnlTop->isEnabled() ? ResEditSignHint.Text() : QString());
  // 16 pixels are set aside for the button's margins: a width of 216 leaves 200 for the text. A
  // button of 16 pixels or less, as before the first layout, also uses 200, and its resize runs
  // this again.
  const int room = std::max(0, btnSign->width() - 16);
  btnSign->setText(btnSign->fontMetrics().elidedText(shown, Qt::ElideRight, room > 0 ? room : 200));
}

void TIMMainForm::PaintAvatar() {
  TUser* me = Me();
  QImage picture;
  if (me != nullptr) picture = me->GetAvatarBitmap(true).GetGPImage();
  // Used both without a user and when the user's picture is empty.
  if (picture.isNull()) picture = IconsForm().GetDefaultAvatar().GetGPImage();
  QImage bitmap(kAvatarSide, kAvatarSide, QImage::Format_ARGB32_Premultiplied);
  bitmap.fill(Qt::transparent);
  TPalvofn::DrawAvatarOnBitmap(picture, bitmap,
                               QMargins(kAvatarInset, kAvatarInset, kAvatarInset, kAvatarInset));
  if (!WindowCtx().IsOnline()) {
    // Offline: the grey picture, alpha kept.
    for (int y = 0; y < bitmap.height(); ++y) {
      auto* line = reinterpret_cast<QRgb*>(bitmap.scanLine(y));
      for (int x = 0; x < bitmap.width(); ++x) {
        // Each channel of a premultiplied pixel is at most its alpha, and qGray is a weighted mean
        // of the three. The grey therefore also stays within the alpha, and the pixel remains
        // valid. Opaque red becomes 11 * 255 / 32 = 87.
        const int grey = qGray(line[x]);
        line[x] = qRgba(grey, grey, grey, qAlpha(line[x]));
      }
    }
  }
  btnAvatar->setIcon(QIcon(QPixmap::fromImage(bitmap)));
}

void TIMMainForm::PaintEmailButton() {
  // Starts from the plain icon each time, so the dot disappears simply by not being drawn.
  QIcon icon = TIconSet::Icon(QStringLiteral("mail-unread"));
  if (m_newMail) {
    QPixmap pixmap = icon.pixmap(kBigIconSide, kBigIconSide);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(Qt::white, 1));
    painter.setBrush(QColor(0xE0, 0x20, 0x20));
    // On a picture 32 pixels wide the dot begins at 32 - 8 - 1 = 23, which leaves one pixel free
    // at the right and at the top.
    painter.drawEllipse(QRectF(pixmap.width() - kMailDotSize - 1, 1, kMailDotSize, kMailDotSize));
    // The painter has to let go of the picture before it is copied into the icon.
    painter.end();
    icon = QIcon(pixmap);
  }
  btnEmail->setIcon(icon);
  btnEmail->setProperty("NewMail", m_newMail);
}

// The editor's own hidden state decides, so editing still counts while the whole window is hidden.
bool TIMMainForm::SignEditing() const { return edtSign->isVisible() || !edtSign->isHidden(); }

void TIMMainForm::BeginSignEdit() {
  TUser* me = Me();
  // Offline the new signature could not be sent, so editing does not start.
  if (me == nullptr || !WindowCtx().IsOnline()) return;
  // Taken from the user information, because the button's text may be elided or the invitation to
  // edit.
  edtSign->setText(me->BaseInfo().Sign);
  btnSign->hide();
  edtSign->show();
  edtSign->selectAll();
  edtSign->setFocus();
}

void TIMMainForm::CommitSign() {
  // Enter, loss of focus, a click on a panel and deactivation of the window can all end one edit.
  // The first call hides the editor and the rest return here, including the one caused by the
  // focus leaving on hide().
  if (edtSign->isHidden()) return;
  TUser* me = Me();
  const QString text = edtSign->text();
  edtSign->hide();
  btnSign->show();
  // An unchanged text is not sent. A changed one appears on the button at once, without waiting
  // for the report that it has been stored.
  if (me != nullptr && text != me->BaseInfo().Sign) {
    btnSign->setText(text);
    btnSign->setToolTip(text);
    WindowCtx().CmdSenders().User().SetSign(text);
  }
  repaint();
}

// Hiding the editor takes its focus, which calls CommitSign. That finds the editor already hidden
// and returns, so the discarded text is not sent.
void TIMMainForm::CancelSign() {
  if (edtSign->isHidden()) return;
  edtSign->hide();
  btnSign->show();
}

// ---- search ----

void TIMMainForm::ApplySearch() {
  const QString text = edtSearch->text();
  // An empty text means no search: the tabs come back and the clear button goes.
  if (text.isEmpty()) {
    CloseSearch();
    btnClear->hide();
    return;
  }
  // The result frame is made with the first character and reused for the following ones until
  // CloseSearch deletes it.
  if (m_searchFrame == nullptr) {
    setUpdatesEnabled(false);
    const TIMMainFrames* registry = GuiServices().Get<TIMMainFrames>();
    m_searchFrame =
        CreateIMMainFrame(registry != nullptr ? registry->SearchFrame : TIMMainFrames::TFactory(), this);
    m_searchFrame->setObjectName(QStringLiteral("SearchFrame"));
    connect(m_searchFrame, &TBaseIMMainFrame::QueryLocation, this, &TIMMainForm::LocateObject);
    // The results take the place of the tabs and frames.
    auto* layout = static_cast<QVBoxLayout*>(this->layout());
    // Inserted just before the frames panel with the same stretch, so it gets the height which
    // that panel gives up when hidden.
    layout->insertWidget(layout->indexOf(pnlMainFrames), m_searchFrame, 1);
    setUpdatesEnabled(true);
  }
  // Filtered before it is shown, so a new frame does not first appear without the filter.
  m_searchFrame->SetFilterText(text);
  m_searchFrame->show();
  pnlFrameButtons->hide();
  pnlMainFrames->hide();
  btnClear->show();
}

void TIMMainForm::CloseSearch() {
  // The frame is deleted, not hidden, and the pointer is reset so that ApplySearch makes a new
  // one. Without a search this only makes sure that the tabs and frames are shown.
  if (m_searchFrame != nullptr) {
    delete m_searchFrame.data();
    m_searchFrame = nullptr;
  }
  pnlFrameButtons->show();
  pnlMainFrames->show();
  // The window may have changed its width while the tab bar was hidden.
  LayoutTabButtons();
}

void TIMMainForm::LocateObject(TDrawObject* object, bool inOrganisation) {
  // The object's class picks the tab: user 42 goes to the organisation tab if the result came from
  // there, otherwise to the friends tab. A null or other object keeps -1, and then only the search
  // is closed.
  int tab = -1;
  if (dynamic_cast<TUser*>(object) != nullptr) {
    tab = inOrganisation ? static_cast<int>(TIMMainTab::Organization) : static_cast<int>(TIMMainTab::Friends);
  } else if (dynamic_cast<TCrowd*>(object) != nullptr || dynamic_cast<TDiscussion*>(object) != nullptr) {
    tab = static_cast<int>(TIMMainTab::CrowdDiscussion);
  } else if (dynamic_cast<TConf*>(object) != nullptr) {
    tab = static_cast<int>(TIMMainTab::Conferences);
  }
  if (tab >= 0) {
    // The tab is selected first, so the frame is on screen when it is asked to find the object.
    SelectFrame(tab);
    // The organisation frame is only selected.
    if (tab != static_cast<int>(TIMMainTab::Organization)) Frame(tab)->LocateObject(object);
  }
  CloseSearch();
}

// ---- menus ----

void TIMMainForm::PrepareMenus() {
  WindowContext& app = WindowCtx();
  acDisableAllSounds->setChecked(app.DisableAllSounds());
  const TUser* me = Me();
  // In quiet status the taskbar never flashes, so the item is ticked and locked. The stored
  // setting is not changed and shows again once the status does.
  if (me != nullptr && me->IMUserInfo().GetStatus() == usQuiet) {
    acDisableTrayIconFlash->setEnabled(false);
    acDisableTrayIconFlash->setChecked(true);
  } else {
    acDisableTrayIconFlash->setEnabled(true);
    acDisableTrayIconFlash->setChecked(app.DisableTrayIconFlash());
  }
  UpdateActions();
  SkinObject().FillStatusMenu(ppStatus);
}

void TIMMainForm::RunPopup(QMenu* menu, const QPoint& at) {
  // The popup is bracketed by BeginPopup and EndPopup. The calls must stay paired, so no return
  // may be added between them.
  AppInfo().BeginPopup();
  if (GuiServices().RunPopupMenu) {
    // The runner does not emit aboutToShow.
    PrepareMenus();
    GuiServices().RunPopupMenu(menu, at);
  } else {
    // Blocks until the menu is closed. For the window's three own menus it emits aboutToShow,
    // which runs PrepareMenus.
    menu->exec(at);
  }
  AppInfo().EndPopup();
}

void TIMMainForm::PopupStatusMenu() {
  RunPopup(ppStatus, btnOnlineStatus->mapToGlobal(QPoint(0, btnOnlineStatus->height())));
}

void TIMMainForm::PopupAvatarMenu() {
  RunPopup(ppAvatar, btnAvatar->mapToGlobal(QPoint(0, btnAvatar->height())));
}

QPoint TIMMainForm::MainMenuPosition() {
  // Must come before measuring, because it decides which items are visible and so how tall the
  // menu is.
  PrepareMenus();
  // Applies the style first, as the item heights depend on it.
  ppMain->ensurePolished();
  int height = 0;
  for (QAction* action : ppMain->actions())
    if (action->isVisible()) height += ppMain->actionGeometry(action).height();
  // Despite its name this is the top left corner of the bottom bar. With the bar at y 900 and
  // items 300 high in total, the menu starts at 600 and ends on the bar's upper edge.
  const QPoint bottomLeft = pnlBottom->mapToGlobal(QPoint(0, 0));
  return QPoint(btnMain->x() + bottomLeft.x(), bottomLeft.y() - height);
}

void TIMMainForm::PopupMainMenu() { RunPopup(ppMain, MainMenuPosition()); }

void TIMMainForm::ShowLog() {
  // The log window belongs to the application and may not exist; it is only brought forward here,
  // not created.
  if (TViewLogForm* log = WindowCtx().ViewLogForm()) TPalvoFormfn::ShowAndActivate(log);
}

// ---- feature buttons and actions ----

void TIMMainForm::btnCreateConfClick() {
  TFormOpeners* openers = Openers();
  if (openers == nullptr || !openers->ShowCreateConf) return;
  openers->ShowCreateConf(nullptr, nullptr, {}, btnCreateConf->toolTip());
}

void TIMMainForm::btnPhoneClick() {
  if (TFormOpeners* openers = Openers(); openers != nullptr && openers->ShowPhone)
    openers->ShowPhone(nullptr, {});
}

void TIMMainForm::btnSMSClick() {
  if (TFormOpeners* openers = Openers(); openers != nullptr && openers->ShowSMS)
    openers->ShowSMS(screen(), 0, QString(), true);
}

void TIMMainForm::btnFileCabClick() {
  if (TFormOpeners* openers = Openers(); openers != nullptr && openers->ShowFileCab)
    openers->ShowFileCab(screen(), 1);
}

void TIMMainForm::btnEmailClick() {
  const TMyConfig* config = CurrentMyConfig();
  const QString url = config != nullptr ? config->EmailDetectInfo().WebEmailURL : QString();
  if (!url.isEmpty()) {
    // Only web addresses open: the address is the user's own setting.
    if (TPalvoFormfn::IsOpenableWebAddress(url)) TQuarvWinfn::OpenUrl(url);
    // The click counts as having looked at the mail, so the mark goes out as soon as an address is
    // set.
    m_newMail = false;
    PaintEmailButton();
    return;
  }
  // Without an address the user is told what is missing and taken to the page where it can be
  // entered.
  SkinObject().ShowInfo(this, ResNeedWebEmailURL.Text());
  if (TFormOpeners* openers = Openers(); openers != nullptr && openers->ShowSystemOptions)
    openers->ShowSystemOptions(this, TSysOptionsPage::EmailDetect);
}

void TIMMainForm::btnAvatarClick() {
  if (!WindowCtx().IsOnline()) return;
  // A signature still being edited is finished first, so the editor is not left open behind the
  // information window.
  CommitSign();
  if (TFormOpeners* openers = Openers(); openers != nullptr && openers->ShowUserInfo && Me() != nullptr)
    openers->ShowUserInfo(Me());
}

void TIMMainForm::acSearchUserExecute() {
  if (!TPalvoFormfn::CheckOnline(this)) return;
  if (TFormOpeners* openers = Openers(); openers != nullptr && openers->ShowSearch)
    openers->ShowSearch(screen(), 1);
}

void TIMMainForm::acMediaSettingsExecute() {
  // The check comes before the opener is looked up and can refuse on its own.
  if (!TPalvofn::CanOpenMediaSettings(this)) return;
  if (TFormOpeners* openers = Openers(); openers != nullptr && openers->ShowMediaSettings)
    openers->ShowMediaSettings(this, false);
}

void TIMMainForm::acAddUserStatusInfoExecute() {
  TFormOpeners* openers = Openers();
  if (openers == nullptr || !openers->EditUserStatus) return;
  // Online is the preset. The dialog changes status and text through the references, and false
  // leaves everything as it was.
  int status = usOnline;
  QString text;
  if (!openers->EditUserStatus(this, acAddUserStatusInfo->text(), status, text)) return;
  // Kept in the user's list as a custom entry, which takes ownership of it, and saved at once.
  if (TMyConfig* config = CurrentMyConfig()) {
    auto entry = std::make_unique<TUserStatus>();
    entry->Status = static_cast<TUserStatusEnum>(status);
    entry->StatusType = ostCustom;
    entry->SetDesc(text);
    config->UserStatusInfo().UserStatusList().Add(std::move(entry));
    config->Save();
  }
  // The new status is also applied immediately. This does not depend on the configuration, so it
  // works even when nothing could be stored.
  if (IUserStatusSource* source = GuiServices().StatusSource)
    source->ChangeMyStatus(static_cast<TUserStatusEnum>(status), text);
}

void TIMMainForm::acVodMgrExecute() {
  TFormOpeners* openers = Openers();
  if (openers == nullptr || !openers->ShowVodMgr) return;
  bool created = false;
  openers->ShowVodMgr(created);
}

void TIMMainForm::acLogoutExecute() {
  // Ends in a restart of the program and not in a stop, and only after the user has agreed.
  if (SkinObject().Confirm(this, ResConfirmLogout.Text())) WindowCtx().Program().Restart();
}

// ---- window events ----

void TIMMainForm::WMAfterShow() {
  TBaseForm::WMAfterShow();
  m_placement->AfterShow();
  // The panels have their real size only once the window is shown, so the buttons placed during
  // construction are placed again.
  LayoutTabButtons();
  LayoutBigButtons();
}

void TIMMainForm::DoClose(TCloseAction& action) {
  TBaseForm::DoClose(action);
  // The placement hides or minimises the window itself, or stops the
  // program when closing means exit: the close event changes nothing more.
  m_placement->Close();
  // Replaces whatever the base class chose, so the close event cannot destroy the window after the
  // placement has acted.
  action = caNone;
}

void TIMMainForm::changeEvent(QEvent* event) {
  TBaseForm::changeEvent(event);
  if (event->type() == QEvent::ActivationChange) {
    // Switching to another program ends the editing of the signature, just as a click elsewhere
    // does.
    if (!isActiveWindow()) CommitSign();
    m_placement->ActivationChanged(isActiveWindow());
    // Posted rather than called, so UpdateTaskbarHint runs after the activation change has been
    // processed.
    PostWindowMessage(this, kWmRemoveTaskbarButton);
  } else if (event->type() == QEvent::WindowStateChange && (windowState() & Qt::WindowMinimized)) {
    // True means the placement has dealt with the minimising in its own way, so the minimised
    // state is taken back.
    if (m_placement->Minimise()) setWindowState(windowState() & ~Qt::WindowMinimized);
  }
}

void TIMMainForm::keyPressEvent(QKeyEvent* event) {
  // Escape does not close the window the user lives in.
  if (event->key() == Qt::Key_Escape) {
    event->accept();
    return;
  }
  // The menu key opens the main menu wherever the focus is.
  if (event->key() == Qt::Key_Menu) {
    event->accept();
    PopupMainMenu();
    return;
  }
  // Only keys that the focused child did not consume arrive here; the rest of the handling is the
  // base class's.
  TBaseForm::keyPressEvent(event);
}

bool TIMMainForm::eventFilter(QObject* watched, QEvent* event) {
  // Sees the events of the watched children before they do. Most cases only react and let the
  // event go on; returning true consumes it.
  switch (event->type()) {
    case QEvent::Resize:
      if (watched == pnlFrameButtons) LayoutTabButtons();
      if (watched == pnlBigButtons) LayoutBigButtons();
      // A new width changes how much of the signature fits.
      if (watched == btnSign) UpdateSignButton();
      if (watched == pnlTop)
        lblNickname->setMaximumWidth(std::max(0, pnlTop->width() - lblNickname->x() - 8));
      break;
    case QEvent::MouseButtonPress:
      // The user card closes on the press, before the click opens the information window.
      if (watched == btnAvatar) TUserCardPopupForm::CloseCard();
      // Panels and labels take no focus when clicked, so the editor gets no FocusOut from them and
      // has to be committed here.
      if (watched == pnlTop || watched == pnlSearch || watched == pnlBottom || watched == sStatusBar2)
        CommitSign();
      break;
    case QEvent::KeyPress: {
      auto* key = static_cast<QKeyEvent*>(event);
      if (watched == edtSign) {
        // Both Enter keys commit, and true keeps the key from going any further.
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
          CommitSign();
          return true;
        }
        // Consumed here, so the text is dropped and the signature stays as it was.
        if (key->key() == Qt::Key_Escape) {
          CancelSign();
          return true;
        }
      } else if (watched == edtSearch && key->key() == Qt::Key_Escape) {
        // The change of text leads to ApplySearch, which closes the results.
        edtSearch->clear();
        return true;
      } else if (watched == edtSearch) {
        // Arrows and Enter reach the search results; Enter applies the text first.
        const int code = key->key();
        const bool enter = code == Qt::Key_Return || code == Qt::Key_Enter;
        if (enter || code == Qt::Key_Up || code == Qt::Key_Down || code == Qt::Key_PageUp ||
            code == Qt::Key_PageDown) {
          // Makes sure that a result frame for the current text exists before Enter is passed to
          // it.
          if (enter) ApplySearch();
          // If there are no results, or the frame does not want the key, it goes on to the edit
          // box as usual.
          if (m_searchFrame != nullptr && m_searchFrame->SearchKeyPress(key)) return true;
        }
      }
      break;
    }
    case QEvent::FocusIn:
      // The clear button belongs to a box with text in it.
      if (watched == edtSearch && !edtSearch->text().isEmpty()) btnClear->show();
      break;
    case QEvent::FocusOut:
      if (watched == edtSign) CommitSign();
      // Leaving an empty box restores the tabs. With text in it the results stay, so they can be
      // clicked.
      if (watched == edtSearch && edtSearch->text().isEmpty()) {
        CloseSearch();
        btnClear->hide();
      }
      break;
    default:
      break;
  }
  return TBaseForm::eventFilter(watched, event);
}

// Receives what this window posted to itself with PostWindowMessage, after the code that posted it
// has returned. Unknown messages go to the base class.
void TIMMainForm::WndMessage(TWindowMessageEvent& message) {
  switch (message.Message()) {
    case kWmShowForm:
      show();
      // The placement brings the panel out before the window is activated.
      m_placement->ShowMainPanel();
      TPalvoFormfn::ShowAndActivate(this);
      return;
    case kWmRemoveTaskbarButton:
      m_placement->UpdateTaskbarHint();
      return;
    case kWmConfEnterFailed:
      // Taking the copy removes it from the map, and it is freed at the end of this block. A key
      // that is no longer known gives null and is ignored.
      if (std::unique_ptr<TQMsg> copy = TakeCopy(message.LParam())) {
        if (auto* result = dynamic_cast<TConfMeEnterResultMsg*>(copy.get())) ConfEnterFailed(*result);
      }
      return;
    case kWmDeferred:
      // WParam tells apart the kinds of deferred work, and LParam carries the key of the copy.
      if (message.WParam() == kDeferredBaseInfo) {
        if (std::unique_ptr<TQMsg> copy = TakeCopy(message.LParam())) {
          if (auto* change = dynamic_cast<TUIIMUserBaseInfoChangedMsg*>(copy.get()))
            DeferredBaseInfoChange(*change);
        }
      }
      return;
    default:
      TBaseForm::WndMessage(message);
  }
}

// A window message carries only integers, so the object stays in m_copies and its key is sent
// instead. Copies whose message is never delivered are freed together with the map.
intptr_t TIMMainForm::KeepCopy(std::unique_ptr<TQMsg> copy) {
  // Keys count upwards and are not reused, so an old key cannot fetch a newer copy.
  const intptr_t key = m_nextCopyKey++;
  m_copies[key] = std::move(copy);
  return key;
}

// Hands ownership to the caller and erases the entry, so each key works once; a second call with
// it returns null.
std::unique_ptr<TQMsg> TIMMainForm::TakeCopy(intptr_t key) {
  const auto it = m_copies.find(key);
  if (it == m_copies.end()) return nullptr;
  std::unique_ptr<TQMsg> copy = std::move(it->second);
  m_copies.erase(it);
  return copy;
}

}  // namespace quarv
