#pragma once

// The camera list: V4L2 nodes that capture video, then the test-pattern
// cameras PALVO_SYNTHETIC_CAMERAS names, each under the name the engine lists
// it by.

#include <string>
#include <string_view>
#include <vector>

#include "V4l2.h"

namespace lumora {

enum class CameraKind { V4l2, TestPattern };

struct Camera {
  CameraKind kind = CameraKind::TestPattern;
  std::string name;    // as listed
  std::string source;  // the V4L2 node, or the test-pattern camera's own name
};

// The variable of the test-pattern cameras.
inline constexpr const char* kTestPatternVariable = "PALVO_SYNTHETIC_CAMERAS";
// The sizes every test-pattern camera offers.
inline constexpr Size kTestPatternSizes[] = {{160, 120}, {320, 240}, {640, 480}, {1280, 720}};

// The names of a comma-separated list: blanks around a name go, empty names
// and repeats are left out; null lists none.
std::vector<std::string> ParseCameraNames(const char* list);
// The name a camera is listed by: "9999" and names with "screencapture"
// mean the media-file source and the screen capture to the video module, so
// such a camera gets " (camera)" and "screencapture" is written "screen
// capture".
std::string ListedName(std::string_view name);

// The variable's names, read under the lock that AddTestPatternName and
// RemoveTestPatternName write it under.
std::vector<std::string> TestPatternNames();
// Adds or removes a name in the variable; false when nothing changed.
bool AddTestPatternName(const std::string& name);
bool RemoveTestPatternName(const std::string& name);

// Every camera now, V4L2 nodes by number first. Listed names are unique: a
// repeat gets " (2)", " (3)", ...
std::vector<Camera> ListCameras();
// The sizes a camera offers, in its order.
std::vector<Size> CaptureSizes(const Camera& camera);

struct CameraChanges {
  std::vector<std::string> arrived;
  std::vector<std::string> left;
};
// By listed name: what left (in the order before) and what arrived (in the
// order after).
CameraChanges DiffCameras(const std::vector<Camera>& before, const std::vector<Camera>& after);

}  // namespace lumora
