#include "Devices.h"

#include <algorithm>
#include <cstdlib>
#include <mutex>

namespace lumora {

namespace {

// The folder of the V4L2 nodes.
constexpr const char* kDeviceFolder = "/dev";
constexpr std::string_view kFileSourceName = "9999";
constexpr std::string_view kScreenCaptureWord = "screencapture";

std::mutex& VariableMutex() {
  static std::mutex mutex;
  return mutex;
}

std::string Trim(std::string_view text) {
  const auto blank = [](char c) { return c == ' ' || c == '\t'; };
  while (!text.empty() && blank(text.front())) text.remove_prefix(1);
  while (!text.empty() && blank(text.back())) text.remove_suffix(1);
  return std::string(text);
}

std::string Join(const std::vector<std::string>& names) {
  std::string list;
  for (const std::string& name : names) {
    if (!list.empty()) list += ',';
    list += name;
  }
  return list;
}

bool Listed(const std::vector<Camera>& cameras, const std::string& name) {
  return std::any_of(cameras.begin(), cameras.end(), [&](const Camera& c) { return c.name == name; });
}

void AddUnique(std::vector<Camera>& cameras, Camera camera) {
  const std::string base = camera.name;
  for (int n = 2; Listed(cameras, camera.name); ++n) camera.name = base + " (" + std::to_string(n) + ")";
  cameras.push_back(std::move(camera));
}

}  // namespace

std::vector<std::string> ParseCameraNames(const char* list) {
  std::vector<std::string> names;
  if (!list) return names;
  std::string_view rest(list);
  while (true) {
    const std::size_t comma = rest.find(',');
    std::string name = Trim(rest.substr(0, comma));
    if (!name.empty() && std::find(names.begin(), names.end(), name) == names.end()) names.push_back(name);
    if (comma == std::string_view::npos) break;
    rest.remove_prefix(comma + 1);
  }
  return names;
}

std::string ListedName(std::string_view name) {
  std::string listed(name);
  bool renamed = listed == kFileSourceName;
  for (std::size_t at = listed.find(kScreenCaptureWord); at != std::string::npos;
       at = listed.find(kScreenCaptureWord, at)) {
    listed.replace(at, kScreenCaptureWord.size(), "screen capture");
    renamed = true;
  }
  if (renamed) listed += " (camera)";
  return listed;
}

std::vector<std::string> TestPatternNames() {
  std::lock_guard<std::mutex> lock(VariableMutex());
  return ParseCameraNames(std::getenv(kTestPatternVariable));
}

bool AddTestPatternName(const std::string& name) {
  std::lock_guard<std::mutex> lock(VariableMutex());
  std::vector<std::string> names = ParseCameraNames(std::getenv(kTestPatternVariable));
  const std::string trimmed = Trim(name);
  if (trimmed.empty() || trimmed.find(',') != std::string::npos ||
      std::find(names.begin(), names.end(), trimmed) != names.end())
    return false;
  names.push_back(trimmed);
  return setenv(kTestPatternVariable, Join(names).c_str(), 1) == 0;
}

bool RemoveTestPatternName(const std::string& name) {
  std::lock_guard<std::mutex> lock(VariableMutex());
  std::vector<std::string> names = ParseCameraNames(std::getenv(kTestPatternVariable));
  const auto it = std::find(names.begin(), names.end(), Trim(name));
  if (it == names.end()) return false;
  names.erase(it);
  if (names.empty()) return unsetenv(kTestPatternVariable) == 0;
  return setenv(kTestPatternVariable, Join(names).c_str(), 1) == 0;
}

std::vector<Camera> ListCameras() {
  std::vector<Camera> cameras;
  for (const v4l2::Node& node : v4l2::ScanNodes(kDeviceFolder))
    AddUnique(cameras, Camera{CameraKind::V4l2, ListedName(node.card), node.path});
  for (const std::string& name : TestPatternNames())
    AddUnique(cameras, Camera{CameraKind::TestPattern, ListedName(name), name});
  return cameras;
}

std::vector<Size> CaptureSizes(const Camera& camera) {
  if (camera.kind == CameraKind::TestPattern)
    return std::vector<Size>(std::begin(kTestPatternSizes), std::end(kTestPatternSizes));
  std::uint32_t format = 0;
  return v4l2::QuerySizes(camera.source, format);
}

CameraChanges DiffCameras(const std::vector<Camera>& before, const std::vector<Camera>& after) {
  CameraChanges changes;
  for (const Camera& camera : before) {
    if (!Listed(after, camera.name)) changes.left.push_back(camera.name);
  }
  for (const Camera& camera : after) {
    if (!Listed(before, camera.name)) changes.arrived.push_back(camera.name);
  }
  return changes;
}

}  // namespace lumora
