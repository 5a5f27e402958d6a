// The list frame's operations: preconditions and menu, the dialogs and the
// requests they send, the file-box module's answers, the transfer events
// with their deferred boxes, and the upload notice to the company group.

#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QMenu>
#include <QProcess>
#include <QTemporaryDir>
#include <QTemporaryFile>
#include <QTimer>
#include <QTreeView>

#include "FileCabTest.h"
#include "quarv/AllDataList.h"
#include "quarv/ChatData.h"
#include "quarv/ChatItems.h"
#include "quarv/FileCabFileListFram.h"
#include "quarv/FileCabSelectFolderFrm.h"
#include "quarv/FileTransMsgs.h"
#include "quarv/ImMsgs.h"
#include "quarv/InputQueryFrm.h"
#include "quarv/PalvoConsts.h"
#include "quarv/PalvoUtils.h"
#include "quarv/PubGroup.h"

namespace quarv::filecabtest {
namespace {

// Each test builds a list frame over an in-memory cabinet object, feeds it folder contents as if
// the server had sent them, ticks entries and calls the frame's operations. Requests are captured
// as text by Sent, and the answers are then played back as messages on the window's bus, so both
// halves of an operation are checked separately. Dialogs are answered by hooks set up beforehand,
// because the call that opens one does not return until it closes. Boxes that report failures
// appear after the dispatch, so tests look at the box list once before and once after Flush.
constexpr int64_t kOpsMB = 1024 * 1024;
// The group serves both as the cabinet's DestObjectID and as the company joined in SetUp; the
// upload notice is expected to go to this id.
constexpr int64_t kCompanyGroup = 500;

// The frame works on the address of cab, so cab is declared before frame and outlives it. Tests
// may change cab while the frame is open, as the upload notice test does with FileCabType.
class FileCabOps : public FileCabTest {
 protected:
  TFileCabObject cab;
  std::unique_ptr<TFileCabFileListFrame> frame;
  QTemporaryDir files;

  // Fills the cabinet before any frame exists; the frame itself is made later by Open, so a test
  // can still adjust cab first.
  void SetUp() override {
    FileCabTest::SetUp();
    cab.FileCabID = kCabID;
    cab.FileCabType = static_cast<int>(TFileCabKind::fckCompany);
    cab.DestObjectID = kCompanyGroup;
    cab.Capacity = 100 * kOpsMB;
    // Leaves 100 - 60 = 40 MB free. The upload test depends on this margin: a 15 MB file fits, a
    // 41 MB file does not.
    cab.UsedSpace = 60 * kOpsMB;
    JoinCompany(kCompanyGroup);
  }

  // Deletes input boxes still open, one per turn, until FindForm finds none. The loop ends because
  // a deleted form is no longer found.
  void TearDown() override {
    while (auto* form = TQuarvVclfn::FindForm<TInputQueryForm>()) delete form;
    // The frame goes while the base fixture's services and bus still stand, since it is attached
    // to them.
    frame.reset();
    FileCabTest::TearDown();
  }

  // The frame with my folder Docs, bob's folder Shared, my file report.doc
  // and bob's slides.pptx.
  TFileCabFileListFrame& Open() {
    // A second call would replace the first frame, and pointers to its folders and files would
    // then dangle.
    frame.reset(CreateFrame<TFileCabFileListFrame>(nullptr, false, QStringLiteral("企业文件柜"), &cab));
    frame->resize(760, 360);
    frame->show();
    // Entries without a user id count as mine, the others carry bob's. The 3 MB of report.doc come
    // back as 3145728 in the delete requests.
    SendContent(kCabID, 0, {{1, QStringLiteral("Docs")}, {4, QStringLiteral("Shared"), kBobId}},
                {{QStringLiteral("mine"), QStringLiteral("report.doc"), 3 * kOpsMB},
                 {QStringLiteral("bobs"), QStringLiteral("slides.pptx"), 12 * kOpsMB, kBobId}});
    return *frame;
  }

  // Looks only in the folder being shown, with an exact, case-sensitive comparison, and returns
  // null if no entry matches. After OpenFolder the same name may therefore give another entry or
  // none.
  TFileCabItem* Named(const QString& name) {
    for (int i = 0; i < frame->CurrentFolder->ChildList.GetCount(); ++i)
      if (frame->CurrentFolder->ChildList.GetItem(i)->Name == name)
        return frame->CurrentFolder->ChildList.GetItem(i);
    return nullptr;
  }
  // The cast is unchecked, so the name must belong to a file and not to a folder; null passes
  // through. An upload in progress is listed under its full local path, so it is looked up by that
  // path.
  TFileCabFile* File(const QString& name) { return static_cast<TFileCabFile*>(Named(name)); }

  // Unticks everything, then ticks files by id. The ids must exist in the current folder because
  // the result of FindFile is used without a null check; folders cannot be ticked this way.
  void CheckIds(std::initializer_list<const char*> ids) {
    frame->CurrentFolder->ChildList.CheckOnly(nullptr);
    for (const char* id : ids)
      frame->CurrentFolder->ChildList.FindFile(QString::fromUtf8(id))->Checked = true;
  }

  // Ticks files and folders by name after clearing the old ticks. Every name must be present in
  // the current folder, and an empty list just clears.
  void CheckOnly(std::initializer_list<const char*> names) {
    frame->CurrentFolder->ChildList.CheckOnly(nullptr);
    for (const char* name : names) Named(QString::fromUtf8(name))->Checked = true;
  }

  // The cabinet requests an action made.
  QStringList Sent(const std::function<void()>& action) {
    // Runs the action and returns the matching requests in the order sent, written as
    // Name(arg|arg). An empty result means that none of the listed requests went out; others are
    // not reported. FileBoxEnumFiles is listed too, so asking for a folder's content shows up as
    // well.
    return appcoretest::RequestTexts(
        Recorder(), action,
        {"FileBoxCreateFolder", "FileBoxUploadFile", "FileBoxDeleteFile", "FileBoxDeleteFolder",
         "FileBoxRenameFile", "FileBoxRenameFolder", "FileBoxMoveFile", "FileBoxMoveFolder",
         "FileTransDownloadFile", "FileTransCloseSendFile", "FileTransCloseRecvFile",
         "FileTransPauseUploadFile", "FileTransResumeUploadFile", "FileTransPauseDownloadFile",
         "FileTransResumeDownloadFile", "ChatSendTextMessage", "FileBoxEnumFiles"});
  }

  // The input box's answer; the text it opened with is kept.
  void AnswerInput(const QString& text, QString* shown = nullptr) {
    // Must be called before the action that opens the box, as that action blocks in the box's
    // modal loop. The text is copied into the step, but shown is a bare pointer and must stay
    // valid until the box has closed.
    WhenOpen<TInputQueryForm>([text, shown](TInputQueryForm& box) {
      if (shown != nullptr) *shown = box.edtValue->text();
      box.edtValue->setText(text);
      box.btnOkClick();
    });
  }

  // Sets the length with resize instead of writing data, which is enough where only the size
  // matters. The full path is returned, and the frame uses it as the name of the waiting upload.
  QString LocalFile(const QString& name, int64_t size) {
    const QString path = files.filePath(name);
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.resize(size);
    return path;
  }

  // Answers the next file dialogs: the open dialog with the files, the
  // save dialog and the folder picker with the path.
  void AnswerFiles(const QStringList& chosen) {
    // The answer stays installed for later dialogs until it is replaced. The list must not be
    // empty, since its first element is read, and several files must share one directory.
    dialogAnswer = [chosen](QDialog& dialog) {
      auto* files = qobject_cast<QFileDialog*>(&dialog);
      if (files == nullptr) return static_cast<int>(QDialog::Rejected);
      if (chosen.size() == 1) {
        files->selectFile(chosen.front());
      } else {
        // selectFile takes a single string, so several files are passed the way they are typed
        // into the name field: "a.bin" "b.bin". These are base names, hence the directory is set
        // first.
        files->setDirectory(QFileInfo(chosen.front()).path());
        QStringList quoted;
        for (const QString& f : chosen)
          quoted << QLatin1Char('"') + QFileInfo(f).fileName() + QLatin1Char('"');
        files->selectFile(quoted.join(QLatin1Char(' ')));
      }
      return static_cast<int>(QDialog::Accepted);
    };
  }

  // Runs the handlers that were queued during a dispatch, such as the ones that show failure
  // boxes.
  static void Flush() { QCoreApplication::processEvents(); }

  // Delivers the disconnect message with empty parameters and waits until it has been handled, so
  // the next check already sees the offline state.
  void GoOffline() {
    InjectAndWait<TImServerDisconnectedMsg>(hubrix::msg::kOnImDisconnected, ParamXml().ToString());
  }
};

// Changes owner and state directly on one file and asks the four Can methods again for each
// combination, which works because they read the entry at the time of the call.
TEST_F(FileCabOps, PreconditionsFollowTheCheckedEntriesTheirOwnersAndStates) {
  Open();
  using S = TFileCabTransState;
  struct Case {
    const char* what;
    bool mine;
    S state;
    bool del, rename, move, download;
  };
  // The four results are delete, rename, move and download. Delete depends on the owner alone,
  // rename and move need my own idle file, and download needs an idle file of either owner. Thus
  // bob's idle file gives false, false, false, true.
  const Case cases[] = {
      {"my idle file", true, S::ftsIdle, true, true, true, true},
      {"bob's idle file", false, S::ftsIdle, false, false, false, true},
      {"my waiting upload", true, S::ftsUploadWaiting, true, false, false, false},
      {"my running upload", true, S::ftsUploading, true, false, false, false},
      {"my paused upload", true, S::ftsUploadPaused, true, false, false, false},
      {"my running download", true, S::ftsDownloading, true, false, false, false},
      {"bob's paused download", false, S::ftsDownloadPaused, false, false, false, false},
  };
  TFileCabFile* file = File(QStringLiteral("report.doc"));
  for (const Case& c : cases) {
    CheckOnly({"report.doc"});
    file->UserID = c.mine ? kMyId : kBobId;
    file->TransState = c.state;
    EXPECT_EQ(frame->CanDelete(), c.del) << c.what;
    EXPECT_EQ(frame->CanRename(), c.rename) << c.what;
    EXPECT_EQ(frame->CanMove(), c.move) << c.what;
    EXPECT_EQ(frame->CanDownload(), c.download) << c.what;
  }
  // Puts the file back to mine and idle, since the mixed selection further down expects it to be
  // deletable.
  file->UserID = kMyId;
  file->TransState = S::ftsIdle;
  // Folders: mine can go, bob's cannot; two entries are no rename.
  CheckOnly({"Docs"});
  EXPECT_TRUE(frame->CanDelete() && frame->CanRename() && frame->CanMove());
  EXPECT_FALSE(frame->CanDownload());
  CheckOnly({"Shared"});
  EXPECT_FALSE(frame->CanDelete() || frame->CanRename() || frame->CanMove());
  // Rename needs exactly one ticked entry, while delete accepts several.
  CheckOnly({"Docs", "report.doc"});
  EXPECT_FALSE(frame->CanRename());
  EXPECT_TRUE(frame->CanDelete());
  // Offline nothing is possible.
  GoOffline();
  // Ticks the file again after the disconnect, so the refusals come from being offline and not
  // from an empty selection.
  CheckOnly({"report.doc"});
  EXPECT_FALSE(frame->CanDelete() || frame->CanRename() || frame->CanMove() || frame->CanDownload());
}

// Replaces the popup with a hook that notes the visible actions. They have to be read while the
// menu runs, because the frame makes hidden actions visible again afterwards.
TEST_F(FileCabOps, TheMenuShowsItsEntriesByTheNumberAndKindOfCheckedEntries) {
  Open();
  // What was visible while the menu ran.
  QStringList visible;
  auto shown = [&] { frame->ShowMenuAt(QPoint(10, 10)); };
  m_services->RunPopupMenu = [&](QMenu* menu, const QPoint&) {
    visible.clear();
    for (QAction* action : menu->actions())
      if (action->isVisible()) visible << action->objectName();
  };
  // With nothing ticked, the entries that act on the folder itself remain: create, the two uploads
  // and check all.
  CheckOnly({});
  shown();
  EXPECT_EQ(visible, (QStringList{QStringLiteral("acCreateFolder"), QStringLiteral("acUploadFile"),
                                  QStringLiteral("acUploadEncryptFile"), QStringLiteral("acCheckAll")}));
  CheckOnly({"report.doc"});
  shown();
  EXPECT_EQ(visible, (QStringList{QStringLiteral("acDelete"), QStringLiteral("acRename"),
                                  QStringLiteral("acMoveToFolder"), QStringLiteral("acDownloadFile"),
                                  QStringLiteral("acCheckAll")}));
  // Two transfers in different states: my running upload brings pause and cancel upload, bob's
  // paused download brings resume and cancel download. Delete is shown as well, so one deletable
  // entry among the ticked ones is enough.
  File(QStringLiteral("report.doc"))->TransState = TFileCabTransState::ftsUploading;
  CheckOnly({"report.doc", "slides.pptx"});
  File(QStringLiteral("slides.pptx"))->TransState = TFileCabTransState::ftsDownloadPaused;
  shown();
  EXPECT_EQ(visible, (QStringList{QStringLiteral("acPauseUpload"), QStringLiteral("acCancelUpload"),
                                  QStringLiteral("acDelete"), QStringLiteral("acResumeDownload"),
                                  QStringLiteral("acCancelDownload"), QStringLiteral("acCheckAll")}));
  // A selected folder checked alone can be opened.
  CheckOnly({"Docs"});
  // Opening needs the row to be selected in addition to the tick. RowOf translates the entry into
  // its row in the view.
  frame->lvFiles->setCurrentIndex(
      frame->lvFiles->model()->index(frame->RowOf(Named(QStringLiteral("Docs"))), 0));
  shown();
  EXPECT_EQ(visible.front(), QStringLiteral("acOpenFolder"));
  // The entries hidden for the menu still take their keys afterwards.
  EXPECT_TRUE(frame->acCreateFolder->isVisible());
}

// Names are compared without case against the siblings, but the folder being renamed is left out
// of the comparison. Otherwise changing Docs to docs would be refused as a duplicate.
TEST_F(FileCabOps, FolderNamesAreCheckedWithoutCaseExceptForTheFolderItself) {
  Open();
  // Folder 1 already has its content when it is opened. Its child with id 3 is also called Docs,
  // so the request must name 3 and not the parent 1.
  SendContent(kCabID, 1, {{2, QStringLiteral("Reports")}, {3, QStringLiteral("Docs")}}, {});
  frame->OpenFolder(frame->RootFolder->FindFolder(1));
  // A new folder whose name exists in another case is refused.
  AnswerInput(QStringLiteral("reports"));
  EXPECT_EQ(Sent([&] { frame->DoCreateFolder(); }), QStringList());
  EXPECT_EQ(boxes, QStringList{QStringLiteral("文件夹 reports 已存在。")});
  // The surrounding blanks are trimmed before the name is sent: "  Minutes " becomes Minutes. The
  // request holds the cabinet, the parent folder and the name.
  AnswerInput(QStringLiteral("  Minutes "));
  EXPECT_EQ(Sent([&] { frame->DoCreateFolder(); }),
            QStringList{QStringLiteral("FileBoxCreateFolder(77|1|Minutes)")});
  // Docs to docs: only the case changes, no clash with itself.
  boxes.clear();
  CheckOnly({"Docs"});
  QString offered;
  AnswerInput(QStringLiteral("docs"), &offered);
  EXPECT_EQ(Sent([&] { frame->DoRename(); }), QStringList{QStringLiteral("FileBoxRenameFolder(77|3|docs)")});
  EXPECT_EQ(offered, QStringLiteral("Docs"));
  // To a sibling's name in another case: refused.
  AnswerInput(QStringLiteral("REPORTS"));
  EXPECT_EQ(Sent([&] { frame->DoRename(); }), QStringList());
  EXPECT_EQ(boxes, QStringList{QStringLiteral("文件夹 REPORTS 已存在。")});
  // The same name again sends nothing.
  AnswerInput(QStringLiteral("Docs"));
  // The request for docs was never answered, so the entry is still called Docs and this input is
  // the unchanged name. It shows that a request alone does not rename.
  EXPECT_EQ(Sent([&] { frame->DoRename(); }), QStringList());
}

// The box offers the name without its extension and the frame adds it again: report is offered,
// final is entered and final.doc is sent.
TEST_F(FileCabOps, AFileIsRenamedWithoutItsExtensionInTheBox) {
  Open();
  CheckOnly({"report.doc"});
  QString offered;
  AnswerInput(QStringLiteral("final"), &offered);
  EXPECT_EQ(Sent([&] { frame->DoRename(); }),
            QStringList{QStringLiteral("FileBoxRenameFile(77|0|mine|final.doc)")});
  EXPECT_EQ(offered, QStringLiteral("report"));
  // The answer renames the entry.
  TFileCabRenameFileResultMsg msg;
  // DoResult keeps its default, which counts as success; a nonzero value marks a failure, as in
  // the second send below.
  msg.UserID = kMyId;
  msg.FileCabID = kCabID;
  msg.FileID = QStringLiteral("mine");
  msg.NewName = QStringLiteral("final.doc");
  WindowCtx().Bus().Send(msg);
  EXPECT_NE(File(QStringLiteral("final.doc")), nullptr);
  // A failed rename of mine names the file after the dispatch.
  msg.DoResult = 1;
  WindowCtx().Bus().Send(msg);
  // Showing a modal box inside the dispatch would block the bus, so the box is still absent here
  // and appears with Flush.
  EXPECT_TRUE(boxes.isEmpty());
  Flush();
  EXPECT_EQ(boxes, QStringList{QStringLiteral("重命名文件 final.doc 失败。")});
}

// Covers the two limits on uploads: the free space, which is compared with one file at a time, and
// the number of active uploads, which is counted over the whole folder tree.
TEST_F(FileCabOps, UploadsAreCountedAcrossTheCabinetAndCheckedAloneAgainstTheSpace) {
  Open();
  // Three files of 15 MB: each fits the 40 MB left, all three do not; all go.
  const QStringList three = {LocalFile(QStringLiteral("a.bin"), 15 * kOpsMB),
                             LocalFile(QStringLiteral("b.bin"), 15 * kOpsMB),
                             LocalFile(QStringLiteral("c.bin"), 15 * kOpsMB)};
  AnswerFiles(three);
  // The argument 2 becomes the entry's EncryptType and the encrypttype attribute in the request.
  // Together the files need 45 MB of the 40 MB free, yet each passes because waiting uploads are
  // not subtracted.
  const QStringList sent = Sent([&] { frame->DoUpload(2); });
  ASSERT_EQ(sent.size(), 3) << sent.join(QLatin1Char('\n')).toStdString();
  EXPECT_TRUE(boxes.isEmpty());
  for (int i = 0; i < 3; ++i) {
    // Until the server answers, the entry carries the full local path as its name, and the
    // request's XML holds the same path and the id given to the entry here.
    const TFileCabFile* added = File(three[i]);
    ASSERT_NE(added, nullptr);
    EXPECT_EQ(added->TransState, TFileCabTransState::ftsUploadWaiting);
    EXPECT_EQ(added->EncryptType, 2);
    EXPECT_TRUE(sent[i].startsWith(QStringLiteral("FileBoxUploadFile(77|0|<?xml")));
    EXPECT_TRUE(sent[i].contains(QStringLiteral("id=\"%1\"").arg(added->FileID)));
    EXPECT_TRUE(sent[i].contains(QStringLiteral("name=\"%1\"").arg(three[i])));
    EXPECT_TRUE(sent[i].contains(QStringLiteral("encrypttype=\"2\"")));
  }
  // The server's answer names the file by its base name; without a time it
  // keeps the one taken here.
  TFileCabFile* first = File(three[0]);
  // Kept for comparison: the answer below has no time attribute and must not overwrite the entry's
  // time with an empty one.
  const TDateTime began = first->DateTime;
  TFileCabUploadFileResultMsg done;
  done.UserID = kMyId;
  done.FileCabID = kCabID;
  done.FileXml =
      QStringLiteral("<file id=\"%1\" name=\"a.bin\" uploader=\"9101\" size=\"5\"/>").arg(first->FileID);
  WindowCtx().Bus().Send(done);
  EXPECT_EQ(first->Name, QStringLiteral("a.bin"));
  EXPECT_EQ(first->DateTime, began);
  // A file bigger than the space left is refused, the rest of the dialog dropped.
  AnswerFiles({LocalFile(QStringLiteral("big.bin"), 41 * kOpsMB), LocalFile(QStringLiteral("small.bin"), 1)});
  // big.bin needs 41 MB of 40. small.bin would fit, but it comes after the refused file and the
  // loop has stopped by then.
  EXPECT_EQ(Sent([&] { frame->DoUpload(1); }), QStringList());
  EXPECT_EQ(boxes, QStringList{QStringLiteral("文件柜剩余空间不足，不能上传文件。")});
  // Ten uploads waiting, running or paused anywhere: the eleventh gets the count box at once.
  boxes.clear();
  // The file u1 is idle and does not count towards the limit.
  SendContent(kCabID, 1, {}, {{QStringLiteral("u1"), QStringLiteral("u1.bin"), 1}});
  const TFileCabTransState states[] = {TFileCabTransState::ftsUploading, TFileCabTransState::ftsUploadPaused};
  // Seven more uploads, three in folder 1 and four in the root, alternately running and paused.
  // With the three from the first dialog that makes 10; a.bin still counts, as the server's answer
  // does not end its transfer.
  for (int i = 0; i < 7; ++i) {
    auto extra = std::make_unique<TFileCabFile>();
    extra->FileID = QStringLiteral("x%1").arg(i);
    extra->TransState = states[i % 2];
    (i < 3 ? frame->RootFolder->FindFolder(1) : frame->RootFolder)->ChildList.Add(std::move(extra));
  }
  ASSERT_EQ(frame->RootFolder->ActiveUploadCount(), 10);
  AnswerFiles({LocalFile(QStringLiteral("d.bin"), 1)});
  // The file has a single byte, so the count must be what stops it and not the space.
  EXPECT_EQ(Sent([&] { frame->DoUpload(1); }), QStringList());
  EXPECT_EQ(boxes, QStringList{QStringLiteral("最多可同时发送 10 个文件。")});
}

// Checks the local paths in the download requests. A name from the server is cut to its last part
// and, when saving into a folder, made unique against existing files and against names given out
// in the same run.
TEST_F(FileCabOps, DownloadsGoToTheSavedNameOrToUniqueSafeNamesInAWritableFolder) {
  Open();
  SendContent(kCabID, 1, {},
              {{QStringLiteral("x1"), QStringLiteral("../x.txt"), 10},
               {QStringLiteral("x2"), QStringLiteral("x.txt"), 10},
               {QStringLiteral("x3"), QStringLiteral("y.txt"), 10}});
  frame->OpenFolder(frame->RootFolder->FindFolder(1));
  // One file: the save dialog proposes the safe name; Save As writes where the user chose.
  CheckIds({"x1"});
  QString proposed;
  const QString chosen = files.filePath(QStringLiteral("chosen.txt"));
  dialogAnswer = [&](QDialog& dialog) {
    auto* save = qobject_cast<QFileDialog*>(&dialog);
    if (save == nullptr) return static_cast<int>(QDialog::Rejected);
    // Read before selectFile, which would replace the proposal with the chosen path.
    proposed = save->selectedFiles().value(0);
    save->selectFile(chosen);
    return static_cast<int>(QDialog::Accepted);
  };
  // The request holds the URL, the file id and the local path; chosen.txt is used exactly as the
  // user picked it.
  EXPECT_EQ(Sent([&] { frame->DoDownload(); }),
            QStringList{QStringLiteral("FileTransDownloadFile(http://127.0.0.1/f/x1|x1|%1|1)").arg(chosen)});
  EXPECT_EQ(QFileInfo(proposed).fileName(), QStringLiteral("x.txt"));
  EXPECT_EQ(frame->CurrentFolder->ChildList.FindFile(QStringLiteral("x1"))->TransType, FILETRANSTYPE_DOWN);
  // Several: unique names in the folder, the server's "../" cut off, two
  // files of one name kept apart.
  CheckIds({"x1", "x2", "x3"});
  const QString target = files.filePath(QStringLiteral("down"));
  QDir().mkpath(target);
  // Opening for writing creates an empty y.txt on disk, so x3 has to become y(1).txt. x2 becomes
  // x(1).txt for another reason: x1 has just taken x.txt, though no such file exists yet.
  QFile(target + QStringLiteral("/y.txt")).open(QIODevice::WriteOnly);
  AnswerFiles({target});
  EXPECT_EQ(
      Sent([&] { frame->DoDownload(); }),
      (QStringList{
          QStringLiteral("FileTransDownloadFile(http://127.0.0.1/f/x1|x1|%1/x.txt|1)").arg(target),
          QStringLiteral("FileTransDownloadFile(http://127.0.0.1/f/x2|x2|%1/x(1).txt|1)").arg(target),
          QStringLiteral("FileTransDownloadFile(http://127.0.0.1/f/x3|x3|%1/y(1).txt|1)").arg(target)}));
  // This is where down/../x.txt would end up if the server's name were used uncut.
  EXPECT_FALSE(QFile::exists(files.filePath(QStringLiteral("x.txt")))) << "nothing outside the folder";
  // A folder that cannot be written, whoever runs the test.
  AnswerFiles({QStringLiteral("/proc")});
  // /proc takes no new files even from root, so the check does not depend on the account.
  EXPECT_EQ(Sent([&] { frame->DoDownload(); }), QStringList());
  EXPECT_EQ(boxes, QStringList{QStringLiteral("目录名 /proc/ 无效或者只读，请重新输入。")});
}

// An entry leaves the list when the request is sent, not when the answer comes. The frame must
// therefore keep what it took out until the server has agreed, to be able to put it back.
TEST_F(FileCabOps, DeletingAsksOnceKeepsOthersEntriesAndBringsBackWhatTheServerRefused) {
  Open();
  CheckOnly({"report.doc", "Shared"});
  // One question covers both entries, but only my file is requested; bob's folder stays in the
  // list with its tick. The last argument is the size, 3 * 1024 * 1024 = 3145728.
  EXPECT_EQ(Sent([&] { frame->DoDelete(); }),
            QStringList{QStringLiteral("FileBoxDeleteFile(77|0|mine|3145728)")});
  EXPECT_EQ(boxes, QStringList{QStringLiteral("您确定要删除选定的文件或文件夹吗？")});
  EXPECT_EQ(File(QStringLiteral("report.doc")), nullptr);
  ASSERT_NE(Named(QStringLiteral("Shared")), nullptr);
  EXPECT_TRUE(Named(QStringLiteral("Shared"))->Checked);
  // The server refuses: the box names the file and it is back.
  boxes.clear();
  // A nonzero DoResult for my own request. The entry is found through its id and goes back into
  // folder 0, the root.
  TFileCabDeleteFileResultMsg refused;
  refused.UserID = kMyId;
  refused.FileCabID = kCabID;
  refused.FolderID = 0;
  refused.FileID = QStringLiteral("mine");
  refused.DoResult = 5;
  WindowCtx().Bus().Send(refused);
  ASSERT_NE(File(QStringLiteral("report.doc")), nullptr);
  // File has looked in the folder's child list; RowOf checks that the view shows the entry again
  // too.
  EXPECT_EQ(frame->RowOf(File(QStringLiteral("report.doc"))) >= 0, true);
  Flush();
  EXPECT_EQ(boxes, QStringList{QStringLiteral("删除文件 report.doc 失败。")});
  // My folder: deleted on Yes; the answer frees it.
  boxes.clear();
  CheckOnly({"Docs"});
  EXPECT_EQ(Sent([&] { frame->DoDelete(); }), QStringList{QStringLiteral("FileBoxDeleteFolder(77|1)")});
  EXPECT_EQ(Named(QStringLiteral("Docs")), nullptr);
  TFileCabDeleteFolderResultMsg done;
  done.UserID = kMyId;
  done.FileCabID = kCabID;
  done.FolderID = 1;
  WindowCtx().Bus().Send(done);
  Flush();
  EXPECT_EQ(Named(QStringLiteral("Docs")), nullptr);
  // The question is the only box, so a successful answer adds none.
  EXPECT_EQ(boxes, QStringList{QStringLiteral("您确定要删除选定的文件或文件夹吗？")});
  // No: nothing goes.
  confirmAnswer = QMessageBox::No;
  CheckOnly({"report.doc"});
  EXPECT_EQ(Sent([&] { frame->DoDelete(); }), QStringList());
  EXPECT_NE(File(QStringLiteral("report.doc")), nullptr);
}

// The picker runs a modal loop in which pushes from other users still arrive and can remove ticked
// entries. The frame must look the entries up again after the loop, since a pointer kept from
// before could refer to a deleted one.
TEST_F(FileCabOps, MovingSendsFromTheLastEntryToTheFirstAndLeavesOutVanishedOnes) {
  Open();
  SendContent(kCabID, 0, {}, {});  // loaded already: ignored
  auto extra = std::make_unique<TFileCabFile>();
  extra->FileID = QStringLiteral("gone");
  extra->Name = QStringLiteral("gone.txt");
  extra->UserID = kMyId;
  // Added straight to the child list without a message, so the view learns of it through the
  // RefreshList below.
  frame->RootFolder->ChildList.Add(std::move(extra));
  SendContent(kCabID, 4, {{7, QStringLiteral("Target")}}, {});
  frame->RefreshList();
  CheckOnly({"Docs", "report.doc", "gone.txt", "slides.pptx"});
  QString caption;
  // The push takes gone out while the picker is open; only then is folder 7, which lies inside
  // Shared, chosen and confirmed.
  WhenOpen<TFileCabSelectFolderForm>([&](TFileCabSelectFolderForm& form) {
    caption = form.windowTitle();
    // Meanwhile another user's action removes one of them.
    TFileCabDeleteFileResultMsg push;
    push.UserID = kBobId;
    push.FileCabID = kCabID;
    push.FileID = QStringLiteral("gone");
    WindowCtx().Bus().Send(push);
    form.lvFolders->setCurrentItem(form.NodeOf(7));
    form.btnOkClick();
  });
  // (the picker asks for the content of the folder chosen)
  const QStringList moves = Sent([&] { frame->DoMove(); }).filter(QStringLiteral("FileBoxMove"));
  // The arguments are cabinet, source folder, target folder and id. The file follows the folder in
  // the list and so is sent first; slides.pptx is left out as bob's, gone.txt because it no longer
  // exists.
  EXPECT_EQ(moves, (QStringList{QStringLiteral("FileBoxMoveFile(77|0|7|mine)"),
                                QStringLiteral("FileBoxMoveFolder(77|0|7|1)")}));
  EXPECT_EQ(caption, QStringLiteral("移动到..."));
  // The answers move the entries; a folder never goes below itself.
  TFileCabMoveFileResultMsg file;
  file.UserID = kMyId;
  file.FileCabID = kCabID;
  file.ToFolderID = 7;
  file.FileID = QStringLiteral("mine");
  WindowCtx().Bus().Send(file);
  EXPECT_EQ(File(QStringLiteral("report.doc")), nullptr);
  // FindFolder searches below the sub-folders too, so 7 is found from the root although it lies
  // inside 4.
  EXPECT_NE(frame->RootFolder->FindFolder(7)->ChildList.FindFile(QStringLiteral("mine")), nullptr);
  TFileCabMoveFolderResultMsg folder;
  folder.UserID = kMyId;
  folder.FileCabID = kCabID;
  folder.ToFolderID = 7;
  folder.FolderID = 1;
  WindowCtx().Bus().Send(folder);
  EXPECT_EQ(frame->RootFolder->FindFolder(1)->ParentFolder, frame->RootFolder->FindFolder(7));
  // Folder 7 is a child of 4, so moving 4 into 7 would cut the branch off into a loop. It is tried
  // with a wrong source folder, 4, and then with the real one, 0; both must leave 4 in the root.
  folder.FromFolderID = 4;
  folder.ToFolderID = 7;
  folder.FolderID = 4;
  WindowCtx().Bus().Send(folder);
  folder.FromFolderID = 0;
  WindowCtx().Bus().Send(folder);
  EXPECT_EQ(frame->RootFolder->FindFolder(4)->ParentFolder, frame->RootFolder)
      << "not into its own sub-folder";
  // A refusal of mine names the folder after the dispatch.
  folder.FolderID = 1;
  // After the move above, Docs lies in 7, which is why the refused move back to the root names 7
  // as its source.
  folder.FromFolderID = 7;
  folder.ToFolderID = 0;
  folder.DoResult = 3;
  WindowCtx().Bus().Send(folder);
  Flush();
  EXPECT_EQ(boxes, QStringList{QStringLiteral("移动文件夹 Docs 失败。")});
}

// Pause and resume change the state as soon as the command is sent, without waiting for an event.
// Cancelling asks file by file and gives up the rest at the first No.
TEST_F(FileCabOps, TransferCommandsStepTheStatesAndCancellingStopsAtTheFirstNo) {
  Open();
  SendContent(kCabID, 1, {}, {});
  for (int i = 0; i < 3; ++i) {
    auto upload = std::make_unique<TFileCabFile>();
    upload->FileID = QStringLiteral("up%1").arg(i);
    // A full path, as for a real upload in progress; the questions below show just the base name,
    // up0.bin.
    upload->Name = QStringLiteral("/home/alice/up%1.bin").arg(i);
    upload->UserID = kMyId;
    upload->TransType = FILETRANSTYPE_UP;
    upload->TransState = TFileCabTransState::ftsUploading;
    frame->RootFolder->ChildList.Add(std::move(upload));
  }
  frame->RefreshList();
  CheckOnly({"/home/alice/up0.bin", "/home/alice/up1.bin", "/home/alice/up2.bin"});
  EXPECT_EQ(Sent([&] { frame->DoPauseUpload(); }).size(), 3);
  EXPECT_EQ(File(QStringLiteral("/home/alice/up1.bin"))->TransState, TFileCabTransState::ftsUploadPaused);
  EXPECT_EQ(Sent([&] { frame->DoResumeUpload(); }).front(), QStringLiteral("FileTransResumeUploadFile(up0)"));
  // Yes to the first, No to the second: the third is not asked about.
  int asked = 0;
  // Replaces the fixture's own dialog hook, since the answer has to change between the first box
  // and the second.
  m_services->RunDialog = [&](QDialog& dialog) {
    auto* box = qobject_cast<QMessageBox*>(&dialog);
    if (box == nullptr) return static_cast<int>(QDialog::Rejected);
    boxes << box->text();
    const QMessageBox::StandardButton answer = ++asked == 1 ? QMessageBox::Yes : QMessageBox::No;
    box->button(answer)->click();
    return static_cast<int>(answer);
  };
  EXPECT_EQ(Sent([&] { frame->DoCancelUpload(); }),
            QStringList{QStringLiteral("FileTransCloseSendFile(up0)")});
  EXPECT_EQ(boxes, (QStringList{QStringLiteral("您确定要取消上传文件 up0.bin 吗？"),
                                QStringLiteral("您确定要取消上传文件 up1.bin 吗？")}));
  EXPECT_EQ(File(QStringLiteral("/home/alice/up0.bin")), nullptr);
  // After the No, the remaining uploads keep the running state that resume gave them.
  EXPECT_EQ(File(QStringLiteral("/home/alice/up2.bin"))->TransState, TFileCabTransState::ftsUploading);
}

// The UserID in an answer decides how the frame reacts. My own results may select a row or show a
// box, while another user's success just updates the list and another user's failure is ignored.
TEST_F(FileCabOps, AnswersOfOtherUsersAndFailuresOfMine) {
  Open();
  // A folder created by another user is added and not selected.
  TFileCabCreateFolderResultMsg created;
  created.UserID = kBobId;
  created.FileCabID = kCabID;
  created.FolderXml =
      QStringLiteral("<folder id=\"9\" name=\"Bob's\" creator=\"9102\" createtime=\"1700000000\"/>");
  WindowCtx().Bus().Send(created);
  ASSERT_NE(Named(QStringLiteral("Bob's")), nullptr);
  EXPECT_TRUE(frame->lvFiles->selectionModel()->selectedRows().isEmpty());
  // Mine is selected.
  created.UserID = kMyId;
  created.FolderXml =
      QStringLiteral("<folder id=\"10\" name=\"Mine\" creator=\"9101\" createtime=\"1700000000\"/>");
  WindowCtx().Bus().Send(created);
  ASSERT_EQ(frame->lvFiles->selectionModel()->selectedRows().size(), 1);
  EXPECT_EQ(frame->RowItem(frame->lvFiles->selectionModel()->selectedRows().front().row())->Name,
            QStringLiteral("Mine"));
  // Deleting the folder shown by another user's action shows its parent.
  SendContent(kCabID, 1, {{2, QStringLiteral("Inner")}}, {});
  frame->OpenFolder(frame->RootFolder->FindFolder(1));
  frame->OpenFolder(frame->RootFolder->FindFolder(2));
  TFileCabDeleteFolderResultMsg gone;
  gone.UserID = kBobId;
  gone.FileCabID = kCabID;
  // Folder 1 is the parent of the folder on show, 2, so the whole branch disappears. The frame has
  // to step up to the root, or CurrentFolder would point into the removed branch.
  gone.FolderID = 1;
  WindowCtx().Bus().Send(gone);
  EXPECT_EQ(frame->CurrentFolder, frame->RootFolder);
  EXPECT_EQ(frame->RootFolder->FindFolder(2), nullptr);
  // A failed upload of another user changes nothing.
  const int rows = frame->lvFiles->model()->rowCount();
  TFileCabUploadFileResultMsg upload;
  upload.UserID = kBobId;
  upload.FileCabID = kCabID;
  upload.FileXml = QStringLiteral("<file id=\"b1\" name=\"b.txt\" uploader=\"9102\" size=\"5\"/>");
  // bob's file never entered this list, so there is nothing to take back and no box to show.
  upload.DoResult = 2;
  WindowCtx().Bus().Send(upload);
  EXPECT_EQ(frame->lvFiles->model()->rowCount(), rows);
  // Its success adds the file.
  upload.DoResult = 0;
  WindowCtx().Bus().Send(upload);
  EXPECT_NE(File(QStringLiteral("b.txt")), nullptr);
  // A failed upload of mine removes my entry; the box follows the dispatch.
  AnswerFiles({LocalFile(QStringLiteral("m.txt"), 5)});
  frame->DoUpload(1);
  const TFileCabFile* mine = File(files.filePath(QStringLiteral("m.txt")));
  ASSERT_NE(mine, nullptr);
  // The message is reused for my own upload. The id is copied from the entry before sending,
  // because the send removes the entry and mine must not be used afterwards.
  upload.UserID = kMyId;
  upload.FileXml = QStringLiteral("<file id=\"%1\" name=\"%2\"/>")
                       .arg(mine->FileID, files.filePath(QStringLiteral("m.txt")));
  upload.DoResult = 7;
  WindowCtx().Bus().Send(upload);
  EXPECT_EQ(File(files.filePath(QStringLiteral("m.txt"))), nullptr);
  EXPECT_TRUE(boxes.isEmpty());
  Flush();
  EXPECT_EQ(boxes, QStringList{QStringLiteral("文件柜剩余空间可能不足，文件 m.txt 上传失败。")});
}

// Begin and progress act on the entry during the dispatch, whereas a failure is put off until the
// event loop runs. A failed download returns the file to idle; a failed upload removes its entry.
TEST_F(FileCabOps, TransferEventsDriveTheStatesAndFailuresShowTheirTextsAfterTheDispatch) {
  Open();
  TFileCabFile* file = File(QStringLiteral("report.doc"));
  file->TransType = FILETRANSTYPE_DOWN;
  TFileTransBeginMsg begin;
  begin.FileID = QStringLiteral("mine");
  begin.TransType = FILETRANSTYPE_DOWN;
  WindowCtx().Bus().Send(begin);
  EXPECT_EQ(file->TransState, TFileCabTransState::ftsDownloading);
  TFileTransProgressMsg progress;
  progress.FileID = QStringLiteral("mine");
  progress.BytesTransed = kOpsMB;
  WindowCtx().Bus().Send(progress);
  EXPECT_EQ(file->BytesTransed, kOpsMB);
  // No transfer type is set in this message, so the choice between the download and the upload
  // text comes from the entry's TransType.
  TFileTransFailureMsg failure;
  failure.FileID = QStringLiteral("mine");
  failure.ErrorCode = 5;
  WindowCtx().Bus().Send(failure);
  EXPECT_TRUE(boxes.isEmpty());
  EXPECT_EQ(file->TransState, TFileCabTransState::ftsDownloading) << "handled after the dispatch";
  Flush();
  EXPECT_EQ(file->TransState, TFileCabTransState::ftsIdle);
  // Both failure texts end with the same detail: an empty line, the text for error 5 and then
  // (#5).
  const QString detail = QStringLiteral("\r\n\r\n%1(#5)").arg(TPalvofn::GetErrorText(5));
  EXPECT_EQ(boxes, QStringList{QStringLiteral("文件 report.doc 下载失败。") + detail});
  // An upload's failure removes it.
  boxes.clear();
  auto upload = std::make_unique<TFileCabFile>();
  upload->FileID = QStringLiteral("up");
  upload->Name = QStringLiteral("/home/alice/plan.txt");
  upload->TransType = FILETRANSTYPE_UP;
  upload->TransState = TFileCabTransState::ftsUploading;
  frame->RootFolder->ChildList.Add(std::move(upload));
  failure.FileID = QStringLiteral("up");
  WindowCtx().Bus().Send(failure);
  Flush();
  EXPECT_EQ(frame->RootFolder->FindFile(QStringLiteral("up")), nullptr);
  EXPECT_EQ(boxes, QStringList{QStringLiteral("文件 plan.txt 上传失败。") + detail});
  // A failure for a frame already gone shows nothing.
  boxes.clear();
  failure.FileID = QStringLiteral("mine");
  file->TransState = TFileCabTransState::ftsDownloading;
  // The failure is still queued when the frame is destroyed. The queued handler must notice this
  // and neither touch the frame nor show a box.
  WindowCtx().Bus().Send(failure);
  frame.reset();
  Flush();
  EXPECT_TRUE(boxes.isEmpty());
}

// The end of an upload into the company cabinet sends one chat message to the group, and the test
// takes that request apart down to the link inside it.
TEST_F(FileCabOps, AnUploadIntoTheCompanyCabinetTellsTheFirstTopLevelGroup) {
  Open();
  // Puts a file into the running state for the given direction, ends the transfer and returns the
  // requests that followed. As the state is set anew, the same file can be ended repeatedly; its
  // id must exist below the root.
  auto ended = [&](const QString& id, EFILETRANSTYPE type) {
    TFileCabFile* file = frame->RootFolder->FindFile(id);
    file->TransType = type;
    file->TransState =
        type == FILETRANSTYPE_UP ? TFileCabTransState::ftsUploading : TFileCabTransState::ftsDownloading;
    return Sent([&] {
      TFileTransEndMsg end;
      end.FileID = id;
      end.TransType = type;
      WindowCtx().Bus().Send(end);
    });
  };
  // A running upload has its local path as its name, while the notice must show just report.doc.
  File(QStringLiteral("report.doc"))->Name = QStringLiteral("/home/alice/report.doc");
  const QStringList sent = ended(QStringLiteral("mine"), FILETRANSTYPE_UP);
  ASSERT_EQ(sent.size(), 1) << sent.join(QLatin1Char('\n')).toStdString();
  // ChatSendTextMessage(group type|group|to user|message id|chat XML)
  const QStringList parts = sent.front().mid(20, sent.front().size() - 21).split(QLatin1Char('|'));
  // The 20 characters of "ChatSendTextMessage(" and the closing bracket have been cut off, 21 in
  // total. The chat XML may itself contain the separator, so there can be more than five parts,
  // and they are joined again from index 4.
  ASSERT_GE(parts.size(), 5);
  EXPECT_EQ(parts[0], QStringLiteral("1"));
  EXPECT_EQ(parts[1], QString::number(kCompanyGroup));
  EXPECT_EQ(parts[2], QStringLiteral("0"));
  TChatData data;
  ASSERT_TRUE(data.LoadFromReceived(parts.mid(4).join(QLatin1Char('|')).toUtf8()));
  ASSERT_EQ(data.ItemList()->GetCount(), 1);
  const auto* link = dynamic_cast<const TLinkTextChatItem*>(data.ItemList()->GetItem(0));
  ASSERT_NE(link, nullptr);
  EXPECT_EQ(link->LinkType, lteQMsgClass);
  EXPECT_EQ(link->Text, QStringLiteral("Alice 在企业文件柜里上传了文件 report.doc"));
  EXPECT_TRUE(data.FontOf(*link).Style.Contains(fsUnderline));
  EXPECT_EQ(data.FontOf(*link).Color, kChatLinkColor);
  // The link is the XML of the message that opens the company cabinet.
  QTemporaryFile xml;
  ASSERT_TRUE(xml.open());
  xml.write(link->URL.toUtf8());
  // xmllint runs as a separate process and reads the file by name, so the bytes must have left
  // Qt's buffer first.
  xml.flush();
  QProcess lint;
  lint.start(QStringLiteral("xmllint"),
             {QStringLiteral("--xpath"), QStringLiteral("string(/TUIIMShowFileCabmainFormMsg/@FileCabType)"),
              xml.fileName()});
  ASSERT_TRUE(lint.waitForFinished(60000));
  // A zero exit code shows that the link parses as XML. A missing attribute would just give an
  // empty string, so the value is compared separately.
  EXPECT_EQ(lint.exitCode(), 0) << lint.readAllStandardError().toStdString();
  EXPECT_EQ(QString::fromUtf8(lint.readAllStandardOutput()).trimmed(), QStringLiteral("3"));
  EXPECT_TRUE(link->URL.startsWith(QStringLiteral("<?xml")));
  // A download sends none; nor an upload into my own cabinet; nor one without groups.
  EXPECT_EQ(ended(QStringLiteral("bobs"), FILETRANSTYPE_DOWN), QStringList());
  // The frame sees this change through its pointer to cab. The type is set back afterwards so that
  // the last case fails to send for want of groups alone.
  cab.FileCabType = static_cast<int>(TFileCabKind::fckUser);
  EXPECT_EQ(ended(QStringLiteral("mine"), FILETRANSTYPE_UP), QStringList());
  cab.FileCabType = static_cast<int>(TFileCabKind::fckCompany);
  m_app->MyPubGroups().Clear();
  EXPECT_EQ(ended(QStringLiteral("mine"), FILETRANSTYPE_UP), QStringList());
}

// Checks the shortcut of each listed action and then presses two of them for real, to show that
// the keys reach the frame from the focused list.
TEST_F(FileCabOps, EveryOperationHasItsKey) {
  Open();
  // Qt delivers shortcuts by active window and focus, so both are set before a key is pressed.
  QApplication::setActiveWindow(frame.get());
  frame->lvFiles->setFocus();
  CheckOnly({"report.doc"});
  // A disabled action ignores its shortcut, so the actions are brought up to date after the file
  // has been ticked.
  frame->UpdateActions();
  struct Key {
    QAction* action;
    QKeySequence sequence;
  };
  const Key keys[] = {{frame->acCreateFolder, QKeySequence(Qt::CTRL | Qt::Key_N)},
                      {frame->acUploadFile, QKeySequence(Qt::CTRL | Qt::Key_U)},
                      {frame->acUploadEncryptFile, QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_U)},
                      {frame->acDownloadFile, QKeySequence(Qt::CTRL | Qt::Key_D)},
                      {frame->acMoveToFolder, QKeySequence(Qt::CTRL | Qt::Key_M)},
                      {frame->acDelete, QKeySequence(QKeySequence::Delete)},
                      {frame->acRename, QKeySequence(Qt::Key_F2)},
                      {frame->acFolderBack, QKeySequence(Qt::Key_Backspace)}};
  for (const Key& key : keys)
    EXPECT_EQ(key.action->shortcut(), key.sequence) << key.action->objectName().toStdString();
  // Ctrl+N opens the name box.
  AnswerInput(QStringLiteral("ByKey"));
  // The key press does not return until the name box has closed, which is why its answer was
  // prepared beforehand.
  EXPECT_EQ(Sent([&] { QTest::keyClick(frame->lvFiles, Qt::Key_N, Qt::ControlModifier); }),
            QStringList{QStringLiteral("FileBoxCreateFolder(77|0|ByKey)")});
  // Delete on the list deletes the checked file.
  EXPECT_EQ(Sent([&] { QTest::keyClick(frame->lvFiles, Qt::Key_Delete); }),
            QStringList{QStringLiteral("FileBoxDeleteFile(77|0|mine|3145728)")});
}

}  // namespace
}  // namespace quarv::filecabtest
