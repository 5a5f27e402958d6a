/*
 * Lets the user move contacts from a filterable tree on the left to a chosen list on the right, by
 * button, double click or drag and drop. The tree comes from a GuiServices() factory, which must
 * be registered before the frame is built. Additions from the tree pass through TryAddUser, which
 * checks numbers, account type, duplicates and the maximum count. alSelUsersUpdate enables the add
 * and delete actions from the two selections and has to run after changes to either side. Initial
 * and fixed users go into the list directly, without those checks.
 */
#include "quarv/SelUsersFram.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QVBoxLayout>
#include <algorithm>

#include "quarv/FormClassRegistry.h"
#include "quarv/GuiServices.h"
#include "quarv/IconsForm.h"
#include "quarv/QuarvErrors.h"
#include "quarv/QuarvVclfn.h"
#include "quarv/SkinHooks.h"

namespace quarv {

namespace {
constexpr int kButtonPanelWidth = 80;
constexpr int kButtonMargin = 6;
constexpr int kClearImage = 64;
constexpr int kClearActiveImage = 65;
// A bit position in the account type mask, not a mask value: the bit tested is 1 << 3 = 8.
constexpr int kPhoneOnlyAccount = 3;

QWidget* MakePanel(const char* name, QWidget* parent) {
  auto* panel = new QWidget(parent);
  panel->setObjectName(QString::fromLatin1(name));
  return panel;
}

QLabel* BoldTitle(const char* name, const QString& caption, QWidget* parent) {
  auto* label = new QLabel(caption, parent);
  label->setObjectName(QString::fromLatin1(name));
  // Only the weight is the title's own: family and size follow the frame.
  QFont bold;
  bold.setBold(true);
  label->setFont(bold);
  return label;
}
}  // namespace

TSelUsersFrame::TSelUsersFrame(QWidget* owner, const QList<TListUser*>* initialUsers, bool showOrgServers,
                               unsigned accountTypes, bool multiSelect)
    : TBaseFrame(owner), m_multiSelect(multiSelect), m_accountTypes(accountTypes) {
  const auto& createTree = GuiServices().CreateSelUsersTree;
  QuarvAssert(static_cast<bool>(createTree), QStringLiteral("TSelUsersFrame: no contact tree registered"));
  SetSkinned(true);

  // The actions must exist before the buttons, which take them as default actions and so follow
  // their text and enabled state.
  acAddUser = new QAction(QStringLiteral("添加 >"), this);
  acDelUser = new QAction(QStringLiteral("< 删除"), this);
  acSelectAll = new QAction(QStringLiteral("全选"), this);
  acAddUser->setObjectName(QStringLiteral("acAddUser"));
  acDelUser->setObjectName(QStringLiteral("acDelUser"));
  acSelectAll->setObjectName(QStringLiteral("acSelectAll"));
  connect(acAddUser, &QAction::triggered, this, [this] { acAddUserExecute(); });
  connect(acDelUser, &QAction::triggered, this, [this] { acDelUserExecute(); });
  connect(acSelectAll, &QAction::triggered, this, [this] { acSelectAllExecute(); });

  auto* client = new QHBoxLayout(pnlFrameClient);
  client->setContentsMargins(0, 0, 0, 0);
  pnlAllUsers = MakePanel("pnlAllUsers", pnlFrameClient);
  pnlButtons = MakePanel("pnlButtons", pnlFrameClient);
  pnlSelUsers = MakePanel("pnlSelUsers", pnlFrameClient);
  // Wider when the buttons' texts ask for more.
  pnlButtons->setMinimumWidth(kButtonPanelWidth);
  pnlButtons->setSizePolicy(QSizePolicy::Minimum, QSizePolicy::Preferred);
  client->addWidget(pnlAllUsers);
  client->addWidget(pnlButtons);
  client->addWidget(pnlSelUsers, 1);

  auto* left = new QVBoxLayout(pnlAllUsers);
  left->setContentsMargins(0, 0, 0, 0);
  pnlLeftTitle = BoldTitle("pnlLeftTitle", QStringLiteral("选择联系人:"), pnlAllUsers);
  left->addWidget(pnlLeftTitle);
  auto* filter = new QHBoxLayout;
  edtFilter = new QLineEdit(pnlAllUsers);
  edtFilter->setObjectName(QStringLiteral("edtFilter"));
  // The string tables' filter placeholder ("search"); the language file may replace it.
  edtFilter->setPlaceholderText(QStringLiteral("搜索"));
  edtFilter->setClearButtonEnabled(false);
  connect(edtFilter, &QLineEdit::textChanged, this, [this] { edtFilterChange(); });
  btnClearFilter = new QToolButton(pnlAllUsers);
  btnClearFilter->setObjectName(QStringLiteral("btnClearFilter"));
  connect(btnClearFilter, &QToolButton::clicked, this, [this] { btnClearFilterClick(); });
  filter->addWidget(edtFilter, 1);
  filter->addWidget(btnClearFilter);
  left->addLayout(filter);
  pnlTreeView = MakePanel("pnlTreeView", pnlAllUsers);
  left->addWidget(pnlTreeView, 1);

  auto* middle = new QVBoxLayout(pnlButtons);
  middle->setContentsMargins(kButtonMargin, 0, kButtonMargin, 0);
  btnAdd = new QToolButton(pnlButtons);
  btnAdd->setObjectName(QStringLiteral("btnAdd"));
  btnAdd->setDefaultAction(acAddUser);
  btnRemove = new QToolButton(pnlButtons);
  btnRemove->setObjectName(QStringLiteral("btnRemove"));
  btnRemove->setDefaultAction(acDelUser);
  middle->addStretch();
  middle->addWidget(btnAdd);
  middle->addWidget(btnRemove);
  middle->addStretch();

  auto* right = new QVBoxLayout(pnlSelUsers);
  right->setContentsMargins(0, 0, 0, 0);
  pnlRightTitle = BoldTitle("pnlRightTitle", QStringLiteral("已选联系人:"), pnlSelUsers);
  right->addWidget(pnlRightTitle);
  pnlListBox = MakePanel("pnlListBox", pnlSelUsers);
  right->addWidget(pnlListBox, 1);

  // The contact tree.
  TSelUsersTreeOptions options;
  options.ShowOrgServers = showOrgServers;
  options.AccountTypes = accountTypes;
  options.MultiSelect = multiSelect;
  // A mask of 10 (bits 1 and 3) turns phone numbers on; a mask of 2 (bit 1 alone) leaves them off.
  options.ShowPhoneNumbers = (accountTypes & (1u << kPhoneOnlyAccount)) != 0;
  m_tree = createTree(pnlTreeView, options);
  QuarvAssert(m_tree && m_tree->Widget(), QStringLiteral("TSelUsersFrame: the contact tree factory failed"));
  auto* treeLayout = new QVBoxLayout(pnlTreeView);
  treeLayout->setContentsMargins(0, 0, 0, 0);
  treeLayout->addWidget(m_tree->Widget());
  // The double click goes through the button instead of calling the action's code: click() does
  // nothing on a disabled button, so the state set by alSelUsersUpdate is respected.
  connect(m_tree, &TSelUsersTree::DblClick, btnAdd, &QToolButton::click);
  connect(m_tree, &TSelUsersTree::SelectionChanged, this, &TSelUsersFrame::alSelUsersUpdate);
  m_tree->OnQueryDrag.Set(this, [this](const QList<TListUser*>& dragged) { return QueryTreeDrag(dragged); });

  // The chosen list.
  m_listBox = new TNormalUserListBox(pnlListBox);
  auto* listLayout = new QVBoxLayout(pnlListBox);
  listLayout->setContentsMargins(0, 0, 0, 0);
  listLayout->addWidget(m_listBox);
  m_listBox->SetDrawDestObjectButtons(false);
  m_listBox->DrawOptions().SetAvatarSize(aseSmall);
  m_listBox->DrawOptions().SetAvatarSelBig(false);
  m_listBox->DrawOptions().SetShowFreshText(true);
  // Concerns selecting rows for removal, so it is on even when m_multiSelect is false.
  m_listBox->DrawOptions().SetCanMultiSelect(true);
  m_listBox->DrawOptions().CanFlashShow = false;
  connect(m_listBox, &TNormalUserListBox::DblClick, btnRemove, &QToolButton::click);
  connect(m_listBox, &TNormalUserListBox::MouseUp, this, &TSelUsersFrame::alSelUsersUpdate);
  connect(m_listBox, &TNormalUserListBox::CurrentRowChanged, this, &TSelUsersFrame::alSelUsersUpdate);

  for (QWidget* panel : {pnlAllUsers, pnlButtons, pnlSelUsers})
    skinseam::Attach(panel, QStringLiteral("CHECKBOX"));
  for (QWidget* host : {pnlTreeView, pnlListBox}) skinseam::Attach(host, QStringLiteral("BORDERPANEL"));
  skinseam::Attach(edtFilter, QStringLiteral("EDIT"));
  skinseam::Attach(btnClearFilter, QStringLiteral("WHITEPANEL"));
  for (QWidget* button : {btnAdd, btnRemove}) skinseam::Attach(button, QStringLiteral("BUTTON"));

  // The caller's users are added as they are, without the account type or count checks of
  // TryAddUser.
  if (initialUsers) m_listBox->AddUsers(*initialUsers);
  // No text change has been signalled yet, so the clear button gets its first icon and its
  // disabled state here. The update after it does the same for the two actions.
  edtFilterChange();
  alSelUsersUpdate();
}

TSelUsersFrame::~TSelUsersFrame() {
  // Goes while the panel hosting its widget still exists; the child panels are destroyed later, by
  // the base class destructor.
  delete m_tree;
  m_tree = nullptr;
}

void TSelUsersFrame::resizeEvent(QResizeEvent* event) {
  TBaseFrame::resizeEvent(event);
  if (pnlButtons->isVisibleTo(this) && pnlSelUsers->isVisibleTo(this))
    pnlAllUsers->setFixedWidth((width() - pnlButtons->width()) / 2);
}

int TSelUsersFrame::GetSelUsers(QList<TListUser*>& users) const {
  // Replaces whatever the caller's list held before.
  users = m_listBox->AllUsers();
  return static_cast<int>(m_listBox->AllUsers().size());
}

// Adds a user whom acDelUserExecute will not remove. The checks of TryAddUser don't apply, so this
// can take the list past MaxCount. Calling it again for the same user doesn't repeat the entry in
// m_fixedUsers.
void TSelUsersFrame::AddFixedUser(TListUser* user) {
  if (!user) return;
  m_listBox->AddUser(user);
  if (!m_fixedUsers.contains(user)) m_fixedUsers.append(user);
  alSelUsersUpdate();
}

// The result tells the caller whether to go on with further users, not whether this one was added.
// Users who don't fit are skipped silently with true; false comes only when the list is full,
// after the message has been shown.
bool TSelUsersFrame::TryAddUser(TListUser* user) {
  if ((m_userFilter & kFilterMobile) && user->MobileNumber().isEmpty()) return true;
  if ((m_userFilter & kFilterTelephone) && user->TelephoneNumber().isEmpty()) return true;
  const int type = user->AccountType();
  // The range check must come before the shift, since shifting a 32-bit value by a negative amount
  // or by 32 or more is undefined. A mask of 2 admits type 1 only.
  const bool allowed = type >= 0 && type < 32 && (m_accountTypes & (1u << type)) != 0;
  if (!allowed || m_listBox->ContainsUser(user)) return true;
  // A MaxCount of 0 means no limit. With MaxCount 3, the third user is still added and the fourth
  // brings up the message.
  if (MaxCount == 0 || GetSelCount() < MaxCount) {
    m_listBox->AddUser(user);
    return true;
  }
  QString text = ResSelUsersTooMuchFmt.Text();
  // The resource text carries a literal %d, which is replaced by hand with the limit.
  TQuarvVclfn::ShowInfo(this, text.replace(QStringLiteral("%d"), QString::number(MaxCount)));
  return false;
}

void TSelUsersFrame::acAddUserExecute() {
  const QList<TDrawObject*> selected = m_tree->SelectedObjects();
  if (selected.isEmpty()) return;
  // In single mode the list is emptied first, so the pick takes the place of the earlier choice.
  if (!m_multiSelect) m_listBox->Clear();
  for (TDrawObject* object : selected) {
    if (auto* user = dynamic_cast<TListUser*>(object)) {
      if (!TryAddUser(user)) break;
      continue;
    }
    // A node that is not a user has to be a group, which is expanded into its users.
    auto* group = dynamic_cast<TSelGroup*>(object);
    QuarvAssert(group != nullptr, QStringLiteral("TSelUsersFrame: unknown kind of tree node"));
    // Carries a stop out of the inner loop. Without it the outer loop would go on to the next node
    // and show the limit message again.
    bool goOn = true;
    for (TListUser* user : group->CollectUsers()) {
      goOn = TryAddUser(user);
      if (!goOn) break;
    }
    if (!goOn) break;
  }
  alSelUsersUpdate();
}

void TSelUsersFrame::acDelUserExecute() {
  // Fixed users stay, also when they are selected with others.
  for (TListUser* user : m_fixedUsers) m_listBox->DrawOptions().Unselect(user);
  // Works on the selection alone, which is why the fixed users had to be unselected first.
  m_listBox->RemoveSelected();
  alSelUsersUpdate();
}

void TSelUsersFrame::acSelectAllExecute() {
  // Acts on whichever line edit has the focus, and does nothing when the focus is on another kind
  // of widget.
  if (auto* edit = qobject_cast<QLineEdit*>(QApplication::focusWidget())) edit->selectAll();
}

// Tells whether a tree node gives a reason to enable adding under one filter flag. A user already
// chosen never does.
bool TSelUsersFrame::Qualifies(const TDrawObject* object, unsigned flag) const {
  if (auto* user = dynamic_cast<const TListUser*>(object)) {
    if (m_listBox->ContainsUser(user)) return false;
    if (flag == kFilterMobile) return !user->MobileNumber().isEmpty();
    if (flag == kFilterTelephone) return !user->TelephoneNumber().isEmpty();
    return true;
  }
  // A group counts as soon as it has children; their numbers are not looked at here, but
  // TryAddUser checks each user when the group is added.
  return m_tree->HasChildren(object);
}

void TSelUsersFrame::alSelUsersUpdate() {
  const QList<TDrawObject*> selected = m_tree->SelectedObjects();
  bool canAdd = !selected.isEmpty();
  for (unsigned flag : {kFilterAnyUser, kFilterMobile, kFilterTelephone}) {
    // Flags not set in m_userFilter put no condition on the selection. With only kFilterMobile
    // set, selecting a single user without a mobile number disables the action.
    if (!canAdd || !(m_userFilter & flag)) continue;
    canAdd = std::any_of(selected.begin(), selected.end(),
                         [this, flag](const TDrawObject* object) { return Qualifies(object, flag); });
  }
  acAddUser->setEnabled(canAdd);
  const QList<TListUser*> chosen = m_listBox->SelectedUsers();
  // One removable user is enough: with a fixed and an ordinary user selected, the action is
  // enabled and removes just the ordinary one.
  acDelUser->setEnabled(std::any_of(chosen.begin(), chosen.end(),
                                    [this](TListUser* user) { return !m_fixedUsers.contains(user); }));
}

void TSelUsersFrame::DropBMPTargetDrop(QWidget* target, const QList<TListUser*>& users, QObject* source) {
  // Brings the actions up to date first, because trigger() below has no effect on a disabled
  // action.
  alSelUsersUpdate();
  auto inside = [target](QWidget* widget) {
    // The drop may land on an inner widget such as the viewport, so descendants count as well. A
    // null target is inside nothing.
    return target && (target == widget || widget->isAncestorOf(target));
  };
  if (inside(m_listBox)) {
    for (TListUser* user : users)
      if (!TryAddUser(user)) break;
    alSelUsersUpdate();
  } else if (inside(m_tree->Widget()) && source == m_listBox) {
    acDelUser->trigger();
  }
}

// Decides whether users may be dragged out of the tree. One user with a wanted number lets the
// whole drag start, and TryAddUser sorts out the others on the drop. With no filter flag set, the
// drag is refused.
bool TSelUsersFrame::QueryTreeDrag(const QList<TListUser*>& dragged) const {
  if (m_userFilter & kFilterAnyUser) return true;
  if ((m_userFilter & kFilterMobile) &&
      std::any_of(dragged.begin(), dragged.end(), [](TListUser* u) { return !u->MobileNumber().isEmpty(); }))
    return true;
  return (m_userFilter & kFilterTelephone) && std::any_of(dragged.begin(), dragged.end(), [](TListUser* u) {
           return !u->TelephoneNumber().isEmpty();
         });
}

void TSelUsersFrame::edtFilterChange() {
  const QString text = edtFilter->text();
  m_tree->SetFilterText(text);
  const bool filtering = !text.isEmpty();
  // Opens the groups so that matches inside collapsed ones can be seen. Clearing the text does not
  // collapse them again.
  if (filtering) m_tree->ExpandAll();
  btnClearFilter->setIcon(IconsForm().pilMenus18X18.GetIcon(filtering ? kClearActiveImage : kClearImage));
  btnClearFilter->setToolTip(filtering ? ResClearFilterHint.Text() : QString());
  btnClearFilter->setEnabled(filtering);
}

void TSelUsersFrame::GroupUserDeleted(TSelGroup::TKind kind, int64_t groupId, int64_t userId) {
  if (kind != TSelGroup::gkPubGroup) return;
  // Only the tree node goes; a user who was already chosen stays in the right-hand list.
  m_tree->RemoveUserNode(groupId, userId);
  pnlFrameClient->updateGeometry();
  m_tree->Repaint();
}

void TSelUsersFrame::GroupDestroyed(TSelGroup::TKind kind, int64_t groupId) {
  if (kind == TSelGroup::gkPubGroup || kind == TSelGroup::gkFriendGroup)
    m_tree->RemoveGroupNode(kind, groupId);
}

void TSelUsersFrame::UserBaseInfoChanged() {
  // Both sides show the same user objects, so a repaint is enough to bring up changed details.
  m_tree->Repaint();
  m_listBox->viewport()->update();
}

QUARV_REGISTER_FORM_CLASS(TSelUsersFrame, [](QWidget* owner) -> QWidget* {
  // Defaults for a frame created through the registry: no initial users, no organisation servers,
  // account type 1 only (mask 2) and multiple selection. Bit 3 is clear, so phone numbers stay
  // off.
  return CreateFrame<TSelUsersFrame>(owner, nullptr, false, 1u << 1, true);
});

}  // namespace quarv
