// The module's media sample: the result codes and flags the receive path
// and the engine rely on, as one table of edge cases; the buffer it adopts;
// and its references taken and given back from two threads while the engine
// reads it.

#include "CMediaSampleEx.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <thread>

#include "lumora/Lumora.h"

namespace {

using optrel::CMediaSampleEx;

// The sample is reference counted, so the smart pointer gives back its reference instead of
// deleting the object.
struct SampleRelease {
  void operator()(CMediaSampleEx* sample) const {
    if (sample) sample->Release();
  }
};
using SamplePtr = std::unique_ptr<CMediaSampleEx, SampleRelease>;

// A counted object standing for a media type's pUnk.
class Counted : public IUnknown {
 public:
  HRESULT QueryInterface(REFIID, void**) override { return E_NOINTERFACE; }
  std::uint32_t AddRef() override { return ++references; }
  std::uint32_t Release() override { return --references; }
  // Starts at the test's own reference. Release never deletes, so the object can live on the stack
  // and its count can still be read at 1.
  std::uint32_t references = 1;
};

TEST(OptrelMediaSample, EdgeCases) {
  constexpr std::int32_t kSize = 64;
  const IID other = {1, 2, 3, {4, 5, 6, 7, 8, 9, 10, 11}};
  struct Case {
    const char* what;
    std::function<void(CMediaSampleEx&)> check;
  };
  const Case cases[] = {
      {"a length one byte beyond the buffer",
       [](CMediaSampleEx& s) {
         EXPECT_EQ(s.SetActualDataLength(10), S_OK);
         // 65 bytes do not fit the 64-byte buffer; the refused call must leave the length at 10,
         // while exactly 64 is accepted.
         EXPECT_EQ(s.SetActualDataLength(kSize + 1), VFW_E_BUFFER_OVERFLOW);
         EXPECT_EQ(s.GetActualDataLength(), 10);
         EXPECT_EQ(s.SetActualDataLength(kSize), S_OK);
       }},
      {"a start time alone",
       [](CMediaSampleEx& s) {
         REFERENCE_TIME start = 5, stop = 0;
         s.SetTime(&start, nullptr);
         // Cleared so that the 5 read below can only come from the sample.
         start = 0;
         EXPECT_EQ(s.GetTime(&start, &stop), VFW_S_NO_STOP_TIME);
         EXPECT_EQ(start, 5);
         // Without a stop time the sample reports start plus one, 5 + 1 = 6, and says so in its
         // result code.
         EXPECT_EQ(stop, 6);
         // Two null pointers clear the times, so the next query fails instead of giving the old
         // start.
         s.SetTime(nullptr, nullptr);
         EXPECT_EQ(s.GetTime(&start, &stop), VFW_E_SAMPLE_TIME_NOT_SET);
       }},
      {"frame type 0",
       [](CMediaSampleEx& s) {
         // A new sample is not a sync point; setting frame type 0 makes it one.
         EXPECT_EQ(s.IsSyncPoint(), S_FALSE);
         s.SetFrameType(0);
         EXPECT_EQ(s.IsSyncPoint(), S_OK);
         EXPECT_EQ(s.GetFrameType(), 0);
       }},
      {"each interface id",
       [&](CMediaSampleEx& s) {
         for (const IID& iid : {IID_IUnknown, IID_IMediaSample, IID_IMediaSampleEx}) {
           void* object = nullptr;
           EXPECT_EQ(s.QueryInterface(iid, &object), S_OK);
           EXPECT_EQ(object, static_cast<IMediaSampleEx*>(&s));
           // The sample starts with one reference and the query makes two, so Release must return
           // 1. This also restores the count for the next id.
           EXPECT_EQ(s.Release(), 1u) << "the query added a reference";
         }
         // Starts non-null, so the check below proves that a refused query clears the caller's
         // pointer.
         void* object = &s;
         EXPECT_EQ(s.QueryInterface(other, &object), E_NOINTERFACE);
         EXPECT_EQ(object, nullptr);
         EXPECT_EQ(s.QueryInterface(IID_IMediaSampleEx, nullptr), E_POINTER);
       }},
      {"media types",
       [](CMediaSampleEx& s) {
         AM_MEDIA_TYPE before{};
         // Points at a real object first, to show that a sample without a media type sets the
         // caller's pointer to null.
         AM_MEDIA_TYPE* copy = &before;
         EXPECT_EQ(s.GetMediaType(&copy), S_FALSE);
         EXPECT_EQ(copy, nullptr);
         Counted unknown;
         std::uint8_t format[4] = {9, 8, 7, 6};
         AM_MEDIA_TYPE type{};
         type.lSampleSize = 42;
         type.pUnk = &unknown;
         type.cbFormat = sizeof format;
         type.pbFormat = format;
         EXPECT_EQ(s.SetMediaType(&type), S_OK);
         EXPECT_EQ(s.GetMediaType(&copy), S_OK);
         ASSERT_NE(copy, nullptr);
         EXPECT_EQ(copy->lSampleSize, 42u);
         // The format block is copied, not shared: a different address with the same four bytes.
         EXPECT_NE(copy->pbFormat, format);
         EXPECT_EQ(std::memcmp(copy->pbFormat, format, sizeof format), 0);
         // One reference is the test's own, one belongs to the type stored in the sample and one
         // to the copy handed out. DeleteMediaType gives back the last of these and
         // SetMediaType(nullptr) the stored one, which leaves 1.
         EXPECT_EQ(unknown.references, 3u) << "the sample's copy and the caller's";
         DeleteMediaType(copy);
         EXPECT_EQ(s.SetMediaType(nullptr), S_OK);
         EXPECT_EQ(unknown.references, 1u);
         EXPECT_EQ(s.GetMediaType(&copy), S_FALSE);
       }},
      {"the buffer adopted",
       [](CMediaSampleEx& s) {
         // Allocated with malloc because the sample takes the block over; the test must not free
         // it after SetBuffer.
         void* block = std::malloc(7);
         std::memcpy(block, "payload", 7);
         s.SetBuffer(block, 7);
         std::uint8_t* data = nullptr;
         EXPECT_EQ(s.GetPointer(&data), S_OK);
         EXPECT_EQ(data, block);
         EXPECT_EQ(s.GetSize(), 7);
         // Adopting a block replaces both the capacity and the data length: 7 instead of the
         // initial 64, so a length of 8 is now refused.
         EXPECT_EQ(s.GetActualDataLength(), 7);
         EXPECT_EQ(s.SetActualDataLength(8), VFW_E_BUFFER_OVERFLOW);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A fresh sample for each case, so no state carries over from one to the next.
    SamplePtr sample(new CMediaSampleEx(kSize));
    c.check(*sample);
  }
}

// A received packet stays with whoever holds it: the engine reads it during
// Lumo_ReceiveMediaSampleEx while another owner takes and gives back
// references; the last Release, whoever makes it, frees it once.
TEST(OptrelMediaSample, ReferencesFromTwoThreadsWhileTheEngineHoldsIt) {
  constexpr int kRounds = 2000;
  QuarvLumora* engine = QuarvLumora::Create();
  LumoBase* base = LumoBase::GetInterface(engine);
  LumoNetwork* network = LumoNetwork::GetInterface(engine);
  ASSERT_EQ(base->Init(), 0);
  int remote = -1;
  ASSERT_EQ(base->Lumo_CreateRemoteChannel(remote), 0);

  // No buffer of its own is needed, as SetBuffer hands it the payload below.
  auto* sample = new CMediaSampleEx(0);
  constexpr std::int32_t kPayload = 100;
  void* payload = std::malloc(kPayload);
  std::memset(payload, 0, kPayload);
  sample->SetBuffer(payload, kPayload);
  sample->SetFrameType(0);
  sample->SetPs(0);
  sample->SetPn(1);
  sample->SetSiz(kPayload);

  // Both threads spin on this flag, so that their loops start together and overlap as much as
  // possible.
  std::atomic<bool> go{false};
  // Taken before the thread starts, so the receiver's reference exists before anything can release
  // it. The count is now 2, and the receiver gives its share back after its last round.
  sample->AddRef();  // the engine side's reference
  std::thread receiver([&] {
    while (!go.load()) {
    }
    for (int i = 0; i < kRounds; ++i) network->Lumo_ReceiveMediaSampleEx(remote, sample, 0, 0);
    sample->Release();
  });
  std::thread owner([&] {
    while (!go.load()) {
    }
    for (int i = 0; i < kRounds; ++i) {
      // Each round is balanced, so this thread leaves the count as it found it.
      sample->AddRef();
      sample->Release();
    }
  });
  go = true;
  owner.join();
  receiver.join();
  // Only the test's first reference should remain after the joins, so one more gives 2. A lost or
  // doubled update in either thread would show here as another number.
  EXPECT_EQ(sample->AddRef(), 2u) << "the two threads gave back what they took";
  EXPECT_EQ(sample->Release(), 1u);
  EXPECT_EQ(sample->Release(), 0u);  // freed here (AddressSanitizer checks it is freed once)

  EXPECT_EQ(base->Terminate(), 0);
  // Both interfaces are given back before the engine is deleted, and the deletion is expected to
  // succeed.
  network->Release();
  base->Release();
  EXPECT_TRUE(QuarvLumora::Delete(engine, false));
}

}  // namespace
