// Offline files end to end: palvo-driver clients against the stand-in, the
// upload carried by the real file-transfer module to the stand-in's file
// store, which answers with the download URL. Alice offers an offline file;
// the server opens the upload with her alone; when the upload ends her
// client announces the file: through the database service to an addressee
// who is offline (delivered when the addressee logs in), over the IM channel
// to one who is online (who answers it). The addressee's GUI gets the
// invitation with the URL; nobody else's does. A recording module
// (FakeRecorder.so as FileFake) shows the download request that follows.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "FakeBin.h"
#include "ImClientsFixture.h"
#include "RecorderLog.h"
#include "hubrix/MessageIds.h"
#include "mediamessage.pb.h"
#include "message.pb.h"

namespace imofflinefiletest {

namespace fs = std::filesystem;
using e2e::DriverProcess;
using e2e::FakeBin;
using testrec::RecorderLog;

// The download by URL, recorded beside the file-transfer module (which
// fetches it: the demo shows that end to end).
constexpr char kFileIds[] = "FileTransDownloadFile=sssi";
constexpr char kStoreUrl[] = "http://127.0.0.1/offline";
constexpr char kContent[] = "quarterly 42";  // 12 bytes
constexpr int kOfflineFile = 2;

const std::string kAliceId = std::to_string(e2e::kAlice);
const std::string kBobId = std::to_string(e2e::kBob);

// The file store keeps an upload as its file id with the offered name's extension.
std::string Url(const std::string& fileId) { return std::string(kStoreUrl) + "/" + fileId + ".txt"; }

std::string InviteLine(const std::string& fileId) {
  return "cb FileTrans.OnFileTransImFileInvite 21101 " + kAliceId + " \"" + fileId +
         "\" \"report.txt\" 12 \"" + Url(fileId) + "\" 2";
}

class ImOfflineFile : public e2e::ImClients {
 protected:
  void SetUp() override {
    e2e::ImClients::SetUp();
    file = aliceBin.Dir() / "report.txt";
    std::ofstream(file) << kContent;
    store = aliceBin.Dir() / "store";
    fs::create_directory(store);
    ASSERT_TRUE(server
                    .Command({{"cmd", "set"},
                              {"role", "file"},
                              {"store_dir", store.string()},
                              {"url_base", std::string(kStoreUrl)}})["ok"]
                    .Bool());
  }

  // Whether the file store holds name with the file's content in time.
  bool WaitStored(const std::string& name) {
    const auto deadline = std::chrono::steady_clock::now() + DriverProcess::kPatience;
    while (std::chrono::steady_clock::now() < deadline) {
      std::ifstream in(store / name);
      std::stringstream content;
      content << in.rdbuf();
      if (content.str() == kContent) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return false;
  }

  std::unique_ptr<DriverProcess> ReadyIn(const FakeBin& bin, const std::string& account, std::int64_t id) {
    return Ready(account, id, bin.Dir());
  }

  void Offer(const std::string& fileId, std::int64_t to) {
    alice->Command("FileTransInviteImFile " + std::to_string(to) + " \"<file id='" + fileId + "' name='" +
                   file.string() + "'/>\" " + std::to_string(kOfflineFile));
  }

  // Every frame that the stand-in's role received, parsed as Message.
  template <typename Message>
  std::vector<Message> Received(const std::string& role) {
    std::vector<Message> out;
    for (const standin::ConnectionInfo& connection : server.Connections(role)) {
      for (const standin::ReceivedFrame& frame : server.Received(connection.id)) {
        Message message;
        if (message.ParseFromString(frame.data)) out.push_back(std::move(message));
      }
    }
    return out;
  }
  std::vector<MOffLineFileMessage> DbNotices() {
    std::vector<MOffLineFileMessage> out;
    for (const MDBMediaMessage& message : Received<MDBMediaMessage>("db"))
      if (message.edbmessagetype() == EDBMSGTYPE_OFFLINEFILE) out.push_back(message.mofflinefilemsg());
    return out;
  }
  std::vector<MOffLineFileMessage> ImChannelNotices() {
    std::vector<MOffLineFileMessage> out;
    for (const MIMTransMessage& message : Received<MIMTransMessage>("imstatus"))
      if (message.eimtype() == IMDATATYPE_NOTIFYFILE) out.push_back(message.mofflinefilemsg());
    return out;
  }
  bool WaitDbNotices(std::size_t n) {
    const auto deadline = std::chrono::steady_clock::now() + DriverProcess::kPatience;
    while (DbNotices().size() < n) {
      if (std::chrono::steady_clock::now() >= deadline) return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return true;
  }

  // Alice's upload of fileId reached the file store, and its channel closed.
  void ExpectUploadedAndClosed(const std::string& fileId) {
    ASSERT_TRUE(WaitStored(fileId + ".txt")) << alice->Transcript();
    ASSERT_TRUE(server.WaitConnections("file", [](const std::vector<standin::ConnectionInfo>& list) {
      return !list.empty() && std::none_of(list.begin(), list.end(), [](const auto& c) { return c.open; });
    })) << alice->Transcript();
  }

  FakeBin aliceBin{"alice", {{"FileFake", kFileIds, {}, {}}}};
  FakeBin bobBin{"bob", {{"FileFake", kFileIds, {}, {}}}};
  fs::path file;
  fs::path store;
  std::unique_ptr<DriverProcess> alice;
  std::unique_ptr<DriverProcess> bob;
};

TEST_F(ImOfflineFile, ForAnOfflineAddresseeGoesThroughTheDatabaseAndArrivesAtLogin) {
  alice = ReadyIn(aliceBin, "alice", e2e::kAlice);
  Offer("off-1", e2e::kBob);
  ExpectUploadedAndClosed("off-1");

  // The notice went to the database service, with the server's URL.
  ASSERT_TRUE(WaitDbNotices(1));
  const MOffLineFileMessage stored = DbNotices().front();
  EXPECT_EQ(stored.ndstuserid(), e2e::kBob);
  EXPECT_EQ(stored.mfiledescmsg().sfileid(), "off-1");
  EXPECT_EQ(stored.mfiledescmsg().sfilename(), "report.txt");
  EXPECT_EQ(stored.mfiledescmsg().nfilesize(), 12);
  EXPECT_EQ(stored.mfiledescmsg().sdownurl(), Url("off-1"));
  EXPECT_TRUE(ImChannelNotices().empty());

  // Bob logs in later: his offline messages bring the file.
  bob = ReadyIn(bobBin, "bob", e2e::kBob);
  ASSERT_TRUE(bob->WaitPrefix(InviteLine("off-1"))) << bob->Transcript();

  // His answer is the download by URL; a database notice asks for no reply.
  const std::string save = (bobBin.Dir() / "report.txt").string();
  bob->Command("FileTransDownloadFile \"" + Url("off-1") + "\" off-1 \"" + save + "\" 0");
  const auto download = bobBin.Log("FileFake").WaitFor(hubrix::msg::kFileTransDownloadFile);
  ASSERT_TRUE(download.has_value()) << bob->Transcript();
  EXPECT_EQ(download->Str(0), Url("off-1"));
  EXPECT_EQ(download->Str(2), save);
  EXPECT_TRUE(ImChannelNotices().empty());
  EXPECT_EQ(DbNotices().size(), 1u);

  EXPECT_TRUE(bob->Quit());
  EXPECT_TRUE(alice->Quit());
}

TEST_F(ImOfflineFile, ForAnOnlineAddresseeGoesOverTheImChannelAndIsAnsweredByItAlone) {
  alice = ReadyIn(aliceBin, "alice", e2e::kAlice);
  bob = ReadyIn(bobBin, "bob", e2e::kBob);
  // Carol watches Alice too: the IM channel shows Alice's notices to her.
  auto carol = Ready("carol", e2e::kCarol);
  ASSERT_TRUE(alice->WaitPrefix("cb Im.OnImUserStatusReport 20007 " + kBobId + " 1 1 "))
      << alice->Transcript();
  ASSERT_TRUE(carol->WaitPrefix("cb Im.OnImUserStatusReport 20007 " + kAliceId + " 1 1 "))
      << carol->Transcript();

  Offer("off-2", e2e::kBob);
  ExpectUploadedAndClosed("off-2");
  ASSERT_TRUE(bob->WaitPrefix(InviteLine("off-2"))) << bob->Transcript();
  // The server never passed the offer itself on: one invitation only.
  EXPECT_EQ(bob->Find("cb FileTrans.OnFileTransImFileInvite 21101 " + kAliceId +
                      " \"off-2\" \"report.txt\" 12 \"\" 1"),
            -1)
      << bob->Transcript();

  // Bob answers over the IM channel, as the addressee.
  std::vector<MOffLineFileMessage> answers;
  const auto deadline = std::chrono::steady_clock::now() + DriverProcess::kPatience;
  while (answers.empty() && std::chrono::steady_clock::now() < deadline) {
    for (const MOffLineFileMessage& notice : ImChannelNotices())
      if (notice.eofflinefileoper() == EOFFLINEFILEOPER_RESPONSE) answers.push_back(notice);
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  ASSERT_EQ(answers.size(), 1u);
  EXPECT_EQ(answers[0].nsrcuserid(), e2e::kBob);
  EXPECT_EQ(answers[0].ndstuserid(), e2e::kAlice);
  EXPECT_EQ(answers[0].mfiledescmsg().sfileid(), "off-2");

  // Answered, the notice is done with: Bob leaving turns nothing into a
  // database notice.
  EXPECT_TRUE(bob->Quit());
  ASSERT_TRUE(alice->WaitPrefix("cb Im.OnImUserStatusReport 20007 " + kBobId + " 1 0 "))
      << alice->Transcript();
  // A request of Alice's own after it shows that the status change was handled.
  alice->Command("FileTransInviteImFile 0 \"<file id='probe' name='" + file.string() + "'/>\" 7");
  ASSERT_TRUE(WaitStored("probe.txt")) << alice->Transcript();
  EXPECT_TRUE(DbNotices().empty());

  // The notice was Bob's: Carol's client neither shows nor answers it.
  EXPECT_EQ(carol->Find("cb FileTrans.OnFileTransImFileInvite"), -1) << carol->Transcript();
  std::size_t responses = 0;
  for (const MOffLineFileMessage& notice : ImChannelNotices())
    responses += notice.eofflinefileoper() == EOFFLINEFILEOPER_RESPONSE;
  EXPECT_EQ(responses, 1u);
  EXPECT_TRUE(carol->Quit());
  EXPECT_TRUE(alice->Quit());
}

}  // namespace imofflinefiletest
