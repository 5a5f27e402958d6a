// The personal space: the documents text of the list answer, and the list
// and delete in a real core (Tickora, Uplinx, Storvik and Skribo) through
// the DB relay against the stand-in's db role.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "LoadedBus.h"
#include "ProtoUtil.h"
#include "StandinClient.h"
#include "StandinLogin.h"
#include "StandinSocket.h"
#include "WhiteBoardObj.h"
#include "hubrix/MessageIds.h"
#include "mediamessage.pb.h"
#include "recorder/BusTap.h"
#include "util/ParamXml.h"

namespace {

namespace msg = hubrix::msg;
using standin::json::Array;
using standin::json::Object;
constexpr std::int64_t kAlice = 5000000101;

// Uploader, upload time and encryption type stay unset here; a test that expects them must set
// them or get them from the database's answer.
MFileDescMessage Doc(const std::string& id, const std::string& name, std::int64_t pages,
                     const std::string& url) {
  MFileDescMessage doc;
  doc.set_sfileid(id);
  doc.set_sfilename(name);
  doc.set_nfilesize(1234);
  doc.set_nfilepage(pages);
  doc.set_sdownurl(url);
  return doc;
}

}  // namespace

// Every field present (the writer puts attributes in name order), none
// absent written, the texts escaped and the whole well formed (xmllint);
// an empty answer is an empty "xml".
TEST(SkriboPersonalSpaceText, TheDocumentsTextListsEachDocumentInOrder) {
  MPersonalSpaceDocMessage none;
  none.set_nuserid(kAlice);
  // The copy carries nUserID as well, yet neither expected text shows it: the user id is no part
  // of the documents text.
  MPersonalSpaceDocMessage two = none;
  MFileDescMessage& full = *two.add_mfiledescmsglist();
  // The assignment replaces the whole message, so the three setters after it have to stay after it
  // or their values are lost.
  full = Doc("d1", "R&D <1>.docx", 3, "http://h/wb1/R&D");
  full.set_nuploaduserid(kAlice);
  full.set_nuploadtime(1700000000);
  full.set_eencrypttype(EENCRYPTTYPE_NULL);
  two.add_mfiledescmsglist()->set_sfileid("d2");
  struct Row {
    const char* name;
    const MPersonalSpaceDocMessage& answer;
    std::string text;
  };
  const Row rows[] = {
      {"none", none, "<xml/>"},
      {"two", two,
       "<xml><file encrypttype='1' id='d1' name='R&amp;D &lt;1&gt;.docx' page='3' size='1234' "
       "time='1700000000' uploader='5000000101' url='http://h/wb1/R&amp;D'/><file id='d2'/></xml>"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(skribo::PersonalSpaceDocsText(row.answer), row.text);
    // Without xmllint on the machine only the well-formedness check is skipped; the text itself
    // has been compared by then.
    if (std::system("command -v xmllint >/dev/null") != 0) continue;
    // mkstemp writes the chosen name over the X's, so this has to be a writable array and not a
    // pointer to a literal.
    char path[] = "/tmp/skribo-docs-XXXXXX";
    const int fd = ::mkstemp(path);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::write(fd, row.text.data(), row.text.size()), static_cast<ssize_t>(row.text.size()));
    ::close(fd);
    EXPECT_EQ(std::system(("xmllint --noout " + std::string(path)).c_str()), 0);
    ::unlink(path);
  }
}

// The requests as the database reads them.
TEST(SkriboPersonalSpaceText, ListAndDeleteRequestsNameTheOwnUser) {
  MDBMediaMessage list, del;
  ASSERT_TRUE(palvo::proto::Parse(skribo::records::PersonalSpaceList(kAlice), list));
  ASSERT_TRUE(palvo::proto::Parse(skribo::records::PersonalSpaceDelete(kAlice, "d1"), del));
  // The debug text prints each field that is set, so a field added to the request by mistake fails
  // here as well as a missing one.
  EXPECT_EQ(
      list.ShortDebugString(),
      "eDBMessageType: EDBMSGTYPE_PERSONALSPACEDOC mPersonalSpaceDocMsg { eMgrOperType: EMGROPERTYPE_GET "
      "nUserID: 5000000101 }");
  EXPECT_EQ(
      del.ShortDebugString(),
      "eDBMessageType: EDBMSGTYPE_PERSONALSPACEDOC mPersonalSpaceDocMsg { eMgrOperType: EMGROPERTYPE_DEL "
      "nUserID: 5000000101 mFileDescMsgList { sFileID: \"d1\" } }");
}

class WhiteboardPersonalSpace : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(server.Ready());
    // The media config must name the db role's port before the login below, because the client
    // learns from it where to connect.
    ASSERT_TRUE(
        server
            .Command({{"cmd", "set"},
                      {"role", "signalling"},
                      {"media_config", Array{Object{{"type", 7}, {"port", server.Port("db")}}}}})["ok"]
            .Bool());
    const std::string cfg = "<C2SProxy><ipv4 value=\"127.0.0.1\"/><tcpport value=\"" +
                            std::to_string(server.Port("signalling")) +
                            "\"/></C2SProxy><Proxy><type>0</type></Proxy>\n";
    bus = std::make_unique<testbus::LoadedBus>(
        std::vector<std::string>{"Tickora", "Uplinx", "Storvik", "Skribo"}, cfg);
    // The tap is built on the bus, so it comes after it here and goes before it in TearDown.
    // Creating it ahead of Start lets it hear events from the beginning.
    tap = std::make_unique<testrec::BusTap>(bus->Bus(), "OnWBoardEnumServerDocs=ls");
    ASSERT_TRUE(bus->Start({{msg::kOnImConnectResult, 'i'}}));
    bus->Bus().Post(msg::kConnectC2S, "", false, 0);
    ASSERT_TRUE(bus->Events().WaitCount(msg::kOnImConnectResult, 1));
    // The login is posted only after the connect result has arrived. Its serialized bytes may
    // contain zeros, hence the explicit length given to AddBytes.
    const std::string bytes = standin::LoginEnvelope("alice", "alice-pw").SerializePartialAsString();
    ParamXml login;
    login.AddBytes(bytes.data(), static_cast<int>(bytes.size()));
    bus->Bus().Post(msg::kSendQuarvMessage, login.ToString(), false, 0);
    // The DB relay's connection is alice's once its apply is in.
    ASSERT_TRUE(server.WaitConnections("db", [](const std::vector<standin::ConnectionInfo>& list) {
      // One connection must meet all three conditions at once; an open one with another user id or
      // state keeps the wait going.
      for (const standin::ConnectionInfo& c : list)
        if (c.open && c.userId == kAlice && c.state == 1) return true;
      return false;
    }));
  }
  // gtest calls this even when an ASSERT ended SetUp early, so the bus may still be null.
  void TearDown() override {
    if (bus) bus->Stop();
    tap.reset();
    bus.reset();
  }
  // The list as the GUI hears it, after one more 10208.
  std::string List() {
    // Counting before the post ties the wait to this request's answer. On the second call before
    // is 1, the wait is for 2 lines, and lines[1] is returned.
    const std::size_t before = tap->Of(msg::kOnWBoardEnumServerDocs).size();
    bus->Bus().Post(msg::kWBoardEnumServerDocs, "", false, 0);
    EXPECT_TRUE(tap->WaitCount(msg::kOnWBoardEnumServerDocs, before + 1));
    const auto lines = tap->Of(msg::kOnWBoardEnumServerDocs);
    // EXPECT_TRUE doesn't end the function, so after a timeout the index has to be checked; the
    // empty text then fails the caller's comparison.
    return lines.size() > before ? lines[before].text : "";
  }

  // Declared first and so destroyed last: the server process outlives the bus and the tap.
  standin::StandinProcess server{{"signalling", "db"}};
  std::unique_ptr<testbus::LoadedBus> bus;
  std::unique_ptr<testrec::BusTap> tap;
};

// 10208 lists what the database keeps for alice, 10209 deletes one of them.
TEST_F(WhiteboardPersonalSpace, TheListComesFromTheDatabaseAndADeleteReachesIt) {
  EXPECT_EQ(List(), "20214\tl:5000000101\ts:<xml/>");
  // Alice's space as an earlier share of hers left it.
  standin::FramedSocket db(server.Port("db"));
  MDBMediaMessage apply;
  apply.mutable_mroutertablemsg()->set_eroutertype(EROUTERTYPE_APPLY);
  apply.mutable_mroutertablemsg()->set_nuserid(kAlice);
  apply.mutable_mroutertablemsg()->set_bserver(false);
  apply.mutable_mroutertablemsg()->add_smediaidlist("db");
  db.Send(apply.SerializePartialAsString());
  MDBMediaMessage add;
  add.set_edbmessagetype(EDBMSGTYPE_PERSONALSPACEDOC);
  add.mutable_mpersonalspacedocmsg()->set_emgropertype(EMGROPERTYPE_ADD);
  add.mutable_mpersonalspacedocmsg()->set_nuserid(kAlice);
  *add.mutable_mpersonalspacedocmsg()->add_mfiledescmsglist() = Doc("d1", "a.docx", 3, "http://h/wb1/a");
  *add.mutable_mpersonalspacedocmsg()->add_mfiledescmsglist() = Doc("d2", "b.pptx", 2, "http://h/wb2/b");
  // A fixed time keeps the expected text stable. The uploader is not set in the add, so the
  // uploader attribute expected below comes from the database's answer.
  for (MFileDescMessage& doc : *add.mutable_mpersonalspacedocmsg()->mutable_mfiledescmsglist())
    doc.set_nuploadtime(7);
  db.Send(add.SerializePartialAsString());
  // The add is in once this connection's own list shows it.
  MDBMediaMessage get;
  get.set_edbmessagetype(EDBMSGTYPE_PERSONALSPACEDOC);
  get.mutable_mpersonalspacedocmsg()->set_emgropertype(EMGROPERTYPE_GET);
  get.mutable_mpersonalspacedocmsg()->set_nuserid(kAlice);
  db.Send(get.SerializePartialAsString());
  // Records of other types may come first. The loop reads at most 16 and goes on even without a
  // match, so the comparison of the list below decides.
  for (int i = 0; i < 16; ++i)
    if (standin::Next<MDBMediaMessage>(db).edbmessagetype() == EDBMSGTYPE_PERSONALSPACEDOC) break;

  const std::string d1 =
      "<file id='d1' name='a.docx' page='3' size='1234' time='7' uploader='5000000101' "
      "url='http://h/wb1/a'/>";
  const std::string d2 =
      "<file id='d2' name='b.pptx' page='2' size='1234' time='7' uploader='5000000101' "
      "url='http://h/wb2/b'/>";
  EXPECT_EQ(List(), "20214\tl:5000000101\ts:<xml>" + d1 + d2 + "</xml>");
  ParamXml del;
  del.AddString("d1");
  bus->Bus().Post(msg::kWBoardDeleteServerDoc, del.ToString(), false, 0);
  // Nothing waits for the delete itself. The list posted right after it must already lack d1, so
  // the two requests have to take effect in the order they were posted.
  EXPECT_EQ(List(), "20214\tl:5000000101\ts:<xml>" + d2 + "</xml>");
}
