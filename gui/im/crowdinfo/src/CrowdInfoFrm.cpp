/*
 * Builds the modeless dialog that shows one crowd, with navigation buttons on the left and up to
 * three pages on the right. ShowCrowdInfo finds or creates the form; SetCrowd then works out from
 * the viewer's relation to the crowd which pages are registered, which buttons show and what OK
 * does, kept in m_okMode. The navigator makes the pages and each gets m_crowd through PageCreated,
 * so m_crowd has to be set before a page is activated. A timer keeps Apply in step with the pages,
 * and bus messages refresh the dialog or close it.
 */
#include "quarv/CrowdInfoFrm.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QStackedLayout>
#include <QVBoxLayout>

#include "quarv/ApplyJoinCrowdFrm.h"
#include "quarv/BaseCoreCmdSender.h"
#include "quarv/BaseCrowdInfoFram.h"
#include "quarv/ConfigNavigatorFram.h"
#include "quarv/Crowd.h"
#include "quarv/CrowdInfoBasicFram.h"
#include "quarv/CrowdInfoMemberFram.h"
#include "quarv/CrowdInfoSettingsFram.h"
#include "quarv/FormClassRegistry.h"
#include "quarv/GroupMsgs.h"
#include "quarv/IconSet.h"
#include "quarv/ImMsgs.h"
#include "quarv/PalvoConsts.h"
#include "quarv/PalvoFormfn.h"
#include "quarv/QuarvSystem.h"
#include "quarv/QuarvVclfn.h"
#include "quarv/ReminderAvatarButton.h"
#include "quarv/SkinHooks.h"
#include "quarv/SkinObject.h"
#include "quarv/WindowContext.h"
#include "quarv/WindowMessage.h"

namespace quarv {

namespace {

// Wide enough for the page buttons' English titles.
constexpr int kInfoAvatarColumn = 160;
// The pages are laid out for this size at least.
constexpr int kInfoPageWidth = 360;
constexpr int kInfoPageHeight = 330;
// The key of the one page category.
const char kCrowdInfoCategory[] = "CrowdInfo";
// The pictures of ilType, by index: basic information, members, settings.
const char* const kCrowdPageIcons[] = {"dialog-information", "system-users", "configure"};

}  // namespace

// Builds the empty shell only. The navigator has no category yet, so the form is of use only after
// SetCrowd.
TCrowdInfoForm::TCrowdInfoForm(QWidget* owner) : TBaseDialogForm(owner) {
  setObjectName(QStringLiteral("CrowdInfoForm"));
  resize(kWidth, kHeight);
  // The position in kCrowdPageIcons becomes the index in ilType. SetCrowd passes 0, 1 and 2 with
  // the matching page classes, so the table and those numbers change together.
  for (const char* name : kCrowdPageIcons)
    ilType.Add(TIconSet::Render(QLatin1String(name), QSize(kIconSize, kIconSize)));

  auto* client = new QHBoxLayout(pnlBkClient);
  client->setContentsMargins(0, 0, 0, 0);
  client->setSpacing(kClientBorder);

  pnlAvatar = new TMvsPanel(pnlBkClient);
  pnlAvatar->setObjectName(QStringLiteral("pnlAvatar"));
  pnlAvatar->setFixedWidth(kInfoAvatarColumn);
  auto* column = new QVBoxLayout(pnlAvatar);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(4);
  btnAvatar = new TReminderAvatarButton(pnlAvatar);
  btnAvatar->setObjectName(QStringLiteral("btnAvatar"));
  btnAvatar->setFixedSize(kAvatarSize + 2 * kAvatarMargin, kAvatarSize + 2 * kAvatarMargin);
  // The avatar is only looked at here: no click is connected, so it keeps the plain arrow and
  // stays out of the tab order.
  btnAvatar->setCursor(Qt::ArrowCursor);
  btnAvatar->setFocusPolicy(Qt::NoFocus);
  skinseam::Attach(btnAvatar, QStringLiteral("AVATARBUTTON"));
  column->addWidget(btnAvatar, 0, Qt::AlignHCenter);
  pnlNav = new TMvsPanel(pnlAvatar);
  pnlNav->setObjectName(QStringLiteral("pnlNav"));
  skinseam::Attach(pnlNav, QStringLiteral("OptionsNavBar"));
  auto* nav = new QVBoxLayout(pnlNav);
  nav->setContentsMargins(0, 0, 0, 0);
  column->addWidget(pnlNav, 1);
  client->addWidget(pnlAvatar);

  pnlFrames = new TMvsPanel(pnlBkClient);
  pnlFrames->setObjectName(QStringLiteral("pnlFrames"));
  skinseam::Attach(pnlFrames, QStringLiteral("WHITEPANEL"));
  pnlFrames->setMinimumSize(kInfoPageWidth, kInfoPageHeight);
  auto* pages = new QStackedLayout(pnlFrames);
  pages->setContentsMargins(0, 0, 0, 0);
  client->addWidget(pnlFrames, 1);

  Navigator = CreateFrame<TConfigNavigatorFrame>(pnlNav, pnlFrames, &ilType);
  Navigator->setObjectName(QStringLiteral("CrowdInfoNavigator"));
  nav->addWidget(Navigator);
  // The lambda reads m_crowd when a page is made, not when the connection is made, so a page made
  // late still gets the crowd set in the meantime.
  connect(Navigator, &TConfigNavigatorFrame::PageCreated, this,
          [this](TConfigNavigatorFrame*, TBaseOptionsFrame* page) {
            if (auto* crowdPage = qobject_cast<TBaseCrowdInfoFrame*>(page)) crowdPage->SetCrowd(m_crowd);
          });

  // Removes the connections the base class made from btnOk to this form. Otherwise a click would
  // run the base's handler besides OkClick, which calls btnOkClick itself in the okApply mode.
  disconnect(btnOk, nullptr, this, nullptr);
  connect(btnOk, &QPushButton::clicked, this, &TCrowdInfoForm::OkClick);

  // Apply is polled: at each tick the pages are asked whether they differ from the crowd, so they
  // need not report their edits.
  tmCheck = new TGuiTimer(this);
  tmCheck->SetInterval(kCheckIntervalMs);
  connect(tmCheck, &TGuiTimer::Timeout, this, &TCrowdInfoForm::UpdateApplyButton);
  tmCheck->Start();

  TQMsgMonitor& bus = WindowCtx().Bus();
  bus.AddListener<TGroupDestroyedMsg>(this, [this](TGroupDestroyedMsg& msg) { OnGroupDestroyed(msg); });
  bus.AddListener<TGroupBaseInfoReportMsg>(
      this, [this](TGroupBaseInfoReportMsg& msg) { OnGroupBaseInfoReport(msg); });
  bus.AddListener<TImUserDestroyedMsg>(this, [this](TImUserDestroyedMsg& msg) { OnUserDestroyed(msg); });
}

TCrowdInfoForm::~TCrowdInfoForm() {
  // The pages go before the categories they were made from.
  if (Navigator != nullptr) Navigator->SetCategory(nullptr);
}

// Matches by the TCrowd pointer, not by the crowd ID. The casts rely on FindForm offering only
// windows of this class's meta object.
TCrowdInfoForm* TCrowdInfoForm::FindCrowdInfoForm(const TCrowd* crowd) {
  return static_cast<TCrowdInfoForm*>(TQuarvVclfn::FindForm(staticMetaObject, [crowd](const QWidget* form) {
    return static_cast<const TCrowdInfoForm*>(form)->Crowd() == crowd;
  }));
}

// Returns null for a null crowd. A form already open is reused without SetCrowd, so its unsaved
// edits stay, and a null page leaves its active page alone. For a new form SetCrowd comes before
// SelectPage, because the page is looked up among the registered classes.
TCrowdInfoForm* TCrowdInfoForm::ShowCrowdInfo(TCrowd* crowd, const TOptionsFrameClass* page) {
  if (crowd == nullptr) return nullptr;
  TCrowdInfoForm* form = FindCrowdInfoForm(crowd);
  if (form == nullptr) {
    form = ShowModeless<TCrowdInfoForm>(false, false);
    form->SetCrowd(crowd);
  }
  if (page != nullptr) form->SelectPage(page);
  TPalvoFormfn::ShowAndActivate(form);
  return form;
}

TCrowdInfoForm* TCrowdInfoForm::ShowCrowdInfo(TCrowd* crowd, TCrowdInfoPage page) {
  switch (page) {
    case TCrowdInfoPage::Members:
      return ShowCrowdInfo(crowd, OptionsFrameClassOf<TCrowdInfoMemberFrame>());
    case TCrowdInfoPage::Settings:
      return ShowCrowdInfo(crowd, OptionsFrameClassOf<TCrowdInfoSettingsFrame>());
    case TCrowdInfoPage::First:
      break;
  }
  return ShowCrowdInfo(crowd, static_cast<const TOptionsFrameClass*>(nullptr));
}

// The two flags are tested apart. A member who is not the creator gets three pages and no OK;
// somebody outside gets one page and the join button. The creator gets OK, Cancel and Apply
// whatever IsMyCrowd says, but the second and third pages only if it is true.
void TCrowdInfoForm::SetCrowd(TCrowd* crowd) {
  m_crowd = crowd;
  const bool mine = crowd != nullptr && crowd->IsMyCrowd();
  const bool creator = crowd != nullptr && crowd->CreateUserID == WindowCtx().MyUserID();
  const QString category = QLatin1String(kCrowdInfoCategory);
  Categories.RegisterFrameClass(category, 0, OptionsFrameClassOf<TCrowdInfoBasicFrame>());
  if (mine) {
    Categories.RegisterFrameClass(category, 1, OptionsFrameClassOf<TCrowdInfoMemberFrame>());
    Categories.RegisterFrameClass(category, 2, OptionsFrameClassOf<TCrowdInfoSettingsFrame>());
  }
  // The category exists only after the registrations above, and a page made from here on reads
  // m_crowd, which is why it is assigned first.
  Navigator->SetCategory(Categories.Items(Categories.IndexOfCaption(category)));
  Navigator->SetActivePage(0);

  // Undoes the hiding that an earlier call for a mere member has left.
  btnOk->setVisible(true);
  if (creator) {
    SetButtons(kButtonsOkCancelApply);
    btnApply->setEnabled(false);
    m_okMode = okApply;
  } else {
    SetButtons(kButtonsOkCancel);
    if (mine) {
      // A member has nothing to confirm, since the settings page saves each click itself. Only
      // btnCancel is left, which Translate names Close.
      m_okMode = okNone;
      btnOk->setVisible(false);
    } else {
      m_okMode = okApplyJoin;
    }
  }
  // Comes after m_okMode and the pages are set, because the button texts and page titles depend on
  // both.
  Translate();
  RepaintAvatar();
}

// Sets the Chinese defaults, lets the base class translate them, and only then reads the Res
// strings. Texts that depend on the role also go after the base call, so that it cannot overwrite
// them.
void TCrowdInfoForm::Translate() {
  setWindowTitle(QStringLiteral("群设置"));
  ResCrowdSettingsTitleFmt.SetText(QStringLiteral("群设置 - %s"));
  ResJoinThisCrowdBtnTitle.SetText(QStringLiteral("加入该群"));
  btnAvatar->setAccessibleName(QStringLiteral("群头像"));
  TBaseDialogForm::Translate();
  if (m_crowd == nullptr) return;
  const bool creator = m_crowd->CreateUserID == WindowCtx().MyUserID();
  if (!creator) btnCancel->setText(CaptionStr().Close);
  if (m_okMode == okApplyJoin) btnOk->setText(ResJoinThisCrowdBtnTitle.Text());
  // One index serves the button, the frame class and the page. A page not made yet comes back as
  // null and is skipped.
  for (int i = 0; Navigator != nullptr && i < Navigator->GetPageCount(); ++i) {
    TNavBtn* button = Navigator->Buttons.Items(i);
    button->setText(Navigator->Category->FrameClasses.Items(i)->getTitle());
    button->setAccessibleName(button->text());
    if (TBaseOptionsFrame* page = Navigator->GetPage(i)) page->Translate();
  }
  UpdateCaption();
  ArrangeJoinButtons();
}

// Replaces the plain title set at the start of Translate: for the crowd Builders the format gives
// "群设置 - Builders".
void TCrowdInfoForm::UpdateCaption() {
  if (m_crowd != nullptr) setWindowTitle(WideFormat(ResCrowdSettingsTitleFmt.Text(), m_crowd->CrowdName));
}

void TCrowdInfoForm::RepaintAvatar() {
  if (m_crowd != nullptr) btnAvatar->SetPicture(m_crowd->GetBigAvatar().GetGPImage());
}

// Somebody outside gets the two wide buttons: Close at the right edge, the
// join button left of it.
void TCrowdInfoForm::ArrangeJoinButtons() {
  if (m_okMode != okApplyJoin) return;
  // With a bar 500 wide and a spacing of 8, right is 492. Close then starts at 492 -
  // kJoinButtonWidth, and the join button ends 8 left of that.
  const int right = pnlBkButtons->width() - kButtonSpacing;
  btnCancel->setGeometry(right - kJoinButtonWidth, btnCancel->y(), kJoinButtonWidth, btnCancel->height());
  btnOk->setGeometry(btnCancel->x() - kButtonSpacing - kJoinButtonWidth, btnOk->y(), kJoinButtonWidth,
                     btnOk->height());
}

bool TCrowdInfoForm::eventFilter(QObject* watched, QEvent* event) {
  const bool result = TBaseDialogForm::eventFilter(watched, event);
  // After the base has laid out the bar.
  if (watched == pnlBkButtons && (event->type() == QEvent::Resize || event->type() == QEvent::LayoutRequest))
    ArrangeJoinButtons();
  return result;
}

// A class that is not registered, such as the member page for somebody outside, has no index; the
// active page then stays in front.
void TCrowdInfoForm::SelectPage(const TOptionsFrameClass* page) {
  const int index = Navigator->IndexOfFrameClass(page);
  if (index >= 0) Navigator->SetActivePage(index);
}

// Null if the active page is not made yet or is no crowd page, as qobject_cast passes null
// through.
TBaseCrowdInfoFrame* TCrowdInfoForm::ActivePage() const {
  return qobject_cast<TBaseCrowdInfoFrame*>(Navigator->GetPage(Navigator->Buttons.ActiveIndex()));
}

bool TCrowdInfoForm::AnyPageModified() const { return Navigator->AnyPageModified(); }

void TCrowdInfoForm::UpdateApplyButton() {
  // isHidden tells whether the button itself was hidden. isVisible would also be false while the
  // whole dialog is not shown.
  if (!btnApply->isHidden()) btnApply->setEnabled(AnyPageModified());
}

// Checks the pages only for the creator; for anybody else with a crowd it returns true at once. On
// a failed check the page is brought to the front before its field gets the focus, so the field is
// on the page the user sees.
bool TCrowdInfoForm::CanApply() {
  if (m_crowd == nullptr) return false;
  if (m_crowd->CreateUserID != WindowCtx().MyUserID()) return true;
  int pageIndex = -1;
  QWidget* focus = nullptr;
  QString message;
  if (Navigator->CheckPages(pageIndex, focus, message)) return true;
  Navigator->SetActivePage(pageIndex);
  SkinObject().ShowInfo(this, message);
  if (focus != nullptr) focus->setFocus(Qt::OtherFocusReason);
  return false;
}

// The base's DoApply runs even if no page was modified. The button is updated here at once instead
// of at the next tick.
void TCrowdInfoForm::DoApply() {
  if (AnyPageModified()) Navigator->SaveAllPages();
  TBaseDialogForm::DoApply();
  UpdateApplyButton();
}

void TCrowdInfoForm::OkClick() {
  switch (m_okMode) {
    case okApply:
      btnOkClick();
      return;
    case okApplyJoin:
      // The information dialog stays open behind the join dialog.
      TApplyJoinCrowdForm::ShowApplyJoin(m_crowd);
      return;
    case okNone:
      return;
  }
}

// Marks the shared crowd object before closing, so others who hold it see the flag at once. The
// close is posted, which lets the bus finish delivering the message while the form still exists.
void TCrowdInfoForm::OnGroupDestroyed(TGroupDestroyedMsg& msg) {
  if (msg.GroupType != gtCrowd || m_crowd == nullptr || msg.GroupID != m_crowd->GetCrowdID()) return;
  m_crowd->Destroyed = true;
  PostWindowMessage(this, kWmClose);
}

// Handing the pages the same crowd again makes them reload; the member page keeps unsaved edits
// through its m_modified. The form's own SetCrowd is not called, so the set of pages and the OK
// mode stay as they were.
void TCrowdInfoForm::OnGroupBaseInfoReport(TGroupBaseInfoReportMsg& msg) {
  if (msg.GroupType != gtCrowd || m_crowd == nullptr || msg.GroupID != m_crowd->GetCrowdID()) return;
  UpdateCaption();
  RepaintAvatar();
  for (int i = 0; i < Navigator->GetPageCount(); ++i) {
    if (auto* page = qobject_cast<TBaseCrowdInfoFrame*>(Navigator->GetPage(i))) page->SetCrowd(m_crowd);
  }
}

// Closes for any viewer once the creator is gone, but does not mark the crowd as destroyed.
void TCrowdInfoForm::OnUserDestroyed(TImUserDestroyedMsg& msg) {
  if (m_crowd != nullptr && msg.UserID == m_crowd->CreateUserID) PostWindowMessage(this, kWmClose);
}

QUARV_REGISTER_FORM_CLASS(TCrowdInfoForm,
                          [](QWidget* owner) -> QWidget* { return CreateForm<TCrowdInfoForm>(owner); });

}  // namespace quarv
