// The voting and results views: the answered state (also after reopening),
// preview, the ticks of an answer, the submit's checks and its golden text,
// the statistic and the shares, plain texts, a vote freed while shown, the
// published view's close, the keyboard, a skin change and the look.

#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>

#include "ConfToolsTest.h"
#include "quarv/QuarvPersistent.h"
#include "quarv/VoteControls.h"
#include "quarv/VoteMsgs.h"
#include "quarv/VoteProcessingFram.h"
#include "quarv/VotePublishingFram.h"
#include "quarv/VoteReportPanel.h"
#include "quarv/VoteTexts.h"

namespace quarv::conftoolstest {
namespace {

// The request texts expected below quote this id, as in "VoteChangeStatus(V1|3)". MakeVote gives
// it to each vote it makes, so a test that loops over cases clears the vote list before it makes
// the next one.
const QString kVoteId = QStringLiteral("V1");

// Fixture for both views. MakeVote puts a vote into the conference state, Answer stores answers in
// it, and Open shows a view that finds the vote by its id. The tests start as presenter; those
// about a plain member call SetPresenter(false).
class VoteViewsTest : public ConfToolsTest {
 protected:
  void SetUp() override {
    ConfToolsTest::SetUp();
    SetPresenter(true);
  }
  void TearDown() override {
    // The views go before the base class tears down, so that none outlives the conference state it
    // looks its vote up in.
    qDeleteAll(m_frames);
    ConfToolsTest::TearDown();
  }

  // The vote of the memo with the golden files' question ids.
  TVote* MakeVote(int status, const QString& memo = kMemoText,
                  const QString& title = QStringLiteral("Team lunch")) {
    // The list holds the vote, so the returned pointer is good only until Votes().Clear().
    TVote* vote = ConfState().Votes().Add(New<TVote>());
    vote->VoteID = kVoteId;
    vote->VoteTitle = title;
    vote->Status = status;
    // split keeps the empty lines, which the memo needs to tell where one question ends and the
    // next begins.
    vote->QuestionList().LoadFromText(memo.split(QLatin1Char('\n')));
    // Ids set here replace those from loading, since the golden texts need fixed ones. Index 0
    // gives the ending 001. From the tenth question on the number has two digits and the id grows
    // by one character, but it stays unique.
    for (int i = 0; i < vote->QuestionList().GetCount(); ++i)
      vote->QuestionList().GetItem(i)->QuestionID =
          QStringLiteral("0A1B2C3D-0000-4000-8000-00000000000%1").arg(i + 1);
    return vote;
  }
  // Must build the same text as the loop in MakeVote; otherwise stored answers would belong to no
  // question of the vote.
  QString QuestionId(int index) const {
    return QStringLiteral("0A1B2C3D-0000-4000-8000-00000000000%1").arg(index + 1);
  }

  // The first letters go to question 0, the next to question 1, and so on. MakeVote has to run
  // first, as the vote found is used without a null check. The letters are stored unchecked and no
  // message is sent, so call this before opening the view. A second call for the same user adds
  // further answers to the earlier ones.
  void Answer(int64_t user, std::initializer_list<const char*> letters) {
    TVoteAnswerList& answers =
        ConfState().Votes().FindByVoteID(kVoteId)->UserAnswersList().GetOrAdd(user)->AnswerList();
    int i = 0;
    for (const char* each : letters) {
      TVoteAnswer* answer = answers.Add(New<TVoteAnswer>());
      answer->QuestionID = QuestionId(i++);
      answer->AnswerChar = QLatin1String(each);
    }
  }

  // The flag means preview for TVoteProcessingFrame and viewing the results for
  // TVotePublishingFrame. The fixed size keeps grabbed images comparable between two views, and
  // the events are processed so that layout is done before a test looks. The fixture deletes the
  // view in TearDown; a test that deletes it itself must take it out of m_frames first.
  template <class T>
  T* Open(bool mode) {
    T* frame = CreateFrame<T>(nullptr, mode);
    frame->resize(560, 720);
    frame->show();
    frame->SetVote(kVoteId);
    QCoreApplication::processEvents();
    m_frames << frame;
    return frame;
  }

  // "<letters>" of the ticked choice controls of each question, "|" between.
  static QString Ticks(const TVoteProcessingFrame* frame, bool enabledToo = false) {
    QStringList all;
    for (const TVotePanel* panel : frame->QuestionPanels()) {
      QString ticked;
      for (const QAbstractButton* control : panel->findChildren<QAbstractButton*>()) {
        if (control->isChecked()) ticked += control->property(kChoiceCharProperty).toString();
        if (enabledToo && control->isEnabled()) ticked += QLatin1Char('+');
      }
      all << ticked;
    }
    return all.join(QLatin1Char('|'));
  }
  // Gives null when the question has no such letter. The tests use the result unchecked, so a
  // wrong letter crashes instead of failing an expectation.
  static QAbstractButton* Choice(const TVoteProcessingFrame* frame, int question, const char* letter) {
    for (QAbstractButton* control : frame->QuestionPanels().at(question)->findChildren<QAbstractButton*>())
      if (control->property(kChoiceCharProperty).toString() == QLatin1String(letter)) return control;
    return nullptr;
  }

  // Views still to be deleted by TearDown. Those of earlier cases in a loop stay here too, alive
  // and set to the same vote id.
  QList<QWidget*> m_frames;
};

TEST_F(VoteViewsTest, AnAnsweredMemberSeesTheOwnTicksDisabledAlsoAfterReopening) {
  struct Case {
    QString memo;
    std::initializer_list<const char*> answer;
    QString ticks;
  };
  const Case cases[] = {
      {kMemoText, {"B", "AC"}, QStringLiteral("B|AC")},
      {QStringLiteral("Pick one\nred\ngreen\nblue"), {"C"}, QStringLiteral("C")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.ticks.toStdString());
    ConfState().Votes().Clear();
    MakeVote(TVote::kStatusVoting, c.memo);
    Answer(kMyId, c.answer);
    auto* view = Open<TVoteProcessingFrame>(false);
    // The first pass checks the view as opened, the second the same object after it was closed,
    // shown and given the vote again.
    for (int reopen = 0; reopen < 2; ++reopen) {
      EXPECT_EQ(Ticks(view, true), c.ticks);
      ASSERT_NE(view->btnSubmit, nullptr);
      EXPECT_EQ(view->btnSubmit->text(), QStringLiteral("您已经投过票了"));
      EXPECT_FALSE(view->btnSubmit->isEnabled());
      EXPECT_FALSE(view->btnReset->isEnabled());
      view->btnCloseClick();
      EXPECT_FALSE(view->isVisible());
      view->show();
      view->SetVote(kVoteId);
    }
  }
}

TEST_F(VoteViewsTest, PreviewTicksAndResetsButSendsNothing) {
  MakeVote(TVote::kStatusNew);
  auto* view = Open<TVoteProcessingFrame>(true);
  EXPECT_EQ(view->btnClose->text(), QStringLiteral("退出预览"));
  EXPECT_TRUE(view->pnlToolBar->isVisible());
  EXPECT_FALSE(view->btnSubmit->isEnabled());
  Choice(view, 0, "B")->click();
  Choice(view, 1, "C")->click();
  EXPECT_EQ(Ticks(view), QStringLiteral("B|C"));
  // Calls the handler directly: click() on a disabled button does nothing, so it would not show
  // that the handler itself refuses to send in preview.
  EXPECT_EQ(Requests([&] { view->btnSubmitClick(); }), QStringList());
  view->btnReset->click();
  EXPECT_EQ(Ticks(view), QStringLiteral("|"));
  EXPECT_TRUE(boxes.isEmpty());
  // A member without the presenter role has no tool bar.
  SetPresenter(false);
  EXPECT_FALSE(view->pnlToolBar->isVisible());
}

TEST_F(VoteViewsTest, SubmitStopsWithItsTextAndSendsNothing) {
  struct Case {
    const char* name;
    bool tickSecond;
    QMessageBox::StandardButton confirm;
    // Given to the vote after the ticks and before the click on submit. The 3 of the last case
    // thus ends the vote while the view is already open, and the expected boxes show that this is
    // noticed only after the confirmation.
    int statusAtConfirm;
    QStringList boxes;
  };
  const Case cases[] = {
      {"unanswered", false, QMessageBox::Yes, 2, {QStringLiteral("尚有题目未答完，不能提交。")}},
      {"no", true, QMessageBox::No, 2, {QStringLiteral("您确定要提交投票吗？")}},
      {"finished",
       true,
       QMessageBox::Yes,
       3,
       {QStringLiteral("您确定要提交投票吗？"), QStringLiteral("投票已结束，本次投票失败。")}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ConfState().Votes().Clear();
    TVote* vote = MakeVote(TVote::kStatusVoting);
    auto* view = Open<TVoteProcessingFrame>(false);
    // The boxes of the case before would otherwise be compared too.
    boxes.clear();
    confirmAnswer = c.confirm;
    Choice(view, 0, "A")->click();
    if (c.tickSecond) Choice(view, 1, "B")->click();
    vote->Status = c.statusAtConfirm;
    EXPECT_EQ(Requests([&] { view->btnSubmit->click(); }), QStringList());
    EXPECT_EQ(boxes, c.boxes);
    // A stopped submit keeps the ticks, so the member can go on from there.
    EXPECT_EQ(Ticks(view), c.tickSecond ? QStringLiteral("A|B") : QStringLiteral("A|"));
    // Only the title of the unanswered question turns red. When both are ticked neither title
    // does.
    EXPECT_EQ(
        view->QuestionTitle(view->QuestionPanels().at(1))->styleSheet().contains(QStringLiteral("#FF0000")),
        !c.tickSecond);
    EXPECT_TRUE(view->QuestionTitle(view->QuestionPanels().at(0))->styleSheet().isEmpty());
    EXPECT_FALSE(vote->HasUserAnswered(kMyId));
  }
}

TEST_F(VoteViewsTest, AGoodSubmitSendsTheGoldenAnswerTextAndShowsTheAnsweredState) {
  TVote* vote = MakeVote(TVote::kStatusVoting);
  auto* view = Open<TVoteProcessingFrame>(false);
  // By keyboard: Space ticks the focused choice.
  for (const auto& [question, letter] : {std::pair{0, "B"}, std::pair{1, "A"}, std::pair{1, "C"}}) {
    QAbstractButton* control = Choice(view, question, letter);
    control->setFocus();
    QTest::keyClick(control, Qt::Key_Space);
  }
  // Both the request and the stored answer are checked: the view keeps the own answer at once,
  // without waiting for the echo sent below.
  const QStringList made = Requests([&] { view->btnSubmit->click(); });
  ASSERT_EQ(made.size(), 1);
  EXPECT_EQ(made.first(),
            QStringLiteral("VoteSendAnswer(V1|%1)").arg(VoteGolden(QStringLiteral("answers.xml"))));
  EXPECT_EQ(boxes, (QStringList{QStringLiteral("您确定要提交投票吗？"),
                                QStringLiteral("投票成功，谢谢您的参与。")}));
  EXPECT_EQ(vote->GetUserAnswer(QuestionId(1), kMyId), QStringLiteral("AC"));
  EXPECT_EQ(Ticks(view, true), QStringLiteral("B|AC"));
  EXPECT_EQ(view->btnSubmit->text(), QStringLiteral("您已经投过票了"));
  // The vote module's echo of the own answer changes nothing more.
  TVoteRecvAnswerMsg echo;
  echo.VoteID = kVoteId;
  echo.UserID = kMyId;
  m_app->Bus().Send(echo);
  EXPECT_EQ(Ticks(view, true), QStringLiteral("B|AC"));
}

TEST_F(VoteViewsTest, TheStatisticAndTheSharesCountAgainstTheAttendance) {
  // With the member already present this makes three, the attendance expected in the first case.
  for (TUser* user : {bob, carol}) ConfState().EnteredMembers().Add(user);
  struct Case {
    int status;
    int total;
    int voters;
    QString text;
  };
  // A running vote counts the members present: 3, although its stored total is 0. An ended one
  // uses the stored total, 5, but never fewer than its voters: a total of 1 with 2 voters shows 2.
  // With neither total nor voters it shows 0.
  const Case cases[] = {
      {2, 0, 1, QStringLiteral("会议实到 3 人，1 人参与投票")},
      {3, 5, 2, QStringLiteral("会议实到 5 人，2 人参与投票")},
      {3, 1, 2, QStringLiteral("会议实到 2 人，2 人参与投票")},
      {4, 0, 0, QStringLiteral("会议实到 0 人，0 人参与投票")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text.toStdString());
    ConfState().Votes().Clear();
    TVote* vote = MakeVote(c.status);
    vote->TotalUserCount = c.total;
    for (int i = 0; i < c.voters; ++i) Answer(100 + i, {"A", "B"});
    auto* view = Open<TVotePublishingFrame>(false);
    EXPECT_EQ(view->lblStatistic->text(), c.text);
    // With a total of 0 only the outlines are drawn: no green bar.
    const QImage grid = view->ReportPanels().first()->Grid()->grab().toImage();
    bool green = false;
    for (int y = 0; y < grid.height() && !green; ++y)
      for (int x = 0; x < grid.width() && !green; ++x)
        green = grid.pixelColor(x, y) == QColor(0x00, 0x80, 0x00);
    EXPECT_EQ(green, c.voters > 0);
  }
  // Halves go to the even neighbour: 1 of 8 is 12.5 and gives 12, 3 of 8 is 37.5 and gives 38. A
  // total of 0 has no share, hence -1, and a bar of width 0. The bar of 92 for 1 of 8 is 11.5 wide
  // and becomes 12.
  EXPECT_EQ(TVoteReportPanel::Percent(1, 8), 12);
  EXPECT_EQ(TVoteReportPanel::Percent(3, 8), 38);
  EXPECT_EQ(TVoteReportPanel::Percent(1, 0), -1);
  EXPECT_EQ(TVoteReportPanel::BarWidth(92, 1, 8), 12);
  EXPECT_EQ(TVoteReportPanel::BarWidth(92, 1, 0), 0);
}

TEST_F(VoteViewsTest, EachChoiceCountsAVoterOnceInAnyOrderOfTheAnswers) {
  TVote* vote = MakeVote(TVote::kStatusVoting);
  struct Row {
    int64_t user;
    // The answers in the order they are stored: question index, letters.
    std::vector<std::pair<int, const char*>> answers;
  };
  // First question: A from 101 and 102, B from 100, so 2 and 1. Second question: A from 100 and
  // 103, B from 101 once despite "BB", C from 100 and 102, so 2, 1 and 2. The Z counts nowhere.
  const Row rows[] = {
      {100, {{1, "AC"}, {0, "B"}}},  // stored in the other order
      {101, {{0, "A"}, {1, "BB"}}},  // a letter twice
      {102, {{0, "A"}, {1, "CZ"}}},  // a letter of no choice
      {103, {{1, "A"}}},             // the first question unanswered
  };
  for (const Row& row : rows) {
    // Stored directly, because StoreReceivedAnswers would drop the unknown letter, the repeated
    // one and the order that this test is about.
    TVoteAnswerList& answers = vote->UserAnswersList().GetOrAdd(row.user)->AnswerList();
    for (const auto& [question, letters] : row.answers) {
      TVoteAnswer* answer = answers.Add(New<TVoteAnswer>());
      answer->QuestionID = QuestionId(question);
      answer->AnswerChar = QLatin1String(letters);
    }
  }
  auto* view = Open<TVotePublishingFrame>(true);
  ASSERT_EQ(view->ReportPanels().size(), 2);
  for (TVoteReportPanel* panel : view->ReportPanels()) panel->CountVoters();
  EXPECT_EQ(view->ReportPanels().at(0)->Counts(), (std::vector<int>{2, 1}));
  EXPECT_EQ(view->ReportPanels().at(1)->Counts(), (std::vector<int>{2, 1, 2}));
}

TEST_F(VoteViewsTest, ResultsFollowIncomingAnswersLive) {
  MakeVote(TVote::kStatusVoting);
  auto* view = Open<TVotePublishingFrame>(true);
  EXPECT_EQ(view->btnClose->text(), QStringLiteral("退出查看结果"));
  EXPECT_EQ(view->lblStatistic->text(), QStringLiteral("会议实到 1 人，0 人参与投票"));
  QList<QImage> before;
  for (TVoteReportPanel* panel : view->ReportPanels()) before << panel->Grid()->grab().toImage();
  const QByteArray bobs = QStringLiteral(
                              "<TVoteAnswerList><TVoteAnswer AnswerChar=\"A\" QuestionID=\"%1\"/>"
                              "<TVoteAnswer AnswerChar=\"BC\" QuestionID=\"%2\"/></TVoteAnswerList>")
                              .arg(QuestionId(0), QuestionId(1))
                              .toUtf8();
  // The answers have to be in the vote before the message goes out, since the message carries only
  // the ids and the view reads the counts from the vote.
  ASSERT_TRUE(TVoteTexts::StoreReceivedAnswers(*ConfState().Votes().GetItem(0), kBobId, bobs));
  TVoteRecvAnswerMsg answer;
  answer.VoteID = kVoteId;
  answer.UserID = kBobId;
  m_app->Bus().Send(answer);
  // Bob votes without being among the entered members: the voters rise to 1 while the attendance
  // stays at 1.
  EXPECT_EQ(view->lblStatistic->text(), QStringLiteral("会议实到 1 人，1 人参与投票"));
  // The grids paint again only their changed rows: they look as freshly
  // opened ones do.
  auto* fresh = Open<TVotePublishingFrame>(true);
  ASSERT_EQ(view->ReportPanels().size(), fresh->ReportPanels().size());
  for (int i = 0; i < view->ReportPanels().size(); ++i) {
    const QImage after = view->ReportPanels().at(i)->Grid()->grab().toImage();
    // Bob answered both questions, so both grids must differ from their earlier images.
    EXPECT_NE(after, before.at(i)) << i;
    EXPECT_EQ(after, fresh->ReportPanels().at(i)->Grid()->grab().toImage()) << i;
  }
}

TEST_F(VoteViewsTest, AMembersTextsShowAsTyped) {
  const QString subject = QStringLiteral("<b>x</b><img src=\"http://127.0.0.1:1/p.png\">");
  MakeVote(TVote::kStatusVoting, QStringLiteral("<i>Dept</i>\nR&D\nSales"), subject);
  auto* voting = Open<TVoteProcessingFrame>(false);
  auto* results = Open<TVotePublishingFrame>(true);
  for (QWidget* view : {static_cast<QWidget*>(voting), static_cast<QWidget*>(results)}) {
    for (const TVoteLabel* label : view->findChildren<TVoteLabel*>())
      EXPECT_EQ(label->textFormat(), Qt::PlainText);
    EXPECT_EQ(view->findChildren<TVoteLabel*>().first()->text(), subject);
  }
  EXPECT_EQ(voting->QuestionTitle(voting->QuestionPanels().at(0))->text(), QStringLiteral("<i>Dept</i>"));
  // "&" doubled: Qt shows it as typed, not as a mnemonic.
  EXPECT_EQ(Choice(voting, 0, "A")->text(), QStringLiteral("R&&D"));
  EXPECT_EQ(Choice(voting, 0, "A")->accessibleName(), QStringLiteral("R&D"));
}

TEST_F(VoteViewsTest, AVoteFreedWhileShownLeavesNothingPaintingIt) {
  MakeVote(TVote::kStatusPublished);
  Answer(kBobId, {"A", "C"});
  auto* voting = Open<TVoteProcessingFrame>(false);
  auto* results = Open<TVotePublishingFrame>(false);
  // Frees the vote while both views still hold its id. The painting and the clicks below fall
  // between this and the destroyed message, when a lookup finds nothing.
  ConfState().Votes().Clear();
  // Painting looks the vote up: nothing reads the freed one.
  voting->grab();
  results->grab();
  voting->btnReset->click();
  voting->btnSubmit->click();
  TVoteDestroyedMsg gone;
  gone.VoteID = kVoteId;
  m_app->Bus().Send(gone);
  EXPECT_FALSE(voting->isVisible());
  EXPECT_FALSE(results->isVisible());
  EXPECT_TRUE(voting->VoteID().isEmpty());
  EXPECT_TRUE(results->ReportPanels().isEmpty());
}

TEST_F(VoteViewsTest, ThePresentersCloseEndsThePublicationAMembersOnlyHidesIt) {
  struct Case {
    bool presenter;
    bool viewResults;
    QString caption;
    QStringList requests;
  };
  const Case cases[] = {
      {true, false, QStringLiteral("结束公布结果"), {QStringLiteral("VoteChangeStatus(V1|3)")}},
      {false, false, QStringLiteral("关闭"), {}},
      {true, true, QStringLiteral("退出查看结果"), {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.caption.toStdString());
    ConfState().Votes().Clear();
    MakeVote(TVote::kStatusPublished);
    SetPresenter(c.presenter);
    auto* view = Open<TVotePublishingFrame>(c.viewResults);
    EXPECT_EQ(view->btnClose->text(), c.caption);
    EXPECT_EQ(Requests([&] { view->btnClose->click(); }), c.requests);
    EXPECT_FALSE(view->isVisible());
    // The view only asks for the change. The status here stays as it was, even for the presenter
    // whose request was made.
    EXPECT_EQ(ConfState().Votes().GetItem(0)->Status, TVote::kStatusPublished);
  }
}

TEST_F(VoteViewsTest, TheWheelAndPageKeysScrollAndASkinChangeRepaints) {
  QString memo;
  for (int i = 0; i < 12; ++i) memo += QStringLiteral("Question %1\nyes\nno\n\n").arg(i);
  MakeVote(TVote::kStatusVoting, memo);
  auto* view = Open<TVoteProcessingFrame>(false);
  QScrollArea* box = view->findChild<QScrollArea*>(QStringLiteral("sbxView"));
  ASSERT_NE(box, nullptr);
  QCoreApplication::processEvents();
  QScrollBar* bar = box->verticalScrollBar();
  // Enough room to scroll, so that neither the wheel nor Page Down is cut short at the end of the
  // range.
  ASSERT_GT(bar->maximum(), 100);
  QWheelEvent down(QPointF(10, 10), box->viewport()->mapToGlobal(QPointF(10, 10)), QPoint(), QPoint(0, -240),
                   Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
  QCoreApplication::sendEvent(box->viewport(), &down);
  // A delta of -240 is two wheel steps of 120, so each step scrolls 16 pixels.
  EXPECT_EQ(bar->value(), 32);
  // A click on a label gives the box the focus; Page Down scrolls a page.
  QTest::mouseClick(view->QuestionTitle(view->QuestionPanels().at(0)), Qt::LeftButton);
  EXPECT_TRUE(box->hasFocus());
  QTest::keyClick(box, Qt::Key_PageDown);
  EXPECT_GT(bar->value(), 32);

  QWidget* panel = view->QuestionPanels().at(0);
  const QColor light = panel->grab().toImage().pixelColor(2, 2);
  SetSkin(QStringLiteral("Dark"));
  EXPECT_NE(panel->grab().toImage().pixelColor(2, 2), light);
}

TEST_F(VoteViewsTest, AreTranslatedAndLookFinished) {
  const struct {
    const char* name;
    int status;
    int mode;  // 0 preview, 1 voting unanswered (red title), 2 voting answered, 3 results, 4 published
  } shots[] = {{"VotePreview", 1, 0},
               {"VoteVoting", 2, 1},
               {"VoteAnswered", 2, 2},
               {"VoteResults", 3, 3},
               {"VotePublished", 4, 4}};
  for (const auto& shot : shots) {
    SaveScreenshots(
        QStringLiteral("votes/") + QLatin1String(shot.name),
        [&]() -> QWidget* {
          // Starts from an empty list, so the callback can run again for the same shot.
          ConfState().Votes().Clear();
          TVote* vote = MakeVote(shot.status);
          vote->TotalUserCount = 8;
          if (shot.mode >= 2) Answer(kMyId, {"B", "AC"});
          if (shot.mode >= 3) {
            Answer(kBobId, {"A", "C"});
            Answer(kCarolId, {"A", "ABC"});
          }
          QWidget* view = nullptr;
          if (shot.mode <= 2) {
            auto* voting = Open<TVoteProcessingFrame>(shot.mode == 0);
            // Only the first question is ticked, so the submit stops at the second one and leaves
            // its title red for the picture.
            if (shot.mode == 1) {
              confirmAnswer = QMessageBox::Yes;
              Choice(voting, 0, "A")->click();
              voting->btnSubmit->click();
            }
            view = voting;
          } else {
            view = Open<TVotePublishingFrame>(shot.mode == 3);
          }
          // The second callback deletes the view; left in the list, it would be deleted again in
          // TearDown.
          m_frames.removeOne(view);
          EXPECT_EQ(palvotest::MissingLanguageKeys(view), QStringList());
          // Chinese characters are a fault only when the English texts are loaded.
          if (Translator().FileName().contains(QStringLiteral("en_us")))
            EXPECT_EQ(palvotest::HanTexts(view), QStringList());
          return view;
        },
        [](QWidget* view) { delete view; });
  }
}

}  // namespace
}  // namespace quarv::conftoolstest
