#pragma once

// The contact management page: the contacts whose messages are blocked,
// edited on a working copy of the stored list of user ids. A row shows the
// contact's display name with its small avatar, or the id when the contact
// is no longer known.
//
// GUI thread only.

#include <QList>
#include <cstdint>
#include <memory>

#include "quarv/BaseOptionsFram.h"

class QGroupBox;
class QLabel;
class QListWidget;
class QPushButton;

namespace quarv {

class TQuarvStrList;
class TSmallAvatarImageList;

class TSysOptionsFriendsMgrFrame : public TBaseOptionsFrame {
  Q_OBJECT

 public:
  explicit TSysOptionsFriendsMgrFrame(QWidget* owner = nullptr);
  ~TSysOptionsFriendsMgrFrame() override;

  static QString GetTitle();
  void Translate() override;
  void LoadOptions() override;
  void SaveOptions() override;
  bool IsModified() const override;

  void btnAddClick();
  void btnDeleteClick();
  // Appends each id not listed yet; answers how many were added.
  int AddUserIds(const QList<int64_t>& ids);
  // The working list's ids, in order.
  QStringList UserCodes() const;

  QGroupBox* gbxShield;
  QLabel* lblShield;
  QListWidget* lvUserCodes;
  QPushButton* btnAdd;
  QPushButton* btnDelete;

 private:
  void RefreshList();
  void UpdateButtons();

  std::unique_ptr<TQuarvStrList> m_userCodes;
  std::unique_ptr<TSmallAvatarImageList> m_avatars;
};

}  // namespace quarv
