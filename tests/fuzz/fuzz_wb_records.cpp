// Fuzz target for what the whiteboard module (modules/Skribo) reads from the
// whiteboard server: any bytes as a row of received records, into a
// logged-in module on a recording core with two whiteboards open.
//
// Besides "no crash, no leak", it checks the receive rules: a record that
// does not parse gives nothing, not even an acknowledgement; one that
// parses is acknowledged (188) before anything else; an event of a data
// record never carries more bytes than the record holds; and only the open
// whiteboards report pages, page pictures and data. A record that names a
// file is followed by the file-transfer module's end (odd nCurrentPage) or
// failure (even) of that file id, so that its download names, the queue
// and the transfer reports are read too; downloads go to a folder of the
// run's own, and nothing is fetched. Each record is also read as a DB
// relay's answer (190), which gives the personal-space list or nothing.

#include <cstdint>
#include <cstdlib>
#include <regex>
#include <set>
#include <string>
#include <string_view>

#include "FakeCore.h"
#include "FuzzCheck.h"
#include "FuzzLog.h"
#include "LoadedBus.h"
#include "ProtoUtil.h"
#include "Skribo.h"
#include "WbRecordSeeds.h"
#include "hubrix/MessageIds.h"
#include "mediamessage.pb.h"
#include "util/Utility.h"

namespace {

using palvo::fuzz::Check;
namespace msg = hubrix::msg;

// Takes what the whiteboards send and drops it.
class QuietProxy : public CMediaProxy {
 public:
  explicit QuietProxy(CMediaController* controller) : CMediaProxy(controller, false) {}
  void vSendData(const char*, int) override {}
};

bool NeedsBoard(int id) {
  return id == msg::kOnWBoardDataAdded || id == msg::kOnWBoardDataAppend || id == msg::kOnWBoardDataChanged ||
         id == msg::kOnWBoardDataDeleted || id == msg::kOnWBoardPageAdded || id == msg::kOnWBoardPageActive ||
         id == msg::kOnWBoardPageListReport || id == msg::kOnWBoardPageBackground ||
         id == msg::kOnWBoardDynPPTInfoReport;
}

// The run's document folders, made once and removed at its end.
struct DocFolder {
  DocFolder() {
    if (mkdtemp(path.data()) == nullptr) std::abort();
    path += "/";
  }
  ~DocFolder() { DeleteDirectoryTree(path); }
  std::string path = "/tmp/fuzz-wb-XXXXXX";
};

const std::string& DocRoot() {
  static const DocFolder folder;
  return folder.path;
}

class Client {
 public:
  Client() {
    m_skribo.Initialize(&m_core);
    const QuarvMessage login = testbus::SuccessfulLogin(5000000101);
    m_skribo.OnRecvMessageLogin(&login);
    m_proxy = new QuietProxy(&m_skribo);
    for (const char* board : wbseeds::kBoards) {
      m_skribo.AddWhiteBoardObj(skribo::kBlankWhiteBoard, board, board == wbseeds::kBoards[0],
                                DocRoot() + board + "/");
      m_skribo.OnOpenOK(board, m_proxy);
    }
  }
  ~Client() {
    m_skribo.Uninitialize();
    m_proxy->ReleaseUnstarted();
  }

  void Run(const std::string& bytes) {
    RunAsDbAnswer(bytes);
    const std::size_t before = m_core.Messages().size();
    m_skribo.vOnRecvNetData(m_proxy, bytes.data(), static_cast<int>(bytes.size()));
    const auto messages = m_core.Messages();
    MWhiteBoardMessage record;
    if (!palvo::proto::Parse(bytes, record)) {
      Check(messages.size() == before, "a record that does not parse gave a message");
      return;
    }
    Check(messages.size() > before && messages[before].msgId == msg::kHeartBeatRecv,
          "a record was not acknowledged first");
    const bool open = m_open.count(record.smediaid()) > 0;
    static const std::regex length("<bytes length='(\\d+)'");
    for (std::size_t i = before + 1; i < messages.size(); ++i) {
      const int id = messages[i].msgId;
      Check(!record.has_bheartbeat(), "a heartbeat was dispatched");
      Check(!NeedsBoard(id) || open, "a whiteboard that is not open reported");
      std::smatch found;
      if (std::regex_search(messages[i].params, found, length))
        Check(std::stoull(found[1].str()) <= record.sdata().size(),
              "an event carried more bytes than the record");
    }
    if (!record.has_mdocfiledescmsg()) return;
    const MFileDescMessage& desc = record.mdocfiledescmsg();
    const std::size_t reported = m_core.Messages().size();
    if (record.ncurrentpage() % 2 != 0) {
      const std::string path = DocRoot() + "ended.jpg";
      m_skribo.EndTransFile(desc.sfileid().c_str(), path.c_str(), 1, 2, desc.sdownurl().c_str(), 0, nullptr);
    } else {
      m_skribo.OnTransFail(desc.sfileid().c_str(), 404, 2);
    }
    Check(skribo::ParseFileID(desc.sfileid()).has_value() || m_core.Messages().size() == reported,
          "another module's transfer was taken");
  }

  // The same bytes as a DB relay's answer (190): only a personal-space list
  // answer reaches the GUI, as one 20214.
  void RunAsDbAnswer(const std::string& bytes) {
    const std::size_t before = m_core.Messages().size();
    m_skribo.OnRecvDBMediaMsg(hubrix::Bytes{reinterpret_cast<const std::uint8_t*>(bytes.data()),
                                            static_cast<std::int32_t>(bytes.size())});
    const auto messages = m_core.Messages();
    MDBMediaMessage answer;
    const bool list =
        palvo::proto::Parse(bytes, answer) && answer.edbmessagetype() == EDBMSGTYPE_PERSONALSPACEDOC &&
        answer.has_mpersonalspacedocmsg() && answer.mpersonalspacedocmsg().emgropertype() == EMGROPERTYPE_GET;
    Check(messages.size() == before + (list ? 1 : 0), "a DB answer gave other than one list or nothing");
    if (list)
      Check(messages[before].msgId == msg::kOnWBoardEnumServerDocs, "a list answer gave another event");
  }

 private:
  fundara_test::FakeCore m_core;
  CSkribo m_skribo;
  QuietProxy* m_proxy = nullptr;
  const std::set<std::string> m_open{std::begin(wbseeds::kBoards), std::end(wbseeds::kBoards)};
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const bool quiet = palvo::fuzz::QuietLog();
  (void)quiet;
  Client client;
  for (const std::string& record : wbseeds::SplitRecords(data, size)) client.Run(record);
  return 0;
}
