#pragma once

// TIMCrowdShareFrame: the crowd chat window's side frame of the crowd's
// shared files. It lists what the server keeps (refreshed at creation and
// by its button), uploads chosen files (at most ten queued), downloads,
// pauses, resumes, stops and deletes through the file-transfer requests
// with encryption type 1, and follows the transfers' bus messages. A
// refresh replaces only the rows that do not transfer. Failures and files
// deleted during their download are told after the bus dispatch.
//
// Keyboard: the tool bar's upload and refresh buttons, the list's rows,
// the menu key on the selected row for its download and delete.
//
// GUI thread only.

#include <functional>

#include "quarv/BaseIMChatFram.h"
#include "quarv/PublishedText.h"

class QAction;
class QMenu;
class QToolButton;
class QWidget;

namespace quarv {

class TCrowd;
class TCrowdFile;
class TFileTransBeginMsg;
class TFileTransEndMsg;
class TFileTransFailureMsg;
class TFileTransGroupFileAddedMsg;
class TFileTransGroupFileDeletedMsg;
class TFileTransGroupFilesReportMsg;
class TFileTransProgressMsg;
class TIMCrowdShareListBox;
enum class TCrowdShareBtn;

class TIMCrowdShareFrame : public TBaseIMChatFrame {
  Q_OBJECT

 public:
  static constexpr int kPreferredWidth = 400;
  static constexpr int kMaxQueuedUploads = 10;
  // The crowd's files travel encrypted.
  static constexpr int kEncryptType = 1;

  // crowd: the window's crowd (not owned). Asks for the file list at once.
  TIMCrowdShareFrame(QWidget* owner, TCrowd* crowd);
  ~TIMCrowdShareFrame() override;

  TCrowd* Crowd() const { return m_crowd; }
  TIMCrowdShareListBox* ListBox() const { return m_listBox; }
  TCrowdFile* CurrentFile() const { return m_current; }

  // Asked for each chosen file before it is queued; false skips it.
  std::function<bool(const QString& fileName)> OnCanUploadFile;

  bool CloseFrame(bool silent, bool byUser, TIMChatCloseReason reason) override;
  int GetPreferredWidth() const override { return kPreferredWidth; }
  void Translate() override;

  void Refresh();
  // The upload dialog, then UploadFiles.
  void ChooseUploadFiles();
  void UploadFiles(const QStringList& fileNames);
  // The current file: the save dialog, then its download.
  void DownloadCurrentFile();
  void DeleteCurrentFile();
  void StopAllTransfers();
  // A row button pressed on a file.
  void ButtonClick(TCrowdShareBtn kind, TCrowdFile* file);
  // Whether I may delete the file: I uploaded it or created the crowd.
  bool CanDelete(const TCrowdFile& file) const;

  QUARV_PUBLISHED_TEXT(ResCurrTaskRunningTheExit, QStringLiteral("您当前有任务正在进行中，确定退出吗？"));
  QUARV_PUBLISHED_TEXT(ResFileMaybeDeleted, QStringLiteral("下载失败，该文件可能已被删除。"));

  QWidget* pnlTop = nullptr;
  QToolButton* sSpeedButton1 = nullptr;
  QToolButton* sSpeedButton2 = nullptr;
  QAction* acUploadFile = nullptr;
  QAction* acRefresh = nullptr;
  QAction* acDeleteFile = nullptr;
  QAction* acDownloadFile = nullptr;
  QMenu* ppCrowdShare = nullptr;

 private:
  bool IsMyCrowd(int groupType, int64_t groupId) const;
  bool AnyBusy() const;
  void SetCurrent(TCrowdFile* file);
  void PopupRowMenu(TCrowdFile* file, const QPoint& globalPos);
  void HandleDeleted(const QString& fileId);
  void HandleFailure(const QString& fileId, int errorCode);

  void OnFilesReport(TFileTransGroupFilesReportMsg& msg);
  void OnFileAdded(TFileTransGroupFileAddedMsg& msg);
  void OnFileDeleted(TFileTransGroupFileDeletedMsg& msg);
  void OnBegin(TFileTransBeginMsg& msg);
  void OnProgress(TFileTransProgressMsg& msg);
  void OnEnd(TFileTransEndMsg& msg);
  void OnFailure(TFileTransFailureMsg& msg);

  TCrowd* m_crowd;
  TIMCrowdShareListBox* m_listBox = nullptr;
  TCrowdFile* m_current = nullptr;
};

}  // namespace quarv
