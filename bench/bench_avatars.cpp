// The avatars module's handling of one user list (179) with 20,000 users in
// 1,000 groups, as the IM module posts it at every login, beside a bare
// expat parse of the same document that visits every "user" element. Ours
// reads the document, walks its users, checks each custom avatar against
// the fetched list and looks it up in the cache; the file-transfer module's
// downloads (11110) go to a recording core. One user in twenty has a
// custom avatar. Two rows: the pictures cached by an earlier session (the
// usual login), and a first login that fetches every one of them. Rates
// are lists per second; the goal is at most twice the bare parse's time.

#include <expat.h>
#include <stdlib.h>

#include <atomic>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "Facetto.h"
#include "FakeCore.h"
#include "PairedBench.h"
#include "ProtoUtil.h"
#include "hubrix/MessageIds.h"
#include "util/ParamXml.h"

namespace {

namespace fs = std::filesystem;

constexpr std::int64_t kMe = 5000000101;
constexpr std::int64_t kFirstUser = 6000000000;
constexpr int kCustomEvery = 20;
constexpr double kGoal = 1 / 2.0;
// A first login also makes a cache folder and asks for a download per user
// with a custom avatar: at most four times the parse.
constexpr double kFirstLoginGoal = 1 / 4.0;

// Counts what the module sends and posts; answers the configuration query
// with the loopback address, the file server's.
class CountingCore : public fundara_test::FakeCore {
 public:
  explicit CountingCore(std::string workDir) : m_workDir(std::move(workDir)) {}
  std::string GetWorkDir() override { return m_workDir; }
  using FakeCore::Invoke;
  int Invoke(int msgId, const char* params) override {
    if (msgId == hubrix::msg::kFileTransDownloadFile) ++downloads;
    if (msgId != hubrix::msg::kGetProperty) return 0;
    palvo::ParamXmlResult list = palvo::ParseParamXml(params, false);
    constexpr char kLoopback[] = "127.0.0.1";
    if (list.ok() && list.args.size() == 3 && list.args[2].kind == hubrix::ItemKind::Bytes &&
        list.args[2].number > static_cast<std::int64_t>(sizeof kLoopback))
      std::memcpy(list.args[2].address, kLoopback, sizeof kLoopback);
    return 0;
  }
  void Dispatch(int, int, const char*, bool, int) override { ++posts; }

  std::atomic<long> downloads{0};
  std::atomic<long> posts{0};

 private:
  const std::string m_workDir;
};

// The IM module's list: groups of users, each as it writes a user.
std::string UserList(int groups, int perGroup) {
  std::string xml = "<xml>";
  std::int64_t id = kFirstUser;
  for (int g = 0; g < groups; ++g) {
    xml += "<group id='" + std::to_string(1000 + g) + "' name='Department " + std::to_string(g) + "'>";
    for (int u = 0; u < perGroup; ++u, ++id) {
      const std::string user = std::to_string(id);
      const bool custom = id % kCustomEvery == 0;
      xml += "<user account='user" + user + "' accounttype='1' authtype='1' id='" + user +
             "' nickname='User " + user + "' uetype='1' bsystemavatar='" + (custom ? "0" : "1") +
             "' avatarname='" + (custom ? "a" + user + ".png" : "Face" + std::to_string(id % 40) + ".png") +
             "' avatarlocation='" + (custom ? "http://127.0.0.1/AVATAR_" + user + ".png" : "") + "'/>";
    }
    xml += "</group>";
  }
  return xml + "</xml>";
}

void XMLCALL OnStart(void* data, const XML_Char* name, const XML_Char**) {
  if (std::strcmp(name, "user") == 0) ++*static_cast<long*>(data);
}

// Lists per second of the bare parse; negative when it misses a user.
double ParseExpat(const std::string& xml, long users, int lists) {
  bool wrong = false;
  const double seconds = palvo::bench::Seconds([&] {
    for (int i = 0; i < lists; ++i) {
      long seen = 0;
      XML_Parser parser = XML_ParserCreate("utf-8");
      XML_SetUserData(parser, &seen);
      XML_SetStartElementHandler(parser, &OnStart);
      if (XML_Parse(parser, xml.data(), static_cast<int>(xml.size()), XML_TRUE) != XML_STATUS_OK ||
          seen != users)
        wrong = true;
      XML_ParserFree(parser);
    }
  });
  return wrong ? -1 : lists / seconds;
}

class Module {
 public:
  explicit Module(const std::string& workDir) : m_core(workDir) {
    m_facetto.Initialize(&m_core);
    m_login = palvo::proto::MakeEnvelope(EMESSAGETYPE_LOGIN, BT_IM);
    m_login.set_eresult(QUARV_SUCCESS);
    m_login.mutable_mloginmsg()->set_eloginopertype(ELOGINOPERTYPE_LOGIN);
    m_login.mutable_mloginmsg()->mutable_muserbasemsg()->set_nuserid(kMe);
    m_facetto.OnRecvMessageLogin(&m_login);
  }
  ~Module() { m_facetto.Uninitialize(); }

  // Lists per second, each the first list of a new login; negative when
  // not every custom avatar was shown from the cache (cached) or fetched.
  double Handle(const std::string& xml, long custom, bool cached, int lists) {
    bool wrong = false;
    const double seconds = palvo::bench::Seconds([&] {
      for (int i = 0; i < lists; ++i) {
        m_facetto.OnRecvMessageLogin(&m_login);
        const long downloads = m_core.downloads;
        const long posts = m_core.posts;
        m_facetto.OnGetFriendAvatar(xml.c_str());
        if ((cached ? m_core.posts - posts : m_core.downloads - downloads) != custom) wrong = true;
        if ((cached ? m_core.downloads - downloads : m_core.posts - posts) != 0) wrong = true;
      }
    });
    return wrong ? -1 : lists / seconds;
  }
  // The cached picture of every custom avatar of the list, as an earlier
  // session's downloads left them.
  void CacheAll(int users) {
    for (std::int64_t id = kFirstUser; id < kFirstUser + users; ++id) {
      if (id % kCustomEvery != 0) continue;
      const std::string folder = m_facetto.CacheFolder(id);
      fs::create_directories(folder);
      std::ofstream(folder + "a" + std::to_string(id) + ".png") << "picture";
    }
  }
  void EmptyCache() {
    std::error_code ignored;
    fs::remove_all(m_core.GetWorkDir() + "Users", ignored);
  }

 private:
  CountingCore m_core;
  CFacetto m_facetto;
  QuarvMessage m_login;
};

}  // namespace

int main(int argc, char** argv) {
  const palvo::bench::Options options = palvo::bench::ParseOptions(argc, argv);
  palvo::bench::Table table(options);
  const int groups = static_cast<int>(palvo::bench::Count(options, 1000, 10));
  const int perGroup = 20;
  const int users = groups * perGroup;
  const long custom = users / kCustomEvery;
  const int lists = static_cast<int>(palvo::bench::Count(options, 5, 1));
  const std::string xml = UserList(groups, perGroup);

  std::string pattern = (fs::temp_directory_path() / "palvo-bench-avatars-XXXXXX").string();
  if (mkdtemp(pattern.data()) == nullptr) return 1;
  {
    Module module(pattern + "/");
    module.CacheAll(users);
    table.Compare(
        "avatars: 179, " + std::to_string(users) + " users, cached", "bare expat parse", "lists/s",
        [&] { return module.Handle(xml, custom, true, lists); },
        [&] { return ParseExpat(xml, users, lists); }, kGoal);
    // Every run fetches again: the cache is emptied before each list.
    table.Compare(
        "avatars: 179, " + std::to_string(users) + " users, first login", "bare expat parse", "lists/s",
        [&] {
          double rate = 0;
          for (int i = 0; i < lists; ++i) {
            module.EmptyCache();
            const double one = module.Handle(xml, custom, false, 1);
            if (one < 0) return one;
            rate += 1 / one;
          }
          return lists / rate;
        },
        [&] { return ParseExpat(xml, users, lists); }, kFirstLoginGoal);
  }
  std::error_code ignored;
  fs::remove_all(pattern, ignored);
  return table.Finish("bench_avatars");
}
