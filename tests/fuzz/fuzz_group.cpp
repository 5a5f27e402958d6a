// Fuzz target for what the group module reads from outside: the database
// service's answers (190), the group records that peers forward through the
// IM module (109), the signalling server's group envelopes (102) and the
// records of a group channel. The first byte picks the reader; the rest is
// one serialised message, or for reader 5 a database answer (its length in
// one byte, then its bytes) read by the crowd object before a record of its
// channel. Each input gets a fresh bus with the module logged in as kMe and
// no media configuration, so nothing reaches out.
//
// Besides "no crash, no leak", it checks that a peer record addressed to
// someone else, a channel record about a group whose channel this is not,
// and a member's removal by someone who is neither the group's creator as
// the object knows it nor the removed user, change nothing; and that every
// record the module sends out parses.

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "BusTap.h"
#include "Clanvo.h"
#include "CrowdGroupOper.h"
#include "DissGroupOper.h"
#include "FuzzCheck.h"
#include "FuzzLog.h"
#include "HubrixImpl.h"
#include "PoolDrain.h"
#include "ProtoUtil.h"
#include "hubrix/MessageIds.h"
#include "util/ParamXml.h"
#include "util/Utility.h"

namespace {

using palvo::fuzz::Check;

constexpr std::int64_t kMe = 5000000101;
constexpr char kChannelGroup[] = "600";

// Everything the module posts or sends on, but the configuration query.
constexpr char kTapped[] =
    "SendDBMediaMsg=b;SendQuarvMessage=q;SendIMMediaData=b;CreateIMChannel=l;CreateChatChannel=ssi;"
    "CloseChatChannel=s;FileTransCloseRecvFile=s;OnGroupUserAdded=ils;OnGroupUserDeleted=ill;OnGroupMeKicked="
    "ill;"
    "OnGroupCreateResult=ilsi;OnGroupAdded=ills;OnGroupDestroyed=ili;OnGroupBaseInfoReport=ils;"
    "OnGroupUserListReport=ils;OnGroupUserInvite=isss;OnGroupInviteAccepted=ill;OnGroupInviteRefused=ills;"
    "OnGroupJoinFailure=ili;OnGroupApplyJoin=ilss;OnGroupApplyAccepted=is;OnGroupApplyRefused=iss;"
    "OnGroupSearchResult=is;OnGroupFileAdded=ils;OnGroupFileDeleted=ils;OnGroupFilesEnumResult=ils";

// A group object with one channel (kChannelGroup) on a connection that
// never opens: what it would send is refused, what it receives is read.
template <class Oper>
class WithChannel : public Oper {
 public:
  using Oper::Oper;
  ~WithChannel() override { this->Shutdown(); }
  void Feed(std::string_view bytes) {
    {
      CMutexProxy hold(this->m_MediaProxyMutex);
      m_proxy = this->FindProxyOfMediaID(kChannelGroup);
      if (m_proxy == nullptr) {
        m_proxy = new CMediaProxy(this, false);
        this->AddMediaProxy(kChannelGroup, m_proxy);
        m_proxy->CloseConnect();
        m_proxy->ReleaseUnstarted();
      }
    }
    this->vOnRecvNetData(m_proxy, bytes.data(), static_cast<int>(bytes.size()));
  }

 private:
  CMediaProxy* m_proxy = nullptr;
};

class Client {
 public:
  Client() {
    m_bus.CreateThreadPool(hubrix::pool::kCore, 1);
    m_tap = std::make_unique<testrec::BusTap>(m_bus, kTapped);
    m_clanvo.Initialize(&m_bus);
    m_crowd = std::make_unique<WithChannel<CCrowdGroupOper>>(&m_bus);
    m_discussion = std::make_unique<WithChannel<CDissGroupOper>>(&m_bus);
    QuarvMessage login = palvo::proto::MakeEnvelope(EMESSAGETYPE_LOGIN, BT_IM);
    login.set_eresult(QUARV_SUCCESS);
    login.mutable_mloginmsg()->set_eloginopertype(ELOGINOPERTYPE_LOGIN);
    login.mutable_mloginmsg()->mutable_muserbasemsg()->set_nuserid(kMe);
    const std::string bytes = login.SerializeAsString();
    ParamXml list;
    list.AddQuarvMessage(bytes.data(), static_cast<int>(bytes.size()));
    m_bus.Post(hubrix::msg::kRecvQuarvMessage, list.ToString(), false, 0);
    Settle();
    m_tap->Clear();
  }
  ~Client() {
    m_discussion.reset();
    m_crowd.reset();
    m_clanvo.Uninitialize();
    m_tap.reset();
    m_bus.Uninit();
  }
  void Settle() {
    testbus::Drain(m_bus, hubrix::pool::kCore);
    testbus::Drain(m_bus, hubrix::pool::kCore);
  }

  void Run(std::uint8_t reader, std::string_view rest) {
    switch (reader % 6) {
      case 0: {
        ParamXml list;
        list.AddBytes(rest.data(), static_cast<int>(rest.size()));
        m_bus.Invoke(hubrix::msg::kRecvDBMediaMsg, list.ToString());
        break;
      }
      case 1: {
        m_clanvo.OnRecvIMStatusMessage(hubrix::Bytes{reinterpret_cast<const std::uint8_t*>(rest.data()),
                                                     static_cast<std::int32_t>(rest.size())});
        MIMTransMessage peer;
        if (palvo::proto::Parse(rest, peer) && peer.ndstuserid() != kMe) {
          Settle();
          Check(m_tap->Lines().empty(), "a peer record for someone else was acted on");
        }
        break;
      }
      case 2: {
        QuarvMessage envelope;
        if (palvo::proto::Parse(rest, envelope)) m_clanvo.OnRecvMessage(&envelope);
        break;
      }
      default: {
        CBaseGroupOper* oper =
            reader % 6 == 4 ? static_cast<CBaseGroupOper*>(m_discussion.get()) : m_crowd.get();
        if (reader % 6 == 5 && !rest.empty()) {
          const std::size_t length = std::min<std::size_t>(rest[0] & 0xff, rest.size() - 1);
          MDBMediaMessage answer;
          if (palvo::proto::Parse(rest.substr(1, length), answer)) m_crowd->OnDBAnswer(answer);
          rest.remove_prefix(1 + length);
          Settle();
          m_tap->Clear();
        }
        if (oper == m_crowd.get())
          m_crowd->Feed(rest);
        else
          m_discussion->Feed(rest);
        MGroupTransMessage record;
        if (!palvo::proto::Parse(rest, record)) break;
        if (record.smediaid() != kChannelGroup) {
          Settle();
          Check(m_tap->Lines().empty(), "a record about another group was acted on");
        }
        const MMemberDelMessage& del = record.mmembermsg().mmemberdelmsg();
        if (record.egrouptranstype() == EGROUPTRANSOPERTYPE_MEMBER &&
            record.mmembermsg().ememberopertype() == EMEMBEROPERTYPE_DEL &&
            del.nsrcuserid() != del.ndstuserid() &&
            del.nsrcuserid() != oper->CreatorOf(StringToInt64(kChannelGroup))) {
          Settle();
          for (const testrec::Line& line : m_tap->Lines())
            Check(line.id != hubrix::msg::kOnGroupUserDeleted && line.id != hubrix::msg::kOnGroupMeKicked,
                  "a removal by someone who may not remove was acted on");
        }
        break;
      }
    }
    Settle();
    for (const testrec::Line& line : m_tap->Lines()) {
      Check(!line.Has("(damaged)"), "an envelope to the server does not parse");
      if (line.id == hubrix::msg::kSendDBMediaMsg) {
        MDBMediaMessage record;
        Check(static_cast<bool>(palvo::proto::Parse(line.Str(0), record)),
              "a database record sent does not parse");
      }
    }
  }

 private:
  // Declared first, gone last: everything below is registered on it.
  hubrix::HubrixImpl m_bus;
  std::unique_ptr<testrec::BusTap> m_tap;
  CClanvo m_clanvo;
  std::unique_ptr<WithChannel<CCrowdGroupOper>> m_crowd;
  std::unique_ptr<WithChannel<CDissGroupOper>> m_discussion;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const bool quiet = palvo::fuzz::QuietLog();
  (void)quiet;
  if (size == 0) return 0;
  Client client;
  client.Run(data[0], std::string_view(reinterpret_cast<const char*>(data) + 1, size - 1));
  return 0;
}
