// The presenter's vote list: the action states over the statuses, the
// requests of every action (a new vote enters the list only with its
// 21401), the vote events, the double click by status, the keyboard, a lost
// connection, translation and the look.

#include <QTest>
#include <QTimer>

#include "ConfToolsTest.h"
#include "quarv/ImMsgs.h"
#include "quarv/LimitLengthDemo.h"
#include "quarv/QuarvVclfn.h"
#include "quarv/TntListViewFix.h"
#include "quarv/VoteEditFrm.h"
#include "quarv/VoteListFram.h"
#include "quarv/VoteMsgs.h"

namespace quarv::conftoolstest {
namespace {

class VoteListFrameTest : public ConfToolsTest {
 protected:
  void SetUp() override {
    ConfToolsTest::SetUp();
    // The role is set before the frame is made, so the list starts in the presenter's state.
    SetPresenter(true);
    m_frame = CreateFrame<TVoteListFrame>(nullptr);
    m_frame->resize(700, 300);
    m_frame->show();
    // With the frame as context the connection ends with it. Requests to show a vote are collected
    // as text, in the order they are emitted.
    QObject::connect(m_frame, &TVoteListFrame::OnShowVote, m_frame,
                     [this](const QString& id, TVoteShowMode mode) { shown << ShowText(id, mode); });
  }
  void TearDown() override {
    // The frame has no parent, so it is deleted by hand, and before the base fixture is torn down.
    delete m_frame;
    ConfToolsTest::TearDown();
  }

  static QString ShowText(const QString& id, TVoteShowMode mode) {
    return id + QLatin1Char(':') + QString::number(static_cast<int>(mode));
  }

  // A vote as the vote module reports it, through the recorder.
  TVote* AddVote(const QString& id, int status, const QString& title = QStringLiteral("Lunch")) {
    // The question list is built from the shared memo, so each vote gets the same two questions.
    // The parameters are packed in the order id, title, status, user count, question XML.
    TVoteQuestionList questions;
    questions.LoadFromText(kMemoText.split(QLatin1Char('\n')));
    const QByteArray xml = questions.SaveToXmlUtf8(true);
    ParamXml vote;
    vote.AddString(id.toStdString())
        .AddString(title.toStdString())
        .AddInt(status)
        .AddInt(3)
        .AddBytes(xml.constData(), static_cast<int>(xml.size()));
    // Waits for the message to come through before the lookup, since the frame stores the vote
    // when it receives it. For an id already stored the vote found is the existing one, unchanged.
    InjectAndWait<TVoteCreatedMsg>(hubrix::msg::kOnVoteCreated, vote.ToString());
    return ConfState().Votes().FindByVoteID(id);
  }

  // RefreshList also selects the vote of the given id, which is what the tests use it for.
  void Select(const QString& id) { m_frame->RefreshList(id); }

  // Runs the action with the editor answered: the subject and memo set (when
  // given) and OK pressed.
  void RunWithEditor(QAction* action, const QString& subject, const QString& memo) {
    // Queued before the trigger, because the action blocks inside the editor until OK is pressed.
    // A failed ASSERT here leaves only the callback, not the test.
    QTimer::singleShot(0, [&] {
      auto* form = TQuarvVclfn::FindForm<TVoteEditForm>();
      ASSERT_NE(form, nullptr);
      // An empty argument leaves what the editor was opened with, so an edit can change the
      // subject and keep the questions.
      if (!subject.isEmpty()) form->edtVoteTitle->setText(subject);
      if (!memo.isEmpty()) form->memQuestions->setPlainText(memo);
      form->btnOk->click();
    });
    action->trigger();
  }

  TVoteListFrame* m_frame = nullptr;
  QStringList shown;
};

TEST_F(VoteListFrameTest, ActionStatesFollowTheStatusAndTheActiveVote) {
  struct Case {
    int status;
    int otherStatus;      // of a second vote; 0: none
    const char* enabled;  // New Edit Preview Delete Start Stop ViewResult Publish, 1 enabled
  };
  // The pairs show how a second vote holds back the first. Status 1 alone may start, but not while
  // another is at 2 or 4; status 3 may publish alone, but not beside a 2 or a 4. A finished other
  // vote (3) blocks nothing, so {1, 3} equals {1, 0}.
  const Case cases[] = {
      {1, 0, "11111000"}, {2, 0, "10000110"}, {3, 0, "10010011"}, {4, 0, "10010000"}, {1, 2, "11110000"},
      {3, 2, "10010010"}, {1, 4, "11110000"}, {3, 4, "10010010"}, {1, 3, "11111000"},
  };
  for (const Case& c : cases) {
    // Names the case in a failure as two digits: 32 is status 3 beside a vote of status 2.
    SCOPED_TRACE(c.status * 10 + c.otherStatus);
    ConfState().Votes().Clear();
    AddVote(QStringLiteral("V1"), c.status);
    if (c.otherStatus != 0) AddVote(QStringLiteral("V2"), c.otherStatus);
    // Selected after both votes are in, so that the states are those of V1 whatever adding V2 did
    // to the selection.
    Select(QStringLiteral("V1"));
    QString states;
    // The order of acVotes has to be that of the columns in the expected string.
    for (QAction* action : m_frame->acVotes)
      states += action->isEnabled() ? QLatin1Char('1') : QLatin1Char('0');
    EXPECT_EQ(states, QLatin1String(c.enabled));
  }
  // Nothing selected: only New.
  m_frame->lvVotes->clearSelection();
  for (QAction* action : m_frame->acVotes) EXPECT_EQ(action->isEnabled(), action == m_frame->acVoteNew);
  // Triggers the disabled actions as well: with nothing selected none of them may send a request.
  EXPECT_EQ(Requests([&] {
              for (QAction* action : m_frame->acVotes)
                if (action != m_frame->acVoteNew) action->trigger();
            }),
            QStringList());
}

TEST_F(VoteListFrameTest, NewSendsTheVoteWithTheMemberCountAndAddsItOnlyWithItsCreatedEvent) {
  const QStringList made =
      Requests([&] { RunWithEditor(m_frame->acVoteNew, QStringLiteral(" Team lunch "), kMemoText); });
  // Stops here if there is not exactly one request, since first() below needs one.
  ASSERT_EQ(made.size(), 1);
  // The id, the subject as typed, status 1, the three members, the questions.
  const QStringList items = made.first().mid(QStringLiteral("VoteCreate(").size()).split(QLatin1Char('|'));
  ASSERT_GE(items.size(), 5) << made.first().toStdString();
  EXPECT_TRUE(made.first().startsWith(QStringLiteral("VoteCreate("))) << made.first().toStdString();
  const QString id = items.at(0);
  // 36 characters is the length of a UUID written with hyphens and without braces; the letters
  // have to be upper case.
  EXPECT_EQ(id.size(), 36);
  EXPECT_EQ(id, id.toUpper());
  EXPECT_EQ(items.at(1), QStringLiteral(" Team lunch "));
  EXPECT_EQ(items.at(2), QStringLiteral("1"));
  EXPECT_EQ(items.at(3), QStringLiteral("3"));
  EXPECT_TRUE(items.at(4).contains(QStringLiteral("Q2 "))) << items.at(4).toStdString();
  // Sending the request stores nothing. The list waits for the created event, which the next step
  // injects with the same id.
  EXPECT_EQ(ConfState().Votes().GetCount(), 0);

  AddVote(id, 1, QStringLiteral(" Team lunch "));
  ASSERT_EQ(ConfState().Votes().GetCount(), 1);
  EXPECT_EQ(ConfState().Votes().GetItem(0)->QuestionList().GetCount(), 2);
  EXPECT_EQ(m_frame->lvVotes->topLevelItem(0)->text(0), QStringLiteral(" Team lunch "));
  EXPECT_EQ(m_frame->lvVotes->topLevelItem(0)->text(1), QStringLiteral("未开始"));
  // The new vote is selected as soon as its event has added it.
  EXPECT_EQ(m_frame->SelectedVote(), ConfState().Votes().GetItem(0));
  // A second 21401 of the id adds nothing.
  AddVote(id, 1, QStringLiteral("Again"));
  EXPECT_EQ(ConfState().Votes().GetCount(), 1);
  EXPECT_EQ(ConfState().Votes().GetItem(0)->VoteTitle, QStringLiteral(" Team lunch "));

  // Without the presenter role, or offline, a confirmed editor sends nothing.
  me->ConfUserInfo().ControlState = 1;
  // The role was taken away by writing the state directly, with no message sent, so the editor
  // still opens and OK is pressed; the check has to come after the editor closes.
  EXPECT_EQ(Requests([&] { RunWithEditor(m_frame->acVoteNew, QStringLiteral("S"), kMemoText); }),
            QStringList());
}

TEST_F(VoteListFrameTest, EditSendsTheNewContentWithNewQuestionIds) {
  TVote* vote = AddVote(QStringLiteral("V1"), 1);
  // Copied, because the edit replaces the questions this id is read from.
  const QString oldId = vote->QuestionList().GetItem(0)->QuestionID;
  Select(QStringLiteral("V1"));
  const QStringList made =
      Requests([&] { RunWithEditor(m_frame->acVoteEdit, QStringLiteral("Dinner"), QString()); });
  ASSERT_EQ(made.size(), 1);
  EXPECT_TRUE(made.first().startsWith(QStringLiteral("VoteChangeContent(V1|Dinner|")))
      << made.first().toStdString();
  ASSERT_EQ(vote->QuestionList().GetCount(), 2);
  // Even unchanged question text gets a new id, and the request has to carry the same id as the
  // stored vote. The vote is updated at once, without waiting for an event.
  EXPECT_NE(vote->QuestionList().GetItem(0)->QuestionID, oldId);
  EXPECT_TRUE(made.first().contains(vote->QuestionList().GetItem(0)->QuestionID));
  EXPECT_EQ(vote->QuestionList().GetItem(1)->QuestionTitle, QStringLiteral("Q2 "));
  EXPECT_EQ(m_frame->lvVotes->topLevelItem(0)->text(0), QStringLiteral("Dinner"));

  // A vote destroyed while the editor is open is not changed; nothing is sent.
  QTimer::singleShot(0, [&] {
    auto* form = TQuarvVclfn::FindForm<TVoteEditForm>();
    ASSERT_NE(form, nullptr);
    TVoteDestroyedMsg gone;
    gone.VoteID = QStringLiteral("V1");
    // Removes the vote while the action is still waiting in the editor, so after OK the action has
    // to look for it again instead of using a pointer from before. The local vote pointer must not
    // be used from here on.
    m_app->Bus().Send(gone);
    form->btnOk->click();
  });
  EXPECT_EQ(Requests([&] { m_frame->acVoteEdit->trigger(); }), QStringList());
  EXPECT_EQ(ConfState().Votes().GetCount(), 0);
}

TEST_F(VoteListFrameTest, StartStopAndPublishSendTheirStatusesAndStopTheTotal) {
  struct Case {
    int entered;
    int answers;
    int total;
  };
  // The total is the larger of the two counts: 5 entered with 7 answers gives 7, and 9 entered
  // with 7 answers gives 9.
  for (const Case& c : {Case{5, 7, 7}, Case{9, 7, 9}}) {
    SCOPED_TRACE(c.entered);
    // Votes and members are shared by the rounds, so both are emptied to get exact counts.
    ConfState().Votes().Clear();
    ConfState().EnteredMembers().Clear();
    for (int i = 0; i < c.entered; ++i) {
      TUser* user = appcoretest::NewRegisteredUser(*m_app, 9000 + i, QStringLiteral("U%1").arg(i));
      user->BaseInfo().AccountType = 1;
      ConfState().EnteredMembers().Add(user);
    }
    TVote* vote = AddVote(QStringLiteral("V1"), 1);
    Select(QStringLiteral("V1"));
    int localStatus = 0;
    QObject listener;
    // A listener outside the frame, to show that starting also announces the new status on the
    // local bus and does not just change the stored vote.
    m_app->Bus().AddListener<TVoteStatusChangedMsg>(
        &listener, [&](TVoteStatusChangedMsg& msg) { localStatus = msg.Status; });
    EXPECT_EQ(Requests([&] { m_frame->acVoteStart->trigger(); }),
              QStringList{QStringLiteral("VoteChangeStatus(V1|2)")});
    EXPECT_EQ(localStatus, 2);
    EXPECT_EQ(vote->Status, 2);
    EXPECT_EQ(m_frame->lvVotes->topLevelItem(0)->text(1), QStringLiteral("投票中"));
    // Entries without any answers are enough here, since the total counts voters and not their
    // letters.
    for (int i = 0; i < c.answers; ++i) vote->UserAnswersList().GetOrAdd(100 + i);
    // Two requests in a fixed order: the final total goes out before the status that ends the
    // vote.
    EXPECT_EQ(Requests([&] { m_frame->acVoteStop->trigger(); }),
              (QStringList{QStringLiteral("VoteChangeTotalUserCount(V1|%1)").arg(c.total),
                           QStringLiteral("VoteChangeStatus(V1|3)")}));
    EXPECT_EQ(vote->TotalUserCount, c.total);
    EXPECT_EQ(vote->Status, 3);
    EXPECT_EQ(Requests([&] { m_frame->acVotePublish->trigger(); }),
              QStringList{QStringLiteral("VoteChangeStatus(V1|4)")});
    EXPECT_EQ(vote->Status, 4);
    EXPECT_EQ(m_frame->lvVotes->topLevelItem(0)->text(1), QStringLiteral("已发布"));
  }
}

TEST_F(VoteListFrameTest, DeleteAsksAndFreesTheVoteAtOnce) {
  AddVote(QStringLiteral("V1"), 3);
  Select(QStringLiteral("V1"));
  confirmAnswer = QMessageBox::No;
  EXPECT_EQ(Requests([&] { m_frame->acVoteDelete->trigger(); }), QStringList());
  EXPECT_EQ(boxes, QStringList{QStringLiteral("您确定要删除当前选定的投票吗？")});
  // Answering No keeps the vote and sends nothing; the same question answered Yes below deletes
  // it.
  EXPECT_EQ(ConfState().Votes().GetCount(), 1);
  confirmAnswer = QMessageBox::Yes;
  // The Delete key of the list is the delete action.
  m_frame->lvVotes->setFocus();
  EXPECT_EQ(Requests([&] { QTest::keyClick(m_frame->lvVotes, Qt::Key_Delete); }),
            QStringList{QStringLiteral("VoteDestroy(V1)")});
  // The vote and its row are gone right after the request, with no destroyed event injected.
  EXPECT_EQ(ConfState().Votes().GetCount(), 0);
  EXPECT_EQ(m_frame->lvVotes->topLevelItemCount(), 0);
}

TEST_F(VoteListFrameTest, DoubleClickAndEnterOpenTheViewOfTheStatus) {
  // One vote for each status, added in order, so row 0 holds status 1 and row 3 status 4.
  for (int status = 1; status <= 4; ++status) AddVote(QStringLiteral("V%1").arg(status), status);
  for (int row = 0; row < 4; ++row) {
    QTreeWidgetItem* item = m_frame->lvVotes->topLevelItem(row);
    const QRect rect = m_frame->lvVotes->visualItemRect(item);
    // The plain click comes first, as in a real double click, and selects the row that the second
    // one opens.
    QTest::mouseClick(m_frame->lvVotes->viewport(), Qt::LeftButton, {}, rect.center());
    QTest::mouseDClick(m_frame->lvVotes->viewport(), Qt::LeftButton, {}, rect.center());
  }
  // Four rows give three entries: double-clicking the published V4 opens nothing.
  EXPECT_EQ(shown, (QStringList{ShowText(QStringLiteral("V1"), TVoteShowMode::Preview),
                                ShowText(QStringLiteral("V2"), TVoteShowMode::Vote),
                                ShowText(QStringLiteral("V3"), TVoteShowMode::ViewResult)}));
  shown.clear();
  Select(QStringLiteral("V1"));
  // Enter does the same as a double click, so V1 appears twice below: once for the key and once
  // for the preview action.
  QTest::keyClick(m_frame->lvVotes, Qt::Key_Return);
  m_frame->acVotePreview->trigger();
  Select(QStringLiteral("V3"));
  m_frame->acVoteViewResult->trigger();
  EXPECT_EQ(shown, (QStringList{ShowText(QStringLiteral("V1"), TVoteShowMode::Preview),
                                ShowText(QStringLiteral("V1"), TVoteShowMode::Preview),
                                ShowText(QStringLiteral("V3"), TVoteShowMode::ViewResult)}));
  // The context-menu key pops the menu up in the specified order.
  QContextMenuEvent menuKey(QContextMenuEvent::Keyboard, QPoint(5, 5),
                            m_frame->lvVotes->viewport()->mapToGlobal(QPoint(5, 5)));
  // Sent to the viewport, where a context menu event for the list arrives, at a position given in
  // both its own and global coordinates.
  QCoreApplication::sendEvent(m_frame->lvVotes->viewport(), &menuKey);
  // An ASSERT, because front() on an empty list of menus would be undefined.
  ASSERT_EQ(menus.size(), 1u);
  QStringList order;
  for (QAction* action : menus.front()->actions())
    order << (action->isSeparator() ? QStringLiteral("-") : action->objectName());
  EXPECT_EQ(order.join(QLatin1Char(' ')),
            QStringLiteral("acVoteNew acVoteEdit acVotePreview acVoteDelete - acVoteStart acVoteStop "
                           "acVoteViewResult acVotePublish"));
}

TEST_F(VoteListFrameTest, FollowsTheVoteEventsAndALostConnectionEmptiesIt) {
  // The pointer stays good through the events below, which change the stored vote in place.
  TVote* vote = AddVote(QStringLiteral("V1"), 1);
  TVoteStatusChangedMsg status;
  status.VoteID = QStringLiteral("V1");
  status.Status = 2;
  m_app->Bus().Send(status);
  EXPECT_EQ(vote->Status, 2);
  TVoteTotalUserCountChangedMsg total;
  total.VoteID = QStringLiteral("V1");
  total.TotalUserCount = 12;
  m_app->Bus().Send(total);
  EXPECT_EQ(vote->TotalUserCount, 12);
  TVoteContentChangedMsg content;
  content.VoteID = QStringLiteral("V1");
  content.VoteTitle = QStringLiteral("New");
  // 20 is the length of the text without its closing null. An empty question list is valid content
  // and replaces the two questions the vote had.
  content.SetData("<TVoteQuestionList/>", 20);
  m_app->Bus().Send(content);
  EXPECT_EQ(vote->VoteTitle, QStringLiteral("New"));
  EXPECT_EQ(vote->QuestionList().GetCount(), 0);
  // Events of an unknown vote change nothing.
  status.VoteID = QStringLiteral("V9");
  // The message still carries status 2 and now names an id that is not stored; this and the
  // destroyed message after it have to leave V1 alone.
  m_app->Bus().Send(status);
  TVoteDestroyedMsg gone;
  gone.VoteID = QStringLiteral("V9");
  m_app->Bus().Send(gone);
  EXPECT_EQ(ConfState().Votes().GetCount(), 1);

  // A second vote, so that the lost connection has more than one to remove.
  AddVote(QStringLiteral("V2"), 1);
  TImServerDisconnectedMsg lost;
  m_app->Bus().Send(lost);
  EXPECT_EQ(ConfState().Votes().GetCount(), 0);
  EXPECT_EQ(m_frame->lvVotes->topLevelItemCount(), 0);
}

TEST_F(VoteListFrameTest, IsTranslatedAndLooksFinished) {
  SaveScreenshots(
      QStringLiteral("votes/VoteListFrame"),
      [&]() -> QWidget* {
        // Starts from an empty store, because a vote already there under the same id would be kept
        // and not added again.
        ConfState().Votes().Clear();
        auto* frame = CreateFrame<TVoteListFrame>(nullptr);
        frame->resize(760, 260);
        frame->show();
        const char* titles[] = {"Team lunch", "Office move", "Holiday dates", "Budget 2027"};
        // Statuses start at 1 and the titles at 0, hence the minus one: status 4 gets the last
        // title. Together the rows show all four status texts.
        for (int status = 1; status <= 4; ++status)
          AddVote(QStringLiteral("V%1").arg(status), status, QLatin1String(titles[status - 1]));
        // Selects V1, so that the picture shows a row chosen and its actions enabled.
        frame->RefreshList(QStringLiteral("V1"));
        EXPECT_EQ(palvotest::MissingLanguageKeys(frame), QStringList());
        if (Translator().FileName().contains(QStringLiteral("en_us")))
          EXPECT_EQ(palvotest::HanTexts(frame), QStringList());
        return frame;
      },
      [](QWidget* frame) { delete frame; });
}

}  // namespace
}  // namespace quarv::conftoolstest
