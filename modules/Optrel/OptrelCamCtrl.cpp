// The camera controls of the own devices and the commands for other
// members' cameras. A camera model and serial port are kept per device in
// the settings; another member's command is a control message of type 2 on
// the device's media connection.

#include <charconv>

#include "Optrel.h"
#include "ProtoUtil.h"
#include "hubrix/CoreInterface.h"
#include "hubrix/MessageIds.h"
#include "mediamessage.pb.h"
#include "palvo/Log.h"
#include "util/ParamXml.h"
#include "xml/BufferParser.h"
#include "xml/Element.h"

namespace msg = hubrix::msg;

namespace optrel {

// Turns camera control requests into serial commands for a device the current user owns, or into a
// message carrying a small XML for a device someone else owns. That XML is written by
// PtzCommandXml and read back by ReadPtzCommandXml when PtzCmdFromOther receives a command.
// Settings are looked up by the device's name, not its full id, and supply the camera model and
// port for each serial command. The request methods return 0 on success and failure alike, so
// outcomes reach the GUI only as messages posted through the core.
std::string PtzCommandXml(int command, int parameter) {
  judo::Element root("xml");
  root.PutAttrib("ptzcmd", UnsignedText(command));
  root.PutAttrib("param1", UnsignedText(parameter));
  return root.ToString();
}

namespace {

// A decimal attribute written unsigned ("%u"); false when it is missing or
// no such number.
bool ReadUnsigned(const judo::Element& root, const char* name, int& value) {
  const std::string* text = root.FindAttrib(name);
  if (!text || text->empty()) return false;
  // Reading into an unsigned type refuses a minus sign, so "-1" fails, while "4294967295" is
  // accepted and the cast below turns it back into -1.
  std::uint32_t read = 0;
  const auto [end, error] = std::from_chars(text->data(), text->data() + text->size(), read);
  // The whole text must be consumed: "12x" stops at the x and is refused, as is a value above
  // 4294967295.
  if (error != std::errc() || end != text->data() + text->size()) return false;
  value = static_cast<int>(read);
  return true;
}

}  // namespace

// Both parser exceptions become a text in error and an empty result, so the caller needs no try
// block for them. On success error is left untouched.
std::optional<RemotePtzCommand> ReadPtzCommandXml(const std::string& xml, std::string& error) {
  std::unique_ptr<judo::Element> root;
  try {
    root = BufferParser::Parse(xml.c_str());
  } catch (const judo::ElementStream::exception::IncompleteParse&) {
    error = "IncompleteParse";
    return std::nullopt;
  } catch (const judo::ElementStream::exception::ParserError& parse) {
    error = parse.message + " " + std::to_string(parse.code);
    return std::nullopt;
  }
  RemotePtzCommand command;
  if (!root || !ReadUnsigned(*root, "ptzcmd", command.command) ||
      !ReadUnsigned(*root, "param1", command.parameter)) {
    error = "no ptzcmd and param1";
    return std::nullopt;
  }
  return command;
}

// Lists every preset number from kFirstPreset to kLastPreset, with an empty name where none is
// stored. For other camera models the root element has no children.
std::string PresetsXml(const CaptureSettings& settings) {
  judo::Element root("xml");
  // Only the VISCA models store positions.
  if (settings.camType >= 1 && settings.camType <= 3) {
    for (int number = kFirstPreset; number <= kLastPreset; ++number) {
      judo::Element* position = root.AddElement("position");
      position->PutAttrib("num", std::to_string(number));
      const auto found = settings.presets.find(number);
      position->PutAttrib("name", found == settings.presets.end() ? std::string() : found->second);
    }
  }
  return root.ToString();
}

}  // namespace optrel

namespace {

// Also serves failures of single commands and presets, not just of setting a type. The port goes
// first, then the result.
void PostSetTypeResult(CoreInterface* core, int port, int result) {
  ParamXml params;
  params.AddInt(port).AddInt(result);
  core->Post(msg::kOnVideoCamCtrlSetTypeResult, params.ToString(), false, hubrix::pool::kCore);
}

// The results of 20521.
constexpr int kCamCtrlDone = 0;
constexpr int kCamCtrlPortInUse = 1;
constexpr int kCamCtrlFailed = 2;

}  // namespace

// Reserves the port in the settings first, then closes the old port and opens the new one. If
// opening fails, the copy in old is used to put the earlier model and port back.
int COptrel::SetCamCtrlType(const char* deviceId, std::int32_t camType, std::int32_t comm) {
  if (!deviceId) return 0;
  const std::string name = optrel::DeviceNameOf(deviceId);
  const optrel::CaptureSettings old = m_settings->GetCaptureSettings(name);
  const bool changed = old.camType != camType || old.comm != comm;
  // The device's own port is no conflict: it is cleared first, and kept
  // when another device holds the new port.
  const bool ownPort = old.camType != 0 && old.comm == comm;
  // Example: going from model 1 to model 2 on COM3 first stores 0, 0 and then 2, 3, so the device
  // does not collide with its own entry.
  if (ownPort) m_settings->AssignCamera(name, 0, 0);
  if (!m_settings->AssignCamera(name, camType, comm)) {
    if (ownPort) m_settings->AssignCamera(name, old.camType, old.comm);
    PostSetTypeResult(m_core, comm, kCamCtrlPortInUse);
    return 0;
  }
  // The old port is closed before the new one is opened, since both may be the same port with a
  // different model.
  if (changed) m_camPtz->ClosePort(old.camType, old.comm);
  // A model or port below 1 means there is nothing to open: 0, 0 removes the camera and is
  // reported as done without calling OpenPort.
  if (camType < 1 || comm < 1 || m_camPtz->OpenPort(camType, comm)) {
    PostSetTypeResult(m_core, comm, kCamCtrlDone);
    PushDeviceList(0);
    return 0;
  }
  PALVO_LOG_ERROR("CommOpen failed   camType: %d, COM%d", camType, comm);
  PostSetTypeResult(m_core, comm, kCamCtrlFailed);
  m_settings->AssignCamera(name, old.camType, old.comm);
  m_camPtz->OpenPort(old.camType, old.comm);
  return 0;
}

int COptrel::GetCamCtrl(const char* deviceId) {
  if (!deviceId) return 0;
  PALVO_LOG_DETAIL("UI-->CLIENT MSG_UI_VIDEO_GET_CAMCTRL_REQUEST szDevID = %s", deviceId);
  const std::int64_t own = GetUserID();
  // Without the test for 0, a device id with no owner would match a user who is not logged in.
  if (own == 0 || optrel::OwnerOf(deviceId) != own) return 0;
  ParamXml params;
  params.AddString(deviceId).AddString(
      optrel::PresetsXml(m_settings->GetCaptureSettings(optrel::DeviceNameOf(deviceId))));
  m_core->Post(msg::kOnVideoCamCtrlPresetsReport, params.ToString(), false, hubrix::pool::kCore);
  return 0;
}

int COptrel::GetCamCtrlCmds(std::int32_t camType) {
  ParamXml params;
  params.AddInt(camType).AddString(optrel::GetSupportedCommands(camType));
  m_core->Post(msg::kOnVideoCamCtrlCommandsReport, params.ToString(), false, hubrix::pool::kCore);
  return 0;
}

// An own device is driven directly with its stored model and port. For another member's device the
// command is only sent, and its outcome is not reported here.
int COptrel::SendCamCmd(const char* deviceId, std::int32_t command, std::int32_t parameter) {
  if (!deviceId) return 0;
  const std::string device = deviceId;
  const std::int64_t owner = optrel::OwnerOf(device);
  if (owner != 0 && owner == GetUserID()) {
    const optrel::CaptureSettings settings = m_settings->GetCaptureSettings(optrel::DeviceNameOf(device));
    if (!m_camPtz->SendCommand(settings.camType, command, settings.comm, parameter))
      PostSetTypeResult(m_core, settings.comm, kCamCtrlFailed);
    return 0;
  }
  if (owner == 0) return 0;
  MVideoCtrlMessage control;
  control.set_ectrltype(EVIDEOCTRLTYPE_PTZCMD_EXEC);
  control.set_smediaid(device);
  control.set_ndstuserid(owner);
  control.set_sptzxml(optrel::PtzCommandXml(command, parameter));
  const std::string bytes = palvo::proto::SerializePartial(control);
  CMediaProxy* proxy = nullptr;
  // The guard lives until the function returns, so it still covers the send below. If neither
  // lookup finds a connection, the command is dropped.
  std::unique_ptr<CMutexProxy> hold(LockMediaProxy(device, proxy));
  if (!proxy) proxy = FindProxyOfMediaID(optrel::MakeMediaId(device, GetUserID()));
  if (proxy) proxy->vSendData2(bytes.data(), static_cast<int>(bytes.size()));
  return 0;
}

int COptrel::SetCamPreset(const char* deviceId, std::int32_t number, const char* preset) {
  if (!deviceId || !preset) return 0;
  const std::string name = optrel::DeviceNameOf(deviceId);
  // The range is checked before anything is stored, so the settings get no name that PresetsXml
  // would never list.
  if (number < optrel::kFirstPreset || number > optrel::kLastPreset) {
    PALVO_LOG_ERROR("Cam Preset Number error (%d)", number);
    PostSetTypeResult(m_core, m_settings->GetCaptureSettings(name).comm, kCamCtrlFailed);
    return 0;
  }
  m_settings->SetPresetName(name, number, preset);
  const optrel::CaptureSettings settings = m_settings->GetCaptureSettings(name);
  // The camera stores its current position under the number.
  m_camPtz->SendCommand(settings.camType, 15, settings.comm, number);
  // Sends the GUI the renewed preset list, including the name just stored.
  GetCamCtrl(deviceId);
  return 0;
}

int COptrel::EnableRemotePtz(const char* deviceId, std::int32_t enable) {
  if (!deviceId) return 0;
  m_settings->SetRemotePtzAllowed(optrel::DeviceNameOf(deviceId), enable);
  GetCamCtrl(deviceId);
  PushDeviceList(0);
  return 0;
}

// A command must pass three checks in turn: the device is the user's own, the XML is readable, and
// remote control is allowed for it. The first two failures are logged, the third is silent.
void COptrel::PtzCmdFromOther(const std::string& deviceId, const std::string& xml) {
  if (deviceId.empty() || xml.empty()) return;
  const std::int64_t own = GetUserID();
  if (own == 0 || optrel::OwnerOf(deviceId) != own) {
    PALVO_LOG_ERROR("PtzCmdFromOther   %lld gets other's DevID %s", static_cast<long long>(own),
                    deviceId.c_str());
    return;
  }
  std::string error;
  const std::optional<optrel::RemotePtzCommand> command = optrel::ReadPtzCommandXml(xml, error);
  if (!command) {
    PALVO_LOG_ERROR("PtzCmdFromOther error: %s", error.c_str());
    return;
  }
  const optrel::CaptureSettings settings = m_settings->GetCaptureSettings(optrel::DeviceNameOf(deviceId));
  // This is the flag EnableRemotePtz stores. It is read anew for each command, so switching it off
  // takes effect on the next one.
  if (settings.remotePtz == 0) return;
  if (!m_camPtz->SendCommand(settings.camType, command->command, settings.comm, command->parameter))
    PostSetTypeResult(m_core, settings.comm, kCamCtrlFailed);
}
