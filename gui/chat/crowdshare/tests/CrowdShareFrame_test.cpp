// The crowd's shared files in the crowd chat window: the tab by button and
// by message, refreshes that keep running transfers, the upload limit and
// the window's file check, the download by the row button and its save
// dialog, stop, failures and a file deleted during its download, who may
// delete, closing with a running transfer, the rows' buttons where they
// are painted, and screenshots.

#include <QFileDialog>
#include <QTemporaryDir>

#include "ChatTest.h"
#include "quarv/ChatWindows.h"
#include "quarv/Crowd.h"
#include "quarv/CrowdFile.h"
#include "quarv/FadexFile.h"
#include "quarv/FileTransMsgs.h"
#include "quarv/FormOpeners.h"
#include "quarv/IMCrowdShareFram.h"
#include "quarv/IMCrowdShareListBox.h"
#include "quarv/IMPrivateChatFrm.h"
#include "quarv/IconButton.h"
#include "quarv/PalvoConsts.h"
#include "quarv/PalvoUtils.h"
#include "quarv/QuarvSystem.h"
#include "quarv/UIQMsgs.h"

namespace quarv::chattest {
namespace {

// Shows up as 9301 in the expected request texts below.
constexpr int64_t kCrowdId = 9301;

// One file of a server report, reduced to what the tests vary; Report fills in the time, address
// and encryption type.
struct FileRow {
  const char* id;
  const char* name;
  int64_t size;
  int64_t uploader;
};

class CrowdShareFrameTest : public ChatTest {
 protected:
  bool WithMyConfig() const override { return true; }

  void SetUp() override {
    ChatTest::SetUp();
    ASSERT_TRUE(m_sources.isValid());
    m_bob = NewUser(kBobId, QStringLiteral("Bob"));
    RegisterChatWindows(*m_services);
    // Stands in for running dialogs modally, so no test waits for a user. Message boxes are
    // recorded and answered with the button in answer; file dialogs take chosen, or count as
    // cancelled when it is empty.
    m_services->RunDialog = [this](QDialog& dialog) {
      if (auto* box = qobject_cast<QMessageBox*>(&dialog)) {
        boxes << box->text();
        // A box that doesn't offer the wanted button is simply accepted.
        if (QAbstractButton* pressed = box->button(answer)) pressed->click();
        return static_cast<int>(QDialog::Accepted);
      }
      if (auto* files = qobject_cast<QFileDialog*>(&dialog)) {
        if (chosen.isEmpty()) return static_cast<int>(QDialog::Rejected);
        files->selectFile(chosen);
        return static_cast<int>(QDialog::Accepted);
      }
      return static_cast<int>(QDialog::Rejected);
    };
  }

  void TearDown() override {
    // The forms are collected first because deleting one changes the list of top-level widgets.
    // QPointer turns null if a form goes along with another, and deleting null does nothing. This
    // has to come before the base class takes down the services the forms use.
    QList<QPointer<TIMPrivateChatForm>> forms;
    for (QWidget* widget : QApplication::topLevelWidgets())
      if (auto* form = qobject_cast<TIMPrivateChatForm*>(widget)) forms << form;
    for (const QPointer<TIMPrivateChatForm>& form : forms) delete form.data();
    ChatTest::TearDown();
  }

  TCrowd* NewCrowd(int64_t creator) {
    auto object = std::make_unique<TCrowd>();
    object->SetCrowdID(kCrowdId);
    // Insert takes the base pointer by reference, so the crowd is first moved into a variable of
    // that type; the index it returns leads back to the stored object.
    std::unique_ptr<TQuarvBase> base = std::move(object);
    auto* crowd = static_cast<TCrowd*>(m_app->AllCrowds().GetItem(m_app->AllCrowds().Insert(base)));
    crowd->CrowdName = QStringLiteral("Anglers");
    crowd->CreateUserID = creator;
    crowd->RefUserList().Add(m_bob);
    crowd->RefUserList().Add(m_app->Me());
    m_app->MyCrowds().Add(crowd);
    return crowd;
  }

  // The crowd's window with its shared files open.
  TIMCrowdShareFrame* Frame(int64_t creator = kBobId, bool show = true) {
    if (m_crowd == nullptr) m_crowd = NewCrowd(creator);
    // Set on each call, so a test can open the same crowd again under a different creator without
    // making a second one.
    m_crowd->CreateUserID = creator;
    m_form = CreateForm<TIMPrivateChatForm>(m_crowd);
    if (show) m_form->show();
    QCoreApplication::processEvents();
    // Goes through the large button's action, the way a user does, which creates the frame and
    // makes it ask for the list.
    m_form->acBigCrowdShare->trigger();
    return m_form->CrowdShareFrame();
  }

  // Sends a file list as the server would: the rows become XML and travel through the bus, so the
  // frame's parsing is tested too. An empty list is a valid report saying there are no files.
  void Report(const std::vector<FileRow>& rows, int64_t crowdId = kCrowdId) {
    TFadexCrowdFileList list;
    for (const FileRow& row : rows) {
      auto file = std::make_unique<TFadexCrowdFile>();
      file->id = QLatin1String(row.id);
      file->name = QLatin1String(row.name);
      file->size = row.size;
      file->uploader = row.uploader;
      file->time = kNow - 3600;
      file->url = QStringLiteral("http://127.0.0.1/g/") + QLatin1String(row.id);
      // Comes back as the last value of the download request, and uploads are expected to carry
      // the same type.
      file->encrypttype = 1;
      list.Add(std::move(file));
    }
    ReportBytes(list.SaveToXmlText(true).toUtf8(), crowdId);
  }

  // Kept apart from Report so that a test can send bytes that are no valid list.
  void ReportBytes(const QByteArray& bytes, int64_t crowdId = kCrowdId) {
    TFileTransGroupFilesReportMsg msg;
    msg.GroupType = gtCrowd;
    msg.GroupID = crowdId;
    msg.SetData(bytes.constData(), bytes.size());
    m_app->Bus().Send(msg);
  }

  template <class T>
  void Send(const QString& fileId, int transType = 0) {
    T msg;
    msg.FileID = fileId;
    // The transfer direction is set only on messages that have such a field; for the others the
    // branch isn't compiled, so one helper serves both.
    if constexpr (requires { msg.TransType; }) msg.TransType = transType;
    m_app->Bus().Send(msg);
  }

  // Runs the action and returns the texts of just the file requests listed here, in order, so
  // unrelated requests don't disturb the comparisons.
  QStringList FileRequests(const std::function<void()>& action) {
    return appcoretest::RequestTexts(
        Recorder(), action,
        {"FileTransEnumGroupFiles", "FileTransUploadFile", "FileTransDownloadFile",
         "FileTransDeleteGroupFile", "FileTransPauseUploadFile", "FileTransResumeUploadFile",
         "FileTransPauseDownloadFile", "FileTransResumeDownloadFile", "FileTransCloseSendFile",
         "FileTransCloseRecvFile"});
  }

  static QStringList Names(TIMCrowdShareFrame* frame) { return frame->ListBox()->RowTexts(); }

  TCrowdFile* File(TIMCrowdShareFrame* frame, const char* id) {
    return frame->ListBox()->Files().FindByFileID(QLatin1String(id));
  }

  // Writes a real file into the temporary folder, since uploads look at the disk. Zero bytes makes
  // the empty file that the window's check refuses.
  QString SourceFile(const QString& name, int bytes = 1000) {
    const QString path = m_sources.filePath(name);
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(QByteArray(bytes, 'x'));
    return path;
  }

  TUser* m_bob = nullptr;
  TCrowd* m_crowd = nullptr;
  // A borrowed pointer. TearDown finds the forms by itself, so a test may delete this one and
  // leave the pointer behind.
  TIMPrivateChatForm* m_form = nullptr;
  QTemporaryDir m_sources;
  // The path the save dialog returns; left empty, the dialog is cancelled.
  QString chosen;
  QMessageBox::StandardButton answer = QMessageBox::Yes;
};

// ---- the tab ----

TEST_F(CrowdShareFrameTest, TabOpensByButtonAndByMessageAndAsksForTheList) {
  m_crowd = NewCrowd(kBobId);
  m_form = CreateForm<TIMPrivateChatForm>(m_crowd);
  m_form->show();
  EXPECT_TRUE(m_form->acBigCrowdShare->isVisible());
  TUIIMOpenCrowdShareFrameMsg other;
  other.CrowdID = kCrowdId + 1;
  m_app->Bus().Send(other);
  // A message for crowd 9302 goes through the same bus and must not create the frame.
  EXPECT_EQ(m_form->CrowdShareFrame(), nullptr);
  TUIIMOpenCrowdShareFrameMsg open;
  open.CrowdID = kCrowdId;
  const QStringList made = FileRequests([&] { m_app->Bus().Send(open); });
  // Exactly one request: opening the tab asks for the list once.
  EXPECT_EQ(made, QStringList{QStringLiteral("FileTransEnumGroupFiles(3|9301)")});
  ASSERT_NE(m_form->CrowdShareFrame(), nullptr);
  QStringList tabs;
  for (TIconButton* tab : m_form->Tabs()) tabs << tab->text();
  EXPECT_EQ(tabs, (QStringList{m_form->ResCrowdInfoTab.Text(), m_form->ResCrowdShareTab.Text()}));
  // The button is disabled once its tab is open.
  EXPECT_FALSE(m_form->acBigCrowdShare->isEnabled());
  EXPECT_EQ(m_form->pnlRightSide->width(), TIMCrowdShareFrame::kPreferredWidth);
  // The refresh button asks again.
  EXPECT_EQ(FileRequests([&] { m_form->CrowdShareFrame()->acRefresh->trigger(); }).size(), 1);
}

// ---- the list ----

TEST_F(CrowdShareFrameTest, RefreshKeepsRunningTransfersAndReplacesIdleRows) {
  TIMCrowdShareFrame* frame = Frame();
  Report({{"f1", "a.txt", 1000, kBobId}, {"f2", "b.txt", 2000, kBobId}, {"f3", "c.txt", 3000, kMyId}});
  EXPECT_EQ(Names(frame), (QStringList{"a.txt", "b.txt", "c.txt"}));
  // From here f1 is a running download while f2 and f3 stay idle.
  Send<TFileTransBeginMsg>(QStringLiteral("f1"), FILETRANSTYPE_DOWN);
  TFileTransProgressMsg progress;
  progress.FileID = QStringLiteral("f1");
  progress.BytesTransed = 425;
  m_app->Bus().Send(progress);
  // Another crowd's report changes nothing.
  Report({}, kCrowdId + 1);
  EXPECT_EQ(Names(frame).size(), 3);
  Report(
      {{"f1", "a-renamed.txt", 1000, kBobId}, {"f2", "b2.txt", 2000, kBobId}, {"f4", "d.txt", 10, kBobId}});
  // The running f1 keeps its old name although the report renames it. Idle f2 takes its new name,
  // f3 is gone because the report lacks it, and f4 is new.
  EXPECT_EQ(Names(frame), (QStringList{"a.txt", "b2.txt", "d.txt"}));
  TCrowdFile* running = File(frame, "f1");
  ASSERT_NE(running, nullptr);
  EXPECT_EQ(running->Status, ftsDownloading);
  EXPECT_EQ(running->BytesTransed, 425);
  // 425 of 1000 bytes, with both decimals kept. The progress would be lost if the refresh had
  // replaced the row.
  EXPECT_EQ(TIMCrowdShareListBox::PercentText(*running), QStringLiteral("42.50%"));
  // A report that is no list keeps everything.
  ReportBytes(QByteArray("\x01<filelist><file id=", 20));
  // The 20 bytes end in the middle of a tag. Treating that as an empty list would have dropped the
  // rows.
  EXPECT_EQ(Names(frame).size(), 3);
  // A file added on the server.
  TFileTransGroupFileAddedMsg added;
  added.GroupType = gtCrowd;
  added.GroupID = kCrowdId;
  added.FileXml = QStringLiteral("<file id=\"f5\" name=\"e.txt\" size=\"5\" uploader=\"7002\"/>");
  m_app->Bus().Send(added);
  // A single added file goes to the end and needs no full report.
  EXPECT_EQ(Names(frame).last(), QStringLiteral("e.txt"));
}

TEST_F(CrowdShareFrameTest, UploadsQueueTenAndPassTheWindowsCheck) {
  TIMCrowdShareFrame* frame = Frame();
  QStringList files;
  for (int i = 0; i < 11; ++i) files << SourceFile(QStringLiteral("u%1.txt").arg(i));
  const QString empty = SourceFile(QStringLiteral("empty.txt"), 0);
  // Twelve files now: the empty one first, then eleven good ones for ten places.
  files.prepend(empty);
  boxes.clear();
  const QStringList made = FileRequests([&] { frame->UploadFiles(files); });
  // The empty file takes up none of the ten places, so u0 to u9 are sent and only u10 is left
  // over.
  ASSERT_EQ(made.size(), 10);
  // files[1] is the first good file, since the refused one stands at index 0.
  EXPECT_TRUE(made[0].contains(QStringLiteral("name=\"%1\"").arg(files[1]))) << made[0].toStdString();
  EXPECT_TRUE(made[0].contains(QStringLiteral("encrypttype=\"1\""))) << made[0].toStdString();
  EXPECT_TRUE(made[0].startsWith(QStringLiteral("FileTransUploadFile(3|9301|<?xml")))
      << made[0].toStdString();
  // Passing the limit is told in one message box, while the refused empty file is told in the
  // window's prompt line.
  EXPECT_EQ(boxes, QStringList{WideFormat(AppStr().FileTransMaxCountFmt, 10)});
  EXPECT_EQ(m_form->lblPrompt->text(),
            WideFormat(AppStr().CannotSendEmptyFileFmt, QStringLiteral("empty.txt")));
  EXPECT_EQ(Names(frame).size(), 10);
  const TCrowdFile* first = frame->ListBox()->Files().GetItem(0);
  // Queued uploads wait until a begin message arrives; until then they count as transfers with
  // nothing done.
  EXPECT_EQ(first->Status, ftsWaitFor);
  EXPECT_EQ(first->FromUserID, kMyId);
  EXPECT_EQ(first->TransType, FILETRANSTYPE_UP);
  // A refresh keeps the queued uploads.
  Report({{"s1", "server.txt", 10, kBobId}});
  // Ten queued uploads and the one file from the server, although the report knows nothing of the
  // uploads.
  EXPECT_EQ(Names(frame).size(), 11);
}

TEST_F(CrowdShareFrameTest, RowButtonsDownloadPauseResumeAndStop) {
  TIMCrowdShareFrame* frame = Frame();
  Report({{"d1", "down.txt", 1000, kBobId}, {"d2", "gone.txt", 1000, kBobId}});
  chosen = m_sources.filePath(QStringLiteral("saved.txt"));
  QStringList made = FileRequests([&] { frame->ButtonClick(TCrowdShareBtn::Download, File(frame, "d1")); });
  // The address, id, chosen path and encryption type, in that order.
  EXPECT_EQ(made,
            QStringList{QStringLiteral("FileTransDownloadFile(http://127.0.0.1/g/d1|d1|%1|1)").arg(chosen)});
  TCrowdFile* down = File(frame, "d1");
  // The row changes with the request itself, without waiting for a begin message.
  EXPECT_EQ(down->Status, ftsDownloading);
  EXPECT_EQ(down->SaveFileName, chosen);
  // A button click also makes its file the current one, which the menu actions work on.
  EXPECT_EQ(frame->CurrentFile(), down);
  made = FileRequests([&] {
    frame->ButtonClick(TCrowdShareBtn::Pause, down);
    EXPECT_EQ(down->Status, ftsDownloadPaused);
    frame->ButtonClick(TCrowdShareBtn::Resume, down);
    EXPECT_EQ(down->Status, ftsDownloading);
    frame->ButtonClick(TCrowdShareBtn::Stop, down);
  });
  // The statuses are checked inside the action, between the clicks, so each button acts on the
  // state the one before it left.
  EXPECT_EQ(made, (QStringList{"FileTransPauseDownloadFile(d1)", "FileTransResumeDownloadFile(d1)",
                               "FileTransCloseRecvFile(d1)"}));
  // A stopped download becomes an idle row again, because the file is still on the server.
  EXPECT_EQ(down->Status, ftsIdle);
  EXPECT_EQ(Names(frame).size(), 2);

  // A stopped upload leaves the list.
  frame->UploadFiles({SourceFile(QStringLiteral("up.txt"))});
  // Index 2, as uploads are appended after the two reported files.
  TCrowdFile* up = frame->ListBox()->Files().GetItem(2);
  Send<TFileTransBeginMsg>(up->FileID, FILETRANSTYPE_UP);
  EXPECT_EQ(up->Status, ftsUploading);
  // Copied beforehand: stopping removes the upload's row, and the pointer must not be read after
  // that.
  const QString upId = up->FileID;
  made = FileRequests([&] { frame->ButtonClick(TCrowdShareBtn::Stop, up); });
  EXPECT_EQ(made, QStringList{QStringLiteral("FileTransCloseSendFile(%1)").arg(upId)});
  EXPECT_EQ(Names(frame), (QStringList{"down.txt", "gone.txt"}));

  // The file went while the save dialog was open.
  TCrowdFile* gone = File(frame, "d2");
  boxes.clear();
  // This handler sends the deletion while the save dialog is up and then accepts the dialog, so
  // the file is gone by the time the path comes back.
  m_services->RunDialog = [this](QDialog& dialog) {
    if (auto* files = qobject_cast<QFileDialog*>(&dialog)) {
      TFileTransGroupFileDeletedMsg deleted;
      deleted.GroupType = gtCrowd;
      deleted.GroupID = kCrowdId;
      deleted.FileID = QStringLiteral("d2");
      m_app->Bus().Send(deleted);
      files->selectFile(chosen);
      return static_cast<int>(QDialog::Accepted);
    }
    if (auto* box = qobject_cast<QMessageBox*>(&dialog)) boxes << box->text();
    return static_cast<int>(QDialog::Accepted);
  };
  made = FileRequests([&] { frame->ButtonClick(TCrowdShareBtn::Download, gone); });
  // No download may start for the deleted file. Its pointer is stale by now, so the checks use
  // only the requests, the box and the names.
  EXPECT_EQ(made, QStringList());
  EXPECT_EQ(boxes, QStringList{frame->ResFileMaybeDeleted.Text()});
  EXPECT_EQ(Names(frame), QStringList{"down.txt"});
}

TEST_F(CrowdShareFrameTest, FailuresAndAFileDeletedDuringItsDownload) {
  TIMCrowdShareFrame* frame = Frame();
  Report({{"d1", "down.txt", 1000, kBobId}, {"d2", "deleted.txt", 1000, kBobId}});
  frame->UploadFiles({SourceFile(QStringLiteral("up.txt"))});
  // The id is copied because the failure takes the upload's row away.
  const QString upId = frame->ListBox()->Files().GetItem(2)->FileID;
  Send<TFileTransBeginMsg>(upId, FILETRANSTYPE_UP);
  Send<TFileTransBeginMsg>(QStringLiteral("d1"), FILETRANSTYPE_DOWN);
  Send<TFileTransBeginMsg>(QStringLiteral("d2"), FILETRANSTYPE_DOWN);
  boxes.clear();
  for (const QString& id : {upId, QStringLiteral("d1")}) {
    TFileTransFailureMsg failure;
    failure.FileID = id;
    failure.ErrorCode = 409;
    m_app->Bus().Send(failure);
  }
  // Told after the dispatch.
  EXPECT_EQ(boxes, QStringList());
  QCoreApplication::processEvents();
  // The error text and its number follow the file's message after a blank line, in the same form
  // for both directions.
  const QString detail =
      QStringLiteral("\r\n\r\n") + WideFormat(QStringLiteral("%s(#%d)"), TPalvofn::GetErrorText(409), 409);
  EXPECT_EQ(boxes,
            (QStringList{WideFormat(ImStr().FileUploadFailureFmt, QStringLiteral("up.txt")) + detail,
                         WideFormat(ImStr().FileDownloadFailureFmt, QStringLiteral("down.txt")) + detail}));
  // The failed upload leaves the list while the failed download stays and turns idle, ready to be
  // tried again.
  EXPECT_EQ(Names(frame), (QStringList{"down.txt", "deleted.txt"}));
  EXPECT_EQ(File(frame, "d1")->Status, ftsIdle);

  boxes.clear();
  TFileTransGroupFileDeletedMsg deleted;
  deleted.GroupType = gtCrowd;
  deleted.GroupID = kCrowdId;
  deleted.FileID = QStringLiteral("d2");
  m_app->Bus().Send(deleted);
  QCoreApplication::processEvents();
  // Losing a file during its own download is told to the user, unlike the idle case that follows.
  EXPECT_EQ(boxes, QStringList{frame->ResFileMaybeDeleted.Text()});
  EXPECT_EQ(Names(frame), QStringList{"down.txt"});
  // An idle file deleted on the server just goes.
  boxes.clear();
  deleted.FileID = QStringLiteral("d1");
  m_app->Bus().Send(deleted);
  QCoreApplication::processEvents();
  EXPECT_EQ(boxes, QStringList());
  EXPECT_EQ(Names(frame), QStringList());
}

TEST_F(CrowdShareFrameTest, DeleteOnlyForTheUploaderOrTheCreator) {
  struct Case {
    const char* name;
    int64_t creator;
    int64_t uploader;
    bool allowed;
  };
  for (const Case& c :
       {Case{"mine in bob's crowd", kBobId, kMyId, true}, Case{"bob's in my crowd", kMyId, kBobId, true},
        Case{"bob's in bob's crowd", kBobId, kBobId, false}}) {
    SCOPED_TRACE(c.name);
    TIMCrowdShareFrame* frame = Frame(c.creator);
    Report({{"x1", "x.txt", 10, c.uploader}});
    // The menu click makes x1 the current file and updates the delete action before the menu
    // opens, so both can be checked afterwards.
    frame->ButtonClick(TCrowdShareBtn::Menu, File(frame, "x1"));
    ASSERT_FALSE(menus.empty());
    EXPECT_EQ(menus.back(), frame->ppCrowdShare);
    EXPECT_EQ(frame->acDeleteFile->isEnabled(), c.allowed);
    // Called directly and not through the action, to show that the permission is checked here as
    // well and not only by disabling the menu item.
    const QStringList made = FileRequests([&] { frame->DeleteCurrentFile(); });
    EXPECT_EQ(made.size(), c.allowed ? 1 : 0);
    if (c.allowed) EXPECT_EQ(made[0], QStringLiteral("FileTransDeleteGroupFile(3|9301|x1)"));
    // The next case needs a new window; the crowd stays and gets its new creator in Frame.
    delete m_form;
    menus.clear();
  }
}

TEST_F(CrowdShareFrameTest, ClosingWithARunningTransferAsksAndStopsAll) {
  TIMCrowdShareFrame* frame = Frame();
  Report({{"d1", "down.txt", 1000, kBobId}});
  Send<TFileTransBeginMsg>(QStringLiteral("d1"), FILETRANSTYPE_DOWN);
  answer = QMessageBox::No;
  boxes.clear();
  // Answering No keeps the window open and leaves the download running.
  EXPECT_FALSE(m_form->CanCloseChat());
  EXPECT_EQ(boxes, QStringList{frame->ResCurrTaskRunningTheExit.Text()});
  EXPECT_EQ(File(frame, "d1")->Status, ftsDownloading);
  answer = QMessageBox::Yes;
  const QStringList made = FileRequests([&] { EXPECT_TRUE(m_form->CanCloseChat()); });
  // Answering Yes cancels the transfer first and then lets the window close.
  EXPECT_EQ(made, QStringList{QStringLiteral("FileTransCloseRecvFile(d1)")});
  EXPECT_EQ(File(frame, "d1")->Status, ftsIdle);
}

// ---- painting and hits ----

TEST_F(CrowdShareFrameTest, RowButtonsWhereTheyArePainted) {
  // The right edge is 2 + 396 = 398. The menu button therefore starts at 398 - 11 - 4 = 383, and 2
  // down, half of 25 - 20.
  const QRect small(2, 0, 396, TIMCrowdShareListBox::kSmallRowHeight);
  const QRect large(2, 25, 396, TIMCrowdShareListBox::kLargeRowHeight);
  // Sizes at least the table's, centred in the row or the large row's upper half.
  EXPECT_EQ(TIMCrowdShareListBox::ButtonRect(TCrowdShareBtn::Menu, small, false, QSize(5, 5)),
            QRect(383, 2, 11, 20));
  EXPECT_EQ(TIMCrowdShareListBox::ButtonRect(TCrowdShareBtn::Menu, large, true, QSize(5, 5)),
            QRect(383, 27, 11, 20));
  // A picture wider than the minimum of 80 keeps its width.
  EXPECT_EQ(TIMCrowdShareListBox::ButtonRect(TCrowdShareBtn::Download, small, false, QSize(90, 22)).width(),
            90);
  // 398 - 48 = 350 across, and (25 - 13) / 2 = 6 down.
  EXPECT_EQ(TIMCrowdShareListBox::ButtonRect(TCrowdShareBtn::Pause, small, false, QSize(5, 5)),
            QRect(350, 6, 13, 13));

  TIMCrowdShareFrame* frame = Frame();
  Report({{"p1", "first.txt", 1000, kBobId}, {"p2", "second.txt", 1000, kBobId}});
  TIMCrowdShareListBox* list = frame->ListBox();
  // Selecting the second row makes it the large one, and p1 becomes the running row above it.
  list->SelectOnly(File(frame, "p2"));
  Send<TFileTransBeginMsg>(QStringLiteral("p1"), FILETRANSTYPE_DOWN);
  // The rectangles exist only after a paint, so one is forced before they are read.
  list->viewport()->repaint();
  QCoreApplication::processEvents();
  // The idle selected row offers menu and download; the running row pause and stop.
  for (TCrowdShareBtn kind : {TCrowdShareBtn::Menu, TCrowdShareBtn::Download}) {
    const QRect at = list->ButtonRectOf(File(frame, "p2"), kind);
    ASSERT_FALSE(at.isEmpty());
    TCrowdFile* hit = nullptr;
    EXPECT_EQ(list->ButtonAt(at.center(), &hit), kind);
    EXPECT_EQ(hit, File(frame, "p2"));
    // The buttons must lie inside the row as the list box lays it out, which ties painting and row
    // geometry together.
    EXPECT_TRUE(list->GetRowRect(1).contains(at));
  }
  for (TCrowdShareBtn kind : {TCrowdShareBtn::Pause, TCrowdShareBtn::Stop})
    EXPECT_EQ(list->ButtonAt(list->ButtonRectOf(File(frame, "p1"), kind).center()), kind);
  // Buttons the state hides have no rectangle, so they can't be hit by accident.
  EXPECT_TRUE(list->ButtonRectOf(File(frame, "p1"), TCrowdShareBtn::Resume).isEmpty());
  EXPECT_TRUE(list->ButtonRectOf(File(frame, "p1"), TCrowdShareBtn::Download).isEmpty());
  EXPECT_EQ(list->GetRowRect(1).height(), TIMCrowdShareListBox::kLargeRowHeight);

  // A press on the running row's stop button stops it.
  const QRect stop = list->ButtonRectOf(File(frame, "p1"), TCrowdShareBtn::Stop);
  // A real click on the viewport, which covers the whole way from the press through ButtonClick to
  // the request.
  const QStringList made =
      FileRequests([&] { QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, stop.center()); });
  EXPECT_EQ(made, QStringList{QStringLiteral("FileTransCloseRecvFile(p1)")});
  // The menu key on the selected row opens its menu.
  list->SelectOnly(File(frame, "p2"));
  menus.clear();
  // Sent to the list itself, which handles keys, while the mouse click above went to the viewport.
  QTest::keyClick(list, Qt::Key_Menu);
  ASSERT_EQ(menus.size(), 1u);
  EXPECT_EQ(menus.front(), frame->ppCrowdShare);
}

TEST_F(CrowdShareFrameTest, EnglishTextsAndASkinChange) {
  {
    palvotest::TShippedLanguageScope scope(QStringLiteral("en_us"));
    // The texts are loaded again inside the language scope, and once more after it ends, so
    // neither half sees the other's strings.
    ResetStringTables();
    TIMCrowdShareFrame* frame = Frame();
    // Both the frame and its window are searched, since the tab and the large button belong to the
    // window.
    for (QWidget* widget : {static_cast<QWidget*>(frame), static_cast<QWidget*>(m_form)}) {
      EXPECT_EQ(palvotest::MissingLanguageKeys(widget), QStringList());
      EXPECT_EQ(palvotest::HanTexts(widget), QStringList());
    }
    EXPECT_EQ(frame->acUploadFile->text(), QStringLiteral("Upload file"));
    // Deleted while the English scope still holds, so the next part starts with a new window.
    delete m_form;
  }
  ResetStringTables();
  TIMCrowdShareFrame* frame = Frame();
  Report({{"k1", "k.txt", 10, kBobId}});
  const QPoint probe(frame->ListBox()->viewport()->width() - 20, 40);
  // A point 4 pixels in from the top right corner of the panel. The skin change has to give it
  // another colour.
  const QRgb before = Picture(frame->pnlTop).pixel(QPoint(frame->pnlTop->width() - 4, 4));
  SetSkin(QStringLiteral("Dark"));
  EXPECT_NE(Picture(frame->pnlTop).pixel(QPoint(frame->pnlTop->width() - 4, 4)), before);
  (void)probe;
}

TEST_F(CrowdShareFrameTest, Screenshots) {
  SaveScreenshots(QStringLiteral("chat-crowd-share"), [this]() -> QWidget* {
    // Created without being shown; the window is handed back through the return value.
    TIMCrowdShareFrame* frame = Frame(kBobId, false);
    m_form = nullptr;
    Report({{"s1", "Lake map.pdf", 2400000, kBobId},
            {"s2", "Boat rota.xlsx", 48000, kMyId},
            {"s3", "Photos from the spring trip.zip", 73000000, kBobId},
            {"s4", "Knots.txt", 1200, kBobId}});
    // The selected row shows the large layout with its second line of uploader, date and size.
    frame->ListBox()->SelectOnly(File(frame, "s2"));
    Send<TFileTransBeginMsg>(QStringLiteral("s3"), FILETRANSTYPE_DOWN);
    TFileTransProgressMsg progress;
    progress.FileID = QStringLiteral("s3");
    // 31025000 of 73000000 bytes, which the row shows as 42.50%.
    progress.BytesTransed = 31025000;
    m_app->Bus().Send(progress);
    return frame->window();
  });
}

}  // namespace
}  // namespace quarv::chattest
