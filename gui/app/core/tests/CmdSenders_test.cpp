// The command senders through the real facade and core to a recorder copy
// of the GUI-core test folder: what each request carries, what the senders
// add, and the rows they leave in the user database.

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImage>
#include <fstream>

#include "CoreTestApp.h"
#include "quarv/AddFriendHistoriesTable.h"
#include "quarv/BaseStreamQMsg.h"
#include "quarv/ChatData.h"
#include "quarv/ChatItemList.h"
#include "quarv/ChatItems.h"
#include "quarv/ChatMsgs.h"
#include "quarv/Conf.h"
#include "quarv/Crowd.h"
#include "quarv/CustomDataRegistry.h"
#include "quarv/Discussion.h"
#include "quarv/FadexFile.h"
#include "quarv/FadexMisc.h"
#include "quarv/Graphic.h"
#include "quarv/UIQMsgs.h"
#include "quarv/UIType.h"
#include "quarv/User.h"
#include "quarv/VideoTextParam.h"
#include "quarv/Vote.h"
#include "quarv/WBoardMsgs.h"
#include "util/ParamXml.h"

namespace quarv::coretest {
namespace {

// A recorded request as the tables write it: its catalogue id, then each
// item; a text holding XML becomes "x:" and its shape (XmlShape), "X:" when
// it starts with the XML declaration.
std::vector<std::string> Items(const testrec::Line& line) {
  // The id takes place 0, so the request's own item i ends up at place i + 1. Show depends on this
  // shift when it pairs items with an expected list that has no id.
  std::vector<std::string> items{std::to_string(line.id)};
  for (std::size_t i = 0; i < line.items.size(); ++i) {
    std::string item = line.items[i];
    // Only items tagged 's' are looked into. Binaries keep the recorder's form even when they hold
    // XML, which is why the vote rows below expect "b:<?xml*" and not a shape.
    if (line.Kind(i) == 's') {
      const QString value = QString::fromStdString(line.Str(i));
      // The declaration has to be tested first: a text starting with "<?xml" also starts with '<'
      // and would otherwise be marked "x:", hiding whether the sender wrote a declaration.
      if (value.startsWith(QLatin1String("<?xml"))) {
        item = "X:" + XmlShape(value).toStdString();
      } else if (value.startsWith(QLatin1Char('<'))) {
        item = "x:" + XmlShape(value).toStdString();
      }
    }
    items.push_back(item);
  }
  return items;
}

// One request a test expects, given by its catalogue name. The id is left out of items, because
// the Show overload for this type looks it up from the name.
struct Expected {
  const char* request;
  // An item ending in "*" matches any item that starts with the rest.
  std::vector<std::string> items;
};

// The requests as one text each, a got item shown as its expected item
// when it matches that item's pattern.
std::vector<std::string> Show(const std::vector<testrec::Line>& lines,
                              const std::vector<Expected>& expected) {
  // One text is made per recorded request, with or without an expected partner, so a request too
  // many shows up as an extra element and makes the comparison fail.
  std::vector<std::string> out;
  for (std::size_t n = 0; n < lines.size(); ++n) {
    std::vector<std::string> items = Items(lines[n]);
    // Place 0 is the id, hence the start at 1 and the i - 1 below. The loop ends with the shorter
    // list, and surplus items stay in the text where they count as a difference. Callers that want
    // exact items pass an empty expected list, which skips the loop.
    for (std::size_t i = 1; n < expected.size() && i < items.size() && i <= expected[n].items.size(); ++i) {
      const std::string& want = expected[n].items[i - 1];
      // Everything before the star is compared. For "s:*" that is the two characters "s:", so
      // "s:abc" is replaced by "s:*" and both texts agree. An item that does not match keeps its
      // real value, and the failure message then shows what was sent.
      if (!want.empty() && want.back() == '*' &&
          items[i].compare(0, want.size() - 1, want, 0, want.size() - 1) == 0) {
        items[i] = want;
      }
    }
    std::string text;
    for (const std::string& item : items) text += (text.empty() ? "" : " | ") + item;
    out.push_back(text);
  }
  return out;
}

// Builds the other side of the comparison in the same form, id first and " | " between items, for
// example "<id> | i:4 | l:7" for DestroyConf. Any change to the layout must be made in both
// overloads.
std::vector<std::string> Show(const std::vector<Expected>& expected) {
  std::vector<std::string> out;
  for (const Expected& e : expected) {
    const int id = hubrix::catalogue::IdOf(e.request);
    // A name missing from the catalogue gives 0. The check reports it by name and carries on, so
    // the other expected requests are still built.
    EXPECT_NE(id, 0) << e.request;
    std::string text = std::to_string(id);
    for (const std::string& item : e.items) text += " | " + item;
    out.push_back(text);
  }
  return out;
}

// Fixture with one conference, one crowd, one discussion and one friend ready for the senders. The
// pointers are borrowed: they come from the store and the user list, and nothing here deletes
// them.
class CmdSendersTest : public CoreTest {
 protected:
  // A failed ASSERT leaves SetUp, and the test framework then skips the test body, so the tests
  // can use the conference, crowd and discussion without checking them again.
  void SetUp() override {
    CoreTest::SetUp();
    // The ids 77, 9 and 11 and the names given here come back in the expected requests and history
    // rows, so changing one of them means changing the tables below too.
    m_conf = Store().AllConfs().GetOrCreateFromXml(QStringLiteral("<conf id='77' subject='Weekly'/>"));
    ASSERT_NE(m_conf, nullptr);
    m_crowd = Store().AllCrowds().GetOrCreateFromXml(
        QStringLiteral("<crowd id='9' name='Team' authtype='1' creatoruserid='42' size='100'/>"));
    ASSERT_NE(m_crowd, nullptr);
    m_discussion =
        Store().AllDiscussions().GetOrCreateFromXml(QStringLiteral("<discussion id='11' name='Talk'/>"));
    ASSERT_NE(m_discussion, nullptr);
    m_bob = Users().FindUser(kBobId);
  }

  TCmdSenders& Senders() { return m_app->CmdSenders(); }
  // Runs the action and compares everything it made the recorder write, in order and number. An
  // empty expected list therefore states that the action must send nothing.
  void ExpectRequests(const char* what, const std::function<void()>& action,
                      const std::vector<Expected>& expected) {
    EXPECT_EQ(Show(Requests(action), expected), Show(expected)) << what;
  }

  TConf* m_conf = nullptr;
  TCrowd* m_crowd = nullptr;
  TDiscussion* m_discussion = nullptr;
  TUser* m_bob = nullptr;
};

// The methods that build an argument, fix one or record the request, each
// with what reaches the module and, where it records, the row it leaves.
TEST_F(CmdSendersTest, AddedArgumentsAndHistoryRows) {
  // The conference rows need a current conference: they pass 7 as the id, yet the documents they
  // expect carry id=77. The two numbers differ so that the table tells the argument from the data
  // taken from the current conference.
  m_app->Conf().SetConf(m_conf);
  // These two ids are shared by several rows. The audio InviteChat, AcceptChat and CloseChat rows
  // follow one ChatMedias record from start to end, so they depend on each other's order.
  const QString audio = MakeMediaSessionId(kMediaSessionAudio);
  const QString video = MakeMediaSessionId(kMediaSessionVideo);
  const std::string a = "s:" + audio.toStdString();
  const std::string v = "s:" + video.toStdString();
  TFadexFile file;
  file.id = QStringLiteral("f1");
  file.name = QStringLiteral("report.pdf");
  TFadexVideoPosition position;
  // One field is moved off zero, so the expected document, with XRate=3 among zeros, shows that
  // the caller's position was written out and not a default one.
  position.XRate = 3;
  TVideoTextParam caption;
  QObject view;
  // A view cannot travel in a request, so a registry number stands for it. SetVideoFilter is
  // expected to send this same number as its first item.
  const int32_t viewId = CustomDataRegistry::Instance().IdOf(&view);
  // The list stays empty: the vote rows check that the questions go out as a binary starting with
  // an XML declaration, not what is in them.
  TVoteQuestionList questions;

  // One step of the table: a call, the requests it must cause and, if sql is set, what the
  // database must answer afterwards.
  struct Row {
    // The default arguments let a row that leaves no record stop after its requests.
    Row(const char* what_, std::function<void()> call_, std::vector<Expected> requests_, QString sql_ = {},
        QString rows_ = {})
        : what(what_), call(std::move(call_)), requests(std::move(requests_)), sql(sql_), rows(rows_) {}
    const char* what;
    // Stored when the table is built and run later by the loop. The lambdas capture the locals
    // above by reference, so those must live until the loop has ended.
    std::function<void()> call;
    std::vector<Expected> requests;
    QString sql;   // a query after the call; empty: none
    // Columns are joined by '|' and records by a line break, as in "44|1800000000\n45|1800000000".
    // Two bars in a row mean a column with no text.
    QString rows;  // its answer
  };
  // The order of the rows is part of the test, since all of them work on one database and some
  // need, or must come before, a record another row writes. The query texts are put together here,
  // before any call runs, so they can name the audio and video ids but not ids made inside a call.
  const std::vector<Row> rows = {
      // Conferences: group type 4 and difference documents of the current conference.
      {"CreateConf",
       [&] { Senders().Conf().CreateConf(QStringLiteral("<conf/>"), QStringLiteral("<userlist/>")); },
       {{"GroupCreate", {"i:4", "x:conf", "x:userlist"}}}},
      {"DestroyConf", [&] { Senders().Conf().DestroyConf(7); }, {{"GroupDestroy", {"i:4", "l:7"}}}},
      {"LeaveConf", [&] { Senders().Conf().LeaveConf(7); }, {{"GroupLeave", {"i:4", "l:7"}}}},
      {"InviteUsers",
       [&] { Senders().Conf().InviteUsers({m_bob}); },
       {{"GroupInviteUsers",
         {"i:4",
          "x:conf canoper=0 chairuserid=0 createuserid=0 id=77 inviteuser=0 layout=0 starttime=0 "
          "subject=Weekly syncdesktop=0 voiceactivation=0",
          "x:userlist[user id=42 nickname=bob commentname=]", "s:"}}}},
      {"SetCanInvite",
       [&] { Senders().Conf().SetCanInvite(true, 7); },
       {{"GroupModify", {"i:4", "l:7", "x:conf id=77 inviteuser=1"}}}},
      {"SetCanOperate",
       [&] { Senders().Conf().SetCanOperate(false, 7); },
       {{"GroupModify", {"i:4", "l:7", "x:conf canoper=0 id=77"}}}},
      {"SetVoiceActivation",
       [&] { Senders().Conf().SetVoiceActivation(true, 7); },
       {{"GroupModify", {"i:4", "l:7", "x:conf id=77 voiceactivation=1"}}}},
      {"SetSyncDesktop",
       [&] { Senders().Conf().SetSyncDesktop(false, 7); },
       {{"GroupModify", {"i:4", "l:7", "x:conf id=77 syncdesktop=0"}}}},
      {"SetLayout",
       [&] { Senders().Conf().SetLayout(0x03000005, 7); },
       {{"GroupModify", {"i:4", "l:7", "x:conf id=77 layout=50331653"}}}},
      {"ChangeSyncVideoPosition",
       [&] { Senders().Conf().ChangeSyncVideoPosition(QStringLiteral("cam"), position, 42); },
       {{"ConfChangeSyncVideoPosition",
         {"l:42", "s:cam",
          "X:TFadexVideoPosition HeightRate=0 InConfMonitor=False Polling=False Position=0 WidthRate=0 "
          "XRate=3 "
          "YRate=0"}}}},
      {"EnumVods", [&] { Senders().Conf().EnumVods(7); }, {{"RecordEnumVods", {"l:7"}}}},
      // One-to-one audio calls: a history row only for a plain audio session.
      {"audio InviteChat",
       [&] { Senders().Audio().InviteChat(audio, 42); },
       {{"AudioInviteChat", {a, "l:42"}}},
       QStringLiteral(
           "select MediaType, MediaState, ReadState, StartDate, FromUserID, ToUserID, RemoteUserID, "
           "EndDate is null from ChatMedias where MediaChatID = '%1';")
           .arg(audio),
       QStringLiteral("0|0|1|1800000000|1000|42|42|1")},
      {"audio AcceptChat",
       [&] { Senders().Audio().AcceptChat(audio, 42); },
       {{"AudioAcceptChat", {a, "l:42"}}},
       QStringLiteral("select MediaState from ChatMedias where MediaChatID = '%1';").arg(audio),
       QStringLiteral("1")},
      {"audio CloseChat",
       [&] { Senders().Audio().CloseChat(audio, 42); },
       {{"AudioCloseChat", {a, "l:42"}}},
       QStringLiteral("select EndDate from ChatMedias where MediaChatID = '%1';").arg(audio),
       QStringLiteral("1800000000")},
      {"audio of a video call",
       [&] {
         // A call that carries a video session id through the audio sender passes on all three
         // requests but adds no record, so the count is 0. This has to run before the "video
         // InviteChat" row, which writes a record under the same id and would turn the count into
         // 1.
         Senders().Audio().InviteChat(video, 42);
         Senders().Audio().AcceptChat(video, 42);
         Senders().Audio().CancelChat(video, 42);
       },
       {{"AudioInviteChat", {v, "l:42"}}, {"AudioAcceptChat", {v, "l:42"}}, {"AudioCancelChat", {v, "l:42"}}},
       QStringLiteral("select count(*) from ChatMedias where MediaChatID = '%1';").arg(video),
       QStringLiteral("0")},
      {"audio RefuseChat",
       [&] {
         // The id is made inside the call and unknown to the table, so the requests expect "s:*"
         // and the query finds the record by user 43 instead.
         const QString refused = MakeMediaSessionId(kMediaSessionAudio);
         Senders().Audio().InviteChat(refused, 43);
         // Moving the clock on by 30 seconds between invitation and refusal shows which call sets
         // EndDate: 1800000030 can come only from the refusal. MediaState stays 0, the value an
         // invitation leaves.
         m_app->serverTime = 1800000030;
         Senders().Audio().RefuseChat(refused, 43);
         // Later rows expect 1800000000 as their date, so the clock has to be put back.
         m_app->serverTime = 1800000000;
       },
       {{"AudioInviteChat", {"s:*", "l:43"}}, {"AudioRefuseChat", {"s:*", "l:43"}}},
       QStringLiteral("select MediaState, EndDate from ChatMedias where RemoteUserID = 43;"),
       QStringLiteral("0|1800000030")},
      {"EndTestDevice",
       [&] { Senders().Audio().EndTestDevice(QStringLiteral("in"), QStringLiteral("out")); },
       {}},
      // One-to-one video calls: always recorded, media type 1.
      {"video InviteChat",
       [&] { Senders().Video().InviteChat(video, 42, QStringLiteral("cam")); },
       {{"VideoInviteChat", {v, "l:42", "s:cam"}}},
       QStringLiteral(
           "select MediaType, MediaState, ReadState, StartDate, FromUserID, ToUserID, RemoteUserID "
           "from ChatMedias where MediaChatID = '%1';")
           .arg(video),
       QStringLiteral("1|0|1|1800000000|1000|42|42")},
      {"video AcceptChat, RefuseChat",
       [&] {
         // Works on the record of the "video InviteChat" row. Accepting turns MediaState from 0 to
         // 1, and the refusal 60 seconds later fills EndDate and leaves the state alone, which
         // gives "1|1800000060".
         Senders().Video().AcceptChat(video, 42, QStringLiteral("cam"));
         m_app->serverTime = 1800000060;
         Senders().Video().RefuseChat(video, 42, QStringLiteral("cam"));
         m_app->serverTime = 1800000000;
       },
       {{"VideoAcceptChat", {v, "l:42", "s:cam"}}, {"VideoRefuseChat", {v, "l:42", "s:cam"}}},
       QStringLiteral("select MediaState, EndDate from ChatMedias where MediaChatID = '%1';").arg(video),
       QStringLiteral("1|1800000060")},
      {"video CancelChat, CloseChat",
       [&] {
         // Two sessions with different users, 44 and 45, keep the records apart. The query selects
         // by these users, as the ids are not known outside the call, and sorts them so that the
         // answer has a fixed order.
         const QString canceled = MakeMediaSessionId(kMediaSessionVideo);
         const QString closed = MakeMediaSessionId(kMediaSessionVideo);
         Senders().Video().InviteChat(canceled, 44, QStringLiteral("cam"));
         Senders().Video().InviteChat(closed, 45, QStringLiteral("cam"));
         Senders().Video().CancelChat(canceled, 44, QStringLiteral("cam"));
         Senders().Video().CloseChat(closed, 45, QStringLiteral("cam"));
       },
       {{"VideoInviteChat", {"s:*", "l:44", "s:cam"}},
        {"VideoInviteChat", {"s:*", "l:45", "s:cam"}},
        {"VideoCancelChat", {"s:*", "l:44", "s:cam"}},
        {"VideoCloseChat", {"s:*", "l:45", "s:cam"}}},
       QStringLiteral(
           "select RemoteUserID, EndDate from ChatMedias where RemoteUserID in (44, 45) order by 1;"),
       QStringLiteral("44|1800000000\n45|1800000000")},
      {"EnableDevice",
       [&] { Senders().Video().EnableDevice(QStringLiteral("cam"), true); },
       {{"VideoEnableDevice", {"s:cam", "i:1"}}}},
      {"SetVideoFilter",
       [&] { Senders().Video().SetVideoFilter(&view, QStringLiteral("sharpen"), false); },
       {{"VideoSetVideoFilter", {"i:" + std::to_string(viewId), "s:sharpen", "i:0"}}}},
      {"EnableText",
       [&] { Senders().Video().EnableText(QStringLiteral("cam"), 1, caption, QStringLiteral("Hi")); },
       {{"VideoEnableText", {"s:cam", "i:1", "s:Hi", "x:TFadexVideoTextParam*"}}}},
      // Me and my friends.
      {"Login",
       [&] { Senders().User().Login(QStringLiteral("alice"), QStringLiteral("pw"), 1, 1, false); },
       {{"ImLogin", {"s:alice", "s:pw", "i:1", "i:1", "s:", "i:0"}}}},
      {"ChangeCustomAvatar",
       [&] { Senders().User().ChangeCustomAvatar(QByteArray("PNG\0x", 5), QStringLiteral(".png")); },
       {{"ImChangeCustomAvatar", {"b:PNG\\x00x", "s:.png"}}}},
      {"SetAuthType",
       [&] { Senders().User().SetAuthType(2); },
       {{"ImChangeMyBaseInfo", {"x:user authtype=2"}}}},
      {"SetSign", [&] { Senders().User().SetSign(QString()); }, {{"ImChangeMyBaseInfo", {"x:user sign="}}}},
      {"CreateFriendGroup",
       [&] { Senders().User().CreateFriendGroup(QStringLiteral("Family")); },
       {{"GroupCreate", {"i:2", "x:friendgroup name=Family", "s:"}}}},
      {"RenameFriendGroup",
       [&] { Senders().User().RenameFriendGroup(QStringLiteral("Kin"), 5); },
       {{"GroupModify", {"i:2", "l:5", "x:friendgroup id=5 name=Kin"}}}},
      {"DeleteFriendGroup",
       [&] { Senders().User().DeleteFriendGroup(5); },
       {{"GroupDestroy", {"i:2", "l:5"}}}},
      {"DeleteFriend",
       [&] { Senders().User().DeleteFriend(5, 42); },
       {{"GroupKickUser", {"i:2", "l:5", "l:42"}}}},
      {"AddFriend",
       [&] {
         // The two names go different ways: "Bobby" is sent as the comment name while the
         // request's nickname stays empty, and "Bob" is stored as the nickname in the history. The
         // reason goes to both. The record runs from me (1000) to 42 with AddState 0.
         Senders().User().AddFriend(QStringLiteral("Bob"), QStringLiteral("hello, it is me"),
                                    QStringLiteral("Bobby"), 5, 42);
       },
       {{"GroupInviteUsers",
         {"i:2", "x:friendgroup id=5 name=", "x:userlist[user id=42 nickname= commentname=Bobby]",
          "s:hello, it is me"}}},
       QStringLiteral("select RemoteUserNickname, FromUserID, ToUserID, AddState, ApplyReason, "
                      "RefuseReason, SaveDate from AddFriendHistories where RemoteUserID = 42;"),
       QStringLiteral("Bob|1000|42|0|hello, it is me||1800000000")},
      {"AcceptFriendInvite",
       [&] { Senders().User().AcceptFriendInvite(QStringLiteral("Carol"), 5, 43); },
       {{"GroupAcceptInvite", {"i:2", "l:5", "l:43"}}},
       QStringLiteral("select RemoteUserNickname, FromUserID, ToUserID, AddState from AddFriendHistories "
                      "where RemoteUserID = 43;"),
       QStringLiteral("Carol|43|1000|1")},
      {"RefuseFriendInvite",
       [&] {
         // The invitation as the database recorded it when it arrived.
         m_db->AddFriendHistoriesTable().Save(QStringLiteral("Fay"), true, 1700000000, true, 0, QString(),
                                              false, QStringLiteral("add me please"), kMeId, 46, 46);
         // The refusal must update the record saved just above and not replace it: AddState
         // becomes 2 and the refuse reason is added, while "add me please" and the old date
         // 1700000000 remain. The caller gives no friend group, and the request carries 0 in its
         // place.
         Senders().User().RefuseFriendInvite(QStringLiteral("Fay"), QStringLiteral("no thanks"), 46);
       },
       {{"GroupRefuseInvite", {"i:2", "l:0", "l:46", "s:no thanks"}}},
       QStringLiteral("select FromUserID, ToUserID, AddState, ApplyReason, RefuseReason, SaveDate "
                      "from AddFriendHistories where RemoteUserID = 46;"),
       QStringLiteral("46|1000|2|add me please|no thanks|1700000000")},
      // Crowds: group type 3 and the crowd join history.
      {"CreateCrowd",
       [&] { Senders().Crowd().CreateCrowd(QStringLiteral("Club"), 200, {m_bob}, 0); },
       {{"GroupCreate",
         {"i:3", "x:crowd authtype=0 name=Club size=200",
          "x:userlist[user id=42 nickname=bob commentname=]"}}}},
      {"ModifyCrowd",
       [&] { Senders().Crowd().ModifyCrowd(*m_crowd); },
       {{"GroupModify", {"i:3", "l:9", "x:crowd*"}}}},
      {"crowd InviteUsers",
       [&] { Senders().Crowd().InviteUsers(*m_crowd, {m_bob}); },
       {{"GroupInviteUsers", {"i:3", "X:crowd*", "x:userlist[user id=42 nickname=bob commentname=]", "s:"}}}},
      {"crowd KickUsers",
       [&] {
         // A list of users becomes one request per user, in the order of the list. My own id,
         // 1000, is not left out.
         Senders().Crowd().KickUsers({m_bob, m_ctx->me}, 9);
       },
       {{"GroupKickUser", {"i:3", "l:9", "l:42"}}, {"GroupKickUser", {"i:3", "l:9", "l:1000"}}}},
      {"DestroyCrowd, LeaveCrowd, SearchCrowds",
       [&] {
         Senders().Crowd().DestroyCrowd(9);
         Senders().Crowd().LeaveCrowd(9);
         Senders().Crowd().SearchCrowds(QStringLiteral("tea"), 20, 10);
       },
       {{"GroupDestroy", {"i:3", "l:9"}},
        {"GroupLeave", {"i:3", "l:9"}},
        {"GroupSearch", {"i:3", "s:tea", "i:20", "i:10"}}}},
      {"ApplyJoin",
       [&] { Senders().Crowd().ApplyJoin(*m_crowd, QStringLiteral("Bob"), QStringLiteral("let me in")); },
       {{"GroupApplyJoin", {"i:3", "l:9", "s:let me in"}}},
       QStringLiteral(
           "select CrowdAuthType, RemoteUserID, RemoteUserNickname, FromUserID, ToUserID, JoinState, "
           "ApplyReason, SaveDate from JoinCrowdHistories where CrowdID = 9 and RemoteUserID = 42;"),
       QStringLiteral("1|42|Bob|1000|42|0|let me in|1800000000")},
      {"RefuseApplyJoin",
       [&] {
         // No application from user 44 was recorded by an earlier row, so the refusal has to write
         // the record itself. It runs from 44 to me with JoinState 2, and ApplyReason has no text
         // because none is known.
         Senders().Crowd().RefuseApplyJoin(*m_crowd, QStringLiteral("Dan"), QStringLiteral("full"), 44);
       },
       {{"GroupRefuseApplyJoin", {"i:3", "l:9", "l:44", "s:full"}}},
       QStringLiteral("select FromUserID, ToUserID, JoinState, ApplyReason, RefuseReason "
                      "from JoinCrowdHistories where CrowdID = 9 and RemoteUserID = 44;"),
       QStringLiteral("44|1000|2||full")},
      {"AcceptApplyJoin",
       [&] { Senders().Crowd().AcceptApplyJoin(*m_crowd, QStringLiteral("Gus"), 47); },
       {{"GroupAcceptApplyJoin", {"i:3", "l:9", "l:47"}}},
       QStringLiteral(
           "select CrowdXml like '<crowd %', FromUserID, ToUserID, JoinState from JoinCrowdHistories "
           "where CrowdID = 9 and RemoteUserID = 47;"),
       QStringLiteral("1|47|1000|1")},
      {"RefuseInvite",
       [&] {
         // The crowd is given as XML because this one is not among the fixture's. The text is
         // stored exactly as passed, while the request carries just the ids 13 and 48 and the
         // reason.
         Senders().Crowd().RefuseInvite(QStringLiteral("<crowd id='13'/>"), 1, QStringLiteral("Hal"),
                                        QStringLiteral("busy"), 48, 13);
       },
       {{"GroupRefuseInvite", {"i:3", "l:13", "l:48", "s:busy"}}},
       QStringLiteral("select CrowdXml, FromUserID, ToUserID, JoinState, ApplyReason, RefuseReason "
                      "from JoinCrowdHistories where CrowdID = 13;"),
       QStringLiteral("<crowd id='13'/>|48|1000|2||busy")},
      {"AcceptInvite",
       [&] {
         // Accepting takes two requests in this order: the acceptance, then a query for the base
         // data of crowd 12. The record keeps the passed XML and authentication type 2.
         Senders().Crowd().AcceptInvite(QStringLiteral("<crowd id='12'/>"), 2, QStringLiteral("Eve"), 45, 12);
       },
       {{"GroupAcceptInvite", {"i:3", "l:12", "l:45"}}, {"GroupGetBaseInfo", {"i:3", "l:12"}}},
       QStringLiteral(
           "select CrowdXml, CrowdAuthType, FromUserID, ToUserID, JoinState from JoinCrowdHistories "
           "where CrowdID = 12;"),
       QStringLiteral("<crowd id='12'/>|2|45|1000|1")},
      // Discussions: group type 5.
      {"CreateDiscussion",
       [&] { Senders().Discussion().CreateDiscussion(QStringLiteral("Lunch"), {m_bob}); },
       {{"GroupCreate",
         {"i:5", "x:discussion name=Lunch", "x:userlist[user id=42 nickname=bob commentname=]"}}}},
      {"discussion InviteUsers",
       [&] { Senders().Discussion().InviteUsers(*m_discussion, {m_bob}); },
       {{"GroupInviteUsers",
         {"i:5", "X:discussion*", "x:userlist[user id=42 nickname=bob commentname=]", "s:"}}}},
      {"ModifyDiscussion",
       [&] { Senders().Discussion().ModifyDiscussion(*m_discussion); },
       {{"GroupModify", {"i:5", "l:11", "x:discussion*"}}}},
      {"LeaveDiscussion",
       [&] { Senders().Discussion().LeaveDiscussion(11); },
       {{"GroupLeave", {"i:5", "l:11"}}}},
      {"discussion KickUsers",
       [&] { Senders().Discussion().KickUsers({m_bob}, 11); },
       {{"GroupKickUser", {"i:5", "l:11", "l:42"}}}},
      // Files, SMS, SIP, votes and the update check.
      {"InviteImFile",
       [&] { Senders().FileTrans().InviteImFile(file, 42, 1); },
       {{"FileTransInviteImFile", {"l:42", "X:file*", "i:1"}}}},
      {"UploadFileFromServer",
       [&] { Senders().FileTrans().UploadFileFromServer(gtCrowd, QStringLiteral("g1"), file, 9); },
       {{"FileTransUploadFileFromServer", {"i:3", "l:9", "s:g1", "X:file*"}}}},
      {"CloseImRecvFile",
       [&] { Senders().FileTrans().CloseImRecvFile(QStringLiteral("f1")); },
       {{"FileTransCloseRecvFile", {"s:f1"}}}},
      {"FileCab UploadFile",
       [&] { Senders().FileCab().UploadFile(file, 3, 4); },
       {{"FileBoxUploadFile", {"l:3", "l:4", "X:file*"}}}},
      {"FileCab UploadServerFile",
       [&] { Senders().FileCab().UploadServerFile(QStringLiteral("f0"), file, 3, 4); },
       {{"FileBoxUploadServerFile", {"l:3", "l:4", "s:f0", "X:file*"}}}},
      {"SendText",
       [&] {
         // Both numbers travel in one document within a single request, in the order given. The
         // last argument, 8, becomes the first item.
         Senders().SMS().SendText({QStringLiteral("13800000001"), QStringLiteral("13800000002")},
                                  QStringLiteral("hi"), 8);
       },
       {{"SmsSendText",
         {"l:8",
          "X:TFadexMobilePhoneList[mobilephone mobileno=13800000001, mobilephone mobileno=13800000002]",
          "s:hi"}}}},
      {"Sip InviteChat, AcceptChat",
       [&] {
         // The first "s:" in "s:sip:a@b" is the recorder's tag, and the address begins after it.
         // The closing "i:0" is added by the sender, as neither call passes it.
         Senders().Sip().InviteChat(QStringLiteral("sip:a@b"));
         Senders().Sip().AcceptChat(QStringLiteral("sip:a@b"));
       },
       {{"SipInviteChat", {"s:sip:a@b", "i:0"}}, {"SipAcceptChat", {"s:sip:a@b", "i:0"}}}},
      {"CreateVote",
       [&] { Senders().Vote().CreateVote(QStringLiteral("v1"), QStringLiteral("Pizza?"), questions, 1, 6); },
       {{"VoteCreate", {"s:v1", "s:Pizza?", "i:1", "i:6", "b:<?xml*"}}}},
      {"ChangeContent",
       [&] { Senders().Vote().ChangeContent(QStringLiteral("v1"), QStringLiteral("Pasta?"), questions); },
       {{"VoteChangeContent", {"s:v1", "s:Pasta?", "b:<?xml*"}}}},
      {"StartCheck twice, StopCheck twice",
       [&] {
         // The second call of each pair must send nothing, so the sender has to remember between
         // calls whether a check is running.
         Senders().Update().StartCheck();
         Senders().Update().StartCheck();
         Senders().Update().StopCheck();
         Senders().Update().StopCheck();
       },
       {{"UpdateStartCheck", {}}, {"UpdateStopCheck", {}}}},
  };
  // The checks are EXPECT, not ASSERT, so a failing row is reported by name and the rest still
  // run. A row that builds on a failed one may then fail as well, so read the first failure first.
  for (const Row& row : rows) {
    // The call runs in here, inside Requests, and has to be finished before the query below can
    // see its record.
    EXPECT_EQ(Show(Requests(row.call), row.requests), Show(row.requests)) << row.what;
    if (!row.sql.isEmpty()) {
      EXPECT_EQ(Query(row.sql), row.rows) << row.what;
    }
  }
  // AcceptFriendInvite told the views at once.
  EXPECT_NE(std::find(m_app->sent.begin(), m_app->sent.end(),
                      QStringLiteral("TUIIMAddFriendHistoryStateChangedMsg")),
            m_app->sent.end());
}

// Setting the server's address keeps its port and the other way round
// (answered by the configuration module of the folder).
TEST_F(CmdSendersTest, ServerAddressAndPortSetOneAtATime) {
  TConfigCmdSender& config = Senders().Config();
  const QString address = config.GetServerAddress();
  // Stops the test before it has changed anything if the starting address is not the one the later
  // checks assume.
  ASSERT_EQ(address, QStringLiteral("127.0.0.1"));
  config.SetServerPort(9200);
  // With EXPECT a failed check does not leave the test, so the lines at its end that put address
  // and port back are still reached.
  EXPECT_EQ(config.GetServerAddress(), address);
  EXPECT_EQ(config.GetServerPort(), 9200);
  // The other direction: the port read back must still be the 9200 set above and not the value it
  // had before the test.
  config.SetServerAddress(QStringLiteral("127.0.0.2"));
  EXPECT_EQ(config.GetServerAddress(), QStringLiteral("127.0.0.2"));
  EXPECT_EQ(config.GetServerPort(), 9200);
  // What the folder's other tests expect.
  config.SetServerAddress(address);
  config.SetServerPort(9100);
}

// A message without items is not sent; otherwise the text goes first, then
// each picture and voice item in order, and the history, picture and voice
// rows are written, but never for a conference.
TEST_F(CmdSendersTest, ChatDataTextFirstThenItsBinaries) {
  // No item is added, so there is nothing to send, not even an empty text request.
  TChatData empty;
  ExpectRequests("no items", [&] { Senders().Chat().SendChatData(gtNone, empty, true, 42, 0); }, {});

  // Builds a message of four items of which three cause a request: the text, the picture and the
  // voice item. The ids are parameters so that the one-to-one and the conference message in this
  // test name different files and records.
  auto makeMessage = [](const QString& pictureId, const QString& voiceId) {
    auto data = std::make_unique<TChatData>();
    auto text = New<TTextChatItem>();
    text->Text = QStringLiteral("see this");
    // The list takes over the item, and the local pointer is empty afterwards, so the fields are
    // set before it is added.
    data->ItemList()->Add(std::move(text));
    auto picture = New<TPictureChatItem>();
    picture->GUID = pictureId;
    picture->FileExt = QStringLiteral(".png");
    auto graphic = std::make_unique<TGraphic>(TGraphicKind::Png);
    QImage image(4, 3, QImage::Format_ARGB32);
    // QImage does not initialise the pixels of a new image, so they are filled to give the picture
    // defined content.
    image.fill(Qt::red);
    graphic->SetImage(image);
    picture->SetPicture(std::move(graphic));
    data->ItemList()->Add(std::move(picture));
    // A file-type icon drawn here travels inside the XML only.
    data->ItemList()->Add(New<TFileExtPictureChatItem>());
    auto voice = New<TAudioChatItem>();
    voice->FileID = voiceId;
    voice->FileExt = QStringLiteral(".mp3");
    voice->Seconds = 7;
    data->ItemList()->Add(std::move(voice));
    return data;
  };
  // Ends in a slash, as "Images/..." and "Audios/..." are appended to it directly. The 1000 in the
  // path is my user id.
  const QString folder = m_dir.filePath(QStringLiteral("home/Palvo/Users/1000/"));
  const auto oneToOne = makeMessage(QStringLiteral("pic-a"), QStringLiteral("voice-a"));
  const std::vector<testrec::Line> made =
      Requests([&] { Senders().Chat().SendChatData(gtNone, *oneToOne, true, 42, 0); });
  // The next lines index made[0] to made[2], so a wrong count has to stop the test here.
  ASSERT_EQ(made.size(), 3u);
  EXPECT_EQ(made[0].id, Id("ChatSendTextMessage"));
  // The id is read from the message after the call, so this compares what was sent with what the
  // message itself holds, without knowing the value in advance.
  EXPECT_EQ(made[0].Str(3), oneToOne->MessageID.toStdString());
  // Saving the message again after the send has to give byte for byte the text that was sent.
  EXPECT_EQ(made[0].Str(4), QString::fromUtf8(oneToOne->SaveToXmlUtf8(true)).toStdString());
  // No patterns are given, so every item must match exactly. Both requests have group type 0,
  // group 0 and user 42, and then the kind: 2 for the picture, 3 for the voice item. The path is
  // the id plus the item's extension, so "pic-a" and ".png" give Images/pic-a.png.
  EXPECT_EQ(Show({made[1], made[2]}, {}),
            Show({{"ChatSendBinaryMessage",
                   {"i:0", "l:0", "l:42", "i:2", "s:pic-a",
                    "s:" + (folder + QStringLiteral("Images/pic-a.png")).toStdString()}},
                  {"ChatSendBinaryMessage",
                   {"i:0", "l:0", "l:42", "i:3", "s:voice-a",
                    "s:" + (folder + QStringLiteral("Audios/voice-a.mp3")).toStdString()}}}));
  // The picture was written where the module reads it.
  EXPECT_FALSE(QImage(folder + QStringLiteral("Images/pic-a.png")).isNull());
  // The numbers in the table name, 0, 0 and 42, are the same group type, group and user as in the
  // requests.
  EXPECT_EQ(Query(QStringLiteral(
                "select MsgID, FromUserID, ToUserID, SaveDate, TransState from Histories_0_0_42;")),
            oneToOne->MessageID + QStringLiteral("|1000|42|1800000000|0"));
  // TransState starts at -1 for a picture and a voice item, unlike the 0 of the text's history
  // record. Each of them gets a record of its own, keyed by the id sent with the binary.
  EXPECT_EQ(Query(QStringLiteral(
                "select GraphicID, FileExt, TransState, FromUserID, RemoteUserID from ChatGraphics;")),
            QStringLiteral("pic-a|.png|-1|1000|42"));
  EXPECT_EQ(
      Query(QStringLiteral("select AudioID, AudioSeconds, FileExt, TransState, ReadState from ChatAudios;")),
      QStringLiteral("voice-a|7|.mp3|-1|1"));

  // A voice message or picture whose id names no safe file travels inside
  // the text only.
  TChatData unsafe;
  auto voice = New<TAudioChatItem>();
  // The id becomes part of a file path, as the paths above show, and ".." stands for the parent
  // folder there.
  voice->FileID = QStringLiteral("..");
  voice->FileExt = QStringLiteral(".mp3");
  unsafe.ItemList()->Add(std::move(voice));
  auto picture = New<TPictureChatItem>();
  picture->GUID = QStringLiteral("bad\u0001id");
  auto graphic = std::make_unique<TGraphic>(TGraphicKind::Png);
  graphic->SetImage(QImage(2, 2, QImage::Format_ARGB32));
  picture->SetPicture(std::move(graphic));
  unsafe.ItemList()->Add(std::move(picture));
  const std::vector<testrec::Line> unsafeMade =
      Requests([&] { Senders().Chat().SendChatData(gtNone, unsafe, false, 42, 0); });
  // Two items and yet one request: both binaries are held back, but the message itself must still
  // go out.
  ASSERT_EQ(unsafeMade.size(), 1u);
  EXPECT_EQ(unsafeMade[0].id, Id("ChatSendTextMessage"));

  // In a conference everything is sent and nothing is kept.
  const auto inConf = makeMessage(QStringLiteral("pic-c"), QStringLiteral("voice-c"));
  // The last two arguments are the user and then the group. The one-to-one call passes 42 and 0, a
  // conference 0 and 77.
  const std::vector<testrec::Line> conf =
      Requests([&] { Senders().Chat().SendChatData(gtConf, *inConf, true, 0, 77); });
  ASSERT_EQ(conf.size(), 3u);
  // Item 4 of a binary request is the binary's id, after group type, group, user and kind. It
  // shows that the picture still comes before the voice item.
  EXPECT_EQ(conf[1].Str(4), "pic-c");
  // The filter on group type 4 is needed because the record of the one-to-one picture is still in
  // this table.
  EXPECT_EQ(Query(QStringLiteral("select count(*) from ChatGraphics where GroupType = 4;")),
            QStringLiteral("0"));
  EXPECT_EQ(Query(QStringLiteral("select count(*) from ChatAudios where GroupType = 4;")),
            QStringLiteral("0"));
  // History tables carry the group type in their names, so this checks that not even an empty
  // table was created for the conference.
  EXPECT_EQ(Query(QStringLiteral("select count(*) from sqlite_master where name like 'Histories_4_%';")),
            QStringLiteral("0"));
}

// A binary is watched for once whatever the letter case, and again after
// its download failed.
TEST_F(CmdSendersTest, BinaryWatchedOnceUntilItsDownloadFails) {
  ExpectRequests("twice, two letter cases",
                 [&] {
                   // The first spelling is the one sent. The audio call with "PIC-W" sends nothing
                   // either, so pictures and voice items share one set of watched ids.
                   Senders().Chat().MonitorRecvPicture(QStringLiteral("Pic-W"));
                   Senders().Chat().MonitorRecvPicture(QStringLiteral("pic-w"));
                   Senders().Chat().MonitorRecvAudio(QStringLiteral("PIC-W"));
                 },
                 {{"ChatMonitorRecvBinary", {"i:2", "s:Pic-W"}}});

  // Plays the module's answer to a watch request, with 0 for a finished download and another
  // number for a failed one. It returns once the message has been seen, so the next call is made
  // after the result came in. A failed ASSERT leaves just this lambda, not the test.
  auto downloadEnded = [](int result) {
    QObject owner;
    bool seen = false;
    MsgMonitor().AddListener<TChatMonitorRecvBinaryResultMsg>(
        &owner, [&](TChatMonitorRecvBinaryResultMsg&) { seen = true; });
    ParamXml p;
    // The parameters are the kind, the id and the result. The id has yet another mix of cases, so
    // the result too must find the watched id whatever its case.
    p.AddInt(2).AddString("PIC-w").AddInt(result);
    guicore::Inject(hubrix::msg::kOnChatMonitorRecvBinaryResult, p.ToString());
    ASSERT_TRUE(guicore::ProcessUntil([&] { return seen; }));
  };
  // After a download that worked the id counts as done, so asking for it again must send nothing.
  downloadEnded(0);
  ExpectRequests("after a download", [&] { Senders().Chat().MonitorRecvPicture(QStringLiteral("pic-w")); },
                 {});
  // Result 5 takes the id off the watched ones, and the next call sends a new request, now in its
  // own spelling "pic-w" and not the first one.
  downloadEnded(5);
  ExpectRequests("after a failed download",
                 [&] { Senders().Chat().MonitorRecvPicture(QStringLiteral("pic-w")); },
                 {{"ChatMonitorRecvBinary", {"i:2", "s:pic-w"}}});
}

// The ids of the posted loop-back messages, as "<class> <fields>".
QStringList Posted(const TTestApp& app) {
  // Gives one text per posted message in posting order, so a test can compare the whole sequence
  // at once and sees a missing, extra or misplaced message.
  QStringList out;
  for (const auto& msg : app.posted) {
    QString text = msg->ClassName();
    // This list, not the message class, sets the order of the fields in the text. WBoardID is left
    // out because its value is made at run time; the test compares it separately.
    for (const QString& field :
         {QStringLiteral("GroupType"), QStringLiteral("GroupID"), QStringLiteral("FileName"),
          QStringLiteral("DocShareType"), QStringLiteral("PageID"), QStringLiteral("SubIndex"),
          QStringLiteral("DownloadResult"), QStringLiteral("FromUserID"), QStringLiteral("DataID"),
          QStringLiteral("PlaceXml")}) {
      // A field the class does not have is passed over, so TWBoardPageAddedMsg gives just
      // "PageID=1".
      if (const TPropInfo* prop = msg->ClassInfo().FindProp(field)) {
        // Fields that are not strings are read as ordinals, so an enumeration appears as its
        // number, for instance GroupType=4 for a conference.
        const QString value = prop->IsString() ? prop->GetStr(*msg) : QString::number(prop->GetOrd(*msg));
        text += QLatin1Char(' ') + field + QLatin1Char('=') + value;
      }
    }
    // The payload of a stream message is fetched through the base class and put last, as in
    // "DataID=d3 data=<line/>".
    if (const auto* stream = dynamic_cast<const TBaseStreamQMsg*>(msg.get())) {
      text += QStringLiteral(" data=") + QString::fromUtf8(stream->Data());
    }
    out << text;
  }
  return out;
}

// A document shared locally gets a whiteboard of its own whose operations
// are answered on the bus; every other whiteboard goes to the module.
TEST_F(CmdSendersTest, LocalDocumentShareAnsweredOnTheBus) {
  TWBoardCmdSender& wb = Senders().WBoard();
  ExpectRequests("type 2", [&] { wb.CreateDocShare(gtConf, QStringLiteral("/tmp/deck.png"), true, 2, 77); },
                 {});
  // The call above makes this id, so it can be read only afterwards. The operations below use it
  // to address the local whiteboard.
  const QString local = m_app->AppShare().LocalDocShareWBoardID();
  ASSERT_FALSE(local.isEmpty());
  ASSERT_EQ(m_app->posted.size(), 4u);
  // All four messages must name the same whiteboard, or a view could not tell that the page and
  // its background belong to the new share.
  for (const auto& msg : m_app->posted) {
    EXPECT_EQ(msg->ClassInfo().FindProp(QStringLiteral("WBoardID"))->GetStr(*msg), local);
  }
  // The order counts: the share is announced first, then its page 1, then the page's background
  // and at last the page as the active one. The background is the shared file itself, reported
  // with DownloadResult 0.
  EXPECT_EQ(Posted(*m_app),
            (QStringList{
                QStringLiteral(
                    "TWBoardDocShareCreatedMsg GroupType=4 GroupID=77 FileName=/tmp/deck.png DocShareType=2"),
                QStringLiteral("TWBoardPageAddedMsg PageID=1"),
                QStringLiteral("TWBoardPageBackgroundMsg FileName=/tmp/deck.png PageID=1 DownloadResult=0"),
                QStringLiteral("TWBoardPageActivedMsg PageID=1 SubIndex=0 FromUserID=1000")}));
  // The posted messages pile up over the test, so they are cleared to let the next comparison see
  // its own calls alone.
  m_app->posted.clear();

  ExpectRequests("local operations",
                 [&] {
                   // The caller passes user 42, but the answer names 1000: on a local whiteboard
                   // the active page is reported as changed by me.
                   wb.ActivePage(local, 3, 1, 42, true);
                   wb.ChangePlace(local, 3, QStringLiteral("<place/>"));
                   // A list of ids becomes one message per id, in the order of the list.
                   wb.DeleteData(local, 3, {QStringLiteral("d1"), QStringLiteral("d2")});
                   wb.SendData(local, 3, true, TWBoardCmdSender::kAppendData, QByteArray("<line/>"),
                               QStringLiteral("d3"));
                   wb.SendData(local, 3, false, TWBoardCmdSender::kAddData, QByteArray("<line/>"),
                               QStringLiteral("d4"));
                   // Operation 7 is none of those handled, so it leaves neither a request nor a
                   // message. The call for d4, with kAddData and false, is not answered either.
                   wb.SendData(local, 3, true, 7, QByteArray("<line/>"), QStringLiteral("d5"));
                   wb.DestroyWBoard(gtConf, local, 77);
                 },
                 {});
  // Seven calls give six messages: DeleteData accounts for two, and the SendData calls for d4 and
  // d5 for none.
  EXPECT_EQ(Posted(*m_app),
            (QStringList{QStringLiteral("TWBoardPageActivedMsg PageID=3 SubIndex=1 FromUserID=1000"),
                         QStringLiteral("TWBoardPlaceChangedMsg PageID=3 PlaceXml=<place/>"),
                         QStringLiteral("TWBoardDataRemovedMsg PageID=3 DataID=d1"),
                         QStringLiteral("TWBoardDataRemovedMsg PageID=3 DataID=d2"),
                         QStringLiteral("TWBoardDataAppendedMsg PageID=3 DataID=d3 data=<line/>"),
                         QStringLiteral("TWBoardDestroyedMsg GroupType=4 GroupID=77")}));
  m_app->posted.clear();

  // Another whiteboard, an id differing in letter case included.
  const QString other = local.toLower() == local ? local.toUpper() : local.toLower();
  // The other id has the same letters with the case changed, so it shows that whiteboard ids are
  // compared exactly, unlike the ids of binaries and canceled prints in the neighbouring tests.
  ExpectRequests("server operations",
                 [&] {
                   // Page 0 here and the empty whiteboard id in the next call must both be dropped
                   // without a request.
                   wb.ActivePage(other, 0, 0, 42, true);
                   wb.ActivePage(QString(), 2, 0, 42, true);
                   // The one ActivePage call that goes out. User 42 is passed on as given, not
                   // replaced by my id as on the local whiteboard, and the items are user,
                   // whiteboard, page, sub-index and flag.
                   wb.ActivePage(other, 2, 1, 42, false);
                   // The module gets one request per id, just as the bus gets one message per id
                   // for a local whiteboard.
                   wb.DeleteData(other, 2, {QStringLiteral("d1"), QStringLiteral("d2")});
                   wb.SendData(other, 2, false, TWBoardCmdSender::kChangeData, QByteArray("<l/>"),
                               QStringLiteral("d3"));
                   // An operation number with no request of its own, here 9, sends nothing.
                   wb.SendData(other, 2, true, 9, QByteArray("<l/>"), QStringLiteral("d4"));
                   wb.DestroyWBoard(gtConf, other, 77);
                   // This call and the next differ only in the type, 1 and 3, and one request is
                   // expected for the two of them.
                   wb.CreateDocShare(gtConf, QStringLiteral("/tmp/a.doc"), false, 1, 77);
                   wb.CreateDocShare(gtConf, QStringLiteral("/tmp/a.doc"), false, 3, 77);
                 },
                 {{"WBoardActivePage", {"l:42", "s:" + other.toStdString(), "i:2", "i:1", "i:0"}},
                  {"WBoardDeleteData", {"s:" + other.toStdString(), "i:2", "s:d1"}},
                  {"WBoardDeleteData", {"s:" + other.toStdString(), "i:2", "s:d2"}},
                  {"WBoardChangeData", {"s:" + other.toStdString(), "i:2", "s:d3", "b:<l/>", "i:0"}},
                  {"WBoardDestroy", {"i:4", "l:77", "s:" + other.toStdString()}},
                  {"WBoardCreateDocShare", {"i:4", "l:77", "s:/tmp/a.doc", "i:0"}}});
  // Operations on another whiteboard must not be answered on the bus as well, or a view would be
  // told of a change that the module has not confirmed.
  EXPECT_TRUE(m_app->posted.empty());
  // The local id still stands after its whiteboard was destroyed and after the calls for types 1
  // and 3.
  EXPECT_EQ(m_app->AppShare().LocalDocShareWBoardID(), local);
}

// A canceled print is remembered once, whatever the letter case.
TEST_F(CmdSendersTest, CanceledPrintRememberedOnce) {
  ExpectRequests("cancel twice",
                 [&] {
                   // Both requests go to the module in the spelling given. Only the list in the
                   // application treats the two as one id.
                   Senders().WBoard().CancelPrint(QStringLiteral("WB-1"));
                   Senders().WBoard().CancelPrint(QStringLiteral("wb-1"));
                 },
                 {{"WBoardCancelPrint", {"s:WB-1"}}, {"WBoardCancelPrint", {"s:wb-1"}}});
  // The entry keeps the spelling of the first call.
  EXPECT_EQ(m_app->canceledPrints, QStringList{QStringLiteral("WB-1")});
}

// Lines that another process left in the recorder's file, markers with every
// number among them, do not end the wait for this call's own marker.
TEST_F(CmdSendersTest, OnlyTheCallsOwnMarkerEndsTheRequestsItReads) {
  // Requests of this id serve as end markers in the recorder's file, so the lines written below
  // must carry it to look like real ones.
  const int markerId = Id("RecordGetVodSnapshot");
  const std::vector<testrec::Line> lines = Requests([&] {
    // Opened for appending, so the lines already recorded stay in place.
    std::ofstream stale(Recorder().File(), std::ios::app);
    // The fields are separated by tabs as in a recorded line. A wait that looked only at the id or
    // at a marker's number would stop at one of these thousand lines, before the request below has
    // been read.
    for (int n = 1; n <= 1000; ++n) stale << markerId << "\tl:-1\ts:marker-" << n << "\ts:\n";
    // Closing writes out the buffered text, so the foreign lines are in the file before the
    // sender's request is added.
    stale.close();
    Senders().User().SetAuthType(1);
  });
  // Calling back() on an empty vector is undefined, so the test has to stop here if nothing was
  // read.
  ASSERT_FALSE(lines.empty());
  // Only the last line is compared, because the lines read may also include the foreign markers
  // ahead of it.
  EXPECT_EQ(Show({lines.back()}, {}), Show({{"ImChangeMyBaseInfo", {"x:user authtype=1"}}}));
}

}  // namespace
}  // namespace quarv::coretest
