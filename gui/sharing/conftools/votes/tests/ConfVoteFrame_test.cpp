// The conference vote frame: made through the window's data-area registry,
// the views it shows by the votes' statuses and the presenter role, a lost
// connection, a vote destroyed while shown, answers followed live in the
// results through the list's store, and its realignment.

#include "ConfToolsTest.h"
#include "quarv/ConfDataFrames.h"
#include "quarv/ConfVoteFram.h"
#include "quarv/ImMsgs.h"
#include "quarv/UIQMsgs.h"
#include "quarv/VoteListFram.h"
#include "quarv/VoteMsgs.h"
#include "quarv/VoteProcessingFram.h"
#include "quarv/VotePublishingFram.h"

namespace quarv::conftoolstest {
namespace {

class ConfVoteFrameTest : public ConfToolsTest {
 protected:
  void SetUp() override {
    ConfToolsTest::SetUp();
    m_parent = std::make_unique<QWidget>();
    m_parent->resize(640, 480);
  }
  // The parent goes first, so the frame made in it is destroyed before the base fixture is torn
  // down.
  void TearDown() override {
    m_parent.reset();
    ConfToolsTest::TearDown();
  }

  // Returns null after a recorded failure, because ASSERT macros cannot be used in a function that
  // returns a value. The parent is shown and the events processed so that isVisible and the
  // geometry are meaningful on return.
  TConfVoteFrame* Open() {
    auto* frame = qobject_cast<TConfVoteFrame*>(CreateConfDataFrame(cdleVote, m_parent.get()));
    EXPECT_NE(frame, nullptr);
    if (frame == nullptr) return nullptr;
    frame->setGeometry(m_parent->rect());
    m_parent->show();
    QCoreApplication::processEvents();
    return frame;
  }

  // Sends the created message straight to the bus. The vote enters the conference state only if a
  // listener stores it, which is why a frame has to be open first where the test needs the vote.
  void Created(const QString& id, int status) {
    TVoteQuestionList questions;
    questions.LoadFromText(kMemoText.split(QLatin1Char('\n')));
    TVoteCreatedMsg created;
    created.VoteID = id;
    created.VoteTitle = QStringLiteral("Lunch");
    created.Status = status;
    created.SetData(questions.SaveToXmlUtf8(true).constData(), questions.SaveToXmlUtf8(true).size());
    m_app->Bus().Send(created);
  }
  void Status(const QString& id, int status) {
    TVoteStatusChangedMsg changed;
    changed.VoteID = id;
    changed.Status = status;
    m_app->Bus().Send(changed);
  }

  // "LPVRU": which of list, preview, voting, results, published show.
  static QString Shown(const TConfVoteFrame* frame) {
    QString shown;
    const QWidget* views[] = {frame->ListFrame(), frame->PreviewFrame(), frame->VotingFrame(),
                              frame->ResultsFrame(), frame->PublishedFrame()};
    // A hidden view leaves a dash in its place, so list and voting together give "L-V--". The
    // order of views has to match the letters.
    for (int i = 0; i < 5; ++i) shown += views[i]->isVisible() ? QLatin1Char("LPVRU"[i]) : QLatin1Char('-');
    return shown;
  }

  std::unique_ptr<QWidget> m_parent;
};

// Walks one vote through its life in a single frame, so each expected string depends on the steps
// before it.
TEST_F(ConfVoteFrameTest, ShowsTheViewsByStatusAndRole) {
  TConfVoteFrame* frame = Open();
  ASSERT_NE(frame, nullptr);
  EXPECT_EQ(Shown(frame), QStringLiteral("-----"));
  SetPresenter(true);
  EXPECT_EQ(Shown(frame), QStringLiteral("L----"));
  Created(QStringLiteral("V1"), 1);
  EXPECT_EQ(Shown(frame), QStringLiteral("L----"));
  // Selects V1, which the preview action works on.
  frame->ListFrame()->RefreshList(QStringLiteral("V1"));
  frame->ListFrame()->acVotePreview->trigger();
  EXPECT_EQ(Shown(frame), QStringLiteral("LP---"));
  EXPECT_EQ(frame->PreviewFrame()->VoteID(), QStringLiteral("V1"));
  // Closes the preview, so that the P is gone from the strings that follow.
  frame->PreviewFrame()->btnCloseClick();
  // Start: the local status message shows the voting view at once.
  Requests([&] { frame->ListFrame()->acVoteStart->trigger(); });
  EXPECT_EQ(Shown(frame), QStringLiteral("L-V--"));
  EXPECT_EQ(frame->VotingFrame()->VoteID(), QStringLiteral("V1"));
  EXPECT_EQ(frame->VotingFrame()->geometry(), frame->pnlFrameClient->contentsRect());
  // Losing the role while a vote runs leaves the voting view with it.
  SetPresenter(false);
  EXPECT_EQ(Shown(frame), QStringLiteral("--V--"));
  // With the role already lost, ending the vote leaves nothing to show; publishing it then brings
  // up the published view without a list.
  Status(QStringLiteral("V1"), 3);
  EXPECT_EQ(Shown(frame), QStringLiteral("-----"));
  Status(QStringLiteral("V1"), 4);
  EXPECT_EQ(Shown(frame), QStringLiteral("----U"));
  EXPECT_EQ(frame->PublishedFrame()->btnClose->text(), QStringLiteral("关闭"));
  // Another member's permission changes nothing.
  TConfPermissionGrantedMsg other;
  other.UserID = kBobId;
  other.PermissionType = 1;
  m_app->Bus().Send(other);
  EXPECT_EQ(Shown(frame), QStringLiteral("----U"));
  Status(QStringLiteral("V1"), 3);
  // Gaining it with no vote running or published: the list alone.
  SetPresenter(true);
  EXPECT_EQ(Shown(frame), QStringLiteral("L----"));
}

TEST_F(ConfVoteFrameTest, AWindowMadeDuringAVoteShowsIt) {
  Created(QStringLiteral("V1"), 2);  // no list yet: nothing stores it
  // Puts the running vote into the state by hand before the frame exists, so the frame has to find
  // it there when it is made, with no message to tell it.
  TVote* vote = ConfState().Votes().Add(New<TVote>());
  vote->VoteID = QStringLiteral("V1");
  vote->Status = TVote::kStatusVoting;
  TConfVoteFrame* frame = Open();
  EXPECT_EQ(Shown(frame), QStringLiteral("--V--"));
}

TEST_F(ConfVoteFrameTest, ALostConnectionOrADestroyedVoteHidesTheViews) {
  SetPresenter(true);
  TConfVoteFrame* frame = Open();
  Created(QStringLiteral("V1"), 2);
  frame->ListFrame()->RefreshList(QStringLiteral("V1"));
  frame->ListFrame()->acVoteViewResult->trigger();
  // The voting view came up by itself with status 2, and the results were opened by the action, so
  // both are visible when the vote is destroyed.
  EXPECT_EQ(Shown(frame), QStringLiteral("L-VR-"));
  TVoteDestroyedMsg gone;
  gone.VoteID = QStringLiteral("V1");
  m_app->Bus().Send(gone);
  EXPECT_EQ(Shown(frame), QStringLiteral("L----"));
  EXPECT_EQ(ConfState().Votes().GetCount(), 0);
  // Renders the whole window after the vote is gone, so that a view still drawing from it would be
  // exercised here.
  m_parent->grab();

  Created(QStringLiteral("V2"), 4);
  EXPECT_EQ(Shown(frame), QStringLiteral("L---U"));
  // V2 is published and shown at this point, so the lost connection has to hide that view, empty
  // the stored votes and clear the list rows; the presenter's list itself stays.
  TImServerDisconnectedMsg lost;
  m_app->Bus().Send(lost);
  EXPECT_EQ(Shown(frame), QStringLiteral("L----"));
  EXPECT_EQ(ConfState().Votes().GetCount(), 0);
  EXPECT_EQ(frame->ListFrame()->lvVotes->topLevelItemCount(), 0);
}

TEST_F(ConfVoteFrameTest, TheResultsCountAnAnswerTheListStored) {
  SetPresenter(true);
  TConfVoteFrame* frame = Open();
  Created(QStringLiteral("V1"), 2);
  frame->ListFrame()->RefreshList(QStringLiteral("V1"));
  frame->ListFrame()->acVoteViewResult->trigger();
  const TVote* vote = ConfState().Votes().FindByVoteID(QStringLiteral("V1"));
  // The answer carries the real id of the first question, since the check of received answers
  // drops ids the vote does not have, and "A" is the letter given to the first choice.
  const QString answers =
      QStringLiteral(
          "<?xml version=\"1.0\" encoding=\"utf-8\"?><TVoteAnswerList><TVoteAnswer AnswerChar=\"A\" "
          "QuestionID=\"%1\"/></TVoteAnswerList>")
          .arg(vote->QuestionList().GetItem(0)->QuestionID);
  // The parameters go in the order vote id, voter, answer XML.
  ParamXml answer;
  answer.AddString("V1").AddLongLong(kBobId).AddString(answers.toStdString());
  InjectAndWait<TVoteRecvAnswerMsg>(hubrix::msg::kOnVoteRecvAnswer, answer.ToString());
  EXPECT_EQ(frame->ResultsFrame()->lblStatistic->text(), QStringLiteral("会议实到 1 人，1 人参与投票"));
  // Read through the pointer taken before the answer came: the answer is stored into the same vote
  // object, which the results view counts from.
  EXPECT_EQ(vote->GetUserAnswer(vote->QuestionList().GetItem(0)->QuestionID, kBobId), QStringLiteral("A"));
}

TEST_F(ConfVoteFrameTest, RealignsOnResizeAndOnALayoutChange) {
  SetPresenter(true);
  TConfVoteFrame* frame = Open();
  frame->setGeometry(0, 0, 500, 300);
  QCoreApplication::processEvents();
  EXPECT_EQ(frame->ListFrame()->geometry(), frame->pnlFrameClient->contentsRect());
  // Only the inner client area is resized here, not the frame; the list has to match its new 400
  // by 200 after the layout message.
  frame->pnlFrameClient->resize(400, 200);
  TUIConfLayoutChangedMsg changed;
  m_app->Bus().Send(changed);
  EXPECT_EQ(frame->ListFrame()->size(), QSize(400, 200));
  EXPECT_EQ(palvotest::MissingLanguageKeys(frame), QStringList());
}

}  // namespace
}  // namespace quarv::conftoolstest
