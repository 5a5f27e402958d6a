#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <set>

#include "BusFixture.h"
#include "hubrix/MessageIds.h"

namespace hubrix::test {
namespace {

struct Target {
  Recorder* rec;
  std::string tag;
  std::int64_t result = 0;

  std::int64_t NoArgs() {
    rec->Add(tag);
    return result;
  }
  int Envelope(const QuarvMessage* m) {
    rec->Add(tag + ":" + std::to_string(m->etype()));
    return 0;
  }
  void Key(const char* key) { rec->Add(tag + ":" + (key ? key : "(null)")); }
  void Mixed(std::int64_t a, const char* s, std::int32_t n, bool b) {
    rec->Add(tag + ":" + std::to_string(a) + "," + s + "," + std::to_string(n) + "," + (b ? "T" : "F"));
  }
  void Two(std::int32_t a, std::int32_t b) { rec->Add(tag + ":" + std::to_string(a + b)); }
  void Buffer(Bytes b) {
    seen = b.data;  // before Add: the waiter reads it once Add has signalled
    rec->Add(tag + ":" + std::string(reinterpret_cast<const char*>(b.data), b.size) + ":" +
             std::to_string(b.data[b.size]) + std::to_string(b.data[b.size + 1]));
  }
  const std::uint8_t* seen = nullptr;
};

TEST_F(BusTest, InvokeRunsEveryHandlerInOrderOnTheCallerAndReturnsTheLastResult) {
  Recorder rec;
  Target a{&rec, "a", 5}, b{&rec, "b", 7};
  EXPECT_EQ(m_bus.Invoke(hubrix::msg::kConnectC2S, ""), -1);
  m_bus.Register(hubrix::msg::kConnectC2S, MakeHandler<&Target::NoArgs>(), &a, "A", 0);
  m_bus.Register(hubrix::msg::kConnectC2S, MakeHandler<&Target::NoArgs>(), &b, "B", 0);
  EXPECT_EQ(m_bus.Invoke(hubrix::msg::kConnectC2S, ""), 7);
  EXPECT_EQ(rec.Calls(), (std::vector<std::string>{"a", "b"}));
  for (auto id : rec.Threads()) EXPECT_EQ(id, std::this_thread::get_id());

  // Only the low 32 bits of a 64-bit result come back.
  b.result = (std::int64_t{1} << 32) | 2;
  EXPECT_EQ(m_bus.Invoke(hubrix::msg::kConnectC2S, nullptr), 2);
}

// BusTwin.cpp's class of the same name, in its own unnamed namespace.
struct Twin {
  std::string tag;
  Recorder* rec;
  void On() { rec->Add(tag); }
};

}  // namespace

std::shared_ptr<void> RegisterOtherFilesTwin(HubrixImpl& bus, int msgId, Recorder& rec);

namespace {

TEST_F(BusTest, SameNamedHandlerClassesOfTwoFilesStayApart) {
  Recorder rec;
  Twin mine{"this file", &rec};
  m_bus.Register(1, MakeHandler<&Twin::On>(), &mine, "this file's twin", kAnyPool);
  std::shared_ptr<void> other = RegisterOtherFilesTwin(m_bus, 1, rec);
  m_bus.Invoke(1, "");
  EXPECT_EQ(rec.Calls(), (std::vector<std::string>{"this file", "other file"}));
}

TEST_F(BusTest, RegistrationIdentityIsHandlerAndContext) {
  Recorder rec;
  Target a{&rec, "a"}, b{&rec, "b"};
  m_bus.Register(1, MakeHandler<&Target::NoArgs>(), &a, "A", 0);
  m_bus.Register(1, MakeHandler<&Target::NoArgs>(), &a, "A again", 0);
  m_bus.Register(1, MakeHandler<&Target::NoArgs>(), &b, "B", 0);
  m_bus.Invoke(1, "");
  EXPECT_EQ(rec.Calls(), (std::vector<std::string>{"a", "b"}));

  m_bus.Unregister(1, MakeHandler<&Target::NoArgs>(), &a);
  m_bus.Unregister(1, MakeHandler<&Target::NoArgs>(), &a);  // gone already: no effect
  m_bus.Invoke(1, "");
  EXPECT_EQ(rec.Calls(), (std::vector<std::string>{"a", "b", "b"}));
}

TEST_F(BusTest, HandlersGetTypedArgumentsAndMismatchesAreNotCalled) {
  Recorder rec;
  Target t{&rec, "t"}, wrong{&rec, "wrong"};
  m_bus.Register(2, MakeHandler<&Target::Mixed>(), &t, "Mixed", 0);
  m_bus.Register(2, MakeHandler<&Target::Two>(), &wrong, "Two", 0);
  ParamXml p;
  p.AddLongLong(-1).AddString("a&b<'\"").AddInt(-5).AddBool(true);
  EXPECT_EQ(m_bus.Invoke(2, p.ToString()), 0);
  EXPECT_EQ(rec.Calls(), (std::vector<std::string>{"t:-1,a&b<'\",-5,T"}));

  // An "int" 0 or a null pointer stand for a null C string.
  Target k{&rec, "k"};
  m_bus.Register(3, MakeHandler<&Target::Key>(), &k, "Key", 0);
  for (const char* text :
       {"<xml><int value='0'></int></xml>", "<xml><pointer value='0000000000000000'></pointer></xml>"}) {
    m_bus.Invoke(3, text);
  }
  m_bus.Invoke(3, "<xml><int value='7'></int></xml>");  // not a pointer: not delivered
  EXPECT_EQ(rec.Calls().size(), 3u);
  EXPECT_EQ(rec.Calls()[1], "k:(null)");
  EXPECT_EQ(rec.Calls()[2], "k:(null)");
}

TEST_F(BusTest, UnreadableListsAreDropped) {
  Recorder rec;
  Target t{&rec, "t"};
  m_bus.Register(4, MakeHandler<&Target::NoArgs>(), &t, "NoArgs", 0);
  std::string tooMany = "<xml>";
  for (int i = 0; i < 21; ++i) tooMany += "<int value='1'></int>";
  tooMany += "</xml>";
  for (const std::string& text :
       {std::string("<xml><int value='1'>"), std::string("<xml><float value='1'></float></xml>"), tooMany}) {
    EXPECT_EQ(m_bus.Invoke(4, text), -1) << text;
    m_bus.Post(4, text, false, 0);
  }
  // A null or empty text is the empty list.
  m_bus.Post(4, nullptr, false, 0);
  EXPECT_TRUE(rec.WaitFor(1));
  Drain();
  EXPECT_EQ(rec.Calls().size(), 1u);
}

TEST_F(BusTest, PostCopiesBuffersOnceAndSendLendsThem) {
  Recorder rec;
  Target t{&rec, "t"};
  m_bus.Register(5, MakeHandler<&Target::Buffer>(), &t, "Buffer", 0);
  auto* data = new std::uint8_t[3]{'x', 'y', 'z'};
  ParamXml p;
  p.AddBytes(data, 3);
  m_bus.Post(5, p.ToString(), false, 0);
  delete[] data;  // the sender may free its buffer as soon as Post returns
  ASSERT_TRUE(rec.WaitFor(1));
  EXPECT_EQ(rec.Calls()[0], "t:xyz:00");
  EXPECT_NE(t.seen, data);

  std::uint8_t mine[5] = {'a', 'b', 'c', 0, 0};
  p.Clear();
  p.AddBytes(mine, 3);
  m_bus.Invoke(5, p.ToString());
  EXPECT_EQ(t.seen, mine);
}

// Which registrations receive a posted envelope: business (b), envelope-type
// (t) and data-operation (d) filters against the envelope and the post filter.
TEST_F(BusTest, FilterTable) {
  struct Reg {
    const char* name;
    int b, t, d;
  };
  const std::vector<Reg> regs = {
      {"login", 2, 2, 0},   {"media", 2, 14, 0}, {"im", 2, 0, 0},     {"appshare", 2, 5, 4},
      {"video", 2, 5, 1},   {"file", 2, 5, 3},   {"audio", 2, 5, 2},  {"conf", 1, 0, 0},
      {"sipconf", 1, 0, 0}, {"clan", 0, 0, 0},   {"avatar", 2, 5, 3}, {"typeonly", 0, 7, 0},
  };
  struct Case {
    int business, type, media, postFilter;
    std::set<std::string> expected;
  };
  const std::vector<Case> cases = {
      // A conference envelope of type 7: Moterra's two handlers, the unfiltered ones.
      {1, 7, 0, 0, {"conf", "sipconf", "clan", "typeonly"}},
      // A file data operation: the IM handler, the file strategy, the avatars, the unfiltered ones.
      {2, 5, 3, 0, {"im", "file", "avatar", "clan", "typeonly"}},
      {2, 5, 1, 0, {"im", "video", "clan", "typeonly"}},
      // A login answer.
      {2, 2, 0, 0, {"login", "im", "clan", "typeonly"}},
      // A post filter other than the business filter excludes, 0 does not.
      {2, 2, 0, 1, {"clan", "typeonly"}},
  };
  Recorder rec;
  std::vector<std::unique_ptr<Target>> targets;
  for (const Reg& r : regs) {
    targets.push_back(std::make_unique<Target>(Target{&rec, r.name}));
    m_bus.RegisterEx(hubrix::msg::kRecvQuarvMessage, r.b, r.t, r.d, MakeHandler<&Target::Envelope>(),
                     targets.back().get(), r.name, 0);
  }
  for (const Case& c : cases) {
    std::string bytes = Envelope(c.business, c.type, c.media);
    ParamXml p;
    p.AddQuarvMessage(bytes.data(), static_cast<int>(bytes.size()));
    std::size_t before = rec.Calls().size();
    m_bus.Dispatch(hubrix::msg::kRecvQuarvMessage, c.postFilter, p.ToString().c_str(), false, 0);
    ASSERT_TRUE(rec.WaitFor(before + c.expected.size()));
    Drain();
    auto calls = rec.Calls();
    std::set<std::string> got;
    for (std::size_t i = before; i < calls.size(); ++i) got.insert(calls[i].substr(0, calls[i].find(':')));
    EXPECT_EQ(got, c.expected) << "business " << c.business << " type " << c.type << " media " << c.media;
  }
}

TEST_F(BusTest, PostFilterAndListShape) {
  Recorder rec;
  Target uplinx{&rec, "uplinx"}, storvik{&rec, "storvik"}, any{&rec, "any"};
  m_bus.RegisterFiltered(hubrix::msg::kHeartBeatSend, 22, MakeHandler<&Target::Key>(), &uplinx,
                         "CUplinx::SendHeartBeat", 0);
  m_bus.RegisterFiltered(hubrix::msg::kHeartBeatSend, 7, MakeHandler<&Target::Key>(), &storvik,
                         "CStorvik::SendHeartBeat", 0);
  m_bus.Register(hubrix::msg::kHeartBeatSend, MakeHandler<&Target::Key>(), &any, "any", 0);
  ParamXml p;
  p.AddString("hb");
  m_bus.Dispatch(hubrix::msg::kHeartBeatSend, 22, p.ToString().c_str(), false, 0);
  ASSERT_TRUE(rec.WaitFor(2));
  Drain();
  EXPECT_EQ(rec.Calls(), (std::vector<std::string>{"uplinx:hb", "any:hb"}));

  m_bus.Dispatch(hubrix::msg::kHeartBeatSend, 0, p.ToString().c_str(), false, 0);
  ASSERT_TRUE(rec.WaitFor(5));
  Drain();
  EXPECT_EQ(rec.Calls().size(), 5u);

  // A business filter tests nothing on a list that is not one envelope.
  Target two{&rec, "two"};
  m_bus.RegisterFiltered(6, 2, MakeHandler<&Target::Two>(), &two, "Two", 0);
  m_bus.Post(6, "<xml><int value='1'></int><int value='2'></int></xml>", false, 0);
  ASSERT_TRUE(rec.WaitFor(6));
  EXPECT_EQ(rec.Calls().back(), "two:3");
}

TEST_F(BusTest, PoolsForcedUnknownAndOrdered) {
  ASSERT_TRUE(m_bus.CreateThreadPool(9, 1));
  EXPECT_FALSE(m_bus.CreateThreadPool(9, 1));
  EXPECT_FALSE(m_bus.DeleteThreadPool(0));
  EXPECT_FALSE(m_bus.DeleteThreadPool(1));
  EXPECT_TRUE(m_bus.DeleteThreadPool(42));

  Recorder rec;
  Target onMissing{&rec, "missing"}, onZero{&rec, "zero"};
  m_bus.Register(7, MakeHandler<&Target::NoArgs>(), &onMissing, "Missing", 7);
  m_bus.Register(7, MakeHandler<&Target::NoArgs>(), &onZero, "Zero", 0);
  m_bus.Post(7, "", false, 0);
  ASSERT_TRUE(rec.WaitFor(1));
  Drain({0, 1, 9});
  EXPECT_EQ(rec.Calls(), (std::vector<std::string>{"zero"}));

  // Forced to pool 9, whatever the registrations name.
  m_bus.Post(7, "", true, 9);
  ASSERT_TRUE(rec.WaitFor(3));
  auto threads = rec.Threads();
  EXPECT_EQ(threads[1], threads[2]);
  EXPECT_NE(threads[0], threads[1]);

  // One worker runs its calls in post order.
  Target seq{&rec, "seq"};
  m_bus.Register(8, MakeHandler<&Target::Two>(), &seq, "Seq", 9);
  for (int i = 0; i < 200; ++i) {
    ParamXml p;
    p.AddInt(i).AddInt(0);
    m_bus.Post(8, p.ToString(), false, 0);
  }
  ASSERT_TRUE(rec.WaitFor(203));
  auto calls = rec.Calls();
  for (int i = 0; i < 200; ++i) EXPECT_EQ(calls[3 + i], "seq:" + std::to_string(i));
  EXPECT_TRUE(m_bus.DeleteThreadPool(9));
}

TEST_F(BusTest, DirectoriesEndWithASeparator) {
  m_bus.SetBaseDir("/data");
  EXPECT_EQ(m_bus.GetBaseDir(), "/data/");
  EXPECT_EQ(m_bus.GetWorkDir(), "/data/");
  m_bus.SetUserDir("u1");
  EXPECT_EQ(m_bus.GetWorkDir(), "/data/u1/");
}

// Many posters, several pools, registrations changing meanwhile: every call
// arrives once (run under ThreadSanitizer too).
TEST_F(BusTest, PostStorm) {
  ASSERT_TRUE(m_bus.CreateThreadPool(9, 3));
  std::atomic<int> calls{0};
  struct Counter {
    std::atomic<int>* n;
    // A release: the waiter below then sees every call done before it goes
    // on (the stack the counter lives on is reused after the test).
    void Hit(std::int32_t, const char*) { n->fetch_add(1, std::memory_order_release); }
  };
  Counter c0{&calls}, c9{&calls}, churn{&calls};
  m_bus.Register(9, MakeHandler<&Counter::Hit>(), &c0, "c0", 0);
  m_bus.Register(9, MakeHandler<&Counter::Hit>(), &c9, "c9", 9);
  constexpr int kThreads = 4, kPosts = 2000;
  std::vector<std::thread> posters;
  for (int t = 0; t < kThreads; ++t) {
    posters.emplace_back([&, t] {
      for (int i = 0; i < kPosts; ++i) {
        ParamXml p;
        p.AddInt(t).AddString("payload");
        m_bus.Post(9, p.ToString(), false, 0);
      }
    });
  }
  std::thread registrar([&] {
    for (int i = 0; i < 200; ++i) {
      m_bus.Register(10, MakeHandler<&Counter::Hit>(), &churn, "churn", 0);
      m_bus.Unregister(10, MakeHandler<&Counter::Hit>(), &churn);
    }
  });
  for (auto& p : posters) p.join();
  registrar.join();
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (calls.load(std::memory_order_acquire) < 2 * kThreads * kPosts &&
         std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  EXPECT_EQ(calls.load(), 2 * kThreads * kPosts);
}

}  // namespace
}  // namespace hubrix::test

namespace hubrix::test {

// A handler that declares pool 0 runs there; reached anywhere else it stops
// the test build with a report naming it and where it ran.
TEST_F(BusTest, DeclaredPoolIsCheckedWhereverTheHandlerIsReached) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  Recorder rec;
  struct Checked {
    Recorder* r;
    HubrixImpl* bus;
    void Hit() { r->Add("hit"); }
    // A send from inside a pool-0 handler stays on pool 0.
    void Relay() { bus->Invoke(7, ""); }
  } checked{&rec, &m_bus};
  m_bus.Register(7, MakeHandler<&Checked::Hit>(pool::kCore), &checked, "Checked::Hit", pool::kCore);
  m_bus.Register(8, MakeHandler<&Checked::Relay>(pool::kCore), &checked, "Checked::Relay", pool::kCore);
  ASSERT_TRUE(m_bus.CreateThreadPool(pool::kTimer, 1));
  m_bus.Post(7, "", false, 0);
  m_bus.Post(8, "", false, 0);
  ASSERT_TRUE(rec.WaitFor(2));

  struct Case {
    const char* name;
    std::function<void()> reach;
    const char* report;
  };
  const Case cases[] = {
      {"posted onto another pool",
       [&] {
         m_bus.Post(7, "", true, pool::kTimer);
         Drain({pool::kTimer});
       },
       "Checked::Hit declares pool 0 but runs on pool 20 \\(message 7\\)"},
      {"posted to the GUI pool",
       [&] {
         m_bus.Post(7, "", true, pool::kGui);
         Drain({pool::kGui});
       },
       "Checked::Hit declares pool 0 but runs on pool 1"},
      {"sent from a thread of no pool", [&] { m_bus.Invoke(7, ""); },
       "Checked::Hit declares pool 0 but runs outside the core pools"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_DEATH(c.reach(), c.report);
  }
}

}  // namespace hubrix::test

namespace hubrix::test {
namespace {

// A handler that keeps its worker until told to let go (or for good).
struct Holder {
  Recorder* rec;
  std::atomic<bool>* release;
  void Hold() {
    rec->Add("held");
    while (!release->load()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    rec->Add("released");
  }
  void Hit() { rec->Add("hit"); }
};

// The end of the process: the stop waits for a busy worker only so long,
// drops what is queued and runs nothing afterwards; the worker left behind
// ends once its handler returns.
TEST_F(BusTest, StopPoolsLeavesABusyWorkerBehindAndRunsNothingAfter) {
  Recorder rec;
  std::atomic<bool> release{false};
  Holder holder{&rec, &release};
  m_bus.Register(7, MakeHandler<&Holder::Hold>(), &holder, "Holder::Hold", pool::kCore);
  m_bus.Register(8, MakeHandler<&Holder::Hit>(), &holder, "Holder::Hit", pool::kCore);
  m_bus.Post(7, "", false, 0);
  ASSERT_TRUE(rec.WaitFor(1));
  m_bus.Post(8, "", false, 0);  // queued behind the held one
  EXPECT_FALSE(m_bus.StopPools(std::chrono::milliseconds(1)));
  m_bus.Post(8, "", false, 0);  // no pool any more
  release = true;
  ASSERT_TRUE(rec.WaitFor(2));
  EXPECT_EQ(rec.Calls(), (std::vector<std::string>{"held", "released"}));
  EXPECT_TRUE(m_bus.StopPools(HubrixImpl::kPoolStopWait));  // nothing left to stop
}

// exit() with a worker stuck in a handler for good: the core's destructor
// (a static's, as the program's core is) waits for it a bounded time, and
// the process ends. Unbounded, it would wait for ever: the alarm then ends
// the child with a signal instead of its code.
[[noreturn]] void ExitWithAWorkerStuckInAHandler() {
  alarm(60);
  static Recorder rec;
  static std::atomic<bool> never{false};
  static Holder holder{&rec, &never};
  // Last, so that exit destroys it first.
  static HubrixImpl bus;
  bus.CreateThreadPool(pool::kCore, 1);
  bus.Register(7, MakeHandler<&Holder::Hold>(), &holder, "Holder::Hold", pool::kCore);
  bus.Post(7, "", false, 0);
  if (!rec.WaitFor(1)) std::_Exit(4);
  std::exit(3);
}

TEST(BusEnd, ExitWithAWorkerStuckInAHandlerStillEnds) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(ExitWithAWorkerStuckInAHandler(), ::testing::ExitedWithCode(3), "");
}

}  // namespace
}  // namespace hubrix::test
