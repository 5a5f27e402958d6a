// Avatars between two clients' avatars modules: alice's own picture goes
// through the stand-in's signalling grant and file store (served by nginx)
// to bob's cache; her system avatar reaches bob and stays in the
// database for her next login.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "DriverProcess.h"
#include "ImClientsFixture.h"
#include "Nginx.h"
#include "mediamessage.pb.h"

namespace avatarstest {
namespace {

using e2e::Fields;
using e2e::kAlice;
using e2e::kBob;

const std::string kAliceId = std::to_string(kAlice);
const std::string kBobId = std::to_string(kBob);

// A small PNG picture's bytes (its head, a few made-up chunks): every byte
// value shows whether a copy was cut or re-coded.
std::string Picture() {
  std::string bytes("\x89PNG\r\n\x1a\n", 8);
  for (int i = 0; i < 3000; ++i) bytes += static_cast<char>((i * 37 + 11) & 0xff);
  return bytes;
}

// The driver's quoted form of a buffer: every byte as \xHH.
std::string Quoted(const std::string& bytes) {
  static const char* const kHex = "0123456789abcdef";
  std::string out = "\"";
  for (unsigned char c : bytes) {
    out += "\\x";
    out += kHex[c >> 4];
    out += kHex[c & 15];
  }
  return out + "\"";
}

std::string Contents(const std::string& path) {
  std::stringstream copy;
  copy << std::ifstream(path, std::ios::binary).rdbuf();
  return copy.str();
}

class Avatars : public e2e::ImClients {
 protected:
  void SetUp() override {
    ImClients::SetUp();
    if (!standin::NginxProcess::Available()) GTEST_SKIP() << "nginx is not installed";
    std::string pattern = (std::filesystem::temp_directory_path() / "palvo-avatars-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    m_dir = pattern;
    std::filesystem::create_directory(m_dir / "store");
    nginx = std::make_unique<standin::NginxProcess>(
        standin::NginxProcess::Options{(m_dir / "store").string(), "", ""});
    ASSERT_TRUE(nginx->Ready()) << nginx->ErrorLog();
    ASSERT_TRUE(server
                    .Command({{"cmd", "set"},
                              {"role", "file"},
                              {"store_dir", (m_dir / "store").string()},
                              {"url_base", "http://127.0.0.1:" + std::to_string(nginx->Port())}})["ok"]
                    .Bool());
  }
  void TearDown() override {
    nginx.reset();
    std::error_code ignored;
    if (!m_dir.empty()) std::filesystem::remove_all(m_dir, ignored);
  }
  // The GET requests nginx served for a path of its root.
  int Fetches(const std::string& path) {
    std::ifstream log(nginx->Dir() + "/access.log");
    int n = 0;
    // The request line names the whole URL.
    for (std::string line; std::getline(log, line);)
      n += line.find("\"GET http://") != std::string::npos && line.find(path + " HTTP/") != std::string::npos;
    return n;
  }
  // The frames of alice's connections of a role that pick accepts.
  template <typename Message, typename Pick>
  int FramesOfAlice(const std::string& role, Pick pick) {
    int n = 0;
    for (const standin::ConnectionInfo& c : server.Connections(role)) {
      if (c.userId != kAlice) continue;
      for (const standin::ReceivedFrame& frame : server.Received(c.id)) {
        Message message;
        n += message.ParsePartialFromString(frame.data) && pick(message);
      }
    }
    return n;
  }
  // The n-th custom avatar report (from 0) about alice, as its path.
  std::string CustomReport(e2e::DriverProcess& driver, int n) {
    const auto line = driver.WaitNth("cb Im.OnImUserAvatarReport 20010 0 " + kAliceId + " ", n);
    if (!line) return {};
    const std::vector<std::string> fields = Fields(*line);
    return fields.size() == 6 ? fields[5] : std::string();
  }

  std::filesystem::path m_dir;
  std::unique_ptr<standin::NginxProcess> nginx;
};

TEST_F(Avatars, ACustomAvatarIsUploadedOnceAndReachesTheContactsCacheByteForByte) {
  auto alice = Ready("alice", kAlice);
  auto bob = Ready("bob", kBob);
  ASSERT_TRUE(bob->WaitPrefix("cb Im.OnImUserStatusReport 20007 " + kAliceId + " 1 1 ")) << bob->Transcript();

  const std::string picture = Picture();
  alice->Command("ImChangeCustomAvatar " + Quoted(picture) + " .png");
  // Alice's own picture: a new name in her emptied cache folder, shown once uploaded.
  const std::string own = CustomReport(*alice, 0);
  ASSERT_FALSE(own.empty()) << alice->Transcript();
  const std::filesystem::path ownPath(own);
  EXPECT_TRUE(ownPath.parent_path().string().ends_with("db-" + kAliceId + "/Users/" + kAliceId + "/avatars/" +
                                                       kAliceId))
      << own;
  EXPECT_EQ(ownPath.extension(), ".png");
  EXPECT_EQ(ownPath.stem().string().size(), 36u);
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(ownPath.parent_path()), {}), 1);
  EXPECT_EQ(Contents(own), picture);
  EXPECT_EQ(Contents((m_dir / "store" / ("AVATAR_" + kAliceId + ".png")).string()), picture);

  // Bob is told of the change and fetches the picture into his cache.
  const std::string copy = CustomReport(*bob, 0);
  ASSERT_FALSE(copy.empty()) << bob->Transcript();
  EXPECT_NE(copy.find("db-" + kBobId + "/Users/" + kBobId + "/avatars/" + kAliceId + "/"), std::string::npos)
      << copy;
  EXPECT_EQ(std::filesystem::path(copy).filename(), ownPath.filename());
  EXPECT_TRUE(Contents(copy) == picture);
  const std::string url = "/AVATAR_" + kAliceId + ".png";
  EXPECT_EQ(Fetches(url), 1);
  // One avatar record went to the database and one notice to her contacts.
  EXPECT_EQ(FramesOfAlice<MDBMediaMessage>("db",
                                           [](const MDBMediaMessage& m) {
                                             return m.edbmessagetype() == EDBMSGTYPE_SETAVATAR &&
                                                    !m.mavatardescmsg().bsystemavatar();
                                           }),
            1);
  EXPECT_EQ(FramesOfAlice<MIMTransMessage>(
                "imstatus", [](const MIMTransMessage& m) { return m.eimtype() == IMDATATYPE_CHANGEAVATAR; }),
            1);

  // Bob's next session (the signalling drops; his client logs in again): his lists
  // show alice's stored avatar, found in his cache without a fetch.
  ASSERT_TRUE(server.Command({{"cmd", "close_all"}, {"role", "signalling"}})["ok"].Bool());
  ASSERT_TRUE(bob->WaitPrefix("cb Im.OnImDisconnected 20001")) << bob->Transcript();
  ASSERT_TRUE(bob->WaitNth("cb Im.OnImLogin 20003 ", 1)) << bob->Transcript();
  EXPECT_EQ(CustomReport(*bob, 1), copy) << bob->Transcript();
  EXPECT_EQ(Fetches(url), 1);

  // A client that has not seen it yet fetches it once, however many of
  // its lists name alice.
  auto carol = Ready("carol", e2e::kCarol);
  carol->Command("ImSearchUsers alice 0 10");
  ASSERT_TRUE(carol->WaitPrefix("cb Im.OnImUserAvatarReport 20010 0 " + kAliceId + " "))
      << carol->Transcript();
  carol->Command("ImSearchUsers ali 0 10");
  ASSERT_TRUE(carol->WaitNth("cb Im.OnImSearchUsersResult 20009 ", 1)) << carol->Transcript();
  EXPECT_EQ(Fetches(url), 2);
  EXPECT_TRUE(carol->Quit());
  EXPECT_TRUE(bob->Quit());
  EXPECT_TRUE(alice->Quit());
}

TEST_F(Avatars, ASystemAvatarReachesTheContactAndStaysForTheNextLogin) {
  auto alice = Ready("alice", kAlice);
  auto bob = Ready("bob", kBob);
  ASSERT_TRUE(bob->WaitPrefix("cb Im.OnImUserStatusReport 20007 " + kAliceId + " 1 1 ")) << bob->Transcript();
  alice->Command("ImChangeSystemAvatar Face3.png");
  EXPECT_TRUE(alice->WaitPrefix("cb Im.OnImUserAvatarReport 20010 1 " + kAliceId + " \"Face3.png\""))
      << alice->Transcript();
  EXPECT_TRUE(bob->WaitPrefix("cb Im.OnImUserAvatarReport 20010 1 " + kAliceId + " \"Face3.png\""))
      << bob->Transcript();
  // The database has it before she goes.
  EXPECT_TRUE(server.WaitConnections("db", [&](const auto&) {
    return FramesOfAlice<MDBMediaMessage>("db", [](const MDBMediaMessage& m) {
             return m.edbmessagetype() == EDBMSGTYPE_SETAVATAR &&
                    m.mavatardescmsg().savatarname() == "Face3.png";
           }) == 1;
  }));
  EXPECT_TRUE(alice->Quit());

  // Her next login reports it with her own record.
  auto again = Ready("alice", kAlice);
  again->Command("ImGetUserBaseInfo " + kAliceId);
  const auto record = again->WaitLine([](const std::string& line) {
    return line.rfind("cb Im.OnImUserBaseInfoReport 20008 " + kAliceId + " ", 0) == 0 &&
           line.find("avatarname='Face3.png'") != std::string::npos;
  });
  EXPECT_TRUE(record) << again->Transcript();
  EXPECT_TRUE(again->Quit());
  EXPECT_TRUE(bob->Quit());
}

}  // namespace
}  // namespace avatarstest
