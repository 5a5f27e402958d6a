#pragma once

// The module's tests on a recording core: what the module posts and sends
// is kept in order, with a copy of every "bytes" item (the sender frees its
// buffers once the call returns) and the decoded envelopes, database
// messages and GUI events; the work directory is the test's own. The login
// answer of the module's own user.

#include <mutex>
#include <string>
#include <vector>

#include "FakeCore.h"
#include "ProtoUtil.h"
#include "hubrix/MessageIds.h"
#include "mediamessage.pb.h"
#include "message.pb.h"
#include "util/ParamXml.h"

namespace moterra::test {

inline constexpr std::int64_t kOwn = 9;
inline constexpr std::int32_t kServer = 7;

class BytesCore : public fundara_test::FakeCore {
 public:
  // One call of the module's, with its items as text: a string as it is, a
  // number in decimal, a bytes item as its bytes.
  struct Call {
    int msgId;
    bool posted;
    std::vector<std::string> items;
  };

  std::string GetWorkDir() override { return workDir; }
  int Invoke(int msgId, const char* params) override {
    Keep(msgId, false, params);
    return FakeCore::Invoke(msgId, params);
  }
  void Dispatch(int msgId, int filter, const char* params, bool forcePool, int poolIndex) override {
    Keep(msgId, true, params);
    FakeCore::Dispatch(msgId, filter, params, forcePool, poolIndex);
  }

  std::vector<Call> Calls() {
    std::lock_guard<std::mutex> lock(m_callsMutex);
    return m_calls;
  }
  // The calls of these ids, in order.
  std::vector<Call> CallsOf(std::initializer_list<int> ids) {
    std::vector<Call> out;
    for (Call& call : Calls())
      for (int id : ids)
        if (call.msgId == id) out.push_back(call);
    return out;
  }
  // The envelopes posted for the server (101).
  std::vector<QuarvMessage> Envelopes() {
    std::vector<QuarvMessage> envelopes;
    for (const Call& call : CallsOf({hubrix::msg::kSendQuarvMessage})) {
      envelopes.emplace_back();
      EXPECT_TRUE(palvo::proto::Parse(call.items.at(0), envelopes.back()));
    }
    return envelopes;
  }
  std::size_t Count(int msgId) {
    std::size_t n = 0;
    for (const Call& call : Calls()) n += call.posted && call.msgId == msgId;
    return n;
  }
  void Forget() {
    std::lock_guard<std::mutex> lock(m_callsMutex);
    m_calls.clear();
  }

  std::string workDir;

 private:
  void Keep(int msgId, bool posted, const char* params) {
    palvo::ParamXmlResult list = palvo::ParseParamXml(params, false);
    Call call{msgId, posted, {}};
    for (const hubrix::Arg& arg : list.args.items()) {
      switch (arg.kind) {
        case hubrix::ItemKind::Bytes:
          call.items.emplace_back(static_cast<const char*>(arg.address),
                                  static_cast<std::size_t>(arg.number));
          break;
        case hubrix::ItemKind::String:
          call.items.emplace_back(arg.text ? arg.text : "");
          break;
        default:
          call.items.push_back(std::to_string(arg.number));
          break;
      }
    }
    std::lock_guard<std::mutex> lock(m_callsMutex);
    m_calls.push_back(std::move(call));
  }

  std::mutex m_callsMutex;
  std::vector<Call> m_calls;
};

inline QuarvMessage LoginAnswer() {
  QuarvMessage login = palvo::proto::MakeEnvelope(EMESSAGETYPE_LOGIN, BT_IM);
  login.set_eresult(QUARV_SUCCESS);
  login.mutable_mloginmsg()->set_eloginopertype(ELOGINOPERTYPE_LOGIN);
  MUserBaseMessage* user = login.mutable_mloginmsg()->mutable_muserbasemsg();
  user->set_nuserid(kOwn);
  user->set_nserverid(kServer);
  user->set_euetype(EUETYPE_PC);
  user->set_eaccounttype(EACCOUNTTYPE_REGISTER);
  user->set_saccount("bo");
  return login;
}

}  // namespace moterra::test
