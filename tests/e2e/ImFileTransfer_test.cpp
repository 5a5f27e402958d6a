// Online files end to end: alice offers bob files through the IM module's
// file strategy, bob accepts them, and the real file-transfer modules of two
// palvo-driver processes carry them, once through the stand-in's file relay
// and once peer-to-peer on loopback (addresses found by Duplet against a real
// STUN server). Every copy arrives with the sender's SHA-256, and each side's
// GUI sees the file begin first and end last. Peer-to-peer, each client's
// program folder gives its dials 20 s, four times the module's own wait (the
// "FileTrans/P2P" connectwait setting), so that a slow dial on a busy machine
// still wins, while a dial that cannot win (its address pair still held from
// the last file's link) falls back to the relay well within the patience.
#include <gtest/gtest.h>
#include <openssl/evp.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <optional>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include "DupletTestSupport.h"
#include "FakeBin.h"
#include "ImClientsFixture.h"
#include "StandinClient.h"

namespace imfiletransfertest {

namespace fs = std::filesystem;
using e2e::DriverProcess;
using standin::json::Array;
using standin::json::Object;

const std::string kAliceId = std::to_string(e2e::kAlice);
const std::string kBobId = std::to_string(e2e::kBob);
constexpr int kOnlineFile = 1;
constexpr int kStunMediaType = 12;
constexpr std::size_t kRelayBlock = 65507;
constexpr std::size_t kPeerBlock = 1048576;

std::string Sha256(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::array<unsigned char, EVP_MAX_MD_SIZE> digest{};
  unsigned int length = 0;
  if (!EVP_Digest(bytes.data(), bytes.size(), digest.data(), &length, EVP_sha256(), nullptr)) return "failed";
  static const char kHex[] = "0123456789abcdef";
  std::string hex;
  for (unsigned int i = 0; i < length; ++i) {
    hex += kHex[digest[i] >> 4];
    hex += kHex[digest[i] & 15];
  }
  return hex;
}

struct Route {
  const char* name;
  bool peerToPeer;
};
void PrintTo(const Route& r, std::ostream* os) { *os << r.name; }

// A file of the table: whole blocks of the route and bytes more.
struct Size {
  const char* name;
  std::size_t blocks;
  std::size_t extra;
};

class ImFileTransfer : public e2e::ImClients, public ::testing::WithParamInterface<Route> {
 protected:
  void SetUp() override {
    e2e::ImClients::SetUp();
    std::string pattern = (fs::temp_directory_path() / "palvo-files-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    dir = pattern;
    if (!GetParam().peerToPeer) return;
    // The media configuration of the stand-in's roles, with the STUN server
    // through which each client's file module finds the address it listens on.
    stun = std::make_unique<duplet::test::Coturn>();
    ASSERT_TRUE(stun->Ready());
    const std::pair<const char*, int> types[] = {
        {"db", 7}, {"imstatus", 8}, {"webmgr", 20}, {"media", 6}, {"file", 3}};
    Array config;
    for (const auto& [role, type] : types)
      config.push_back(Object{{"type", type}, {"port", server.Port(role)}});
    config.push_back(Object{{"type", kStunMediaType}, {"port", stun->Port()}});
    ASSERT_TRUE(
        server.Command({{"cmd", "set"}, {"role", "signalling"}, {"media_config", std::move(config)}})["ok"]
            .Bool());
  }
  void TearDown() override {
    std::error_code ignored;
    fs::remove_all(dir, ignored);
  }

  // A program folder whose file module gives a peer-to-peer dial 20 s.
  static std::unique_ptr<e2e::FakeBin> PatientBin(const std::string& name) {
    auto bin = std::make_unique<e2e::FakeBin>(name, std::vector<testrec::Fake>{});
    const fs::path cfg = bin->Dir() / "quarvplatform.cfg";
    std::stringstream whole;
    whole << std::ifstream(cfg).rdbuf();
    std::string text = whole.str();
    const std::size_t at = text.find("</FileTrans>");
    if (at == std::string::npos) return nullptr;
    text.insert(at, "  <P2P connectwait=\"20000\"/>\n  ");
    std::ofstream(cfg) << text;
    return bin;
  }

  void BothOnline() {
    if (GetParam().peerToPeer) {
      aliceBin = PatientBin("alice");
      bobBin = PatientBin("bob");
      ASSERT_TRUE(aliceBin && bobBin) << "the shipped configuration has no FileTrans section";
    }
    alice = Ready("alice", e2e::kAlice, aliceBin ? aliceBin->Dir() : fs::path());
    bob = Ready("bob", e2e::kBob, bobBin ? bobBin->Dir() : fs::path());
    ASSERT_TRUE(alice->WaitPrefix("cb Im.OnImUserStatusReport 20007 " + kBobId + " 1 1 "))
        << alice->Transcript();
  }

  // Alice offers the file at path under fileId; bob accepts it into save.
  void Offer(const std::string& fileId, const fs::path& path, const fs::path& save) {
    alice->Command("FileTransInviteImFile " + kBobId + " \"<file id='" + fileId + "' name='" + path.string() +
                   "'/>\" " + std::to_string(kOnlineFile));
    ASSERT_TRUE(
        bob->WaitPrefix("cb FileTrans.OnFileTransImFileInvite 21101 " + kAliceId + " \"" + fileId + "\""))
        << bob->Transcript();
    bob->Command("FileTransAcceptImFile " + fileId + " \"" + save.string() + "\"");
  }

  // The file events of one file on one side, as their message ids.
  static std::vector<std::string> FileEvents(DriverProcess& side, const std::string& fileId) {
    std::vector<std::string> ids;
    for (const std::string& line : side.Lines()) {
      const std::vector<std::string> fields = e2e::Fields(line);
      if (fields.size() >= 4 && fields[0] == "cb" && fields[1].rfind("FileTrans.OnFileTrans", 0) == 0 &&
          fields[3] == fileId)
        ids.push_back(fields[2]);
    }
    return ids;
  }

  fs::path dir;
  std::unique_ptr<duplet::test::Coturn> stun;
  std::unique_ptr<e2e::FakeBin> aliceBin;
  std::unique_ptr<e2e::FakeBin> bobBin;
  std::unique_ptr<DriverProcess> alice;
  std::unique_ptr<DriverProcess> bob;
};

TEST_P(ImFileTransfer, FilesOfEverySizeArriveWithTheSendersDigest) {
  const bool p2p = GetParam().peerToPeer;
  const std::size_t block = p2p ? kPeerBlock : kRelayBlock;
  ASSERT_NO_FATAL_FAILURE(BothOnline());

  const Size sizes[] = {{"one-byte", 0, 1},
                        {"one-relay-block", 0, kRelayBlock},
                        {"two-blocks", 2, 0},
                        {"ten-blocks-and-one", 10, 1}};
  for (const Size& size : sizes) {
    SCOPED_TRACE(size.name);
    const std::string fileId = std::string(GetParam().name) + "-" + size.name;
    const fs::path sent = dir / (fileId + ".bin");
    const fs::path received = dir / (fileId + "-received.bin");
    {
      std::ofstream out(sent, std::ios::binary);
      const std::size_t bytes = size.blocks * block + size.extra;
      for (std::size_t i = 0; i < bytes; ++i) out.put(static_cast<char>((i * 31 + i / 977) & 0xff));
    }
    ASSERT_NO_FATAL_FAILURE(Offer(fileId, sent, received));
    ASSERT_TRUE(alice->WaitPrefix("cb FileTrans.OnFileTransEnd 21106 \"" + fileId + "\""))
        << alice->Transcript();
    ASSERT_TRUE(bob->WaitPrefix("cb FileTrans.OnFileTransEnd 21106 \"" + fileId + "\"")) << bob->Transcript();
    EXPECT_EQ(Sha256(received), Sha256(sent));
    EXPECT_FALSE(fs::exists(received.string() + ".bk"));
    for (DriverProcess* side : {alice.get(), bob.get()}) {
      const std::vector<std::string> events = FileEvents(*side, fileId);
      ASSERT_FALSE(events.empty());
      EXPECT_EQ(events.front(), "21104") << side->Transcript();
      EXPECT_EQ(events.back(), "21106") << side->Transcript();
      EXPECT_EQ(std::count(events.begin(), events.end(), "21106"), 1);
      EXPECT_EQ(std::count(events.begin(), events.end(), "21108"), 0);
    }
  }

  // An empty file is refused by the sender's module (415) before it begins.
  const fs::path empty = dir / "empty.bin";
  std::ofstream(empty).close();
  ASSERT_NO_FATAL_FAILURE(Offer("empty", empty, dir / "empty-received.bin"));
  ASSERT_TRUE(alice->WaitPrefix("cb FileTrans.OnFileTransFailure 21108 \"empty\" 415 "))
      << alice->Transcript();
  EXPECT_EQ(bob->Find("cb FileTrans.OnFileTransBegin 21104 \"empty\""), -1) << bob->Transcript();

  // Through the relay every file's channel opens there. Peer-to-peer on
  // loopback the dials go through (whichever end the server told first, and
  // whichever end's dial won); a dial that fails at once (its address pair
  // still held from the last file's link) sends that file to the relay, as it
  // should, but not every file.
  const std::vector<standin::ConnectionInfo> relayed = server.Connections("file");
  if (p2p) {
    EXPECT_LT(relayed.size(), 2 * std::size(sizes)) << "every channel fell back to the relay";
  } else {
    EXPECT_GE(relayed.size(), 2 * std::size(sizes));
  }
  EXPECT_TRUE(bob->Quit());
  EXPECT_TRUE(alice->Quit());
}

INSTANTIATE_TEST_SUITE_P(Routes, ImFileTransfer,
                         ::testing::Values(Route{"relay", false}, Route{"peer", true}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace imfiletransfertest
