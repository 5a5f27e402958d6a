#pragma once

// The video module's media sample: one received video packet handed to the
// engine (Lumo_ReceiveMediaSampleEx), its payload adopted with SetBuffer and
// the packet header's fields set through IMediaSampleEx. The sample, its
// result codes, flags and media types (CopyMediaType, FreeMediaType,
// CreateMediaType, DeleteMediaType) are the engine's own
// (lumora/MediaSample.h): the module hands the engine the engine's kind of
// sample.
//
// References: a new sample holds one; AddRef and Release count atomically
// from any thread (Release always decrements, never a shortcut at 1, since
// another owner may take or give back a reference at the same moment), and
// the last Release frees the sample with its media type and buffer. The rest
// of the sample is used by one thread at a time.

#include "lumora/MediaSample.h"

namespace optrel {

class CMediaSampleEx final : public LumoMediaSample {
 public:
  // A sample with a block of bufferSize bytes (none for 0 or less).
  using LumoMediaSample::LumoMediaSample;

 private:
  ~CMediaSampleEx() override = default;
};

}  // namespace optrel
