#pragma once

// An ImUser that a test can put in the logged-in state without a server, and
// the pieces the IM tests on the real in-process bus share: the fixtures, a
// log of what the receivers saw, and builders of the records they feed in.

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "HubrixImpl.h"
#include "ImUser.h"
#include "UserCmdSerializer.h"
#include "hubrix/MessageIds.h"
#include "util/ParamXml.h"
#include "xml/Element.h"

class TestImUser : public ImUser {
 public:
  void LogInAs(std::int64_t userId) {
    std::lock_guard<std::mutex> lock(m_dataMutex);
    m_nUserID = userId;
    m_nServerID = 7;
    m_eUEType = 1;
    m_bLoggedIn = true;
  }
};

namespace imtest {

inline constexpr std::int64_t kOwnId = 5000000001;

inline std::string Text(hubrix::Bytes bytes) {
  return std::string(reinterpret_cast<const char*>(bytes.data), static_cast<std::size_t>(bytes.size));
}

// What the test's receivers saw, in arrival order; Add from any pool.
template <typename Event>
class EventLog {
 public:
  void Add(Event event) {
    {
      std::lock_guard<std::mutex> lock(m_mutex);
      m_seen.push_back(std::move(event));
    }
    m_changed.notify_all();
  }
  // Waits until n events arrived (n 0: a short while), then a little for
  // any that should not; takes them.
  std::vector<Event> Wait(std::size_t n) {
    std::unique_lock<std::mutex> lock(m_mutex);
    if (n > 0) m_changed.wait_for(lock, std::chrono::seconds(10), [&] { return m_seen.size() >= n; });
    lock.unlock();
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    lock.lock();
    return std::exchange(m_seen, {});
  }

 private:
  std::mutex m_mutex;
  std::condition_variable m_changed;
  std::vector<Event> m_seen;
};

// A bus with the core pool and the GUI pool, one worker each, so the GUI's
// receivers see events in posting order.
class BusTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(m_bus.CreateThreadPool(hubrix::pool::kCore, 1));
    ASSERT_TRUE(m_bus.CreateThreadPool(hubrix::pool::kGui, 1));
  }
  void TearDown() override { m_bus.Uninit(); }

  hubrix::HubrixImpl m_bus;
};

// BusTest with an ImUser logged in as kOwnId; the test's receivers are
// registered (RegisterReceivers) before ImUser registers its own.
class ImUserTest : public BusTest {
 protected:
  void SetUp() override {
    BusTest::SetUp();
    if (HasFatalFailure()) return;
    RegisterReceivers();
    if (HasFatalFailure()) return;
    ASSERT_TRUE(m_user.Initialize(&m_bus));
    m_user.LogInAs(kOwnId);
  }
  void TearDown() override {
    m_user.Uninitialize();
    BusTest::TearDown();
  }
  virtual void RegisterReceivers() {}

  // As the DB channel delivers an answer: invoked on the caller's thread.
  void DeliverDB(const std::string& bytes) {
    ParamXml list;
    list.AddBytes(bytes.data(), static_cast<int>(bytes.size()));
    m_bus.Invoke(hubrix::msg::kRecvDBMediaMsg, list.ToString());
  }
  void DeliverDB(const MDBMediaMessage& answer) { DeliverDB(answer.SerializePartialAsString()); }

  TestImUser m_user;
};

inline MUserBaseMessage User(std::int64_t id, const std::string& nick,
                             std::optional<EAUTHTYPE> auth = std::nullopt) {
  MUserBaseMessage user;
  user.set_nuserid(id);
  user.set_snickname(nick);
  if (auth) user.set_eauthtype(*auth);
  return user;
}

inline MGroupMessage Group(std::int64_t id, const std::string& name, std::vector<MGroupMessage> subs = {}) {
  MGroupMessage group;
  group.mutable_mgroupbasemsg()->set_ngroupid(id);
  group.mutable_mgroupbasemsg()->set_sname(name);
  for (auto& sub : subs) *group.add_mgroupmsglist() = std::move(sub);
  return group;
}

// The DB answer with groups of one type: a list, or one group (ONE), empty.
inline MDBMediaMessage GroupAnswer(EGROUPTYPE type, EGETGROUPTYPE get) {
  MDBMediaMessage answer;
  answer.set_edbmessagetype(EDBMSGTYPE_GROUPOPER);
  MGroupOperMessage* oper = answer.mutable_mgroupopermsg();
  oper->set_egroupopertype(EGROUPOPERTYPE_GET);
  oper->set_egrouptype(type);
  oper->mutable_mgetgroupmsg()->set_egetgrouptype(get);
  if (get == EGETGROUPTYPE_LIST) oper->mutable_mgetgroupmsg()->mutable_mgetgrouplistmsg();
  if (get == EGETGROUPTYPE_ONE) oper->mutable_mgetgroupmsg()->mutable_mgetonegroupmsg();
  return answer;
}
inline MDBMediaMessage GroupList(EGROUPTYPE type) { return GroupAnswer(type, EGETGROUPTYPE_LIST); }
inline MDBMediaMessage OneGroup(EGROUPTYPE type) { return GroupAnswer(type, EGETGROUPTYPE_ONE); }
// Where the groups of those answers go.
inline auto* ListOf(MDBMediaMessage& answer) {
  return answer.mutable_mgroupopermsg()->mutable_mgetgroupmsg()->mutable_mgetgrouplistmsg();
}
inline auto* OneOf(MDBMediaMessage& answer) {
  return answer.mutable_mgroupopermsg()->mutable_mgetgroupmsg()->mutable_mgetonegroupmsg();
}

// The DB answer with members of one kind of group, empty.
inline MDBMediaMessage Members(EGETGROUPMEMBEROPERTYPE type) {
  MDBMediaMessage answer;
  answer.set_edbmessagetype(EDBMSGTYPE_GETGROUPMEMBER);
  answer.mutable_mgroupmembermsg()->set_egetgroupmemberopertype(type);
  return answer;
}

// A user as the GUI gets it: <user .../>, with the comment name if given.
inline std::string UserDoc(const MUserBaseMessage& user, std::optional<std::string> comment = std::nullopt) {
  judo::Element element("user");
  CUserCmdSerializer::WriteUser(user, element);
  if (comment) element.PutAttrib("commentname", *comment);
  return element.ToString();
}

}  // namespace imtest
