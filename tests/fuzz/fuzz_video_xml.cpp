// Fuzz target for the video module's readers of XML texts that other
// members send: the input's first byte chooses the reader, the rest is the
// text. 0: the capture setting of message 129 (ReadRemoteVideoSetting).
// Readers of the later video features take the next values.
//
// Beyond "no crash, no leak": a setting read whole holds only values within
// the limits, or the defaults it started with.

#include <cstdint>
#include <string>

#include "FuzzCheck.h"
#include "FuzzLog.h"
#include "Optrel.h"

namespace {

bool Within(int value, int high, int unchanged) {
  return value == unchanged || (value >= 1 && value <= high);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using palvo::fuzz::Check;
  static const bool quiet = palvo::fuzz::QuietLog();
  (void)quiet;
  if (size == 0) return 0;
  // The reader takes a text up to its first NUL, as the bus delivers it.
  const std::string text(reinterpret_cast<const char*>(data + 1), size - 1);
  constexpr int kReaders = 1;
  switch (data[0] % kReaders) {
    case 0: {
      optrel::RemoteVideoSetting setting{-1, -1, -1, -1};
      std::string error;
      if (optrel::ReadRemoteVideoSetting(text.c_str(), setting, error)) {
        Check(Within(setting.width, optrel::kMaxRemoteSide, -1) &&
                  Within(setting.height, optrel::kMaxRemoteSide, -1),
              "a size out of its limits");
        Check(Within(setting.frameRate, optrel::kMaxRemoteFrameRate, -1) &&
                  Within(setting.bitRate, optrel::kMaxRemoteBitRate, -1),
              "a rate out of its limits");
      } else {
        Check(!error.empty(), "a refusal without its reason");
      }
      break;
    }
  }
  return 0;
}
