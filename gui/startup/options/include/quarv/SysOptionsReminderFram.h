#pragma once

// The message reminder page: for which contacts a "comes online" notice is
// shown (none, all, or the contacts of a list kept on a working copy until
// Apply).
//
// GUI thread only.

#include <QList>
#include <cstdint>
#include <memory>

#include "quarv/BaseOptionsFram.h"

class QGroupBox;
class QListWidget;
class QPushButton;
class QRadioButton;

namespace quarv {

class TQuarvStrList;
class TSmallAvatarImageList;

class TSysOptionsReminderFrame : public TBaseOptionsFrame {
  Q_OBJECT

 public:
  explicit TSysOptionsReminderFrame(QWidget* owner = nullptr);
  ~TSysOptionsReminderFrame() override;

  static QString GetTitle();
  void Translate() override;
  void LoadOptions() override;
  void SaveOptions() override;
  bool IsModified() const override;

  // Appends each id, as decimal text, unless the list holds it already.
  void AddReminderUsers(const QList<int64_t>& ids);
  // The row text of an id: the user's display name when the registry knows
  // the user, else the id itself.
  static QString RowText(const QString& id);

  // Add runs the contact picker.
  void btnAddClick();
  void btnDeleteClick();

  const TQuarvStrList& WorkingList() const { return *m_userCodes; }
  // The type the radios choose (none 0, all 1, custom 2).
  int SelectedType() const;

  QGroupBox* gbxOnlineReminder;
  QRadioButton* rbOnlineReminderNone;
  QRadioButton* rbOnlineReminderAll;
  QRadioButton* rbOnlineReminderCustom;
  QListWidget* lvReminderFriends;
  QPushButton* btnAdd;
  QPushButton* btnDelete;

 private:
  void RefreshList();
  void RefreshControls();

  std::unique_ptr<TQuarvStrList> m_userCodes;
  std::unique_ptr<TSmallAvatarImageList> m_avatars;
};

}  // namespace quarv
