#pragma once

// TIMSendGroupFileForm: sends files to every member of a department, one
// offline file per member and file, and keeps the history of these sends
// ("部门中发送文件管理"): one row per recipient and file with its state, and
// the actions pause, resume, cancel, send again, delete and select all
// (buttons at the top, the rows' menu, the keyboard).
//
// The rows are the session's records (WindowContext::GroupFileTransRecords,
// newest first), backed by the user database's GroupFileTrans table: every
// state change is written there. A one-second timer starts the newest
// waiting record, one per tick, and none while a record is paused. The
// records hold neither the sent bytes nor the icon: the window keeps both.
//
// One window for the process (SendGroupFileForm), freed by
// FreeSendGroupFileForm when the main window goes.
//
// GUI thread only.

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include "quarv/BaseFrm.h"
#include "quarv/PublishedText.h"
#include "quarv/UIType.h"

class QAbstractTableModel;
class QAction;
class QMenu;
class QTableView;
class QToolButton;

namespace quarv {

class TFileTransBeginMsg;
class TFileTransCanceledMsg;
class TFileTransEndMsg;
class TFileTransFailureMsg;
class TFileTransProgressMsg;
class TGroupFileTransRecord;
class TGuiTimer;
class TMvsPanel;
class TUIIMFileRecvResultMsg;
class TUser;

// The states of a record (TransState); any other value is a failure's code.
enum TGroupFileTransState : int64_t {
  gftsRemoteRefused = -6,
  gftsRemoteReceived = -5,
  gftsCanceled = -4,
  gftsWaitFor = -3,
  gftsSending = -2,
  gftsPaused = -1,
  gftsSent = 0,
};

class TIMSendGroupFileForm : public TBaseForm {
  Q_OBJECT

 public:
  static constexpr int kSendIntervalMs = 1000;
  static constexpr int kWidth = 720;
  static constexpr int kHeight = 400;
  // The colour of a received record (RGB 1, 146, 215).
  static constexpr unsigned kReceivedColor = 0x0192D7;

  explicit TIMSendGroupFileForm(QWidget* owner = nullptr);
  ~TIMSendGroupFileForm() override;

  // A record per member and file, in the members' order and the files'
  // within each; inserted into the table and put at the top of the list.
  void AddFiles(TGroupType groupType, const QString& groupName, const QStringList& files,
                const QList<TUser*>& members, int64_t groupId);
  // The timer's step: starts the newest waiting record unless one is paused.
  void SendNext();

  // Rows are records in list order.
  int RowCount() const;
  TGroupFileTransRecord* RecordAt(int row) const;
  QList<int> SelectedRows() const;
  void SelectRows(const QList<int>& rows);
  // The bytes a sending record has sent (from the progress messages).
  int64_t BytesOf(const TGroupFileTransRecord& record) const;
  QString StateText(const TGroupFileTransRecord& record) const;
  // The row's text colour by state; invalid for the skin's own.
  static QColor StateColor(int64_t transState);
  static bool IsBoldState(int64_t transState);
  // Re-reads the records (after a login loaded another list).
  void Reload();

  void UpdateActions();
  void acPauseExecute();
  void acResumeExecute();
  void acCancelExecute();
  void acSendAgainExecute();
  void acDeleteExecute();
  void acSelectAllExecute();

  void Translate() override;

  QUARV_PUBLISHED_TEXT(ResWaitFor, QStringLiteral("等待发送"));
  QUARV_PUBLISHED_TEXT(ResTransingFmt, QStringLiteral("正在发送 %d %%"));
  QUARV_PUBLISHED_TEXT(ResPaused, QStringLiteral("已暂停"));
  QUARV_PUBLISHED_TEXT(ResSendSuccess, QStringLiteral("等待对方接收"));
  QUARV_PUBLISHED_TEXT(ResSendCanceled, QStringLiteral("已取消"));
  QUARV_PUBLISHED_TEXT(ResRemoteRecved, QStringLiteral("对方已接收"));
  QUARV_PUBLISHED_TEXT(ResRemoteRefused, QStringLiteral("对方拒绝接收"));
  QUARV_PUBLISHED_TEXT(ResSendFailure, QStringLiteral("发送失败"));
  QUARV_PUBLISHED_TEXT(ResConfirmDeleteSelectedRecord, QStringLiteral("您确定要删除选定的记录吗？"));
  QUARV_PUBLISHED_TEXT(ResFileNotFoundFmt, QStringLiteral("文件 %s 不存在。"));

  TMvsPanel* pnlButtons = nullptr;
  QTableView* lvGroupFileTrans = nullptr;
  QMenu* ppGroupFile = nullptr;
  QAction* acPause = nullptr;
  QAction* acResume = nullptr;
  QAction* acCancel = nullptr;
  QAction* acSendAgain = nullptr;
  QAction* acDelete = nullptr;
  QAction* acSelectAll = nullptr;

 private:
  // The one selected record, or null when none or several are.
  TGroupFileTransRecord* SingleSelected() const;
  void SetState(TGroupFileTransRecord& record, int64_t state);
  void RefreshRows();
  int IconIndexOf(const TGroupFileTransRecord& record) const;
  QVariant CellData(int row, int column, int role) const;
  void OnBegin(TFileTransBeginMsg& msg);
  void OnProgress(TFileTransProgressMsg& msg);
  void OnEnd(TFileTransEndMsg& msg);
  void OnCanceled(TFileTransCanceledMsg& msg);
  void OnFailure(TFileTransFailureMsg& msg);
  void OnRecvResult(TUIIMFileRecvResultMsg& msg);

  friend class TGroupFileTransModel;
  QAbstractTableModel* m_model = nullptr;
  TGuiTimer* m_timer = nullptr;
  // Per file id: bytes sent and the icon's index; the records hold neither.
  QHash<QString, int64_t> m_bytes;
  mutable QHash<QString, int> m_icons;
};

// The process's window, created on first use without owner.
TIMSendGroupFileForm* SendGroupFileForm();
// Frees it when it exists.
void FreeSendGroupFileForm();

}  // namespace quarv
