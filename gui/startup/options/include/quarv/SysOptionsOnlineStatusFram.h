#pragma once

// The online status page: the status taken at login (kept in my entry of
// LoginAccounts.ini) and the list of status texts, the five system entries
// and the user's own, edited on a working copy until Apply.
//
// GUI thread only.

#include <memory>

#include "quarv/BaseOptionsFram.h"
#include "quarv/PublishedText.h"

class QComboBox;
class QGroupBox;
class QLabel;
class QListWidget;
class QPushButton;

namespace quarv {

class TUserStatus;
class TUserStatusList;

class TSysOptionsOnlineStatusFrame : public TBaseOptionsFrame {
  Q_OBJECT

 public:
  explicit TSysOptionsOnlineStatusFrame(QWidget* owner = nullptr);
  ~TSysOptionsOnlineStatusFrame() override;

  static QString GetTitle();
  void Translate() override;
  void LoadOptions() override;
  void SaveOptions() override;
  bool IsModified() const override;

  // The buttons' actions; Add and Edit run the status editor.
  void btnAddClick();
  void btnEditClick();
  void btnDeleteClick();

  const TUserStatusList& WorkingList() const { return *m_statusList; }
  // The status read from LoginAccounts.ini (online when there is none).
  int LoginStatus() const { return m_loginStatus; }
  // The status of the drop-down's entry; online when none is chosen.
  int SelectedLoginStatus() const;
  // The selected entry of the list; null when none.
  TUserStatus* SelectedEntry() const;

  QGroupBox* gbxStatusSwitch;
  QLabel* lblOnlineStatus;
  QComboBox* cbxOnlineStaus;
  QGroupBox* gbxStatusList;
  QListWidget* lvStatus;
  QPushButton* btnAdd;
  QPushButton* btnEdit;
  QPushButton* btnDelete;

  QUARV_PUBLISHED_TEXT(ResAddUserStatus, QStringLiteral("添加状态信息"));
  QUARV_PUBLISHED_TEXT(ResEditUserStatus, QStringLiteral("修改状态信息"));

 private:
  void FillLoginStatuses();
  void RefreshList();
  void RefreshButtons();
  void SelectEntry(const TUserStatus* entry);

  std::unique_ptr<TUserStatusList> m_statusList;
  int m_loginStatus;
};

}  // namespace quarv
