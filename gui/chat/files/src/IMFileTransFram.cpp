#include "quarv/IMFileTransFram.h"

#include <QAction>
#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

#include "quarv/CmdSenders.h"
#include "quarv/ConfigClasses.h"
#include "quarv/FadexFile.h"
#include "quarv/FileTransCmdSender.h"
#include "quarv/FileTransMsgs.h"
#include "quarv/FileTransReminderFrm.h"
#include "quarv/GuiServices.h"
#include "quarv/ImMsgs.h"
#include "quarv/MsgReminderMgr.h"
#include "quarv/MyConfig.h"
#include "quarv/PalvoConsts.h"
#include "quarv/PalvoUtils.h"
#include "quarv/QuarvFilefn.h"
#include "quarv/QuarvPathDialog.h"
#include "quarv/QuarvSaveDialog.h"
#include "quarv/QuarvStrfn.h"
#include "quarv/QuarvSystem.h"
#include "quarv/SkinObject.h"
#include "quarv/User.h"
#include "quarv/WindowContext.h"
#include "quarv/WindowMessage.h"
#include "util/SafeName.h"

namespace quarv {

namespace {

// The last resort of a save name when neither the offered name nor the id is usable.
const QString kFallbackName = QStringLiteral("file");

bool IsWaitingFileDownload(const TIMFile& file) {
  return file.TransType == FILETRANSTYPE_DOWN && file.Status == ftsWaitFor;
}

bool IsAcceptableFile(const TIMFile& file) {
  return file.LineType == 1 || file.LineType == TIMFile::kOfflineLineType;
}

// Keeps InDialog set for the life of a dialog, the close check after it.
class TDialogScope {
 public:
  explicit TDialogScope(bool& flag) : m_flag(flag) { m_flag = true; }
  ~TDialogScope() { m_flag = false; }
  TDialogScope(const TDialogScope&) = delete;
  TDialogScope& operator=(const TDialogScope&) = delete;

 private:
  bool& m_flag;
};

}  // namespace

TIMFileTransFrame::TIMFileTransFrame(QWidget* owner, TQuarvPersistent* chatObject)
    : TBaseIMChatFrame(owner, chatObject) {
  auto* layout = new QVBoxLayout(pnlFrameClient);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  m_listBox = new TFileTransListBox(pnlFrameClient);
  m_listBox->setFrameShape(QFrame::NoFrame);
  layout->addWidget(m_listBox, 1);
  connect(m_listBox, &TFileTransListBox::FileTransBtnClick, this, &TIMFileTransFrame::FileTransBtnClick);
  connect(m_listBox, &TBaseDrawListBox::RowActivated, this, [this](int row) {
    if (row < 0 || row >= m_listBox->Files().GetCount()) return;
    TIMFile* file = m_listBox->Files().GetItem(row);
    if (IsWaitingFileDownload(*file) && IsAcceptableFile(*file))
      m_listBox->ClickLink(file, TFileTransBtnType::ftbtAccept);
  });

  tbFileTrans = new QToolBar(pnlFrameClient);
  tbFileTrans->setObjectName(QStringLiteral("tbFileTrans"));
  tbFileTrans->setToolButtonStyle(Qt::ToolButtonTextOnly);
  acAcceptAll = tbFileTrans->addAction(QString());
  acAcceptAll->setObjectName(QStringLiteral("acAcceptAll"));
  acSaveAsAll = tbFileTrans->addAction(QString());
  acSaveAsAll->setObjectName(QStringLiteral("acSaveAsAll"));
  acRefuseAll = tbFileTrans->addAction(QString());
  acRefuseAll->setObjectName(QStringLiteral("acRefuseAll"));
  for (QAction* action : {acAcceptAll, acSaveAsAll, acRefuseAll}) {
    if (QWidget* button = tbFileTrans->widgetForAction(action)) {
      button->setMinimumWidth(kToolButtonWidth);
      button->setFocusPolicy(Qt::TabFocus);
    }
  }
  connect(acAcceptAll, &QAction::triggered, this, &TIMFileTransFrame::AcceptAll);
  connect(acSaveAsAll, &QAction::triggered, this, &TIMFileTransFrame::SaveAsAll);
  connect(acRefuseAll, &QAction::triggered, this, &TIMFileTransFrame::RefuseAll);
  layout->addWidget(tbFileTrans);
  setTabOrder(m_listBox, tbFileTrans);

  TQMsgMonitor& bus = WindowCtx().Bus();
  bus.AddListener(this, &TIMFileTransFrame::OnInvite);
  bus.AddListener(this, &TIMFileTransFrame::OnBegin);
  bus.AddListener(this, &TIMFileTransFrame::OnProgress);
  bus.AddListener(this, &TIMFileTransFrame::OnEnd);
  bus.AddListener(this, &TIMFileTransFrame::OnCanceled);
  bus.AddListener(this, &TIMFileTransFrame::OnFailure);
  bus.AddListener(this, &TIMFileTransFrame::OnRefused);
  bus.AddListener(this, &TIMFileTransFrame::OnServerDisconnected);
  SetSkinned(true);
  UpdateActions();
}

TIMFileTransFrame::~TIMFileTransFrame() { WindowCtx().Bus().RemoveListener(this); }

void TIMFileTransFrame::Translate() {
  acAcceptAll->setText(QStringLiteral("全接收"));
  acSaveAsAll->setText(QStringLiteral("全另存为"));
  acRefuseAll->setText(QStringLiteral("全拒绝"));
  tbFileTrans->setAccessibleName(QStringLiteral("全部文件"));
  m_listBox->setAccessibleName(QStringLiteral("文件列表"));
  TBaseIMChatFrame::Translate();
  m_listBox->viewport()->update();
}

TUser* TIMFileTransFrame::Peer() const { return dynamic_cast<TUser*>(ChatObject()); }

QString TIMFileTransFrame::DefSavePath() const {
  const TMyConfig* config = CurrentMyConfig();
  return config != nullptr ? config->FileTransInfo().DefSavePath : QString();
}

QString TIMFileTransFrame::SavePathFor(const QString& folder, const QString& offeredName,
                                       const QString& fileId) {
  std::optional<std::string> safe = palvo::util::SafeLocalFileName(offeredName.toStdString());
  if (!safe) safe = palvo::util::SafeLocalFileName(fileId.toStdString());
  const QString name = safe ? QString::fromStdString(*safe) : kFallbackName;
  return TPalvofn::GetUniqueFileName(folder, name);
}

TIMFile* TIMFileTransFrame::SendFile(const QString& fileName, int lineType) {
  TUser* peer = Peer();
  if (peer == nullptr) return nullptr;
  auto file = std::make_unique<TIMFile>();
  file->TransType = FILETRANSTYPE_UP;
  file->Status = ftsWaitFor;
  file->FileName = fileName;
  file->FileSize = TQuarvFilefn::GetFileSize(fileName);
  file->BytesTransed = 0;
  file->FileID = TQuarvStrfn::NewGuidNoBraces();
  file->LineType = lineType;
  TIMFile* added = m_listBox->AddFile(std::move(file));
  TFadexFile offer;
  offer.id = added->FileID;
  offer.name = fileName;
  WindowCtx().CmdSenders().FileTrans().InviteImFile(offer, peer->GetUserID(), lineType);
  UpdateActions();
  return added;
}

bool TIMFileTransFrame::IsSendingFile(const QString& fileName) const {
  return m_listBox->Files().IndexOfFileName(fileName, FILETRANSTYPE_UP) >= 0;
}

void TIMFileTransFrame::AddIncomingFile(const TFileTransIMFileInviteMsg& msg) {
  // One row per offer: a repeated offer of the same id changes nothing.
  if (m_listBox->Files().FindByFileID(msg.FileID) != nullptr) return;
  auto file = std::make_unique<TIMFile>();
  file->FileName = msg.FileName;
  file->FileSize = msg.FileBytes;
  file->TransType = FILETRANSTYPE_DOWN;
  file->Status = ftsWaitFor;
  file->FileID = msg.FileID;
  file->DownloadURL = msg.DownloadURL;
  file->BytesTransed = 0;
  file->LineType = msg.LineType;
  m_listBox->AddFile(std::move(file));
  UpdateActions();
  if (GuiServices().IsPerformanceTest && GuiServices().IsPerformanceTest()) AcceptAll();
}

void TIMFileTransFrame::UpdateActions() {
  const bool waiting = m_listBox->Files().GetWaitingDownloadCount() > 0;
  for (QAction* action : {acAcceptAll, acSaveAsAll, acRefuseAll}) action->setEnabled(waiting);
  tbFileTrans->setVisible(waiting);
}

void TIMFileTransFrame::CloseFileReminder(const QString& fileId) {
  if (TUser* peer = Peer()) MsgReminderMgr().RemoveFileReminders(peer, fileId);
  TFileTransReminderForm::CloseFor(fileId);
}

void TIMFileTransFrame::StartDownload(TIMFile& file, const QString& savePath) {
  CloseFileReminder(file.FileID);
  file.SaveFileName = savePath;
  TFileTransCmdSender& sender = WindowCtx().CmdSenders().FileTrans();
  if (file.LineType == TIMFile::kOfflineLineType) {
    sender.DownloadFile(file.DownloadURL, file.FileID, savePath, 1);
  } else {
    sender.AcceptImFile(file.FileID, savePath);
  }
  file.FileName = savePath;
  file.Status = ftsDownloading;
  m_listBox->viewport()->update();
  UpdateActions();
}

void TIMFileTransFrame::AcceptAllTo(const QString& folder) {
  TIMFileList& files = m_listBox->Files();
  for (int i = 0; i < files.GetCount(); ++i) {
    TIMFile& file = *files.GetItem(i);
    if (!IsWaitingFileDownload(file) || !IsAcceptableFile(file)) continue;
    StartDownload(file, SavePathFor(folder, file.FileName, file.FileID));
  }
}

void TIMFileTransFrame::AcceptAll() {
  const QString folder = DefSavePath();
  if (!TPalvofn::IsFolderWritable(folder)) {
    SkinObject().ShowInfo(this, ResDefSavePathInvalid.Text());
    return;
  }
  AcceptAllTo(folder);
}

void TIMFileTransFrame::SaveAsAll() {
  const QPointer<TIMFileTransFrame> alive(this);
  {
    TDialogScope scope(m_inDialog);
    TQuarvPathDialog browse;
    browse.Caption = AppStr().BrowseForFolder;
    browse.Path = DefSavePath();
    if (browse.Execute(this) && alive) {
      if (TPalvofn::IsFolderWritable(browse.Path)) {
        AcceptAllTo(browse.Path);
      } else {
        SkinObject().ShowInfo(this, WideFormat(AppStr().PathInvalidOrReadOnlyFmt, browse.Path));
      }
    }
    if (!alive) return;
  }
  if (m_listBox->RowCount() == 0) PostFileDelete();
}

void TIMFileTransFrame::AcceptFile(const QString& fileId, const QString& saveFileName) {
  TIMFile* file = m_listBox->Files().FindByFileID(fileId);
  if (file == nullptr || !IsWaitingFileDownload(*file) || !IsAcceptableFile(*file)) return;
  // Save as onto an existing file replaces it: the user chose so.
  if (QFileInfo::exists(saveFileName)) QFile::remove(saveFileName);
  StartDownload(*file, saveFileName);
}

void TIMFileTransFrame::RefuseOne(TIMFile& file) {
  const QString fileId = file.FileID;
  CloseFileReminder(fileId);
  WindowCtx().CmdSenders().FileTrans().RefuseImFile(fileId);
  Q_EMIT FileTransIMFileRefused(&file, true);
  RemoveRow(fileId);
}

void TIMFileTransFrame::RefuseFile(const QString& fileId) {
  TIMFile* file = m_listBox->Files().FindByFileID(fileId);
  if (file != nullptr && IsWaitingFileDownload(*file)) RefuseOne(*file);
}

void TIMFileTransFrame::RefuseAll() {
  TIMFileList& files = m_listBox->Files();
  for (int i = files.GetCount() - 1; i >= 0; --i) {
    if (i < files.GetCount() && IsWaitingFileDownload(*files.GetItem(i))) RefuseOne(*files.GetItem(i));
  }
}

void TIMFileTransFrame::CancelFile(const QString& fileId, bool closeCheck, bool selfOp, bool fireEvent) {
  TIMFile* file = m_listBox->Files().FindByFileID(fileId);
  if (file == nullptr) return;
  CloseFileReminder(fileId);
  TFileTransCmdSender& sender = WindowCtx().CmdSenders().FileTrans();
  const bool waiting = file->Status == ftsWaitFor;
  if (file->TransType == FILETRANSTYPE_UP) {
    if (waiting) {
      sender.CancelImFile(fileId);
    } else {
      sender.CloseImSendFile(fileId);
    }
  } else if (waiting) {
    sender.RefuseImFile(fileId);
  } else {
    sender.CloseImRecvFile(fileId);
  }
  if (fireEvent) Q_EMIT FileTransCanceled(file, selfOp);
  RemoveRow(fileId, closeCheck);
}

void TIMFileTransFrame::CancelAll(bool selfOp) {
  TIMFileList& files = m_listBox->Files();
  for (int i = files.GetCount() - 1; i >= 0; --i) {
    if (i < files.GetCount()) CancelFile(files.GetItem(i)->FileID, true, selfOp, true);
  }
}

void TIMFileTransFrame::CancelOnlineFiles(bool selfOp) {
  TIMFileList& files = m_listBox->Files();
  for (int i = files.GetCount() - 1; i >= 0; --i) {
    if (i < files.GetCount() && files.GetItem(i)->LineType == 1)
      CancelFile(files.GetItem(i)->FileID, true, selfOp, true);
  }
}

bool TIMFileTransFrame::CloseFrame(bool silent, bool byUser, TIMChatCloseReason) {
  if (!silent && m_listBox->RowCount() > 0 && !SkinObject().Confirm(this, ResConfirmCloseFrame.Text()))
    return false;
  CancelAll(byUser);
  return true;
}

void TIMFileTransFrame::FileTransBtnClick(TIMFile* file, TFileTransBtnType type) {
  if (file == nullptr) return;
  const QString fileId = file->FileID;
  CloseFileReminder(fileId);
  switch (type) {
    case TFileTransBtnType::ftbtAccept:
      AcceptFile(fileId, SavePathFor(DefSavePath(), file->FileName, fileId));
      break;
    case TFileTransBtnType::ftbtSaveAs: {
      const QPointer<TIMFileTransFrame> alive(this);
      {
        TDialogScope scope(m_inDialog);
        TQuarvSaveDialog dialog;
        const std::optional<std::string> safe = palvo::util::SafeLocalFileName(file->FileName.toStdString());
        TPalvofn::SetupFileDialog(dialog, safe ? QString::fromStdString(*safe) : kFallbackName);
        dialog.InitialDir = DefSavePath();
        const bool chosen = dialog.Execute(this);
        if (!alive) return;
        // The file may have ended or been cancelled while the dialog was open.
        if (chosen && m_listBox->Files().FindByFileID(fileId) != nullptr) AcceptFile(fileId, dialog.FileName);
      }
      if (m_listBox->RowCount() == 0) PostFileDelete();
      break;
    }
    case TFileTransBtnType::ftbtRefuse:
      RefuseFile(fileId);
      break;
    case TFileTransBtnType::ftbtCancel:
      CancelFile(fileId, true, true, true);
      break;
    case TFileTransBtnType::ftbtSendOffline: {
      const QString path = file->FileName;
      CancelFile(fileId, false, true, false);
      SendFile(path, TIMFile::kOfflineLineType);
      break;
    }
    case TFileTransBtnType::ftbtNone:
      break;
  }
}

void TIMFileTransFrame::RemoveRow(const QString& fileId, bool closeCheck) {
  m_listBox->RemoveFile(fileId);
  UpdateActions();
  if (closeCheck && !m_inDialog) PostFileDelete();
}

void TIMFileTransFrame::PostFileDelete() { PostWindowMessage(this, kWmFileDelete); }

bool TIMFileTransFrame::event(QEvent* event) {
  if (const TWindowMessageEvent* message = TWindowMessageEvent::From(event);
      message != nullptr && message->Message() == kWmFileDelete) {
    Q_EMIT FileDelete();
    return true;
  }
  return TBaseIMChatFrame::event(event);
}

// ---- the file bus messages ----

void TIMFileTransFrame::OnInvite(TFileTransIMFileInviteMsg& msg) {
  const TUser* peer = Peer();
  if (peer != nullptr && msg.FromUserID == peer->GetUserID()) AddIncomingFile(msg);
}

void TIMFileTransFrame::OnBegin(TFileTransBeginMsg& msg) {
  TIMFile* file = m_listBox->Files().FindByFileID(msg.FileID);
  if (file == nullptr) return;
  // 0 stands for "not begun", so a begin at tick 0 counts from 1.
  file->BeginTime = std::max<int64_t>(WindowCtx().TickMs(), 1);
  file->Status = file->TransType == FILETRANSTYPE_UP ? ftsUploading : ftsDownloading;
  m_listBox->viewport()->update();
  UpdateActions();
}

void TIMFileTransFrame::OnProgress(TFileTransProgressMsg& msg) {
  TIMFile* file = m_listBox->Files().FindByFileID(msg.FileID);
  if (file == nullptr) return;
  file->BytesTransed = msg.BytesTransed;
  m_listBox->viewport()->update();
}

void TIMFileTransFrame::OnEnd(TFileTransEndMsg& msg) {
  TIMFile* file = m_listBox->Files().FindByFileID(msg.FileID);
  if (file == nullptr) return;
  file->FileSize = msg.FileSize;
  Q_EMIT FileTransEnded(file);
  RemoveRow(msg.FileID);
}

void TIMFileTransFrame::OnCanceled(TFileTransCanceledMsg& msg) {
  TIMFile* file = m_listBox->Files().FindByFileID(msg.FileID);
  if (file == nullptr) return;
  CloseFileReminder(msg.FileID);
  Q_EMIT FileTransCanceled(file, false);
  RemoveRow(msg.FileID);
}

void TIMFileTransFrame::OnFailure(TFileTransFailureMsg& msg) {
  TIMFile* file = m_listBox->Files().FindByFileID(msg.FileID);
  if (file == nullptr) return;
  Q_EMIT FileTransTransFailure(file, msg.ErrorCode);
  RemoveRow(msg.FileID);
}

void TIMFileTransFrame::OnRefused(TFileTransIMFileRefusedMsg& msg) {
  TIMFile* file = m_listBox->Files().FindByFileID(msg.FileID);
  if (file == nullptr) return;
  Q_EMIT FileTransIMFileRefused(file, false);
  RemoveRow(msg.FileID);
}

void TIMFileTransFrame::OnServerDisconnected(TImServerDisconnectedMsg&) {
  CloseFrame(true, false, TIMChatCloseReason::csrMeDisconnect);
}

}  // namespace quarv
