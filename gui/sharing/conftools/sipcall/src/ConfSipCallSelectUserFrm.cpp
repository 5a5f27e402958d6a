/*
 * Lets the user pick phone numbers from contacts or from past calls and turns the picks into
 * TSipPhone entries. Both pages feed one selected list, the picker's ListBox(): AddExecute takes
 * from the page held in m_page, and UpdateActions enables the Add action to match. The history
 * page shows TUser objects that the form makes and owns, and their addresses are the keys by which
 * CollectPhones tells a past call from a contact. Execute is the modal way in, and collecting has
 * to come before the form is deleted.
 */
#include "quarv/ConfSipCallSelectUserFrm.h"

#include <QAction>
#include <QButtonGroup>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QToolButton>
#include <QVBoxLayout>

#include "quarv/ConfSipCallHistoriesTable.h"
#include "quarv/FormClassRegistry.h"
#include "quarv/GroupMsgs.h"
#include "quarv/NormalUserListBox.h"
#include "quarv/PalvoConsts.h"
#include "quarv/SelUsersFram.h"
#include "quarv/SipPhone.h"
#include "quarv/SipPhoneList.h"
#include "quarv/SkinHooks.h"
#include "quarv/UIQMsgs.h"
#include "quarv/User.h"
#include "quarv/UserDB.h"
#include "quarv/UserDBClasses.h"
#include "quarv/WindowContext.h"

namespace quarv {

namespace {

// Registered users only; phone-only users have no second number.
constexpr unsigned kPickerAccountTypes = 1u << 1;
// Same value as kPhoneOnlyAccount in SipPhone.cpp, so a history entry is marked like the user a
// TSipPhone makes for an unknown number.
constexpr uint8_t kHistoryAccountType = 3;
constexpr int kContactsPage = 0;
constexpr int kHistoryPage = 1;

}  // namespace

TConfSipCallSelectUserForm::TConfSipCallSelectUserForm(QWidget* owner) : TBaseDialogForm(owner) {
  setObjectName(QStringLiteral("ConfSipCallSelectUserForm"));
  SetBorderStyle(bsDialog);
  frmSelUsers = CreateFrame<TSelUsersFrame>(pnlBkClient, nullptr, false, kPickerAccountTypes, true);
  frmSelUsers->setObjectName(QStringLiteral("frmSelUsers"));
  // A contact is called on its telephone number and needs a mobile one too.
  frmSelUsers->SetUserFilter(TSelUsersFrame::kFilterMobile | TSelUsersFrame::kFilterTelephone);
  auto* client = new QVBoxLayout(pnlBkClient);
  client->setContentsMargins(8, 8, 8, 0);
  client->addWidget(frmSelUsers);

  btnFromContacts = new QToolButton(frmSelUsers->pnlAllUsers);
  btnFromContacts->setObjectName(QStringLiteral("btnFromContacts"));
  btnFromHistory = new QToolButton(frmSelUsers->pnlAllUsers);
  btnFromHistory->setObjectName(QStringLiteral("btnFromHistory"));
  // A button group is exclusive by default, so checking one tab unchecks the other.
  auto* tabs = new QButtonGroup(this);
  for (QToolButton* tab : {btnFromContacts, btnFromHistory}) {
    tab->setCheckable(true);
    tab->setAutoRaise(true);
    tab->setFocusPolicy(Qt::StrongFocus);
    skinseam::Attach(tab, QStringLiteral("ConfSipCallButton"));
    tabs->addButton(tab);
  }
  // The starting state is set by hand to match ShowPage(kContactsPage): this tab checked here,
  // lbHistory hidden further down.
  btnFromContacts->setChecked(true);
  auto* tabRow = new QHBoxLayout;
  tabRow->setSpacing(2);
  tabRow->addWidget(btnFromContacts);
  tabRow->addWidget(btnFromHistory);
  tabRow->addStretch(1);
  // The picker's own title gives way to this dialog's.
  frmSelUsers->pnlLeftTitle->setVisible(false);
  lblTitle = new QLabel(frmSelUsers->pnlAllUsers);
  lblTitle->setObjectName(QStringLiteral("lblTitle"));
  QFont bold;
  bold.setBold(true);
  lblTitle->setFont(bold);
  // The cast relies on pnlAllUsers having a vertical box layout. The title goes in first and moves
  // the picker's items down by one, so index 2 puts the tabs right after the item that used to be
  // first.
  auto* left = static_cast<QVBoxLayout*>(frmSelUsers->pnlAllUsers->layout());
  left->insertWidget(0, lblTitle);
  left->insertLayout(2, tabRow);
  lbHistory = new TNormalUserListBox(frmSelUsers->pnlAllUsers);
  lbHistory->setObjectName(QStringLiteral("lbHistory"));
  lbHistory->SetDrawDestObjectButtons(false);
  lbHistory->DrawOptions().SetAvatarSize(aseSmall);
  lbHistory->DrawOptions().SetAvatarSelBig(false);
  lbHistory->DrawOptions().SetCanMultiSelect(true);
  lbHistory->DrawOptions().CanFlashShow = false;
  lbHistory->setVisible(false);
  // History entries are phone-only users: both lists show them.
  for (TNormalUserListBox* list : {lbHistory, frmSelUsers->ListBox()})
    list->FilterSet = cfeShowOfflineContact | cfeShowMe | cfeShowPhoneFriend;
  left->addWidget(lbHistory, 1);
  connect(btnFromContacts, &QToolButton::clicked, this, [this] { ShowPage(kContactsPage); });
  connect(btnFromHistory, &QToolButton::clicked, this, [this] { ShowPage(kHistoryPage); });

  // Add takes from the page in view; the picker's own enabling runs first.
  disconnect(frmSelUsers->acAddUser, &QAction::triggered, frmSelUsers, nullptr);
  // AddExecute calls acAddUserExecute itself for contacts, so with the picker's own connection
  // left in place one trigger would run that add twice.
  connect(frmSelUsers->acAddUser, &QAction::triggered, this, &TConfSipCallSelectUserForm::AddExecute);
  connect(lbHistory, &TNormalUserListBox::DblClick, this, &TConfSipCallSelectUserForm::AddExecute);
  for (TNormalUserListBox* list : {lbHistory, frmSelUsers->ListBox()}) {
    connect(list, &TNormalUserListBox::MouseUp, this, &TConfSipCallSelectUserForm::UpdateActions);
    // The keys move the current row before they select it: the buttons
    // follow once the selection has changed too.
    connect(list, &TNormalUserListBox::CurrentRowChanged, this, &TConfSipCallSelectUserForm::UpdateActions,
            Qt::QueuedConnection);
  }
  resize(kClientWidth, kClientHeight + kBarHeight);
  LoadHistory();
  // The handlers use frmSelUsers and lbHistory, so they are registered only after both exist.
  TQMsgMonitor& bus = WindowCtx().Bus();
  bus.AddListener(this, &TConfSipCallSelectUserForm::OnGroupDestroyed);
  bus.AddListener(this, &TConfSipCallSelectUserForm::OnGroupUserDeleted);
  bus.AddListener(this, &TConfSipCallSelectUserForm::OnUserBaseInfoChanged);
  setTabOrder(btnFromContacts, btnFromHistory);
  setTabOrder(btnFromHistory, frmSelUsers->edtFilter);
}

TConfSipCallSelectUserForm::~TConfSipCallSelectUserForm() {
  // Unregistering comes first, so no message reaches a handler while the form is being taken
  // apart. The lists are cleared next because members such as m_historyUsers die before the
  // QWidget base deletes the child widgets, which would otherwise still hold pointers to freed
  // users.
  WindowCtx().Bus().RemoveListener(this);
  // The lists show the history's users: they go first.
  lbHistory->Clear();
  frmSelUsers->ListBox()->Clear();
}

bool TConfSipCallSelectUserForm::Execute(QWidget* owner, TSipPhoneList& phones) {
  auto* form = CreateForm<TConfSipCallSelectUserForm>(owner);
  // The modal loop handles events, and one of them may destroy the form, for instance along with
  // its owner. The QPointer is null then, and the raw pointer must not be used again.
  const QPointer<TConfSipCallSelectUserForm> alive = form;
  const bool ok = form->ShowModal() == mrOk;
  if (!alive) return false;
  form->CollectPhones(phones);
  // Deleting the form frees the history users, so this has to follow CollectPhones. The phones
  // keep their own copies of number and name.
  delete form;
  return ok;
}

void TConfSipCallSelectUserForm::Translate() {
  setWindowTitle(QStringLiteral("添加电话号码"));
  lblTitle->setText(QStringLiteral("选择要呼叫的电话："));
  btnFromContacts->setText(QStringLiteral("从联系人中选择"));
  btnFromHistory->setText(QStringLiteral("从呼叫历史选择"));
  // These sit in the picker's panels: its section names them.
  frmSelUsers->Translate();
  TBaseDialogForm::Translate();
  // Read back only after the base class has translated, so that the accessible names carry the
  // texts finally shown.
  setAccessibleName(windowTitle());
  for (QToolButton* tab : {btnFromContacts, btnFromHistory}) tab->setAccessibleName(tab->text());
  lbHistory->setAccessibleName(btnFromHistory->text());
}

// Fills the history page with one owned user per stored call. Without a user database the page
// stays empty and the contacts page still works.
void TConfSipCallSelectUserForm::LoadHistory() {
  TUserDB* db = WindowCtx().MyUserDB();
  if (db == nullptr) return;
  TConfSipCallHistoryRecordList rows;
  db->ConfSipCallHistoriesTable().LoadAll(rows);
  lbHistory->BeginUpdate();
  for (int i = 0; i < rows.GetCount(); ++i) {
    const TConfSipCallHistoryRecord& row = *rows.GetItem(i);
    auto user = std::make_unique<TUser>();
    user->BaseInfo().AccountType = kHistoryAccountType;
    // The number goes into Mobile, and CollectPhones reads MobileNumber() for history entries; the
    // two must stay in step.
    user->BaseInfo().Mobile = row.PhoneNumber;
    user->BaseInfo().Nickname = row.DisplayName;
    user->IMUserInfo().SetStatus(usOnline);
    m_historyCallTypes.insert(user.get(), static_cast<int>(row.SipH323CallType));
    lbHistory->AddUser(user.get());
    // Moving the unique_ptr leaves the user at the same address, so the pointers already given to
    // the map and the list stay valid.
    m_historyUsers.push_back(std::move(user));
  }
  lbHistory->EndUpdate();
}

// Switches pages by hiding one set of widgets and showing the other in the same layout. It also
// checks the tab, which does not emit clicked and so cannot call back into here. UpdateActions
// comes last because it reads m_page.
void TConfSipCallSelectUserForm::ShowPage(int page) {
  m_page = page;
  const bool history = page == kHistoryPage;
  (history ? btnFromHistory : btnFromContacts)->setChecked(true);
  for (QWidget* contacts : {static_cast<QWidget*>(frmSelUsers->edtFilter),
                            static_cast<QWidget*>(frmSelUsers->btnClearFilter), frmSelUsers->pnlTreeView})
    contacts->setVisible(!history);
  lbHistory->setVisible(history);
  UpdateActions();
}

// Moves the picks of the visible page into the selected list. Contacts go through the picker's own
// code; history entries are added here, skipping those already selected.
void TConfSipCallSelectUserForm::AddExecute() {
  if (m_page == kContactsPage) {
    frmSelUsers->acAddUserExecute();
  } else {
    TNormalUserListBox* selected = frmSelUsers->ListBox();
    for (TListUser* user : lbHistory->SelectedUsers())
      if (!selected->ContainsUser(user)) selected->AddUser(user);
  }
  UpdateActions();
}

// The picker sets its actions first, then the history page overrides Add alone; in the other order
// the picker would overwrite the result. With A and B picked and A already selected, Add is
// enabled for B's sake; with nothing picked it is disabled.
void TConfSipCallSelectUserForm::UpdateActions() {
  frmSelUsers->alSelUsersUpdate();
  if (m_page != kHistoryPage) return;
  const QList<TListUser*> picked = lbHistory->SelectedUsers();
  const TNormalUserListBox* selected = frmSelUsers->ListBox();
  frmSelUsers->acAddUser->setEnabled(std::any_of(
      picked.begin(), picked.end(), [selected](TListUser* u) { return !selected->ContainsUser(u); }));
}

// Appends one phone per selected entry. An entry whose address is in m_historyCallTypes came from
// the history and gives its mobile number and stored call type; any other is a contact and gives
// its telephone number and type 0.
void TConfSipCallSelectUserForm::CollectPhones(TSipPhoneList& phones) const {
  for (TListUser* entry : frmSelUsers->ListBox()->AllUsers()) {
    auto phone = std::make_unique<TSipPhone>(&WindowCtx().AllUsers());
    const auto type = m_historyCallTypes.constFind(entry);
    const bool history = type != m_historyCallTypes.constEnd();
    phone->SetPhoneNumber(history ? entry->MobileNumber() : entry->TelephoneNumber());
    phone->SetDisplayName(entry->GetDisplayName());
    phone->SipCallType = history ? type.value() : 0;
    phones.Add(std::move(phone));
  }
}

// Passes the loss of public and friend groups on to the picker under its own group kinds; other
// group types are ignored.
void TConfSipCallSelectUserForm::OnGroupDestroyed(TGroupDestroyedMsg& msg) {
  if (msg.GroupType == gtPubGroup) frmSelUsers->GroupDestroyed(TSelGroup::gkPubGroup, msg.GroupID);
  if (msg.GroupType == gtFriendGroup) frmSelUsers->GroupDestroyed(TSelGroup::gkFriendGroup, msg.GroupID);
}

void TConfSipCallSelectUserForm::OnGroupUserDeleted(TGroupUserDeletedMsg& msg) {
  if (msg.GroupType == gtPubGroup)
    frmSelUsers->GroupUserDeleted(TSelGroup::gkPubGroup, msg.GroupID, msg.UserID);
}

// The message is not read: whichever user changed, the picker refreshes and the history rows are
// repainted. The update goes to the viewport because that is where a scroll area paints.
void TConfSipCallSelectUserForm::OnUserBaseInfoChanged(TUIIMUserBaseInfoChangedMsg&) {
  frmSelUsers->UserBaseInfoChanged();
  lbHistory->viewport()->update();
}

QUARV_REGISTER_FORM_CLASS(TConfSipCallSelectUserForm, [](QWidget* owner) -> QWidget* {
  return CreateForm<TConfSipCallSelectUserForm>(owner);
});

}  // namespace quarv
