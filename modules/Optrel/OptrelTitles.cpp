// The title texts of the own cameras (10522 to 10525, event 20515) and
// their return when a camera's capture channel starts. The engine draws
// them into the captured pictures; a camera without a capture channel
// shows none, and its stored texts change only through the reset of 10524.

#include "LumoRef.h"
#include "Optrel.h"
#include "hubrix/CoreInterface.h"
#include "hubrix/MessageIds.h"
#include "palvo/Log.h"
#include "util/ParamXml.h"

namespace msg = hubrix::msg;
using optrel::TitleOverlay;

namespace {

// What 20515 puts for each CR LF of a text.
constexpr const char* kReportedLineBreak = "&#x0D;&#x0A;";

}  // namespace

// The engine info starts zeroed and takes the style first, then the text. Any type other than
// kCaptionType is drawn as a banner, and without the engine's title interface nothing is drawn.
void COptrel::ShowOverlay(int channel, int type, const TitleOverlay& overlay) {
  TitleBannerInfo info{};
  optrel::ToEngineInfo(overlay.style, info);
  optrel::SetEngineText(overlay.text, info);
  optrel::LumoRef<LumoTitleBanner> titles(m_engine);
  if (!titles) return;
  // The engine's answers are not looked at: a failure shows nothing.
  if (type == optrel::kCaptionType)
    titles->ShowCaption(channel, &info);
  else
    titles->ShowBanner(channel, &info);
}

void COptrel::PostTextSettings(const std::string& deviceId, int type, const std::string& text, bool enabled,
                               const std::string& parametersXml) {
  ParamXml params;
  params.AddString(deviceId).AddInt(type).AddString(text).AddInt(enabled ? 1 : 0).AddString(parametersXml);
  m_core->Post(msg::kOnVideoTextSettingsReport, params.ToString(), false, hubrix::pool::kCore);
}

// Stores the text and parameters as an enabled overlay, draws what SetOverlay hands back, then
// saves. A null argument or a device without a capture channel changes nothing. The answer is 0 on
// every path, and a failed save is only logged, with the text already drawn.
int COptrel::EnableText(const char* deviceId, std::int32_t type, const char* text, const char* parameters) {
  if (!deviceId || !text || !parameters) return 0;
  const int channel = m_captures.Find(deviceId);
  if (channel < 0) return 0;
  const std::string name = optrel::DeviceNameOf(deviceId);
  const TitleOverlay overlay = m_titles->SetOverlay(name, type, parameters, text, true);
  ShowOverlay(channel, type, overlay);
  if (!m_titles->Save()) PALVO_LOG_ERROR("EnableText: %s cannot be written", m_titles->Path().c_str());
  return 0;
}

int COptrel::DisableText(const char* deviceId, std::int32_t type) {
  if (!deviceId) return 0;
  const int channel = m_captures.Find(deviceId);
  if (channel < 0) return 0;
  // The stored overlay is disabled as well as hidden, because ApplyStoredBanner goes by the stored
  // style and would otherwise draw the text again.
  m_titles->DisableOverlay(optrel::DeviceNameOf(deviceId), type);
  {
    optrel::LumoRef<LumoTitleBanner> titles(m_engine);
    if (titles && type == optrel::kCaptionType)
      titles->HideCaption(channel);
    else if (titles)
      titles->HideBanner(channel);
  }
  if (!m_titles->Save()) PALVO_LOG_ERROR("DisableText: %s cannot be written", m_titles->Path().c_str());
  return 0;
}

// Resets the style of one overlay to the defaults of its type and keeps its text and its on or off
// state. A null device id is treated as an empty one.
int COptrel::GetTextDefaultSettings(const char* deviceId, std::int32_t type) {
  const std::string device = deviceId ? deviceId : "";
  const std::string name = optrel::DeviceNameOf(device);
  const std::string defaults = optrel::StyleToXml(optrel::DefaultStyle(type));
  const TitleOverlay stored = m_titles->GetOverlay(name, type);
  const bool enabled = optrel::IsEnabled(stored.style);
  // Posted before anything is stored, so the report goes out even for a camera without a capture
  // channel. It pairs the stored text and state with the default parameters.
  PostTextSettings(device, type, stored.text, enabled, defaults);
  if (enabled) return EnableText(device.c_str(), type, stored.text.c_str(), defaults.c_str());
  if (m_captures.Find(device) >= 0) {
    // A disabled overlay takes the defaults too but stays disabled, so nothing is drawn here.
    m_titles->SetOverlay(name, type, defaults, stored.text, false);
    if (!m_titles->Save())
      PALVO_LOG_ERROR("GetTextDefaultSettings: %s cannot be written", m_titles->Path().c_str());
  }
  return 0;
}

int COptrel::GetTextSettings(const char* deviceId, std::int32_t type) {
  if (!deviceId) return 0;
  const TitleOverlay stored = m_titles->GetOverlay(optrel::DeviceNameOf(deviceId), type);
  std::string text = stored.text;
  // The search can restart from the beginning because the replacement holds no CR LF itself. "a",
  // CR LF, "b" grows from 4 to 14 characters; a lone CR or LF stays as it is.
  for (std::size_t at = text.find("\r\n"); at != std::string::npos; at = text.find("\r\n"))
    text.replace(at, 2, kReportedLineBreak);
  PostTextSettings(deviceId, type, text, optrel::IsEnabled(stored.style), optrel::StyleToXml(stored.style));
  return 0;
}

// Only draws: the stored overlay is neither changed nor saved, and a disabled one is left alone.
void COptrel::ApplyStoredBanner(const std::string& deviceId, int type) {
  if (deviceId.empty()) return;
  const int channel = m_captures.Find(deviceId);
  if (channel < 0) return;
  const TitleOverlay stored = m_titles->GetOverlay(optrel::DeviceNameOf(deviceId), type);
  if (optrel::IsEnabled(stored.style)) ShowOverlay(channel, type, stored);
}
