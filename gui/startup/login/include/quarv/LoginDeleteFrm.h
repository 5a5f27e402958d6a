#pragma once

// The question before a saved account is removed from the login window's
// list: only from the list (the default), or with all record files of the
// account (its user folders, chat history included).
//
// GUI thread only.

#include <QString>
#include <QStringList>
#include <cstdint>

#include "quarv/BaseDialogFrm.h"
#include "quarv/PublishedText.h"

class QLabel;
class QRadioButton;

namespace quarv {

class TLoginDeleteForm : public TBaseDialogForm {
  Q_OBJECT

 public:
  // The warning picture's side.
  static constexpr int kWarningSize = 64;

  explicit TLoginDeleteForm(QWidget* owner = nullptr);
  ~TLoginDeleteForm() override;

  void Translate() override;

  // Modal; true when closed with OK, and then whether all record files are
  // to go.
  static bool Execute(QWidget* owner, bool& deleteRecords);

  // The record folders of a user id under the data folder: "Users/<id>/"
  // and "<DBID>/Users/<id>/" for each folder whose name is a plain DBID
  // ([A-Za-z0-9_-]{1,64}), those that exist as real folders (no symbolic
  // link on the way); none for an id of 0 or less.
  static QStringList RecordFolders(const QString& dataFolder, int64_t userId);
  // Deletes those folders with their contents, never following a symbolic
  // link.
  static void DeleteRecordFolders(const QString& dataFolder, int64_t userId);

  QLabel* imgWarning;
  QRadioButton* rbDeleteAccount;
  QRadioButton* rbDeleteFull;
  QLabel* lblWarning;
};

}  // namespace quarv
