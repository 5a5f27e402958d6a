/*
 * Shows one of four panels (account login, guest join, phone registration, progress) in a single
 * window and drives a login from the input boxes to the result handler given to Execute. A click
 * passes the input checks, waits for a previous process if the program was restarted by a logout,
 * and posts kWmDoLogin, whose handler sends the login command. The answers arrive later as bus
 * messages, and the connection and login results count only while m_loggingIn is set. The guest
 * mode is kept by the program object, not by the form, and decides which input panel comes back
 * and whether locks and the account list are touched.
 */
#include "quarv/LoginFrm.h"

#include <QApplication>
#include <QCheckBox>
#include <QCoreApplication>
#include <QFileInfo>
#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMovie>
#include <QProgressBar>
#include <QPushButton>
#include <QRegularExpression>
#include <QScreen>
#include <QSignalBlocker>
#include <QSystemTrayIcon>
#include <QTimer>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>
#include <algorithm>

#include "namedlock/NamedLock.h"
#include "quarv/AppInfo.h"
#include "quarv/CmdSenders.h"
#include "quarv/Conf.h"
#include "quarv/ConfigCmdSender.h"
#include "quarv/GuiServices.h"
#include "quarv/GuiTimer.h"
#include "quarv/IconsForm.h"
#include "quarv/ImMsgs.h"
#include "quarv/LoginAccountList.h"
#include "quarv/LoginDeleteFrm.h"
#include "quarv/LoginLocks.h"
#include "quarv/LoginOptionsFrm.h"
#include "quarv/LoginUserListBox.h"
#include "quarv/LoginUserListPopupFrm.h"
#include "quarv/MyConfig.h"
#include "quarv/PalvoConsts.h"
#include "quarv/PalvoFormfn.h"
#include "quarv/PalvoUtils.h"
#include "quarv/ParseParams.h"
#include "quarv/PreviousProcessWait.h"
#include "quarv/QuarvPEVersion.h"
#include "quarv/QuarvPaths.h"
#include "quarv/QuarvWinfn.h"
#include "quarv/QuickJoinConf.h"
#include "quarv/SkinHooks.h"
#include "quarv/SkinObject.h"
#include "quarv/UpdateMsgs.h"
#include "quarv/UpdateSender.h"
#include "quarv/User.h"
#include "quarv/ViewLogFrm.h"
#include "quarv/WindowContext.h"

namespace quarv {

namespace {

// Connection results that bring the input panel back.
constexpr int kServerAuthFail = 300;
constexpr int kServerConnFail = 301;

// The pictures of the menu image list: the statuses take their own numbers.
constexpr int kSettingsIcon = 12;

// The path of the service agreement page on the service's web server.
constexpr char kAgreementPath[] = "/support/agreement.html";

// The picture is loaded at the first call and kept for the life of the process; later calls return
// the same image.
QImage DefaultAvatar() {
  static const QImage avatar(paths::ShippedPath(QStringLiteral("Avatars/Default.png")));
  return avatar;
}

// The avatar is drawn on a transparent square with a margin of 5 pixels on each side. A null
// picture stands for "no avatar" and gives the default one, so callers can pass an empty QImage.
QIcon AvatarIcon(const QImage& picture, int side) {
  QImage bitmap(side, side, QImage::Format_ARGB32_Premultiplied);
  bitmap.fill(Qt::transparent);
  TPalvofn::DrawAvatarOnBitmap(picture.isNull() ? DefaultAvatar() : picture, bitmap, QMargins(5, 5, 5, 5));
  return QIcon(QPixmap::fromImage(bitmap));
}

QPushButton* LinkButton(QWidget* parent, const QString& name) {
  auto* link = new QPushButton(parent);
  link->setObjectName(name);
  link->setFlat(true);
  link->setAutoDefault(false);
  link->setCursor(Qt::PointingHandCursor);
  link->setStyleSheet(
      QStringLiteral("QPushButton { color: #0092D7; border: none; background: transparent; padding: 2px 0px;"
                     " min-width: 0px; }"
                     "QPushButton:focus, QPushButton:hover { text-decoration: underline; }"));
  return link;
}

// Without a focus policy the avatar stays out of the tab order, and the constructor's loop
// installs no key filter on it.
QPushButton* AvatarButton(QWidget* parent, const QString& name) {
  auto* button = new QPushButton(parent);
  button->setObjectName(name);
  button->setFixedSize(126, 126);
  button->setIconSize(QSize(126, 126));
  button->setFlat(true);
  button->setFocusPolicy(Qt::NoFocus);
  button->setIcon(AvatarIcon(QImage(), 126));
  button->setStyleSheet(
      QStringLiteral("QPushButton { border: none; background: transparent; padding: 0px; }"));
  return button;
}

}  // namespace

// Set by the constructor and cleared by the destructor of the same form, so that Execute can build
// a new window after the old one is gone.
TLoginForm* TLoginForm::s_instance = nullptr;

// ---- opening ----

TLoginForm* TLoginForm::Execute(QWidget* owner, bool autoLogin, bool anonymous, bool show,
                                TCloseHandler onClose, TResultHandler onResult) {
  // When the window already exists, autoLogin, anonymous and both handlers of this call are
  // ignored; just show has an effect. On the first call the anonymous flag and the handlers are
  // stored before LoadAccounts, because that call may already click the login button.
  if (s_instance == nullptr) {
    s_instance = CreateForm<TLoginForm>(owner, autoLogin);
    s_instance->m_anonymous = anonymous;
    s_instance->m_onResult = std::move(onResult);
    if (onClose) s_instance->OnClose.Set(s_instance, std::move(onClose));
    // Automatic login happens once, when the window is made.
    s_instance->LoadAccounts(s_instance->m_autoLoginRequest);
    s_instance->m_autoLoginRequest = false;
  }
  if (show) {
    TPalvoFormfn::ShowAndActivate(s_instance);
  } else {
    // Asking for the window id creates the native window without showing it.
    s_instance->winId();
  }
  return s_instance;
}

TLoginForm* TLoginForm::Instance() { return s_instance; }

void TLoginForm::SetCommandLine(const QStringList& args) { TParseParams::SetArguments(args); }

QStringList TLoginForm::CommandLine() { return TParseParams::Arguments(); }

int64_t TLoginForm::LogoutToLoginPid(const QStringList& args) {
  // Exactly two arguments are needed: one containing LOGOUTTOLOGIN in any letter case and a
  // positive decimal process id. {"/LogoutToLogin", "4711"} gives 4711, while {"/LogoutToLogin",
  // "abc"} gives 0, which AfterPreviousProcess reads as nothing to wait for.
  if (args.size() != 2 || !args[0].toUpper().contains(QLatin1String("LOGOUTTOLOGIN"))) return 0;
  bool ok = false;
  const qlonglong pid = args[1].toLongLong(&ok);
  return ok && pid > 0 ? pid : 0;
}

// ---- construction ----

TLoginForm::TLoginForm(QWidget* owner, bool autoLogin)
    : TBaseForm(owner),
      m_accounts(std::make_unique<TLoginAccountList>()),
      m_previousWait(new TPreviousProcessWait(this)),
      m_autoLoginRequest(autoLogin) {
  // Set this early so that Instance() answers while the window is still being built. If another
  // form is already the instance, it stays so.
  if (s_instance == nullptr) s_instance = this;
  setObjectName(QStringLiteral("LoginForm"));
  SetBorderIcons(true, true, false);
  TPalvoFormfn::LoadMainIcon(this);

  pnlTop = new QFrame(this);
  pnlTop->setObjectName(QStringLiteral("pnlTop"));
  skinseam::Attach(pnlTop, QStringLiteral("LoginTopStrip"));
  btnSettings = new QToolButton(pnlTop);
  btnSettings->setObjectName(QStringLiteral("btnSettings"));
  btnSettings->setAutoRaise(true);
  btnSettings->setFocusPolicy(Qt::StrongFocus);
  btnSettings->setText(QStringLiteral("⚙"));
  btnSettings->setToolButtonStyle(Qt::ToolButtonIconOnly);
  skinseam::Attach(btnSettings, QStringLiteral("LoginTopButton"));
  btnSettings->setContextMenuPolicy(Qt::CustomContextMenu);
  ppSettings = new QMenu(this);
  ppSettings->setObjectName(QStringLiteral("ppSettings"));
  acLog = ppSettings->addAction(QStringLiteral("Log"));
  acLog->setObjectName(QStringLiteral("acLog"));
  connect(acLog, &QAction::triggered, this, &TLoginForm::ShowLog);
  connect(btnSettings, &QToolButton::clicked, this, &TLoginForm::btnSettingsClick);
  // When the services object has a RunPopupMenu function it shows the menu in place of exec. The
  // keyboard reaches this same handler, because eventFilter emits the signal for the menu key and
  // Shift+F10.
  connect(btnSettings, &QWidget::customContextMenuRequested, this, [this](const QPoint& pos) {
    const QPoint at = btnSettings->mapToGlobal(pos);
    if (GuiServices().RunPopupMenu) {
      GuiServices().RunPopupMenu(ppSettings, at);
    } else {
      ppSettings->exec(at);
    }
  });
  auto* top = new QHBoxLayout(pnlTop);
  top->setContentsMargins(6, 2, 6, 2);
  top->addStretch(1);
  top->addWidget(btnSettings);

  BuildUserPanel();
  BuildGuestPanel();
  BuildRegisterPanel();
  BuildLoginingPanel();

  auto* panels = new QHBoxLayout;
  panels->setContentsMargins(0, 0, 0, 0);
  panels->addStretch(1);
  // The panels share one row, of which ShowPanel leaves one visible. With a stretch of 10 against
  // 1 on each side the visible panel takes most of the width until it reaches kPanelWidth; from
  // there on the two side stretches grow and keep it centred.
  for (QFrame* panel : {pnlUserLogin, pnlJoinConf, pnlRegister, pnllogining}) {
    panel->setMaximumWidth(kPanelWidth);
    panel->setMinimumWidth(260);
    skinseam::Attach(panel, QStringLiteral("LoginPanel"));
    panels->addWidget(panel, 10);
  }
  panels->addStretch(1);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  layout->addWidget(pnlTop);
  layout->addLayout(panels, 1);

  // The six boxes are created by the Build methods, so this loop has to come after them.
  for (QLineEdit* edit :
       {edtLoginName, edtPassword, edtGuestName, edtConfID, edtPhoneNumber, edtValidateCode}) {
    QFont larger = edit->font();
    larger.setPointSizeF(larger.pointSizeF() + 2);
    edit->setFont(larger);
  }

  // Every control previews its keys through the window.
  for (QWidget* child : findChildren<QWidget*>()) {
    // The filter reaches only the children that exist at this point. A focusable control created
    // later needs installEventFilter of its own, or Enter and the other keys handled in
    // eventFilter will not work on it.
    if (child->focusPolicy() != Qt::NoFocus) child->installEventFilter(this);
  }

  WindowCtx().Bus().AddListener<TImMeLoginResultMsg>(this, &TLoginForm::OnLoginResult);
  WindowCtx().Bus().AddListener<TImConnectServerResultMsg>(this, &TLoginForm::OnConnectServerResult);
  WindowCtx().Bus().AddListener<TUpdateDownloadBeginMsg>(this, &TLoginForm::OnUpdateDownloadBegin);
  WindowCtx().Bus().AddListener<TUpdateDownloadProgressMsg>(this, &TLoginForm::OnUpdateDownloadProgress);
  WindowCtx().Bus().AddListener<TUpdateDownloadEndMsg>(this, [](TUpdateDownloadEndMsg&) {});
  WindowCtx().Bus().AddListener<TImCreateValidateCodeResultMsg>(this,
                                                                &TLoginForm::OnCreateValidateCodeResult);
  WindowCtx().Bus().AddListener<TImRegisterPhoneUserResultMsg>(this, &TLoginForm::OnRegisterPhoneUserResult);

  SkinObject().SetSkinName(TSkinObject::LoginSkinName());
  WindowCtx().SetSkinPath(SkinObject().GetSkinDirectory());
  // The settings picture in the icon colour of the skin in force, which
  // reads on the band it sits on.
  const auto settingsIcon = [this] {
    btnSettings->setIcon(IconsForm().pilMenus18X18.GetIcon(kSettingsIcon));
  };
  settingsIcon();
  connect(&GuiServices(), &TGuiServices::SkinApplied, this, settingsIcon);

  const QString keyboard = TPalvofn::GetLocalizedImageFile(QStringLiteral("Login/Osk.png"));
  imgKeyboard->setPixmap(QPixmap(keyboard));
  const QString logining = TPalvofn::GetLocalizedImageFile(QStringLiteral("Login/Logining.gif"));
  // The movie is a child of the label and is freed with it. If the file does not exist, the label
  // simply stays blank.
  if (QFileInfo::exists(logining)) {
    auto* movie = new QMovie(logining, QByteArray(), imgLogining);
    imgLogining->setMovie(movie);
    movie->start();
  }

  QString guestName;
  int64_t confId = 0;
  TQuickJoinConf::LoadLast(guestName, confId);
  edtGuestName->setText(guestName);
  // A stored id of 0 means there is no last conference; the box then stays empty and shows its
  // placeholder.
  if (confId != 0) edtConfID->setText(TConf::FormatConfID(confId));

  setMinimumSize(289, 569);
  AppInfo().RestoreFormBounds(this);
  SetStatus(1);
  // The guest mode and the visible panel have to agree, because ShowInputPanel and InputPanel
  // choose by the mode. That is why mode 0 is set together with the user panel here.
  WindowCtx().Program().SetGuestMode(0);
  ShowPanel(TPanel::User);
  // Remembered so that btnSettingsClick can tell whether the settings dialog changed the language.
  m_displayLanguage = AppInfo().GetDisplayLangFolderName();

  const QStringList args = CommandLine();
  // This comes after the user panel is shown, which would otherwise replace the guest panel again.
  // Clearing the request also keeps Execute from starting an automatic login, as Execute reads it
  // after the constructor has run.
  if (!args.isEmpty() && args.first().compare(QLatin1String("GuestJoinConf"), Qt::CaseInsensitive) == 0) {
    SwitchToJoinConf();
    m_autoLoginRequest = false;
  }
}

TLoginForm::~TLoginForm() {
  if (s_instance == this) s_instance = nullptr;
}

// Returns the frame and hands the new line edit back through the reference parameter. The frame's
// layout is a row in which the edit takes the spare width, so callers append a button or picture
// to the right of it with layout()->addWidget.
QFrame* TLoginForm::EditFrame(QFrame* panel, const QString& name, QLineEdit*& edit, const QString& editName) {
  auto* frame = new QFrame(panel);
  frame->setObjectName(name);
  frame->setProperty("Tag", 0);
  skinseam::Attach(frame, QStringLiteral("LoginEditFrame"));
  frame->setMinimumHeight(34);
  edit = new QLineEdit(frame);
  edit->setObjectName(editName);
  edit->setFrame(false);
  auto* row = new QHBoxLayout(frame);
  row->setContentsMargins(6, 2, 4, 2);
  row->setSpacing(2);
  row->addWidget(edit, 1);
  return frame;
}

void TLoginForm::BuildUserPanel() {
  pnlUserLogin = new QFrame(this);
  pnlUserLogin->setObjectName(QStringLiteral("pnlUserLogin"));
  btnAvatarLarge = AvatarButton(pnlUserLogin, QStringLiteral("btnAvatarLarge"));

  pbLoginName =
      EditFrame(pnlUserLogin, QStringLiteral("pbLoginName"), edtLoginName, QStringLiteral("edtLoginName"));
  edtLoginName->setMaxLength(kMaxAccountLength);
  btnDropDown = new QToolButton(pbLoginName);
  btnDropDown->setObjectName(QStringLiteral("btnDropDown"));
  btnDropDown->setAutoRaise(true);
  btnDropDown->setFocusPolicy(Qt::NoFocus);
  btnDropDown->setIcon(QIcon(TPalvofn::GetLocalizedImageFile(QStringLiteral("App/DropDownArrow.png"))));
  pbLoginName->layout()->addWidget(btnDropDown);

  pbPassword =
      EditFrame(pnlUserLogin, QStringLiteral("pbPassword"), edtPassword, QStringLiteral("edtPassword"));
  edtPassword->setMaxLength(kMaxPasswordLength);
  edtPassword->setEchoMode(QLineEdit::Password);
  imgKeyboard = new QLabel(pbPassword);
  imgKeyboard->setObjectName(QStringLiteral("imgKeyboard"));
  pbPassword->layout()->addWidget(imgKeyboard);

  lblStatus = new QLabel(pnlUserLogin);
  lblStatus->setObjectName(QStringLiteral("lblStatus"));
  lblStatus->setStyleSheet(QStringLiteral("color: #6C6C6C;"));
  btnOnlineStatus = new QToolButton(pnlUserLogin);
  btnOnlineStatus->setObjectName(QStringLiteral("btnOnlineStatus"));
  btnOnlineStatus->setPopupMode(QToolButton::InstantPopup);
  btnOnlineStatus->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
  btnOnlineStatus->setFocusPolicy(Qt::StrongFocus);
  skinseam::Attach(btnOnlineStatus, QStringLiteral("LoginStatusButton"));
  ppStatus = new QMenu(btnOnlineStatus);
  ppStatus->setObjectName(QStringLiteral("ppStatus"));
  acOnline = ppStatus->addAction(QString());
  acOnline->setObjectName(QStringLiteral("acOnline"));
  acAway = ppStatus->addAction(QString());
  acAway->setObjectName(QStringLiteral("acAway"));
  acBuzy = ppStatus->addAction(QString());
  acBuzy->setObjectName(QStringLiteral("acBuzy"));
  acQuiet = ppStatus->addAction(QString());
  acQuiet->setObjectName(QStringLiteral("acQuiet"));
  acHidden = ppStatus->addAction(QString());
  acHidden->setObjectName(QStringLiteral("acHidden"));
  int status = 1;
  // The actions get the numbers 1 to 5 in this order, used both as status and as picture index;
  // acBuzy, for example, gets 3. SetStatus picks from an array in the same order, so a change of
  // order has to be made in both places.
  for (QAction* action : {acOnline, acAway, acBuzy, acQuiet, acHidden}) {
    action->setIcon(IconsForm().pilMenus18X18.GetIcon(status));
    action->setData(status++);
    connect(action, &QAction::triggered, this, [this, action] { SetStatus(action->data().toInt()); });
  }
  btnOnlineStatus->setMenu(ppStatus);

  cbSavePassword = new QCheckBox(pnlUserLogin);
  cbSavePassword->setObjectName(QStringLiteral("cbSavePassword"));
  cbAutoLogin = new QCheckBox(pnlUserLogin);
  cbAutoLogin->setObjectName(QStringLiteral("cbAutoLogin"));
  btnLogin = new QPushButton(pnlUserLogin);
  btnLogin->setObjectName(QStringLiteral("btnLogin"));
  btnLogin->setAutoDefault(false);
  btnLogin->setMinimumHeight(34);
  skinseam::Attach(btnLogin, QStringLiteral("LoginButton"));
  lblRegister = LinkButton(pnlUserLogin, QStringLiteral("lblRegister"));
  lblSwitchToJoinConf = LinkButton(pnlUserLogin, QStringLiteral("lblSwitchToJoinConf"));
  // Unnamed: the version is no text of the language files.
  lblVersion = new QLabel(pnlUserLogin);
  lblVersion->setAlignment(Qt::AlignCenter);
  lblVersion->setStyleSheet(QStringLiteral("color: #6C6C6C;"));
  lblUpdateChecking = new QLabel(pnlUserLogin);
  lblUpdateChecking->setObjectName(QStringLiteral("lblUpdateChecking"));
  lblUpdateChecking->setAlignment(Qt::AlignCenter);
  // Both update controls stay hidden until OnConnectServerResult starts an update check. The
  // visibility of the progress bar then also tells the download handlers whether the messages
  // concern this window.
  lblUpdateChecking->hide();
  pbUpdateChecking = new QProgressBar(pnlUserLogin);
  pbUpdateChecking->setObjectName(QStringLiteral("pbUpdateChecking"));
  pbUpdateChecking->hide();

  auto* statusRow = new QHBoxLayout;
  statusRow->addWidget(lblStatus);
  statusRow->addWidget(btnOnlineStatus);
  statusRow->addStretch(1);
  auto* checks = new QVBoxLayout;
  checks->setSpacing(6);
  checks->addWidget(cbSavePassword);
  checks->addWidget(cbAutoLogin);
  auto* links = new QVBoxLayout;
  links->addWidget(lblRegister, 0, Qt::AlignLeft);
  links->addWidget(lblSwitchToJoinConf, 0, Qt::AlignRight);

  auto* v = new QVBoxLayout(pnlUserLogin);
  v->setContentsMargins(16, 24, 16, 12);
  v->setSpacing(10);
  v->addWidget(btnAvatarLarge, 0, Qt::AlignHCenter);
  v->addSpacing(8);
  v->addWidget(pbLoginName);
  v->addWidget(pbPassword);
  v->addLayout(statusRow);
  v->addLayout(checks);
  v->addWidget(btnLogin);
  v->addWidget(lblUpdateChecking);
  v->addWidget(pbUpdateChecking);
  v->addStretch(1);
  v->addLayout(links);
  v->addWidget(lblVersion);

  // Each call places its second control right after its first, so the calls build one chain and
  // depend on their order.
  setTabOrder(edtLoginName, edtPassword);
  setTabOrder(edtPassword, btnOnlineStatus);
  setTabOrder(btnOnlineStatus, cbSavePassword);
  setTabOrder(cbSavePassword, cbAutoLogin);
  setTabOrder(cbAutoLogin, btnLogin);
  setTabOrder(btnLogin, lblRegister);
  setTabOrder(lblRegister, lblSwitchToJoinConf);
  setTabOrder(lblSwitchToJoinConf, btnSettings);

  connect(edtLoginName, &QLineEdit::textChanged, this, &TLoginForm::edtLoginNameChange);
  // The handlers of the two boxes work on each other: ticking automatic login ticks the saved
  // password, and unticking the saved password unticks automatic login.
  connect(cbSavePassword, &QCheckBox::toggled, this, &TLoginForm::cbSavePasswordClick);
  connect(cbAutoLogin, &QCheckBox::toggled, this, &TLoginForm::cbAutoLoginClick);
  connect(btnLogin, &QPushButton::clicked, this, &TLoginForm::btnLoginClick);
  connect(btnDropDown, &QToolButton::clicked, this, &TLoginForm::btnDropDownClick);
  connect(lblRegister, &QPushButton::clicked, this, &TLoginForm::SwitchToRegister);
  connect(lblSwitchToJoinConf, &QPushButton::clicked, this, &TLoginForm::SwitchToJoinConf);
}

void TLoginForm::BuildGuestPanel() {
  pnlJoinConf = new QFrame(this);
  pnlJoinConf->setObjectName(QStringLiteral("pnlJoinConf"));
  btnGuestAvatar = AvatarButton(pnlJoinConf, QStringLiteral("btnGuestAvatar"));
  pbGuestName =
      EditFrame(pnlJoinConf, QStringLiteral("pbGuestName"), edtGuestName, QStringLiteral("edtGuestName"));
  edtGuestName->setMaxLength(kMaxGuestNameLength);
  pbConfID = EditFrame(pnlJoinConf, QStringLiteral("pbConfID"), edtConfID, QStringLiteral("edtConfID"));
  edtConfID->setMaxLength(kMaxConfIdLength);
  btnJoinConf = new QPushButton(pnlJoinConf);
  btnJoinConf->setObjectName(QStringLiteral("btnJoinConf"));
  btnJoinConf->setAutoDefault(false);
  btnJoinConf->setMinimumHeight(34);
  skinseam::Attach(btnJoinConf, QStringLiteral("LoginButton"));
  lblSwitchToUserLogin = LinkButton(pnlJoinConf, QStringLiteral("lblSwitchToUserLogin"));

  auto* v = new QVBoxLayout(pnlJoinConf);
  v->setContentsMargins(16, 24, 16, 12);
  v->setSpacing(10);
  v->addWidget(btnGuestAvatar, 0, Qt::AlignHCenter);
  v->addSpacing(8);
  v->addWidget(pbGuestName);
  v->addWidget(pbConfID);
  v->addSpacing(8);
  v->addWidget(btnJoinConf);
  v->addStretch(1);
  v->addWidget(lblSwitchToUserLogin, 0, Qt::AlignRight);

  setTabOrder(edtGuestName, edtConfID);
  setTabOrder(edtConfID, btnJoinConf);
  setTabOrder(btnJoinConf, lblSwitchToUserLogin);
  connect(btnJoinConf, &QPushButton::clicked, this, &TLoginForm::btnJoinConfClick);
  connect(lblSwitchToUserLogin, &QPushButton::clicked, this, &TLoginForm::SwitchToUserLogin);
}

void TLoginForm::BuildRegisterPanel() {
  pnlRegister = new QFrame(this);
  pnlRegister->setObjectName(QStringLiteral("pnlRegister"));
  sLabel1 = new QLabel(pnlRegister);
  sLabel1->setObjectName(QStringLiteral("sLabel1"));
  sLabel1->setAlignment(Qt::AlignCenter);
  sLabel1->setWordWrap(true);
  btnPhoneUserAvatar = AvatarButton(pnlRegister, QStringLiteral("btnPhoneUserAvatar"));
  pbPhoneNumber = EditFrame(pnlRegister, QStringLiteral("pbPhoneNumber"), edtPhoneNumber,
                            QStringLiteral("edtPhoneNumber"));
  edtPhoneNumber->setMaxLength(kMaxPhoneLength);
  btnValidate = new QPushButton(pbPhoneNumber);
  btnValidate->setObjectName(QStringLiteral("btnValidate"));
  btnValidate->setAutoDefault(false);
  pbPhoneNumber->layout()->addWidget(btnValidate);
  pbValidateCode = EditFrame(pnlRegister, QStringLiteral("pbValidateCode"), edtValidateCode,
                             QStringLiteral("edtValidateCode"));
  cbAgreement = new QCheckBox(pnlRegister);
  cbAgreement->setObjectName(QStringLiteral("cbAgreement"));
  lblViewLicense = LinkButton(pnlRegister, QStringLiteral("lblViewLicense"));
  btnRegisterPhoneUser = new QPushButton(pnlRegister);
  btnRegisterPhoneUser->setObjectName(QStringLiteral("btnRegisterPhoneUser"));
  btnRegisterPhoneUser->setAutoDefault(false);
  btnRegisterPhoneUser->setMinimumHeight(34);
  skinseam::Attach(btnRegisterPhoneUser, QStringLiteral("LoginButton"));
  lblHasAccount = LinkButton(pnlRegister, QStringLiteral("lblHasAccount"));
  tmValidateCode = new TGuiTimer(this);
  // One tick a second, so tmValidateCodeTimer can count seconds by counting ticks. The timer is
  // started by btnValidateClick.
  tmValidateCode->SetInterval(1000);

  auto* agreement = new QVBoxLayout;
  agreement->setSpacing(2);
  agreement->addWidget(cbAgreement);
  agreement->addWidget(lblViewLicense, 0, Qt::AlignRight);
  auto* v = new QVBoxLayout(pnlRegister);
  v->setContentsMargins(16, 24, 16, 12);
  v->setSpacing(10);
  v->addWidget(sLabel1);
  v->addWidget(btnPhoneUserAvatar, 0, Qt::AlignHCenter);
  v->addWidget(pbPhoneNumber);
  v->addWidget(pbValidateCode);
  v->addLayout(agreement);
  v->addWidget(btnRegisterPhoneUser);
  v->addStretch(1);
  v->addWidget(lblHasAccount, 0, Qt::AlignRight);

  setTabOrder(edtPhoneNumber, btnValidate);
  setTabOrder(btnValidate, edtValidateCode);
  setTabOrder(edtValidateCode, cbAgreement);
  setTabOrder(cbAgreement, lblViewLicense);
  setTabOrder(lblViewLicense, btnRegisterPhoneUser);
  setTabOrder(btnRegisterPhoneUser, lblHasAccount);
  connect(btnValidate, &QPushButton::clicked, this, &TLoginForm::btnValidateClick);
  connect(btnRegisterPhoneUser, &QPushButton::clicked, this, &TLoginForm::btnRegisterPhoneUserClick);
  connect(lblViewLicense, &QPushButton::clicked, this, &TLoginForm::ViewLicense);
  connect(lblHasAccount, &QPushButton::clicked, this, &TLoginForm::SwitchToUserLogin);
  connect(tmValidateCode, &TGuiTimer::Timeout, this, &TLoginForm::tmValidateCodeTimer);
}

void TLoginForm::BuildLoginingPanel() {
  pnllogining = new QFrame(this);
  pnllogining->setObjectName(QStringLiteral("pnllogining"));
  imgLoginingAvatar = new QLabel(pnllogining);
  imgLoginingAvatar->setObjectName(QStringLiteral("imgLoginingAvatar"));
  imgLoginingAvatar->setFixedSize(126, 126);
  lblLoginName = new QLabel(pnllogining);
  lblLoginName->setObjectName(QStringLiteral("lblLoginName"));
  lblLoginName->setAlignment(Qt::AlignCenter);
  lblLogining = new QLabel(pnllogining);
  lblLogining->setObjectName(QStringLiteral("lblLogining"));
  lblLogining->setAlignment(Qt::AlignCenter);
  imgLogining = new QLabel(pnllogining);
  imgLogining->setObjectName(QStringLiteral("imgLogining"));
  imgLogining->setAlignment(Qt::AlignCenter);
  btnCancel = new QPushButton(pnllogining);
  btnCancel->setObjectName(QStringLiteral("btnCancel"));
  btnCancel->setAutoDefault(false);
  btnCancel->setMinimumHeight(30);
  skinseam::Attach(btnCancel, QStringLiteral("LoginButton"));

  auto* v = new QVBoxLayout(pnllogining);
  v->setContentsMargins(16, 24, 16, 12);
  v->setSpacing(12);
  v->addWidget(imgLoginingAvatar, 0, Qt::AlignHCenter);
  v->addWidget(lblLoginName);
  v->addWidget(lblLogining);
  v->addWidget(imgLogining);
  v->addStretch(1);
  v->addWidget(btnCancel, 0, Qt::AlignHCenter);
  connect(btnCancel, &QPushButton::clicked, this, &TLoginForm::btnCancelClick);
}

// ---- translation ----

void TLoginForm::Translate() {
  lblStatus->setText(QStringLiteral("状态:"));
  cbSavePassword->setText(QStringLiteral("记住密码"));
  cbAutoLogin->setText(QStringLiteral("自动登录"));
  btnLogin->setText(QStringLiteral("登  录"));
  lblRegister->setText(QStringLiteral("注册新帐号"));
  lblSwitchToJoinConf->setText(QStringLiteral("快速入会 >>"));
  lblUpdateChecking->setText(QStringLiteral("正在检查更新，请稍候......"));
  lblLogining->setText(QStringLiteral("正在登录"));
  btnCancel->setText(QStringLiteral("取  消"));
  acOnline->setText(QStringLiteral("我在线上"));
  acAway->setText(QStringLiteral("离开"));
  acBuzy->setText(QStringLiteral("忙碌"));
  acQuiet->setText(QStringLiteral("请勿打扰"));
  acHidden->setText(QStringLiteral("隐身"));
  acLog->setText(QStringLiteral("日志"));
  btnJoinConf->setText(QStringLiteral("加入会议"));
  lblSwitchToUserLogin->setText(QStringLiteral("用户登录 >>"));
  sLabel1->setText(QStringLiteral("您的手机号将作为登录帐号"));
  btnValidate->setText(QStringLiteral("验证"));
  cbAgreement->setText(QStringLiteral("我已阅读并同意服务协议"));
  lblViewLicense->setText(QStringLiteral("查看服务协议"));
  btnRegisterPhoneUser->setText(QStringLiteral("注册"));
  lblHasAccount->setText(QStringLiteral("我已有帐号"));
  // The input boxes have no label beside them, so their hint texts also serve as the names given
  // to assistive tools.
  const std::pair<QWidget*, const TPublishedText*> named[] = {
      {edtLoginName, &ResLoginNameHint},      {edtPassword, &ResLoginPwdHint},
      {edtGuestName, &ResInputUserName},      {edtConfID, &ResInputConfID},
      {edtPhoneNumber, &ResInputPhoneNumber}, {edtValidateCode, &ResInputValidateCode},
      {btnSettings, &ResSettingsBtnHint}};
  for (const auto& [widget, text] : named) widget->setAccessibleName(text->Text());
  btnOnlineStatus->setAccessibleName(QStringLiteral("状态"));

  // Texts that depend on the state or on published strings are set after the base call, so that it
  // cannot overwrite them. The fixed texts above come before it.
  TBaseForm::Translate();

  // The style property takes the character as a number, hence the code point: an asterisk would be
  // written as 42.
  edtPassword->setStyleSheet(QStringLiteral("lineedit-password-character: %1;")
                                 .arg(static_cast<int>(AppStr().GetPasswordChar().unicode())));
  btnSettings->setToolTip(ResSettingsBtnHint.Text());
  setWindowTitle(AppStr().AppTitle);
  lblVersion->setText(TQuarvPEVersion::GetFileVersionText(paths::ProgramFile()));
  // A language change may come in the middle of the countdown. The caption is then rebuilt with
  // the seconds left, in place of the fixed text set further up.
  if (tmValidateCode->IsActive()) {
    btnValidate->setText(
        QString(ResRemainSecondsFmt.Text()).replace(QLatin1String("%d"), QString::number(m_countdown)));
  } else {
    btnValidate->setText(ResStartValidate.Text());
  }
  // Setting the unchanged status again copies the newly translated action text to the status
  // button.
  SetStatus(m_status);

  edtLoginName->setPlaceholderText(ResLoginNameHint.Text());
  edtPassword->setPlaceholderText(ResLoginPwdHint.Text());
  edtGuestName->setPlaceholderText(ResInputUserName.Text());
  edtConfID->setPlaceholderText(ResInputConfID.Text());
  edtPhoneNumber->setPlaceholderText(ResInputPhoneNumber.Text());
  edtValidateCode->setPlaceholderText(ResInputValidateCode.Text());
}

// ---- accounts ----

void TLoginForm::LoadAccounts(bool autoLogin) {
  // The pointer refers to an object of the account list, so it is dropped before Clear removes the
  // objects.
  m_currentAccount = nullptr;
  m_accounts->Clear();
  m_accounts->Load();
  if (m_accounts->GetCount() > 0) {
    for (int i = 0; i < m_accounts->GetCount(); ++i) m_accounts->GetItem(i)->LoadAvatar();
    // The first entry is the account used last, since SaveAccount moves the account to the top
    // after a login.
    ShowAccount(m_accounts->GetItem(0));
  }
  // ShowAccount has filled the boxes by now, so they can be tested here. With no saved account the
  // password is empty and nothing starts. Going through click() gives an automatic login the same
  // checks and the same wait as one made by hand.
  if (autoLogin && !edtPassword->text().isEmpty() && cbSavePassword->isChecked() && cbAutoLogin->isChecked())
    btnLogin->click();
}

void TLoginForm::ShowAccount(TLoginAccount* account) {
  if (account == nullptr) return;
  // Setting the account text would otherwise run edtLoginNameChange, which calls this method
  // again. The check boxes are blocked as well, so that their handlers do not change each other
  // while both are being set from stored values.
  const QSignalBlocker blockName(edtLoginName);
  const QSignalBlocker blockSave(cbSavePassword);
  const QSignalBlocker blockAuto(cbAutoLogin);
  m_accounts->SetCurrent(account);
  // Automatic login is one setting of the program, not of each account, and it needs a stored
  // password. While it is on, whichever account is shown is therefore marked as saving its
  // password, and this has to happen before the boxes are filled from it.
  if (AppInfo().AutoLoginEnabled) account->SavePassword = true;
  edtLoginName->setText(account->LoginName);
  cbAutoLogin->setChecked(AppInfo().AutoLoginEnabled);
  cbSavePassword->setChecked(account->SavePassword);
  edtPassword->setText(account->SavePassword ? account->GetPassword() : QString());
  // Offline cannot be chosen in the status menu, so a stored offline status becomes online before
  // it reaches SetStatus.
  if (account->Status == usOffline) account->Status = usOnline;
  m_currentAccount = account;
  UpdateAvatars();
  SetStatus(account->Status);
}

void TLoginForm::edtLoginNameChange() {
  // Runs at each change of the text. As soon as the text equals a saved account, that account's
  // password, ticks, status and avatar are filled in.
  const int index = m_accounts->IndexOfLoginName(edtLoginName->text());
  if (index >= 0) {
    ShowAccount(m_accounts->GetItem(index));
    return;
  }
  const QSignalBlocker blockSave(cbSavePassword);
  const QSignalBlocker blockAuto(cbAutoLogin);
  // The name matches no saved account, so the password and ticks of the account shown before must
  // not stay beside it. Without a current account, ContinueLogin passes the user id 0 and just the
  // typed account's lock is checked.
  edtPassword->clear();
  cbSavePassword->setChecked(false);
  cbAutoLogin->setChecked(false);
  m_currentAccount = nullptr;
  UpdateAvatars();
}

// Together with cbAutoLoginClick this keeps the rule that automatic login implies a saved
// password. The two cannot call each other endlessly, as each acts on just one direction of the
// change.
void TLoginForm::cbSavePasswordClick() {
  if (!cbSavePassword->isChecked()) cbAutoLogin->setChecked(false);
}

void TLoginForm::cbAutoLoginClick() {
  if (cbAutoLogin->isChecked()) cbSavePassword->setChecked(true);
}

void TLoginForm::SetStatus(int status) {
  // Numbers outside 1 to 5 fall back to 1, which keeps the array index below in range: status 3
  // reads actions[2], acBuzy.
  if (status < 1 || status > 5) status = 1;
  m_status = status;
  QAction* actions[] = {acOnline, acAway, acBuzy, acQuiet, acHidden};
  btnOnlineStatus->setText(actions[status - 1]->text());
  btnOnlineStatus->setIcon(actions[status - 1]->icon());
  btnOnlineStatus->setToolTip(actions[status - 1]->text());
}

// Without a current account the picture stays null and AvatarIcon draws the default one. The guest
// and registration panels show the default in either case.
void TLoginForm::UpdateAvatars() {
  QImage picture;
  if (m_currentAccount != nullptr) picture = m_currentAccount->LoadAvatar();
  btnAvatarLarge->setIcon(AvatarIcon(picture, 126));
  btnGuestAvatar->setIcon(AvatarIcon(QImage(), 126));
  btnPhoneUserAvatar->setIcon(AvatarIcon(QImage(), 126));
}

void TLoginForm::btnDropDownClick() {
  if (m_accounts->GetCount() == 0) return;
  // The popup is built at the first use, and its width and handlers are set just then. The width
  // follows the account box at that moment, less 4 pixels.
  if (m_popup == nullptr) {
    m_popup = CreateForm<TLoginUserListPopupForm>(this, m_accounts.get());
    m_popup->setFixedWidth(pbLoginName->width() - 4);
    m_popup->OnSelectAccount = [this](TLoginUserListPopupForm*, int index) { OnAccountSelected(index); };
    m_popup->OnDeleteAccount = [this](TLoginUserListPopupForm*, int index) { OnAccountDelete(index); };
  }
  const QPoint at = pbLoginName->mapToGlobal(QPoint(0, pbLoginName->height()));
  m_popup->Popup(at.x(), at.y(), btnDropDown, screen());
}

void TLoginForm::OnAccountSelected(int index) {
  if (index < 0 || index >= m_accounts->GetCount()) return;
  ShowAccount(m_accounts->GetItem(index));
  edtPassword->setFocus();
}

void TLoginForm::OnAccountDelete(int index) {
  if (index < 0 || index >= m_accounts->GetCount()) return;
  bool deleteRecords = false;
  // The question is asked before anything is changed, so a cancel leaves the list, the file and
  // the boxes as they were.
  if (!TLoginDeleteForm::Execute(this, deleteRecords)) return;
  TLoginAccount* account = m_accounts->GetItem(index);
  if (deleteRecords) {
    // The record folders lie beside the accounts file, so its folder is the data folder passed on.
    // This step needs the user id and therefore comes before the account is deleted.
    TLoginDeleteForm::DeleteRecordFolders(QFileInfo(TPalvofn::GetLoginAccountsFile()).absolutePath(),
                                          account->UserID);
  }
  // The name is copied and the current account pointer dropped before Delete, because the list
  // owns its accounts and the object is not to be used afterwards.
  const QString removedName = account->LoginName;
  if (m_currentAccount == account) m_currentAccount = nullptr;
  m_accounts->Delete(index);
  m_accounts->Save();
  // The boxes are emptied just when they show the deleted account; another name being typed is
  // left alone.
  if (edtLoginName->text().trimmed() == removedName) {
    edtLoginName->clear();
    edtPassword->clear();
  }
  UpdateAvatars();
}

void TLoginForm::SaveAccount(int status, int64_t userId) {
  const QString name = edtLoginName->text().trimmed();
  // The user id is tried first, so a user who logs in under a different account name updates the
  // existing entry instead of getting a second one. The name is the fallback for an entry whose
  // stored id differs.
  int index = m_accounts->IndexOfUserID(userId);
  if (index < 0) index = m_accounts->IndexOfLoginName(name);
  TLoginAccount* account = nullptr;
  if (index < 0) {
    account = new TLoginAccount;
    m_accounts->Insert(0, account);
  } else {
    account = m_accounts->GetItem(index);
    // Ownership is switched off around Delete so that the entry leaves its place without being
    // freed, then goes back in at the top. With the accounts A, B, C and a login as C the order
    // becomes C, A, B. Leaving the switch on would free the object that is inserted next.
    m_accounts->SetOwnsObjects(false);
    m_accounts->Delete(index);
    m_accounts->SetOwnsObjects(true);
    m_accounts->Insert(0, account);
  }
  account->UserID = userId;
  account->LoginName = name;
  account->Status = static_cast<TUserStatusEnum>(status);
  account->SavePassword = cbSavePassword->isChecked();
  // Without "remember password" no earlier password stays in the file.
  account->SetPassword(account->SavePassword ? edtPassword->text() : QString());
  m_accounts->SetCurrent(account);
  m_currentAccount = account;
  m_accounts->Save();
}

// ---- panels ----

void TLoginForm::ShowPanel(TPanel panel) {
  pnlUserLogin->setVisible(panel == TPanel::User);
  pnlJoinConf->setVisible(panel == TPanel::Guest);
  pnlRegister->setVisible(panel == TPanel::Register);
  pnllogining->setVisible(panel == TPanel::Logining);
  // The progress panel borrows the avatar from the button that belongs to the guest mode, so the
  // mode has to be set before this call, as WMDoLogin does.
  if (panel == TPanel::Logining) {
    imgLoginingAvatar->setPixmap(
        (WindowCtx().GuestMode() == 1 ? btnGuestAvatar : btnAvatarLarge)->icon().pixmap(QSize(126, 126)));
  }
}

TLoginForm::TPanel TLoginForm::InputPanel() const {
  if (WindowCtx().GuestMode() == 1) return TPanel::Guest;
  // isVisibleTo tells whether the panel would show if the window did. isVisible would be false for
  // the registration panel while the window itself is hidden.
  return pnlRegister->isVisibleTo(const_cast<TLoginForm*>(this)) ? TPanel::Register : TPanel::User;
}

void TLoginForm::ShowInputPanel() {
  // From here on connection and login results are ignored until WMDoLogin sets the flag again. The
  // registration panel never comes back through this method, since a registration logs in from the
  // user panel.
  m_loggingIn = false;
  ShowPanel(WindowCtx().GuestMode() == 1 ? TPanel::Guest : TPanel::User);
}

void TLoginForm::SwitchToJoinConf() {
  // The mode is switched along with the panel, so that an error during the join brings back the
  // guest panel and not the user one.
  WindowCtx().Program().SetGuestMode(1);
  ShowPanel(TPanel::Guest);
  (edtGuestName->text().isEmpty() ? edtGuestName : edtConfID)->setFocus();
}

void TLoginForm::SwitchToUserLogin() {
  WindowCtx().Program().SetGuestMode(0);
  ShowPanel(TPanel::User);
  (edtLoginName->text().isEmpty() ? edtLoginName : edtPassword)->setFocus();
}

void TLoginForm::SwitchToRegister() {
  ShowPanel(TPanel::Register);
  edtPhoneNumber->setFocus();
}

// ---- logging in ----

bool TLoginForm::WaitingForPreviousProcess() const { return m_previousWait->Waiting(); }

// Runs the step at once, unless the command line names a process that is ending after a logout and
// that has not been waited for yet. In that case the progress panel is shown and the step runs
// when the wait is over. Both the login and the guest join go through here.
void TLoginForm::AfterPreviousProcess(void (TLoginForm::*step)()) {
  const int64_t pid = LogoutToLoginPid(CommandLine());
  if (pid == 0 || m_previousWaited) {
    (this->*step)();
    return;
  }
  // While a wait is under way a further request is dropped; the step given first is the one that
  // will run.
  if (m_previousWait->Waiting()) return;
  lblLoginName->setText(WindowCtx().GuestMode() == 1 ? edtGuestName->text().trimmed()
                                                     : edtLoginName->text().trimmed());
  lblLogining->setText(ResUserLogining.Text());
  ShowPanel(TPanel::Logining);
  // The connection is kept in a shared pointer because the lambda has to disconnect itself, and
  // the handle exists only after connect returns. If it stayed connected, a later Finished would
  // run this old step again.
  auto connection = std::make_shared<QMetaObject::Connection>();
  *connection =
      connect(m_previousWait, &TPreviousProcessWait::Finished, this, [this, step, connection](bool) {
        disconnect(*connection);
        // Set before the step runs, so that a retry after a failed login goes ahead without a
        // second wait. The argument of Finished is not looked at: the step also runs when the time
        // limit passed and the process is still there.
        m_previousWaited = true;
        ShowInputPanel();
        (this->*step)();
      });
  m_previousWait->Start(pid, paths::ProgramFile());
}

void TLoginForm::btnLoginClick() {
  if (edtLoginName->text().trimmed().isEmpty()) {
    SkinObject().ShowInfo(this, AppStr().NeedAccountToLogin);
    edtLoginName->setFocus();
    return;
  }
  AfterPreviousProcess(&TLoginForm::ContinueLogin);
}

void TLoginForm::ContinueLogin() {
  const QString account = edtLoginName->text().trimmed();
  // Checked after the wait and not in btnLoginClick: the previous process holds its login locks
  // until it ends, so an earlier check would refuse the user who has just logged out. For an
  // account that is not in the list the id is 0 and just the account's lock counts.
  if (TLoginLocks::IsAlreadyLoggedIn(account, m_currentAccount != nullptr ? m_currentAccount->UserID : 0)) {
    SkinObject().ShowInfo(this, QString(ResAlreadyLoginedFmt.Text()).replace(QLatin1String("%s"), account));
    return;
  }
  // The button stays disabled until an error enables it again, which keeps a second click from
  // starting another login. The command itself is sent later, when WndMessage receives kWmDoLogin.
  btnLogin->setEnabled(false);
  PostWindowMessage(this, kWmDoLogin);
}

void TLoginForm::btnJoinConfClick() {
  if (edtGuestName->text().trimmed().isEmpty()) {
    SkinObject().ShowInfo(this, ResNeedGuestNameToJoinConf.Text());
    edtGuestName->setFocus();
    return;
  }
  QString number = edtConfID->text().trimmed();
  // White space inside the number is allowed and taken out: "123 456" is checked as 123456.
  number.remove(QRegularExpression(QStringLiteral("\\s")));
  if (number.isEmpty()) {
    SkinObject().ShowInfo(this, ResNeedConfIDToJoinConf.Text());
    edtConfID->setFocus();
    return;
  }
  bool ok = false;
  // The value is not used here, just whether it converts; other characters and numbers beyond 64
  // bits fail. ContinueJoinConf reads the box again and relies on this check.
  number.toLongLong(&ok);
  if (!ok) {
    SkinObject().ShowInfo(this, ResConfIDWrong.Text());
    edtConfID->setFocus();
    return;
  }
  AfterPreviousProcess(&TLoginForm::ContinueJoinConf);
}

void TLoginForm::ContinueJoinConf() {
  const std::string lockFolder = WindowCtx().DataPath().toStdString();
  // The conference lock is tested first, and the guest mutex is created only when that lock is
  // free. Either obstacle leads to the same message. If the join fails later, the result handlers
  // close the mutex again.
  if (palvo::namedlock::NamedLock::IsHeld(kConfMainFormLockName, lockFolder) ||
      !WindowCtx().Program().CreateGuestMutex()) {
    SkinObject().ShowInfo(this, ConfStr().OtherProcessInConf);
    return;
  }
  QString number = edtConfID->text().trimmed();
  number.remove(QRegularExpression(QStringLiteral("\\s")));
  m_confId = number.toLongLong();
  btnJoinConf->setEnabled(false);
  // Stored before the result is known, so the name and number are filled in at the next start even
  // if this join fails.
  TQuickJoinConf::SaveLast(edtGuestName->text().trimmed(), m_confId);
  PostWindowMessage(this, kWmDoLogin);
}

void TLoginForm::WMDoLogin() {
  // Set before the command is sent, because OnConnectServerResult and OnLoginResult ignore
  // messages that arrive without it.
  m_loggingIn = true;
  if (WindowCtx().GuestMode() == 1) {
    const QString name = edtGuestName->text().trimmed();
    lblLoginName->setText(name);
    lblLogining->setText(ResGuestJoining.Text());
    // A guest has no password and always joins with status 1, whatever the status button of the
    // user panel shows.
    WindowCtx().CmdSenders().User().Login(name, QString(), 1, kUeType, true);
    ShowPanel(TPanel::Logining);
    return;
  }
  const QString account = edtLoginName->text().trimmed();
  lblLoginName->setText(account);
  lblLogining->setText(ResUserLogining.Text());
  // An anonymous login uses the account boxes but counts as a guest from here on: it takes no
  // login locks and is not saved in the account list. The mode is set before ShowPanel, which
  // picks the avatar by it.
  WindowCtx().Program().SetGuestMode(m_anonymous ? 1 : 0);
  WindowCtx().CmdSenders().User().Login(account, edtPassword->text(), m_status, kUeType, m_anonymous);
  ShowPanel(TPanel::Logining);
}

// Cancelling does not try to withdraw the login command; the whole program is restarted.
void TLoginForm::btnCancelClick() { WindowCtx().Program().Restart(); }

void TLoginForm::ShowLoginError(const QString& text) {
  // The input panel comes back before the message is shown. Both buttons are enabled because
  // either of them may have started the login.
  ShowInputPanel();
  btnLogin->setEnabled(true);
  btnJoinConf->setEnabled(true);
  SkinObject().ShowInfo(this, text);
}

void TLoginForm::OnConnectServerResult(TImConnectServerResultMsg& msg) {
  // Result 0 means the connection stands; the progress panel then stays up until OnLoginResult
  // hears from the server.
  if (!m_loggingIn || msg.ConnectResult == 0) return;
  // Releases the mutex that ContinueJoinConf took, so that the next guest attempt can create it
  // again. The call is also made after a user login, which took none.
  WindowCtx().Program().CloseGuestMutex();
  if (msg.ConnectResult == kServerAuthFail) {
    if (WindowCtx().Modules().HasUpdate) {
      AppInfo().CheckUpdateType = cutAutoUpdate;
      WindowCtx().CmdSenders().Update().StartCheck();
      lblUpdateChecking->show();
      pbUpdateChecking->show();
      // The buttons are hidden and not just disabled, since ShowLoginError below enables them
      // again. keyPressEvent tests the visibility too, so Enter cannot start a login during the
      // update.
      btnLogin->hide();
      btnJoinConf->hide();
    }
    ShowLoginError(ResServerAuthFailure.Text());
  } else if (msg.ConnectResult == kServerConnFail) {
    // The same steps as ShowLoginError, except that the text is shown as an error and not as
    // information.
    ShowInputPanel();
    btnLogin->setEnabled(true);
    btnJoinConf->setEnabled(true);
    SkinObject().ShowError(this, ResServerConnectFailure.Text());
  }
}

void TLoginForm::OnUpdateDownloadBegin(TUpdateDownloadBeginMsg& msg) {
  if (!pbUpdateChecking->isVisible()) return;
  // The progress bar counts in int, so sizes are cut at 2147483647. For a file of 3000000000 bytes
  // the bar is full once that many bytes have arrived. repaint draws at once instead of waiting
  // for the event loop.
  pbUpdateChecking->setMaximum(static_cast<int>(std::min<int64_t>(msg.FileSize, INT32_MAX)));
  pbUpdateChecking->repaint();
}

void TLoginForm::OnUpdateDownloadProgress(TUpdateDownloadProgressMsg& msg) {
  if (!pbUpdateChecking->isVisible()) return;
  pbUpdateChecking->setValue(static_cast<int>(std::min<int64_t>(msg.BytesTransed, INT32_MAX)));
  pbUpdateChecking->repaint();
}

void TLoginForm::OnLoginResult(TImMeLoginResultMsg& msg) {
  if (!m_loggingIn) return;
  if (msg.LoginResult != 0) {
    // A failed guest join gives its mutex back before the message is shown; otherwise the next
    // attempt would find it still taken.
    WindowCtx().Program().CloseGuestMutex();
    ShowLoginError(TPalvofn::GetErrorText(msg.LoginResult));
    return;
  }
  // The login is over, so a second result or a late connection message is ignored.
  m_loggingIn = false;
  // The locks are taken only after the server accepted the login, using the user id from its
  // answer. That id is known even when the account was typed for the first time. Guests take no
  // locks.
  if (WindowCtx().GuestMode() != 1) TLoginLocks::HoldForLogin(edtLoginName->text().trimmed(), msg.UserID);
  LoginSucceeded(msg);
}

void TLoginForm::LoginSucceeded(const TImMeLoginResultMsg& msg) {
  if (WindowCtx().Me() == nullptr) return;
  const bool guest = WindowCtx().GuestMode() == 1;
  if (!guest) {
    // SaveAccount comes first because it sets m_currentAccount, from which the avatar type and
    // file are then copied to the user object.
    SaveAccount(m_status, msg.UserID);
    if (m_currentAccount != nullptr) {
      WindowCtx().Me()->SetAvatarType(m_currentAccount->AvatarType);
      WindowCtx().Me()->SetAvatarFile(m_currentAccount->AvatarName);
    }
  }
  // The user's skin, or "Default" written back into the user's settings.
  SkinObject().BeginUpdate();
  TMyConfig* config = CurrentMyConfig();
  // A missing configuration and an empty skin name both lead to the default skin. The skin calls
  // stand between BeginUpdate and EndUpdate, so name, hue and saturation change as one update.
  if (config != nullptr && !config->UserSkinInfo().SkinPathName.isEmpty()) {
    TUserSkinInfo& skin = config->UserSkinInfo();
    SkinObject().SetSkinName(skin.SkinPathName);
    WindowCtx().SetSkinPath(SkinObject().GetSkinDirectory());
    SkinObject().SetHueOffset(skin.SkinHueOffset);
    SkinObject().SetSaturation(skin.SkinSaturation);
  } else {
    SkinObject().SetSkinName(TSkinObject::DefaultSkinName());
    WindowCtx().SetSkinPath(SkinObject().GetSkinDirectory());
    // A guest's default skin is not written back, and without a configuration there is nowhere to
    // write it.
    if (config != nullptr && !guest) {
      config->UserSkinInfo().SkinPathName = SkinObject().SkinName();
      config->UserSkinInfo().SkinHueOffset = SkinObject().HueOffset();
      config->UserSkinInfo().SkinSaturation = SkinObject().Saturation();
      config->Save();
    }
  }
  SkinObject().EndUpdate();
  const QScreen* monitor = screen();
  // The position is kept only if the window does not start left of the whole desktop. With a
  // second monitor on the left the edge may be -1920: a window at -100 is saved, one at -2000 is
  // not.
  if (monitor != nullptr && x() >= monitor->virtualGeometry().left()) AppInfo().SaveFormBounds(this);
  // A guest login also turns automatic login off for the next start, whatever the box on the user
  // panel shows.
  AppInfo().AutoLoginEnabled = !guest && cbAutoLogin->isChecked();
  AppInfo().Save();
  // The handler is called last, after the settings are saved, and nothing here touches the form
  // afterwards. It gets the conference id for a guest and 0 for a user.
  if (m_onResult) m_onResult(this, 0, guest ? m_confId : 0, m_status);
}

// ---- guest checks and registration ----

bool TLoginForm::CheckPhoneNumber() {
  const QString phone = edtPhoneNumber->text().trimmed();
  bool ok = false;
  phone.toLongLong(&ok);
  // Both the length and the conversion have to fit: ten digits fail by length, eleven characters
  // with a letter among them by conversion. Eleven digits can exceed 32 bits, hence toLongLong.
  if (phone.size() == 11 && ok) return true;
  SkinObject().ShowInfo(this, ResInputPhoneNumber.Text());
  edtPhoneNumber->setFocus();
  return false;
}

bool TLoginForm::CheckValidateCode() {
  bool ok = false;
  edtValidateCode->text().trimmed().toInt(&ok);
  if (ok) return true;
  SkinObject().ShowInfo(this, ResInputValidateCode.Text());
  edtValidateCode->setFocus();
  return false;
}

void TLoginForm::btnValidateClick() {
  if (!CheckPhoneNumber()) return;
  WindowCtx().CmdSenders().User().CreateValidateCode(edtPhoneNumber->text().trimmed());
  edtValidateCode->clear();
  // The phone box is disabled together with the button, so the number the code was requested for
  // stays in place until the countdown ends or the request fails.
  edtPhoneNumber->setEnabled(false);
  btnValidate->setEnabled(false);
  m_countdown = kValidateCodeSeconds;
  tmValidateCode->Start();
  edtValidateCode->setFocus();
}

void TLoginForm::tmValidateCodeTimer() {
  // The count goes down before it is shown. If it started at 60, the first caption, one second
  // after the click, would show 59; after 1 the countdown stops, and 0 is never displayed.
  --m_countdown;
  if (m_countdown > 0) {
    btnValidate->setText(
        QString(ResRemainSecondsFmt.Text()).replace(QLatin1String("%d"), QString::number(m_countdown)));
    return;
  }
  StopValidateCountdown();
}

// Used at the regular end and after a failed request. It resets the timer, counter, caption and
// both controls together, so that a new code can be requested at once.
void TLoginForm::StopValidateCountdown() {
  tmValidateCode->Stop();
  m_countdown = 0;
  btnValidate->setText(ResStartValidate.Text());
  btnValidate->setEnabled(true);
  edtPhoneNumber->setEnabled(true);
}

void TLoginForm::OnCreateValidateCodeResult(TImCreateValidateCodeResultMsg& msg) {
  // Success needs no reaction: the countdown started by the click keeps running while the user
  // types the code.
  if (msg.CreateResult == 0) return;
  SkinObject().ShowInfo(this, TPalvofn::GetErrorText(msg.CreateResult));
  StopValidateCountdown();
  // Has to follow StopValidateCountdown, since a disabled box cannot take the focus.
  edtPhoneNumber->setFocus();
}

void TLoginForm::btnRegisterPhoneUserClick() {
  // The second check runs only when the first one passed, so the user sees one message at a time
  // and the focus lands on the first wrong box.
  if (!CheckPhoneNumber() || !CheckValidateCode()) return;
  if (!cbAgreement->isChecked()) {
    SkinObject().ShowInfo(this, ResNeedAgreementChecked.Text());
    cbAgreement->setFocus();
    return;
  }
  WindowCtx().CmdSenders().User().RegisterPhoneUser(edtPhoneNumber->text().trimmed(),
                                                    edtValidateCode->text().trimmed().toInt());
  // Disabled until OnRegisterPhoneUserResult arrives; both of its outcomes enable the button
  // again.
  btnRegisterPhoneUser->setEnabled(false);
}

void TLoginForm::OnRegisterPhoneUserResult(TImRegisterPhoneUserResultMsg& msg) {
  if (msg.RegisterResult != 0) {
    SkinObject().ShowInfo(this, TPalvofn::GetErrorText(msg.RegisterResult));
    btnRegisterPhoneUser->setEnabled(true);
    return;
  }
  btnRegisterPhoneUser->setEnabled(true);
  // Switching first sets guest mode 0, so the login started below takes the account path.
  SwitchToUserLogin();
  // The account box's change unticks both boxes: the code is never saved.
  edtLoginName->setText(edtPhoneNumber->text().trimmed());
  // Must come after the account text, whose change handler clears or refills the password box. The
  // validation code serves as the password for this login.
  edtPassword->setText(edtValidateCode->text().trimmed());
  btnLogin->click();
}

void TLoginForm::ViewLicense() {
  QUrl url;
  url.setScheme(QStringLiteral("http"));
  // The server address is set as the host part and the page as the path, so the address is not
  // parsed as a whole link. Nothing is opened when the result is not a valid web address.
  url.setHost(WindowCtx().CmdSenders().Config().GetServerAddress());
  url.setPath(QString::fromLatin1(kAgreementPath));
  if (url.isValid() && TPalvoFormfn::IsOpenableWebAddress(url.toString()))
    TQuarvWinfn::OpenUrl(url.toString());
}

// ---- settings and log ----

void TLoginForm::btnSettingsClick() {
  // The settings stay closed while a login or the wait for the previous process shows the progress
  // panel.
  if (pnllogining->isVisible()) return;
  TLoginOptionsForm::Execute(this);
  const QString language = AppInfo().GetDisplayLangFolderName();
  if (language != m_displayLanguage) {
    m_displayLanguage = language;
    Translate();
  }
}

void TLoginForm::ShowLog() {
  TViewLogForm* log = WindowCtx().ViewLogForm();
  if (log == nullptr) return;
  log->show();
  log->raise();
  log->activateWindow();
}

// ---- window messages and keys ----

void TLoginForm::WndMessage(TWindowMessageEvent& message) {
  switch (message.Message()) {
    case kWmDoLogin:
      WMDoLogin();
      return;
    case kWmShowAndActivate:
      TPalvoFormfn::ShowAndActivate(this);
      // Posted rather than called, so WMAfterShow runs as a message of its own after this one is
      // done.
      PostWindowMessage(this, kWmAfterShow);
      return;
    default:
      TBaseForm::WndMessage(message);
  }
}

void TLoginForm::WMAfterShow() {
  TBaseForm::WMAfterShow();
  edtPassword->update();
}

void TLoginForm::setVisible(bool visible) {
  // The tray brings the window back; without a tray it keeps its taskbar
  // entry. Set before the window maps: changing it on a shown window makes a
  // new native window, which loses the activation and the focus.
  if (visible && !isVisible() && !windowFlags().testFlag(Qt::Tool) &&
      QSystemTrayIcon::isSystemTrayAvailable())
    TQuarvWinfn::HideTaskbarButton(this);
  TBaseForm::setVisible(visible);
}

void TLoginForm::DoShow() {
  TBaseForm::DoShow();
  raise();
  activateWindow();
  // The password box gets the focus only when both boxes are filled. With a saved name but no
  // password the account box has it, and Enter there moves on to the password.
  if (pnlUserLogin->isVisible()) {
    (edtLoginName->text().isEmpty() || edtPassword->text().isEmpty() ? edtLoginName : edtPassword)
        ->setFocus();
  } else if (pnlJoinConf->isVisible()) {
    (edtGuestName->text().isEmpty() ? edtGuestName : edtConfID)->setFocus();
  }
}

// With a tray, minimising hides the window completely. The zero timer puts the hiding off until
// this state change has been handled.
void TLoginForm::changeEvent(QEvent* event) {
  TBaseForm::changeEvent(event);
  // Without a tray a minimised window stays in the taskbar.
  if (event->type() == QEvent::WindowStateChange && isMinimized() && QSystemTrayIcon::isSystemTrayAvailable())
    QTimer::singleShot(0, this, &QWidget::hide);
}

bool TLoginForm::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() != QEvent::KeyPress) return TBaseForm::eventFilter(watched, event);
  auto* key = static_cast<QKeyEvent*>(event);
  const bool enter = key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
  // The account drop-down follows the keys of the account box.
  if (watched == edtLoginName) {
    const bool popupShown = m_popup != nullptr && m_popup->Shown();
    // Tested before the plain arrow keys below; with the drop-down already open, Alt+Down would
    // otherwise move the current row.
    if (key->key() == Qt::Key_Down && (key->modifiers() & Qt::AltModifier)) {
      btnDropDownClick();
      return true;
    }
    if (popupShown) {
      const int current = m_popup->lbUsers->CurrentIndex();
      if (key->key() == Qt::Key_Down || key->key() == Qt::Key_Up) {
        // Without a current row either arrow selects the first one. The selection stops at the
        // ends: with three accounts, Down on row 2 gives 3 and is ignored. The key is used up even
        // then, so the box does not act on it.
        const int next = current < 0 ? 0 : current + (key->key() == Qt::Key_Down ? 1 : -1);
        if (next >= 0 && next < m_accounts->GetCount()) m_popup->lbUsers->SetCurrentAccount(next);
        return true;
      }
      if (enter) {
        // Emitting the list's own signal sends the choice down the same path as a click on the
        // row. Enter is used up even without a current row, so an open drop-down never lets it
        // start a login.
        if (current >= 0) Q_EMIT m_popup->lbUsers->OnSelectRow(m_popup->lbUsers, current);
        return true;
      }
      if (key->key() == Qt::Key_Escape) {
        // Escape closes just the drop-down here and does not travel on to the window.
        m_popup->ClosePopup();
        return true;
      }
    }
  }
  if (watched == btnSettings &&
      (key->key() == Qt::Key_Menu || (key->key() == Qt::Key_F10 && (key->modifiers() & Qt::ShiftModifier)))) {
    Q_EMIT btnSettings->customContextMenuRequested(QPoint(0, btnSettings->height()));
    return true;
  }
  if (enter) {
    // Buttons and links take Enter as a click.
    if (auto* button = qobject_cast<QAbstractButton*>(watched);
        button != nullptr && qobject_cast<QCheckBox*>(watched) == nullptr) {
      // Check boxes are left out on purpose of the test above: Enter on one of them goes on to
      // keyPressEvent and starts the login, while Space still toggles it. A disabled button
      // ignores click().
      button->click();
      return true;
    }
    // Enter in an input box is handed to the window as a fresh event. Returning true keeps the
    // original from the box, so the key is not handled a second time on its way up to the window.
    QKeyEvent forwarded(QEvent::KeyPress, key->key(), key->modifiers());
    keyPressEvent(&forwarded);
    return true;
  }
  return TBaseForm::eventFilter(watched, event);
}

void TLoginForm::keyPressEvent(QKeyEvent* event) {
  const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
  if (event->key() == Qt::Key_Escape) {
    // The login window is the program's front door, not a dialog: Escape
    // does not close it.
    event->accept();
    return;
  }
  if (!enter) {
    TBaseForm::keyPressEvent(event);
    return;
  }
  event->accept();
  QWidget* focus = focusWidget();
  if (pnlUserLogin->isVisible()) {
    // Enter moves from the account to an empty password box first and logs in otherwise. The guest
    // panel works the same way with its name and number boxes.
    if (focus == edtLoginName && edtPassword->text().isEmpty()) {
      edtPassword->setFocus();
    } else if (btnLogin->isEnabled() && btnLogin->isVisible()) {
      btnLogin->click();
    }
  } else if (pnlJoinConf->isVisible()) {
    if (focus == edtGuestName && edtConfID->text().isEmpty()) {
      edtConfID->setFocus();
    } else if (btnJoinConf->isEnabled() && btnJoinConf->isVisible()) {
      btnJoinConf->click();
    }
  } else if (pnlRegister->isVisible()) {
    // On the registration panel Enter depends on the focus: in the phone box it requests a code,
    // in the code box it registers, and elsewhere it does nothing. During the countdown the
    // validate button is disabled, so no second code is requested.
    if (focus == edtPhoneNumber && btnValidate->isEnabled()) {
      btnValidate->click();
    } else if (focus == edtValidateCode && btnRegisterPhoneUser->isEnabled()) {
      btnRegisterPhoneUser->click();
    }
  }
}

}  // namespace quarv
