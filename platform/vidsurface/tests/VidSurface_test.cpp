// The surface registry: the fields of a surface, frames that stay whole while
// newer ones are drawn, the frame-ready callback's lifetime, and the hosts.

#include "vidsurface/VidSurface.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "vidsurface/CallGate.h"

namespace {

using namespace vidsurface;

// Take gives null for a size outside 1..kMaxFrameSide and the fill writes through its result at
// once, so the sizes passed here must be valid. The pixels are written while the buffer still has
// one owner; Share then takes it over and hands it on as const.
FramePtr Filled(FramePool& pool, int width, int height, std::uint32_t pixel) {
  std::unique_ptr<FrameBuffer> buffer = pool.Take(width, height);
  std::fill(buffer->Pixels(), buffer->Pixels() + width * height, pixel);
  return pool.Share(std::move(buffer));
}

TEST(VidSurfaceRegistry, FieldsOfKnownAndUnknownSurfaces) {
  const SurfaceId a = CreateSurface(7);
  const SurfaceId b = CreateSurface();
  ASSERT_NE(a, 0u);
  ASSERT_NE(b, 0u);
  EXPECT_NE(a, b);
  EXPECT_EQ(ViewOf(a), 7u);
  EXPECT_EQ(ViewOf(b), 0u);
  EXPECT_FALSE(IsVisible(a));
  EXPECT_EQ(GetRect(a), Rect{});

  EXPECT_TRUE(SetRect(a, Rect{0, 0, 320, 240}));
  EXPECT_TRUE(SetVisible(a, true));
  EXPECT_TRUE(AttachView(b, 9));
  EXPECT_EQ(GetRect(a)->Width(), 320);
  EXPECT_TRUE(IsVisible(a));
  EXPECT_EQ(ViewOf(b), 9u);
  EXPECT_FALSE(IsVisible(b));

  ASSERT_TRUE(DestroySurface(a));
  // Two ids that have to be refused alike: one that was valid until the line above, and 0, which
  // no surface gets. Surface b still exists meanwhile, so the refusals come from the id and not
  // from an empty registry.
  const SurfaceId gone[] = {a, 0};
  for (const SurfaceId id : gone) {
    SCOPED_TRACE(id);
    EXPECT_FALSE(SurfaceExists(id));
    EXPECT_FALSE(SetRect(id, Rect{0, 0, 1, 1}));
    EXPECT_FALSE(GetRect(id).has_value());
    EXPECT_FALSE(SetVisible(id, true));
    EXPECT_FALSE(AttachView(id, 1));
    EXPECT_EQ(ViewOf(id), 0u);
    EXPECT_EQ(LatestFrame(id).buffer, nullptr);
    EXPECT_FALSE(SetFrameReady(id, [](SurfaceId, std::uint64_t) {}));
    EXPECT_FALSE(DestroySurface(id));
  }
  EXPECT_FALSE(Publish(a, Filled(*FramePool::Create(), 2, 2, 1)));
  EXPECT_NE(CreateSurface(), a) << "an id came back at once";
  EXPECT_TRUE(DestroySurface(b));
}

TEST(VidSurfaceRegistry, ReadersKeepTheirFrameWhileNewerOnesAreDrawn) {
  const SurfaceId id = CreateSurface();
  auto pool = FramePool::Create();
  // A plain integer is enough: the callback runs on the publishing thread, here the test's own, so
  // the value is set by the time Publish returns.
  std::uint64_t readyCount = 0;
  ASSERT_TRUE(SetFrameReady(id, [&](SurfaceId surface, std::uint64_t counter) {
    EXPECT_EQ(surface, id);
    readyCount = counter;
  }));
  EXPECT_EQ(LatestFrame(id).counter, 0u);
  // A refused null frame must not be counted, or the next Publish would report 2 instead of 1.
  EXPECT_FALSE(Publish(id, nullptr));

  ASSERT_TRUE(Publish(id, Filled(*pool, 4, 2, 0xff102030)));
  // This copy shares ownership of the buffer, which keeps it out of the pool until the reset
  // further down.
  Frame first = LatestFrame(id);
  EXPECT_EQ(first.counter, 1u);
  EXPECT_EQ(readyCount, 1u);
  ASSERT_EQ(first.buffer->Width(), 4);
  EXPECT_EQ(first.buffer->Stride(), 16);

  // Two more frames while the reader holds the first: it stays as it was.
  ASSERT_TRUE(Publish(id, Filled(*pool, 4, 2, 0xff405060)));
  ASSERT_TRUE(Publish(id, Filled(*pool, 4, 2, 0xff708090)));
  EXPECT_EQ(readyCount, 3u);
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 4; ++x) EXPECT_EQ(first.buffer->Pixel(x, y), 0xff102030u);
  EXPECT_EQ(LatestFrame(id).buffer->Pixel(3, 1), 0xff708090u);

  // Frames nobody holds go back to the pool and are drawn into again.
  EXPECT_EQ(pool->Idle(), 1u);  // the second frame
  const FrameBuffer* held = first.buffer.get();
  first.buffer.reset();
  EXPECT_EQ(pool->Idle(), 2u);
  // The third frame is still the surface's latest, so the idle buffers are the first and the
  // second. Taking both makes the check below independent of the order in which the pool hands
  // them out.
  std::unique_ptr<FrameBuffer> again = pool->Take(4, 2);
  std::unique_ptr<FrameBuffer> again2 = pool->Take(4, 2);
  EXPECT_TRUE(again.get() == held || again2.get() == held);
  EXPECT_EQ(pool->Take(0, 2), nullptr);
  EXPECT_EQ(pool->Take(4, kMaxFrameSide + 1), nullptr);
  EXPECT_TRUE(DestroySurface(id));
}

// A publisher on another thread while the callback is replaced: once
// SetFrameReady (or DestroySurface) returned, the old callback never runs
// again, even for a frame published just before.
TEST(VidSurfaceRegistry, NoOldCallbackRunsAfterItWasReplaced) {
  for (const bool destroy : {false, true}) {
    SCOPED_TRACE(destroy ? "destroyed" : "replaced");
    const SurfaceId id = CreateSurface();
    auto pool = FramePool::Create();
    std::atomic<bool> replaced{false};
    std::atomic<int> lateCalls{0};
    std::atomic<int> calls{0};
    ASSERT_TRUE(SetFrameReady(id, [&](SurfaceId, std::uint64_t) {
      // Slow enough that the replacement usually meets a call under way.
      std::atomic<int> spin{0};
      while (spin.fetch_add(1, std::memory_order_relaxed) < 20000) {
      }
      if (replaced.load()) ++lateCalls;
      ++calls;
    }));
    std::atomic<bool> stop{false};
    // The result of Publish is ignored, since it turns false as soon as the surface is destroyed
    // while this loop still runs.
    std::thread publisher([&] {
      while (!stop.load()) Publish(id, Filled(*pool, 2, 2, 0xff000000));
    });
    while (calls.load() < 3) std::this_thread::yield();
    if (destroy) {
      ASSERT_TRUE(DestroySurface(id));
    } else {
      ASSERT_TRUE(SetFrameReady(id, nullptr));
    }
    // Set only once the replacing call has returned. A callback that was under way has finished by
    // then and read false; one that reads true ran too late.
    replaced = true;
    // With the callback gone, calls stands still and the bound is fixed: after 5 calls the loop
    // waits for frame 15, so frames do get published without a callback. A destroyed surface
    // reports counter 0 for good, and waiting on it would never end.
    while (!destroy && LatestFrame(id).counter < static_cast<std::uint64_t>(calls.load()) + 10)
      std::this_thread::yield();
    stop = true;
    // Joined before lateCalls is read, so that no call can still add to it, and before the locals
    // that both lambdas capture by reference go away.
    publisher.join();
    EXPECT_EQ(lateCalls.load(), 0);
    DestroySurface(id);
  }
}

TEST(VidSurfaceRegistry, CallbackMayReplaceOrDestroyItsOwnSurface) {
  const SurfaceId a = CreateSurface();
  const SurfaceId b = CreateSurface();
  auto pool = FramePool::Create();
  int aCalls = 0;
  int bCalls = 0;
  ASSERT_TRUE(SetFrameReady(a, [&](SurfaceId id, std::uint64_t) {
    ++aCalls;
    // Runs inside the very call it replaces; waiting for that call to finish would block forever.
    EXPECT_TRUE(SetFrameReady(id, nullptr));
  }));
  ASSERT_TRUE(SetFrameReady(b, [&](SurfaceId id, std::uint64_t) {
    ++bCalls;
    EXPECT_TRUE(DestroySurface(id));
  }));
  // The second round shows the effect of the first: a still counts its frame but calls nobody, and
  // b no longer exists, so its frame is refused. Hence one call each and a counter of 2 for a.
  for (int i = 0; i < 2; ++i) {
    Publish(a, Filled(*pool, 2, 2, 0xff000000));
    Publish(b, Filled(*pool, 2, 2, 0xff000000));
  }
  EXPECT_EQ(aCalls, 1);
  EXPECT_EQ(bCalls, 1);
  EXPECT_FALSE(SurfaceExists(b));
  EXPECT_EQ(LatestFrame(a).counter, 2u);
  EXPECT_TRUE(DestroySurface(a));
}

TEST(VidSurfaceRegistry, Hosts) {
  EXPECT_FALSE(RegisterHost(0));
  EXPECT_FALSE(IsHostLive(41));
  EXPECT_TRUE(RegisterHost(41));
  EXPECT_FALSE(RegisterHost(41));
  EXPECT_TRUE(IsHostLive(41));
  // One removal is enough although 41 was offered twice: the refused second registration left
  // nothing behind.
  EXPECT_TRUE(UnregisterHost(41));
  EXPECT_FALSE(UnregisterHost(41));
  EXPECT_FALSE(IsHostLive(41));
}

// The gate's sessions: work prepared for a session closed since never runs,
// and Close from inside a call does not wait for itself.
TEST(VidSurfaceCallGate, SessionsAndCloseFromInside) {
  CallGate gate;
  int runs = 0;
  // A new gate is closed, and session 0 stands for whichever session is open, so there is none to
  // run in.
  EXPECT_FALSE(gate.Call(0, [&] { ++runs; }));
  const std::uint64_t first = gate.Open();
  EXPECT_EQ(gate.Session(), first);
  EXPECT_TRUE(gate.Call(first, [&] { ++runs; }));
  EXPECT_TRUE(gate.Call(0, [&] {
    ++runs;
    EXPECT_TRUE(gate.CallingHere());
    // Close finds this gate once in the thread's own list and one active call in total, so its
    // wait condition, 1 == 1, holds at once.
    gate.Close();
  }));
  EXPECT_FALSE(gate.CallingHere());
  EXPECT_EQ(gate.Session(), 0u);
  const std::uint64_t second = gate.Open();
  EXPECT_NE(second, first);
  // Open counts up from 0, and closing keeps the number: first is 1 and second is 2, so a call
  // made for 1 is refused although the gate is open again.
  EXPECT_FALSE(gate.Call(first, [&] { ++runs; }));
  EXPECT_TRUE(gate.Call(second, [&] { ++runs; }));
  EXPECT_EQ(runs, 3);
}

}  // namespace
