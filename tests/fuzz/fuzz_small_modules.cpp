// Fuzz target for what the vote, SMS and avatars modules read from outside:
// a vote channel message (Ballox), an SMS channel message (Textora), a
// database record of the DB relay (190, Textora) and a user document of
// the IM module's lists (179, Facetto). The first byte picks the reader;
// the rest is the input. Each input gets fresh modules, logged in, on a
// recording core whose work folder is one temporary folder of the process
// (emptied between inputs) and which answers the configuration query with
// the loopback address, so downloads are asked for but nothing reaches out.
//
// Besides "no crash, no leak", it checks that every message the modules
// send or post is a parameter list that parses, and that nothing is made
// outside the avatar cache folders nor anything removed there: a file kept
// beside the cache and another user's folder stay.

#include <stdlib.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

#include "Ballox.h"
#include "Facetto.h"
#include "FakeCore.h"
#include "FuzzCheck.h"
#include "FuzzLog.h"
#include "ProtoUtil.h"
#include "Textora.h"
#include "hubrix/MessageIds.h"
#include "util/ParamXml.h"

namespace {

namespace fs = std::filesystem;
using palvo::fuzz::Check;

constexpr std::int64_t kMe = 5000000101;

// The work folder of every input, made once.
const std::string& WorkDir() {
  static const std::string dir = [] {
    std::string pattern = (fs::temp_directory_path() / "palvo-fuzz-small-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) palvo::fuzz::Fail("no temporary folder");
    return pattern + "/";
  }();
  return dir;
}

// Records what the modules send and post; answers the configuration query.
class RecordingCore : public fundara_test::FakeCore {
 public:
  std::string GetWorkDir() override { return WorkDir(); }
  using FakeCore::Invoke;
  int Invoke(int msgId, const char* params) override {
    FakeCore::Invoke(msgId, params);
    if (msgId != hubrix::msg::kGetProperty) return 0;
    palvo::ParamXmlResult list = palvo::ParseParamXml(params, false);
    if (!list.ok() || list.args.size() != 3 || list.args[2].kind != hubrix::ItemKind::Bytes) return 0;
    constexpr char kLoopback[] = "127.0.0.1";
    if (list.args[2].number > static_cast<std::int64_t>(sizeof kLoopback))
      std::memcpy(list.args[2].address, kLoopback, sizeof kLoopback);
    return 0;
  }
};

QuarvMessage Login() {
  QuarvMessage login = palvo::proto::MakeEnvelope(EMESSAGETYPE_LOGIN, BT_IM);
  login.set_eresult(QUARV_SUCCESS);
  login.mutable_mloginmsg()->set_eloginopertype(ELOGINOPERTYPE_LOGIN);
  login.mutable_mloginmsg()->mutable_muserbasemsg()->set_nuserid(kMe);
  return login;
}

// The cache root, a file beside it and another user's folder.
const std::string& CacheRoot() {
  static const std::string root = WorkDir() + "Users/" + std::to_string(kMe) + "/avatars/";
  return root;
}
const std::string& Beside() {
  static const std::string path = WorkDir() + "Users/" + std::to_string(kMe) + "/keep.txt";
  return path;
}
const std::string& OtherUser() {
  static const std::string path = WorkDir() + "Users/5000000102/avatars/1/a.png";
  return path;
}

void Prepare() {
  std::error_code ignored;
  fs::remove_all(WorkDir() + "Users", ignored);
  fs::create_directories(CacheRoot(), ignored);
  fs::create_directories(fs::path(OtherUser()).parent_path(), ignored);
  std::ofstream(Beside()) << "keep";
  std::ofstream(OtherUser()) << "keep";
}

void CheckFolders() {
  Check(fs::exists(Beside()) && fs::exists(OtherUser()), "a file outside the cache folders was removed");
  const std::string own = "Users/" + std::to_string(kMe);
  std::error_code error;
  for (const auto& entry : fs::recursive_directory_iterator(WorkDir(), error)) {
    const std::string made = fs::relative(entry.path(), WorkDir()).string();
    const bool allowed = made == "Users" || made == own || made == own + "/keep.txt" ||
                         made.rfind(own + "/avatars", 0) == 0 || made.rfind("Users/5000000102", 0) == 0;
    Check(allowed, "something was made outside the avatar cache folders");
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const bool quiet = palvo::fuzz::QuietLog();
  (void)quiet;
  if (size == 0) return 0;
  Prepare();
  const std::string_view rest(reinterpret_cast<const char*>(data) + 1, size - 1);
  const QuarvMessage login = Login();
  RecordingCore core;
  {
    CBallox ballox;
    CTextora textora;
    CFacetto facetto;
    ballox.Initialize(&core);
    textora.Initialize(&core);
    facetto.Initialize(&core);
    for (CGlobalController* module :
         {static_cast<CGlobalController*>(&ballox), static_cast<CGlobalController*>(&textora),
          static_cast<CGlobalController*>(&facetto)})
      module->OnRecvMessageLogin(&login);
    const int length = static_cast<int>(rest.size());
    switch (data[0] % 4) {
      case 0:
        ballox.vOnRecvNetData(nullptr, rest.data(), length);
        break;
      case 1:
        textora.vOnRecvNetData(nullptr, rest.data(), length);
        break;
      case 2:
        textora.OnRecvDBMediaMsg(hubrix::Bytes{reinterpret_cast<const std::uint8_t*>(rest.data()), length});
        break;
      default:
        facetto.OnGetFriendAvatar(std::string(rest).c_str());
        break;
    }
    facetto.Uninitialize();
    textora.Uninitialize();
    ballox.Uninitialize();
  }
  for (const fundara_test::FakeCore::Message& message : core.Messages())
    Check(palvo::ParseParamXml(message.params.c_str(), false).ok(), "a message sent does not parse");
  CheckFolders();
  return 0;
}
