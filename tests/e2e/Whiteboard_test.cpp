// A conference's whiteboard between palvo-driver clients through the
// conference module's whiteboard strategy, the real whiteboard module and
// the stand-in's whiteboard role: a page change with notify and a moved
// place reach the other member; a member who enters later and learns of the
// board gets its page list and the replay of its data, without what was
// removed; a document one member shares is converted there and arrives at
// the other as its page pictures, and shared again from the personal
// space without a conversion.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "DriverProcess.h"
#include "ImClientsFixture.h"
#include "Nginx.h"
#include "mediamessage.pb.h"

namespace whiteboard {
namespace {

using e2e::DriverProcess;

constexpr char kConference[] = "800";

class Whiteboard : public e2e::ImClients {
 protected:
  void SetUp() override {
    e2e::ImClients::SetUp();
    alice = Ready("alice", e2e::kAlice);
    bob = Ready("bob", e2e::kBob);
    for (DriverProcess* d : {alice.get(), bob.get()}) Enter(*d);
    ASSERT_TRUE(alice->WaitPrefix("cb Conf.OnConfMemberEnter 20102 800 " + std::to_string(e2e::kBob)))
        << alice->Transcript();
  }
  void TearDown() override {
    for (auto* d : {&carol, &bob, &alice})
      if (*d) EXPECT_TRUE((*d)->Quit()) << (*d)->Transcript();
  }
  static void Enter(DriverProcess& d) {
    d.Command(std::string("ConfEnter ") + kConference);
    ASSERT_TRUE(d.WaitPrefix("cb Conf.OnConfEnter 20101 ")) << d.Transcript();
    ASSERT_TRUE(d.WaitPrefix("cb Conf.OnConfServerConnected 20118")) << d.Transcript();
  }
  // Alice's new blank whiteboard, up at bob once its replay has ended.
  std::string NewBoard() {
    alice->Command("WBoardCreateBlank 4 800 1");
    const auto created = Got(*alice, "cb WBoard.OnWBoardBlankCreated 21022 4 800 ");
    if (created.size() != 7u) return {};
    const std::string board = created[5];
    EXPECT_TRUE(bob->WaitPrefix("cb WBoard.fnOnWBoardDataEnd 20216 \"" + board + "\"")) << bob->Transcript();
    return board;
  }
  // The conference channel's notice of the board, as the service brings it
  // to a member that was not there when it was announced.
  bool Announce(std::int64_t user, const std::string& board) {
    MConfTransMessage message;
    message.set_econftype(CONFMSGTYPE_GROUP);
    message.set_ngroupid(800);
    MGroupOperMessage* group = message.mutable_mgroupopermsg();
    group->set_egroupopertype(EGROUPOPERTYPE_WB);
    group->set_egrouptype(EGROUPTYPE_CONFGROUP);
    group->mutable_mgroupwbmsg()->set_emgropertype(EMGROPERTYPE_CREATE);
    group->mutable_mgroupwbmsg()->set_smediaid(board);
    group->mutable_mgroupwbmsg()->set_nwhiteindex(1);
    const auto answer = server.Command({{"cmd", "inject"},
                                        {"role", "confstatus"},
                                        {"user_id", static_cast<double>(user)},
                                        {"hex", standin::json::ToHex(message.SerializePartialAsString())}});
    return answer["ok"].Bool() && answer["sent"].Int() == 1;
  }

  std::unique_ptr<DriverProcess> alice;
  std::unique_ptr<DriverProcess> bob;
  std::unique_ptr<DriverProcess> carol;
};

TEST_F(Whiteboard, APageChangeWithNotifyAndAMovedPlaceReachTheOtherMember) {
  const std::string board = NewBoard();
  ASSERT_FALSE(board.empty());

  // Bob turns to page 1 and tells the others; the notice names no user.
  bob->Command("WBoardActivePage " + std::to_string(e2e::kBob) + " " + board + " 1 2 true");
  EXPECT_EQ(Got(*alice, "cb WBoard.fnOnWBoardPageActive 20206 0 "),
            (std::vector<std::string>{"cb", "WBoard.fnOnWBoardPageActive", "20206", "0", board, "1", "2"}));
  // Without notify the change stays bob's own.
  bob->Command("WBoardActivePage " + std::to_string(e2e::kBob) + " " + board + " 1 3 false");
  ASSERT_TRUE(bob->WaitPrefix("cb WBoard.fnOnWBoardPageActive 20206 " + std::to_string(e2e::kBob) + " \"" +
                              board + "\" 1 3"))
      << bob->Transcript();

  alice->Command("WBoardChangePlace " + board + " 1 \"<pos x='40' y='12'/>\"");
  EXPECT_EQ(Got(*bob, "cb WBoard.fnOnWBoardPlaceChanged 20217 "),
            (std::vector<std::string>{"cb", "WBoard.fnOnWBoardPlaceChanged", "20217", board, "1",
                                      "<pos x='40' y='12'/>"}));
  // The place came after bob's own page change: alice saw only the notified one.
  EXPECT_EQ(Count(*alice, "cb WBoard.fnOnWBoardPageActive 20206 0 "), 1) << alice->Transcript();
}

TEST_F(Whiteboard, AMemberEnteringLaterGetsThePagesAndTheDataWithoutTheRemoved) {
  const std::string board = NewBoard();
  ASSERT_FALSE(board.empty());
  alice->Command("WBoardAddData " + board + " 1 s1 \"line 0 0 9 9\" false");
  alice->Command("WBoardAddData " + board + " 1 s2 \"circle 5 5 3\" false");
  alice->Command("WBoardDeleteData " + board + " 1 s1");
  // The stand-in has all three once bob has the last.
  ASSERT_TRUE(bob->WaitPrefix("cb WBoard.fnOnWBoardDataDeleted 20204 \"" + board + "\" 1 \"s1\""))
      << bob->Transcript();

  carol = Ready("carol", e2e::kCarol);
  Enter(*carol);
  ASSERT_TRUE(Announce(e2e::kCarol, board));
  EXPECT_EQ(Got(*carol, "cb WBoard.OnWBoardBlankCreated 21022 4 800 "),
            (std::vector<std::string>{"cb", "WBoard.OnWBoardBlankCreated", "21022", "4", "800", board, "1"}));
  const auto pages = Got(*carol, "cb WBoard.fnOnWBoardPageListReport 20207 ");
  ASSERT_GE(pages.size(), 5u);
  EXPECT_EQ(pages[3], board);
  EXPECT_NE(pages[4].find('1'), std::string::npos) << pages[4];
  ASSERT_TRUE(carol->WaitPrefix("cb WBoard.fnOnWBoardDataEnd 20216 \"" + board + "\""))
      << carol->Transcript();

  // Between the replay's begin and end: s2 alone.
  std::vector<std::string> replay;
  bool inside = false;
  for (const std::string& line : carol->Lines()) {
    if (line.rfind("cb WBoard.fnOnWBoardDataBegin 20215 ", 0) == 0) inside = true;
    if (line.rfind("cb WBoard.fnOnWBoardDataEnd 20216 ", 0) == 0) break;
    if (inside && line.rfind("cb WBoard.fnOnWBoardData", 0) == 0 && line.find(" 20215 ") == std::string::npos)
      replay.push_back(line);
  }
  ASSERT_EQ(replay.size(), 1u) << carol->Transcript();
  EXPECT_EQ(e2e::Fields(replay[0]), (std::vector<std::string>{"cb", "WBoard.fnOnWBoardDataAdded", "20201",
                                                              board, "1", "s2", "circle 5 5 3"}));
}

// A text document of three pages, each after an explicit break.
constexpr char kThreePages[] =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
    "<office:document xmlns:office=\"urn:oasis:names:tc:opendocument:xmlns:office:1.0\" "
    "xmlns:style=\"urn:oasis:names:tc:opendocument:xmlns:style:1.0\" "
    "xmlns:text=\"urn:oasis:names:tc:opendocument:xmlns:text:1.0\" "
    "xmlns:fo=\"urn:oasis:names:tc:opendocument:xmlns:xsl-fo-compatible:1.0\" office:version=\"1.2\" "
    "office:mimetype=\"application/vnd.oasis.opendocument.text\">"
    "<office:automatic-styles><style:style style:name=\"P1\" style:family=\"paragraph\">"
    "<style:paragraph-properties fo:break-before=\"page\"/></style:style></office:automatic-styles>"
    "<office:body><office:text><text:p>One</text:p><text:p text:style-name=\"P1\">Two</text:p>"
    "<text:p text:style-name=\"P1\">Three</text:p></office:text></office:body></office:document>\n";

std::string FileBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

class WhiteboardDocuments : public Whiteboard {
 protected:
  void SetUp() override {
    if (!standin::NginxProcess::Available()) GTEST_SKIP() << "nginx is not installed";
    std::string pattern = (std::filesystem::temp_directory_path() / "palvo-wbdocs-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    dir = pattern;
    std::filesystem::create_directory(dir / "store");
    Whiteboard::SetUp();
    nginx = std::make_unique<standin::NginxProcess>(
        standin::NginxProcess::Options{(dir / "store").string(), "", ""});
    ASSERT_TRUE(nginx->Ready()) << nginx->ErrorLog();
    ASSERT_TRUE(server
                    .Command({{"cmd", "set"},
                              {"role", "file"},
                              {"store_dir", (dir / "store").string()},
                              {"url_base", "http://127.0.0.1:" + std::to_string(nginx->Port())}})["ok"]
                    .Bool());
  }
  void TearDown() override {
    if (alice) Whiteboard::TearDown();
    nginx.reset();
    std::error_code ignored;
    if (!dir.empty()) std::filesystem::remove_all(dir, ignored);
  }
  // The board of the driver's n-th 21024 (from 0).
  static std::string SharedBoard(DriverProcess& d, int n) {
    const auto line = d.WaitNth("cb WBoard.OnWBoardDocShareCreated 21024 4 800 ", n);
    const std::vector<std::string> fields = line ? e2e::Fields(*line) : std::vector<std::string>{};
    return fields.size() > 5 ? fields[5] : std::string();
  }
  // The local picture of each page of the board, in page order, once all
  // have come.
  static std::vector<std::string> Pages(DriverProcess& d, const std::string& board, int count) {
    std::vector<std::string> paths(static_cast<std::size_t>(count));
    for (int page = 1; page <= count; ++page) {
      const auto line = d.WaitPrefix(
          "cb WBoard.fnOnWBoardPageBackground 20208 \"" + board + "\" " + std::to_string(page) + " ",
          std::chrono::seconds(120));
      if (!line) return {};
      const std::vector<std::string> fields = e2e::Fields(*line);
      if (fields.size() != 7u || fields[6] != "0") return {};
      paths[static_cast<std::size_t>(page - 1)] = fields[5];
    }
    return paths;
  }

  std::filesystem::path dir;
  std::unique_ptr<standin::NginxProcess> nginx;
};

TEST_F(WhiteboardDocuments, ASharedDocumentArrivesAsItsPagesAndIsSharedAgainFromThePersonalSpace) {
  const std::string document = (dir / "three.fodt").string();
  std::ofstream(document) << kThreePages;
  alice->Command("WBoardCreateDocShare 4 800 " + document + " true");
  const std::string board = SharedBoard(*alice, 0);
  ASSERT_FALSE(board.empty()) << alice->Transcript();
  ASSERT_EQ(SharedBoard(*bob, 0), board) << bob->Transcript();
  const std::vector<std::string> own = Pages(*alice, board, 3);
  ASSERT_EQ(own.size(), 3u) << alice->Transcript();
  const std::vector<std::string> got = Pages(*bob, board, 3);
  ASSERT_EQ(got.size(), 3u) << bob->Transcript();
  for (std::size_t i = 0; i < 3; ++i) {
    EXPECT_FALSE(FileBytes(own[i]).empty()) << own[i];
    EXPECT_EQ(FileBytes(got[i]), FileBytes(own[i])) << got[i] << " " << own[i];
  }
  ASSERT_TRUE(alice->WaitPrefix("cb WBoard.fnOnWBoardPrintEnd 20212 \"" + board + "\" 0"))
      << alice->Transcript();

  // Once every page is uploaded the document is in alice's personal space.
  std::smatch entry;
  std::string list;
  static const std::regex kFile("<file ([^>]*)/>");
  for (int n = 0; n < 50 && list.find("three.fodt") == std::string::npos; ++n) {
    alice->Command("WBoardEnumServerDocs");
    const auto answer = alice->WaitNth("cb WBoard.fnOnWBoardEnumServerDocs 20214 ", n);
    ASSERT_TRUE(answer) << alice->Transcript();
    list = *answer;
  }
  ASSERT_TRUE(std::regex_search(list, entry, kFile)) << list;
  const std::string file = entry[1];
  const auto attribute = [&](const std::string& name) {
    std::smatch value;
    const std::regex pattern(name + "=[\"']([^\"']*)[\"']");
    return std::regex_search(file, value, pattern) ? value[1].str() : std::string();
  };
  EXPECT_EQ(attribute("name"), "three.fodt");
  EXPECT_EQ(attribute("page"), "3");
  const std::string url = attribute("url");
  EXPECT_EQ(url.rfind(nginx->Url("/" + board + "/"), 0), 0u) << url;

  // Shared again: bob gets the stored pages, alice converts nothing.
  alice->Command("WBoardCreateFromServerDoc 4 800 " + attribute("id") + " three.fodt " + attribute("size") +
                 " 3 " + url);
  const std::string again = SharedBoard(*bob, 1);
  ASSERT_FALSE(again.empty()) << bob->Transcript();
  const std::vector<std::string> stored = Pages(*bob, again, 3);
  ASSERT_EQ(stored.size(), 3u) << bob->Transcript();
  for (std::size_t i = 0; i < 3; ++i) EXPECT_EQ(FileBytes(stored[i]), FileBytes(own[i])) << stored[i];
  EXPECT_EQ(Count(*alice, "cb WBoard.fnOnWBoardPrintBegin 20210 \"" + again + "\""), 0)
      << alice->Transcript();
}

}  // namespace
}  // namespace whiteboard
