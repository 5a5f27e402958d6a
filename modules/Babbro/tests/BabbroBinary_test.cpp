// Pictures and voice messages between two chat modules on real in-process
// buses through the stand-in's chat role, with the file-transfer module's
// messages (11101, 153, 21108, 11110) played by the test: the upload's
// element on the channel, the checks on a received element and where its
// file goes, and the watch of a binary id.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "BabbroTestSupport.h"
#include "ChatRules.h"

namespace {

using namespace babbrotest;
namespace msg = hubrix::msg;
namespace fs = std::filesystem;

// Bob's id stands first although alice sends in these tests; the media id check takes the users in
// either order.
const std::string kBinaryPair = std::to_string(kBob) + "_" + std::to_string(kAlice);

// Each test starts with both clients on the pair's channel and a fresh data folder, so counts of
// events start anew.
class BabbroBinary : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(server.Ready());
    // mkdtemp writes the unique name over the X characters, so it needs this writable buffer and
    // not a constant.
    std::string pattern = (fs::temp_directory_path() / "babbro-binary-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    // The slash is needed because the expected paths append "db-" directly to m_dir.
    m_dir = pattern + "/";
    alice = std::make_unique<Client>(kAlice, kRegistered, m_dir);
    bob = std::make_unique<Client>(kBob, kRegistered, m_dir);
    // Bob is a registered user, and his live messages would be held until the offline end; without
    // this call the tests would wait for the hold to run out.
    bob->EndOffline();
    alice->Open(kBinaryPair, server.Port("chat"));
    bob->Open(kBinaryPair, server.Port("chat"));
    // Records are injected by user id, so the server must know both users' channels before a test
    // body runs.
    ASSERT_TRUE(server.WaitConnections(
        "chat", [&](const auto&) { return AppliedCount(server, "chat", kBinaryPair) == 2; }));
  }
  void TearDown() override {
    // The clients go first, since they work in the folder that is removed below. The error code
    // keeps a failed removal from throwing out of the teardown.
    alice.reset();
    bob.reset();
    std::error_code ignored;
    fs::remove_all(m_dir, ignored);
  }

  // 153 as the file-transfer module posts it at the end of a transfer.
  static void TransferEnd(Client& c, const std::string& id, const std::string& file, int direction,
                          const std::string& url, int fileType) {
    // The order of the parameters is the message's format. The tests pass direction 1 for the end
    // of an upload, with its URL, and 2 for the end of a download.
    ParamXml list;
    list.AddString(id)
        .AddString(file)
        .AddLongLong(10)
        .AddInt(direction)
        .AddString(url)
        .AddInt(fileType)
        .AddPointer(nullptr);
    c.bus.Post(msg::kEndTransFile, list.ToString(), false, 0);
    c.Settle();
  }
  // A picture or voice record from alice to bob, as the server relays it.
  static MChatTransMessage BinaryRecord(const std::string& seq, const babbro::BinaryElement& element,
                                        int type = babbro::kPictureType) {
    MChatTransMessage record = Record(kBinaryPair, kAlice, kBob, 0, seq, babbro::WriteBinaryElement(element));
    // The record's data type is set apart from the element's filetype, so a test can send a kind
    // the module does not know under a valid type.
    record.set_echatdatatype(static_cast<ECHATDATATYPE>(type));
    return record;
  }
  bool InjectToBob(const MChatTransMessage& record) {
    // True only if the server reports at least one send; a record that reached no connection would
    // otherwise look like one that bob refused.
    return server
               .Command({{"cmd", "inject"},
                         {"role", "chat"},
                         {"user_id", kBob},
                         {"hex", standin::json::ToHex(record.SerializePartialAsString())}})["sent"]
               .Int() > 0;
  }
  std::string BobFolder(const char* kind) {
    return m_dir + "db-" + std::to_string(kBob) + "/Users/" + std::to_string(kBob) + "/" + kind;
  }

  // Declared before the clients, so it is also destroyed after them if a test ends early.
  standin::StandinProcess server{{"chat"}};
  std::string m_dir;
  std::unique_ptr<Client> alice;
  std::unique_ptr<Client> bob;
};

TEST_F(BabbroBinary, APictureWithoutIdGetsOneIdEverywhere) {
  alice->bus.Post(msg::kChatSendBinaryMessage,
                  ParamXml()
                      .AddInt(0)
                      .AddLongLong(0)
                      .AddLongLong(kBob)
                      .AddInt(babbro::kPictureType)
                      .AddString("")
                      .AddString("/tmp/a \"b\" & <c>.png")
                      .ToString(),
                  false, 0);
  ASSERT_TRUE(alice->tap->WaitCount(msg::kFileTransInviteImFile, 1));
  const testrec::Line invite = alice->Of(msg::kFileTransInviteImFile)[0];
  EXPECT_EQ(invite.Int(0), kBob);
  EXPECT_EQ(invite.Int(2), babbro::kFileTypePicture);
  const std::string element = invite.Str(1);
  // Skips the four characters of id=" and then reads up to the closing quote. The id is made by
  // the module, so the test has to take it from the invite to play the rest of the transfer.
  const std::size_t start = element.find("id=\"") + 4;
  const std::string id = element.substr(start, element.find('"', start) - start);
  EXPECT_EQ(id.size(), 36u) << element;
  // The path holds a quote, an ampersand and angle brackets; unescaped, any of them could break
  // the attribute or the element.
  EXPECT_NE(element.find("name=\"/tmp/a &quot;b&quot; &amp; &lt;c&gt;.png\""), std::string::npos) << element;

  // The upload ended: the element goes on the channel under the same id.
  TransferEnd(*alice, id, "/tmp/a.png", 1, "http://127.0.0.1/files/" + id + ".png", babbro::kFileTypePicture);
  // One send gives two results: this one when the upload has ended, and the text result below once
  // bob's receipt is back. Both carry the id taken from the invite.
  ASSERT_TRUE(alice->tap->WaitCount(msg::kOnChatSendBinaryMessageResult, 1));
  EXPECT_EQ(alice->Of(msg::kOnChatSendBinaryMessageResult)[0].Str(5), id);
  EXPECT_EQ(alice->Of(msg::kOnChatSendBinaryMessageResult)[0].Int(6), babbro::kResultOk);
  ASSERT_TRUE(alice->tap->WaitCount(msg::kCloseFileChannel, 1));
  EXPECT_EQ(alice->Of(msg::kCloseFileChannel)[0].Str(0), id);
  ASSERT_TRUE(alice->tap->WaitCount(msg::kOnChatSendTextMesasgeResult, 1));
  EXPECT_EQ(alice->Of(msg::kOnChatSendTextMesasgeResult)[0].Str(4), id);
  EXPECT_EQ(alice->Of(msg::kOnChatSendTextMesasgeResult)[0].Int(5), babbro::kResultOk);
  ASSERT_TRUE(bob->tap->WaitCount(msg::kFileTransDownloadFile, 1));
  const testrec::Line download = bob->Of(msg::kFileTransDownloadFile)[0];
  EXPECT_EQ(download.Str(1), id);
  // The local name is the id plus the extension of the URL; the sender's own path plays no part in
  // it.
  EXPECT_EQ(download.Str(2), BobFolder("Images") + "/" + id + ".png");
  EXPECT_EQ(download.Int(3), 1);
  EXPECT_TRUE(fs::is_directory(BobFolder("Images")));

  // The download ended: bob's GUI hears of the file.
  TransferEnd(*bob, id, download.Str(2), 2, "", babbro::kFileTypePicture);
  ASSERT_TRUE(bob->tap->WaitCount(msg::kOnChatRecvBinaryMessage, 1));
  const testrec::Line got = bob->Of(msg::kOnChatRecvBinaryMessage)[0];
  EXPECT_EQ(got.Int(2), kAlice);
  EXPECT_EQ(got.Int(5), babbro::kPictureType);
  EXPECT_EQ(got.Str(6), id);
  // The GUI is given the path that the end of the download named, which is the one bob asked for.
  EXPECT_EQ(got.Str(7), download.Str(2));
  // Nothing may stay behind for a finished transfer, or the table would grow with each picture.
  EXPECT_EQ(bob->babbro.BinaryCount(), 0u);
}

struct ReceivedCase {
  const char* name;
  babbro::BinaryElement element;
  int type;
  std::string path;  // relative to bob's user folder; empty: no download
};

TEST_F(BabbroBinary, AReceivedElementDownloadsOnlyToItsOwnFolder) {
  // The accepted cases show how the name is made: "../x" loses its folder part and becomes x,
  // "?size=2" does not count towards the extension, and the dot in "dir.x" is not taken for it.
  // The refused ones each spoil one thing, such as the scheme, the host, the kind or an extension
  // of nine letters.
  const ReceivedCase cases[] = {
      {"voice", {"v-1", "http://127.0.0.1/dir.x/b.mp3", "audio"}, babbro::kAudioType, "Audios/v-1.mp3"},
      {"climbing id", {"../x", "http://127.0.0.1/p.png?size=2", "pic"}, babbro::kPictureType, "Images/x.png"},
      {"dot-dot id", {"..", "http://127.0.0.1/p.png", "pic"}, babbro::kPictureType, ""},
      {"empty id", {"", "http://127.0.0.1/p.png", "pic"}, babbro::kPictureType, ""},
      {"file URL", {"f-1", "file:///etc/passwd.png", "pic"}, babbro::kPictureType, ""},
      {"other host", {"h-1", "http://files.example/p.png", "pic"}, babbro::kPictureType, ""},
      {"unknown kind", {"k-1", "http://127.0.0.1/p.exe", "exe"}, babbro::kPictureType, ""},
      {"long extension", {"e-1", "http://127.0.0.1/p.abcdefghi", "pic"}, babbro::kPictureType, ""},
  };
  int n = 0;
  for (const ReceivedCase& c : cases) {
    SCOPED_TRACE(c.name);
    // The tap keeps the events of earlier cases, so each case compares with the count before it.
    const std::size_t before = bob->Of(msg::kFileTransDownloadFile).size();
    // Each record needs its own sequence id; a repeated one would be taken for a message already
    // delivered.
    ASSERT_TRUE(InjectToBob(BinaryRecord("bin-" + std::to_string(++n), c.element, c.type)));
    // A text behind it: once that is delivered, the binary was handled.
    ASSERT_TRUE(InjectToBob(Record(kBinaryPair, kAlice, kBob, 0, "mark-" + std::to_string(n), "mark")));
    // Each case adds exactly one mark, so case n waits for the nth text. Only after that does a
    // missing download prove a refusal.
    ASSERT_TRUE(bob->tap->WaitCount(msg::kOnChatRecvTextMessage, static_cast<std::size_t>(n)));
    bob->Settle();
    const auto downloads = bob->Of(msg::kFileTransDownloadFile);
    if (c.path.empty()) {
      EXPECT_EQ(downloads.size(), before);
      continue;
    }
    ASSERT_EQ(downloads.size(), before + 1);
    EXPECT_EQ(downloads.back().Str(0), c.element.url);
    EXPECT_EQ(downloads.back().Str(2),
              m_dir + "db-" + std::to_string(kBob) + "/Users/" + std::to_string(kBob) + "/" + c.path);
  }
}

TEST_F(BabbroBinary, AWatchEndsByArrivalOrOnceByTimeOut) {
  auto watch = [&](const std::string& id) {
    bob->bus.Post(msg::kChatMonitorRecvBinary,
                  ParamXml().AddInt(babbro::kPictureType).AddString(id).ToString(), false, 0);
    bob->Settle();
  };
  // Not arrived: one 20605 with 410 after the watch's 180 ticks.
  watch("w-1");
  const auto starts = bob->Of(msg::kTimerStart);
  ASSERT_EQ(starts.back().Str(1), "w-1");
  EXPECT_EQ(starts.back().Int(2), babbro::kMonitorTicks);
  // The second expiry finds no watch any more, so the count below must still be 1.
  bob->Expire("w-1");
  bob->Expire("w-1");
  ASSERT_EQ(bob->Of(msg::kOnChatMonitorRecvBinaryResult).size(), 1u);
  EXPECT_EQ(bob->Of(msg::kOnChatMonitorRecvBinaryResult)[0].Str(1), "w-1");
  EXPECT_EQ(bob->Of(msg::kOnChatMonitorRecvBinaryResult)[0].Int(2), babbro::kResultNotArrived);

  // Arrived first: the watch asked later starts no timer and reports nothing.
  ASSERT_TRUE(InjectToBob(BinaryRecord("w-2", {"w-2", "http://127.0.0.1/w.png", "pic"})));
  // Arrival here means the record, not the file: no end of the download is posted in this test,
  // yet the watch counts as met.
  ASSERT_TRUE(bob->tap->WaitCount(msg::kFileTransDownloadFile, 1));
  // The receiving thread notes the arrival just after it asks for the
  // download: the watch comes after that note, not only after the download.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  // The deadline only keeps a failing run from hanging; the assertion after the loop decides.
  while (bob->babbro.MonitorCount() != 1u && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  ASSERT_EQ(bob->babbro.MonitorCount(), 1u);
  bob->Settle();
  watch("w-2");
  // Other timers (sweeps, heartbeats) may start meanwhile on a slow machine:
  // only the watch's own key counts.
  for (const auto& start : bob->Of(msg::kTimerStart)) EXPECT_NE(start.Str(1), "w-2");
  // The watch used up the noted arrival, so the count falls from 1 to 0.
  EXPECT_EQ(bob->babbro.MonitorCount(), 0u);
  // This is still the single result of w-1; w-2 added none.
  EXPECT_EQ(bob->Of(msg::kOnChatMonitorRecvBinaryResult).size(), 1u);
}

TEST_F(BabbroBinary, AnUnknownTypeAndAFailedUploadAreReported) {
  auto sendBinary = [&](int type, const std::string& id) {
    alice->bus.Post(msg::kChatSendBinaryMessage,
                    ParamXml()
                        .AddInt(0)
                        .AddLongLong(0)
                        .AddLongLong(kBob)
                        .AddInt(type)
                        .AddString(id)
                        .AddString("/f")
                        .ToString(),
                    false, 0);
    alice->Settle();
  };
  // Type 5 is neither picture nor voice: it is refused at once, before any upload is asked for.
  sendBinary(5, "odd");
  ASSERT_EQ(alice->Of(msg::kOnChatSendBinaryMessageResult).size(), 1u);
  EXPECT_EQ(alice->Of(msg::kOnChatSendBinaryMessageResult)[0].Int(6), babbro::kResultBadType);
  EXPECT_TRUE(alice->Of(msg::kFileTransInviteImFile).empty());

  sendBinary(babbro::kAudioType, "fails");
  ASSERT_EQ(alice->Of(msg::kFileTransInviteImFile).size(), 1u);
  // The chat type and the file type are separate numberings: voice is 3 in the chat and 7 for the
  // file transfer.
  EXPECT_EQ(alice->Of(msg::kFileTransInviteImFile)[0].Int(2), babbro::kFileTypeAudio);
  alice->bus.Post(msg::kOnFileTransFailure, ParamXml().AddString("fails").AddInt(415).AddInt(1).ToString(),
                  false, 0);
  alice->Settle();
  // The refused send left the first result, so the failed upload's is at index 1.
  ASSERT_EQ(alice->Of(msg::kOnChatSendBinaryMessageResult).size(), 2u);
  EXPECT_EQ(alice->Of(msg::kOnChatSendBinaryMessageResult)[1].Str(5), "fails");
  // The failure's code is passed on unchanged, not turned into one of the chat module's own
  // results.
  EXPECT_EQ(alice->Of(msg::kOnChatSendBinaryMessageResult)[1].Int(6), 415);
  EXPECT_EQ(alice->babbro.BinaryCount(), 0u);
}

}  // namespace
