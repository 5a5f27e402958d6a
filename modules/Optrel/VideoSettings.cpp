/*
 * Keeps camera and recording settings in memory and mirrors them to the configuration through the
 * core's queries. The constructor loads everything once; after that the getters answer from
 * memory, except the serial port pattern, which is read anew each time. A change to a camera finds
 * or adds it with Entry, alters the fields in memory and writes its element back with Save, all
 * under one lock. Entry and Save rely on the caller holding that lock.
 */
#include "VideoSettings.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <vector>

#include "SerialPort.h"
#include "hubrix/CoreInterface.h"
#include "hubrix/MessageIds.h"
#include "palvo/Log.h"
#include "util/ParamXml.h"
#include "util/Utility.h"

namespace optrel {

namespace msg = hubrix::msg;

namespace {

constexpr char kDefaultCamPath[] = "VideoSettings/DefaultCam";
constexpr char kDefaultCamAttribute[] = "DevIndex";
constexpr char kCamPath[] = "VideoSettings/CaptureParams/Cam";
constexpr char kPresetPath[] = "Presets/Preset";
constexpr char kFilterPath[] = "Preprocesses/Preprocess";
constexpr char kRecPath[] = "VideoSettings/RecParams";
constexpr char kRecordsFolder[] = "Records";

// CamPath(2) is "VideoSettings/CaptureParams/Cam|2", and its first preset from ChildPath is
// "VideoSettings/CaptureParams/Cam|2/Presets/Preset|0". Positions count from 0.
std::string CamPath(int index) { return std::string(kCamPath) + "|" + std::to_string(index); }
std::string ChildPath(const std::string& cam, const char* child, int index) {
  return cam + "/" + child + "|" + std::to_string(index);
}

// "$HOME/x" and "/x" as the XDG user directories file writes them.
std::string UserDirValue(std::string value, const std::string& home) {
  // Quotes go only as a pair. With home "/home/u", the value "$HOME/Docs" in quotes becomes
  // "/home/u/Docs". A relative value gives an empty string, which tells the caller to read on.
  if (value.size() >= 2 && value.front() == '"' && value.back() == '"')
    value = value.substr(1, value.size() - 2);
  if (value.rfind("$HOME", 0) == 0) return home + value.substr(5);
  if (!value.empty() && value.front() == '/') return value;
  return {};
}

}  // namespace

void CaptureSettings::SetFilter(const std::string& name, int enable) {
  // The list keeps its order, because Save numbers the filter elements by it. A name already there
  // is updated in place, so loading a stored value for the default filter does not list it twice.
  const auto it =
      std::find_if(filters.begin(), filters.end(), [&](const auto& entry) { return entry.first == name; });
  if (it != filters.end())
    it->second = enable;
  else
    filters.emplace_back(name, enable);
}

CVideoSettings::CVideoSettings(CoreInterface* core, std::string documentsFolder)
    : m_core(core), m_documentsFolder(std::move(documentsFolder)) {
  Load();
}

std::string CVideoSettings::UserDocumentsFolder() {
  const char* homeVariable = std::getenv("HOME");
  const std::string home = homeVariable ? homeVariable : "";
  const char* config = std::getenv("XDG_CONFIG_HOME");
  // A relative XDG_CONFIG_HOME is ignored, as the XDG rules ask, and ~/.config is used. If the
  // file cannot be opened, the loop below reads no line and the function falls through to home's
  // Documents folder.
  const std::string configFolder = config && config[0] == '/' ? std::string(config) : home + "/.config";
  std::ifstream dirs(configFolder + "/user-dirs.dirs");
  std::string line;
  constexpr std::string_view kKey = "XDG_DOCUMENTS_DIR=";
  while (std::getline(dirs, line)) {
    // The key must stand at the very start, so a line commented out with "#" does not match.
    if (line.rfind(kKey, 0) != 0) continue;
    std::string folder = UserDirValue(line.substr(kKey.size()), home);
    if (!folder.empty()) return folder;
  }
  return home + "/Documents";
}

// The answer is taken from the buffer that goes along as the third parameter, not from Invoke's
// result, so a caller cannot tell a failed query from a missing element: both leave initial.
std::string CVideoSettings::Read(const std::string& path, const char* attribute, const char* initial) const {
  std::vector<char> buffer(kReadBuffer, '\0');
  // One byte less than the buffer is copied, so the last zero stays as the terminator.
  std::strncpy(buffer.data(), initial, buffer.size() - 1);
  ParamXml params;
  params.AddString(path).AddString(attribute).AddBytes(buffer.data(), kReadBuffer);
  m_core->Invoke(msg::kGetProperty, params.ToString());
  // The length is bounded, so a value that fills all 1024 bytes without a terminator is not read
  // past the end.
  return std::string(buffer.data(), strnlen(buffer.data(), buffer.size()));
}

std::string CVideoSettings::SerialPortPattern() const {
  const std::string pattern = Read("VideoSettings/CamCtrl", "portpattern", kDefaultPortPattern);
  // The default passed to Read covers a missing element; this test covers one that is there but
  // empty.
  return pattern.empty() ? std::string(kDefaultPortPattern) : pattern;
}

int CVideoSettings::Count(const std::string& path) const {
  ParamXml params;
  params.AddString(path);
  // A negative answer counts as no elements, so the loops in Load simply do not run.
  return std::max(m_core->Invoke(msg::kGetPropertyCount, params.ToString()), 0);
}

void CVideoSettings::Write(const std::string& path, const char* attribute, const std::string& value) const {
  ParamXml params;
  params.AddString(path).AddString(attribute).AddString(value);
  m_core->Invoke(msg::kSetProperty, params.ToString());
}

void CVideoSettings::Load() {
  std::lock_guard<std::mutex> lock(m_mutex);
  // A missing element gives "_", while a stored empty name stays empty. HasNoDefaultCam is true
  // only for the empty one.
  m_defaultCam = Read(kDefaultCamPath, kDefaultCamAttribute, kNoDefaultCamElement);
  PALVO_LOG_DETAIL("CVideoSettings     default cam index: %s", m_defaultCam.c_str());

  const int cameras = Count(kCamPath);
  for (int i = 0; i < cameras; ++i) {
    const std::string cam = CamPath(i);
    CaptureSettings settings;
    settings.index = i;
    // A number missing from an element reads as 0, not as the default.
    settings.width = StringToInt(Read(cam, "Width"));
    settings.height = StringToInt(Read(cam, "Height"));
    settings.frameRate = StringToInt(Read(cam, "fps"));
    settings.bitRate = StringToInt(Read(cam, "bps"));
    settings.camType = StringToInt(Read(cam, "camtype"));
    settings.comm = StringToInt(Read(cam, "comm"));
    settings.remotePtz = StringToInt(Read(cam, "remoteptz"));
    const int presets = Count(cam + "/" + kPresetPath);
    for (int k = 0; k < presets; ++k) {
      const std::string preset = ChildPath(cam, kPresetPath, k);
      const int number = StringToInt(Read(preset, "num"));
      // Presets numbered outside 1 to 6 are dropped. If a number comes twice, the later name wins.
      if (number >= kFirstPreset && number <= kLastPreset) settings.presets[number] = Read(preset, "name");
    }
    const int filters = Count(cam + "/" + kFilterPath);
    for (int k = 0; k < filters; ++k) {
      const std::string filter = ChildPath(cam, kFilterPath, k);
      const std::string name = Read(filter, "name");
      settings.SetFilter(name, StringToInt(Read(filter, "enable")));
    }
    const std::string inUse = Read(cam, "inuse");
    // Unlike the numbers above, a missing inuse reads as 1, so a camera stored without it counts
    // as in use.
    settings.inUse = inUse.empty() ? 1 : StringToInt(inUse);
    // If two elements carry one name, the later one replaces the earlier, index included, and
    // later saves go to the later element.
    m_cameras[Read(cam, "CamName")] = std::move(settings);
  }
  // A camera saved later gets an element of its own even when two elements
  // here carry one name.
  m_nextIndex = cameras;

  const std::string path = Read(kRecPath, "recpath");
  // The recording parameters keep their defaults for whatever is missing or empty, unlike the
  // camera numbers, which fall to 0.
  if (!path.empty()) m_recParams.recPath = path;
  const std::string url = Read(kRecPath, "rtmpurl");
  if (!url.empty()) m_recParams.rtmpUrl = url;
  const struct {
    const char* attribute;
    int RecParams::*field;
  } numbers[] = {{"rectype", &RecParams::recType},
                 {"recfps", &RecParams::recFps},
                 {"recbps", &RecParams::recBps},
                 {"recdisplay", &RecParams::recDisplay}};
  for (const auto& number : numbers) {
    const std::string value = Read(kRecPath, number.attribute);
    // A stored "0" is not empty and so overrides the default: recfps "0" gives 0, no recfps gives
    // 10.
    if (!value.empty()) m_recParams.*number.field = StringToInt(value);
  }
}

bool CVideoSettings::HasNoDefaultCam() const {
  std::lock_guard<std::mutex> lock(m_mutex);
  return m_defaultCam.empty();
}

std::string CVideoSettings::DefaultCam() const {
  std::lock_guard<std::mutex> lock(m_mutex);
  return m_defaultCam;
}

void CVideoSettings::SetDefaultCam(const std::string& name, bool save) {
  std::lock_guard<std::mutex> lock(m_mutex);
  m_defaultCam = name;
  // Without save the choice holds only in memory, and the next start loads the stored one again.
  if (save) Write(kDefaultCamPath, kDefaultCamAttribute, name);
}

CaptureSettings CVideoSettings::GetCaptureSettings(const std::string& name) const {
  std::lock_guard<std::mutex> lock(m_mutex);
  const auto it = m_cameras.find(name);
  if (it != m_cameras.end()) return it->second;
  CaptureSettings settings;
  // The position is only a forecast: nothing is added, and another camera saved first takes it
  // through Entry.
  settings.index = m_nextIndex;
  return settings;
}

CaptureSettings& CVideoSettings::Entry(const std::string& name) {
  auto [it, added] = m_cameras.try_emplace(name);
  // Positions are handed out once and not reused. With elements 0 to 2 loaded, the first new
  // camera gets 3 and the next one 4. The returned reference points into the map, so it may be
  // used only while the caller holds the lock.
  if (added) it->second.index = m_nextIndex++;
  return it->second;
}

// The element is rewritten as a whole, whichever field changed. The index in the settings picks
// the element, not the name.
void CVideoSettings::Save(const std::string& name, const CaptureSettings& s) {
  const std::string cam = CamPath(s.index);
  Write(cam, "CamName", name);
  Write(cam, "inuse", UnsignedText(s.inUse));
  Write(cam, "Width", UnsignedText(s.width));
  Write(cam, "Height", UnsignedText(s.height));
  Write(cam, "fps", UnsignedText(s.frameRate));
  Write(cam, "bps", UnsignedText(s.bitRate));
  Write(cam, "camtype", UnsignedText(s.camType));
  Write(cam, "comm", UnsignedText(s.comm));
  // Written signed, unlike the fields above: -1 is stored here as "-1", there as "4294967295".
  Write(cam, "remoteptz", std::to_string(s.remotePtz));
  int k = 0;
  for (const auto& [number, presetName] : s.presets) {
    // Elements are numbered by place, not by preset number: presets 2 and 5 become Preset|0 with
    // num 2 and Preset|1 with num 5.
    const std::string preset = ChildPath(cam, kPresetPath, k++);
    Write(preset, "num", std::to_string(number));
    Write(preset, "name", presetName);
  }
  k = 0;
  for (const auto& [filterName, enable] : s.filters) {
    const std::string filter = ChildPath(cam, kFilterPath, k++);
    Write(filter, "name", filterName);
    Write(filter, "enable", std::to_string(enable));
  }
}

void CVideoSettings::SaveCaptureSettings(const std::string& name, int width, int height, int frameRate,
                                         int bitRate, int inUse) {
  std::lock_guard<std::mutex> lock(m_mutex);
  // Fields that are not parameters, such as presets, filters and the port, keep their values and
  // are written again with the rest.
  CaptureSettings& settings = Entry(name);
  settings.width = width;
  settings.height = height;
  settings.frameRate = frameRate;
  settings.bitRate = bitRate;
  settings.inUse = inUse;
  Save(name, settings);
}

void CVideoSettings::SetInUse(const std::string& name, int inUse) {
  std::lock_guard<std::mutex> lock(m_mutex);
  CaptureSettings& settings = Entry(name);
  settings.inUse = inUse;
  Save(name, settings);
}

bool CVideoSettings::AssignCamera(const std::string& name, int camType, int comm) {
  if (name.empty()) return false;
  std::lock_guard<std::mutex> lock(m_mutex);
  // Type 0 skips the check, so giving a camera type 0 always works and frees its port for others.
  // Check and assignment share one lock, so two threads cannot both take a port.
  if (camType != 0) {
    for (const auto& [other, settings] : m_cameras) {
      if (settings.camType != 0 && settings.comm == comm) return false;
    }
  }
  CaptureSettings& settings = Entry(name);
  settings.camType = camType;
  settings.comm = comm;
  Save(name, settings);
  return true;
}

bool CVideoSettings::IsCommInUse(int comm) const {
  // Port 0 means no port, so it does not count as used even when cameras have it.
  if (comm == 0) return false;
  std::lock_guard<std::mutex> lock(m_mutex);
  return std::any_of(m_cameras.begin(), m_cameras.end(), [&](const auto& entry) {
    return entry.second.camType != 0 && entry.second.comm == comm;
  });
}

void CVideoSettings::SetPresetName(const std::string& name, int number, const std::string& presetName) {
  if (name.empty()) return;
  if (number < kFirstPreset || number > kLastPreset) PALVO_LOG_ERROR("PresetNum = %d", number);
  std::lock_guard<std::mutex> lock(m_mutex);
  CaptureSettings& settings = Entry(name);
  settings.presets[number] = presetName;
  Save(name, settings);
}

void CVideoSettings::SetRemotePtzAllowed(const std::string& name, int allowed) {
  if (name.empty()) return;
  std::lock_guard<std::mutex> lock(m_mutex);
  CaptureSettings& settings = Entry(name);
  settings.remotePtz = allowed;
  Save(name, settings);
}

bool CVideoSettings::SetPreprocess(const std::string& name, const std::string& filter, int enable) {
  if (name.empty()) return false;
  std::lock_guard<std::mutex> lock(m_mutex);
  CaptureSettings& settings = Entry(name);
  settings.SetFilter(filter, enable);
  Save(name, settings);
  return true;
}

void CVideoSettings::SetRecParams(const std::string& folder, const std::string& rtmpUrl, int recType,
                                  int recFps, int recBps, int recDisplay) {
  std::lock_guard<std::mutex> lock(m_mutex);
  Write(kRecPath, "recpath", folder);
  Write(kRecPath, "rtmpurl", rtmpUrl);
  Write(kRecPath, "rectype", std::to_string(recType));
  Write(kRecPath, "recfps", std::to_string(recFps));
  Write(kRecPath, "recbps", std::to_string(recBps));
  Write(kRecPath, "recdisplay", std::to_string(recDisplay));
  // The values follow the field order of RecParams, which differs from the parameter order here.
  // Swapped ints would still compile, so a new field must be placed with care in both.
  m_recParams = RecParams{recFps, recBps, recType, folder, rtmpUrl, recDisplay};
}

std::string CVideoSettings::DefaultRecordFolder() const { return m_documentsFolder + "/" + kRecordsFolder; }

RecParams CVideoSettings::GetRecParams() const {
  RecParams params;
  {
    std::lock_guard<std::mutex> lock(m_mutex);
    params = m_recParams;
  }
  // Works on the copy after the lock is released, so slow disk access does not hold up other
  // threads. The filled-in folder is not stored: the setting stays empty and keeps meaning the
  // default. If the folder cannot be made, its path is returned all the same.
  if (params.recPath.empty()) {
    params.recPath = DefaultRecordFolder();
    if (!CreateDirectories(params.recPath))
      PALVO_LOG_ERROR("CVideoSettings: the recording folder %s cannot be made", params.recPath.c_str());
  }
  return params;
}

}  // namespace optrel
