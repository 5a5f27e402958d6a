#pragma once

// The information dialog of one conference: subject, number, creator,
// start time and the members the server reports. One dialog per
// conference, found among the open forms by its conference; it closes
// itself when the conference is destroyed.
//
// GUI thread only.

#include <cstdint>

#include "quarv/BaseDialogFrm.h"

class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QScreen;

namespace quarv {

class TConf;
class TGroupDestroyedMsg;
class TGroupUserListReportMsg;

class TConfInfoForm : public TBaseDialogForm {
  Q_OBJECT

 public:
  static constexpr int kWidth = 470;
  static constexpr int kClientHeight = 309;
  static constexpr int kSubjectWidth = 350;
  static constexpr int kSubjectHeight = 41;

  explicit TConfInfoForm(QWidget* owner = nullptr);
  ~TConfInfoForm() override;

  // The open dialog of the conference brought forward, or a new one filled,
  // centred on the monitor and shown; null for no conference.
  static TConfInfoForm* ShowConfInfo(QScreen* monitor, TConf* conf);
  // The open dialog showing the conference, or null.
  static TConfInfoForm* FindForConf(const TConf* conf);
  // Closes the open dialog of the conference id, if any.
  static void CloseForConf(int64_t confId);

  TConf* Conf() const { return m_conf; }
  // Fills the fields and asks for the member list.
  void SetConf(TConf* conf);

  void Translate() override;

  QLabel* lblSubjectTitle;
  QLabel* lblSubject;
  QLabel* lblConfIDTitle;
  QLineEdit* edtConfID;
  QLabel* lblCreatorTitle;
  QLabel* lblCreator;
  QLabel* lblStartTimeTitle;
  QLabel* lblStartTime;
  QLabel* lblMembersTitle;
  TMvsPanel* pnlMembers;
  QPlainTextEdit* memMembers;

 protected:
  void showEvent(QShowEvent* event) override;
  // The dialog only informs: Escape closes it as OK does.
  void keyPressEvent(QKeyEvent* event) override;

 private:
  void FillFields();
  void OnGroupUserListReport(TGroupUserListReportMsg& msg);
  void OnGroupDestroyed(TGroupDestroyedMsg& msg);

  TConf* m_conf = nullptr;
  // The conference's id, kept for the events that arrive after it went.
  int64_t m_confId = 0;
};

}  // namespace quarv
