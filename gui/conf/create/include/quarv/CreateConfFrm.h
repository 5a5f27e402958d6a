#pragma once

// TCreateConfForm: the modeless dialog in which a user creates a
// conference: a subject, a start time and the members picked from the
// contacts. It opens empty or with given users, pre-filled from an
// organisation group (its name in the subject, its members and those of
// its sub-groups invited, without me), or from a past conference to hold
// it again (its subject, and its former members as the server reports
// them). OK sends a new conference; a past conference confirmed with the
// same subject and the same members is resumed instead.
//
// The start time is a local date and time of day, sent as UTC Unix
// seconds by the system's time zone rules. One OK sends at most one
// request: after a submission OK only closes the dialog.
//
// Keyboard: Tab walks subject, contact picker, date, time and the buttons;
// Enter is OK, Escape cancels.
//
// GUI thread only.

#include <QList>
#include <QString>
#include <cstdint>
#include <memory>

#include "quarv/BaseDialogFrm.h"
#include "quarv/PublishedText.h"

class QDateEdit;
class QLabel;
class QLineEdit;
class QTimeEdit;

namespace quarv {

class TConf;
class TGroupDestroyedMsg;
class TGroupUserListReportMsg;
class TPubGroup;
class TRefUserList;
class TSelUsersFrame;
class TUIIMUserBaseInfoChangedMsg;
class TUser;

class TCreateConfForm : public TBaseDialogForm {
  Q_OBJECT

 public:
  static constexpr int kMaxSubjectLength = 50;
  static constexpr int kWidth = 589;
  static constexpr int kHeight = 424;
  static constexpr int kMinWidth = 550;
  static constexpr int kMinHeight = 449;

  explicit TCreateConfForm(QWidget* owner = nullptr);
  ~TCreateConfForm() override;

  // Opens the dialog (an open one is reused): for a department, to hold a
  // past conference again, with given users, or empty; with the caption.
  static TCreateConfForm* ShowCreateConf(TPubGroup* group, TConf* pastConf, const QList<TUser*>& users,
                                         const QString& caption);

  void Translate() override;
  bool CanApply() override;
  // OK: the checks, then one submission.
  void OkClicked();
  // The trimmed subject differs from the past conference's.
  bool SubjectChanged() const;
  // The chosen users differ from the past conference's former members.
  bool MembersChanged() const;
  // The chosen users, in the picker's order.
  QList<TUser*> ChosenUsers() const;
  TSelUsersFrame* Picker() const { return m_picker; }
  TConf* PastConf() const { return FConf; }

  QLabel* lblSubject = nullptr;
  QLineEdit* edtSubject = nullptr;
  TMvsPanel* pnlConfPropLeft = nullptr;
  TMvsPanel* pnlUsers = nullptr;
  TMvsPanel* pnlConfTime = nullptr;
  QLabel* sLabel1 = nullptr;
  TMvsPanel* pnlDateTime = nullptr;
  QDateEdit* dtpConfDate = nullptr;
  QTimeEdit* dtpConfTime = nullptr;

  QUARV_PUBLISHED_TEXT(ResConferenceFmt, QStringLiteral("%s 会议"));

 protected:
  void showEvent(QShowEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  void CreatePicker(const QList<TUser*>& users);
  void SetChosen(const QList<TUser*>& users);
  void Submit(int64_t confId);
  void OnUserBaseInfoChanged(TUIIMUserBaseInfoChangedMsg& msg);
  void OnGroupUserListReport(TGroupUserListReportMsg& msg);
  void OnGroupDestroyed(TGroupDestroyedMsg& msg);

  TConf* FConf = nullptr;
  bool FSubmitted = false;
  // The past conference's members as the server reported them, without me.
  std::unique_ptr<TRefUserList> FFormerMembers;
  TSelUsersFrame* m_picker = nullptr;
  QString m_caption;
};

}  // namespace quarv
