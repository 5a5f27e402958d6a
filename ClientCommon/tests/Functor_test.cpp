/*
 * Checks how bound calls keep their arguments, reach their target and give back their memory.
 * MakeFunctor returns a heap object that the caller owns, can run repeatedly through operator()
 * and must delete, which most tests leave to unique_ptr. The FunctorTest cases work on one thread
 * and read what happened from g_seen, counters or the target object. The FunctorHeap cases pass
 * functors between threads and use marks and live counts to show that values stay intact until the
 * functor goes. g_seen has no lock, so functors that write to it must not run on several threads
 * at once.
 */
#include "base/Functor.h"

#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

using Fundara::callback::Functor;
using Fundara::callback::MakeFunctor;

std::vector<std::string> g_seen;

void TakeByValue(std::string text) {
  g_seen.push_back(text);
  // This changes the parameter after it was logged. If a run were handed the stored string itself,
  // the second run would log "stored-changed".
  text += "-changed";
}

void TakeConstRef(const std::string& text) { g_seen.push_back(text); }

void TakeRef(std::string& text) {
  text += "+";
  g_seen.push_back(text);
}

int Reconnect(void* timer, void* controller, const std::vector<std::string>& mediaIds,
              const std::string& host, int port) {
  // Each pointer is logged as 1 when set and 0 when null, so two set pointers and three ids begin
  // with "11:3:".
  g_seen.push_back(std::to_string(timer != nullptr) + std::to_string(controller != nullptr) + ":" +
                   std::to_string(mediaIds.size()) + ":" + host + ":" + std::to_string(port));
  return 7;
}

class FunctorTest : public ::testing::Test {
 protected:
  void SetUp() override { g_seen.clear(); }
};

TEST_F(FunctorTest, ByValueParameterGetsAFreshCopyOnEveryRun) {
  std::unique_ptr<Functor> f(MakeFunctor(&TakeByValue, std::string("stored")));
  (*f)();
  (*f)();
  EXPECT_EQ(g_seen, (std::vector<std::string>{"stored", "stored"}));
}

TEST_F(FunctorTest, ConstRefParameterKeepsItsOwnCopy) {
  auto caller = std::make_unique<std::string>("before");
  std::unique_ptr<Functor> f(MakeFunctor(&TakeConstRef, *caller));
  *caller = "after";
  // Overwriting and then freeing the source exposes a functor that kept the reference from the
  // parameter type: it would read "after" or freed memory.
  caller.reset();
  (*f)();
  EXPECT_EQ(g_seen, (std::vector<std::string>{"before"}));
}

TEST_F(FunctorTest, ReferenceParameterSeesTheStoredValue) {
  std::string caller = "v";
  std::unique_ptr<Functor> f(MakeFunctor(&TakeRef, caller));
  (*f)();
  (*f)();
  // The reference binds to the string inside the functor, so changes build up from run to run: v
  // becomes v+, then v++. The caller's own string stays v.
  EXPECT_EQ(g_seen, (std::vector<std::string>{"v+", "v++"}));
  EXPECT_EQ(caller, "v");
}

TEST_F(FunctorTest, FiveValuesReachTheFunctionInOrder) {
  int timer = 0, controller = 0;
  std::vector<std::string> ids{"a", "b", "c"};
  // Writing the type out makes the compiler check it: the parameters appear as the function
  // declares them, references included, although copies are stored.
  std::unique_ptr<Fundara::callback::StaticFunctor5<int, void*, void*, const std::vector<std::string>&,
                                                    const std::string&, int>>
      f(MakeFunctor(&Reconnect, static_cast<void*>(&timer), static_cast<void*>(&controller), ids,
                    std::string("10.0.0.1"), 8000));
  // The function still has to see three ids after this, which shows that the vector was copied
  // when the functor was made.
  ids.clear();
  (*f)();
  EXPECT_EQ(g_seen, (std::vector<std::string>{"11:3:10.0.0.1:8000"}));
}

// Counts live copies, to see what a functor keeps and destroys.
struct Tracked {
  static inline int live = 0;
  Tracked() { ++live; }
  // Declaring a copy constructor suppresses the implicit move constructor, so a move also lands
  // here and is counted.
  Tracked(const Tracked&) { ++live; }
  ~Tracked() { --live; }
};

struct Target {
  int calls = 0;
  void Use(Tracked) { ++calls; }
};

TEST_F(FunctorTest, DeletingAnUnrunFunctorDestroysItsValuesOnly) {
  Target target;
  {
    Tracked value;
    Functor* f = MakeFunctor(&target, &Target::Use, value);
    // One is value and one is the functor's copy; temporaries made on the way must already be
    // gone.
    EXPECT_EQ(Tracked::live, 2);
    delete f;
    EXPECT_EQ(Tracked::live, 1);
  }
  EXPECT_EQ(Tracked::live, 0);
  EXPECT_EQ(target.calls, 0);
}

struct Left {
  virtual ~Left() = default;
  int left = 1;
};

// A second base: its members need the object pointer adjusted.
struct Recorder {
  virtual ~Recorder() = default;
  std::vector<std::string> calls;
  void M0() { calls.push_back("0"); }
  void M1(int a) { calls.push_back("1:" + std::to_string(a)); }
  void M2(int a, const std::string& b) { calls.push_back("2:" + std::to_string(a) + b); }
  void M3(int a, int b, int c) { calls.push_back("3:" + std::to_string(a + b + c)); }
  int M4(int a, int b, int c, std::string d) {
    calls.push_back("4:" + std::to_string(a + b + c) + d);
    return 0;
  }
  void Const(int a) const { constCalls.push_back(a); }
  // Mutable because Const is a const method and still has to record its call.
  mutable std::vector<int> constCalls;
};

struct Controller : Left, Recorder {};

TEST_F(FunctorTest, MemberFunctorsOfEveryArityCallTheRightSubobject) {
  Controller controller;
  std::vector<std::unique_ptr<Functor>> functors;
  functors.emplace_back(MakeFunctor(&controller, &Recorder::M0));
  functors.emplace_back(MakeFunctor(&controller, &Recorder::M1, 1));
  functors.emplace_back(MakeFunctor(&controller, &Recorder::M2, 2, std::string("x")));
  functors.emplace_back(MakeFunctor(&controller, &Recorder::M3, 1, 1, 1));
  functors.emplace_back(MakeFunctor(&controller, &Recorder::M4, 1, 1, 2, std::string("y")));
  functors.emplace_back(MakeFunctor(&controller, &Recorder::Const, 9));
  for (auto& f : functors) (*f)();
  EXPECT_EQ(controller.calls, (std::vector<std::string>{"0", "1:1", "2:2x", "3:3", "4:4y"}));
  EXPECT_EQ(controller.constCalls, (std::vector<int>{9}));
  // Left comes first in Controller, so a call made with an unadjusted pointer would land on it. An
  // unchanged left shows that the Recorder part was reached instead.
  EXPECT_EQ(controller.left, 1);
}

TEST_F(FunctorTest, NamedShapesAreTheFamily) {
  Recorder recorder;
  Fundara::callback::MemberFunctor2<Recorder, void, int, const std::string&>* f =
      MakeFunctor(&recorder, &Recorder::M2, 5, std::string("z"));
  std::unique_ptr<Functor> owner(f);
  (*owner)();
  EXPECT_EQ(recorder.calls, (std::vector<std::string>{"2:5z"}));
}

// ---- where functors live: made on one thread, deleted on another ----

// A value of Size bytes that knows which functor it belongs to: a block
// handed out twice, or reused too early, overwrites another functor's mark.
template <std::size_t Size>
struct Marked {
  // Size must be a multiple of 4 for the words to fill it: 8 bytes give 2 words and 600 give 150.
  std::array<std::uint32_t, Size / 4> words;
  explicit Marked(std::uint32_t mark) { words.fill(mark); }
  bool Holds(std::uint32_t mark) const {
    for (std::uint32_t word : words) {
      if (word != mark) return false;
    }
    return true;
  }
};

// Atomic because makers and deleters run functors at the same time.
std::atomic<int> g_wrongMarks{0};

template <std::size_t Size>
void CheckMark(const Marked<Size>& value, std::uint32_t mark) {
  // The mark is bound twice, spread through the value and as the second argument. A mismatch means
  // that the functor's bytes changed between making and running it.
  if (!value.Holds(mark)) ++g_wrongMarks;
}

// One functor of each block size (the last one past the largest block).
Functor* MakeMarked(std::uint32_t mark) {
  // Consecutive marks cycle through the four sizes, which mixes them on each thread: mark 6 leaves
  // remainder 2 and gets 200 bytes.
  switch (mark % 4) {
    case 0:
      return MakeFunctor(&CheckMark<8>, Marked<8>(mark), mark);
    case 1:
      return MakeFunctor(&CheckMark<80>, Marked<80>(mark), mark);
    case 2:
      return MakeFunctor(&CheckMark<200>, Marked<200>(mark), mark);
    default:
      return MakeFunctor(&CheckMark<600>, Marked<600>(mark), mark);
  }
}

// Functors handed from thread to thread; Close ends Take's wait.
class Handover {
 public:
  void Give(Functor* f) {
    {
      std::lock_guard<std::mutex> hold(m_mutex);
      m_queue.push_back(f);
    }
    // One functor can serve only one waiter. Notifying after the lock is released spares the woken
    // thread a wait for the mutex.
    m_wake.notify_one();
  }
  Functor* Take() {
    std::unique_lock<std::mutex> hold(m_mutex);
    m_wake.wait(hold, [&] { return m_closed || !m_queue.empty(); });
    // The wait ends with an empty queue only after Close. Functors still queued at that point are
    // handed out first, and null comes once they are gone.
    if (m_queue.empty()) return nullptr;
    Functor* f = m_queue.front();
    m_queue.pop_front();
    return f;
  }
  void Close() {
    {
      std::lock_guard<std::mutex> hold(m_mutex);
      m_closed = true;
    }
    // Every waiting thread has to see the close, so waking one would leave the others asleep.
    m_wake.notify_all();
  }

 private:
  std::mutex m_mutex;
  std::condition_variable m_wake;
  std::deque<Functor*> m_queue;
  bool m_closed = false;
};

// Two makers, each also deleting its own functors now and then and the
// other's that come back to it; two deleters that run and delete the rest.
// Every functor still holds its own values when it runs.
TEST(FunctorHeap, FunctorsDeletedOnOtherThreadsNeverShareABlockWithALiveOne) {
  g_wrongMarks = 0;
  constexpr std::uint32_t kEach = 40000;
  Handover toDeleters, back;
  std::atomic<int> deleted{0};
  auto deleter = [&] {
    while (Functor* f = toDeleters.Take()) {
      (*f)();
      delete f;
      ++deleted;
    }
  };
  auto maker = [&](std::uint32_t first) {
    std::vector<std::unique_ptr<Functor>> kept;
    for (std::uint32_t mark = first; mark < first + kEach; ++mark) {
      Functor* f = MakeMarked(mark);
      // Five is tested before seven: mark 35 is kept, 14 goes to back and 8 goes to the deleters.
      if (mark % 5 == 0) {
        kept.emplace_back(f);  // deleted here, later
      } else if (mark % 7 == 0) {
        back.Give(f);  // deleted by the other maker or the end
      } else {
        toDeleters.Give(f);
      }
      if (kept.size() == 64) {
        // The batch is run and then deleted on the thread that made it, while the deleters free
        // other functors from the same maker.
        for (auto& own : kept) (*own)();
        kept.clear();
      }
    }
    // Fewer than 64 are left here. They run now and are deleted when kept goes out of scope.
    for (auto& own : kept) (*own)();
  };
  std::thread deleters[] = {std::thread(deleter), std::thread(deleter)};
  // The ranges are 0 to 39999 and 40000 to 79999, so no two functors carry the same mark.
  std::thread makers[] = {std::thread(maker, 0u), std::thread(maker, kEach)};
  for (auto& t : makers) t.join();
  // Both makers have been joined, so nothing more can arrive. Closing lets the loop below drain
  // the queue on this thread and then stop instead of waiting.
  back.Close();
  while (Functor* f = back.Take()) {
    (*f)();
    delete f;
  }
  // This must follow the joining of the makers: a deleter that found the queue closed and empty
  // earlier would leave, and functors given later would stay undeleted.
  toDeleters.Close();
  for (auto& t : deleters) t.join();
  EXPECT_EQ(g_wrongMarks, 0);
  EXPECT_GT(deleted, 0);
}

// A thread that ends leaves its functors usable; a later thread makes new
// ones among the blocks that come back. Every value is destroyed once.
TEST(FunctorHeap, FunctorsOutliveTheThreadThatMadeThem) {
  g_wrongMarks = 0;
  Target target;
  std::vector<std::unique_ptr<Functor>> orphans;
  for (std::uint32_t round = 0; round < 3; ++round) {
    std::thread([&] {
      // No lock is needed on orphans because each thread is joined before another touches it.
      // Marks start at 0, 1000 and 2000 in the three rounds, so they do not repeat.
      for (std::uint32_t i = 0; i < 300; ++i) orphans.emplace_back(MakeMarked(round * 1000 + i));
      orphans.emplace_back(MakeFunctor(&target, &Target::Use, Tracked()));
    }).join();
    for (auto& f : orphans) (*f)();
    // Deletion happens on a second new thread, after the one that made the functors has ended.
    std::thread([&] { orphans.clear(); }).join();
  }
  EXPECT_EQ(g_wrongMarks, 0);
  EXPECT_EQ(target.calls, 3);
  EXPECT_EQ(Tracked::live, 0);
}

// 64 is more than the usual alignment of heap blocks, so a functor holding this value needs
// special placement.
struct alignas(64) Wide {
  char bytes[64] = {};
};

void TakeWide(const Wide&, std::uintptr_t*) {}

TEST(FunctorHeap, FunctorsAreAlignedForTheirValues) {
  std::unique_ptr<Functor> plain(MakeFunctor(&TakeConstRef, std::string("x")));
  // The bare nullptr also checks that it is accepted for a pointer parameter. Neither functor is
  // run; only their addresses matter.
  std::unique_ptr<Functor> wide(MakeFunctor(&TakeWide, Wide(), nullptr));
  EXPECT_EQ(reinterpret_cast<std::uintptr_t>(plain.get()) % alignof(std::max_align_t), 0u);
  EXPECT_EQ(reinterpret_cast<std::uintptr_t>(wide.get()) % 64, 0u);
}

}  // namespace
