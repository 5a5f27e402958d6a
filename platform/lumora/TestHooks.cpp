// The test hooks (lumora/LumoraTestHooks.h) that reach into the engine; the
// failures are in Failures.cpp.

#include "DeviceWatcher.h"
#include "Engine.h"
#include "Stamp.h"
#include "TestClock.h"
#include "lumora/LumoraTestHooks.h"

namespace lumora::testhooks {

// Forwards the tests' calls to the engine's own code: the test-pattern names, the shared
// TestClock, the stamps and an engine's channels. A camera call pokes the device watchers after
// the name list took the change, not when it refused it. The channel calls look the channel up
// first and answer false or -1 for a null engine or an unknown channel.
bool AddTestPatternCamera(const std::string& name) {
  if (!AddTestPatternName(name)) return false;
  DeviceWatcher::PokeAll();
  return true;
}

bool RemoveTestPatternCamera(const std::string& name) {
  if (!RemoveTestPatternName(name)) return false;
  DeviceWatcher::PokeAll();
  return true;
}

void UseManualClock() { TestClock::Instance().UseManual(); }
void UseRealClock() { TestClock::Instance().UseReal(); }

void AdvanceClock(std::chrono::microseconds step) {
  // Ticks per microsecond as a whole number: kTicksPerSecond has to be a multiple of 1000000, and
  // below that the factor would be 0.
  TestClock::Instance().Advance(step.count() * (kTicksPerSecond / 1000000));
}

std::int64_t ClockNow() { return TestClock::Instance().Now(); }

bool WaitForCaptures(std::chrono::milliseconds timeout) {
  return TestClock::Instance().WaitForCaptures(timeout.count());
}

std::uint16_t StampTag(std::string_view listedName) { return StampTagOf(listedName); }

std::optional<Stamp> ReadStamp(const std::uint32_t* pixels, int width, int height, int stride) {
  return ReadStampOf(pixels, width, height, stride);
}

bool GetReceiveCounters(QuarvLumora* engine, int channel, ReceiveCounters& counters) {
  if (!engine) return false;
  // The shared pointer keeps the channel alive while its counters are read.
  const std::shared_ptr<RemoteChannel> remote = Engine::Of(engine)->Remote(channel);
  if (!remote) return false;
  counters = remote->Counters();
  return true;
}

bool GetSendCounters(QuarvLumora* engine, int channel, SendCounters& counters) {
  if (!engine) return false;
  const std::shared_ptr<LocalChannel> local = Engine::Of(engine)->Local(channel);
  if (!local) return false;
  counters = local->Counters();
  return true;
}

int FeedPicture(QuarvLumora* engine, int channel, const AVFrame& picture, std::int64_t time) {
  // Takes reference-counted frames only, those with a first buffer.
  if (!engine || !picture.buf[0]) return -1;
  const std::shared_ptr<LocalChannel> local = Engine::Of(engine)->Local(channel);
  if (!local) return -1;
  return local->Feed(picture, time) == kLumoErrorNone ? 0 : -1;
}

}  // namespace lumora::testhooks
