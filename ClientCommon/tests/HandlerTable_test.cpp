/*
 * Checks how Fundara::HandlerTable puts a list of handler rows on a core and takes them off again,
 * with FakeCore recording the registrations. The first test compares the recorded list, in order,
 * while two owners register equal rows and leave one after the other. The death tests expect the
 * process to stop on rows that contradict or repeat each other, and on a table registered twice.
 * The last test builds a module from several controller bases, where a base registers with its own
 * part of the object as context and must take away just its own entries.
 */
#include "HandlerTable.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "BaseController.h"
#include "FakeCore.h"
#include "GlobalController.h"
#include "MediaController.h"
#include "hubrix/MessageIds.h"

namespace handler_table_test {
namespace {

using Fundara::HandlerEntry;
using fundara_test::FakeCore;
using hubrix::MakeHandler;
namespace test = hubrix::msg::test;

struct Owner {
  int Ping(std::int32_t value) { return value; }
  int Answer() { return 42; }
  int Named(const char*) { return 1; }
};

// Three rows, one for each registration call: unfiltered, business filter,
// and every filter.
std::vector<HandlerEntry> OwnerRows() {
  // The last two rows share a message id and differ in handler and filters, so one owner can hold
  // several registrations for one message. A filter list fills from the left: {3} gives filter 3
  // and leaves the other two at 0, while {2, 14, 5} gives filter 2, envelope type 14 and data
  // operation type 5.
  return {
      {test::kPing, MakeHandler<&Owner::Ping>(hubrix::pool::kCore), "Owner::Ping", hubrix::pool::kCore},
      {test::kAnswerA, MakeHandler<&Owner::Answer>(), "Owner::Answer", hubrix::pool::kGui, {3}},
      {test::kAnswerA, MakeHandler<&Owner::Named>(), "Owner::Named", hubrix::pool::kCore, {2, 14, 5}},
  };
}

// Copies the compared fields by value, so that whole lists can be checked with one ==. The context
// pointer is what tells two owners of equal rows apart.
struct Seen {
  int msgId, filter, envelopeType, dataOperType;
  std::string name;
  int pool;
  void* context;
  bool operator==(const Seen&) const = default;
};

std::vector<Seen> SeenOn(FakeCore& core) {
  std::vector<Seen> seen;
  for (const FakeCore::Registration& r : core.Registrations())
    seen.push_back({r.msgId, r.filter, r.envelopeType, r.dataOperType, r.name, r.poolIndex, r.context});
  return seen;
}

TEST(HandlerTable, RegistersEachRowInOrderAndRemovesExactlyItsOwn) {
  FakeCore core;
  Owner first, second;
  Fundara::HandlerTable firstTable, secondTable;
  // The rows are gone before the table is unregistered: it keeps its copy.
  firstTable.Register(&core, &first, OwnerRows());
  secondTable.Register(&core, &second, OwnerRows());
  EXPECT_TRUE(firstTable.IsRegistered());

  const std::vector<Seen> secondOnly = {
      {test::kPing, 0, 0, 0, "Owner::Ping", hubrix::pool::kCore, &second},
      {test::kAnswerA, 3, 0, 0, "Owner::Answer", hubrix::pool::kGui, &second},
      {test::kAnswerA, 2, 14, 5, "Owner::Named", hubrix::pool::kCore, &second},
  };
  std::vector<Seen> both = {
      {test::kPing, 0, 0, 0, "Owner::Ping", hubrix::pool::kCore, &first},
      {test::kAnswerA, 3, 0, 0, "Owner::Answer", hubrix::pool::kGui, &first},
      {test::kAnswerA, 2, 14, 5, "Owner::Named", hubrix::pool::kCore, &first},
  };
  both.insert(both.end(), secondOnly.begin(), secondOnly.end());
  EXPECT_EQ(SeenOn(core), both);

  // The two owners' entries differ only in context, so a removal by message id or name alone would
  // also take the second owner's rows.
  firstTable.Unregister();
  EXPECT_FALSE(firstTable.IsRegistered());
  EXPECT_EQ(SeenOn(core), secondOnly);
  firstTable.Unregister();  // nothing left to remove
  EXPECT_EQ(SeenOn(core), secondOnly);

  secondTable.Unregister();
  EXPECT_TRUE(core.Registrations().empty());
  // Registered again after its removal, and without a core not at all.
  secondTable.Register(&core, &second, OwnerRows());
  EXPECT_EQ(SeenOn(core), secondOnly);
  Fundara::HandlerTable none;
  none.Register(nullptr, &first, OwnerRows());
  EXPECT_FALSE(none.IsRegistered());
}

// EXPECT_DEATH runs its statement in a child process and matches the text against that process's
// error output, so a registration made inside it does not reach the parent's core or table.
TEST(HandlerTableDeathTest, StopsOnATableThatTheBusWouldTakeOtherwise) {
  struct Case {
    const char* report;
    std::vector<HandlerEntry> rows;
  };
  // In the first case the handler is built for kNat while its row names kCore. In the second the
  // same handler stands twice under one message, and filter 3 on the second row does not make it a
  // separate entry.
  const Case cases[] = {
      {"declares another pool",
       {{test::kPing, MakeHandler<&Owner::Ping>(hubrix::pool::kNat), "Owner::Ping", hubrix::pool::kCore}}},
      {"listed twice",
       {{test::kPing, MakeHandler<&Owner::Ping>(), "Owner::Ping", hubrix::pool::kCore},
        {test::kPing, MakeHandler<&Owner::Ping>(), "Owner::Ping", hubrix::pool::kCore, {3}}}},
  };
  for (const Case& c : cases) {
    FakeCore core;
    Owner owner;
    Fundara::HandlerTable table;
    EXPECT_DEATH(table.Register(&core, &owner, c.rows), c.report);
  }
  FakeCore core;
  Owner owner;
  Fundara::HandlerTable table;
  // This call runs in the parent and stays in force, so it is the second Register on a live table
  // that ends the child.
  table.Register(&core, &owner, OwnerRows());
  EXPECT_DEATH(table.Register(&core, &owner, OwnerRows()), "registered twice");
}

// A module on the two bases of the runtime, as the shipped ones are built.
class Module : public BaseController, public CGlobalController, public CMediaController {
 public:
  using BaseController::Initialize;
  using BaseController::Uninitialize;

  bool RegisterMessages() override {
    // Both bases receive m_core before the module adds its own row, so m_core must be set by the
    // time this runs. OnUninitialize undoes the three steps in reverse order.
    CGlobalController::Initialize(m_core);
    CMediaController::Initialize(m_core);
    const HandlerEntry rows[] = {
        {test::kPing, MakeHandler<&Module::Ping>(hubrix::pool::kCore), "Module::Ping", hubrix::pool::kCore},
    };
    m_handlers.Register(m_core, this, rows);
    return true;
  }
  void OnUninitialize() override {
    m_handlers.Unregister();
    CMediaController::Uninitialize();
    CGlobalController::Uninitialize();
  }
  int Ping(std::int32_t value) { return value; }

  void vGetConnectData(const std::string&, std::string&) override {}
  void vOnOpenOK(const std::string&, CMediaProxy*) override {}
  void vOnCloseConnect(CMediaProxy*) override {}
  void vOnRecvNetData(CMediaProxy*, const char*, int) override {}

 private:
  Fundara::HandlerTable m_handlers;
};

TEST(HandlerTable, EachBaseRemovesWhatItRegistered) {
  FakeCore core;
  Module first, second;
  ASSERT_TRUE(first.Initialize(&core));
  ASSERT_TRUE(second.Initialize(&core));
  // The bases' handlers run on their own parts of the object.
  std::vector<std::string> names;
  for (const FakeCore::Registration& r : core.Registrations()) {
    // With several bases the CMediaController part has its own address inside the module, so the
    // cast is needed to get the pointer that this base registered.
    if (r.context == static_cast<CMediaController*>(&first)) names.push_back(r.name);
  }
  EXPECT_EQ(names, std::vector<std::string>{"CMediaController::OnUseProxy"});
  // Five for each module: Module::Ping, CMediaController::OnUseProxy and three from the other
  // bases.
  EXPECT_EQ(core.Registrations().size(), 10u);

  first.Uninitialize();
  const auto left = core.Registrations();
  ASSERT_EQ(left.size(), 5u);
  for (const FakeCore::Registration& r : left) {
    EXPECT_TRUE(r.context == static_cast<BaseController*>(&second) ||
                r.context == static_cast<CGlobalController*>(&second) ||
                r.context == static_cast<CMediaController*>(&second))
        << r.name;
  }
  second.Uninitialize();
  EXPECT_TRUE(core.Registrations().empty());
}

}  // namespace
}  // namespace handler_table_test
