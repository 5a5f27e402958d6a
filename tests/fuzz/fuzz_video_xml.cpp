// Fuzz target for the video module's readers of XML texts that other
// members send: the input's first byte chooses the reader, the rest is the
// text. 0: the capture setting of message 129 (ReadRemoteVideoSetting);
// 1: the title texts' file VidText.cfg (TitleBannerParams::LoadText); 2: a
// title text's parameter XML (of 10522, TitleBannerParams::SetOverlay); 3:
// the camera command file CamCtrl.xml with its command texts (CamPtz::Load);
// 4: another member's camera command, the XML of a control message of type
// 2 (ReadPtzCommandXml); 5: the recording settings of 10527
// (ReadRecSettingsXml). Readers of the later video features take the next
// values.
//
// Beyond "no crash, no leak": a setting read whole holds only values within
// the limits, or the defaults it started with; a title file that was read
// is written so that reading it again gives the same file; a parameter XML
// that was read gives a style whose own XML reads back as that style; every
// stored camera command fits a port's write buffer; a camera command that
// was read is written so that it reads back the same; recording settings
// that were read have the stored type and read back the same from the
// report 10526 writes.

#include <cstdint>
#include <string>

#include "CamPtz.h"
#include "FuzzCheck.h"
#include "FuzzLog.h"
#include "Optrel.h"
#include "TitleBannerParams.h"

namespace {

bool Within(int value, int high, int unchanged) {
  return value == unchanged || (value >= 1 && value <= high);
}

// A folder without a VidText.cfg: every store starts with the defaults.
constexpr const char* kNoFolder = "/nonexistent-palvo-fuzz/";

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using palvo::fuzz::Check;
  static const bool quiet = palvo::fuzz::QuietLog();
  (void)quiet;
  if (size == 0) return 0;
  // The reader takes a text up to its first NUL, as the bus delivers it.
  const std::string text(reinterpret_cast<const char*>(data + 1), size - 1);
  constexpr int kReaders = 6;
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
    case 1: {
      optrel::TitleBannerParams first(kNoFolder);
      if (!first.LoadText(text.c_str())) break;
      const std::string written = first.SaveText();
      optrel::TitleBannerParams second(kNoFolder);
      Check(second.LoadText(written), "a written title file does not parse");
      Check(second.SaveText() == written, "a title file reads back otherwise than written");
      break;
    }
    case 2: {
      optrel::TitleBannerParams params(kNoFolder);
      const int type = size > 1 ? data[1] % 2 : 0;
      const optrel::TitleOverlay overlay = params.SetOverlay("cam", type, text.c_str(), "text", true);
      if (overlay == optrel::TitleOverlay{}) {
        Check(params.GetOverlay("cam", type).style == optrel::DefaultStyle(type),
              "a refused XML changed a style");
        break;
      }
      Check(overlay.text == "text" && optrel::IsEnabled(overlay.style), "the request's own values lost");
      const optrel::TitleOverlay again =
          params.SetOverlay("cam", type, optrel::StyleToXml(overlay.style), "text", true);
      Check(again == overlay, "a style reads back otherwise than its XML");
      TitleBannerInfo info;
      optrel::ToEngineInfo(overlay.style, info);
      Check(info.faceName[kTitleFaceUnits - 1] == 0, "a face name without its terminator");
      break;
    }
    case 3: {
      optrel::CamPtz ptz(kNoFolder);
      ptz.Load(text);
      for (const int type : ptz.Types()) {
        for (int command = 1; command <= 20; ++command) {
          const optrel::PtzCommand* bytes = ptz.Table(type)->FindCommand(optrel::CommandName(command));
          Check(!bytes || (!bytes->bytes.empty() && bytes->bytes.size() <= optrel::kCamWriteBufferSize),
                "a stored command that no port takes");
        }
      }
      break;
    }
    case 4: {
      std::string error;
      const std::optional<optrel::RemotePtzCommand> command = optrel::ReadPtzCommandXml(text, error);
      if (!command) {
        Check(!error.empty(), "a refusal without its reason");
        break;
      }
      const std::optional<optrel::RemotePtzCommand> again =
          optrel::ReadPtzCommandXml(optrel::PtzCommandXml(command->command, command->parameter), error);
      Check(again && again->command == command->command && again->parameter == command->parameter,
            "a camera command reads back otherwise than written");
      break;
    }
    case 5: {
      std::string error;
      const std::optional<optrel::RecParams> params = optrel::ReadRecSettingsXml(text.c_str(), error);
      if (!params) {
        Check(!error.empty(), "a refusal without its reason");
        break;
      }
      Check(params->recType == optrel::kRecTypeStored, "a recording type other than the stored one");
      const std::optional<optrel::RecParams> again =
          optrel::ReadRecSettingsXml(optrel::RecSettingsXml(*params).c_str(), error);
      Check(again && *again == *params, "recording settings read back otherwise than reported");
      break;
    }
  }
  return 0;
}
