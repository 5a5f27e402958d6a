/*
 * Drives CMoterra through its entry points and reads the outcome from two recorders: m_core holds
 * the calls the module made, m_journal what its strategies were told. SetUp logs in and then
 * forgets those calls, so a test starts with an empty core record, and Current does the same after
 * seating a conference. Channel and Database serialize a message and feed it in; Events and
 * Records turn the recorded calls into values a test can compare.
 */
#pragma once

// A logged-in conference module with recording strategies on a recording
// core whose IM module reports the users of Online() as online (104); the
// test's thread stands for pool 0. Helpers build what the channel and the
// database bring.

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "BytesCore.h"
#include "ConfUserDomainCache.h"
#include "Moterra.h"
#include "ProtoUtil.h"
#include "RecordingStrategy.h"
#include "util/ContacterStatusMap.h"

namespace moterra::test {

inline constexpr std::int32_t kConfServer = 3;

class StatusCore : public BytesCore {
 public:
  // Answers in place: the params text carries the address of the caller's own map, so the write
  // reaches the caller directly. With online = {77}, a map asking for 77 and 78 gets true and
  // false; users the caller did not ask for are not added.
  int Invoke(int msgId, const char* params) override {
    if (msgId == hubrix::msg::kGetContacterStatusMap) {
      palvo::ParamXmlResult list = palvo::ParseParamXml(params, false);
      if (!list.args.items().empty()) {
        auto* users =
            static_cast<palvo::ContacterStatusMap*>(const_cast<void*>(list.args.items()[0].address));
        for (auto& [user, entry] : *users) entry.first = online.count(user) > 0;
      }
    }
    return BytesCore::Invoke(msgId, params);
  }
  std::set<std::int64_t> online;
};

// A null nickname leaves the field unset, which differs from setting an empty one.
inline MUserBaseMessage User(std::int64_t id, const char* nickname = nullptr) {
  MUserBaseMessage user;
  user.set_nuserid(id);
  if (nickname) user.set_snickname(nickname);
  return user;
}

// The chair is also the creator, but only the creator carries a nickname.
inline MConfDescMessage Desc(std::int64_t id, std::int64_t chair = kOwn) {
  MConfDescMessage desc;
  desc.set_ngroupid(id);
  desc.set_nserverid(kConfServer);
  desc.set_ssubject("Plan");
  desc.set_nstarttime(1767600000);
  *desc.mutable_mchairuserbasemsg() = User(chair);
  *desc.mutable_ncreateuserbasemsg() = User(chair, "Bo");
  return desc;
}

// A member notice of the channel for conference id.
inline MConfTransMessage Member(std::int64_t id, ECONFOPERTYPE operation, std::int64_t source = 0) {
  MConfTransMessage message;
  message.set_econftype(CONFMSGTYPE_MEMBER);
  message.set_ngroupid(id);
  MConfMemberMessage* member = message.mutable_mconfmembermsg();
  member->set_econfopertype(operation);
  // Source 0 leaves the acting user out of the notice altogether.
  if (source != 0) *member->mutable_msrcmeetusermsg()->mutable_muserbasemsg() = User(source);
  member->mutable_mconfdescmsg()->set_ngroupid(id);
  return message;
}

// Built from the string's own pointer and length, so the string has to stay alive while the result
// is used; Channel and Database keep it in a local.
inline hubrix::Bytes AsBytes(const std::string& bytes) {
  return hubrix::Bytes{reinterpret_cast<const std::uint8_t*>(bytes.data()),
                       static_cast<std::int32_t>(bytes.size())};
}

class LoggedInModule : public ::testing::Test {
 protected:
  void SetUp() override {
    // The cache is reached through a static accessor and outlives a test, so it is emptied before
    // and after each one.
    ConfUserDomainCache::Module().ClearConfUserDomain();
    m_module.SetStrategyFactory(RecordingFactory(m_journal));
    ASSERT_TRUE(m_module.Initialize(&m_core));
    const QuarvMessage login = LoginAnswer();
    m_module.OnRecvMessageLogin(&login);
    m_core.Forget();
  }
  void TearDown() override {
    m_module.Uninitialize();
    ConfUserDomainCache::Module().ClearConfUserDomain();
  }

  void Current(std::int64_t id, EUSERROLE role = UR_CHAIRMAN, std::int64_t chair = kOwn) {
    m_module.SetCurrentConfForTest(Desc(id, chair), role);
    m_journal.Take();
    m_core.Forget();
  }
  void Channel(const MConfTransMessage& message) {
    const std::string bytes = palvo::proto::SerializePartial(message);
    EXPECT_EQ(m_module.OnRecvConfMediaMsg(AsBytes(bytes)), 0);
  }
  void Database(const MDBMediaMessage& message) {
    const std::string bytes = palvo::proto::SerializePartial(message);
    EXPECT_EQ(m_module.OnConfDBMediaMsg(AsBytes(bytes)), 0);
  }
  // "<id> <item> <item> ..." of the calls of these ids, bytes items left out.
  std::vector<std::string> Events(std::initializer_list<int> ids) {
    std::vector<std::string> out;
    for (const BytesCore::Call& call : m_core.CallsOf(ids)) {
      std::string line = std::to_string(call.msgId);
      for (const std::string& item : call.items) line += " " + item;
      out.push_back(line);
    }
    return out;
  }
  // The database messages posted (189).
  std::vector<MDBMediaMessage> Records() {
    std::vector<MDBMediaMessage> out;
    for (const BytesCore::Call& call : m_core.CallsOf({hubrix::msg::kSendDBMediaMsg})) {
      out.emplace_back();
      // EXPECT rather than ASSERT, because ASSERT needs a void function. An entry that fails to
      // parse stays in the list, so positions still match the calls.
      EXPECT_TRUE(palvo::proto::Parse(call.items.at(0), out.back()));
    }
    return out;
  }

  // Declared before the module, so both recorders are destroyed after it.
  StatusCore m_core;
  StrategyJournal m_journal;
  CMoterra m_module;
};

}  // namespace moterra::test
