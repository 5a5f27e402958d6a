// The chat window's file sending: files chosen in the dialog, pasted or
// dropped go through one check into the file panel (made when the first
// file or offer comes), at most ten at a time; the panel's ends become
// notices in the view and the history, and an offline file I downloaded is
// answered with a receipt to its sender.

#include <QAction>
#include <QCoreApplication>
#include <QFileInfo>

#include "quarv/ChatData.h"
#include "quarv/ChatItemList.h"
#include "quarv/ChatItems.h"
#include "quarv/ChatMessageInfo.h"
#include "quarv/ChatRecvView.h"
#include "quarv/ChatSendEditor.h"
#include "quarv/FileTransListBox.h"
#include "quarv/FileTransMsgs.h"
#include "quarv/FormOpeners.h"
#include "quarv/GuiServices.h"
#include "quarv/HistoriesTable.h"
#include "quarv/IMFile.h"
#include "quarv/IMFileTransFram.h"
#include "quarv/IMPrivateChatFrm.h"
#include "quarv/IconsForm.h"
#include "quarv/MyConfig.h"
#include "quarv/PalvoConsts.h"
#include "quarv/PalvoFormfn.h"
#include "quarv/PubGroup.h"
#include "quarv/QuarvOpenDialog.h"
#include "quarv/QuarvSystem.h"
#include "quarv/QuarvWinfn.h"
#include "quarv/SystemImageList.h"
#include "quarv/User.h"
#include "quarv/UserDB.h"
#include "quarv/UserList.h"
#include "quarv/WindowContext.h"

namespace quarv {

namespace {

// Phone clients take files only offline.
bool IsPhoneClient(const TUser& user) { return user.UEType() == 2 || user.UEType() == 3; }

// Keeps the order and drops folders and paths that no longer exist, so a paste or drop without
// real files comes out empty and callers can stop there.
QStringList ExistingFiles(const QStringList& fileNames) {
  QStringList existing;
  for (const QString& name : fileNames)
    if (QFileInfo(name).isFile()) existing << name;
  return existing;
}

// The dialogs open where the last choice was made.
QString& LastFileFolder() {
  // One folder for all chat windows, kept until the program ends and empty until the first choice.
  // It is returned by reference so that ChooseFilesToSend can assign to it.
  static QString folder;
  return folder;
}

}  // namespace

// ---- creation ----

void TIMPrivateChatForm::CreateFileSending() {
  // The two actions differ only in the line type. SendFiles treats 1 as the online way and may
  // still turn it into the offline one.
  connect(acBigSendFile, &QAction::triggered, this, [this] { ChooseFilesToSend(1); });
  connect(acFileSendOfflineFile, &QAction::triggered, this,
          [this] { ChooseFilesToSend(TIMFile::kOfflineLineType); });
  connect(m_sendEditor, &TChatSendEditor::PasteFiles, this,
          [this](const QStringList& files) { PasteFiles(files); });
  connect(m_sendEditor, &TChatSendEditor::FilesDropped, this,
          [this](const QStringList& files) { DropFiles(files); });
  WindowCtx().Bus().AddListener<TFileTransIMFileInviteMsg>(this, &TIMPrivateChatForm::OnFileInvite);
  // An offer can arrive from the bus or be handed in through the form's event handlers. Both ways
  // end in OnFileInvite, which has to cope with getting the same offer twice.
  SetEventHandler(TFileTransIMFileInviteMsg::StaticClassInfo(), [this](TQMsg& event) {
    if (auto* offer = dynamic_cast<TFileTransIMFileInviteMsg*>(&event)) OnFileInvite(*offer);
  });
}

TIMFileTransFrame* TIMPrivateChatForm::FileTransFrame() const { return m_fileTransFrame; }

TIMFileTransFrame* TIMPrivateChatForm::EnsureFileTransFrame() {
  // The panel is made at the first need and its signals are connected before the caller can add a
  // file, so no outcome is missed. After FileDeleted has cleared the pointer, the next call builds
  // a new one.
  if (m_fileTransFrame == nullptr) {
    m_fileTransFrame =
        CreateFrame<TIMFileTransFrame>(pnlFrames, dynamic_cast<TQuarvPersistent*>(m_chatObject));
    AddSideFrame(m_fileTransFrame);
    connect(m_fileTransFrame, &TIMFileTransFrame::FileTransCanceled, this, &TIMPrivateChatForm::FileCanceled);
    connect(m_fileTransFrame, &TIMFileTransFrame::FileTransIMFileRefused, this,
            &TIMPrivateChatForm::FileRefused);
    connect(m_fileTransFrame, &TIMFileTransFrame::FileTransEnded, this, &TIMPrivateChatForm::FileEnded);
    connect(m_fileTransFrame, &TIMFileTransFrame::FileTransTransFailure, this,
            &TIMPrivateChatForm::FileFailed);
    connect(m_fileTransFrame, &TIMFileTransFrame::FileDelete, this, &TIMPrivateChatForm::FileDeleted);
    ShowTab(ResFileTransTab.Text(), m_fileTransFrame, true);
    ArrangeSidePanel(false);
  }
  // Runs on every call, so asking for the panel also brings up its tab. Use FileTransFrame() to
  // look at it without that effect.
  ShowTab(ResFileTransTab.Text(), m_fileTransFrame, true);
  return m_fileTransFrame;
}

// ---- sending ----

bool TIMPrivateChatForm::CheckSendFile(const QString& fileName, QString& prompt) {
  // There are three outcomes: true to go on, false with a prompt to show, and false with an empty
  // prompt for a path that is neither folder nor file, which is skipped silently. Clearing first
  // keeps an old text from being shown for the wrong file.
  prompt.clear();
  const QFileInfo info(fileName);
  if (info.isDir()) {
    prompt = WideFormat(AppStr().CannotSendFolderFmt, fileName);
    return false;
  }
  if (!info.isFile()) return false;
  if (info.size() == 0) {
    prompt = WideFormat(AppStr().CannotSendEmptyFileFmt, info.fileName());
    return false;
  }
  return true;
}

void TIMPrivateChatForm::SendFiles(const QStringList& fileNames, int lineType) {
  if (!TPalvoFormfn::CheckOnline(this)) return;
  TUser* user = PeerUser();
  if (user == nullptr || m_destroying) return;
  // The change is made before the loop, so it holds for all the files, and the online hint at the
  // end is then not shown either.
  if (lineType == 1 && IsPhoneClient(*user)) lineType = TIMFile::kOfflineLineType;
  bool handed = false;
  for (const QString& fileName : fileNames) {
    QString prompt;
    // A file that fails the check costs only itself; the loop goes on with the next. The panel is
    // asked for after the check, so a batch of unusable files does not create it.
    if (!CheckSendFile(fileName, prompt)) {
      if (!prompt.isEmpty()) ShowPrompt(prompt);
      continue;
    }
    TIMFileTransFrame* frame = EnsureFileTransFrame();
    // A full panel ends the whole batch, not just this file. With 8 rows and 4 new files, two go
    // in, the third brings the prompt and the fourth is not looked at. The two accepted files
    // stay, but the return also skips the online hint.
    if (frame->ListBox()->RowCount() >= kMaxSendFiles) {
      ShowPrompt(WideFormat(AppStr().FileTransMaxCountFmt, kMaxSendFiles));
      return;
    }
    if (frame->IsSendingFile(fileName)) {
      ShowPrompt(WideFormat(ImStr().UnableSendSameFile, fileName));
      continue;
    }
    // A file the panel did not take is not counted, so the online hint appears only if at least
    // one was handed over.
    if (frame->SendFile(fileName, lineType) == nullptr) continue;
    handed = true;
    AddRecentNotice(acBigSendFile->toolTip(), WindowCtx().MyUserID(), m_toUserId);
  }
  if (handed && lineType == 1) ShowPrompt(ResOnlineSendFileInfo.Text());
}

void TIMPrivateChatForm::ChooseFilesToSend(int lineType) {
  if (m_groupType != gtNone) return;
  TQuarvOpenDialog dialog;
  dialog.InitialDir = LastFileFolder();
  dialog.FileName.clear();
  dialog.AllowMultiSelect = true;
  // The dialog and processEvents both run events, during which this window may be closed and
  // deleted. The guarded pointer is tested after each, before any member is touched.
  const QPointer<TIMPrivateChatForm> alive(this);
  if (!dialog.Execute(this) || !alive) return;
  QStringList chosen = dialog.Files;
  // Falls back on the single name when the dialog returns no list.
  if (chosen.isEmpty() && !dialog.FileName.isEmpty()) chosen << dialog.FileName;
  if (chosen.isEmpty()) return;
  // Only the first file's folder is remembered, and a cancelled dialog leaves the old folder in
  // place.
  LastFileFolder() = QFileInfo(chosen.constFirst()).absolutePath();
  QCoreApplication::processEvents();
  if (!alive) return;
  SendFiles(chosen, lineType);
}

void TIMPrivateChatForm::PasteFiles(const QStringList& fileNames) {
  const QStringList existing = ExistingFiles(fileNames);
  if (existing.isEmpty() || m_destroying) return;
  // With a single peer the files go into this window's own panel after a confirmation, by the
  // online way unless SendFiles changes it.
  if (TUser* user = PeerUser()) {
    if (TQuarvWinfn::MessageBox(
            this, WideFormat(ImStr().ConfirmSendClipboardFilesToUserFmt, user->GetDisplayName()),
            mbYesNo | mbIconQuestion, ResPromptCaption.Text()) == idYes)
      SendFiles(existing, 1);
    return;
  }
  // Of the groups only a department goes further. Its members are collected and the files passed
  // to the group sending window, since the file panel here serves one peer.
  auto* group = dynamic_cast<TPubGroup*>(m_chatObject);
  if (group == nullptr) return;
  if (TQuarvWinfn::MessageBox(this, WideFormat(ImStr().ConfirmSendClipboardFilesToPubGroupFmt, group->Name),
                              mbYesNo | mbIconQuestion, ResPromptCaption.Text()) != idYes)
    return;
  TRefUserList members;
  group->CollectUsers(members, false);
  if (members.GetCount() == 0) return;
  QList<TUser*> users;
  for (int i = 0; i < members.GetCount(); ++i) users << members.GetItem(i);
  if (const auto& show = FormOpenersIn(GuiServices()).ShowSendGroupFile)
    show(gtPubGroup, group->Name, group->ID, existing, users);
}

void TIMPrivateChatForm::DropFiles(const QStringList& fileNames) {
  if (m_groupType != gtNone) return;
  QStringList files;
  // The editor's own record of the drop is preferred; the names carried by the signal are used,
  // after a check that they exist, only if it has none.
  if (!m_sendEditor->GetDroppedFiles(files)) files = ExistingFiles(fileNames);
  if (!files.isEmpty()) SendFiles(files, 1);
}

// ---- offers ----

void TIMPrivateChatForm::OnFileInvite(TFileTransIMFileInviteMsg& msg) {
  // The bus delivers offers meant for all windows, so only one from this window's peer is
  // accepted, and none in a group chat.
  if (m_destroying || m_groupType != gtNone || msg.FromUserID != m_toUserId) return;
  // Handed over by the main window and heard on the bus: the panel takes it once.
  if (m_fileTransFrame != nullptr && m_fileTransFrame->ListBox()->Files().FindByFileID(msg.FileID) != nullptr)
    return;
  AddRecentNotice(acBigSendFile->toolTip(), m_toUserId, WindowCtx().MyUserID());
  // Without a panel the new one is given the offer by hand, and the sound plays only in this case.
  // The order matters, because EnsureFileTransFrame sets the pointer that is tested here.
  if (m_fileTransFrame == nullptr) {
    PlayMessageSound();
    EnsureFileTransFrame()->AddIncomingFile(msg);
  }
  EnsureFileTransFrame();
  const TMyConfig* config = CurrentMyConfig();
  // The window comes forward on its own only if the user's settings say so; with no settings
  // loaded it stays as it is.
  if (config != nullptr && config->IMChatFormInfo().AutoShowForm) ShowChat();
}

// ---- the panel's events ----

void TIMPrivateChatForm::AddNotice(TChatData& chatData, bool isMe) {
  TChatMessageInfo info;
  // The info only points at the caller's data, so that data must live until AddMessage returns.
  info.ChatData = &chatData;
  info.Time = WindowCtx().ServerNow();
  info.IsMe = isMe;
  info.FormatNow = true;
  m_recvView->AddMessage(info, 0, true, true);
  // From here on the view holds something other than loaded history.
  m_viewHoldsHistoryOnly = false;
}

void TIMPrivateChatForm::StoreNotice(const TChatData& chatData, bool fromPeer) {
  WindowContext& app = WindowCtx();
  const int64_t me = app.MyUserID();
  if (TUserDB* db = app.MyUserDB())
    db->HistoriesTable().Insert(m_groupType, chatData, app.GetServerTimeUtc(), 0, fromPeer ? me : m_toUserId,
                                fromPeer ? m_toUserId : me, m_toUserId, m_groupId);
}

void TIMPrivateChatForm::FileCanceled(TIMFile* file, bool byMe) {
  if (file == nullptr || m_destroying) return;
  const TUser* user = PeerUser();
  TChatData chatData;
  file->AppendCanceledNotice(chatData, byMe, user != nullptr && user->IMUserInfo().GetStatus() == usOffline);
  // A cancelled transfer is shown in the view but not written to the history; the same goes for a
  // failed one. Finished and refused files are stored.
  AddNotice(chatData, true);
}

void TIMPrivateChatForm::FileFailed(TIMFile* file, int errorCode) {
  if (file == nullptr || m_destroying) return;
  TChatData chatData;
  file->AppendErrorNotice(chatData, errorCode);
  AddNotice(chatData, true);
}

void TIMPrivateChatForm::FileEnded(TIMFile* file) {
  if (file == nullptr || m_destroying) return;
  // The receipt is asked for on every ending; SendOfflineFileReceipt itself drops the cases that
  // need none. The 0 stands for a file received, the 1 in FileRefused for one refused.
  SendOfflineFileReceipt(*file, 0);
  TSystemImageList& icons = IconsForm().sil32;
  const QImage icon = icons.GetImage(icons.GetFileIconIndex(file->GetShortName()));
  TChatData chatData;
  file->AppendFinishedNotice(chatData, icon);
  // The direction decides whose message this is, both in the history and in the recent list: a
  // download counts as the peer's, an upload as mine.
  const bool received = file->TransType == FILETRANSTYPE_DOWN;
  StoreNotice(chatData, received);
  RecordRecent(chatData, WindowCtx().GetServerTimeUtc(), isVisible(),
               received ? m_toUserId : WindowCtx().MyUserID());
  AddNotice(chatData, false);
}

void TIMPrivateChatForm::FileRefused(TIMFile* file, bool byMe) {
  if (file == nullptr || m_destroying) return;
  SendOfflineFileReceipt(*file, 1);
  TChatData chatData;
  file->AppendRefusedNotice(chatData, byMe);
  AddNotice(chatData, false);
  StoreNotice(chatData, file->TransType == FILETRANSTYPE_DOWN);
}

void TIMPrivateChatForm::FileDeleted() {
  // The panel stays while it has any row and goes with the last one.
  if (m_fileTransFrame == nullptr || m_fileTransFrame->ListBox()->RowCount() > 0) return;
  TIMFileTransFrame* frame = m_fileTransFrame;
  // The member is cleared before the tab is removed, so whatever runs during the removal sees no
  // panel, and a new file would get a fresh one.
  m_fileTransFrame = nullptr;
  RemoveTab(frame);
  frame->hide();
  // The signal comes from the panel's own handler: it goes once that returned.
  frame->deleteLater();
  ArrangeSidePanel(false);
}

void TIMPrivateChatForm::SendOfflineFileReceipt(const TIMFile& file, int result) {
  // Only an offline file coming to me is answered. Online transfers and my own uploads leave here
  // without sending anything.
  if (file.LineType != TIMFile::kOfflineLineType || file.TransType != FILETRANSTYPE_DOWN) return;
  TChatData chatData;
  auto receipt = std::make_unique<TFileRecvResultChatItem>();
  receipt->FileID = file.FileID;
  receipt->RecvResult = result;
  // The list takes ownership, so receipt is empty after this line and its fields must be set
  // before. The readable text is added to the same data below, so one message carries both the
  // result and the words.
  chatData.ItemList()->Add(std::move(receipt));
  TVclFont font;
  // Without settings the text keeps the font's default values.
  if (const TMyConfig* config = CurrentMyConfig()) config->IMChatFormInfo().DefChatFont().AssignTo(font);
  const QString& format = result == 0 ? ResRecvOfflineFileOkFmt.Text() : ResSendFileRefusedFmt.Text();
  TChatSendEditor::BuildChatData(chatData, WideFormat(format, file.GetShortName()), font);
  chatData.IsAutoReply = true;
  SendChatData(chatData, false, false, true);
}

}  // namespace quarv
