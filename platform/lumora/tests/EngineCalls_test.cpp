// The engine's answers to calls out of order, on unknown channels and with
// bad arguments (each -1 with its reason), the failures tests can arm, and
// the engine's own lifetime.

#include <gtest/gtest.h>

#include <functional>

#include "LumoraTestSupport.h"

namespace {

using namespace lumora::test;

// One engine, one local and one remote channel go through the table from top to bottom, and each
// step finds the state the earlier ones left. Capture at 320 x 240 is refused for want of a
// camera, accepted once the camera is set, and refused again as constructed already. A step moved,
// added or removed can thus change the answers of those after it.
TEST(LumoraEngineCalls, BadCallsAnswerMinusOneWithTheReason) {
  TestEngine e;
  TestPatternCamera camera("Calls");
  LumoFile* file = LumoFile::GetInterface(e.engine);
  LumoRecorder* recorder = LumoRecorder::GetInterface(e.engine);
  LumoScrnVideo* screen = LumoScrnVideo::GetInterface(e.engine);
  LumoTitleBanner* banner = LumoTitleBanner::GetInterface(e.engine);
  LumoHttpPush* push = LumoHttpPush::GetInterface(e.engine);
  LumoPreProcess* pre = LumoPreProcess::GetInterface(e.engine);
  ScreenCaptureParams screenRecord{0, 320, 0, 240, 384, 5, 0, 0, 320, 240, 0};
  const vidsurface::SurfaceId surface = vidsurface::CreateSurface();
  int channel = -1;
  int remote = -1;
  ASSERT_EQ(e.base->Lumo_CreateLocalChannel(channel), 0);
  ASSERT_EQ(e.base->Lumo_CreateRemoteChannel(remote), 0);
  // Both kinds share one numbering. The steps that give a local number to a remote call, or the
  // reverse, count on this: with equal numbers they would reach an existing channel instead of
  // answering kLumoErrorBadChannel.
  EXPECT_NE(channel, remote);
  LumoCodecRecord h264{};
  ASSERT_EQ(e.codec->GetCodec(0, h264), 0);
  EXPECT_EQ(h264.type, kLumoCodecH264);
  EXPECT_EQ(e.codec->NumberOfCodecs(), 1);
  const unsigned char* bytes = nullptr;
  int length = 0;
  int width = 0, height = 0;

  struct Step {
    const char* what;
    // The calls capture by reference and run in the loop, not while the table is built, so they
    // see what earlier steps did to the locals.
    std::function<int()> call;
    int error;  // kLumoErrorNone: the call succeeds
  };
  const Step steps[] = {
      {"capture before a camera",
       [&] { return e.base->Lumo_ConstructDeviceCapturing(channel, 320, 240, 15, 0); }, kLumoErrorNoDevice},
      {"an unknown camera", [&] { return e.device->Lumo_SetVideoDevice(channel, u"Nobody"); },
       kLumoErrorNoDevice},
      {"the camera", [&] { return e.device->Lumo_SetVideoDevice(channel, u"Calls"); }, kLumoErrorNone},
      {"start before construct", [&] { return e.base->Lumo_StartDeviceCapturing(channel); },
       kLumoErrorBadState},
      {"an odd width", [&] { return e.base->Lumo_ConstructDeviceCapturing(channel, 321, 240, 15, 0); },
       kLumoErrorBadArgument},
      {"frame rate 0", [&] { return e.base->Lumo_ConstructDeviceCapturing(channel, 320, 240, 0, 0); },
       kLumoErrorBadArgument},
      // The format word holds 12 bits of width.
      {"a width of 4096", [&] { return e.base->Lumo_ConstructDeviceCapturing(channel, 4096, 240, 15, 0); },
       kLumoErrorBadArgument},
      {"construct", [&] { return e.base->Lumo_ConstructDeviceCapturing(channel, 320, 240, 15, 0); },
       kLumoErrorNone},
      {"construct twice", [&] { return e.base->Lumo_ConstructDeviceCapturing(channel, 320, 240, 15, 0); },
       kLumoErrorBadState},
      {"another camera while constructed", [&] { return e.device->Lumo_SetVideoDevice(channel, u"Calls"); },
       kLumoErrorBadState},
      {"send without a transport", [&] { return e.base->Lumo_StartSend(channel, false); },
       kLumoErrorBadState},
      {"an unknown channel", [&] { return e.base->Lumo_StartSend(channel + 100, false); },
       kLumoErrorBadChannel},
      {"a remote call on a local channel", [&] { return e.base->Lumo_StartRemotePlayout(channel, 1); },
       kLumoErrorBadChannel},
      {"a local delete of a remote channel", [&] { return e.base->Lumo_DeleteChannel(remote); },
       kLumoErrorBadChannel},
      {"a codec of another type",
       [&] {
         // Works on a copy, because later codec steps start from h264 too; with only the type
         // changed, nothing else in the record can be the reason for the refusal.
         LumoCodecRecord other = h264;
         other.type = 4;
         return e.codec->Lumo_SetSendCodec(channel, other);
       },
       kLumoErrorBadArgument},
      {"a bit rate of 1 kbit/s",
       [&] {
         LumoCodecRecord slow = h264;
         slow.bitRateKbps = 1;
         return e.codec->Lumo_SetSendCodec(channel, slow);
       },
       kLumoErrorBadArgument},
      {"an odd codec size", [&] { return e.codec->Lumo_SetSendCodec(channel, h264, 321, 240); },
       kLumoErrorBadArgument},
      {"codec index 1", [&] { return e.codec->GetCodec(1, h264); }, kLumoErrorBadArgument},
      {"a snapshot before any picture",
       [&] { return e.snapshot->Lumo_GetLocalSnapshot(channel, bytes, length, 0); }, kLumoErrorNoPicture},
      {"a playout window before construct",
       [&] { return e.base->Lumo_AddLocalPlayoutWindow(channel, surface); }, kLumoErrorBadState},
      {"a playout construct", [&] { return e.base->Lumo_ConstructLocalPlayout(channel, false, 0); },
       kLumoErrorNone},
      {"a playout into no surface", [&] { return e.base->Lumo_StartLocalPlayout(channel, 0); },
       kLumoErrorBadArgument},
      {"a rectangle of no surface",
       [&] {
         // The playout is constructed by now and the rectangle is not empty, so surface 0 is what
         // is refused.
         return e.window->Lumo_SetLocalWindowRect(channel, 0, LumoRect{0, 0, 10, 10});
       },
       kLumoErrorBadArgument},
      {"a rectangle of no remote playout",
       [&] {
         // The same rectangle on an existing remote channel, but no step constructs its playout:
         // the state is wrong, not the argument.
         return e.window->Lumo_SetRemoteWindowRect(remote, LumoRect{0, 0, 10, 10});
       },
       kLumoErrorBadState},
      {"a filter by an unknown name", [&] { return pre->Lumo_EnableFilterByName(channel, u"Blur Filter"); },
       kLumoErrorBadArgument},
      {"a filter by its name", [&] { return pre->Lumo_EnableFilterByName(channel, u"Mirror Filter"); },
       kLumoErrorNone},
      {"filter 6", [&] { return pre->Lumo_DisableFilter(channel, 6); }, kLumoErrorBadArgument},
      {"a capture size beyond the list",
       [&] { return e.device->Lumo_GetCaptureSize(u"Calls", 9, width, height); }, kLumoErrorBadArgument},
      {"a sample of no channel",
       [&] { return e.network->Lumo_ReceiveMediaSampleEx(remote + 100, nullptr, 0, 0); },
       kLumoErrorBadChannel},
      {"a null sample", [&] { return e.network->Lumo_ReceiveMediaSampleEx(remote, nullptr, 0, 0); },
       kLumoErrorBadArgument},
      {"a file's start without a file", [&] { return file->StartFileCapturing(channel); },
       kLumoErrorBadState},
      {"a recording without its record", [&] { return recorder->StartRecording(nullptr, 0, 0); },
       kLumoErrorBadArgument},
      {"a screen capture not configured", [&] { return screen->BeginCapture(channel); }, kLumoErrorBadState},
      {"a title banner hidden that was never shown", [&] { return banner->HideBanner(channel); },
       kLumoErrorNone},
      {"a caption without its record", [&] { return banner->ShowCaption(channel, nullptr); },
       kLumoErrorBadArgument},
      {"a caption on no channel", [&] { return banner->HideCaption(remote + 100); }, kLumoErrorBadChannel},
      {"a live push to a file name",
       [&] { return push->StartPush(&screenRecord, 0, u"/tmp/x.flv", 0, 0, 0); }, kLumoErrorBadArgument},
      {"stops of what never ran",
       [&] {
         // Each stop answers 0 or -1, and or-ing keeps a failure visible: 0 | -1 | 0 is -1. The
         // operands may run in any order, so the three stops must not depend on one another.
         return e.base->Lumo_StopSend(channel, false) | e.base->Lumo_StopDeviceCapturing(channel) |
                e.base->Lumo_StopRemotePlayout(remote);
       },
       kLumoErrorNone},
      {"delete", [&] { return e.base->Lumo_DeleteChannel(channel); }, kLumoErrorNone},
      {"delete twice", [&] { return e.base->Lumo_DeleteChannel(channel); }, kLumoErrorBadChannel},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.what);
    if (step.error == kLumoErrorNone) {
      EXPECT_EQ(step.call(), 0);
    } else {
      EXPECT_EQ(step.call(), -1);
      // The reason is asked for at once, before another call can replace it. It is read from the
      // base interface whichever interface failed, so the reason belongs to the engine and not to
      // one interface. A step that succeeds has its reason left unchecked.
      EXPECT_EQ(e.base->GetEngineError(), step.error);
    }
  }
  // Six filters have indices 0 to 5, so 6, refused in the table and by GetFilterName below, is the
  // first one past the end.
  EXPECT_EQ(pre->NumberOfFilters(), 6);
  char16_t name[64] = {};
  EXPECT_EQ(pre->GetFilterName(0, name, 64), 0);
  EXPECT_EQ(std::u16string(name), u"DeInterLaceSmooth Filter");
  EXPECT_EQ(pre->GetFilterName(6, name, 64), -1);
  vidsurface::DestroySurface(surface);
  // Each interface taken above by GetInterface is given back, because an engine with interfaces
  // held refuses an unforced Delete.
  pre->Release();
  push->Release();
  banner->Release();
  screen->Release();
  recorder->Release();
  file->Release();
}

TEST(LumoraEngineCalls, ArmedFailuresFailTheNextCallsOnly) {
  TestEngine e;
  int channel = -1;
  // Armed failures are kept by call name and add up: with one for Lumo_CreateLocalChannel and two
  // for GetCodec, the first call of the one and the first two of the other fail, and the next of
  // each gets through.
  lumora::testhooks::FailNextCall("Lumo_CreateLocalChannel");
  lumora::testhooks::FailNextCall("GetCodec");
  lumora::testhooks::FailNextCall("GetCodec");
  EXPECT_EQ(e.base->Lumo_CreateLocalChannel(channel), -1);
  EXPECT_EQ(e.base->GetEngineError(), kLumoErrorInjected);
  EXPECT_EQ(e.base->Lumo_CreateLocalChannel(channel), 0);
  LumoCodecRecord record{};
  EXPECT_EQ(e.codec->GetCodec(0, record), -1);
  EXPECT_EQ(e.codec->GetCodec(0, record), -1);
  EXPECT_EQ(e.codec->GetCodec(0, record), 0);
  lumora::testhooks::FailNextCall("Lumo_StartSend");
  lumora::testhooks::ClearFailures();
  EXPECT_EQ(e.base->Lumo_StopSend(channel, false), 0);
}

TEST(LumoraEngineCalls, TheEngineGoesOnlyOnceItsInterfacesAreReleased) {
  EXPECT_EQ(LumoBase::GetInterface(nullptr), nullptr);
  // Delete takes the pointer by reference and sets it to null when the engine goes, so a null
  // engine needs a variable of its own.
  QuarvLumora* none = nullptr;
  EXPECT_TRUE(QuarvLumora::Delete(none, false));

  QuarvLumora* engine = QuarvLumora::Create();
  ASSERT_NE(engine, nullptr);
  LumoBase* base = LumoBase::Lumo_GetInterface(engine);
  LumoCodec* codec = LumoCodec::GetInterface(engine);
  int channel = -1;
  // Interfaces can be had before Init, and the base one can already tell why a call failed, but
  // channels need Init first: the same call succeeds below.
  EXPECT_EQ(base->Lumo_CreateLocalChannel(channel), -1);
  EXPECT_EQ(base->GetEngineError(), kLumoErrorNotInitialised);
  EXPECT_EQ(base->Init(), 0);
  EXPECT_EQ(base->Lumo_CreateLocalChannel(channel), 0);
  // base and codec are still held, so the unforced Delete refuses and leaves both the engine and
  // the pointer in use.
  EXPECT_FALSE(QuarvLumora::Delete(engine, false));
  EXPECT_NE(engine, nullptr);
  // Release answers how many interfaces are still held on the engine, not how many of its own
  // kind: base is still out, so codec's gives 1 and base's then 0.
  EXPECT_EQ(codec->Release(), 1);
  EXPECT_EQ(base->Release(), 0);
  EXPECT_TRUE(QuarvLumora::Delete(engine, false));
  EXPECT_EQ(engine, nullptr);

  // Told to, it goes with interfaces held (the holder must not use them).
  engine = QuarvLumora::Create();
  // The result is dropped on purpose: the interface counts as held, which is what the forced
  // Delete below must override.
  LumoDynamicAdjustment::GetInterface(engine);
  EXPECT_TRUE(QuarvLumora::Delete(engine, true));
}

}  // namespace
