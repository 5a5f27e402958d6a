// The file box between two palvo-driver clients with the real file-box
// module: both watch box 7 through the stand-in's file-box role; every
// change alice makes comes back to her from the database service's answer
// and reaches bob from the box channel. The upload goes through the
// file-transfer module to the stand-in's file store.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "ImClientsFixture.h"
#include "ProtoUtil.h"
#include "mediamessage.pb.h"

namespace fileboxtest {

using e2e::DriverProcess;
using e2e::Fields;
const std::string kBoxAlice = std::to_string(e2e::kAlice);
const std::string kBoxBob = std::to_string(e2e::kBob);
constexpr char kBox[] = "7";

class FileBox : public e2e::ImClients {
 protected:
  FileBox() : ImClients(e2e::ImRolesWith({"filebox"})) {}

  void SetUp() override {
    e2e::ImClients::SetUp();
    std::string pattern = (std::filesystem::temp_directory_path() / "palvo-filebox-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    m_dir = pattern;
    std::filesystem::create_directory(m_dir / "store");
    ASSERT_TRUE(server
                    .Command({{"cmd", "set"},
                              {"role", "file"},
                              {"store_dir", (m_dir / "store").string()},
                              {"url_base", "http://127.0.0.1/box"}})["ok"]
                    .Bool());
  }
  void TearDown() override {
    std::error_code ignored;
    std::filesystem::remove_all(m_dir, ignored);
  }

  // Open file-box connections that applied the box.
  int Watching() {
    int n = 0;
    for (const auto& c : server.Connections("filebox"))
      if (c.open)
        for (const auto& id : server.MediaIds(c.id))
          if (id == kBox) ++n;
    return n;
  }
  bool WaitWatching(int n) {
    return server.WaitConnections("filebox", [&](const auto&) { return Watching() == n; });
  }
  // The n-th line (from 0) of a driver that starts with prefix.
  static std::optional<std::string> Nth(DriverProcess& driver, const std::string& prefix, int n) {
    return driver.WaitNth(prefix, n);
  }
  // Both got the event: alice from the answer, bob from the channel; the
  // fields of alice's line.
  std::vector<std::string> Both(DriverProcess& alice, DriverProcess& bob, const std::string& prefix,
                                int n = 0) {
    const auto mine = Nth(alice, prefix, n);
    const auto theirs = Nth(bob, prefix, n);
    EXPECT_TRUE(mine) << prefix << "\n" << alice.Transcript();
    EXPECT_TRUE(theirs) << prefix << "\n" << bob.Transcript();
    if (!mine || !theirs) return {};
    // nUserID is each one's own id; the rest is the same.
    std::vector<std::string> a = Fields(*mine);
    std::vector<std::string> b = Fields(*theirs);
    if (a.size() > 3 && b.size() > 3 && a[3] == kBoxAlice && b[3] == kBoxBob) a[3] = b[3] = "me";
    EXPECT_EQ(a, b);
    return Fields(*mine);
  }

  std::filesystem::path m_dir;
};

TEST_F(FileBox, ChangesReachTheOtherWatcherAndAClosedBoxConnectionComesBack) {
  auto alice = Ready("alice", e2e::kAlice);
  auto bob = Ready("bob", e2e::kBob);
  alice->Command(std::string("FileBoxSubscribeBegin ") + kBox);
  bob->Command(std::string("FileBoxSubscribeBegin ") + kBox);
  ASSERT_TRUE(WaitWatching(2));

  // Upload: through the file-transfer module, then registered.
  const std::filesystem::path file = m_dir / "plan.txt";
  std::ofstream(file) << "the plan for the quarter\n";
  alice->Command(std::string("FileBoxUploadFile ") + kBox + " 0 \"<file id='f-1' name='" + file.string() +
                 "'/>\"");
  auto up = Both(*alice, *bob, "cb FileBox.fnOnFileBoxUploadFileResult 20303 ");
  ASSERT_EQ(up.size(), 8u);
  EXPECT_EQ(up[4], kBox);
  EXPECT_NE(up[6].find("id='f-1'"), std::string::npos) << up[6];
  EXPECT_NE(up[6].find("name='plan.txt'"), std::string::npos) << up[6];
  EXPECT_EQ(up[7], "0");
  const auto modified = Both(*alice, *bob, "cb FileBox.fnOnFileBoxModify 20302 ");
  ASSERT_EQ(modified.size(), 5u);
  EXPECT_NE(modified[4].find("usedspace='25'"), std::string::npos) << modified[4];

  alice->Command(std::string("FileBoxCreateFolder ") + kBox + " 0 \"docs\"");
  const auto folder = Both(*alice, *bob, "cb FileBox.fnOnFileBoxCreateFolderResult 20306 ");
  ASSERT_EQ(folder.size(), 8u);
  const std::size_t at = folder[6].find("id='") + 4;
  const std::string folderId = folder[6].substr(at, folder[6].find('\'', at) - at);
  EXPECT_NE(folder[6].find("name='docs'"), std::string::npos);

  alice->Command(std::string("FileBoxRenameFile ") + kBox + " 0 f-1 \"plan-v2.txt\"");
  EXPECT_EQ(Both(*alice, *bob, "cb FileBox.fnOnFileBoxRenameFileResult 20308 ").back(), "0");
  alice->Command(std::string("FileBoxMoveFile ") + kBox + " 0 " + folderId + " f-1");
  EXPECT_EQ(Both(*alice, *bob, "cb FileBox.fnOnFileBoxMoveFileResult 20310 ").back(), "0");
  alice->Command(std::string("FileBoxCopyFile ") + kBox + " " + folderId + " f-1 " + kBox + " 0 f-2");
  const auto copied = Both(*alice, *bob, "cb FileBox.fnOnFileBoxCopyFileResult 20312 ");
  ASSERT_EQ(copied.size(), 10u);
  EXPECT_EQ(copied[8], "f-2");
  EXPECT_EQ(copied[9], "0");
  alice->Command(std::string("FileBoxRenameFolder ") + kBox + " " + folderId + " \"papers\"");
  EXPECT_EQ(Both(*alice, *bob, "cb FileBox.fnOnFileBoxRenameFolderResult 20309 ").back(), "0");

  // A refusal: result 1 for alice, nothing for bob.
  ASSERT_TRUE(server.Command({{"cmd", "set"}, {"role", "db"}, {"refuse_filebox", true}})["ok"].Bool());
  alice->Command(std::string("FileBoxRenameFile ") + kBox + " 0 f-2 \"refused.txt\"");
  const auto refused = Nth(*alice, "cb FileBox.fnOnFileBoxRenameFileResult 20308 ", 1);
  ASSERT_TRUE(refused) << alice->Transcript();
  EXPECT_EQ(Fields(*refused).back(), "1");
  ASSERT_TRUE(server.Command({{"cmd", "set"}, {"role", "db"}, {"refuse_filebox", false}})["ok"].Bool());

  // Bob's box connection is cut: it comes back, and the next change reaches him.
  int bobs = -1;
  for (const auto& c : server.Connections("filebox")) {
    MFileBoxTransMessage apply;
    const auto frames = server.Received(c.id);
    if (c.open && !frames.empty() && palvo::proto::Parse(frames[0].data, apply) &&
        apply.mroutertablemsg().nuserid() == e2e::kBob)
      bobs = c.id;
  }
  ASSERT_GE(bobs, 0);
  ASSERT_TRUE(server.Command({{"cmd", "close"}, {"id", bobs}})["ok"].Bool());
  ASSERT_TRUE(server.WaitConnections("filebox",
                                     [&](const auto& list) { return list.size() == 3 && Watching() == 2; }));
  alice->Command(std::string("FileBoxDeleteFolder ") + kBox + " " + folderId);
  EXPECT_EQ(Both(*alice, *bob, "cb FileBox.fnOnFileBoxDeleteFolderResult 20307 ").back(), "0");
  // The refused rename never reached bob: his next rename line is the later one.
  alice->Command(std::string("FileBoxRenameFile ") + kBox + " 0 f-2 \"final.txt\"");
  const auto last = Nth(*bob, "cb FileBox.fnOnFileBoxRenameFileResult 20308 ", 1);
  ASSERT_TRUE(last) << bob->Transcript();
  EXPECT_NE(last->find("final.txt"), std::string::npos) << *last;

  // Two watches of bob's: only the second end closes his channel.
  bob->Command(std::string("FileBoxSubscribeBegin ") + kBox);
  bob->Command(std::string("FileBoxSubscribeEnd ") + kBox);
  alice->Command(std::string("FileBoxRenameFile ") + kBox + " 0 f-2 \"still-watched.txt\"");
  const auto still = Nth(*bob, "cb FileBox.fnOnFileBoxRenameFileResult 20308 ", 2);
  ASSERT_TRUE(still) << bob->Transcript();
  EXPECT_NE(still->find("still-watched.txt"), std::string::npos) << *still;
  bob->Command(std::string("FileBoxSubscribeEnd ") + kBox);
  ASSERT_TRUE(WaitWatching(1));
  EXPECT_TRUE(bob->Quit());
  EXPECT_TRUE(alice->Quit());
}

}  // namespace fileboxtest
