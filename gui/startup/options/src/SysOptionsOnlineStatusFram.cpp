/*
 * Settings page for the status taken after login and for the user's list of statuses. The
 * constructor reads the stored list into m_statusList and the account's status into m_loginStatus;
 * the page edits the list and the combo box, and SaveOptions writes the list to the config and the
 * status to the login accounts file. Rows of lvStatus match m_statusList index for index, while
 * the combo box holds only system entries and is searched by item data. After a change to
 * m_statusList, RefreshList, a selection call and RefreshButtons follow in that order.
 */
#include "quarv/SysOptionsOnlineStatusFram.h"

#include <QComboBox>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

#include "quarv/ConfigClasses.h"
#include "quarv/EditUserStatusFrm.h"
#include "quarv/IconsForm.h"
#include "quarv/LoginAccountList.h"
#include "quarv/MyConfig.h"
#include "quarv/PalvoConsts.h"
#include "quarv/PalvoUtils.h"
#include "quarv/WindowContext.h"

namespace quarv {

namespace {

// The stored list; an empty one (the five system entries) before a login.
const TUserStatusList& StoredList() {
  // Static, so the returned reference stays valid after the call. The fallback is const and shared
  // by all callers, which is why SaveOptions goes to the config directly instead of through this
  // function.
  static const TUserStatusList kEmpty;
  TMyConfig* config = CurrentMyConfig();
  return config != nullptr ? config->UserStatusInfo().UserStatusList() : kEmpty;
}

}  // namespace

TSysOptionsOnlineStatusFrame::TSysOptionsOnlineStatusFrame(QWidget* owner)
    : TBaseOptionsFrame(owner), m_statusList(std::make_unique<TUserStatusList>()), m_loginStatus(usOnline) {
  setObjectName(QStringLiteral("SysOptionsOnlineStatusFrame"));
  gbxStatusSwitch = new QGroupBox(pnlFrameClient);
  gbxStatusSwitch->setObjectName(QStringLiteral("gbxStatusSwitch"));
  lblOnlineStatus = new QLabel(gbxStatusSwitch);
  lblOnlineStatus->setObjectName(QStringLiteral("lblOnlineStatus"));
  cbxOnlineStaus = new QComboBox(gbxStatusSwitch);
  cbxOnlineStaus->setObjectName(QStringLiteral("cbxOnlineStaus"));
  cbxOnlineStaus->setMinimumWidth(160);
  lblOnlineStatus->setBuddy(cbxOnlineStaus);
  auto* switchRow = new QHBoxLayout(gbxStatusSwitch);
  switchRow->addWidget(lblOnlineStatus);
  switchRow->addWidget(cbxOnlineStaus);
  switchRow->addStretch(1);

  gbxStatusList = new QGroupBox(pnlFrameClient);
  gbxStatusList->setObjectName(QStringLiteral("gbxStatusList"));
  lvStatus = new QListWidget(gbxStatusList);
  lvStatus->setObjectName(QStringLiteral("lvStatus"));
  lvStatus->setIconSize(QSize(18, 18));
  lvStatus->setMouseTracking(true);
  btnAdd = new QPushButton(gbxStatusList);
  btnAdd->setObjectName(QStringLiteral("btnAdd"));
  btnEdit = new QPushButton(gbxStatusList);
  btnEdit->setObjectName(QStringLiteral("btnEdit"));
  btnDelete = new QPushButton(gbxStatusList);
  btnDelete->setObjectName(QStringLiteral("btnDelete"));
  auto* buttons = new QVBoxLayout;
  buttons->addWidget(btnAdd);
  buttons->addWidget(btnEdit);
  buttons->addWidget(btnDelete);
  buttons->addStretch(1);
  auto* listRow = new QHBoxLayout(gbxStatusList);
  listRow->addWidget(lvStatus, 1);
  listRow->addLayout(buttons);

  auto* layout = new QVBoxLayout(pnlFrameClient);
  layout->setContentsMargins(12, 12, 12, 12);
  layout->addWidget(gbxStatusSwitch);
  layout->addWidget(gbxStatusList, 1);
  setTabOrder(cbxOnlineStaus, lvStatus);
  setTabOrder(lvStatus, btnAdd);
  setTabOrder(btnAdd, btnEdit);
  setTabOrder(btnEdit, btnDelete);

  connect(btnAdd, &QPushButton::clicked, this, &TSysOptionsOnlineStatusFrame::btnAddClick);
  connect(btnEdit, &QPushButton::clicked, this, &TSysOptionsOnlineStatusFrame::btnEditClick);
  connect(btnDelete, &QPushButton::clicked, this, &TSysOptionsOnlineStatusFrame::btnDeleteClick);
  connect(lvStatus, &QListWidget::currentRowChanged, this, [this] { RefreshButtons(); });
  connect(lvStatus, &QListWidget::itemDoubleClicked, this, [this] {
    if (btnEdit->isEnabled()) btnEditClick();
  });
  // Enter on a user entry edits it, Delete removes it.
  connect(lvStatus, &QListWidget::itemActivated, this, [this] {
    if (btnEdit->isEnabled()) btnEditClick();
  });

  // The list and the login status must both be in place before FillLoginStatuses below, which
  // reads them.
  m_statusList->Assign(&StoredList());
  const QString accountsFile = TPalvofn::GetLoginAccountsFile();
  if (QFileInfo::exists(accountsFile)) {
    TLoginAccountList accounts;
    accounts.Load();
    // With no accounts file, or no entry for this user in it, m_loginStatus stays at usOnline from
    // the initialiser list.
    if (const TLoginAccount* mine = accounts.FindByUserID(WindowCtx().MyUserID()))
      m_loginStatus = static_cast<int>(mine->Status);
  }
  FillLoginStatuses();
  RefreshButtons();
}

TSysOptionsOnlineStatusFrame::~TSysOptionsOnlineStatusFrame() = default;

QString TSysOptionsOnlineStatusFrame::GetTitle() { return AppStr().OnlineStatusTitle; }

void TSysOptionsOnlineStatusFrame::Translate() {
  gbxStatusSwitch->setTitle(QStringLiteral("状态切换选项"));
  lblOnlineStatus->setText(QStringLiteral("登录后状态为："));
  gbxStatusList->setTitle(QStringLiteral("状态信息列表"));
  lvStatus->setAccessibleName(QStringLiteral("状态信息列表"));
  btnAdd->setText(QStringLiteral("添加"));
  btnEdit->setText(QStringLiteral("修改"));
  btnDelete->setText(QStringLiteral("删除"));
  TBaseOptionsFrame::Translate();
  // The system entries' names come from the shared texts in force.
  FillLoginStatuses();
  RefreshList();
}

// Rebuilds the combo box without losing a choice not yet saved. On the first call it is empty, so
// m_loginStatus is used; later calls, as from Translate, carry over the present choice.
void TSysOptionsOnlineStatusFrame::FillLoginStatuses() {
  const int selected = cbxOnlineStaus->count() > 0 ? SelectedLoginStatus() : m_loginStatus;
  cbxOnlineStaus->clear();
  for (int i = 0; i < m_statusList->GetCount(); ++i) {
    const TUserStatus* entry = m_statusList->GetItem(i);
    // Custom entries are left out, so a combo box index is no index into m_statusList.
    if (entry->StatusType != ostSystem) continue;
    // The status value is stored as item data, so that findData and SelectedLoginStatus depend on
    // neither row nor translated text.
    cbxOnlineStaus->addItem(IconsForm().pilMenus18X18.GetIcon(static_cast<int>(entry->Status)),
                            entry->GetDisplayText(), static_cast<int>(entry->Status));
  }
  // findData gives -1 for a status without a system entry, which leaves the combo box with no
  // choice.
  cbxOnlineStaus->setCurrentIndex(cbxOnlineStaus->findData(selected));
}

// Reports usOnline when the combo box has no current item.
int TSysOptionsOnlineStatusFrame::SelectedLoginStatus() const {
  const int index = cbxOnlineStaus->currentIndex();
  return index < 0 ? static_cast<int>(usOnline) : cbxOnlineStaus->itemData(index).toInt();
}

// Rebuilds all rows in list order. The selected entry is remembered by pointer before clear(),
// because the row numbers may shift while the entry object stays the same.
void TSysOptionsOnlineStatusFrame::RefreshList() {
  const TUserStatus* selected = SelectedEntry();
  lvStatus->clear();
  for (int i = 0; i < m_statusList->GetCount(); ++i) {
    const TUserStatus* entry = m_statusList->GetItem(i);
    lvStatus->addItem(new QListWidgetItem(IconsForm().pilMenus18X18.GetIcon(static_cast<int>(entry->Status)),
                                          entry->GetDisplayText()));
  }
  SelectEntry(selected);
}

// Turns the current row into its entry, or null if there is none. A row that is current but not
// selected counts as none, and the range check covers moments when the widget still shows more
// rows than the list has.
TUserStatus* TSysOptionsOnlineStatusFrame::SelectedEntry() const {
  const int row = lvStatus->currentRow();
  if (row < 0 || row >= m_statusList->GetCount() || !lvStatus->item(row)->isSelected()) return nullptr;
  return m_statusList->GetItem(row);
}

// Finds the entry by address, not by status or text, so two entries with equal contents are told
// apart. Null or an entry no longer listed clears the current row.
void TSysOptionsOnlineStatusFrame::SelectEntry(const TUserStatus* entry) {
  for (int i = 0; i < m_statusList->GetCount(); ++i) {
    if (m_statusList->GetItem(i) == entry) {
      lvStatus->setCurrentRow(i);
      return;
    }
  }
  lvStatus->setCurrentRow(-1);
}

// Only custom entries can be edited or deleted; the system ones keep both buttons disabled.
void TSysOptionsOnlineStatusFrame::RefreshButtons() {
  const TUserStatus* entry = SelectedEntry();
  const bool custom = entry != nullptr && entry->StatusType == ostCustom;
  btnEdit->setEnabled(custom);
  btnDelete->setEnabled(custom);
}

// Puts the combo box back to m_loginStatus and redraws the list. Neither the config nor the
// accounts file is read here; the constructor did that.
void TSysOptionsOnlineStatusFrame::LoadOptions() {
  cbxOnlineStaus->setCurrentIndex(cbxOnlineStaus->findData(m_loginStatus));
  RefreshList();
  RefreshButtons();
}

void TSysOptionsOnlineStatusFrame::btnAddClick() {
  int status = usOnline;
  QString text;
  // The dialog starts with usOnline and an empty text and passes the user's choice back through
  // both variables. On cancel nothing has been added yet, so returning is enough.
  if (!TEditUserStatusForm::Execute(this, ResAddUserStatus.Text(), status, text)) return;
  TUserStatus* added = m_statusList->AddCustom(static_cast<TUserStatusEnum>(status), text);
  RefreshList();
  // RefreshList restores the former selection, so the new entry has to be selected after it.
  SelectEntry(added);
  RefreshButtons();
}

void TSysOptionsOnlineStatusFrame::btnEditClick() {
  TUserStatus* entry = SelectedEntry();
  // Repeats the rule behind the button state, so that a system entry is not changed if this runs
  // by another way.
  if (entry == nullptr || entry->StatusType != ostCustom) return;
  // The dialog edits these copies, so cancelling leaves the entry untouched.
  int status = static_cast<int>(entry->Status);
  QString text = entry->Desc();
  if (!TEditUserStatusForm::Execute(this, ResEditUserStatus.Text(), status, text)) return;
  // The editor ran its own event loop: keep only an entry still listed.
  if (m_statusList->IndexOf(entry) < 0) return;
  entry->Status = static_cast<TUserStatusEnum>(status);
  entry->SetDesc(text);
  RefreshList();
  SelectEntry(entry);
  RefreshButtons();
}

void TSysOptionsOnlineStatusFrame::btnDeleteClick() {
  TUserStatus* entry = SelectedEntry();
  if (entry == nullptr || entry->StatusType != ostCustom) return;
  const int row = m_statusList->IndexOf(entry);
  m_statusList->Delete(row);
  RefreshList();
  // The row that moves up into the gap becomes current. Deleting row 6 of seven entries leaves
  // six, so qMin(6, 5) picks row 5, the new last one.
  lvStatus->setCurrentRow(qMin(row, m_statusList->GetCount() - 1));
  RefreshButtons();
}

// True if either half differs: the chosen status from m_loginStatus, or the XML text of the
// working list from that of the stored list.
bool TSysOptionsOnlineStatusFrame::IsModified() const {
  return SelectedLoginStatus() != m_loginStatus ||
         m_statusList->SaveToXmlText(true) != StoredList().SaveToXmlText(true);
}

// The two halves are independent: without a config the list is skipped, but the login status is
// still written to the accounts file.
void TSysOptionsOnlineStatusFrame::SaveOptions() {
  if (TMyConfig* config = CurrentMyConfig())
    config->UserStatusInfo().UserStatusList().Assign(m_statusList.get());
  const int status = SelectedLoginStatus();
  // The file is read again here: another window (the security page, the
  // login window of another process) may have changed it since.
  if (QFileInfo::exists(TPalvofn::GetLoginAccountsFile())) {
    TLoginAccountList accounts;
    accounts.Load();
    if (TLoginAccount* mine = accounts.FindByUserID(WindowCtx().MyUserID())) {
      // Only this user's status changes; the other accounts are written back as just loaded.
      mine->Status = static_cast<TUserStatusEnum>(status);
      accounts.Save();
    }
  }
  // The saved status becomes the new reference, so IsModified no longer reports it as a change.
  m_loginStatus = status;
}

}  // namespace quarv
