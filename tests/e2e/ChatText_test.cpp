// Chat texts between two palvo-driver clients with the real chat module,
// through the stand-in's chat role: one-to-one, crowd and discussion texts
// with their receipts, offline texts and the hold of live ones until the
// offline end, and the same exchange tunnelled through real tinyproxy.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "FakeBin.h"
#include "ImClientsFixture.h"
#include "Nginx.h"
#include "Tinyproxy.h"

namespace chattexttest {

using e2e::DriverProcess;
using e2e::Fields;
using e2e::kAlice;
using e2e::kBob;
const std::string kAliceId = std::to_string(kAlice);
const std::string kBobId = std::to_string(kBob);
const std::string kPair = kBobId + "_" + kAliceId;

class ChatText : public e2e::ImClients {
 protected:
  ChatText() : ImClients(e2e::ImRolesWith({"chat"})) {}

  // Open chat connections that applied mediaId.
  int Applied(const std::string& mediaId) {
    int n = 0;
    for (const auto& c : server.Connections("chat"))
      if (c.open)
        for (const auto& id : server.MediaIds(c.id))
          if (id == mediaId) ++n;
    return n;
  }
  // The predicate ignores the connections it is handed and counts afresh with Applied, since the
  // media ids have to be asked for connection by connection.
  bool WaitApplied(const std::string& mediaId, int n) {
    return server.WaitConnections("chat", [&](const auto&) { return Applied(mediaId) >= n; });
  }

  // seq goes in unquoted and text between quotes without escaping, so seq must have no blanks and
  // text no quote or backslash.
  static std::string Send(int groupType, std::int64_t group, std::int64_t to, const std::string& seq,
                          const std::string& text) {
    return "ChatSendTextMessage " + std::to_string(groupType) + " " + std::to_string(group) + " " +
           std::to_string(to) + " " + seq + " \"" + text + "\"";
  }
  // The received text with this id: its fields, empty when it did not come.
  static std::vector<std::string> Received(DriverProcess& driver, const std::string& seq) {
    // The id is looked for with its quotes, so that "off-1" would not match a line for "off-10".
    // When the wait runs out the result is an empty list, which callers test for.
    auto line = driver.WaitLine([&](const std::string& l) {
      return l.rfind("cb Chat.OnChatRecvTextMessage 20601 ", 0) == 0 &&
             l.find("\"" + seq + "\"") != std::string::npos;
    });
    return line ? Fields(*line) : std::vector<std::string>{};
  }
  // Stops just before the result code, which the caller appends: "0" for delivered, "600" for not
  // delivered. The misspelt slot name is the one the driver prints and must stay so.
  static std::string ReceiptPrefix(int groupType, std::int64_t group, std::int64_t to,
                                   const std::string& seq) {
    return "cb Chat.OnChatSendTextMesasgeResult 20603 " + std::to_string(groupType) + " " +
           std::to_string(group) + " " + kAliceId + " " + std::to_string(to) + " \"" + seq + "\" ";
  }
  // Order of the received texts' ids in the driver's output.
  static std::vector<std::string> ReceivedOrder(DriverProcess& driver) {
    // Takes the lines printed so far without waiting, so a caller must first wait for the last
    // text it expects. Field 8 is the id, after cb, slot, event, group type, group, sender,
    // addressee and time.
    std::vector<std::string> ids;
    for (const std::string& line : driver.Lines())
      if (line.rfind("cb Chat.OnChatRecvTextMessage 20601 ", 0) == 0) ids.push_back(Fields(line).at(8));
    return ids;
  }
};

struct TextCase {
  const char* name;
  int groupType;
  std::int64_t group;
  std::int64_t to;
  std::string mediaId;
};

TEST_F(ChatText, TextsOfEachConversationArriveAndTheirReceiptsComeBack) {
  auto alice = Ready("alice", kAlice);
  auto bob = Ready("bob", kBob);
  // Bob must be seen online first: a text sent before that could be kept as an offline one and
  // bring no receipt.
  ASSERT_TRUE(alice->WaitPrefix("cb Im.OnImUserStatusReport 20007 " + kBobId + " 1 1 "))
      << alice->Transcript();
  const TextCase cases[] = {
      {"one-to-one", 0, 0, kBob, kPair},
      {"crowd", 3, 600, 0, "600"},
      {"discussion", 5, 700, 0, "700"},
  };
  int n = 0;
  for (const TextCase& c : cases) {
    SCOPED_TRACE(c.name);
    // Group channels are opened from the member lists of the login report.
    if (c.group != 0) {
      // Two connections, one for each client, must have applied the channel, or the text could be
      // sent before bob is on it. The one-to-one case has group 0 and skips this.
      ASSERT_TRUE(WaitApplied(c.mediaId, 2));
    }
    // A fresh id for each case keeps a line left from an earlier case from satisfying this one's
    // waits.
    const std::string seq = "seq-" + std::to_string(++n);
    const std::string text = std::string("hello from alice, ") + c.name;
    alice->Command(Send(c.groupType, c.group, c.to, seq, text));
    const std::vector<std::string> got = Received(*bob, seq);
    ASSERT_EQ(got.size(), 10u) << bob->Transcript();
    EXPECT_EQ(got[3], std::to_string(c.groupType));
    EXPECT_EQ(got[4], std::to_string(c.group));
    EXPECT_EQ(got[5], kAliceId);
    EXPECT_EQ(got[6], std::to_string(c.to));
    EXPECT_GT(std::stoll(got[7]), 0);  // the server's time
    EXPECT_EQ(got[9], text);
    EXPECT_TRUE(alice->WaitPrefix(ReceiptPrefix(c.groupType, c.group, c.to, seq) + "0"))
        << alice->Transcript();
  }
  EXPECT_TRUE(bob->Quit());
  EXPECT_TRUE(alice->Quit());
}

TEST_F(ChatText, OfflineTextsComeFirstAndLiveOnesWaitForTheOfflineEnd) {
  auto alice = Ready("alice", kAlice);
  for (const char* seq : {"off-1", "off-2", "off-3"})
    alice->Command(Send(0, 0, kBob, seq, std::string("while you were away ") + seq));
  // Without an addressee online the server keeps them; no receipt comes, so
  // alice's client reports each as not delivered.
  EXPECT_TRUE(alice->WaitPrefix(ReceiptPrefix(0, 0, kBob, "off-3") + "600")) << alice->Transcript();
  // Set only now, before bob logs in, so that his offline texts come but the message that ends
  // them is held back until the offline_end command below.
  ASSERT_TRUE(server.Command({{"cmd", "set"}, {"role", "db"}, {"hold_offline_end", true}})["ok"].Bool());

  auto bob = Ready("bob", kBob);
  for (const char* seq : {"off-1", "off-2", "off-3"})
    ASSERT_FALSE(Received(*bob, seq).empty()) << bob->Transcript();
  ASSERT_TRUE(alice->WaitPrefix("cb Im.OnImUserStatusReport 20007 " + kBobId + " 1 1 "))
      << alice->Transcript();
  alice->Command(Send(0, 0, kBob, "live-1", "now that you are here"));
  // Bob's client took it (the receipt came back) but holds it.
  ASSERT_TRUE(alice->WaitPrefix(ReceiptPrefix(0, 0, kBob, "live-1") + "0")) << alice->Transcript();
  // With the receipt back, live-1 has surely reached bob's client, so its absence here shows that
  // it is held and not merely still on its way.
  EXPECT_EQ(ReceivedOrder(*bob), (std::vector<std::string>{"off-1", "off-2", "off-3"}));
  // Exactly one end is let go, the one for bob's session.
  EXPECT_EQ(server.Command({{"cmd", "offline_end"}})["sent"].Int(), 1);
  // Wait for the text before comparing the order, as ReceivedOrder itself does not wait.
  ASSERT_FALSE(Received(*bob, "live-1").empty()) << bob->Transcript();
  EXPECT_EQ(ReceivedOrder(*bob), (std::vector<std::string>{"off-1", "off-2", "off-3", "live-1"}));
  EXPECT_TRUE(bob->Quit());
  EXPECT_TRUE(alice->Quit());
}

// A program folder whose configuration sends every connection through the
// HTTP proxy at port.
std::unique_ptr<e2e::FakeBin> ProxiedBin(const std::string& name, int port) {
  auto bin = std::make_unique<e2e::FakeBin>(name, std::vector<testrec::Fake>{});
  const std::filesystem::path cfg = bin->Dir() / "quarvplatform.cfg";
  std::stringstream whole;
  // The temporary reader closes at the end of this statement, before the same file is cut to
  // nothing and written again below.
  whole << std::ifstream(cfg).rdbuf();
  const std::string proxy =
      "<Proxy>\n    <type>1</type>\n    <http>\n      <ip>127.0.0.1</ip>\n      <port>" +
      std::to_string(port) +
      "</port>\n      <username>user</username>\n      <pwd>pass</pwd>\n      "
      "<domain></domain>\n    </http>\n  </Proxy>";
  // [\s\S] also matches line breaks, which a dot would not, and *? stops at the first closing tag.
  // A configuration without a Proxy element would come out unchanged, and a $ in the replacement
  // would be taken as a format sign.
  const std::string text = std::regex_replace(whole.str(), std::regex("<Proxy>[\\s\\S]*?</Proxy>"), proxy);
  std::ofstream(cfg) << text;
  return bin;
}

TEST_F(ChatText, TextsTravelThroughTinyproxy) {
  if (!standin::TinyproxyProcess::Available()) GTEST_SKIP() << "tinyproxy is not installed";
  // Declared before the program folders and the clients, so it is destroyed last and outlives the
  // connections that run through it.
  standin::TinyproxyProcess proxy({});
  ASSERT_TRUE(proxy.Ready());
  auto aliceBin = ProxiedBin("alice", proxy.Port());
  auto bobBin = ProxiedBin("bob", proxy.Port());
  auto alice = Ready("alice", kAlice, aliceBin->Dir());
  auto bob = Ready("bob", kBob, bobBin->Dir());
  ASSERT_TRUE(alice->WaitPrefix("cb Im.OnImUserStatusReport 20007 " + kBobId + " 1 1 "))
      << alice->Transcript();
  alice->Command(Send(0, 0, kBob, "via-proxy", "through the proxy"));
  const std::vector<std::string> got = Received(*bob, "via-proxy");
  ASSERT_EQ(got.size(), 10u) << bob->Transcript();
  EXPECT_EQ(got[9], "through the proxy");
  EXPECT_TRUE(alice->WaitPrefix(ReceiptPrefix(0, 0, kBob, "via-proxy") + "0")) << alice->Transcript();
  EXPECT_TRUE(bob->Quit());
  EXPECT_TRUE(alice->Quit());
}

// Bytes of every value, so that a copy that is cut or re-coded shows.
std::string Binary(std::size_t size, int seed) {
  std::string bytes(size, '\0');
  // 131 is odd, so any 256 bytes in a row hold every value once; seed sets where the run starts.
  // Seed 7 gives 7, 138, then 269 cut to 13.
  for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>((i * 131 + seed) & 0xff);
  return bytes;
}

TEST_F(ChatText, PictureAndVoiceArriveInTheUsersFoldersByteForByte) {
  if (!standin::NginxProcess::Available()) GTEST_SKIP() << "nginx is not installed";
  std::string pattern = (std::filesystem::temp_directory_path() / "palvo-chat-files-XXXXXX").string();
  // mkdtemp replaces the X's in place, so pattern holds the real folder name only after this call.
  ASSERT_NE(mkdtemp(pattern.data()), nullptr);
  const std::filesystem::path dir = pattern;
  std::filesystem::create_directory(dir / "store");
  standin::NginxProcess nginx({(dir / "store").string(), "", ""});
  ASSERT_TRUE(nginx.Ready()) << nginx.ErrorLog();
  // The file role gets the same folder that nginx serves and the address it serves it at, so that
  // what alice uploads can be fetched by bob.
  ASSERT_TRUE(server
                  .Command({{"cmd", "set"},
                            {"role", "file"},
                            {"store_dir", (dir / "store").string()},
                            {"url_base", "http://127.0.0.1:" + std::to_string(nginx.Port())}})["ok"]
                  .Bool());
  auto alice = Ready("alice", kAlice);
  auto bob = Ready("bob", kBob);
  ASSERT_TRUE(alice->WaitPrefix("cb Im.OnImUserStatusReport 20007 " + kBobId + " 1 1 "))
      << alice->Transcript();
  // The first text opens the conversation's channel on both sides.
  alice->Command(Send(0, 0, kBob, "hi", "a picture and a voice message follow"));
  ASSERT_TRUE(alice->WaitPrefix(ReceiptPrefix(0, 0, kBob, "hi") + "0")) << alice->Transcript();

  // type is the number sent with the command and expected back in the callback; folder is the
  // subfolder of bob's user folder where the copy should land.
  struct Sent {
    const char* id;
    int type;
    std::string file;
    const char* folder;
    std::string bytes;
  };
  const Sent sent[] = {
      {"pic-1", 2, (dir / "photo.png").string(), "Images", Binary(150000, 7)},
      {"voice-1", 3, (dir / "note.mp3").string(), "Audios", Binary(20000, 3)},
  };
  for (const Sent& s : sent) {
    SCOPED_TRACE(s.id);
    // The stream closes here, so the whole file is on disk before alice is told to send it.
    std::ofstream(s.file, std::ios::binary) << s.bytes;
    alice->Command("ChatSendBinaryMessage 0 0 " + kBobId + " " + std::to_string(s.type) + " " + s.id + " \"" +
                   s.file + "\"");
    const std::string prefix = "cb Chat.OnChatRecvBinaryMessage 20602 0 0 " + kAliceId + " " + kBobId + " ";
    const auto got = bob->WaitLine([&](const std::string& line) {
      return line.rfind(prefix, 0) == 0 && line.find("\"" + std::string(s.id) + "\"") != std::string::npos;
    });
    ASSERT_TRUE(got) << bob->Transcript();
    const std::vector<std::string> fields = Fields(*got);
    // A binary message has one field more than a text: the type is field 8, which moves the id to
    // 9 and puts the path of bob's copy at 10.
    ASSERT_EQ(fields.size(), 11u) << *got;
    EXPECT_EQ(fields[8], std::to_string(s.type));
    EXPECT_EQ(fields[9], s.id);
    const std::string ext = std::filesystem::path(s.file).extension().string();
    // The copy is named after the message id and keeps the extension of the source: photo.png sent
    // as pic-1 ends in Images/pic-1.png.
    const std::string tail = "/db-" + kBobId + "/Users/" + kBobId + "/" + s.folder + "/" + s.id + ext;
    // Without this check a shorter path would make the subtraction below wrap round and substr
    // throw.
    ASSERT_GE(fields[10].size(), tail.size());
    EXPECT_EQ(fields[10].substr(fields[10].size() - tail.size()), tail);
    std::stringstream copy;
    copy << std::ifstream(fields[10], std::ios::binary).rdbuf();
    // Compared inside EXPECT_TRUE so that a failure prints the size of the copy and not up to
    // 150000 raw bytes.
    EXPECT_TRUE(copy.str() == s.bytes) << "the copy differs: " << copy.str().size() << " bytes";
    // Alice gets two answers under the same id: the result of sending the file, and below it the
    // same receipt that a text gets.
    EXPECT_TRUE(alice->WaitPrefix("cb Chat.OnChatSendBinaryMessageResult 20604 0 0 " + kAliceId + " " +
                                  kBobId + " " + std::to_string(s.type) + " \"" + s.id + "\" 0"))
        << alice->Transcript();
    EXPECT_TRUE(alice->WaitPrefix(ReceiptPrefix(0, 0, kBob, s.id) + "0")) << alice->Transcript();
  }
  EXPECT_TRUE(bob->Quit());
  EXPECT_TRUE(alice->Quit());
  std::error_code ignored;
  // Runs after both clients have quit; an error in the clean-up is ignored and does not fail the
  // test.
  std::filesystem::remove_all(dir, ignored);
}

}  // namespace chattexttest
