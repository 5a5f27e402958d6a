// The SMS module on a recording core: what it registers, in order, and that
// uninitialising removes all of it; its messages as the schema's own
// compiler reads them; the recipient lists it reads.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "FakeCore.h"
#include "ProtocDecode.h"
#include "RegistrationRows.h"
#include "Textora.h"
#include "hubrix/MessageIds.h"
#include "mediamessage.pb.h"

namespace {

namespace msg = hubrix::msg;

// The rows are in registration order, the bases' first and the module's own four last. The two
// heartbeat rows filter on the media type because CTickora dispatches both messages with that
// number as the filter.
TEST(TextoraOnFakeCore, RegistersTheBasesThenItsTableAndUninitialiseRemovesAll) {
  fundara_test::FakeCore core;
  CTextora textora;
  ASSERT_TRUE(textora.Initialize(&core));
  const fundara_test::RegistrationRow expected[] = {
      {msg::kRecvQuarvMessage, nullptr, BT_IM, EMESSAGETYPE_LOGIN},
      {msg::kRecvQuarvMessage, nullptr, BT_IM, EMESSAGETYPE_GETMEDIACONFIG},
      {msg::kOnImDisconnected, nullptr, 0, 0},
      {msg::kUseProxy, "CMediaController::OnUseProxy", 0, 0},
      {msg::kSmsSendText, "CTextora::SendSMS", BT_IM, 0},
      // Sent by the DB relay on its receiving thread.
      {msg::kRecvDBMediaMsg, "CTextora::OnRecvDBMediaMsg", 0, 0, 0, hubrix::kAnyPool},
      {msg::kHeartBeatSend, "CTextora::SendHeartBeat", textora::kMediaType, 0},
      {msg::kHeartBeatOverTime, "CTextora::OnHeartBeatOverTime", textora::kMediaType, 0},
  };
  fundara_test::ExpectRegistrations(core, expected);
  // The key is a hand-written copy of the schema's name. A start with a null key files the
  // heartbeat under that name, and CTickora finds entries by exact text, so a key spelled
  // differently would match none.
  EXPECT_STREQ(textora::kHeartBeatKey, EMEDIATYPE_Name(EMEDIATYPE_SMS).c_str());
  textora.Uninitialize();
  EXPECT_TRUE(core.Registrations().empty());
}

TEST(TextoraMessages, HeartbeatInitialisationAndSendCarryTheirFieldsOnly) {
  struct Case {
    const char* what;
    std::string bytes;
    const char* text;
  };
  // The user id is above the 32-bit range, so a narrowing on the way would show. The empty number
  // must stay an entry of its own, and "+86 139" must go out with its sign and space.
  const Case cases[] = {
      {"heartbeat", CTextora::BuildHeartBeat(), "bHeartBeat: true\n"},
      {"init", CTextora::BuildInit(9000000000123, 7001, 3),
       "eSMSOperType: MSMSOPERTYPE_INIT\nmSMSInitMsg {\n  nUserID: 9000000000123\n  nSMSID: 7001\n  nSMSNO: "
       "3\n}\n"},
      {"send", CTextora::BuildSend({"13900000001", "", "+86 139"}, 42, "hi all"),
       "eSMSOperType: MSMSOPERTYPE_SEND\nmSendSMSMsg {\n  nSendToTelList: \"13900000001\"\n  nSendToTelList: "
       "\"\"\n"
       "  nSendToTelList: \"+86 139\"\n  nSessionID: 42\n  sData: \"hi all\"\n}\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(palvo::test::ProtocDecode("MSMSMessage", {"def.proto", "mediamessage.proto"}, c.bytes), c.text);
  }
}

TEST(TextoraMessages, RecipientListsGiveEveryChildsNumberInOrder) {
  struct Case {
    const char* xml;
    bool read;
    std::vector<std::string> numbers;
  };
  // Only direct children of the root count: in the second list the text and the nested x element
  // add nothing, and the entities come out decoded as "<3>". An empty root is a valid list without
  // numbers. The unclosed list gives no number at all, although its first child was complete.
  const Case cases[] = {
      {"<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<TFadexMobilePhoneList><mobilephone mobileno=\"1\"/>"
       "<mobilephone mobileno=\"2\"/><mobilephone mobileno=\"3\"/></TFadexMobilePhoneList>",
       true,
       {"1", "2", "3"}},
      // Any child counts, whatever its name; one without the attribute gives "".
      {"<list> <phone mobileno='1'/>text<other/><mobilephone mobileno='&lt;3&gt;'><x "
       "mobileno='no'/></mobilephone>"
       "</list>",
       true,
       {"1", "", "<3>"}},
      {"<list/>", true, {}},
      {"<list><mobilephone mobileno='1'>", false, {}},
      {"not xml", false, {}},
      {"", false, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.xml);
    // Fresh for each case, so a failed read is seen to leave nothing behind.
    std::vector<std::string> numbers;
    EXPECT_EQ(CTextora::ReadPhoneNumbers(c.xml, numbers), c.read);
    EXPECT_EQ(numbers, c.numbers);
  }
}

}  // namespace
