// The module's registrations on a recording core, and what it answers when
// the mail library cannot be had.
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "FakeCore.h"
#include "Postlo.h"
#include "base/TickSource.h"
#include "hubrix/MessageIds.h"
#include "util/ParamXml.h"

namespace {

namespace msg = hubrix::msg;

// Directory holding the shared libraries under test: PALVO_BIN_DIR, or the working directory when
// the variable is unset.
std::string BinDir() {
  const char* bin = std::getenv("PALVO_BIN_DIR");
  return bin ? bin : ".";
}

// Copies the messages recorded under one id in the order the core lists them, so a test can count
// them without regard to other ids.
std::vector<fundara_test::FakeCore::Message> PostsOf(fundara_test::FakeCore& core, int id) {
  std::vector<fundara_test::FakeCore::Message> out;
  for (auto& m : core.Messages())
    if (m.msgId == id) out.push_back(m);
  return out;
}

std::string IntList(int value) { return ParamXml().AddInt(value).ToString(); }

TEST(PostloTable, RegistersOneTableInOrderAndRemovesIt) {
  fundara_test::FakeCore core;
  auto postlo = std::make_unique<CPostlo>(std::make_shared<Fundara::ManualTicks>(),
                                          BinDir() + "/" + quillet::kLibraryFileName);
  ASSERT_TRUE(postlo->Initialize(&core));
  struct Row {
    int id;
    const char* name;
  };
  const Row expected[] = {{msg::kEmailStartDetect, "CPostlo::StartRecvMail"},
                          {msg::kEmailStopDetect, "CPostlo::StopRecvMail"},
                          {msg::kEmailTestConnect, "CPostlo::TestMailConnection"}};
  const auto registrations = core.Registrations();
  // A fatal check, because the loop below indexes expected[] by the number of registrations and
  // would read past its end if there were more.
  ASSERT_EQ(registrations.size(), std::size(expected));
  for (std::size_t i = 0; i < registrations.size(); ++i) {
    EXPECT_EQ(registrations[i].msgId, expected[i].id);
    EXPECT_EQ(registrations[i].name, expected[i].name);
    EXPECT_EQ(registrations[i].poolIndex, hubrix::pool::kCore);
    EXPECT_EQ(registrations[i].handler.pool, hubrix::pool::kCore);
    // The context has to be the module instance, since the core hands it back as the object to
    // call the handler on.
    EXPECT_EQ(registrations[i].context, postlo.get());
  }
  // Nothing is asked of the core until the GUI asks.
  EXPECT_TRUE(core.Messages().empty());

  // Shutting down posts the stop answer even though no polling was ever started, so exactly one is
  // expected below.
  postlo->Uninitialize();
  EXPECT_TRUE(core.Registrations().empty());
  const auto stopped = PostsOf(core, msg::kOnEmailStopDetect);
  ASSERT_EQ(stopped.size(), 1u);
  EXPECT_EQ(stopped[0].params, IntList(0));
  EXPECT_TRUE(stopped[0].posted);
  EXPECT_FALSE(stopped[0].forcePool);
  // A request that is still on its way after the shut-down changes nothing.
  postlo->StopRecvMail();
  // Still the one post from Uninitialize. The method is called directly here because its handler
  // is already removed from the core.
  EXPECT_EQ(PostsOf(core, msg::kOnEmailStopDetect).size(), 1u);
}

TEST(PostloTable, WithoutAUsableLibraryStartAndTestFail) {
  struct Case {
    std::string path;
    const char* what;
  };
  // A library that is not there, and one that lacks the mail exports.
  const Case cases[] = {{BinDir() + "/no-such-mail-library.so", "missing"},
                        {BinDir() + "/libPalvoNamedLock.so", "incomplete"}};
  for (const Case& c : cases) {
    fundara_test::FakeCore core;
    // The ticks are never advanced in this test, so whatever is posted comes from the calls
    // themselves and not from a schedule.
    CPostlo postlo(std::make_shared<Fundara::ManualTicks>(), c.path);
    ASSERT_TRUE(postlo.Initialize(&core));
    postlo.StartRecvMail(0, "127.0.0.1", 143, "alice", "pw", false, 60, 5);
    postlo.TestMailConnection(0, "127.0.0.1", 143, "alice", "pw", false);
    // And again: binding is retried while it fails.
    postlo.StartRecvMail(1, "127.0.0.1", 110, "alice", "pw", false, 60, 5);
    // Lets the worker run dry first, so the checks for a missing report and for zero polls cannot
    // pass merely because work is still queued.
    postlo.WaitIdle();
    const auto started = PostsOf(core, msg::kOnEmailStartDetect);
    // Both starts are answered, each with -1: a failed binding neither silences the next request
    // nor turns it into a success.
    ASSERT_EQ(started.size(), 2u) << c.what;
    for (const auto& m : started) EXPECT_EQ(m.params, IntList(-1)) << c.what;
    const auto tested = PostsOf(core, msg::kOnEmailTestConnectResult);
    ASSERT_EQ(tested.size(), 1u) << c.what;
    EXPECT_EQ(tested[0].params, IntList(-1)) << c.what;
    EXPECT_TRUE(PostsOf(core, msg::kOnEmailReport).empty()) << c.what;
    // A start that was answered with -1 must not have queued a poll.
    EXPECT_EQ(postlo.PollsFinished(), 0) << c.what;
    postlo.Uninitialize();
  }
}

}  // namespace
