#include <unistd.h>

#include <atomic>
#include <climits>
#include <cstdio>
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

// Records every item of any list, as text: a handler registered with the
// kinds of the list it expects.
struct AnyList {
  Recorder* rec;
  std::vector<ParamKind> kinds;
  const void* marked = nullptr;  // a pointer shown as "x"

  Handler AsHandler() { return Handler{&AnyList::Record, std::span<const ParamKind>(kinds), kAnyPool}; }

  static std::string Escaped(const char* data, std::size_t size) {
    std::string out;
    for (std::size_t i = 0; i < size; ++i) {
      const auto c = static_cast<unsigned char>(data[i]);
      char hex[8];
      std::snprintf(hex, sizeof hex, "\\x%02X", c);
      out += c >= 0x20 && c < 0x7F && c != '\\' ? std::string(1, static_cast<char>(c)) : std::string(hex);
    }
    return out;
  }
  static std::int64_t Record(void* context, const ArgList& args) {
    auto* self = static_cast<AnyList*>(context);
    std::string line;
    for (const Arg& arg : args.items()) {
      if (!line.empty()) line += ' ';
      switch (arg.kind) {
        case ItemKind::Int:
          line += "i" + std::to_string(arg.number);
          break;
        case ItemKind::Bool:
          line += "b" + std::to_string(arg.number);
          break;
        case ItemKind::LongLong:
          line += "l" + std::to_string(arg.number);
          break;
        case ItemKind::String:
          line += "s'" + Escaped(arg.text, std::strlen(arg.text)) + "'";
          break;
        case ItemKind::Pointer:
          line += arg.address == nullptr ? "p0" : arg.address == self->marked ? "px" : "p?";
          break;
        case ItemKind::Bytes: {
          // The copy and the two zero bytes after it.
          const auto* data = static_cast<const char*>(arg.address);
          line += "y" + std::to_string(arg.number) + "'" +
                  (data ? Escaped(data, static_cast<std::size_t>(arg.number) + 2) : "null") + "'";
          break;
        }
        case ItemKind::QuarvMessage:
          line += "q" + std::to_string(static_cast<const QuarvMessage*>(arg.address)->etype());
          break;
      }
    }
    self->rec->Add(line);
    return 0;
  }
};

// A table of lists as their handlers receive them when posted as text, as
// the bus always gave them: a list posted as built (PostList) reaches them
// byte for byte the same, and a list the reader refuses is refused either
// way.
TEST_F(BusTest, ListsPostedAsBuiltArriveAsTheirTextDoes) {
  using K = ParamKind;
  int marker = 0;
  const std::uint8_t bytes[5] = {'a', 0, 'b', 0xFF, '\n'};
  const std::string envelope = Envelope(2, 3);
  const std::string nul("a\0b", 3);
  // Past the room of a recycled post block.
  const std::string longText = "s'" + std::string(3000, 'x') + "' s'\\xE4\\xBD\\xA0\\xE5\\xA5\\xBD'";
  struct Case {
    const char* name;
    std::vector<K> kinds;
    std::function<void(ParamXml&)> build;
    const char* received;  // nullptr: refused
  };
  const std::vector<Case> cases = {
      {"numbers",
       {K::Int32, K::Int32, K::Int32, K::Int64, K::Int64, K::Bool, K::Bool},
       [](ParamXml& l) {
         l.AddInt(0).AddInt(-1).AddLong(2147483647).AddLongLong(INT64_MIN).AddLongLong(INT64_MAX);
         l.AddBool(true).AddBool(false);
       },
       "i0 i-1 i2147483647 l-9223372036854775808 l9223372036854775807 b1 b0"},
      {"strings",
       {K::CString, K::CString, K::CString, K::CString},
       [](ParamXml& l) { l.AddString("").AddString("plain").AddString("<&'\">").AddString("t\tl\nr\r"); },
       "s'' s'plain' s'<&'\">' s't\\x09l\\x0Ar\\x0D'"},
      {"strings the writer mends",
       {K::CString, K::CString, K::CString, K::CString},
       [&](ParamXml& l) {
         l.AddString("c\x01\x1F").AddString("\xFF\xFEx").AddString("\xEF\xBF\xBF").AddString(nul);
       },
       "s'c\\xEF\\xBF\\xBD\\xEF\\xBF\\xBD' s'\\xEF\\xBF\\xBD\\xEF\\xBF\\xBDx' s'\\xEF\\xBF\\xBD' "
       "s'a\\xEF\\xBF\\xBDb'"},
      {"text of many bytes",
       {K::CString, K::CString},
       [](ParamXml& l) { l.AddString(std::string(3000, 'x')).AddCString("\xE4\xBD\xA0\xE5\xA5\xBD"); },
       longText.c_str()},
      {"pointers",
       {K::Pointer, K::Pointer, K::CString},
       [&](ParamXml& l) { l.AddPointer(&marker).AddPointer(nullptr).AddCString(nullptr); },
       "px p0 p0"},
      {"buffers",
       {K::Bytes, K::Bytes, K::Bytes},
       [&](ParamXml& l) { l.AddBytes(bytes, 5).AddBytes(bytes, 0).AddBytes(nullptr, 0); },
       "y5'a\\x00b\\xFF\\x0A\\x00\\x00' y0'\\x00\\x00' y0'\\x00\\x00'"},
      {"an envelope",
       {K::Envelope, K::Int32},
       [&](ParamXml& l) { l.AddQuarvMessage(envelope.data(), static_cast<int>(envelope.size())).AddInt(5); },
       "q3 i5"},
      {"twenty cells", std::vector<K>(20, K::Int32),
       [](ParamXml& l) {
         for (int i = 0; i < 20; ++i) l.AddInt(i);
       },
       "i0 i1 i2 i3 i4 i5 i6 i7 i8 i9 i10 i11 i12 i13 i14 i15 i16 i17 i18 i19"},
      {"twenty-one cells", std::vector<K>(21, K::Int32),
       [](ParamXml& l) {
         for (int i = 0; i < 21; ++i) l.AddInt(i);
       },
       nullptr},
      {"eleven buffers", std::vector<K>(11, K::Bytes),
       [&](ParamXml& l) {
         for (int i = 0; i < 11; ++i) l.AddBytes(bytes, 1);
       },
       nullptr},
      {"a buffer without its bytes", {K::Bytes}, [](ParamXml& l) { l.AddBytes(nullptr, 3); }, nullptr},
      {"an item written as it stands",
       {K::Int32, K::Bool},
       [](ParamXml& l) { l.AddInt(7).AddItem("bool", "2", nullptr); },
       "i7 b2"},
      {"no items", {}, [](ParamXml&) {}, ""},
  };
  int id = 300;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Recorder rec;
    AnyList handler{&rec, c.kinds, &marker};
    ++id;
    m_bus.Register(id, handler.AsHandler(), &handler, "AnyList", 0);
    ParamXml list;
    c.build(list);
    m_bus.Post(id, list.ToString(), false, 0);
    m_bus.PostList(id, list, false, 0);
    Drain();
    const std::vector<std::string> calls = rec.Calls();
    if (c.received == nullptr) {
      EXPECT_TRUE(calls.empty());
    } else {
      ASSERT_EQ(calls.size(), 2u);
      EXPECT_EQ(calls[0], c.received);
      EXPECT_EQ(calls[1], calls[0]);
    }
    m_bus.Unregister(id, handler.AsHandler(), &handler);
  }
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
        // Half the posters hand the list over as built.
        if (t % 2 == 0) {
          m_bus.PostList(9, p, false, 0);
        } else {
          m_bus.Post(9, p.ToString(), false, 0);
        }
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
