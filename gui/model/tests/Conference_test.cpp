// Conferences and the conference tools: the layout value, conference
// numbers, the view state's notifications and recording clock, no-disturb,
// the host's state, captions, votes, recorded videos and the whiteboard
// tool recall.

#include "ModelFixture.h"
#include "quarv/ConfUIProps.h"
#include "quarv/FadexFile.h"
#include "quarv/FadexGroup.h"
#include "quarv/FadexMisc.h"
#include "quarv/UIQMsgs.h"
#include "quarv/VideoTextParam.h"
#include "quarv/Vod.h"
#include "quarv/Vote.h"
#include "quarv/WBDataRecall.h"

namespace quarv::modeltest {
namespace {

class ModelConferenceTest : public ModelTest {};

TEST_F(ModelConferenceTest, LayoutValueTable) {
  // A fresh layout already stands for a value other than zero, 0x0E, so a stored layout of 0 is
  // not the same as the defaults.
  TConfLayout layout;
  const int32_t value = layout.GetLayoutValue();
  EXPECT_EQ(value, 0x0E);
  layout.SetLayoutValue(value);
  EXPECT_EQ(layout.MainLayout, cmleStandard);

  // The top byte is the ordinal of the main layout, the next byte that of the data layout, and the
  // low bits hold the flags. So 0x0401000F reads as main 4, data 1 and flags 0x0F, and 0x05030000
  // as main 5, data 3 and no flags.
  const struct {
    int32_t value;
    TConfMainLayoutEnum main;
    TConfDataOpLayoutEnum data;
    // True when all four flags are on; false proves only that at least one of them is off.
    bool all;
  } cases[] = {{0x0401000F, cmleDataOp, cdleDocShare, true},
               {0x05030000, cmleDataOpFullScreen, cdleAppShare, false},
               // Ordinals outside the enumerations give their first values.
               {static_cast<int32_t>(0x7F09000Fu), cmleStandard, cdleWBoard, true}};
  for (const auto& c : cases) {
    // The screen position is no part of the value, so it is set here to a known side that
    // SetLayoutValue has to leave alone.
    layout.DoubleScreenPosition = dspMainAtRight;
    // One layout serves all cases, so each load must overwrite what the last one left. The third
    // case has to get back to cmleStandard from cmleDataOpFullScreen.
    layout.SetLayoutValue(c.value);
    EXPECT_EQ(layout.MainLayout, c.main) << c.value;
    EXPECT_EQ(layout.DataOpLayout, c.data) << c.value;
    EXPECT_EQ(layout.DoubleScreenMode && layout.ShowUserList && layout.ShowChat && layout.ShowVideoList,
              c.all);
    EXPECT_EQ(layout.DoubleScreenPosition, dspMainAtRight);
  }
}

TEST_F(ModelConferenceTest, FormatConfIDTable) {
  // One space goes in after the fourth character, and the rest is not split again, however long:
  // 123456789 gives "1234 56789". Five digits stay whole. The minus sign counts as a character,
  // which is why -1234567 leaves only three digits in front of the space.
  const struct {
    int64_t id;
    const char* text;
  } cases[] = {
      {12345678, "1234 5678"}, {123456, "1234 56"}, {123456789, "1234 56789"}, {12345, "12345"}, {7, "7"},
      {-1234567, "-123 4567"}};
  for (const auto& c : cases) EXPECT_EQ(TConf::FormatConfID(c.id), QLatin1String(c.text)) << c.id;
}

TEST_F(ModelConferenceTest, ConferenceDocumentsRegisterTheirUsers) {
  TConf* conf = Store().AllConfs().GetOrCreateFromXml(
      QStringLiteral("<conf id='9' subject='Plan' chairuserid='77' createuserid='78' layout='67108878' "
                     "starttime='1700000000' syncdesktop='1' inviteuser='0'/>"));
  ASSERT_NE(conf, nullptr);
  EXPECT_NE(Users().FindUser(77), nullptr);
  // Creating the conference asks for the base data of both users it names, the chair before the
  // creator.
  EXPECT_EQ(m_requests->baseInfoRequests, (std::vector<int64_t>{77, 78}));
  EXPECT_EQ(conf->SyncMode, smeManualSync);
  EXPECT_FALSE(conf->CanInvite);
  TFadexConf payload;
  conf->AssignToFadexConf(payload);
  EXPECT_EQ(payload.chairuserid, 77);
  EXPECT_EQ(payload.starttime, 1700000000);
  // 67108878 is 0x0400000E: main layout 4 in the top byte and the default flags 0x0E at the
  // bottom. It must leave as it came in.
  EXPECT_EQ(payload.layout, 67108878);
  // A later partial document keeps what it does not carry.
  EXPECT_TRUE(conf->UpdateFromXml(QStringLiteral("<conf subject='Review'/>")));
  EXPECT_EQ(conf->Subject, QStringLiteral("Review"));
  EXPECT_EQ(conf->ChairUserID, 77);
  // Broken XML is reported by the return value.
  EXPECT_FALSE(conf->UpdateFromXml(QStringLiteral("<conf")));
}

TEST_F(ModelConferenceTest, ViewStateNotifiesOnceAfterAnUpdate) {
  int notices = 0;
  QObject owner;
  m_ctx->bus.AddListener<TUIConfObjectPropsChangedMsg>(&owner,
                                                       [&](TUIConfObjectPropsChangedMsg&) { ++notices; });
  TConfUIProps props;
  // Between BeginUpdate and EndUpdate changes are only noted. The three setters below lead to a
  // single message, sent by EndUpdate.
  props.BeginUpdate();
  props.SetFollowHost(false);
  props.SetPublicChatActive(true);
  props.SetMainMenuShown(true);
  EXPECT_EQ(notices, 0);
  props.EndUpdate();
  EXPECT_EQ(notices, 1);
  // The menu is already shown, so setting it again changes nothing and must not send a message.
  props.SetMainMenuShown(true);
  EXPECT_EQ(notices, 1);

  // Recording begins at tick 1000 and may be stopped only when more than 5000 ms have passed: at
  // 6000 the difference is exactly 5000 and still too short, at 6001 it is enough.
  m_ctx->tickMs = 1000;
  props.SetRecording(true);
  m_ctx->tickMs = 6000;
  EXPECT_FALSE(props.CanStopRecording());
  m_ctx->tickMs = 6001;
  EXPECT_TRUE(props.CanStopRecording());

  TConfLayout current;
  TConfLayout host;
  props.SetFollowHost(true);
  // The viewer's layout is the plain standard one. The host going to its full-screen form does not
  // count as a difference, so following goes on; a tiled host layout does, and ends it.
  host.MainLayout = cmleStandardFullScreen;
  props.CheckFollowHost(current, host);
  EXPECT_TRUE(props.GetFollowHost());
  host.MainLayout = cmleVideoTile;
  props.CheckFollowHost(current, host);
  EXPECT_FALSE(props.GetFollowHost());
}

TEST_F(ModelConferenceTest, NoDisturbAndHostState) {
  TNoDisturb noDisturb;
  m_ctx->disableAllSounds = true;
  // Leave without an earlier Enter has nothing to restore and must not touch the flags, or it
  // would switch sounds back on that were turned off elsewhere.
  noDisturb.Leave();
  EXPECT_TRUE(m_ctx->disableAllSounds);
  m_ctx->disableAllSounds = false;
  noDisturb.Enter();
  // Both flags are raised by hand after Enter, so the checks below show that Leave returns to the
  // state Enter found and does not merely keep the current one.
  m_ctx->disableAllSounds = true;
  m_ctx->disableTrayIconFlash = true;
  noDisturb.Leave();
  EXPECT_FALSE(m_ctx->disableAllSounds);
  EXPECT_FALSE(m_ctx->disableTrayIconFlash);
  EXPECT_FALSE(noDisturb.Active());

  TConfHostInfo host;
  host.WBoardID = QStringLiteral("w");
  host.WBoardPageID = 3;
  host.WBoardSubIndex = 5;
  host.DocSubIndex = 6;
  host.Layout().MainLayout = cmleDataOp;
  // Reset clears the board, its page and the layout, but both sub-indexes survive: 5 and 6 are
  // still there afterwards.
  host.Reset();
  EXPECT_TRUE(host.WBoardID.isEmpty());
  EXPECT_EQ(host.WBoardPageID, 0);
  EXPECT_EQ(host.WBoardSubIndex, 5);
  EXPECT_EQ(host.DocSubIndex, 6);
  EXPECT_EQ(host.Layout().MainLayout, cmleStandard);
}

TEST_F(ModelConferenceTest, CaptionPayload) {
  TFadexVideoTextParam payload;
  // The payload mixes good and odd values: 'FF' is read as hexadecimal 255, and speed 9 falls back
  // to vtdSlow.
  payload.LoadFromXmlText(QStringLiteral(
      "<p align='1' bgcolor='FF' ftcolor='' ftwei='600' fth='18' ftname='Sans' speed='9' ftita='1'/>"));
  TVideoTextParam caption;
  caption.Font.Color = 0x123456;
  caption.AssignFromFadexVideoTextParam(payload);
  EXPECT_EQ(caption.BgColor, 255);
  EXPECT_EQ(caption.Font.Color, 0x123456);
  EXPECT_FALSE(caption.Font.Font.bold());
  EXPECT_TRUE(caption.Font.Font.italic());
  EXPECT_EQ(caption.Align, vtaCenter);
  EXPECT_EQ(caption.Speed, vtdSlow);
  TFadexVideoTextParam back;
  caption.AssignToFadexVideoTextParam(back);
  // Weight does not survive the round trip. 600 is not taken as bold, and a font that is not bold
  // is written as 400.
  EXPECT_EQ(back.ftwei, 400);
  // Colours go out as eight hexadecimal digits, padded with zeros, though they may come in
  // shorter.
  EXPECT_EQ(back.bgcolor, QStringLiteral("000000FF"));
  EXPECT_EQ(back.fth, 18);
  // A colour that is not hexadecimal keeps the value.
  payload.bgcolor = QStringLiteral("red");
  caption.AssignFromFadexVideoTextParam(payload);
  EXPECT_EQ(caption.BgColor, 255);
}

TEST_F(ModelConferenceTest, VoteEditText) {
  TVoteQuestionList questions;
  EXPECT_FALSE(questions.LoadFromText({}));
  // The first line of a block is the question and the lines after it are its choices, trimmed.
  // Blank lines end the block, and two in a row do not make an empty question. The mark [&]
  // anywhere in the title means multiple choice and is cut out, so "Dri[&]nk?" becomes "Drink?".
  const QStringList text = {
      QStringLiteral("Lunch?[&]"), QStringLiteral(" Rice "), QStringLiteral("Noodles"), QString(), QString(),
      QStringLiteral("Dri[&]nk?"), QStringLiteral("Tea")};
  ASSERT_TRUE(questions.LoadFromText(text));
  ASSERT_EQ(questions.GetCount(), 2);
  // Shared by the three ways of loading. A failed ASSERT leaves only this lambda, not the test.
  // Choice letters follow the position: A, then B.
  const auto check = [](const TVoteQuestionList& list) {
    EXPECT_EQ(list.GetItem(0)->QuestionTitle, QStringLiteral("Lunch?"));
    EXPECT_EQ(list.GetItem(0)->QuestionType, vqtMultiChoice);
    ASSERT_EQ(list.GetItem(0)->ChoiceList().GetCount(), 2);
    EXPECT_EQ(list.GetItem(0)->ChoiceList().GetItem(1)->ChoiceChar, QStringLiteral("B"));
    EXPECT_EQ(list.GetItem(0)->ChoiceList().GetItem(0)->ChoiceText, QStringLiteral("Rice"));
    EXPECT_EQ(list.GetItem(1)->QuestionTitle, QStringLiteral("Drink?"));
    EXPECT_EQ(list.GetItem(1)->QuestionType, vqtMultiChoice);
    ASSERT_EQ(list.GetItem(1)->ChoiceList().GetCount(), 1);
    EXPECT_EQ(list.GetItem(1)->ChoiceList().GetItem(0)->ChoiceChar, QStringLiteral("A"));
  };
  check(questions);
  QStringList saved;
  questions.SaveToText(saved);
  TVoteQuestionList again;
  ASSERT_TRUE(again.LoadFromText(saved));
  check(again);
  // The edit text carries no IDs, so loading it makes new ones; the XML further down keeps them.
  // Answers refer to questions by ID, so only the XML form can keep them matched.
  EXPECT_NE(again.GetItem(0)->QuestionID, questions.GetItem(0)->QuestionID);
  // The questions XML reads back.
  TVoteQuestionList fromXml;
  fromXml.LoadFromXmlText(questions.SaveToXmlText(true));
  check(fromXml);
  EXPECT_EQ(fromXml.GetItem(0)->QuestionID, questions.GetItem(0)->QuestionID);

  TVote vote;
  const QString q = questions.GetItem(0)->QuestionID;
  TVoteAnswer* answer = vote.UserAnswersList().GetOrAdd(5)->AnswerList().Add(New<TVoteAnswer>());
  answer->QuestionID = q;
  // One answer holds the letters of all choices taken, so "AC" counts once for A, once for C and
  // not for B.
  answer->AnswerChar = QStringLiteral("AC");
  EXPECT_EQ(vote.UserAnswersList().CountChoice(q, QStringLiteral("A")), 1);
  EXPECT_EQ(vote.UserAnswersList().CountChoice(q, QStringLiteral("C")), 1);
  EXPECT_EQ(vote.UserAnswersList().CountChoice(q, QStringLiteral("B")), 0);
  EXPECT_TRUE(vote.GetUserAnswer(q, 6).isEmpty());
  EXPECT_TRUE(vote.HasUserAnswered(5));
  TVoteList votes;
  // A new vote is not active; it becomes the published vote only once its status says so.
  votes.Add(New<TVote>());
  EXPECT_FALSE(votes.HasActiveVote());
  votes.GetItem(0)->Status = TVote::kStatusPublished;
  EXPECT_EQ(votes.FindPublishedVote(), votes.GetItem(0));
}

TEST_F(ModelConferenceTest, RecordedVideoLookups) {
  TConf* conf = Store().AllConfs().GetOrCreateFromXml(QStringLiteral("<conf id='3'/>"));
  TFadexVodList payload;
  payload.LoadFromXmlText(QStringLiteral("<l><v id='a' name='One' userid='4'/><v id='B' name='Two'/></l>"));
  for (int i = 0; i < payload.GetCount(); ++i)
    conf->VodList().Add(New<TVod>())->AssignFromFadexVod(*payload.GetItem(i));
  TRefConfList confs;
  confs.Add(conf);
  EXPECT_EQ(conf->VodList().FindByVodID(QStringLiteral("B"))->VodName, QStringLiteral("Two"));
  // Video IDs are compared with case: "b" does not find "B".
  EXPECT_EQ(conf->VodList().IndexOfVodID(QStringLiteral("b")), -1);
  // The list of conferences looks through the videos of its members and returns the conference,
  // not the video.
  EXPECT_EQ(confs.FindByVodID(QStringLiteral("a")), conf);
  EXPECT_EQ(confs.FindByVodID(QStringLiteral("c")), nullptr);
}

TEST_F(ModelConferenceTest, WhiteboardRecallKeepsItsDefaults) {
  // A settings file without a recall element.
  TWBDataRecall recall;
  recall.LoadFromXmlText(QStringLiteral("<TMyConfig Name='x'/>"));
  EXPECT_EQ(recall.CmdType, cteNormalPen);
  // These defaults have to hold before any settings were saved, so a file without the element must
  // not reset them to zero.
  EXPECT_EQ(recall.DesignData().NormalPen().Width(), 4);
  EXPECT_EQ(recall.DesignData().NormalPen().Color(), 0xFFFF0000u);
  EXPECT_EQ(recall.DesignData().ErasePen().Width(), 50);
  EXPECT_EQ(recall.DesignData().Font().Size(), 24);
  // Saved and loaded, a changed tool comes back.
  recall.CmdType = cteEllipse;
  recall.DesignData().ShapePen().SetWidth(7);
  // A fresh object, so the ellipse and the width 7 can only have come from the XML.
  TWBDataRecall loaded;
  loaded.LoadFromXmlText(recall.SaveToXmlText(true));
  EXPECT_EQ(loaded.CmdType, cteEllipse);
  EXPECT_EQ(loaded.DesignData().ShapePen().Width(), 7);
}

}  // namespace
}  // namespace quarv::modeltest
