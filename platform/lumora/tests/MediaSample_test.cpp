// The engine's media sample: the result codes, flags and header fields the
// video module relies on, and the media types it may carry.

#include "lumora/MediaSample.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

namespace {

// The sample is reference counted, so the smart pointer gives back its one reference through
// Release instead of deleting the object. References taken in a test must be released there as
// well.
struct SampleDeleter {
  void operator()(LumoMediaSample* sample) const {
    if (sample) sample->Release();
  }
};
using SamplePtr = std::unique_ptr<LumoMediaSample, SampleDeleter>;

TEST(LumoMediaSample, TimesLengthsAndInterfaces) {
  SamplePtr sample(new LumoMediaSample(100));
  EXPECT_EQ(sample->GetSize(), 100);

  REFERENCE_TIME start = 0, stop = 0;
  EXPECT_EQ(sample->GetTime(&start, &stop), VFW_E_SAMPLE_TIME_NOT_SET);
  REFERENCE_TIME five = 5;
  sample->SetTime(&five, nullptr);
  // A start without a stop still succeeds, with its own success code, and the stop is reported as
  // start plus one: 5 gives 6.
  EXPECT_EQ(sample->GetTime(&start, &stop), VFW_S_NO_STOP_TIME);
  EXPECT_EQ(start, 5);
  EXPECT_EQ(stop, 6);
  REFERENCE_TIME nine = 9;
  sample->SetTime(&five, &nine);
  EXPECT_EQ(sample->GetTime(&start, &stop), S_OK);
  EXPECT_EQ(stop, 9);
  // A null start clears the pair, including the stop of 9 set before it.
  sample->SetTime(nullptr, nullptr);
  EXPECT_EQ(sample->GetTime(&start, &stop), VFW_E_SAMPLE_TIME_NOT_SET);

  std::int64_t mediaStart = 0, mediaStop = 0;
  EXPECT_EQ(sample->GetMediaTime(&mediaStart, &mediaStop), VFW_E_MEDIA_TIME_NOT_SET);
  std::int64_t a = 40, b = 41;
  sample->SetMediaTime(&a, &b);
  EXPECT_EQ(sample->GetMediaTime(&mediaStart, &mediaStop), S_OK);
  EXPECT_EQ(mediaStart, 40);
  EXPECT_EQ(mediaStop, 41);

  EXPECT_EQ(sample->SetActualDataLength(100), S_OK);
  // The limit is the buffer's size, inclusive: 100 of 100 bytes is accepted, 101 is refused and
  // the length stays at 100.
  EXPECT_EQ(sample->SetActualDataLength(101), VFW_E_BUFFER_OVERFLOW);
  EXPECT_EQ(sample->GetActualDataLength(), 100);

  void* object = nullptr;
  // Each successful query adds a reference. The Release must answer 1, the reference SamplePtr
  // still holds; without it the sample would outlive the test.
  for (const IID& iid : {IID_IMediaSampleEx, IID_IMediaSample, IID_IUnknown}) {
    EXPECT_EQ(sample->QueryInterface(iid, &object), S_OK);
    EXPECT_EQ(object, static_cast<IMediaSampleEx*>(sample.get()));
    EXPECT_EQ(sample->Release(), 1u);
  }
  const IID other = {1, 2, 3, {4, 5, 6, 7, 8, 9, 10, 11}};
  // The pointer still holds the sample's address from the loop, so the null below shows that a
  // failed query clears it.
  EXPECT_EQ(sample->QueryInterface(other, &object), E_NOINTERFACE);
  EXPECT_EQ(object, nullptr);
  EXPECT_EQ(sample->QueryInterface(IID_IUnknown, nullptr), E_POINTER);
  EXPECT_EQ(sample->Reserved(), E_NOTIMPL);

  // SetBuffer adopts a block as buffer and used length.
  void* block = std::malloc(7);
  std::memcpy(block, "payload", 7);
  // The pointer read back equals the block, so nothing was copied. The test must not free the
  // block after this call.
  sample->SetBuffer(block, 7);
  std::uint8_t* data = nullptr;
  EXPECT_EQ(sample->GetPointer(&data), S_OK);
  EXPECT_EQ(data, block);
  EXPECT_EQ(sample->GetSize(), 7);
  EXPECT_EQ(sample->GetActualDataLength(), 7);
}

TEST(LumoMediaSample, FrameTypesAndFlags) {
  struct Case {
    int typ;
    int type;      // GetFrameType
    HRESULT sync;  // IsSyncPoint
    std::uint32_t flag;
  };
  const Case cases[] = {
      {0, 0, S_OK, LumoMediaSample::kSyncPoint},
      {1, 1, S_FALSE, LumoMediaSample::kFrameType1},
      {2, 2, S_FALSE, LumoMediaSample::kFrameType2},
      {7, 2, S_FALSE, LumoMediaSample::kFrameType2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typ);
    // Flags add up on a sample, so each row needs a fresh one for its exact flag comparison.
    SamplePtr sample(new LumoMediaSample(0));
    sample->SetFrameType(c.typ);
    EXPECT_EQ(sample->GetFrameType(), c.type);
    EXPECT_EQ(sample->IsSyncPoint(), c.sync);
    EXPECT_EQ(sample->Flags(), c.flag);
  }
  // The marks only add up: a sync point stays one.
  SamplePtr sample(new LumoMediaSample(0));
  sample->SetFrameType(1);
  sample->SetFrameType(0);
  EXPECT_EQ(sample->GetFrameType(), 0);

  EXPECT_EQ(sample->IsDr(), S_FALSE);
  // S_FALSE also counts as success for SUCCEEDED, so callers must compare these answers with S_OK.
  sample->SetDr(true);
  EXPECT_EQ(sample->IsDr(), S_OK);
  EXPECT_EQ(sample->IsPreroll(), S_FALSE);
  sample->SetPreroll(true);
  EXPECT_EQ(sample->IsPreroll(), S_OK);
  EXPECT_EQ(sample->IsDiscontinuity(), S_FALSE);
  sample->SetDiscontinuity(true);
  EXPECT_EQ(sample->IsDiscontinuity(), S_OK);
  // The values probe the field widths: 65535 must not come back as -1, -1 must keep its sign and
  // 300 does not fit a byte.
  sample->SetPs(65535);
  sample->SetPn(3);
  sample->SetGop(7);
  sample->SetSiz(-1);
  sample->SetFir(300);
  EXPECT_EQ(sample->GetPs(), 65535);
  EXPECT_EQ(sample->GetPn(), 3);
  EXPECT_EQ(sample->GetGop(), 7);
  EXPECT_EQ(sample->GetSiz(), -1);
  EXPECT_EQ(sample->GetFir(), 300);
}

// A counted object standing for a media type's pUnk.
class Counted : public IUnknown {
 public:
  HRESULT QueryInterface(REFIID, void**) override { return E_NOINTERFACE; }
  std::uint32_t AddRef() override { return ++references; }
  std::uint32_t Release() override { return --references; }
  std::uint32_t references = 1;
};

TEST(LumoMediaSample, MediaTypesAreCopiedAndFreed) {
  Counted unknown;
  std::uint8_t format[3] = {1, 2, 3};
  AM_MEDIA_TYPE type{};
  type.majortype = IID_IMediaSample;
  type.lSampleSize = 42;
  type.pUnk = &unknown;
  type.cbFormat = sizeof format;
  type.pbFormat = format;
  {
    SamplePtr sample(new LumoMediaSample(0));
    AM_MEDIA_TYPE* copy = nullptr;
    EXPECT_EQ(sample->GetMediaType(&copy), S_FALSE);
    EXPECT_EQ(copy, nullptr);
    EXPECT_EQ(sample->SetMediaType(&type), S_OK);
    // The count runs 1 for the test, 2 with the sample's copy, 3 with the caller's copy, then back
    // down as each is dropped.
    EXPECT_EQ(unknown.references, 2u);
    EXPECT_EQ(sample->GetMediaType(&copy), S_OK);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->lSampleSize, 42u);
    // The format bytes are duplicated too, so a copy doesn't depend on the test's local array. The
    // caller owns the copy and frees it with DeleteMediaType.
    EXPECT_NE(copy->pbFormat, format);
    EXPECT_EQ(std::memcmp(copy->pbFormat, format, sizeof format), 0);
    EXPECT_EQ(unknown.references, 3u);
    DeleteMediaType(copy);
    EXPECT_EQ(unknown.references, 2u);
    EXPECT_EQ(sample->SetMediaType(nullptr), S_OK);
    EXPECT_EQ(unknown.references, 1u);
    EXPECT_EQ(sample->GetMediaType(&copy), S_FALSE);
    // The type is set once more so that the sample is destroyed while still holding a reference.
    EXPECT_EQ(sample->SetMediaType(&type), S_OK);
  }
  // The last Release dropped the type with the sample.
  EXPECT_EQ(unknown.references, 1u);
}

}  // namespace
