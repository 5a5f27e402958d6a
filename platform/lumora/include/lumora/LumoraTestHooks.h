#pragma once

// Test hooks of the video engine. They are inert until a test calls them:
// the program never calls them, so a user's engine lists only the cameras
// that are there and runs its test-pattern cameras (if PALVO_SYNTHETIC_CAMERAS
// names any, as the demos do) on the real clock.
//
// Any thread.

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "lumora/Lumora.h"

struct AVFrame;

namespace lumora::testhooks {

// Test-pattern cameras. Adding a name puts it into PALVO_SYNTHETIC_CAMERAS
// (the process's environment) and makes every engine's device thread call
// OnDevChange(true, <listed name>); removing it does the opposite. False when
// the name is there already (or not there), empty or holds a comma.
LUMORA_EXPORT bool AddTestPatternCamera(const std::string& name);
LUMORA_EXPORT bool RemoveTestPatternCamera(const std::string& name);

// Makes the next call of the named operation fail with kLumoErrorInjected,
// in whichever engine makes it first: a name as the interfaces spell it
// ("Lumo_StartSend", "Init", "GetCodec", ...). Calls armed for the same name
// add up. ClearFailures disarms every name.
LUMORA_EXPORT void FailNextCall(const std::string& operation);
LUMORA_EXPORT void ClearFailures();

// The test-pattern clock, which paces every test-pattern camera (a camera
// delivers frame k at its start time plus k / frame rate). The real clock
// runs by default; the manual clock stands still until advanced, and the
// cameras then deliver every frame that fell due, as fast as they can.
LUMORA_EXPORT void UseManualClock();
LUMORA_EXPORT void UseRealClock();
LUMORA_EXPORT void AdvanceClock(std::chrono::microseconds step);
// The clock's time in 100-ns units.
LUMORA_EXPORT std::int64_t ClockNow();
// True once every capturing test-pattern camera has delivered every frame
// due by the clock: captured, drawn into its playouts, encoded and handed to
// its transport. False when that took longer than timeout (real time).
LUMORA_EXPORT bool WaitForCaptures(std::chrono::milliseconds timeout);

// The stamp a test-pattern camera draws into the top half of each picture:
// its frame counter (0 for the first frame a capture delivers) and a tag of
// its listed name, as a block code with a check.
struct Stamp {
  std::uint32_t counter = 0;
  std::uint16_t tag = 0;
  bool operator==(const Stamp&) const = default;
};
LUMORA_EXPORT std::uint16_t StampTag(std::string_view listedName);
// The stamp of a picture of 0xffRRGGBB pixels (stride in bytes), at any
// size it was scaled to; empty when the picture holds none that checks.
LUMORA_EXPORT std::optional<Stamp> ReadStamp(const std::uint32_t* pixels, int width, int height, int stride);
inline std::optional<Stamp> ReadStamp(const vidsurface::FrameBuffer& frame) {
  return ReadStamp(frame.Pixels(), frame.Width(), frame.Height(), frame.Stride());
}

// What a remote channel made of the samples it was given.
struct ReceiveCounters {
  std::int64_t samples = 0;           // handed to Lumo_ReceiveMediaSampleEx
  std::int64_t samplesMalformed = 0;  // sizes that do not add up: dropped
  std::int64_t samplesDuplicate = 0;  // a packet of the frame already held
  std::int64_t framesComplete = 0;    // every packet there, sizes right
  std::int64_t framesLost = 0;        // a packet (or a whole frame) missing
  std::int64_t framesSkipped = 0;     // whole, but waiting for a key frame
  std::int64_t framesDecoded = 0;     // pictures out of the decoder
  std::int64_t decodeErrors = 0;
  std::int64_t picturesOversized = 0;  // beyond 4096 x 4096: never allocated
  std::int64_t picturesDrawn = 0;      // drawn into the playout's surface
};
// False for an unknown channel.
LUMORA_EXPORT bool GetReceiveCounters(QuarvLumora* engine, int channel, ReceiveCounters& counters);

// What a local channel did with its pictures.
struct SendCounters {
  std::int64_t pictures = 0;  // captured (or fed)
  std::int64_t encoded = 0;   // frames out of the encoder
  std::int64_t packets = 0;   // handed to the transport
};
LUMORA_EXPORT bool GetSendCounters(QuarvLumora* engine, int channel, SendCounters& counters);

// Hands one picture (YUV420P, reference-counted: the engine may keep a
// reference) to a local channel as if its camera had captured it: drawn
// into its local playouts and encoded when it sends, on the calling thread.
// The capture must not run (-1 then). time in 100-ns units.
LUMORA_EXPORT int FeedPicture(QuarvLumora* engine, int channel, const AVFrame& picture, std::int64_t time);

}  // namespace lumora::testhooks
