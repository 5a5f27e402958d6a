// The group file window: records per member and file in order, one start
// per second on the manual clock, a paused record holding back new starts,
// the actions by state as a table, send again and a missing file, delete
// of a running record, the bus messages, the state texts and colours, the
// records after the user database comes back, the keyboard, English
// texts, screenshots.

#include <QFileDialog>
#include <QHeaderView>
#include <QMenu>
#include <QTableView>
#include <QToolButton>

#include "ChatTest.h"
#include "quarv/ChatWindows.h"
#include "quarv/FileTransMsgs.h"
#include "quarv/FormOpeners.h"
#include "quarv/IMSendGroupFileFrm.h"
#include "quarv/QuarvSystem.h"
#include "quarv/UIQMsgs.h"
#include "quarv/UserDB.h"
#include "quarv/UserDBClasses.h"

namespace quarv::chattest {
namespace {

// The group id given with each queued record; the screenshots use the next number for a second
// group.
constexpr int64_t kDeptId = 9100;

// Exercises the send queue of the shared group file window from queuing to the final state.
// AddFiles turns members and files into records, the manual clock starts them one by one, and
// actions or bus messages then change their TransState, which decides the text, the colour and the
// enabled actions. Tests look at the same records from several sides: the visible rows, the
// states, the requests sent and the rows in the database. The window is shared through
// SendGroupFileForm(), so it has to be freed before the application behind it goes.
class IMSendGroupFileFormTest : public ChatTest {
 protected:
  void SetUp() override {
    ChatTest::SetUp();
    ASSERT_TRUE(m_dir.isValid());
    // The order of this list is the order of the rows: with two files, Bob has rows 0 and 1, Carol
    // 2 and 3, Dan 4 and 5.
    m_members = {NewUser(kBobId, QStringLiteral("Bob")), NewUser(kCarolId, QStringLiteral("Carol")),
                 NewUser(kCarolId + 1, QStringLiteral("Dan"))};
    m_a = File(QStringLiteral("a.txt"), 1000);
    // Empty on purpose: its percentage cannot be worked out by dividing by the size.
    m_b = File(QStringLiteral("b.pdf"), 0);
    // Message boxes are noted and answered with Yes where they have that button, so confirmations
    // go through without a user. A box without it is only noted.
    m_services->RunDialog = [this](QDialog& dialog) {
      if (auto* box = qobject_cast<QMessageBox*>(&dialog)) {
        boxes << box->text();
        if (QAbstractButton* yes = box->button(QMessageBox::Yes)) yes->click();
      }
      return static_cast<int>(QDialog::Accepted);
    };
  }

  void TearDown() override {
    // The window would otherwise stay behind for the next test, with the records of this one.
    FreeSendGroupFileForm();
    ChatTest::TearDown();
  }

  // Makes a file of the given length and returns its path. It uses EXPECT because a fatal ASSERT
  // cannot be used in a function that returns a value.
  QString File(const QString& name, int bytes) {
    const QString path = m_dir.filePath(name);
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(QByteArray(bytes, 'g'));
    return path;
  }

  // Fetches the shared window and shows it, so repeated calls work on the same form and its rows.
  TIMSendGroupFileForm* Form() {
    TIMSendGroupFileForm* form = SendGroupFileForm();
    form->show();
    QCoreApplication::processEvents();
    return form;
  }

  TIMSendGroupFileForm* Queued() {
    TIMSendGroupFileForm* form = Form();
    form->AddFiles(gtPubGroup, QStringLiteral("R&D"), {m_a, m_b}, m_members, kDeptId);
    return form;
  }

  // Reads the cells through the model, as the view does, and joins them to one line such as
  // "a.txt|Bob|R&D|-|等待发送". The state is section 4, which the tests pick out by the bar; the names
  // used here must therefore not contain one.
  QStringList Rows(TIMSendGroupFileForm* form) const {
    QStringList rows;
    QAbstractItemModel* model = form->lvGroupFileTrans->model();
    for (int row = 0; row < model->rowCount(); ++row) {
      QStringList cells;
      for (int column = 0; column < model->columnCount(); ++column)
        cells << model->index(row, column).data().toString();
      rows << cells.join(QLatin1Char('|'));
    }
    return rows;
  }

  // Keeps the four requests that start, close, pause and resume an upload, so an empty list means
  // that none of these was made during the action.
  QStringList FileRequests(const std::function<void()>& action) {
    return appcoretest::RequestTexts(Recorder(), action,
                                     {"FileTransInviteImFile", "FileTransCloseSendFile",
                                      "FileTransPauseUploadFile", "FileTransResumeUploadFile"});
  }

  // The records' states in list order.
  static QList<int64_t> States(TIMSendGroupFileForm* form) {
    QList<int64_t> states;
    for (int row = 0; row < form->RowCount(); ++row) states << form->RecordAt(row)->TransState;
    return states;
  }

  // The query reads the database file from outside the application, so writes still waiting must
  // be flushed first. Each line has the form "Bob|-3", in order of creation.
  QString DbStates() {
    m_app->MyUserDB()->Flush();
    return Sqlite3(m_app->MyUserDB()->FileName(),
                   QStringLiteral("select ToUserNickName, TransState from GroupFileTrans order by ID;"));
  }

  QTemporaryDir m_dir;
  QList<TUser*> m_members;
  QString m_a;
  QString m_b;
};

TEST_F(IMSendGroupFileFormTest, TwoFilesForThreeMembersMakeSixRowsInMemberOrder) {
  TIMSendGroupFileForm* form = Queued();
  EXPECT_EQ(
      Rows(form),
      (QStringList{QStringLiteral("a.txt|Bob|R&D|-|等待发送"), QStringLiteral("b.pdf|Bob|R&D|-|等待发送"),
                   QStringLiteral("a.txt|Carol|R&D|-|等待发送"), QStringLiteral("b.pdf|Carol|R&D|-|等待发送"),
                   QStringLiteral("a.txt|Dan|R&D|-|等待发送"), QStringLiteral("b.pdf|Dan|R&D|-|等待发送")}));
  const TGroupFileTransRecord* first = form->RecordAt(0);
  EXPECT_EQ(first->OwnerUserID, kMyId);
  EXPECT_EQ(first->GroupType, gtPubGroup);
  EXPECT_EQ(first->GroupID, kDeptId);
  EXPECT_EQ(first->FileBytes, 1000);
  // The record has a database key already, although nothing has been sent yet.
  EXPECT_GT(first->ID, 0);
  EXPECT_EQ(first->FileID.size(), 36);
  EXPECT_EQ(DbStates().count(QStringLiteral("|-3")), 6);
}

TEST_F(IMSendGroupFileFormTest, OneRecordStartsPerSecondAndAPauseHoldsTheRestBack) {
  TIMSendGroupFileForm* form = Queued();
  // One millisecond short of the interval nothing may start; the next millisecond brings the first
  // start, and only that one.
  QStringList made = FileRequests([&] { m_clock.Advance(999); });
  EXPECT_EQ(made, QStringList());
  made = FileRequests([&] { m_clock.Advance(1); });
  ASSERT_EQ(made.size(), 1);
  EXPECT_TRUE(made[0].startsWith(QStringLiteral("FileTransInviteImFile(%1|").arg(kBobId)))
      << made[0].toStdString();
  EXPECT_TRUE(made[0].contains(form->RecordAt(0)->FileID));
  EXPECT_TRUE(made[0].endsWith(QStringLiteral("|2)")));
  // -2 is a running record, -3 a waiting one. Only the first has moved.
  EXPECT_EQ(States(form), (QList<int64_t>{-2, -3, -3, -3, -3, -3}));
  // The fourth column holds "-" until the record is started.
  EXPECT_NE(Rows(form)[0].split(QLatin1Char('|'))[3], QStringLiteral("-"));

  form->SelectRows({0});
  EXPECT_EQ(FileRequests([&] { form->acPause->trigger(); }),
            QStringList{QStringLiteral("FileTransPauseUploadFile(%1)").arg(form->RecordAt(0)->FileID)});
  // Three intervals go by with five records waiting, and none of them starts.
  EXPECT_EQ(FileRequests([&] { m_clock.Advance(3000); }), QStringList())
      << "a paused record holds new starts back";
  form->SelectRows({0});
  form->acResume->trigger();
  // The three intervals lost to the pause are not made up: one second after resuming brings one
  // start. Two records then run at once, so a running record does not block the queue, only a
  // paused one does.
  EXPECT_EQ(FileRequests([&] { m_clock.Advance(1000); }).size(), 1);
  EXPECT_EQ(States(form), (QList<int64_t>{-2, -2, -3, -3, -3, -3}));

  // Cancelling or deleting the paused record lets the queue go on.
  form->SelectRows({1});
  form->acPause->trigger();
  form->SelectRows({1});
  form->acCancel->trigger();
  // Row 1 is now cancelled and no longer counts as paused, so row 2 starts. It is paused next and
  // blocks the queue again until it is deleted.
  EXPECT_EQ(FileRequests([&] { m_clock.Advance(1000); }).size(), 1);
  form->SelectRows({2});
  form->acPause->trigger();
  EXPECT_EQ(FileRequests([&] { m_clock.Advance(1000); }), QStringList());
  // The id is copied before the deletion, since the record cannot be asked for it afterwards.
  const QString paused = form->RecordAt(2)->FileID;
  form->SelectRows({2});
  EXPECT_EQ(FileRequests([&] { form->acDelete->trigger(); }),
            QStringList{QStringLiteral("FileTransCloseSendFile(%1)").arg(paused)});
  // With the paused row gone, Dan's or Carol's next waiting record moves up and starts within one
  // interval.
  EXPECT_EQ(FileRequests([&] { m_clock.Advance(1000); }).size(), 1);
}

TEST_F(IMSendGroupFileFormTest, DeletingARunningRecordClosesItFirst) {
  TIMSendGroupFileForm* form = Queued();
  m_clock.Advance(1000);
  const QString running = form->RecordAt(0)->FileID;
  // One running and one waiting record are deleted together. Only the running one needs a close
  // request, as nothing was started for the other, and a single confirmation covers both.
  form->SelectRows({0, 5});
  const QStringList made = FileRequests([&] { form->acDelete->trigger(); });
  EXPECT_EQ(made, QStringList{QStringLiteral("FileTransCloseSendFile(%1)").arg(running)});
  EXPECT_EQ(boxes, QStringList{form->ResConfirmDeleteSelectedRecord.Text()});
  EXPECT_EQ(form->RowCount(), 4);
  // The record must be gone from the shared list as well as from the view, and the four remaining
  // database lines show that it was removed there too.
  EXPECT_EQ(WindowCtx().GroupFileTransRecords().FindByFileID(running), nullptr);
  EXPECT_EQ(form->SelectedRows(), QList<int>());
  EXPECT_EQ(DbStates().split(QLatin1Char('\n')).size(), 4);
}

TEST_F(IMSendGroupFileFormTest, ActionsFollowTheSelectedRecordsState) {
  struct Case {
    int64_t state;
    bool pause, resume, cancel, sendAgain;
  };
  // Waiting (-3) can only be cancelled, running (-2) also paused, paused (-1) resumed or
  // cancelled. Every finished state, whether sent (0), cancelled (-4), received (-5), refused (-6)
  // or an error code such as 409, allows nothing but sending again. Delete is possible in each of
  // them.
  const Case cases[] = {{-3, false, false, true, false}, {-2, true, false, true, false},
                        {-1, false, true, true, false},  {0, false, false, false, true},
                        {-4, false, false, false, true}, {-5, false, false, false, true},
                        {-6, false, false, false, true}, {409, false, false, false, true}};
  TIMSendGroupFileForm* form = Queued();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.state);
    // The state is written straight into the record, which tells nobody; selecting the row
    // afterwards makes the actions be judged by the new state.
    form->RecordAt(0)->TransState = c.state;
    form->SelectRows({0});
    EXPECT_EQ(form->acPause->isEnabled(), c.pause);
    EXPECT_EQ(form->acResume->isEnabled(), c.resume);
    EXPECT_EQ(form->acCancel->isEnabled(), c.cancel);
    EXPECT_EQ(form->acSendAgain->isEnabled(), c.sendAgain);
    EXPECT_TRUE(form->acDelete->isEnabled());
  }
  form->SelectRows({0, 1});
  EXPECT_FALSE(form->acCancel->isEnabled()) << "one row at a time";
  EXPECT_TRUE(form->acDelete->isEnabled());
  EXPECT_TRUE(form->acSelectAll->isEnabled());
  form->acSelectAll->trigger();
  EXPECT_EQ(form->SelectedRows().size(), 6);
  // With all six rows selected there is nothing left to select.
  EXPECT_FALSE(form->acSelectAll->isEnabled());
}

TEST_F(IMSendGroupFileFormTest, SendAgainRequeuesWithTheSameFileIdUnlessTheFileIsGone) {
  TIMSendGroupFileForm* form = Queued();
  m_clock.Advance(1000);
  const QString id = form->RecordAt(0)->FileID;
  TFileTransFailureMsg failure;
  failure.FileID = id;
  // The error code itself becomes the state, so a failure is kept as its number and not as one
  // common value.
  failure.ErrorCode = 409;
  m_app->Bus().Send(failure);
  EXPECT_EQ(form->RecordAt(0)->TransState, 409);
  form->SelectRows({0});
  form->acSendAgain->trigger();
  EXPECT_EQ(form->RecordAt(0)->TransState, -3);
  // Five other records have been waiting since the start, yet the one sent again is next.
  const QStringList made = FileRequests([&] { m_clock.Advance(1000); });
  ASSERT_EQ(made.size(), 1);
  EXPECT_TRUE(made[0].contains(id)) << "the newest waiting record again, with its id";

  // The record runs again, so the same message makes it fail a second time. Its file is removed
  // before the new attempt, which must then only report the missing path and leave the state at
  // 409, not put the record back in the queue.
  m_app->Bus().Send(failure);
  QFile::remove(m_a);
  form->SelectRows({0});
  form->acSendAgain->trigger();
  EXPECT_EQ(boxes, QStringList{WideFormat(form->ResFileNotFoundFmt.Text(), m_a)});
  EXPECT_EQ(form->RecordAt(0)->TransState, 409);
}

TEST_F(IMSendGroupFileFormTest, BusMessagesMoveTheirRecordsOnly) {
  TIMSendGroupFileForm* form = Queued();
  m_clock.Advance(1000);
  const QString id = form->RecordAt(0)->FileID;
  // The message is taken by value and given the record's id here, so a default-built temporary can
  // be passed in.
  auto send = [&](auto msg) {
    msg.FileID = id;
    m_app->Bus().Send(msg);
  };
  send(TFileTransBeginMsg());
  TFileTransProgressMsg progress;
  // 250 of the 1000 bytes of a.txt give the 25 % expected in the state column.
  progress.BytesTransed = 250;
  send(progress);
  EXPECT_EQ(form->BytesOf(*form->RecordAt(0)), 250);
  EXPECT_EQ(Rows(form)[0].section(QLatin1Char('|'), 4), WideFormat(form->ResTransingFmt.Text(), 25));
  send(TFileTransEndMsg());
  // The end of the upload gives 0, which is not yet the end for the receiver: his receipt changes
  // the text once more below.
  EXPECT_EQ(form->RecordAt(0)->TransState, 0);
  EXPECT_EQ(Rows(form)[0].section(QLatin1Char('|'), 4), form->ResSendSuccess.Text());

  TFileTransCanceledMsg other;
  // An id that belongs to no record must leave all six states alone, among them the finished one.
  other.FileID = QStringLiteral("not-ours");
  m_app->Bus().Send(other);
  EXPECT_EQ(States(form), (QList<int64_t>{0, -3, -3, -3, -3, -3}));

  // The receipt: the user database sets the state, the window repaints it.
  TUIIMFileRecvResultMsg received;
  received.FileID = id;
  received.RecvResult = 0;
  m_app->Bus().Send(received);
  EXPECT_EQ(Rows(form)[0].section(QLatin1Char('|'), 4), form->ResRemoteRecved.Text());
  // A sending empty file shows 0 %.
  form->RecordAt(1)->TransState = -2;
  // Record 1 is b.pdf with 0 bytes, so the percentage has to come out without a division by the
  // size.
  EXPECT_EQ(form->StateText(*form->RecordAt(1)), WideFormat(form->ResTransingFmt.Text(), 0));
}

TEST_F(IMSendGroupFileFormTest, StateTextsColoursAndWeights) {
  struct Case {
    int64_t state;
    QString text;
    QColor colour;
    bool bold;
  };
  TIMSendGroupFileForm* form = Form();
  const QColor red(Qt::red);
  // A default QColor is invalid and equals another invalid one, so the comparison below holds for
  // states without a colour of their own.
  const QColor skins;  // the skin's text colour
  // The last three rows show that a value without a text of its own counts as failed, be it small,
  // large or negative. The running state -2 is not in the table because its text depends on the
  // bytes sent.
  const Case cases[] = {{-3, QStringLiteral("等待发送"), skins, false},
                        {-1, QStringLiteral("已暂停"), skins, true},
                        {0, QStringLiteral("等待对方接收"), skins, false},
                        {-4, QStringLiteral("已取消"), red, false},
                        {-5, QStringLiteral("对方已接收"), QColor(1, 146, 215), false},
                        {-6, QStringLiteral("对方拒绝接收"), red, false},
                        {2, QStringLiteral("发送失败"), red, false},
                        {409, QStringLiteral("发送失败"), red, false},
                        {-99, QStringLiteral("发送失败"), red, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.state);
    // A record of its own, not in any list: text, colour and weight depend on the state alone for
    // these values.
    TGroupFileTransRecord record;
    record.TransState = c.state;
    EXPECT_EQ(form->StateText(record), c.text);
    EXPECT_EQ(TIMSendGroupFileForm::StateColor(c.state), c.colour);
    EXPECT_EQ(TIMSendGroupFileForm::IsBoldState(c.state), c.bold);
  }
}

TEST_F(IMSendGroupFileFormTest, RecordsComeBackAfterTheDatabaseWithRunningOnesFailed) {
  TIMSendGroupFileForm* form = Queued();
  // Two intervals start two records; one is paused, so the restart meets a running, a paused and
  // four waiting records.
  m_clock.Advance(2000);
  form->SelectRows({1});
  form->acPause->trigger();
  EXPECT_EQ(States(form), (QList<int64_t>{-2, -1, -3, -3, -3, -3}));
  // The window goes before the application whose records it shows, and the flush puts the last
  // states into the file that the next start reads.
  FreeSendGroupFileForm();
  m_app->MyUserDB()->Flush();

  // The program starts again for the same user and database.
  m_app.reset();
  m_app = std::make_unique<TPalvoApp>(TPalvoApp::TClock{[this] { return m_clock.NowMs(); }, {}});
  // The same user and the same database name as before, or the records would not be found again.
  LogIn(kMyId, kNow, 1, QStringLiteral("db1"));
  form = Form();
  // An upload does not survive the restart, so running and paused records both come back as 2,
  // which reads as failed and can be sent again. Waiting ones stay at -3 and keep their place.
  EXPECT_EQ(States(form), (QList<int64_t>{2, 2, -3, -3, -3, -3}));
  EXPECT_EQ(Rows(form)[0].section(QLatin1Char('|'), 4), QStringLiteral("发送失败"));
  EXPECT_EQ(Rows(form)[1].split(QLatin1Char('|'))[1], QStringLiteral("Bob"));
}

TEST_F(IMSendGroupFileFormTest, TheOpenersAndTheKeyboard) {
  RegisterChatWindows(*m_services);
  const TFormOpeners& openers = FormOpenersIn(*m_services);
  ASSERT_TRUE(openers.ShowGroupSendFileMgr);
  // One file for two members makes two rows; the opener both queues them and shows the window.
  openers.ShowSendGroupFile(gtPubGroup, QStringLiteral("R&D"), kDeptId, {m_a}, {m_members[0], m_members[1]});
  TIMSendGroupFileForm* form = SendGroupFileForm();
  EXPECT_TRUE(form->isVisible());
  EXPECT_EQ(form->RowCount(), 2);
  // Hidden first, to show that the second opener brings back the same window and not a new one.
  form->hide();
  openers.ShowGroupSendFileMgr();
  EXPECT_TRUE(form->isVisible());

  QTableView* list = form->lvGroupFileTrans;
  list->setFocus();
  // Down and then Up end on row 0 whether or not the list had a current row before.
  QTest::keyClick(list, Qt::Key_Down);
  QTest::keyClick(list, Qt::Key_Up);
  EXPECT_EQ(form->SelectedRows(), QList<int>{0});
  QTest::keyClick(list, Qt::Key_A, Qt::ControlModifier);
  EXPECT_EQ(form->SelectedRows(), (QList<int>{0, 1}));
  // The menu key pops the rows' menu up.
  QContextMenuEvent menuKey(QContextMenuEvent::Keyboard, QPoint(10, 10),
                            list->viewport()->mapToGlobal(QPoint(10, 10)));
  // Sent to the viewport because a scroll area receives its context menu events there.
  QCoreApplication::sendEvent(list->viewport(), &menuKey);
  ASSERT_EQ(menus.size(), 1u);
  EXPECT_EQ(menus[0], form->ppGroupFile);
  // The buttons take the focus with Tab and act on Space.
  form->SelectRows({0});
  auto* cancel = form->pnlButtons->findChild<QToolButton*>(QStringLiteral("btnCancel"));
  ASSERT_NE(cancel, nullptr);
  EXPECT_TRUE(cancel->focusPolicy() & Qt::TabFocus);
  cancel->setFocus();
  QTest::keyClick(cancel, Qt::Key_Space);
  EXPECT_EQ(form->RecordAt(0)->TransState, -4);
}

TEST_F(IMSendGroupFileFormTest, EnglishHasEveryTextOfTheWindow) {
  {
    palvotest::TShippedLanguageScope english(QStringLiteral("en_us"));
    ResetStringTables();
    // Queued after the reset, so that headings, buttons and state texts are all taken from the
    // English tables.
    TIMSendGroupFileForm* form = Queued();
    EXPECT_EQ(palvotest::MissingLanguageKeys(form), QStringList());
    EXPECT_EQ(palvotest::HanTexts(form), QStringList());
    EXPECT_EQ(Rows(form)[0].section(QLatin1Char('|'), 4), QStringLiteral("Waiting to be sent"));
    EXPECT_EQ(form->lvGroupFileTrans->model()->headerData(0, Qt::Horizontal).toString(),
              QStringLiteral("File name"));
  }
  ResetStringTables();
}

TEST_F(IMSendGroupFileFormTest, Screenshots) {
  // Every state once.
  Queued();
  // One file for two members adds two rows to the six already queued, which gives the eight that
  // the states below need.
  Form()->AddFiles(gtPubGroup, QStringLiteral("Sales"), {m_a}, {m_members[0], m_members[1]}, kDeptId + 1);
  // The number of states must equal the number of rows, as the loop uses the same index for both.
  const int64_t states[] = {-3, -2, -1, 0, -4, -5, -6, 409};
  for (int row = 0; row < 8; ++row) Form()->RecordAt(row)->TransState = states[row];
  // The records live outside the window, so a new window shows the states set above.
  FreeSendGroupFileForm();
  SaveScreenshots(QStringLiteral("group-files"), [] {
    // SendGroupFileForm() would hand out the existing window again; freeing it first gives each
    // shot a newly built one, in the language and skin in force at that time.
    FreeSendGroupFileForm();
    TIMSendGroupFileForm* form = SendGroupFileForm();
    form->hide();
    return form;
  });
}

}  // namespace
}  // namespace quarv::chattest
