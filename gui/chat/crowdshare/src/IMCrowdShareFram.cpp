/*
 * Builds the frame, turns the user's actions into file-transfer commands and applies the bus
 * messages to the list box's rows. An action sends its request and, where the state changes at
 * once, writes the row's status; the begin, progress, end and failure messages later find the row
 * by file id. The list box owns the files and m_current only borrows one, so it is cleared before
 * its row is removed. Message boxes that follow a bus message are queued until the dispatch is
 * over.
 */
#include "quarv/IMCrowdShareFram.h"

#include <QAction>
#include <QCoreApplication>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QMenu>
#include <QPointer>
#include <QSet>
#include <QToolButton>
#include <QVBoxLayout>
#include <exception>

#include "quarv/CmdSenders.h"
#include "quarv/Crowd.h"
#include "quarv/CrowdFile.h"
#include "quarv/FadexFile.h"
#include "quarv/FileTransCmdSender.h"
#include "quarv/FileTransMsgs.h"
#include "quarv/GuiServices.h"
#include "quarv/IMCrowdShareListBox.h"
#include "quarv/NamedActions.h"
#include "quarv/PalvoConsts.h"
#include "quarv/PalvoLog.h"
#include "quarv/PalvoUtils.h"
#include "quarv/QuarvOpenDialog.h"
#include "quarv/QuarvSaveDialog.h"
#include "quarv/QuarvStrfn.h"
#include "quarv/QuarvSystem.h"
#include "quarv/QuarvWinfn.h"
#include "quarv/SkinHooks.h"
#include "quarv/SkinObject.h"
#include "quarv/WindowContext.h"

namespace quarv {

namespace {

constexpr int kTopPanelHeight = 30;

// The upload dialog opens where the last choice was made.
QString& LastUploadFolder() {
  // One value for the whole process, shared by all these frames and empty until the first choice.
  static QString folder;
  return folder;
}

}  // namespace

TIMCrowdShareFrame::TIMCrowdShareFrame(QWidget* owner, TCrowd* crowd)
    : TBaseIMChatFrame(owner, crowd), m_crowd(crowd) {
  setObjectName(QStringLiteral("IMCrowdShareFrame"));
  auto* layout = new QVBoxLayout(pnlFrameClient);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);

  acUploadFile = new QAction(this);
  acUploadFile->setObjectName(QStringLiteral("acUploadFile"));
  acRefresh = new QAction(this);
  acRefresh->setObjectName(QStringLiteral("acRefresh"));
  acDeleteFile = new QAction(this);
  acDeleteFile->setObjectName(QStringLiteral("acDeleteFile"));
  acDownloadFile = new QAction(this);
  acDownloadFile->setObjectName(QStringLiteral("acDownloadFile"));
  // The menu shares its actions with the rest of the frame, so what SetCurrent enables or disables
  // shows in it directly.
  ppCrowdShare = NewNamedMenu(this, "ppCrowdShare");
  ppCrowdShare->addActions({acDownloadFile, acDeleteFile});

  pnlTop = new QWidget(pnlFrameClient);
  pnlTop->setObjectName(QStringLiteral("pnlTop"));
  pnlTop->setFixedHeight(kTopPanelHeight);
  skinseam::Attach(pnlTop, QStringLiteral("CROWDSHARETOPPANEL"));
  auto* top = new QHBoxLayout(pnlTop);
  top->setContentsMargins(4, 2, 4, 2);
  top->setSpacing(4);
  sSpeedButton1 = new QToolButton(pnlTop);
  sSpeedButton1->setObjectName(QStringLiteral("sSpeedButton1"));
  sSpeedButton1->setDefaultAction(acUploadFile);
  sSpeedButton1->setToolButtonStyle(Qt::ToolButtonTextOnly);
  skinseam::Attach(sSpeedButton1, QStringLiteral("CROWDUPLOADBTN"));
  sSpeedButton2 = new QToolButton(pnlTop);
  sSpeedButton2->setObjectName(QStringLiteral("sSpeedButton2"));
  sSpeedButton2->setDefaultAction(acRefresh);
  sSpeedButton2->setToolButtonStyle(Qt::ToolButtonTextOnly);
  for (QToolButton* button : {sSpeedButton1, sSpeedButton2}) {
    button->setFocusPolicy(Qt::TabFocus);
    top->addWidget(button);
  }
  top->addStretch(1);
  layout->addWidget(pnlTop);

  m_listBox = new TIMCrowdShareListBox(pnlFrameClient);
  m_listBox->setFrameShape(QFrame::NoFrame);
  layout->addWidget(m_listBox, 1);
  setTabOrder(sSpeedButton1, sSpeedButton2);
  setTabOrder(sSpeedButton2, m_listBox);
  connect(m_listBox, &TIMCrowdShareListBox::ButtonClick, this, &TIMCrowdShareFrame::ButtonClick);
  // This request comes without a pointer position, so the menu opens at the lower left corner of
  // the file's row.
  connect(m_listBox, &TIMCrowdShareListBox::MenuRequested, this, [this](TCrowdFile* file) {
    const QRect row = m_listBox->GetRowRect(m_listBox->Files().IndexOf(file));
    PopupRowMenu(file, m_listBox->viewport()->mapToGlobal(row.bottomLeft()));
  });

  connect(acUploadFile, &QAction::triggered, this, &TIMCrowdShareFrame::ChooseUploadFiles);
  connect(acRefresh, &QAction::triggered, this, &TIMCrowdShareFrame::Refresh);
  connect(acDownloadFile, &QAction::triggered, this, &TIMCrowdShareFrame::DownloadCurrentFile);
  connect(acDeleteFile, &QAction::triggered, this, &TIMCrowdShareFrame::DeleteCurrentFile);

  // The listeners are added once the widgets they touch exist, and before Refresh, so that its
  // report finds them in place.
  TQMsgMonitor& bus = WindowCtx().Bus();
  bus.AddListener(this, &TIMCrowdShareFrame::OnFilesReport);
  bus.AddListener(this, &TIMCrowdShareFrame::OnFileAdded);
  bus.AddListener(this, &TIMCrowdShareFrame::OnFileDeleted);
  bus.AddListener(this, &TIMCrowdShareFrame::OnBegin);
  bus.AddListener(this, &TIMCrowdShareFrame::OnProgress);
  bus.AddListener(this, &TIMCrowdShareFrame::OnEnd);
  bus.AddListener(this, &TIMCrowdShareFrame::OnFailure);
  Refresh();
}

// Listening ends first, so no bus message reaches the frame while it is torn down. The list box
// can still be used here, because Qt deletes child widgets later, in the base destructor.
TIMCrowdShareFrame::~TIMCrowdShareFrame() {
  WindowCtx().Bus().RemoveListener(this);
  StopAllTransfers();
}

void TIMCrowdShareFrame::Translate() {
  acUploadFile->setText(QStringLiteral("上传文件"));
  acRefresh->setText(QStringLiteral("刷新"));
  acDeleteFile->setText(QStringLiteral("删除"));
  acDownloadFile->setText(QStringLiteral("下载"));
  m_listBox->setAccessibleName(QStringLiteral("群共享文件"));
  TBaseIMChatFrame::Translate();
  m_listBox->viewport()->update();
}

// Reports about other groups arrive on the same bus, so both the kind of group and its id have to
// match.
bool TIMCrowdShareFrame::IsMyCrowd(int groupType, int64_t groupId) const {
  return groupType == gtCrowd && m_crowd != nullptr && groupId == m_crowd->GetCrowdID();
}

// Running and paused transfers count; an upload that still waits does not.
bool TIMCrowdShareFrame::AnyBusy() const {
  const TCrowdFileList& files = m_listBox->Files();
  for (int i = 0; i < files.GetCount(); ++i)
    if (files.GetItem(i)->IsBusy()) return true;
  return false;
}

bool TIMCrowdShareFrame::CanDelete(const TCrowdFile& file) const {
  const int64_t me = WindowCtx().MyUserID();
  // Without a crowd only the uploader test is left.
  return file.FromUserID == me || (m_crowd != nullptr && m_crowd->CreateUserID == me);
}

// The one place that gives m_current a file: selection, hot row and the enabled state of both
// actions follow it. Null clears the selection and disables both actions.
void TIMCrowdShareFrame::SetCurrent(TCrowdFile* file) {
  m_current = file;
  m_listBox->SelectOnly(file);
  m_listBox->SetHotFile(file);
  acDeleteFile->setEnabled(file != nullptr && CanDelete(*file));
  acDownloadFile->setEnabled(file != nullptr && !file->IsTransferring());
}

// Returns whether the frame may close. With nothing busy it may at once; a silent close stops the
// transfers unasked, and a refused question leaves them running.
bool TIMCrowdShareFrame::CloseFrame(bool silent, bool, TIMChatCloseReason) {
  if (!AnyBusy()) return true;
  if (!silent && !SkinObject().Confirm(this, ResCurrTaskRunningTheExit.Text())) return false;
  StopAllTransfers();
  return true;
}

// ---- the actions ----

void TIMCrowdShareFrame::Refresh() {
  // The list is not changed here; the answer arrives over the bus and is applied by OnFilesReport.
  if (m_crowd != nullptr) WindowCtx().CmdSenders().FileTrans().EnumGroupFiles(gtCrowd, m_crowd->GetCrowdID());
}

void TIMCrowdShareFrame::ChooseUploadFiles() {
  TQuarvOpenDialog dialog;
  dialog.Filter = QStringLiteral("所有文件(*.*)|*.*");
  dialog.InitialDir = LastUploadFolder();
  dialog.AllowMultiSelect = true;
  // The dialog runs its own event loop, in which the window can close and free this frame, so no
  // member is touched before the test.
  const QPointer<TIMCrowdShareFrame> alive(this);
  if (!dialog.Execute(this) || !alive) return;
  QStringList chosen = dialog.Files;
  // A dialog that fills only FileName still gives one file.
  if (chosen.isEmpty() && !dialog.FileName.isEmpty()) chosen << dialog.FileName;
  if (chosen.isEmpty()) return;
  LastUploadFolder() = QFileInfo(chosen.constFirst()).absolutePath();
  UploadFiles(chosen);
}

void TIMCrowdShareFrame::UploadFiles(const QStringList& fileNames) {
  if (m_crowd == nullptr) return;
  WindowContext& app = WindowCtx();
  for (const QString& fileName : fileNames) {
    if (OnCanUploadFile && !OnCanUploadFile(fileName)) continue;
    // Counted anew for each file, because each one added raises the number. With 8 queued and
    // three files chosen, two are added and the third brings the message and ends the loop.
    if (m_listBox->Files().GetQueuedUploadCount() >= kMaxQueuedUploads) {
      SkinObject().ShowInfo(this, WideFormat(AppStr().FileTransMaxCountFmt, kMaxQueuedUploads));
      return;
    }
    auto file = std::make_unique<TCrowdFile>();
    file->FileName = fileName;
    file->FileSize = QFileInfo(fileName).size();
    // The id is made here and sent in the payload, so that later transfer messages can find this
    // row by it.
    file->FileID = TQuarvStrfn::NewGuidNoBraces();
    file->FromUserID = app.MyUserID();
    file->TransType = FILETRANSTYPE_UP;
    // The upload waits until OnBegin moves it to ftsUploading, and it already counts towards the
    // queue limit.
    file->Status = ftsWaitFor;
    file->UploadDate = app.ServerNow();
    file->EncryptType = kEncryptType;
    TFadexFile payload;
    payload.id = file->FileID;
    // The module reads the file; the server keeps only its last component.
    payload.name = fileName;
    payload.encrypttype = kEncryptType;
    // The row goes in before the command is sent, so a message about the transfer finds it. The
    // pointer is empty after the move, and what the command needs is already in the payload.
    m_listBox->AddFile(std::move(file));
    m_listBox->ScrollToBottom();
    app.CmdSenders().FileTrans().UploadFile(gtCrowd, m_crowd->GetCrowdID(), payload.SaveToXmlText(true));
  }
}

void TIMCrowdShareFrame::DownloadCurrentFile() {
  TCrowdFile* file = m_current;
  if (file == nullptr || file->IsTransferring()) return;
  // Only the id is kept across the dialog, since a refresh or a deletion during its event loop can
  // free the file.
  const QString fileId = file->FileID;
  TQuarvSaveDialog dialog;
  TPalvofn::SetupFileDialog(dialog, file->GetShortName());
  const QPointer<TIMCrowdShareFrame> alive(this);
  if (!dialog.Execute(this) || !alive) return;
  // Pending events run here and can free the frame as well, hence the second test of alive.
  QCoreApplication::processEvents();
  if (!alive) return;
  // The file may have gone while the dialog was open.
  file = m_listBox->Files().FindByFileID(fileId);
  if (file == nullptr) {
    SkinObject().ShowInfo(this, ResFileMaybeDeleted.Text());
    return;
  }
  WindowCtx().CmdSenders().FileTrans().DownloadFile(file->URL, file->FileID, dialog.FileName, kEncryptType);
  // The row shows the download at once, from zero bytes, without waiting for OnBegin.
  file->TransType = FILETRANSTYPE_DOWN;
  file->Status = ftsDownloading;
  file->SaveFileName = dialog.FileName;
  file->BytesTransed = 0;
  m_listBox->viewport()->update();
}

// The row stays for now: it is removed by HandleDeleted once the deletion message has come.
void TIMCrowdShareFrame::DeleteCurrentFile() {
  if (m_current == nullptr || m_crowd == nullptr || !CanDelete(*m_current)) return;
  WindowCtx().CmdSenders().FileTrans().DeleteGroupFile(gtCrowd, m_crowd->GetCrowdID(), m_current->FileID);
}

// Closes running and paused transfers according to their direction and leaves their rows idle. A
// second call, as when the destructor follows CloseFrame, finds nothing busy and sends nothing.
void TIMCrowdShareFrame::StopAllTransfers() {
  TCrowdFileList& files = m_listBox->Files();
  TFileTransCmdSender& sender = WindowCtx().CmdSenders().FileTrans();
  for (int i = 0; i < files.GetCount(); ++i) {
    TCrowdFile* file = files.GetItem(i);
    if (!file->IsBusy()) continue;
    if (file->TransType == FILETRANSTYPE_UP)
      sender.CloseSendFile(file->FileID);
    else
      sender.CloseRecvFile(file->FileID);
    file->Status = ftsIdle;
  }
  m_listBox->viewport()->update();
}

void TIMCrowdShareFrame::PopupRowMenu(TCrowdFile* file, const QPoint& globalPos) {
  // The current file is set before the menu opens, because the menu's actions work on it and take
  // their enabled state from it.
  SetCurrent(file);
  if (const auto& run = GuiServices().RunPopupMenu)
    run(ppCrowdShare, globalPos);
  else
    ppCrowdShare->popup(globalPos);
}

void TIMCrowdShareFrame::ButtonClick(TCrowdShareBtn kind, TCrowdFile* file) {
  // The file is looked up in the list before its fields are read, so a press on a row that has
  // gone does nothing.
  if (file == nullptr || m_listBox->Files().IndexOf(file) < 0) return;
  TFileTransCmdSender& sender = WindowCtx().CmdSenders().FileTrans();
  const bool upload = file->TransType == FILETRANSTYPE_UP;
  switch (kind) {
    case TCrowdShareBtn::Menu: {
      const QRect download = m_listBox->ButtonRectOf(file, TCrowdShareBtn::Download);
      PopupRowMenu(file, m_listBox->viewport()->mapToGlobal(download.bottomLeft()));
      return;
    }
    case TCrowdShareBtn::Download:
      // DownloadCurrentFile works on m_current, and Qt ignores trigger() on a disabled action, so
      // both have to be brought to this file first.
      SetCurrent(file);
      acDownloadFile->trigger();
      return;
    case TCrowdShareBtn::Pause:
      if (upload) {
        sender.PauseUploadFile(file->FileID);
        // The status is written without waiting for an answer, so the next paint offers resume in
        // place of pause.
        file->Status = ftsUploadPaused;
      } else {
        sender.PauseDownloadFile(file->FileID);
        file->Status = ftsDownloadPaused;
      }
      break;
    case TCrowdShareBtn::Resume:
      if (upload) {
        sender.ResumeUploadFile(file->FileID);
        file->Status = ftsUploading;
      } else {
        sender.ResumeDownloadFile(file->FileID);
        file->Status = ftsDownloading;
      }
      break;
    case TCrowdShareBtn::Stop:
      // A stopped upload loses its row and returns, since the file is freed; a stopped download
      // keeps its row and becomes idle, so it can be started again.
      if (upload) {
        sender.CloseSendFile(file->FileID);
        if (m_current == file) m_current = nullptr;
        m_listBox->RemoveFile(file);
        return;
      }
      sender.CloseRecvFile(file->FileID);
      file->Status = ftsIdle;
      break;
    default:
      return;
  }
  m_listBox->viewport()->update();
}

// ---- the group-file events ----

void TIMCrowdShareFrame::OnFilesReport(TFileTransGroupFilesReportMsg& msg) {
  if (!IsMyCrowd(msg.GroupType, msg.GroupID)) return;
  TFadexCrowdFileList payload;
  // A report without data leaves the payload empty and so clears the rows that do not transfer.
  // One that cannot be read is logged and leaves the list as it was.
  try {
    if (msg.GetDataSize() > 0) payload.LoadFromXmlBuffer(msg.GetData(), msg.GetDataSize());
  } catch (const std::exception& error) {
    PalvoLog().Log(QStringLiteral("TIMCrowdShareFrame"), QStringLiteral("OnFilesReport"), lmtWarning,
                   QString::fromUtf8(error.what()));
    return;
  }
  // What transfers stays with its progress; the rest is the server's again.
  TCrowdFileList& files = m_listBox->Files();
  // Holds the ids that already have a row. If one file is downloading and the report names it once
  // and another file twice, the first keeps its row and progress and the second gets a single row.
  QSet<QString> listed;
  // Runs from the last row down, so a removal does not shift the rows still to be visited.
  for (int i = files.GetCount() - 1; i >= 0; --i) {
    TCrowdFile* file = files.GetItem(i);
    if (file->IsTransferring()) {
      listed.insert(file->FileID);
      continue;
    }
    // The current file is about to be freed, so the borrowed pointer is dropped first.
    if (m_current == file) m_current = nullptr;
    m_listBox->RemoveFileAt(i);
  }
  for (int i = 0; i < payload.GetCount(); ++i) {
    const TFadexCrowdFile* record = payload.GetItem(i);
    // A record without an id is left out, because transfer messages and commands find their file
    // by it.
    if (record->id.isEmpty() || listed.contains(record->id)) continue;
    listed.insert(record->id);
    auto file = std::make_unique<TCrowdFile>();
    file->AssignFromPayload(*record);
    files.Add(std::move(file));
  }
  // Done once for the whole batch, as adding to the file list does not tell the box about new
  // rows.
  m_listBox->UpdateRowCount();
}

void TIMCrowdShareFrame::OnFileAdded(TFileTransGroupFileAddedMsg& msg) {
  if (!IsMyCrowd(msg.GroupType, msg.GroupID)) return;
  TFadexCrowdFile payload;
  try {
    payload.LoadFromXmlText(msg.FileXml);
  } catch (const std::exception& error) {
    PalvoLog().Log(QStringLiteral("TIMCrowdShareFrame"), QStringLiteral("OnFileAdded"), lmtWarning,
                   QString::fromUtf8(error.what()));
    return;
  }
  if (payload.id.isEmpty()) return;
  TCrowdFile* file = m_listBox->Files().FindByFileID(payload.id);
  // An id that is already listed, such as that of an upload from this frame, updates its row
  // instead of adding a second one.
  if (file == nullptr) file = m_listBox->Files().Add(std::make_unique<TCrowdFile>());
  file->AssignFromPayload(payload);
  m_listBox->UpdateRowCount();
}

void TIMCrowdShareFrame::OnFileDeleted(TFileTransGroupFileDeletedMsg& msg) {
  if (!IsMyCrowd(msg.GroupType, msg.GroupID)) return;
  // After the dispatch: the box that may follow is modal.
  const QString fileId = msg.FileID;
  // The id is captured and not the file, which may be freed before the call runs. With the frame
  // as context, Qt drops the call if the frame is destroyed first.
  QMetaObject::invokeMethod(
      this, [this, fileId] { HandleDeleted(fileId); }, Qt::QueuedConnection);
}

void TIMCrowdShareFrame::HandleDeleted(const QString& fileId) {
  TCrowdFile* file = m_listBox->Files().FindByFileID(fileId);
  if (file == nullptr) return;
  // Worked out before the removal frees the file; the box comes last, when no file pointer is
  // needed any more.
  const bool downloading = file->TransType == FILETRANSTYPE_DOWN &&
                           (file->Status == ftsDownloading || file->Status == ftsDownloadPaused);
  if (m_current == file) m_current = nullptr;
  m_listBox->RemoveFile(file);
  if (downloading) SkinObject().ShowInfo(this, ResFileMaybeDeleted.Text());
}

// ---- the transfer events ----

void TIMCrowdShareFrame::OnBegin(TFileTransBeginMsg& msg) {
  // Transfer messages are matched by file id alone, without a crowd test, so those with an id not
  // listed here are ignored.
  TCrowdFile* file = m_listBox->Files().FindByFileID(msg.FileID);
  if (file == nullptr) return;
  file->BytesTransed = 0;
  file->TransType = static_cast<EFILETRANSTYPE>(msg.TransType);
  // This ends the wait of a queued upload and confirms a download that DownloadCurrentFile has
  // already marked.
  file->Status = msg.TransType == FILETRANSTYPE_UP ? ftsUploading : ftsDownloading;
  m_listBox->viewport()->update();
}

void TIMCrowdShareFrame::OnProgress(TFileTransProgressMsg& msg) {
  TCrowdFile* file = m_listBox->Files().FindByFileID(msg.FileID);
  if (file == nullptr) return;
  file->BytesTransed = msg.BytesTransed;
  m_listBox->viewport()->update();
}

void TIMCrowdShareFrame::OnEnd(TFileTransEndMsg& msg) {
  TCrowdFile* file = m_listBox->Files().FindByFileID(msg.FileID);
  if (file == nullptr) return;
  // Both directions end idle, so a finished upload keeps its row and can be downloaded like any
  // other file.
  file->Status = ftsIdle;
  m_listBox->viewport()->update();
}

void TIMCrowdShareFrame::OnFailure(TFileTransFailureMsg& msg) {
  // An unknown id queues nothing. HandleFailure looks the file up again, as its row can go before
  // the queued call runs.
  if (m_listBox->Files().FindByFileID(msg.FileID) == nullptr) return;
  const QString fileId = msg.FileID;
  const int errorCode = msg.ErrorCode;
  QMetaObject::invokeMethod(
      this, [this, fileId, errorCode] { HandleFailure(fileId, errorCode); }, Qt::QueuedConnection);
}

void TIMCrowdShareFrame::HandleFailure(const QString& fileId, int errorCode) {
  TCrowdFile* file = m_listBox->Files().FindByFileID(fileId);
  if (file == nullptr) return;
  // For error code 5 this is a blank line, then the error's text followed by (#5).
  const QString detail = QStringLiteral("\r\n\r\n") +
                         WideFormat(QStringLiteral("%s(#%d)"), TPalvofn::GetErrorText(errorCode), errorCode);
  QString text;
  if (file->TransType == FILETRANSTYPE_UP) {
    // The text is built before the removal, because GetShortName reads the file that RemoveFile
    // frees.
    text = WideFormat(ImStr().FileUploadFailureFmt, file->GetShortName()) + detail;
    if (m_current == file) m_current = nullptr;
    m_listBox->RemoveFile(file);
  } else {
    text = WideFormat(ImStr().FileDownloadFailureFmt, file->GetShortName()) + detail;
    // A failed download goes back to idle, so the row offers the download again.
    file->Status = ftsIdle;
    m_listBox->viewport()->update();
  }
  // The box is modal and comes last, after the list is settled, so events handled while it is open
  // meet a consistent list.
  SkinObject().ShowInfo(this, text);
}

}  // namespace quarv
