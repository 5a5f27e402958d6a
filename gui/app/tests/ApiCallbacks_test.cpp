// Every slot of the IM, chat and group records, its event injected through
// the real core: the message class, its fields, its payload and the log line,
// delivered on the GUI thread. Then the edge cases: null texts, big and
// binary payloads, and the sent event 20605 from another thread and from the
// GUI thread itself.

#include <gtest/gtest.h>

#include <QThread>
#include <map>
#include <memory>
#include <thread>

#include "ApiTestSupport.h"
#include "quarv/ChatMsgs.h"
#include "quarv/GroupMsgs.h"
#include "quarv/ImMsgs.h"
#include "quarv/QMsgClassRegistry.h"

namespace quarv::apitest {
namespace {

// Builds parameter XML item by item, injects it under an event number and reads back the typed
// message a listener receives. The table feeds the sweep over the registered slots, while the
// later tests build their own parameters to pin down single cases. Listeners are registered before
// the event goes in. Delivery is posted, so nothing reaches them until WaitDelivered or
// ProcessUntil lets the GUI thread's event loop run. Results pile up within a test, so an index
// into m_delivered is a position in delivery order.
const std::vector<Expected> kExpected = {
    // IM
    {20012, "TImConnectServerResultMsg", "OnImConnectServerResult(nResult=$0)", "ConnectResult=$0", -1},
    {20001, "TImServerDisconnectedMsg", "OnImServerDisconnected()", "", -1},
    {20003, "TImMeLoginResultMsg",
     "OnImMeLoginResult(nUserID=$0, nStatus=$1, nServerTime=$2, szDBID=$3, nResult=$4)",
     "UserID=$0;Status=$1;ServerTimeUTC=$2;DBID=$3;LoginResult=$4", -1},
    {20004, "TImMeLogoutMsg", "OnImMeLogout(nErrorCode=$0)", "Reason=$0", -1},
    {20007, "TImUserStatusReportMsg",
     "OnImUserStatusReport(nUserID=$0, nUEType=$1, nNewStatus=$2, szStatusDesc=$3)",
     "UserID=$0;UEType=$1;NewStatus=$2;StatusDesc=$3", -1},
    {20008, "TImUserBaseInfoReportMsg", "OnImUserBaseInfoReport(nUserID=$0, szUserXml=$1)",
     "UserID=$0;UserXml=$1", -1},
    {20009, "TImSearchUsersResultMsg", "OnImSearchUsersResult(szUsersXml=$p0)", "", 0},
    {20016, "TImModiftyFriendMemoNameResultMsg",
     "OnImModifyFriendMemoNameResult(nUserID=$0, szNewMemoName=$1)", "UserID=$0;NewMemoName=$1", -1},
    {20010, "TImUserAvatarReportMsg", "OnImUserAvatarReport(nAvatarType=$0, nUserID=$1, szAvatarName=$2)",
     "AvatarType=$0;UserID=$1;AvatarName=$2", -1},
    {20017, "TImOfflineDataReportBeginMsg", "OnImOfflineDataReportBegin()", "", -1},
    {20018, "TImOfflineDataReportEndMsg", "OnImOfflineDataReportEnd()", "", -1},
    {20705, "TImCreatePhoneFriendResultMsg", "OnImCreatePhoneFriendResult(szPhoneFriendXml=$0, nResult=$1)",
     "PhoneFriendXml=$0;CreateResult=$1", -1},
    {21201, "TImSysNoticeReportMsg",
     "OnImSysNoticeReport(nNoticeID=$0, nNoticeType=$1, szNoticeTitle=$2, szNoticeUrl=$3, nIssueTime=$4)",
     "NoticeID=$0;NoticeType=$1;NoticeTitle=$2;NoticeURL=$3;IssueTime=$4", -1},
    {21202, "TImUserDestroyedMsg", "OnImUserDestroyed(nUserID=$0)", "UserID=$0", -1},
    {20019, "TImCreateValidateCodeResultMsg", "OnImCreateValidateCodeResult(nResult=$0)", "CreateResult=$0",
     -1},
    {20020, "TImRegisterPhoneUserResultMsg", "OnImRegisterPhoneUserResult(nResult=$0)", "RegisterResult=$0",
     -1},
    {20021, "TImUpdateUserPwdResultMsg", "OnImUpdateUserPwdResult(nResult=$0)", "UpdateResult=$0", -1},
    // Chat
    {20603, "TChatSendTextMessageResultMsg",
     "OnChatSendTextMessageResult(nGroupType=$0, nGroupID=$1, nFromUserID=$2, nToUserID=$3, szTextID=$4, "
     "nResult=$5)",
     "GroupType=$0;GroupID=$1;FromUserID=$2;ToUserID=$3;TextID=$4;SendResult=$5", -1},
    {20604, "TChatSendBinaryMessageResultMsg",
     "OnChatSendBinaryMessageResult(nGroupType=$0, nGroupID=$1, nFromUserID=$2, nToUserID=$3, "
     "nBinaryType=$4, "
     "szBinaryID=$5, nResult=$6)",
     "GroupType=$0;GroupID=$1;FromUserID=$2;ToUserID=$3;BinaryType=$4;BinaryID=$5;SendResult=$6", -1},
    {20601, "TChatRecvTextMessageMsg",
     "OnChatRecvTextMessage(nGroupType=$0, nGroupID=$1, nFromUserID=$2, nToUserID=$3, nTime=$4, szTextID=$5, "
     "pTextData=$p6, nTextLen=$n6)",
     "GroupType=$0;GroupID=$1;FromUserID=$2;ToUserID=$3;TimeUTC=$4;TextID=$5", 6},
    {20602, "TChatRecvBinaryMessageMsg",
     "OnChatRecvBinaryMessage(nGroupType=$0, nGroupID=$1, nFromUserID=$2, nToUserID=$3, nTime=$4, "
     "nBinaryType=$5, "
     "szBinaryID=$6, szFileName=$7)",
     "GroupType=$0;GroupID=$1;FromUserID=$2;ToUserID=$3;TimeUTC=$4;BinaryType=$5;BinaryID=$6;FileName=$7",
     -1},
    {20605, "TChatMonitorRecvBinaryResultMsg",
     "OnChatMonitorRecvBinaryResult(nBinaryType=$0, szBinaryID=$1, nResult=$2)",
     "BinaryType=$0;BinaryID=$1;DownloadResult=$2", -1},
    // Group
    {20005, "TGroupListReportBeginMsg", "OnGroupListReportBegin()", "", -1},
    {20006, "TGroupListReportEndMsg", "OnGroupListReportEnd()", "", -1},
    {21004, "TGroupListReportMsg", "OnGroupListReport(nGroupType=$0, szGroupsXml=$p1)", "GroupType=$0", 1},
    {21006, "TGroupAddedMsg", "OnGroupAdded(nGroupTyp=$0, nParentGroupID=$1, nGroupID=$2, szGroupXml=$3)",
     "GroupType=$0;ParentGroupID=$1;GroupID=$2;GroupXml=$3", -1},
    {21009, "TGroupUserListReportMsg", "OnGroupUserListReport(nGroupType=$0, nGroupID=$1, szUsersXml=$p2)",
     "GroupType=$0;GroupID=$1", 2},
    {21001, "TGroupUserAddedMsg", "OnGroupUserAdded(nGroupType=$0, nGroupID=$1, szUserXml=$2)",
     "GroupType=$0;GroupID=$1;UserXml=$2", -1},
    {21002, "TGroupUserDeletedMsg", "OnGroupUserDeleted(nGroupType=$0, nGroupID=$1, nUserID=$2)",
     "GroupType=$0;GroupID=$1;UserID=$2", -1},
    {21011, "TGroupUserInviteMsg",
     "OnGroupUserInvite(nGroupType=$0, szGroupXml=$1, szSrcUserXml=$2, szReason=$3)",
     "GroupType=$0;GroupXml=$1;SrcUserXml=$2;Reason=$3", -1},
    {21008, "TGroupBaseInfoReportMsg", "OnGroupBaseInfoReport(nGroupType=$0, nGroupID=$1, szGroupXml=$2)",
     "GroupType=$0;GroupID=$1;GroupXml=$2", -1},
    {21007, "TGroupDestroyedMsg", "OnGroupDeleted(nGroupType=$0, nGroupID=$1, bMoveUserToRoot=$2)",
     "GroupType=$0;GroupID=$1;MoveUserToRoot=$2", -1},
    {21003, "TGroupMeBeKickedMsg", "OnGroupMeBeKicked(nGroupType=$0, nGroupID=$1, nAdminUserID=$2)",
     "GroupType=$0;GroupID=$1;AdminUserID=$2", -1},
    {21010, "TGroupUserMovedToGroupMsg",
     "OnGroupUserMovedToGroup(nGroupType=$0, nSrcGroupID=$1, nDstGroupID=$2, nUserID=$3)",
     "GroupType=$0;SrcGroupID=$1;DstGroupID=$2;UserID=$3", -1},
    {21012, "TGroupUserInviteAcceptedMsg",
     "OnGroupUserInviteAccepted(nGroupType=$0, nGroupID=$1, nUserID=$2)", "GroupType=$0;GroupID=$1;UserID=$2",
     -1},
    {21013, "TGroupUserInviteRefusedMsg",
     "OnGroupInviteUserRefused(nGroupType=$0, nGroupID=$1, nUserID=$2, szReason=$3)",
     "GroupType=$0;GroupID=$1;UserID=$2;Reason=$3", -1},
    {21014, "TGroupJoinFailureMsg", "OnGroupJoinFailure(nGroupType=$0, nGroupID=$1, nErrorCode=$2)",
     "GroupType=$0;GroupID=$1;ErrorNo=$2", -1},
    {21015, "TGroupApplyJoinMsg", "OnGroupApplyJoin(nGroupType=$0, nGroupID=$1, szUserXml=$2, szReason=$3)",
     "GroupType=$0;GroupID=$1;UserXml=$2;Reason=$3", -1},
    {21016, "TGroupApplyAcceptedMsg", "OnGroupApplyAccepted(nGroupType=$0, szGroupXml=$1)",
     "GroupType=$0;GroupXml=$1", -1},
    {21017, "TGroupApplyRefusedMsg", "OnGroupApplyRefused(nGroupType=$0, szGroupXml=$1, szReason=$2)",
     "GroupType=$0;GroupXml=$1;Reason=$2", -1},
    {21005, "TGroupCreateResultMsg",
     "OnGroupCreateResult(nGroupType=$0, nGroupID=$1, szGroupXml=$2, nResult=$3)",
     "GroupType=$0;GroupID=$1;GroupXml=$2;CreateResult=$3", -1},
    {21025, "TGroupSearchGroupReportMsg", "OnGroupSearchReport(nGroupType=$0, szGroupXml=$p1)",
     "GroupType=$0", 1},
    {21701, "TServerGroupListReportMsg",
     "OnServerListReport(nServerID=$0, szServerXml=$1, nGroupType=$2, szGroupsXml=$p3)",
     "ServerID=$0;ServerXml=$1;GroupType=$2", 3},
    {21702, "TServerDeletedMsg", "OnServerDeleted(nServerID=$0)", "ServerID=$0", -1},
    {21703, "TServerAllDeletedMsg", "OnServerAllDeleted()", "", -1},
};

// Adds nothing to the shared fixture; it only gives these tests a suite name of their own.
class ApiCallbacks : public ApiDeliveryTest {};

TEST_F(ApiCallbacks, EverySlotPostsItsMessageWithFieldsPayloadAndLogLine) {
  const std::vector<CallbackRow> rows = FamilyRows({"Im", "Chat", "Group"});
  // Both sizes are asserted before the sweep, so a slot added to or dropped from the three
  // families stops the test here until the table is brought into line: 17 IM, 5 chat and 23 group
  // rows make 45.
  ASSERT_EQ(rows.size(), 45u);
  ASSERT_EQ(kExpected.size(), rows.size());
  CheckEverySlot(rows, kExpected);
}

TEST_F(ApiCallbacks, NullTextsGiveEmptyFields) {
  Listen(TImUserStatusReportMsg::StaticClassInfo());
  ParamXml params;
  // AddCString takes the null pointer as the text item, and it still fills position 3. The item
  // has to be there because the fields are matched by position.
  params.AddLongLong(5).AddInt(1).AddInt(2).AddCString(nullptr);
  guicore::Inject(hubrix::msg::kOnImUserStatusReport, params.ToString());
  ASSERT_TRUE(WaitDelivered(1));
  // The downcast is valid because this test has listened to just one class so far, so entry 0 can
  // be nothing else.
  const auto& msg = static_cast<const TImUserStatusReportMsg&>(*m_delivered[0].msg);
  EXPECT_EQ(msg.UserID, 5);
  EXPECT_TRUE(msg.StatusDesc.isEmpty());
  // The null text must also leave the log line well formed, with nothing after the last equals
  // sign.
  EXPECT_EQ(
      Logs().Take().at(0).text,
      QStringLiteral("Facadex.OnImUserStatusReport(nUserID=5, nUEType=1, nNewStatus=2, szStatusDesc=)"));

  // A list report without its XML: an empty stream, no attached list.
  Listen(TServerGroupListReportMsg::StaticClassInfo());
  ParamXml server;
  server.AddInt(3).AddString("<server/>").AddInt(1).AddCString(nullptr);
  guicore::Inject(hubrix::msg::kOnServerListReport, server.ToString());
  // The count includes the status report delivered above, so the list report is the second
  // delivery, at index 1.
  ASSERT_TRUE(WaitDelivered(2));
  const auto& report = static_cast<const TServerGroupListReportMsg&>(*m_delivered[1].msg);
  EXPECT_EQ(report.GetDataSize(), 0);
  EXPECT_EQ(report.GroupList, nullptr);
}

TEST_F(ApiCallbacks, BigSearchResultAndBinaryChatBlockArriveWhole) {
  QObject searchOwner;
  QByteArray searchPayload;
  // Stores the payload in a local variable so that it can be compared with the source after the
  // handler has returned.
  MsgMonitor().AddListener<TImSearchUsersResultMsg>(
      &searchOwner, [&](TImSearchUsersResultMsg& msg) { searchPayload = msg.Data(); });
  QByteArray xml = "<users>";
  // The size is tested before an entry is appended, so the loop ends at 6000 bytes or just above:
  // 227 entries give 6026 bytes, and the closing tag makes 6034. The name is one character of
  // three UTF-8 bytes, so the text has only 5580 characters. A length counted in characters would
  // cut off the end.
  for (int i = 0; xml.size() < 6000; ++i)
    xml += "<user id=\"" + QByteArray::number(i) + "\" name=\"\xE7\x94\xA8\"/>";
  xml += "</users>";
  ParamXml search;
  search.AddString(xml.toStdString());
  guicore::Inject(hubrix::msg::kOnImSearchUsersResult, search.ToString());
  // A filled payload is the arrival signal, which works only because the block sent is not empty.
  ASSERT_TRUE(guicore::ProcessUntil([&] { return !searchPayload.isEmpty(); }));
  EXPECT_EQ(searchPayload, xml);

  QObject chatOwner;
  QByteArray chatPayload;
  MsgMonitor().AddListener<TChatRecvTextMessageMsg>(
      &chatOwner, [&](TChatRecvTextMessageMsg& msg) { chatPayload = msg.Data(); });
  QByteArray block(3000, '\0');
  // Puts a zero at index 0 and at every seventh byte, so a copy that stops at a zero would come
  // out empty. The other bytes run up to 250, which covers values above 127: index 8 holds 8, and
  // index 250 holds 250. The pattern repeats only after 7 * 251 = 1757 bytes, so a shifted or
  // repeated chunk shows up in the comparison.
  for (int i = 0; i < block.size(); ++i) block[i] = static_cast<char>(i % 7 == 0 ? 0 : i % 251);
  ParamXml chat;
  chat.AddInt(1).AddLongLong(2).AddLongLong(3).AddLongLong(4).AddLongLong(1700000000).AddString("t-1");
  // The block is the seventh item, after the six that become fields, and it goes in with an
  // explicit length because of its zeros.
  chat.AddBytes(block.constData(), static_cast<int>(block.size()));
  guicore::Inject(hubrix::msg::kOnChatRecvTextMessage, chat.ToString());
  ASSERT_TRUE(guicore::ProcessUntil([&] { return !chatPayload.isEmpty(); }));
  EXPECT_EQ(chatPayload, block);
}

TEST_F(ApiCallbacks, SentEventArrivesByPostFromATestThreadAndFromTheGuiThread) {
  // Needs no lock: only the handler writes it, and the handler is expected to run on the GUI
  // thread, as is the test body.
  std::vector<QString> ids;
  MsgMonitor().AddListener<TChatMonitorRecvBinaryResultMsg>(
      &m_listener, [&](TChatMonitorRecvBinaryResultMsg& msg) {
        // Checks the thread inside the handler, because the stored ids would not show where it
        // ran.
        EXPECT_EQ(QThread::currentThread(), qApp->thread());
        ids.push_back(msg.BinaryID);
      });
  auto params = [](const char* id) {
    ParamXml p;
    p.AddInt(2).AddString(id).AddInt(0);
    return p.ToString();
  };
  // The third argument makes this a sent event, handled synchronously on the calling thread.
  std::thread worker(
      [&] { guicore::Inject(hubrix::msg::kOnChatMonitorRecvBinaryResult, params("from-thread"), true); });
  // The join blocks the GUI thread without running its event loop. A callback that waited for the
  // GUI thread would therefore hang here, so returning shows that it only posts. It also fixes the
  // order, since the worker's post is made before the next one.
  worker.join();
  // Sent on the GUI thread: the callback ran inside this call, the delivery waits for the event loop.
  guicore::Inject(hubrix::msg::kOnChatMonitorRecvBinaryResult, params("from-gui"), true);
  // Both events have been handled by now, yet the list must be empty. A direct call of the
  // listener on the GUI thread would already have added "from-gui".
  EXPECT_TRUE(ids.empty());
  ASSERT_TRUE(guicore::ProcessUntil([&] { return ids.size() == 2; }));
  EXPECT_EQ(ids, (std::vector<QString>{QStringLiteral("from-thread"), QStringLiteral("from-gui")}));
}

TEST_F(ApiCallbacks, SendResultAndReceivedTextKeepTheFacadesOrder) {
  // Both listeners append to the same list, so the order between the two message classes can be
  // seen as well as the order within each.
  QStringList order;
  MsgMonitor().AddListener<TChatSendTextMessageResultMsg>(
      &m_listener,
      [&](TChatSendTextMessageResultMsg& msg) { order.append(QStringLiteral("result ") + msg.TextID); });
  MsgMonitor().AddListener<TChatRecvTextMessageMsg>(
      &m_listener, [&](TChatRecvTextMessageMsg& msg) { order.append(QStringLiteral("text ") + msg.TextID); });
  for (const char* id : {"a", "b", "c"}) {
    ParamXml result;
    result.AddInt(1).AddLongLong(2).AddLongLong(3).AddLongLong(4).AddString(id).AddInt(0);
    guicore::Inject(hubrix::msg::kOnChatSendTextMesasgeResult, result.ToString());
    ParamXml text;
    // The sender and receiver ids are swapped against the result above, 4 to 3 instead of 3 to 4,
    // as in an answer from the other side. The shared text id ties the pair together.
    text.AddInt(1).AddLongLong(2).AddLongLong(4).AddLongLong(3).AddLongLong(5).AddString(id).AddBytes("x", 1);
    guicore::Inject(hubrix::msg::kOnChatRecvTextMessage, text.ToString());
  }
  // Three ids with two events each make six entries.
  ASSERT_TRUE(guicore::ProcessUntil([&] { return order.size() == 6; }));
  // The two kinds must alternate. Delivery grouped by class would give the three results first and
  // then the three texts, and fail here.
  EXPECT_EQ(order,
            (QStringList{QStringLiteral("result a"), QStringLiteral("text a"), QStringLiteral("result b"),
                         QStringLiteral("text b"), QStringLiteral("result c"), QStringLiteral("text c")}));
}

}  // namespace
}  // namespace quarv::apitest
