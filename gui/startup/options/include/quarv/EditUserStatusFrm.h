#pragma once

// The editor of one status text of the user's own: a status kind (one of
// the system entries) and a text of at most 50 characters on one line.
//
// GUI thread only.

#include <QString>

#include "quarv/BaseDialogFrm.h"
#include "quarv/PublishedText.h"

class QComboBox;
class QLabel;

namespace quarv {

class TLimitLengthDemo;

class TEditUserStatusForm : public TBaseDialogForm {
  Q_OBJECT

 public:
  static constexpr int kMaxDescLength = 50;

  explicit TEditUserStatusForm(QWidget* owner = nullptr);
  ~TEditUserStatusForm() override;

  void Translate() override;
  // An empty text (after trimming) is refused with a message and the focus
  // on the memo.
  bool CanApply() override;

  // Modal. On OK: true, the chosen kind's status (online when none is
  // chosen) and the text trimmed; otherwise false and both unchanged.
  static bool Execute(QWidget* owner, const QString& caption, int& status, QString& text);

  // The status of the chosen kind; online when none is chosen.
  int SelectedStatus() const;
  void SelectStatus(int status);

  QLabel* lblStatus;
  QComboBox* cbxStatus;
  QLabel* lblDesc;
  TLimitLengthDemo* memDesc;

  QUARV_PUBLISHED_TEXT(ResStatusDescCannotBeEmpty, QStringLiteral("状态信息不能为空。"));

 private:
  void FillStatusKinds();
};

}  // namespace quarv
