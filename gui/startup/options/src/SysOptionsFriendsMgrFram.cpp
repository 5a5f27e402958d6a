/*
 * Settings page for the list of contacts whose messages are blocked. LoadOptions assigns the
 * config's list to m_userCodes, the add and delete buttons change that working list, and
 * SaveOptions assigns it back, so the config stays as it was until then. RefreshList rebuilds the
 * widget with one row per code in list order, and deletion relies on row i of lvUserCodes being
 * entry i of m_userCodes. Any change to m_userCodes must therefore be followed by RefreshList.
 */
#include "quarv/SysOptionsFriendsMgrFram.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

#include "quarv/AddUsersFrm.h"
#include "quarv/AllDataList.h"
#include "quarv/GuiServices.h"
#include "quarv/ModelContext.h"
#include "quarv/ModelStore.h"
#include "quarv/MyConfig.h"
#include "quarv/PalvoConsts.h"
#include "quarv/QuarvStr.h"
#include "quarv/SmallAvatarImageList.h"
#include "quarv/User.h"

namespace quarv {

namespace {

// Registered users only (account type 1 as a bit).
constexpr unsigned kRegisteredUsers = 1u << 1;

}  // namespace

TSysOptionsFriendsMgrFrame::TSysOptionsFriendsMgrFrame(QWidget* owner)
    : TBaseOptionsFrame(owner),
      m_userCodes(std::make_unique<TQuarvStrList>()),
      m_avatars(std::make_unique<TSmallAvatarImageList>()) {
  setObjectName(QStringLiteral("SysOptionsFriendsMgrFrame"));
  gbxShield = new QGroupBox(pnlFrameClient);
  gbxShield->setObjectName(QStringLiteral("gbxShield"));
  lblShield = new QLabel(gbxShield);
  lblShield->setObjectName(QStringLiteral("lblShield"));
  lvUserCodes = new QListWidget(gbxShield);
  lvUserCodes->setObjectName(QStringLiteral("lvUserCodes"));
  lvUserCodes->setSelectionMode(QAbstractItemView::SingleSelection);
  lvUserCodes->setEditTriggers(QAbstractItemView::NoEditTriggers);
  lvUserCodes->setIconSize(QSize(TSmallAvatarImageList::kSize, TSmallAvatarImageList::kSize));
  lblShield->setBuddy(lvUserCodes);
  btnAdd = new QPushButton(gbxShield);
  btnAdd->setObjectName(QStringLiteral("btnAdd"));
  btnAdd->setAutoDefault(false);
  btnDelete = new QPushButton(gbxShield);
  btnDelete->setObjectName(QStringLiteral("btnDelete"));
  btnDelete->setAutoDefault(false);
  auto* buttons = new QVBoxLayout;
  buttons->addWidget(btnAdd);
  buttons->addWidget(btnDelete);
  buttons->addStretch(1);
  auto* row = new QHBoxLayout;
  row->addWidget(lvUserCodes, 1);
  row->addLayout(buttons);
  auto* group = new QVBoxLayout(gbxShield);
  group->addWidget(lblShield);
  group->addLayout(row);
  auto* layout = new QVBoxLayout(pnlFrameClient);
  layout->setContentsMargins(12, 12, 12, 12);
  layout->addWidget(gbxShield, 1);
  connect(btnAdd, &QPushButton::clicked, this, [this] { btnAddClick(); });
  connect(btnDelete, &QPushButton::clicked, this, [this] { btnDeleteClick(); });
  connect(lvUserCodes, &QListWidget::itemSelectionChanged, this, [this] { UpdateButtons(); });
  // The list is still empty here, so this starts the page with btnDelete disabled.
  UpdateButtons();
}

TSysOptionsFriendsMgrFrame::~TSysOptionsFriendsMgrFrame() = default;

QString TSysOptionsFriendsMgrFrame::GetTitle() { return AppStr().FriendsMgrTitle; }

void TSysOptionsFriendsMgrFrame::Translate() {
  gbxShield->setTitle(QStringLiteral("被我屏蔽消息的联系人"));
  lblShield->setText(QStringLiteral("您不会收到来自列表中的联系人给您发送的消息:"));
  btnAdd->setText(QStringLiteral("添加"));
  btnDelete->setText(QStringLiteral("删除"));
  TBaseOptionsFrame::Translate();
}

// Without a config the working list and the rows keep what they had.
void TSysOptionsFriendsMgrFrame::LoadOptions() {
  const TMyConfig* config = CurrentMyConfig();
  if (config == nullptr) return;
  m_userCodes->Assign(&config->FriendMgrInfo().ShieldMsgUserCodes());
  RefreshList();
}

QStringList TSysOptionsFriendsMgrFrame::UserCodes() const {
  QStringList codes;
  for (int i = 0; i < m_userCodes->GetCount(); ++i) codes << m_userCodes->GetItem(i)->Str();
  return codes;
}

// Rebuilds the rows from m_userCodes and keeps the selection near its old place. The row must be
// read before clear(), which drops it.
void TSysOptionsFriendsMgrFrame::RefreshList() {
  const int selected = lvUserCodes->currentRow();
  lvUserCodes->clear();
  ModelContext* context = GuiServices().Get<ModelContext>();
  for (const QString& code : UserCodes()) {
    bool ok = false;
    const int64_t id = code.toLongLong(&ok);
    // A code that is no number, a missing model or an unknown user all give null here, and the row
    // then shows the code itself instead of a display name.
    const TUser* user = ok && context != nullptr ? context->Store().AllUsers().FindUser(id) : nullptr;
    auto* item = new QListWidgetItem(user != nullptr ? user->GetDisplayName() : code, lvUserCodes);
    // The picture is looked up by numeric id, so a code that did not parse gets no icon.
    if (ok) item->setIcon(m_avatars->GetIcon(m_avatars->GetUserImageIndex(id)));
  }
  // Deleting the last of three rows leaves selected at 2 and the count at 2, so row 1 is chosen.
  // With no former current row (-1) nothing is selected.
  if (lvUserCodes->count() > 0 && selected >= 0)
    lvUserCodes->setCurrentRow(qMin(selected, lvUserCodes->count() - 1));
  UpdateButtons();
}

void TSysOptionsFriendsMgrFrame::UpdateButtons() {
  btnDelete->setEnabled(!lvUserCodes->selectedItems().isEmpty());
}

// Appends the ids not yet listed and returns how many were new. Each id is checked against the
// growing list, so repeats within ids are dropped too: with "7" listed, the ids 7, 9, 9 add one
// entry and return 1. The rows are rebuilt only if something was added.
int TSysOptionsFriendsMgrFrame::AddUserIds(const QList<int64_t>& ids) {
  int added = 0;
  for (int64_t id : ids) {
    const QString code = QString::number(id);
    if (m_userCodes->IndexOf(code) >= 0) continue;
    m_userCodes->AddStr(code);
    ++added;
  }
  if (added > 0) RefreshList();
  return added;
}

void TSysOptionsFriendsMgrFrame::btnAddClick() {
  QList<TListUser*> chosen;
  if (!TAddUsersForm::SelectUsers(this, chosen, false, 0, kRegisteredUsers, AppStr().AddUsers)) return;
  QList<int64_t> ids;
  // Only the ids are taken from the picked users; AddUserIds deals with those already listed.
  for (const TListUser* user : chosen) ids << user->UserID();
  AddUserIds(ids);
}

void TSysOptionsFriendsMgrFrame::btnDeleteClick() {
  const int row = lvUserCodes->currentRow();
  // A list widget can have a current row that is not selected, so both are tested. The row must
  // also be a valid index into m_userCodes, since Delete is called with it.
  if (row < 0 || row >= m_userCodes->GetCount() || lvUserCodes->selectedItems().isEmpty()) return;
  m_userCodes->Delete(row);
  RefreshList();
  // Puts the keyboard focus back on the list, as btnDelete is disabled once nothing is selected.
  lvUserCodes->setFocus();
}

// Compares the XML text of both lists, so what counts as a change is whatever that text contains.
bool TSysOptionsFriendsMgrFrame::IsModified() const {
  const TMyConfig* config = CurrentMyConfig();
  if (config == nullptr) return false;
  return m_userCodes->SaveToXmlText(false) !=
         config->FriendMgrInfo().ShieldMsgUserCodes().SaveToXmlText(false);
}

void TSysOptionsFriendsMgrFrame::SaveOptions() {
  TMyConfig* config = CurrentMyConfig();
  if (config != nullptr) config->FriendMgrInfo().ShieldMsgUserCodes().Assign(m_userCodes.get());
}

}  // namespace quarv
