/*
 * Builds the dialog that shows one user's details, editable when the user is oneself and read-only
 * with an add-friend offer otherwise. The constructor lays out the avatar column, navigator and
 * page area but leaves them without content; SetUser must follow to register the pages and choose
 * the buttons. Pages receive the user through the navigator's PageCreated signal, and m_okMode
 * decides what OK does. A timer polls the pages to keep Apply in step, while bus messages repaint
 * the avatar, renew the caption or close the dialog.
 */
#include "quarv/UserInfoFrm.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QStackedLayout>
#include <QVBoxLayout>
#include <algorithm>

#include "quarv/BaseUserInfoFram.h"
#include "quarv/ConfigNavigatorFram.h"
#include "quarv/FormClassRegistry.h"
#include "quarv/FormOpeners.h"
#include "quarv/GuiServices.h"
#include "quarv/IconSet.h"
#include "quarv/ImMsgs.h"
#include "quarv/NavBtn.h"
#include "quarv/PalvoConsts.h"
#include "quarv/PalvoFormfn.h"
#include "quarv/PalvoUtils.h"
#include "quarv/QuarvSystem.h"
#include "quarv/SkinHooks.h"
#include "quarv/SkinObject.h"
#include "quarv/UIQMsgs.h"
#include "quarv/User.h"
#include "quarv/UserInfoBasicFram.h"
#include "quarv/UserInfoNeedAuthFram.h"
#include "quarv/WindowContext.h"
#include "quarv/WindowMessage.h"

namespace quarv {

namespace {

// The one category of the dialog's pages.
const QString kPagesCategory = QStringLiteral("UserInfo");
// The page pictures of ilType: 0 basic information, 2 verification.
const char* const kIconNames[] = {"user-identity", "view-pim-contacts", "document-encrypt"};
// The pages' design size; the dialog grows rather than cut them.
constexpr int kPageWidth = 420;
constexpr int kPageHeight = 380;

}  // namespace

TUserInfoAvatarButton::TUserInfoAvatarButton(QWidget* parent) : QToolButton(parent) {}

// The picture is painted over the finished button and read from User at each paint, so update() is
// enough after the avatar or the user changes. Without a user the plain button stays.
void TUserInfoAvatarButton::paintEvent(QPaintEvent* event) {
  QToolButton::paintEvent(event);
  if (User == nullptr) return;
  QPainter g(this);
  g.setRenderHint(QPainter::SmoothPixmapTransform, true);
  TPalvofn::DrawAvatarOnCanvas(User->GetBigAvatar().GetGPImage(), QImage(), false,
                               TUserInfoForm::kAvatarMargin, rect(), g);
}

TUserInfoForm::TUserInfoForm(QWidget* owner) : TBaseDialogForm(owner) {
  setObjectName(QStringLiteral("UserInfoForm"));
  resize(kWidth, kHeight);
  // The position in kIconNames becomes the picture index, the same number SetUser passes when it
  // registers a page. Reordering the names would change the pages' pictures.
  for (const char* name : kIconNames)
    ilType.Add(TIconSet::Render(QLatin1String(name), QSize(kIconSize, kIconSize)));

  auto* client = new QHBoxLayout(pnlBkClient);
  client->setContentsMargins(0, 0, 0, 0);
  client->setSpacing(kClientBorder);

  pnlAvatar = new TMvsPanel(pnlBkClient);
  pnlAvatar->setObjectName(QStringLiteral("pnlAvatar"));
  pnlAvatar->setMinimumWidth(kAvatarPanelWidth);
  auto* column = new QVBoxLayout(pnlAvatar);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(4);
  btnAvatar = new TUserInfoAvatarButton(pnlAvatar);
  btnAvatar->setObjectName(QStringLiteral("btnAvatar"));
  btnAvatar->setFixedSize(kAvatarButtonSize, kAvatarButtonSize);
  btnAvatar->setFocusPolicy(Qt::NoFocus);
  skinseam::Attach(btnAvatar, QStringLiteral("AVATARBUTTON"));
  column->addWidget(btnAvatar, 0, Qt::AlignHCenter);
  btnChangeAvatar = new QPushButton(pnlAvatar);
  btnChangeAvatar->setObjectName(QStringLiteral("btnChangeAvatar"));
  btnChangeAvatar->setAutoDefault(false);
  // Hidden until SetUser knows whose dialog this is.
  btnChangeAvatar->hide();
  column->addWidget(btnChangeAvatar, 0, Qt::AlignHCenter);
  pnlNav = new TMvsPanel(pnlAvatar);
  pnlNav->setObjectName(QStringLiteral("pnlNav"));
  skinseam::Attach(pnlNav, QStringLiteral("OptionsNavBar"));
  auto* nav = new QVBoxLayout(pnlNav);
  nav->setContentsMargins(0, 0, 0, 0);
  column->addWidget(pnlNav, 1);
  client->addWidget(pnlAvatar);

  pnlPages = new TMvsPanel(pnlBkClient);
  pnlPages->setObjectName(QStringLiteral("pnlPages"));
  // The stack is in place before the navigator is handed pnlPages, and ActivePage later reads the
  // page in front from it.
  m_pageStack = new QStackedLayout(pnlPages);
  m_pageStack->setContentsMargins(0, 0, 0, 0);
  pnlPages->setMinimumSize(kPageWidth, kPageHeight);
  client->addWidget(pnlPages, 1);

  Navigator = CreateFrame<TConfigNavigatorFrame>(pnlNav, pnlPages, &ilType);
  Navigator->setObjectName(QStringLiteral("TConfigNavigatorFrame10"));
  nav->addWidget(Navigator);
  // Connected before any category is set, so that each page the navigator reports gets the user
  // held at that moment.
  connect(Navigator, &TConfigNavigatorFrame::PageCreated, this,
          [this](TConfigNavigatorFrame*, TBaseOptionsFrame* page) {
            if (auto* info = qobject_cast<TBaseUserInfoFrame*>(page)) info->SetUser(m_user);
          });

  btnSystemOptions = new QPushButton(pnlBkButtons);
  btnSystemOptions->setObjectName(QStringLiteral("btnSystemOptions"));
  btnSystemOptions->setAutoDefault(false);
  btnSystemOptions->move(kRightMargin, kButtonTop);
  skinseam::Attach(btnSystemOptions, QStringLiteral("BUTTON"));
  btnSystemOptions->hide();

  // OK chooses by its mode: the base's OK runs only in mode 0.
  disconnect(btnOk, &QPushButton::clicked, this, nullptr);
  // Must come after the disconnect, which cuts every clicked connection from btnOk to this form
  // and would remove this one too. OkClick still calls btnOkClick itself in mode okApply.
  connect(btnOk, &QPushButton::clicked, this, &TUserInfoForm::OkClick);
  connect(btnAvatar, &QToolButton::clicked, this, &TUserInfoForm::btnAvatarClick);
  connect(btnChangeAvatar, &QPushButton::clicked, this, [] {
    if (TFormOpeners* openers = InstalledFormOpeners(); openers != nullptr && openers->ShowAvatarDialog)
      openers->ShowAvatarDialog(nullptr);
  });
  connect(btnSystemOptions, &QPushButton::clicked, this, &TUserInfoForm::btnSystemOptionsClick);
  // Each call places its second button right after its first, so the chain runs OK, Cancel, Apply,
  // system options.
  setTabOrder(btnOk, btnCancel);
  setTabOrder(btnCancel, btnApply);
  setTabOrder(btnApply, btnSystemOptions);

  // Apply is kept current by polling: each tick asks the pages again whether something differs, so
  // an edit shows on the button by the next tick.
  tmCheck = new TGuiTimer(this);
  tmCheck->SetInterval(kCheckIntervalMs);
  connect(tmCheck, &TGuiTimer::Timeout, this, &TUserInfoForm::UpdateApplyButton);
  tmCheck->Start();

  // These messages can concern any user; both handlers compare the id with m_userId first.
  WindowCtx().Bus().AddListener<TImUserDestroyedMsg>(
      this, [this](TImUserDestroyedMsg& msg) { OnUserDestroyed(msg); });
  WindowCtx().Bus().AddListener<TUIIMUserBaseInfoChangedMsg>(
      this, [this](TUIIMUserBaseInfoChangedMsg& msg) { OnUserBaseInfoChanged(msg); });
}

TUserInfoForm::~TUserInfoForm() = default;

// Matches by pointer, not by id. The null check matters because a form that has no user yet also
// holds null and would otherwise be found.
TUserInfoForm* TUserInfoForm::FindUserInfoForm(const TUser* user) {
  if (user == nullptr) return nullptr;
  return static_cast<TUserInfoForm*>(TQuarvVclfn::FindForm(staticMetaObject, [user](const QWidget* form) {
    return static_cast<const TUserInfoForm*>(form)->User() == user;
  }));
}

// Keeps one dialog per user: a second call for the same user finds the open form and only brings
// it forward, leaving its edits alone. A new form gets its user before it is activated.
TUserInfoForm* TUserInfoForm::ShowUserInfo(TUser* user) {
  if (user == nullptr) return nullptr;
  TUserInfoForm* form = FindUserInfoForm(user);
  if (form == nullptr) {
    form = ShowModeless<TUserInfoForm>(false, false);
    form->SetUser(user);
  }
  TPalvoFormfn::ShowAndActivate(form);
  return form;
}

void TUserInfoForm::Translate() {
  setWindowTitle(QStringLiteral("个人资料"));
  btnChangeAvatar->setText(QStringLiteral("更改头像"));
  btnSystemOptions->setText(QStringLiteral("系统设置"));
  ResAddFriend.SetText(QStringLiteral("加为好友"));
  TBaseDialogForm::Translate();
  // Measured after the text is set, as the size hint depends on it. If kButtonWidth were 80, a
  // hint of 110 would give 110 and a hint of 60 would give 80.
  btnSystemOptions->resize(std::max(kButtonWidth, btnSystemOptions->sizeHint().width()), kButtonHeight);
  // A later language: the page buttons, the pages and the user's texts.
  for (int i = 0; Navigator != nullptr && i < Navigator->GetPageCount(); ++i) {
    TNavBtn* button = Navigator->Buttons.Items(i);
    button->setText(Navigator->Category->FrameClasses.Items(i)->getTitle());
    button->setAccessibleName(button->text());
    // A page may not exist yet, in which case only its button is renamed.
    if (TBaseOptionsFrame* page = Navigator->GetPage(i)) page->Translate();
  }
  FitNavigator();
  if (m_user != nullptr) {
    UpdateCaption();
    // Set after the base's Translate, so that the captions belonging to the mode win over whatever
    // it puts on OK and Cancel.
    if (m_okMode == okAddFriend) btnOk->setText(ResAddFriend.Text());
    if (!m_user->IsMe()) btnCancel->setText(CaptionStr().Close);
  }
}

void TUserInfoForm::SetUser(TUser* user) {
  // m_user has to be set before the navigator gets its category, because the PageCreated handler
  // passes it on to the pages. The id is copied so that messages can be matched without reading
  // the user object.
  m_user = user;
  m_userId = user != nullptr ? user->GetUserID() : 0;
  btnAvatar->User = user;
  btnAvatar->update();
  if (user == nullptr) return;
  const bool mine = user->IsMe();
  Categories.RegisterFrameClass(kPagesCategory, 0, OptionsFrameClassOf<TUserInfoBasicFrame>());
  // Only one's own dialog gets the verification page; for others the basic page is the sole one.
  if (mine) Categories.RegisterFrameClass(kPagesCategory, 2, OptionsFrameClassOf<TUserInfoNeedAuthFrame>());
  Navigator->SetCategory(Categories.Items(0));
  Navigator->SetActivePage(0);
  FitNavigator();

  if (mine) {
    btnAvatar->setCursor(Qt::PointingHandCursor);
    btnChangeAvatar->setVisible(WindowCtx().Modules().HasAvatars);
    SetButtons(kButtonsOkCancelApply);
    // Nothing has been edited yet; UpdateApplyButton enables it once a page differs.
    btnApply->setEnabled(false);
    m_okMode = okApply;
    btnSystemOptions->show();
    // The first field I can change.
    if (auto* basic = qobject_cast<TUserInfoBasicFrame*>(Navigator->GetPage(0))) basic->memSign->setFocus();
  } else {
    btnAvatar->unsetCursor();
    btnChangeAvatar->hide();
    SetButtons(kButtonsOkCancel);
    btnSystemOptions->hide();
    btnCancel->setText(CaptionStr().Close);
    if (user->IsFriend()) {
      btnOk->hide();
    } else {
      btnOk->setText(ResAddFriend.Text());
      m_okMode = okAddFriend;
      // Friends of another server's users are not made from here.
      btnOk->setVisible(!user->InOtherServer);
    }
  }
  UpdateCaption();
}

// The left column grows so that the page buttons show their whole titles.
void TUserInfoForm::FitNavigator() {
  // Starts from the minimum each time, so the column can also shrink after a change to a language
  // with shorter titles. With a minimum of 120 and hints of 90 and 130 the width becomes 130.
  int width = kAvatarPanelWidth;
  for (int i = 0; Navigator != nullptr && i < Navigator->GetPageCount(); ++i)
    width = std::max(width, Navigator->Buttons.Items(i)->sizeHint().width());
  pnlAvatar->setFixedWidth(width);
}

void TUserInfoForm::UpdateCaption() {
  if (m_user == nullptr) return;
  setWindowTitle(m_user->IsMe() ? CaptionStr().MyPersonalInfo
                                : WideFormat(CaptionStr().UserPersonalInfoFmt, m_user->BaseInfo().Nickname));
}

// Null when the stack is empty or the page in front is not a user information page.
TBaseUserInfoFrame* TUserInfoForm::ActivePage() const {
  return qobject_cast<TBaseUserInfoFrame*>(m_pageStack->currentWidget());
}

bool TUserInfoForm::AnyPageModified() const { return Navigator != nullptr && Navigator->AnyPageModified(); }

void TUserInfoForm::UpdateApplyButton() {
  // Apply is hidden in other users' dialogs. isHidden tells of the button itself, whereas
  // isVisible would also be false while the dialog is not shown.
  if (btnApply->isHidden()) return;
  btnApply->setEnabled(m_user != nullptr && m_user->IsMe() && AnyPageModified());
}

// Another user's dialog has no input to check and passes at once. For one's own, CheckPages hands
// back the failing page, the field and the message; the page is brought forward before its field
// takes the focus.
bool TUserInfoForm::CanApply() {
  if (m_user == nullptr) return false;
  if (!m_user->IsMe()) return true;
  int pageIndex = -1;
  QWidget* focus = nullptr;
  QString message;
  if (Navigator->CheckPages(pageIndex, focus, message)) return true;
  Navigator->SetActivePage(pageIndex);
  SkinObject().ShowInfo(this, message);
  if (focus != nullptr) focus->setFocus(Qt::OtherFocusReason);
  return false;
}

void TUserInfoForm::DoApply() {
  if (AnyPageModified()) Navigator->SaveAllPages();
  TBaseDialogForm::DoApply();
  // Refreshes the button at once instead of waiting for the next tick.
  UpdateApplyButton();
}

// Both modes need a connection, so an offline click ends at CheckOnline and neither saves nor
// opens anything.
void TUserInfoForm::OkClick() {
  if (m_user == nullptr || !TPalvoFormfn::CheckOnline(this)) return;
  if (m_okMode == okApply) {
    btnOkClick();
    return;
  }
  // The add-friend dialog opens; this one stays.
  if (TFormOpeners* openers = InstalledFormOpeners(); openers != nullptr && openers->ShowAddFriend)
    openers->ShowAddFriend(m_user);
}

void TUserInfoForm::btnAvatarClick() {
  // Another user's picture is display only.
  if (m_user == nullptr || !m_user->IsMe()) return;
  if (TFormOpeners* openers = InstalledFormOpeners(); openers != nullptr && openers->ShowAvatarDialog)
    openers->ShowAvatarDialog(nullptr);
}

void TUserInfoForm::btnSystemOptionsClick() {
  if (TFormOpeners* openers = InstalledFormOpeners(); openers != nullptr && openers->ShowSystemOptions)
    openers->ShowSystemOptions(this, TSysOptionsPage::First);
}

// With changes, Yes saves them (the dialog stays while a page's input is
// wrong); No drops them.
void TUserInfoForm::DoClose(TCloseAction& action) {
  if (AnyPageModified() && SkinObject().Confirm(this, AppStr().MsgConfirmSaveSettings)) {
    btnApplyClick();
    // Success is read from the pages themselves: whatever is still modified after applying was not
    // saved, so caNone keeps the dialog and its input.
    if (AnyPageModified()) {
      action = caNone;
      return;
    }
  }
  TBaseDialogForm::DoClose(action);
}

void TUserInfoForm::OnUserDestroyed(TImUserDestroyedMsg& msg) {
  // The close is posted, not carried out here, so the form is not taken down while the bus is
  // still inside this handler.
  if (m_user != nullptr && msg.UserID == m_userId) PostWindowMessage(this, kWmClose);
}

void TUserInfoForm::OnUserBaseInfoChanged(TUIIMUserBaseInfoChangedMsg& msg) {
  if (m_user == nullptr || msg.UserID != m_userId) return;
  if (msg.InfoTypes.Contains(ubiAvatar)) btnAvatar->update();
  if (msg.InfoTypes.Contains(ubiNickname) || msg.InfoTypes.Contains(ubiMemoName)) UpdateCaption();
}

// A form created this way has no user and no pages until SetUser is called.
QUARV_REGISTER_FORM_CLASS(TUserInfoForm,
                          [](QWidget* owner) -> QWidget* { return CreateForm<TUserInfoForm>(owner); });

}  // namespace quarv
