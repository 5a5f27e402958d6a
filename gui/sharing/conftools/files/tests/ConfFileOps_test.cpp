// The file manager's commands and events: uploads with their limit and
// encryption, file-cabinet stores both ways, downloads with safe and unique
// names, transfer control, delete and rename, the group-file and transfer
// events, failures after the dispatch, and the openers.

#include <QAction>
#include <QDir>
#include <QFileInfo>

#include "ConfFilesTest.h"
#include "quarv/Conf.h"
#include "quarv/FadexFile.h"
#include "quarv/FileCabFileListFram.h"
#include "quarv/FileCabFolder.h"
#include "quarv/FileCabSelectFilesFrm.h"
#include "quarv/FileCabSelectFolderFrm.h"
#include "quarv/FormOpeners.h"
#include "quarv/InputQueryFrm.h"
#include "quarv/UIQMsgs.h"

namespace quarv::conftoolstest {
namespace {

// A 64-bit constant keeps products such as 100 * kMB in 64 bits.
constexpr int64_t kMB = 1024 * 1024;

// Fixture for the commands: three stored files, a prepared answer for the rename box and a
// teardown that clears such boxes. The tests compare the calls caught by Sent with the state left
// in the files.
class ConfFileOps : public ConfFilesTest {
 protected:
  // Bob's report.docx and slides.pptx, my own notes.txt.
  TConfFileMgrForm& OpenFiles() {
    // Three files of 4 MB make 12 MB, which lies between the 10 MB and 20 MB of free space tried
    // in the cabinet test.
    return Open({{QStringLiteral("r"), QStringLiteral("report.docx"), 4 * kMB},
                 {QStringLiteral("s"), QStringLiteral("slides.pptx"), 4 * kMB},
                 {QStringLiteral("n"), QStringLiteral("notes.txt"), 4 * kMB, kMyId}});
  }
  // Prepares the answer for the next input box, so it has to be called before the command that
  // opens it. The target of shown must live until the box has been answered.
  void AnswerInput(const QString& text, QString* shown = nullptr) {
    WhenOpen<TInputQueryForm>([text, shown](TInputQueryForm& box) {
      // The proposed name is read first, because the next line overwrites it.
      if (shown != nullptr) *shown = box.edtValue->text();
      box.edtValue->setText(text);
      box.btnOkClick();
    });
  }
  // Each pass deletes the box it found, and the loop ends when the search finds none. Boxes left
  // by a failed test go before the base fixture is taken down.
  void TearDown() override {
    while (auto* open = TQuarvVclfn::FindForm<TInputQueryForm>()) delete open;
    ConfFilesTest::TearDown();
  }
};

TEST_F(ConfFileOps, UploadsStopAtTheLimitOnceAndSendTheirPayloads) {
  OpenFiles();
  QStringList chosen;
  // Twelve files are two more than the limit. The number is padded to two digits, giving f00.bin
  // to f11.bin, and the sizes run from 10 to 21 bytes.
  for (int i = 0; i < 12; ++i)
    chosen << LocalFile(QStringLiteral("f%1.bin").arg(i, 2, 10, QLatin1Char('0')), 10 + i);
  AnswerFiles(chosen);
  const QStringList sent = Sent([&] { form->DoUpload(1); });
  EXPECT_EQ(sent.size(), 10);
  // Two files are refused, but the user is told once.
  EXPECT_EQ(boxes, QStringList{QStringLiteral("最多可同时发送 10 个文件。")});
  // The new uploads are still waiting, so waiting files count towards the limit.
  EXPECT_EQ(Files().GetUploadingCount(), 10);
  ASSERT_FALSE(sent.isEmpty());
  EXPECT_TRUE(sent.front().startsWith(QStringLiteral("FileTransUploadFile(4|%1|<?xml").arg(kConfId)));
  // The payload names the full local path, not just the file name shown in the row.
  EXPECT_TRUE(sent.front().contains(QStringLiteral("name=\"%1\"").arg(chosen.front())));
  EXPECT_TRUE(sent.front().contains(QStringLiteral("encrypttype=\"1\"")));
  // The waiting rows show no time yet and are mine.
  EXPECT_TRUE(form->Files().contains(QStringLiteral("f00.bin|Alice|ftsWaitFor|0")));
  // Ten rows were added, yet a single one ends up selected.
  EXPECT_EQ(form->lvFiles->selectedItems().size(), 1);
}

TEST_F(ConfFileOps, AnEncryptedUploadSendsType2AndShowsTheLock) {
  OpenFiles();
  AnswerFiles({LocalFile(QStringLiteral("secret.pdf"), 100)});
  const QStringList sent = Sent([&] { form->DoUpload(2); });
  ASSERT_EQ(sent.size(), 1);
  EXPECT_TRUE(sent.front().contains(QStringLiteral("encrypttype=\"2\"")));
  // A new upload is appended, so the last item is the one just sent.
  const TConfFile* file = Files().GetItem(Files().GetCount() - 1);
  EXPECT_EQ(file->EncryptType, 2);
  // Offline nothing goes out.
  GoOffline();
  boxes.clear();
  // The prepared file answer still stands, so the missing call comes from being offline and not
  // from an empty choice.
  EXPECT_EQ(Sent([&] { form->DoUpload(1); }), QStringList());
  EXPECT_EQ(boxes.size(), 1);
}

TEST_F(ConfFileOps, TransferControlActsOnTheRightFiles) {
  OpenFiles();
  File(QStringLiteral("s"))->Status = ftsUploading;
  // An idle file is checked along with the running upload to show that the command passes over
  // files it does not apply to.
  CheckOnly({"r", "s"});
  EXPECT_EQ(Sent([&] { form->DoCancelUpload(); }), QStringList{"FileTransCloseSendFile(s)"});
  // A cancelled upload leaves the list at once, since the conference has no finished file to keep.
  EXPECT_EQ(File(QStringLiteral("s")), nullptr);
  EXPECT_NE(File(QStringLiteral("r")), nullptr);
  // Pause, then resume from the row's button.
  File(QStringLiteral("n"))->Status = ftsDownloading;
  CheckOnly({"n"});
  EXPECT_EQ(Sent([&] { form->DoPauseDownload(); }), QStringList{"FileTransPauseDownloadFile(n)"});
  // The status changes with the command itself; no event from the transfer module is sent here.
  EXPECT_EQ(File(QStringLiteral("n"))->Status, ftsDownloadPaused);
  // The position is taken after the pause and outside Sent, so just the click's own call is
  // caught. The same rectangle that pauses a running transfer resumes a paused one.
  const QPoint toggle = Centre(QStringLiteral("n"), &TConfFileRowHits::PauseRect);
  EXPECT_EQ(Sent([&] { Click(toggle); }), QStringList{"FileTransResumeDownloadFile(n)"});
  EXPECT_EQ(File(QStringLiteral("n"))->Status, ftsDownloading);
  // Cancelling a download keeps the file, idle.
  EXPECT_EQ(Sent([&] { form->DoCancelDownload(); }), QStringList{"FileTransCloseRecvFile(n)"});
  EXPECT_EQ(File(QStringLiteral("n"))->Status, ftsIdle);
  // A refused confirmation sends nothing.
  File(QStringLiteral("n"))->Status = ftsDownloading;
  confirmAnswer = QMessageBox::No;
  // The file is downloading again, so without the refusal this would send the close call seen
  // above.
  EXPECT_EQ(Sent([&] { form->DoCancelDownload(); }), QStringList());
}

TEST_F(ConfFileOps, DeletingStopsTransfersAndAsksOnlyForStoredFiles) {
  OpenFiles();
  // The three files cover the three paths: my running upload, a running download of Bob's file and
  // an idle file.
  File(QStringLiteral("n"))->Status = ftsUploading;
  File(QStringLiteral("r"))->Status = ftsDownloading;
  CheckOnly({"n", "r", "s"});
  // As chair: my running upload is closed and dropped, bob's download is
  // closed and his file deleted, bob's idle one deleted.
  const QStringList sent = Sent([&] { form->DoDelete(); });
  // The download of r is closed before the request to delete r goes out. No delete request is sent
  // for n, whose upload never finished.
  EXPECT_EQ(sent, (QStringList{"FileTransDeleteGroupFile(4|880101|s)", "FileTransCloseRecvFile(r)",
                               "FileTransDeleteGroupFile(4|880101|r)", "FileTransCloseSendFile(n)"}));
  // The rows go at once, without waiting for the server's deletion events.
  EXPECT_EQ(Files().GetCount(), 0);
  EXPECT_EQ(form->lvFiles->topLevelItemCount(), 0);
}

TEST_F(ConfFileOps, RenameKeepsTheExtensionAndSendsOnlyAChange) {
  OpenFiles();
  struct Case {
    QString typed;
    // Typing "summary" takes over .docx from the old name, "report" gives the old name again and
    // sends nothing, and "summary.txt" brings its own extension and keeps it.
    QStringList sent;
  } cases[] = {
      {QStringLiteral("summary"), {"FileTransRenameGroupFile(4|880101|r|summary.docx)"}},
      {QStringLiteral("report"), {}},
      {QStringLiteral("summary.txt"), {"FileTransRenameGroupFile(4|880101|r|summary.txt)"}},
  };
  for (const Case& c : cases) {
    CheckOnly({"r"});
    QString shown;
    AnswerInput(c.typed, &shown);
    EXPECT_EQ(Sent([&] { form->DoRename(); }), c.sent) << c.typed.toStdString();
    // The box offers the old name in every round, although the first one sent a rename: the
    // request alone does not touch the local name.
    EXPECT_EQ(shown, QStringLiteral("report"));
  }
  // The list follows the event.
  TFileTransGroupFileRenamedMsg renamed;
  renamed.GroupType = gtConf;
  renamed.GroupID = kConfId;
  renamed.FileID = QStringLiteral("r");
  renamed.NewName = QStringLiteral("summary.docx");
  m_app->Bus().Send(renamed);
  // Here the name changes, because the event and not the command carries it into the list.
  EXPECT_EQ(File(QStringLiteral("r"))->GetShortName(), QStringLiteral("summary.docx"));
}

TEST_F(ConfFileOps, DownloadsGetSafeUniqueNamesInTheChosenFolder) {
  // The names cover a clash with a file on disk, a path leading out of the folder, a name made of
  // dots alone and, after the change below, a control character.
  Open({{QStringLiteral("a"), QStringLiteral("agenda.txt"), 10},
        {QStringLiteral("x"), QStringLiteral("../../x.txt"), 10},
        {QStringLiteral("d"), QStringLiteral(".."), 10},
        {QStringLiteral("c"), QStringLiteral("bad.txt"), 10}});
  // No XML carries a control character; a module's list could still name one.
  File(QStringLiteral("c"))->FileName = QStringLiteral("bad\x01name.txt");
  const QString folder = dir.filePath(QStringLiteral("into"));
  QDir().mkpath(folder);
  // With agenda.txt already in the folder, the download has to move to agenda(1).txt.
  LocalFile(QStringLiteral("into/agenda.txt"), 1);
  // The dialog is answered by choosing the folder and accepting, as a user would when saving
  // several files at once.
  fileAnswer = [folder](QFileDialog& dialog) {
    dialog.setDirectory(folder);
    dialog.selectFile(folder);
    return static_cast<int>(QDialog::Accepted);
  };
  form->CheckAll();
  QStringList sent = Sent([&] { form->DoDownload(); });
  // Sorting leaves the order of the requests out of the comparison.
  sent.sort();
  // Four files are checked and two are sent: ../../x.txt shrinks to x.txt, while the two names
  // that cannot be used are passed over.
  EXPECT_EQ(
      sent,
      (QStringList{
          QStringLiteral("FileTransDownloadFile(http://127.0.0.1/f/a|a|%1/agenda(1).txt|1)").arg(folder),
          QStringLiteral("FileTransDownloadFile(http://127.0.0.1/f/x|x|%1/x.txt|1)").arg(folder)}));
  EXPECT_EQ(File(QStringLiteral("a"))->TransType, FILETRANSTYPE_DOWN);
  // One file: the save dialog proposes the safe name; a refused name opens nothing.
  CheckOnly({"x"});
  QString proposed;
  // The proposal is read before the dialog is rejected, so nothing is downloaded in this step.
  fileAnswer = [&](QFileDialog& dialog) {
    proposed = dialog.selectedFiles().value(0);
    return static_cast<int>(QDialog::Rejected);
  };
  form->DoDownload();
  EXPECT_EQ(QFileInfo(proposed).fileName(), QStringLiteral("x.txt"));
  CheckOnly({"d"});
  // The counter is reset so that a dialog from the steps above cannot be taken for a new one.
  fileDialogs = 0;
  EXPECT_EQ(Sent([&] { form->DoDownload(); }), QStringList());
  EXPECT_EQ(fileDialogs, 0);
}

TEST_F(ConfFileOps, AnUnwritableFolderIsNamed) {
  OpenFiles();
  // Below a plain file no folder can be made, whoever runs the test.
  const QString folder = LocalFile(QStringLiteral("plain.txt"), 1) + QStringLiteral("/sub");
  // The dialog hands back a folder that cannot exist, so the command itself has to notice it.
  fileAnswer = [folder](QFileDialog& dialog) {
    dialog.setDirectory(folder);
    dialog.selectFile(folder);
    return static_cast<int>(QDialog::Accepted);
  };
  // Two files are checked so that a folder is asked for and not a single file name; one message
  // then covers both.
  CheckOnly({"r", "s"});
  EXPECT_EQ(Sent([&] { form->DoDownload(); }), QStringList());
  ASSERT_EQ(boxes.size(), 1);
  EXPECT_TRUE(boxes.front().startsWith(QStringLiteral("目录名 %1").arg(folder)))
      << boxes.front().toStdString();
  EXPECT_TRUE(boxes.front().endsWith(QStringLiteral(" 无效或者只读，请重新输入。")));
}

TEST_F(ConfFileOps, StoringIntoACabinetChecksTheFreeSpace) {
  me->PermissionInfo().CanFileCab = true;
  // The number 71 comes back in the requests below, which shows that the store went to my own
  // cabinet.
  me->BaseInfo().UserFileCabID = 71;
  OpenFiles();
  struct Case {
    int64_t free;
    int requests;
    int boxes;
  } cases[] = {{10 * kMB, 0, 1}, {20 * kMB, 3, 0}};
  // The files need 12 MB together. With 10 MB free there is one message and no request, not even
  // for the two files that would fit; with 20 MB free there are three requests.
  for (const Case& c : cases) {
    boxes.clear();
    form->CheckAll();
    WhenOpen<TFileCabSelectFolderForm>([free = c.free](TFileCabSelectFolderForm& picker) {
      picker.FileCab.Capacity = 100 * kMB;
      // The free space is set through the used space: 10 MB free means 90 of 100 MB used.
      picker.FileCab.UsedSpace = 100 * kMB - free;
      picker.btnOkClick();
    });
    const QStringList sent = Sent([&] { form->DoDownloadToFileCab(false); });
    EXPECT_EQ(sent.filter(QStringLiteral("FileBoxUploadServerFile(71|0|")).size(), c.requests) << c.free;
    EXPECT_EQ(boxes.size(), c.boxes) << c.free;
  }
  // From my cabinet into the conference: one request per chosen file.
  WhenOpen<TFileCabSelectFilesForm>([](TFileCabSelectFilesForm& picker) {
    // The picker is filled from a file list in XML, so the test needs no server to answer its
    // request.
    const QByteArray files =
        QStringLiteral("<xml>%1%2</xml>")
            .arg(ConfFileXml({QStringLiteral("c1"), QStringLiteral("plan.txt"), 5, kMyId}),
                 ConfFileXml({QStringLiteral("c2"), QStringLiteral("map.png"), 6, kMyId}))
            .toUtf8();
    // Inside the lambda a failed assertion leaves just this callback, and OK is then never
    // clicked.
    ASSERT_TRUE(picker.Frame->CurrentFolder->LoadContent(nullptr, 0, files.constData(), files.size()));
    for (int i = 0; i < picker.Frame->CurrentFolder->ChildList.GetCount(); ++i)
      picker.Frame->CurrentFolder->ChildList.GetItem(i)->Checked = true;
    picker.btnOkClick();
  });
  const QStringList sent = Sent([&] { form->DoUploadFromFileCab(false); });
  // The filter drops other calls made on the way, so just the stores into the conference are
  // counted.
  const QStringList stored = sent.filter(QStringLiteral("FileTransUploadFileFromServer(4|880101|"));
  ASSERT_EQ(stored.size(), 2);
  EXPECT_TRUE(stored.front().contains(QStringLiteral("name=\"plan.txt\"")));
}

TEST_F(ConfFileOps, EventsKeepTheListCurrent) {
  OpenFiles();
  AnswerFiles({LocalFile(QStringLiteral("mine.txt"), 100)});
  form->DoUpload(1);
  // The id of the new upload is not known beforehand, so the file is found by its status: it is
  // the one that is waiting.
  TConfFile* mine = nullptr;
  for (int i = 0; i < Files().GetCount(); ++i)
    if (Files().GetItem(i)->Status == ftsWaitFor) mine = Files().GetItem(i);
  ASSERT_NE(mine, nullptr);
  const QString id = mine->FileID;
  // The files outlive the window; the opener makes a new one that keeps
  // the tool bar's callback.
  delete form;
  // The upload is still waiting and has not begun, so it does not count as a running transfer.
  EXPECT_FALSE(FormOpenersIn(*m_services).IsConfFileTransferring());
  int begun = 0;
  TFormOpeners& openers = FormOpenersIn(*m_services);
  // The callback captures form by reference and runs when the transfer begins. By then the
  // assignment is done, so the comparison sees the new window.
  form = static_cast<TConfFileMgrForm*>(openers.ShowConfFileMgr(owner.get(), [&](QWidget* manager) {
    ++begun;
    EXPECT_EQ(manager, form);
  }));
  ASSERT_NE(form, nullptr);
  EXPECT_TRUE(form->isVisible());
  Begin(id, FILETRANSTYPE_UP, 100);
  Progress(id, 40);
  // The callback came with the beginning; the progress event did not call it again.
  EXPECT_EQ(begun, 1);
  // Hidden and shown again: the same window, the row and its progress kept.
  form->Close();
  EXPECT_FALSE(form->isVisible());
  // Closing merely hides the window, and the running upload still counts.
  EXPECT_TRUE(openers.IsConfFileTransferring());
  EXPECT_EQ(openers.ShowConfFileMgr(owner.get(), nullptr), form);
  EXPECT_TRUE(form->isVisible());
  EXPECT_TRUE(form->Files().contains(QStringLiteral("mine.txt|Alice|ftsUploading|40")));
  // The server's data arrives by the id.
  TFileTransGroupFileAddedMsg added;
  added.GroupType = gtConf;
  added.GroupID = kConfId;
  // The id is that of the upload already listed, so the entry is completed and not doubled: the
  // count below stays at three stored files plus this one.
  added.FileXml = ConfFileXml({id, QStringLiteral("mine.txt"), 100, kMyId, kNow + 5});
  m_app->Bus().Send(added);
  EXPECT_EQ(File(id)->URL, QStringLiteral("http://127.0.0.1/f/%1").arg(id));
  EXPECT_EQ(Files().GetCount(), 4);
  TFileTransEndMsg end;
  end.FileID = id;
  m_app->Bus().Send(end);
  EXPECT_EQ(File(id)->Status, ftsIdle);
  EXPECT_FALSE(FormOpenersIn(*m_services).IsConfFileTransferring());
  // A nickname change: the uploader's name is made again.
  bob->BaseInfo().Nickname = QStringLiteral("Robert");
  // Bob's nickname is already changed when the message goes out; the message says whose data
  // changed and which part.
  TUIIMUserBaseInfoChangedMsg nick;
  nick.UserID = kBobId;
  nick.InfoTypes = TUserBaseInfoTypeSet{ubiNickname};
  m_app->Bus().Send(nick);
  EXPECT_TRUE(form->Files().contains(QStringLiteral("report.docx|Robert|ftsIdle|0")));
  // A deletion by the server drops the row and ends its download.
  File(QStringLiteral("s"))->Status = ftsDownloading;
  TFileTransGroupFileDeletedMsg deleted;
  deleted.GroupType = gtConf;
  deleted.GroupID = kConfId;
  deleted.FileID = QStringLiteral("s");
  EXPECT_EQ(Sent([&] { m_app->Bus().Send(deleted); }), QStringList{"FileTransCloseRecvFile(s)"});
  EXPECT_EQ(File(QStringLiteral("s")), nullptr);
  // Four files less the deleted one.
  EXPECT_EQ(form->lvFiles->topLevelItemCount(), 3);
}

TEST_F(ConfFileOps, FailuresAreHandledAfterTheDispatch) {
  OpenFiles();
  AnswerFiles({LocalFile(QStringLiteral("up.txt"), 100)});
  form->DoUpload(1);
  const QString upId = Files().GetItem(Files().GetCount() - 1)->FileID;
  File(QStringLiteral("r"))->Status = ftsDownloading;
  File(QStringLiteral("r"))->TransType = FILETRANSTYPE_DOWN;
  // Both failures are sent before the event loop runs, so the second arrives while the first is
  // still pending.
  for (const QString& id : {upId, QStringLiteral("r")}) {
    TFileTransFailureMsg failure;
    failure.FileID = id;
    failure.ErrorCode = 7;
    m_app->Bus().Send(failure);
  }
  // Nothing during the dispatch.
  EXPECT_TRUE(boxes.isEmpty());
  // The failed upload is still listed, because the code that sent the event may still be working
  // with the file.
  EXPECT_NE(File(upId), nullptr);
  // Running the event loop lets the postponed handling take place, with one message per failure.
  QCoreApplication::processEvents();
  ASSERT_EQ(boxes.size(), 2);
  EXPECT_TRUE(boxes.front().startsWith(QStringLiteral("文件 up.txt 上传失败。\r\n\r\n")));
  EXPECT_TRUE(boxes.front().endsWith(QStringLiteral("(#7)")));
  EXPECT_TRUE(boxes.back().startsWith(QStringLiteral("文件 report.docx 下载失败。")));
  // A failed upload is dropped, while a failed download goes back to idle, since its file is still
  // in the conference.
  EXPECT_EQ(File(upId), nullptr);
  EXPECT_EQ(File(QStringLiteral("r"))->Status, ftsIdle);
  // A failure whose window is gone opens nothing.
  File(QStringLiteral("n"))->Status = ftsDownloading;
  File(QStringLiteral("n"))->TransType = FILETRANSTYPE_DOWN;
  TFileTransFailureMsg late;
  late.FileID = QStringLiteral("n");
  m_app->Bus().Send(late);
  // The window goes after the failure has been received but before the event loop can handle it.
  delete form;
  // The pointer is cleared so that nothing later uses the deleted window.
  form = nullptr;
  boxes.clear();
  QCoreApplication::processEvents();
  EXPECT_TRUE(boxes.isEmpty());
}

TEST_F(ConfFileOps, TheChairChangeUpdatesTheStates) {
  OpenFiles();
  CheckOnly({"r"});
  // The file is Bob's, so delete is enabled through my being the chair.
  EXPECT_TRUE(form->acDelete->isEnabled());
  ConfState().CurrentConf()->ChairUserID = kCarolId;
  TConfChairChangedMsg chair;
  chair.ConfID = kConfId;
  chair.NewChairID = kCarolId;
  m_app->Bus().Send(chair);
  // UpdateActions is not called here: the message itself has to bring the states up to date.
  EXPECT_FALSE(form->acDelete->isEnabled());
}

}  // namespace
}  // namespace quarv::conftoolstest
