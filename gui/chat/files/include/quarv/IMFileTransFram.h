#pragma once

// TIMFileTransFrame: the side panel of a one-to-one chat that lists the
// file transfers with the chat's user: the files I offer and the files he
// offers me, one row each (TFileTransListBox), with a toolbar that accepts,
// saves or refuses every waiting download at once (shown only while one
// waits).
//
// Requests go through the file-transfer sender; the rows follow the file
// bus messages of their file ids (offers by the peer's user id; any other
// id is ignored). Every event is emitted before its row, and with it the
// file, goes; after rows went the panel emits FileDelete from its queue
// (held back while one of its dialogs is open), and the host frees it when
// no row is left.
//
// A name the peer offers is cut to a safe last component before it becomes
// part of a save path (the offer's id, then "file", when it has none), so
// an accepted file always lands inside the chosen folder under a name that
// did not exist.
//
// Keyboard: the row menu (menu key, right click) offers the row's links;
// Enter accepts a waiting download into the default folder.
//
// GUI thread only.

#include <QString>

#include "quarv/BaseIMChatFram.h"
#include "quarv/FileTransListBox.h"
#include "quarv/PublishedText.h"

class QAction;
class QToolBar;

namespace quarv {

class TFileTransBeginMsg;
class TFileTransCanceledMsg;
class TFileTransEndMsg;
class TFileTransFailureMsg;
class TFileTransIMFileInviteMsg;
class TFileTransIMFileRefusedMsg;
class TFileTransProgressMsg;
class TImServerDisconnectedMsg;
class TUser;

class TIMFileTransFrame : public TBaseIMChatFrame {
  Q_OBJECT

 public:
  static constexpr int kPreferredWidth = TFileTransListBox::kContentWidth;
  // The deferred close check the panel posts to itself.
  static constexpr int kWmFileDelete = 2040;
  static constexpr int kToolButtonWidth = 75;

  // chatObject: the peer (a TUser; not owned).
  TIMFileTransFrame(QWidget* owner, TQuarvPersistent* chatObject);
  ~TIMFileTransFrame() override;

  TUser* Peer() const;
  TFileTransListBox* ListBox() const { return m_listBox; }
  bool InDialog() const { return m_inDialog; }

  // A new upload row (a user peer only); the invitation goes out at once.
  // Answers the new file, or null.
  TIMFile* SendFile(const QString& fileName, int lineType);
  bool IsSendingFile(const QString& fileName) const;
  void AddIncomingFile(const TFileTransIMFileInviteMsg& msg);
  // Accepts a waiting download into that path (an existing file there is
  // deleted first) and refuses one, as the toast asks through the host.
  void AcceptFile(const QString& fileId, const QString& saveFileName);
  void RefuseFile(const QString& fileId);
  void CancelOnlineFiles(bool selfOp);
  void CancelAll(bool selfOp);

  bool CloseFrame(bool silent, bool byUser, TIMChatCloseReason reason) override;
  int GetPreferredWidth() const override { return kPreferredWidth; }
  void PeerWentOffline() override { CancelOnlineFiles(false); }
  void Translate() override;

  // The toolbar's state from the rows.
  void UpdateActions();
  void AcceptAll();
  void SaveAsAll();
  void RefuseAll();

  // Where an offered name is saved in a folder: its safe last component
  // (else the id's, else "file"), made unique there.
  static QString SavePathFor(const QString& folder, const QString& offeredName, const QString& fileId);

  QUARV_PUBLISHED_TEXT(ResDefSavePathInvalid,
                       QStringLiteral("默认的接收文件目录无效或者只读，请重新设置默认的接收文件目录。"));
  QUARV_PUBLISHED_TEXT(ResConfirmCloseFrame, QStringLiteral("正在传送文件，您确定要关闭吗？"));

  QToolBar* tbFileTrans = nullptr;
  QAction* acAcceptAll = nullptr;
  QAction* acSaveAsAll = nullptr;
  QAction* acRefuseAll = nullptr;

 Q_SIGNALS:
  void FileTransCanceled(TIMFile* file, bool isSelfOp);
  void FileTransIMFileRefused(TIMFile* file, bool isSelfOp);
  void FileTransEnded(TIMFile* file);
  void FileTransTransFailure(TIMFile* file, int errorCode);
  // Rows went away; the host frees the panel when none is left.
  void FileDelete();

 protected:
  bool event(QEvent* event) override;

 private:
  void FileTransBtnClick(TIMFile* file, TFileTransBtnType type);
  void AcceptAllTo(const QString& folder);
  // Sends the accept of a waiting download into the path and marks it running.
  void StartDownload(TIMFile& file, const QString& savePath);
  void RefuseOne(TIMFile& file);
  void CancelFile(const QString& fileId, bool closeCheck, bool selfOp, bool fireEvent);
  void CloseFileReminder(const QString& fileId);
  // Removes the row; then the close check unless a dialog is open.
  void RemoveRow(const QString& fileId, bool closeCheck = true);
  void PostFileDelete();
  QString DefSavePath() const;

  void OnInvite(TFileTransIMFileInviteMsg& msg);
  void OnBegin(TFileTransBeginMsg& msg);
  void OnProgress(TFileTransProgressMsg& msg);
  void OnEnd(TFileTransEndMsg& msg);
  void OnCanceled(TFileTransCanceledMsg& msg);
  void OnFailure(TFileTransFailureMsg& msg);
  void OnRefused(TFileTransIMFileRefusedMsg& msg);
  void OnServerDisconnected(TImServerDisconnectedMsg& msg);

  TFileTransListBox* m_listBox = nullptr;
  bool m_inDialog = false;
};

}  // namespace quarv
