// Every wrapper of the IM, chat and group families through the real facade
// and core to a recorder copy: its id, its UTF-8 arguments in the export's
// order, and its log text. Then the log of ImLogin's password, the
// configuration queries answered by the real configuration module, and the
// refusal of a registration before the facade has started.

#include <gtest/gtest.h>

#include <functional>

#include "ApiTestSupport.h"
#include "quarv/ApiText.h"

namespace quarv::apitest {
namespace {

// Texts with markup, "%s", a character beyond the basic multilingual plane.
const QString kText = QStringLiteral("a <b>&\"c\" %s \u00e9 \U0001F600");
// Spells out the UTF-8 bytes of kText by hand, so the expected items do not depend on the
// conversion being tested. \xC3\xA9 is the two-byte form of U+00E9 and \xF0\x9F\x98\x80 the
// four-byte form of U+1F600. A change to one constant needs the same change in the other.
const std::string kRawUtf8 = "a <b>&\"c\" %s \xC3\xA9 \xF0\x9F\x98\x80";
// Minus (2^53 + 1), which a double cannot hold. A route through a double would yield
// -9007199254740992 and a 32-bit one would lose the high half, so either mistake shows in the
// recorded item and in the log text.
constexpr int64_t kBig = -9007199254740993LL;

// One call together with the two traces it must leave: the request seen by the recorder and the
// line seen by the log hook.
struct WrapperRow {
  // Also the key for IdOf, which turns it into the request id to wait for, so it must match the
  // catalogue's spelling.
  const char* exportName;
  // Deferred in a closure so that the call runs inside the loop, after the log is cleared and the
  // earlier requests are counted, and not while the table is being built.
  std::function<void()> call;
  // The prefix gives the kind: "s:" text, "i:" int, "l:" 64-bit integer, "b:" bytes with
  // unprintable ones written as \x00. A bool is recorded as an int, so true is "i:1". A call
  // without arguments has an empty list.
  std::vector<std::string> recorded;  // the items of the recorded line
  QString log;                        // without "Facadex."; addresses as "0x?"
};

// Adds nothing to ApiTest but a suite name of its own; the start of the facade and the clearing of
// the log before each test are inherited.
class ApiRequests : public ApiTest {};

// Runs the rows one after the other, each finished before the next begins. A new wrapper is
// covered by adding a row; the loop below needs no change.
TEST_F(ApiRequests, EveryWrapperReachesTheModuleWithItsArgumentsAndLogsItsCall) {
  const QString t = kText;
  const std::string s = "s:" + kRawUtf8;
  const QString tl = kText;  // texts are logged as they are
  // Six bytes without the terminator: P, N, G, 0, 1, 2. The row passes 6 as the length, and the
  // zero in the middle shows that the length counts and not the first zero. Being static, the
  // array can be used by a lambda that captures nothing.
  static const char avatar[] = "PNG\0\x01\x02";
  static const char chatText[] = "<t>a\0b</t>";
  // The log column differs from the recorded one in places. ImLogin, ImRegisterPhoneUser and
  // ImUpdateUserPwd log *** while the recorder gets the real values, and GroupCreate and
  // GroupInviteUsers log szUsersXml as an address. Group types appear as numbers in both:
  // gtPubGroup 1, gtFriendGroup 2, gtCrowd 3, gtDiscussion 5.
  const std::vector<WrapperRow> rows = {
      {"ImLogin",
       [&] { TImApi::ImLogin(t, QStringLiteral("pw"), 2, 1, QStringLiteral("ui-1"), true); },
       {s, "s:pw", "i:2", "i:1", "s:ui-1", "i:1"},
       QStringLiteral("ImLogin(szUser=") + tl +
           QStringLiteral(", szPassword=***, nOnlineStatus=2, nUEType=1, szUIID=ui-1, bAnonymous=1)")},
      {"ImLogout", [] { TImApi::ImLogout(); }, {}, QStringLiteral("ImLogout()")},
      {"ImChangeMyStatus",
       [&] { TImApi::ImChangeMyStatus(3, t); },
       {"i:3", s},
       QStringLiteral("ImChangeMyStatus(nStatus=3, szStatusDesc=") + tl + QLatin1Char(')')},
      {"ImChangeMyBaseInfo",
       [&] { TImApi::ImChangeMyBaseInfo(t); },
       {s},
       QStringLiteral("ImChangeMyBaseInfo(szUserXml=") + tl + QLatin1Char(')')},
      {"ImChangeCustomAvatar",
       [] { TImApi::ImChangeCustomAvatar(avatar, 6, QStringLiteral("png")); },
       {"b:PNG\\x00\\x01\\x02", "s:png"},
       QStringLiteral("ImChangeCustomAvatar(pAvatarAddr=0x?, nAvatarLen=6, szFileExt=png)")},
      {"ImChangeSystemAvatar",
       [] { TImApi::ImChangeSystemAvatar(QString()); },
       {"s:"},
       QStringLiteral("ImChangeSystemAvatar(szAvatarName=)")},
      {"ImChangeFriendMemoName",
       [&] { TImApi::ImChangeFriendMemoName(kBig, t); },
       {"l:-9007199254740993", s},
       QStringLiteral("ImChangeFriendMemoName(nUserID=-9007199254740993, szNewMemoName=") + tl +
           QLatin1Char(')')},
      {"ImGetUserBaseInfo",
       [] { TImApi::ImGetUserBaseInfo(kBig); },
       {"l:-9007199254740993"},
       QStringLiteral("ImGetUserBaseInfo(nUserID=-9007199254740993)")},
      {"ImSearchUsers",
       [&] { TImApi::ImSearchUsers(t, 20, 10); },
       {s, "i:20", "i:10"},
       QStringLiteral("ImSearchUsers(szKeyword=") + tl + QStringLiteral(", nFromIndex=20, nCount=10)")},
      {"ImCreatePhoneFriend",
       [&] { TImApi::ImCreatePhoneFriend(t); },
       {s},
       QStringLiteral("ImCreatePhoneFriend(szPhoneFriendXml=") + tl + QLatin1Char(')')},
      {"ImUpdatePhoneFriend",
       [&] { TImApi::ImUpdatePhoneFriend(7, t); },
       {"l:7", s},
       QStringLiteral("ImUpdatePhoneFriend(nPhoneFriendUserID=7, szPhoneFriendXml=") + tl + QLatin1Char(')')},
      {"ImDeletePhoneFriend",
       [] { TImApi::ImDeletePhoneFriend(8); },
       {"l:8"},
       QStringLiteral("ImDeletePhoneFriend(nPhoneFriendUserID=8)")},
      {"ImCreateValidateCode",
       [] { TImApi::ImCreateValidateCode(QStringLiteral("13800000000")); },
       {"s:13800000000"},
       QStringLiteral("ImCreateValidateCode(szPhoneNumber=13800000000)")},
      {"ImRegisterPhoneUser",
       [] { TImApi::ImRegisterPhoneUser(QStringLiteral("13800000000"), 4321); },
       {"s:13800000000", "i:4321"},
       QStringLiteral("ImRegisterPhoneUser(szPhoneNumber=13800000000, nValidateCode=***)")},
      {"ImUpdateUserPwd",
       [] { TImApi::ImUpdateUserPwd(QStringLiteral("old"), QStringLiteral("new")); },
       {"s:old", "s:new"},
       QStringLiteral("ImUpdateUserPwd(szOldPassword=***, szNewPassword=***)")},
      {"ChatSendTextMessage",
       [&] {
         // sizeof counts the closing zero of the literal, hence the minus one: 11 - 1 = 10, the
         // nTextLen in the log. The zero between a and b is part of the message and must reach the
         // recorder as \x00.
         TChatApi::ChatSendTextMessage(gtCrowd, kBig, 88, t, chatText,
                                       static_cast<int>(sizeof(chatText) - 1));
       },
       {"i:3", "l:-9007199254740993", "l:88", s, "b:<t>a\\x00b</t>"},
       QStringLiteral(
           "ChatSendTextMessage(nGroupType=3, nGroupID=-9007199254740993, nToUserID=88, szTextID=") +
           tl + QStringLiteral(", szTextAddr=0x?, nTextLen=10")},
      {"ChatSendBinaryMessage",
       [&] { TChatApi::ChatSendBinaryMessage(gtPubGroup, 2, 3, 4, QStringLiteral("bin-1"), t); },
       {"i:1", "l:2", "l:3", "i:4", "s:bin-1", s},
       QStringLiteral("ChatSendBinaryMessage(nGroupType=1, nGroupID=2, nToUserID=3, nBinaryType=4, "
                      "szBinaryID=bin-1, szFileName=") +
           tl + QLatin1Char(')')},
      {"ChatMonitorRecvBinary",
       [] { TChatApi::ChatMonitorRecvBinary(2, QStringLiteral("bin-2")); },
       {"i:2", "s:bin-2"},
       QStringLiteral("ChatMonitorRecvBinary(nBinaryType=2, szBinaryID=bin-2)")},
      {"GroupCreate",
       [&] { TGroupApi::GroupCreate(gtCrowd, t, QStringLiteral("<users/>")); },
       {"i:3", s, "s:<users/>"},
       QStringLiteral("GroupCreate(nGroupType=3, szGroupXml=") + tl + QStringLiteral(", szUsersXml=0x?)")},
      {"GroupModify",
       [&] { TGroupApi::GroupModify(gtDiscussion, kBig, t); },
       {"i:5", "l:-9007199254740993", s},
       QStringLiteral("GroupModify(nGroupType=5, nGroupID=-9007199254740993, szGroupXml=") + tl +
           QLatin1Char(')')},
      {"GroupDestroy",
       [] { TGroupApi::GroupDestroy(gtPubGroup, 11); },
       {"i:1", "l:11"},
       QStringLiteral("GroupDestroy(nGroupType=1, nGroupID=11)")},
      {"GroupGetBaseInfo",
       [] { TGroupApi::GroupGetBaseInfo(gtFriendGroup, 12); },
       {"i:2", "l:12"},
       QStringLiteral("GroupGetBaseInfo(nGroupType=2, nGroupID=12)")},
      {"GroupLeave",
       [] { TGroupApi::GroupLeave(gtCrowd, 13); },
       {"i:3", "l:13"},
       QStringLiteral("GroupLeave(nGroupType=3, nGroupID=13)")},
      {"GroupInviteUsers",
       [&] { TGroupApi::GroupInviteUsers(gtCrowd, QStringLiteral("<g/>"), QStringLiteral("<u/>"), t); },
       {"i:3", "s:<g/>", "s:<u/>", s},
       QStringLiteral("GroupInviteUsers(nGroupType=3, szGroupXml=<g/>, szUsersXml=0x?, szReason=") + tl +
           QLatin1Char(')')},
      {"GroupKickUser",
       [] { TGroupApi::GroupKickUser(gtCrowd, 14, kBig); },
       {"i:3", "l:14", "l:-9007199254740993"},
       QStringLiteral("GroupKickUser(nGroupType=3, nGroupID=14, nUserID=-9007199254740993)")},
      {"GroupApplyJoin",
       [&] { TGroupApi::GroupApplyJoin(gtPubGroup, 15, t); },
       {"i:1", "l:15", s},
       QStringLiteral("GroupApplyJoin(nGroupType=1, nGroupID=15, szReason=") + tl + QLatin1Char(')')},
      {"GroupAcceptApplyJoin",
       [] { TGroupApi::GroupAcceptApplyJoin(gtPubGroup, 16, 17); },
       {"i:1", "l:16", "l:17"},
       QStringLiteral("GroupAcceptApplyJoin(nGroupType=1, nGroupID=16, nUserID=17)")},
      {"GroupRefuseApplyJoin",
       [&] { TGroupApi::GroupRefuseApplyJoin(gtPubGroup, 18, 19, t); },
       {"i:1", "l:18", "l:19", s},
       QStringLiteral("GroupRefuseApplyJoin(nGroupType=1, nGroupID=18, nUserID=19, szReason=") + tl +
           QLatin1Char(')')},
      {"GroupAcceptInvite",
       [] { TGroupApi::GroupAcceptInvite(gtCrowd, 20, 21); },
       {"i:3", "l:20", "l:21"},
       QStringLiteral("GroupAcceptInvite(nGroupType=3, nGroupID=20, nDstUserID=21)")},
      {"GroupRefuseInvite",
       [&] { TGroupApi::GroupRefuseInvite(gtCrowd, 22, 23, t); },
       {"i:3", "l:22", "l:23", s},
       QStringLiteral("GroupRefuseInvite(nGroupType=3, nGroupID=22, nDstUserID=23, szReason=") + tl +
           QLatin1Char(')')},
      {"GroupMoveUserTo",
       [] { TGroupApi::GroupMoveUserTo(gtFriendGroup, 24, 25, 26); },
       {"i:2", "l:24", "l:25", "l:26"},
       QStringLiteral("GroupMoveUserTo(nGroupType=2, nFromGroupID=24, nToGroupID=25, nUserID=26)")},
      {"GroupSearch",
       [&] { TGroupApi::GroupSearch(gtPubGroup, t, 0, 50); },
       {"i:1", s, "i:0", "i:50"},
       QStringLiteral("GroupSearch(nGroupType=1, szKeyword=") + tl +
           QStringLiteral(", nFromIndex=0, nCount=50)")},
  };
  for (const WrapperRow& row : rows) {
    SCOPED_TRACE(row.exportName);
    const int id = hubrix::catalogue::IdOf(row.exportName);
    // Stops at a name the catalogue does not know; waiting on id 0 would otherwise end in a
    // timeout that says little about the cause.
    ASSERT_NE(id, 0);
    // The recorder log is shared by the tests of the process and keeps older requests, so the wait
    // below is for one more than there are now, not for a fixed number.
    const std::size_t before = Requests().Of(id).size();
    Logs().Clear();
    row.call();
    // Read straight after the call, without waiting: the line must be written before the wrapper
    // returns, and there must be exactly one.
    const std::vector<Logged> logged = Logs().Take();
    ASSERT_EQ(logged.size(), 1u);
    EXPECT_EQ(logged[0].type, lteSend);
    // Addresses change from run to run, so MaskPointers turns them into the "0x?" used in the
    // rows.
    EXPECT_EQ(MaskPointers(logged[0].text), QStringLiteral("Facadex.") + row.log);
    // The request reaches the recorder some time after the call has returned, so it has to be
    // waited for, unlike the log line.
    ASSERT_TRUE(Requests().WaitCount(id, before + 1, std::chrono::seconds(60)));
    // The last entry is the one this row caused, because each row waits for its own request before
    // the next call is made.
    EXPECT_EQ(Requests().Of(id).back().items, row.recorded);
  }
}

TEST_F(ApiRequests, LoginLogNeverShowsThePassword) {
  // The cases are an empty password, one equal to the mask, one outside ASCII, and one made of
  // printf and QString::arg placeholders, which would disturb a log text that was formatted with
  // the password in it.
  for (const QString& password : {QString(), QStringLiteral("***"), QStringLiteral("p\u00e4ss\u5bc6\u7801"),
                                  QStringLiteral("%s%1%n")}) {
    SCOPED_TRACE(password.toStdString());
    const std::size_t before = Requests().Of(hubrix::msg::kImLogin).size();
    Logs().Clear();
    TImApi::ImLogin(QStringLiteral("alice"), password, 1, 1, QStringLiteral("ui"), false);
    const std::vector<Logged> logged = Logs().Take();
    ASSERT_EQ(logged.size(), 1u);
    // One expected text serves all the passwords, so the mask reveals neither the length nor
    // whether the password was empty.
    EXPECT_EQ(logged[0].text, QStringLiteral("Facadex.ImLogin(szUser=alice, szPassword=***, nOnlineStatus=1, "
                                             "nUEType=1, szUIID=ui, bAnonymous=0)"));
    // The module gets the password itself.
    const int id = hubrix::msg::kImLogin;
    ASSERT_TRUE(Requests().WaitCount(id, before + 1, std::chrono::seconds(60)));
    // Item 1 is the second argument, after the user name. toStdString gives UTF-8, the encoding
    // the recorder holds; for the empty password the item is just "s:".
    EXPECT_EQ(Requests().Of(id).back().items.at(1), "s:" + password.toStdString());
  }
}

TEST_F(ApiRequests, ConfigurationQueriesAreAnsweredByTheConfigurationModule) {
  QString address;
  int port = 0;
  // Both arguments are filled by the call. They start as an empty text and 0, so a query that left
  // them alone would fail the two checks below.
  TImApi::ImGetServerAddressAndPort(address, port);
  EXPECT_EQ(address, QStringLiteral("127.0.0.1"));
  EXPECT_EQ(port, 9100);
  EXPECT_EQ(TImApi::ImGetChangePasswordUrl(), QStringLiteral("http://127.0.0.1:8080/modifypwd.jsp"));
  EXPECT_EQ(TImApi::ImGetForgetPasswordUrl(), QStringLiteral("http://127.0.0.1:8080/forgetpass.jsp"));
  std::vector<QString> texts;
  // Take also empties the capture, so these are the lines of the three queries above in call
  // order, and the module queries below start from an empty log.
  for (const Logged& entry : Logs().Take()) texts.push_back(entry.text);
  EXPECT_EQ(
      texts,
      (std::vector<QString>{
          QStringLiteral("Facadex.After-ImGetServerAddressAndPort(szServerAddress=127.0.0.1, nPort=9100)"),
          QStringLiteral("Facadex.After-ImGetChangePasswordUrl: Result=http://127.0.0.1:8080/modifypwd.jsp)"),
          QStringLiteral(
              "Facadex.After-ImGetForgetPasswordUrl: Result=http://127.0.0.1:8080/forgetpass.jsp)"),
      }));

  // The configuration lists Moterra (2), Sonvex (4), Babbro (5) and Ferrix (7).
  for (int type = 0; type <= 10; ++type) {
    // The range includes unlisted numbers on both sides of the listed ones, 0 and 10 among them,
    // for which the answer must be false.
    const bool listed = type == 2 || type == 4 || type == 5 || type == 7;
    EXPECT_EQ(TImApi::ImGetHasModule(type), listed) << type;
  }
  // The loop began at type 0 and each query logs one line, so index 2 is the line of type 2.
  // Taking it drops the other lines, which is why the query for type 3 is found at index 0.
  EXPECT_EQ(Logs().Take().at(2).text, QStringLiteral("Facadex.After-ImGetHasModule(nType=2): Result=True)"));
  TImApi::ImGetHasModule(3);
  EXPECT_EQ(Logs().Take().at(0).text, QStringLiteral("Facadex.After-ImGetHasModule(nType=3): Result=False)"));
}

TEST(ApiText, ConversionsKeepEveryCharacterAndCutAtZero) {
  // The first two characters need a surrogate pair each in UTF-16 and four bytes each in UTF-8, so
  // a conversion that worked on single UTF-16 units would break them on the way there and back.
  const QString beyond = QStringLiteral("\U0001F600\U00020000 \u00e9");
  EXPECT_EQ(ApiUtf8ToWide(ApiWideToUtf8(beyond)), beyond);
  EXPECT_EQ(ApiWideToUtf8(QString()), QByteArray(""));
  // Needed besides the comparison above, because QByteArray treats a null array and an empty one
  // as equal.
  EXPECT_FALSE(ApiWideToUtf8(QString()).isNull()) << "an empty C string, never a null pointer";
  EXPECT_EQ(ApiWideToUtf8(QStringLiteral("ab") + QChar(u'\0') + QStringLiteral("cd")), QByteArray("ab"));
  // The explicit length 5 puts the zero and "cd" into the array. Without it the constructor would
  // stop at the zero itself and the cut would go untested.
  EXPECT_EQ(ApiUtf8ToWide(QByteArray("ab\0cd", 5)), QStringLiteral("ab"));
  EXPECT_EQ(ApiCText(nullptr), QString());
  // \xFF cannot occur in UTF-8 and becomes U+FFFD, while its neighbours survive. The literal is
  // split in two because "\xFFb" would be read as one longer hex escape.
  EXPECT_EQ(ApiUtf8ToWide(QByteArray("a\xFF"
                                     "b")),
            QStringLiteral("a\uFFFDb"));
  // Sixteen digits, padded with zeros and in upper case: the ten digits of the value get six zeros
  // in front.
  EXPECT_EQ(ApiPointerText(reinterpret_cast<const void*>(0xABCDEF0123ULL)),
            QStringLiteral("0x000000ABCDEF0123"));
}

// Without a started facade the registration is refused: a programming
// fault that stops debug and test builds.
TEST(ApiRegistrationDeathTest, RegistrationBeforeTheFacadeStartedStops) {
  // The threadsafe style runs the binary again for the child process, which then executes just
  // this test from a fresh start. GoogleTest also runs suites whose names end in DeathTest before
  // the others, so no ApiTest suite has started the facade in this process yet; the release
  // branch, which has no child, relies on that.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
#ifndef QT_NO_DEBUG
  // The pattern is matched against what the dying child writes to stderr, so another crash does
  // not pass for the refusal.
  EXPECT_DEATH(TImApi::RegisterCallbacks(), "refused the IM callback record");
#else
  EXPECT_FALSE(TImApi::RegisterCallbacks());
#endif
}

}  // namespace
}  // namespace quarv::apitest
