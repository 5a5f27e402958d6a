#pragma once

// TIMForwardFileForm: forwards a file already on my disk (usually one just
// received) to other users: the file's icon, name and size at the top, a
// contact picker of registered users below (the organisation servers'
// groups included, several at once, at most six). OK sends the file to
// each chosen user, in the picker's order, as an ordinary one-to-one file
// through his chat window; with nobody chosen it says so and stays open.
// Clicking the icon or the name opens the file.
//
// GUI thread only.

#include <QString>

#include "quarv/BaseDialogFrm.h"
#include "quarv/PublishedText.h"

class QLabel;

namespace quarv {

class TSelUsersFrame;

class TIMForwardFileForm : public TBaseDialogForm {
  Q_OBJECT

 public:
  static constexpr int kWidth = 534;
  static constexpr int kHeight = 460;
  static constexpr int kIconSize = 56;
  // The picker's limit of recipients at once.
  static constexpr int kMaxUsers = 6;
  // Registered users only (account type 1).
  static constexpr unsigned kPickerAccountTypes = 1u << 1;

  explicit TIMForwardFileForm(QWidget* owner = nullptr);

  // Runs the dialog modally for the owner (which must be given) and frees it.
  static void Execute(QWidget* owner, const QString& fileName);

  QString FileName() const { return m_fileName; }
  void SetFileName(const QString& fileName);
  TSelUsersFrame* Picker() const { return m_selUsers; }

  bool CanApply() override;
  void Translate() override;
  // OK: forwards and closes when CanApply holds.
  void OkClick();

  QUARV_PUBLISHED_TEXT(ResSelUsersZero, QStringLiteral("请选择转发接收人。"));

  TMvsPanel* pnlFile = nullptr;
  QLabel* imgFileIcon = nullptr;
  QLabel* lblFileName = nullptr;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void Forward();
  void OpenFile();

  QString m_fileName;
  TSelUsersFrame* m_selUsers = nullptr;
};

}  // namespace quarv
