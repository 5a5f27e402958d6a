#pragma once

// TFileTransReminderForm: the corner notice of a file the peer offers me
// while his chat window is not in front: his name as the caption, "sends
// you a file", the file's icon and name (the last part only), and the links
// accept, save as and refuse, which act on the file panel of his chat
// window. One notice per file id; it never closes by itself, only on a
// choice, when the offer is cancelled, when the user is removed and when
// the connection is lost.
//
// Keyboard: the three links take the focus with Tab; Space or Enter follows one.
//
// GUI thread only.

#include <QString>

#include "quarv/BaseReminderFrm.h"
#include "quarv/MovableCtrls.h"

class QLabel;

namespace quarv {

class TFileTransCanceledMsg;
class TIMFileTransFrame;
class TImUserDestroyedMsg;
class TUser;

class TFileTransReminderForm : public TBaseReminderForm {
  Q_OBJECT

 public:
  static constexpr int kClientWidth = 240;
  static constexpr int kClientHeight = 110;
  static constexpr int kLinksTop = 84;
  static constexpr int kIconSize = 32;

  explicit TFileTransReminderForm(QWidget* owner = nullptr);
  ~TFileTransReminderForm() override;

  // Nothing for me or when a notice of the file id is open; else a new one, shown.
  static TFileTransReminderForm* ShowReminder(TUser* user, const QString& fileName, const QString& fileId);
  // The newest open notice of the file id, or null.
  static TFileTransReminderForm* FindReminder(const QString& fileId);
  // Closes the open notices of the file id.
  static void CloseFor(const QString& fileId);
  // The file panel of the user's chat window, or null.
  static TIMFileTransFrame* FilePanelOf(TUser* user);

  bool AutoClose() const override { return false; }
  void Translate() override;

  TUser* User() const { return m_user; }
  QString FileName() const { return m_fileName; }
  QString FileID() const { return m_fileId; }

  void lblAcceptClick();
  void lblSaveAsClick();
  void lblRefuseClick();

  QLabel* imgFileIcon = nullptr;
  TMvsLabel* lblUser = nullptr;
  TMvsLabel* lblFileName = nullptr;
  TMvsLabel* lblAccept = nullptr;
  TMvsLabel* lblSaveAs = nullptr;
  TMvsLabel* lblRefuse = nullptr;

 protected:
  void DoShow() override;
  void resizeEvent(QResizeEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void SetFile(TUser* user, const QString& fileName, const QString& fileId);
  void AcceptInHost();
  // Brings the user's chat window up.
  void ShowHost();
  void PlaceLinks();
  void CloseSoon();
  void OnCanceled(TFileTransCanceledMsg& msg);
  void OnUserDestroyed(TImUserDestroyedMsg& msg);

  TUser* m_user = nullptr;
  QString m_fileName;
  QString m_fileId;
  bool m_accepted = false;
};

}  // namespace quarv
