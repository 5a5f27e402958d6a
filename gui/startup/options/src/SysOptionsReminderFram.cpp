/*
 * Settings page that chooses whether no friends, all friends or a picked list of friends raise a
 * notice when they come online. LoadOptions sets the radio buttons from the config and fills the
 * working list m_userCodes; SaveOptions writes both back. Rows of lvReminderFriends match
 * m_userCodes index for index, so each change to the list is followed by RefreshList.
 * RefreshControls derives the enabled states from the radio buttons and the selected row.
 */
#include "quarv/SysOptionsReminderFram.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include "quarv/AddUsersFrm.h"
#include "quarv/AllDataList.h"
#include "quarv/ConfigClasses.h"
#include "quarv/ListUser.h"
#include "quarv/MyConfig.h"
#include "quarv/PalvoConsts.h"
#include "quarv/SmallAvatarImageList.h"
#include "quarv/User.h"
#include "quarv/WindowContext.h"

namespace quarv {

namespace {

// Gives the stored settings, or a shared default object when there is no config, so LoadOptions
// and IsModified need no null test. It is static so that the reference outlives the call.
const TUserReminderInfo& StoredReminders() {
  static const TUserReminderInfo kEmpty;
  TMyConfig* config = CurrentMyConfig();
  return config != nullptr ? config->UserReminderInfo() : kEmpty;
}

// The picker offers registered users (account type 1): only they come online.
constexpr unsigned kReminderPickerUsers = 1u << 1;

}  // namespace

TSysOptionsReminderFrame::TSysOptionsReminderFrame(QWidget* owner)
    : TBaseOptionsFrame(owner),
      m_userCodes(std::make_unique<TQuarvStrList>()),
      m_avatars(std::make_unique<TSmallAvatarImageList>()) {
  setObjectName(QStringLiteral("SysOptionsReminderFrame"));
  gbxOnlineReminder = new QGroupBox(pnlFrameClient);
  gbxOnlineReminder->setObjectName(QStringLiteral("gbxOnlineReminder"));
  rbOnlineReminderNone = new QRadioButton(gbxOnlineReminder);
  rbOnlineReminderNone->setObjectName(QStringLiteral("rbOnlineReminderNone"));
  rbOnlineReminderAll = new QRadioButton(gbxOnlineReminder);
  rbOnlineReminderAll->setObjectName(QStringLiteral("rbOnlineReminderAll"));
  rbOnlineReminderCustom = new QRadioButton(gbxOnlineReminder);
  rbOnlineReminderCustom->setObjectName(QStringLiteral("rbOnlineReminderCustom"));
  lvReminderFriends = new QListWidget(gbxOnlineReminder);
  lvReminderFriends->setObjectName(QStringLiteral("lvReminderFriends"));
  lvReminderFriends->setIconSize(QSize(TSmallAvatarImageList::kSize, TSmallAvatarImageList::kSize));
  lvReminderFriends->setMouseTracking(true);
  btnAdd = new QPushButton(gbxOnlineReminder);
  btnAdd->setObjectName(QStringLiteral("btnAdd"));
  btnDelete = new QPushButton(gbxOnlineReminder);
  btnDelete->setObjectName(QStringLiteral("btnDelete"));
  auto* buttons = new QVBoxLayout;
  buttons->addWidget(btnAdd);
  buttons->addWidget(btnDelete);
  buttons->addStretch(1);
  auto* listRow = new QHBoxLayout;
  listRow->addSpacing(18);
  listRow->addWidget(lvReminderFriends, 1);
  listRow->addLayout(buttons);
  auto* group = new QVBoxLayout(gbxOnlineReminder);
  group->addWidget(rbOnlineReminderNone);
  group->addWidget(rbOnlineReminderAll);
  group->addWidget(rbOnlineReminderCustom);
  group->addLayout(listRow, 1);
  auto* layout = new QVBoxLayout(pnlFrameClient);
  layout->setContentsMargins(12, 12, 12, 12);
  layout->addWidget(gbxOnlineReminder, 1);
  setTabOrder(rbOnlineReminderNone, rbOnlineReminderAll);
  setTabOrder(rbOnlineReminderAll, rbOnlineReminderCustom);
  setTabOrder(rbOnlineReminderCustom, lvReminderFriends);
  setTabOrder(lvReminderFriends, btnAdd);
  setTabOrder(btnAdd, btnDelete);

  // Switching from one radio button to another toggles both, so RefreshControls runs twice. It
  // works purely from the present state, so the second run gives the final result.
  for (QRadioButton* radio : {rbOnlineReminderNone, rbOnlineReminderAll, rbOnlineReminderCustom})
    connect(radio, &QRadioButton::toggled, this, [this] { RefreshControls(); });
  connect(lvReminderFriends, &QListWidget::currentRowChanged, this, [this] { RefreshControls(); });
  connect(btnAdd, &QPushButton::clicked, this, &TSysOptionsReminderFrame::btnAddClick);
  connect(btnDelete, &QPushButton::clicked, this, &TSysOptionsReminderFrame::btnDeleteClick);
  // One choice is checked from the start, so the group is never without one before LoadOptions
  // runs.
  rbOnlineReminderNone->setChecked(true);
  RefreshControls();
}

TSysOptionsReminderFrame::~TSysOptionsReminderFrame() = default;

QString TSysOptionsReminderFrame::GetTitle() { return AppStr().MsgReminderTitle; }

void TSysOptionsReminderFrame::Translate() {
  gbxOnlineReminder->setTitle(QStringLiteral("好友上线提醒"));
  rbOnlineReminderNone->setText(QStringLiteral("关闭好友上线提醒"));
  rbOnlineReminderAll->setText(QStringLiteral("全部好友上线提醒"));
  rbOnlineReminderCustom->setText(QStringLiteral("以下好友上线提醒"));
  lvReminderFriends->setAccessibleName(QStringLiteral("上线时提醒的好友"));
  btnAdd->setText(QStringLiteral("添加"));
  btnDelete->setText(QStringLiteral("删除"));
  TBaseOptionsFrame::Translate();
}

// Radio buttons with the same parent exclude each other, so two tests are enough and the remaining
// case is ortReminderNone.
int TSysOptionsReminderFrame::SelectedType() const {
  if (rbOnlineReminderAll->isChecked()) return ortReminderAll;
  if (rbOnlineReminderCustom->isChecked()) return ortReminderCustom;
  return ortReminderNone;
}

void TSysOptionsReminderFrame::LoadOptions() {
  const TUserReminderInfo& stored = StoredReminders();
  // Checking one button unchecks the others. Any stored value other than all or custom ends up as
  // no reminder.
  switch (stored.OnlineReminderType) {
    case ortReminderAll:
      rbOnlineReminderAll->setChecked(true);
      break;
    case ortReminderCustom:
      rbOnlineReminderCustom->setChecked(true);
      break;
    default:
      rbOnlineReminderNone->setChecked(true);
      break;
  }
  // The list is loaded whatever the type is, so a picked list is still there when the user
  // switches back to custom.
  m_userCodes->Assign(&stored.ReminderUserCodes());
  RefreshList();
  RefreshControls();
}

// Gives the user's display name, or the id text itself when it is no number or no such user is
// known, so a row is not left blank for an unknown friend.
QString TSysOptionsReminderFrame::RowText(const QString& id) {
  bool ok = false;
  const int64_t userId = id.toLongLong(&ok);
  if (ok) {
    if (const TUser* user = WindowCtx().AllUsers().FindUser(userId)) return user->GetDisplayName();
  }
  return id;
}

// Rebuilds the rows from m_userCodes. The current row is read first because clear() resets it.
void TSysOptionsReminderFrame::RefreshList() {
  const int selected = lvReminderFriends->currentRow();
  lvReminderFriends->clear();
  for (int i = 0; i < m_userCodes->GetCount(); ++i) {
    const QString id = m_userCodes->GetItem(i)->Str();
    // toLongLong without a flag gives 0 for text that is no number, so such a row asks for the
    // picture of id 0.
    const int picture = m_avatars->GetUserImageIndex(id.toLongLong());
    lvReminderFriends->addItem(new QListWidgetItem(m_avatars->GetIcon(picture), RowText(id)));
  }
  // Keeps the row number but not past the end. Deleting row 2 of three gives qMin(2, 1), so row 1
  // becomes current; with no current row, or an empty list, the result is -1 and none is.
  lvReminderFriends->setCurrentRow(qMin(selected, lvReminderFriends->count() - 1));
}

// The list and btnAdd work only in custom mode, and btnDelete needs a selected row as well. Rows
// stay filled in the other modes, just disabled.
void TSysOptionsReminderFrame::RefreshControls() {
  const bool custom = rbOnlineReminderCustom->isChecked();
  const int row = lvReminderFriends->currentRow();
  // The row test must come first, since item() returns null for -1.
  const bool selected = row >= 0 && lvReminderFriends->item(row)->isSelected();
  lvReminderFriends->setEnabled(custom);
  btnAdd->setEnabled(custom);
  btnDelete->setEnabled(custom && selected);
}

// Adds ids as decimal text and skips those already present, including repeats within ids. With "5"
// listed, the ids 5, 8, 8 leave "5" and "8". The view is refreshed even if nothing was new.
void TSysOptionsReminderFrame::AddReminderUsers(const QList<int64_t>& ids) {
  for (const int64_t id : ids) {
    const QString text = QString::number(id);
    if (m_userCodes->IndexOf(text) < 0) m_userCodes->AddStr(text);
  }
  RefreshList();
  RefreshControls();
}

void TSysOptionsReminderFrame::btnAddClick() {
  QList<TListUser*> users;
  // A false result means no choice was made, and the list stays as it is.
  if (!TAddUsersForm::SelectUsers(this, users, false, 0, kReminderPickerUsers, AppStr().AddUsers)) return;
  QList<int64_t> ids;
  for (const TListUser* user : users) ids << user->UserID();
  AddReminderUsers(ids);
}

void TSysOptionsReminderFrame::btnDeleteClick() {
  const int row = lvReminderFriends->currentRow();
  // The row is used as an index into m_userCodes, so it is checked against that list rather than
  // against the widget.
  if (row < 0 || row >= m_userCodes->GetCount()) return;
  m_userCodes->Delete(row);
  RefreshList();
  RefreshControls();
}

// Compares the type, then the number of codes, then the codes one by one; equal counts make index
// i valid in both lists. Order matters: stored 5, 8 against 8, 5 counts as modified.
bool TSysOptionsReminderFrame::IsModified() const {
  const TUserReminderInfo& stored = StoredReminders();
  if (SelectedType() != static_cast<int>(stored.OnlineReminderType)) return true;
  const TQuarvStrList& codes = stored.ReminderUserCodes();
  if (codes.GetCount() != m_userCodes->GetCount()) return true;
  for (int i = 0; i < codes.GetCount(); ++i) {
    if (codes.GetItem(i)->Str() != m_userCodes->GetItem(i)->Str()) return true;
  }
  return false;
}

// The codes are stored along with the type even when the type is not custom, so the picked list is
// not lost. Without a config nothing is written.
void TSysOptionsReminderFrame::SaveOptions() {
  TMyConfig* config = CurrentMyConfig();
  if (config == nullptr) return;
  TUserReminderInfo& stored = config->UserReminderInfo();
  stored.OnlineReminderType = static_cast<TOnlineReminderType>(SelectedType());
  stored.ReminderUserCodes().Assign(m_userCodes.get());
}

}  // namespace quarv
