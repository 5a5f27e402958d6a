// What the engine makes of V4L2 nodes, udev events and camera names, as
// tables: no camera is needed.

#include <gtest/gtest.h>

#include <cstring>

#include "Devices.h"
#include "Udev.h"
#include "V4l2.h"

namespace {

using lumora::Size;

// Stands in for a driver's answer to a capability query. The record starts zeroed and strncpy pads
// the rest of card, so a name shorter than the field ends in a zero.
v4l2_capability Capability(std::uint32_t capabilities, std::uint32_t deviceCaps, const char* card) {
  v4l2_capability capability{};
  capability.capabilities = capabilities;
  capability.device_caps = deviceCaps;
  std::strncpy(reinterpret_cast<char*>(capability.card), card, sizeof capability.card);
  return capability;
}

// CapturesVideo must go by the node's own caps when V4L2_CAP_DEVICE_CAPS is set and by the
// device's caps otherwise. The first row has device_caps 0 and still captures, since the flag is
// missing; the metadata row has the capture bit in capabilities and is refused, since the flag
// sends the check to device_caps.
TEST(LumoraV4l2, WhichNodesCaptureVideo) {
  struct Case {
    const char* what;
    v4l2_capability capability;
    bool captures;
  };
  const std::uint32_t capture = V4L2_CAP_VIDEO_CAPTURE | V4L2_CAP_STREAMING;
  const Case cases[] = {
      {"a webcam", Capability(capture, 0, "Webcam"), true},
      {"a webcam's capture node", Capability(capture | V4L2_CAP_DEVICE_CAPS, capture, "Webcam"), true},
      // The same driver's metadata node: the device's caps say capture, the node's do not.
      {"a metadata node",
       Capability(capture | V4L2_CAP_DEVICE_CAPS, V4L2_CAP_META_CAPTURE | V4L2_CAP_STREAMING, "Webcam"),
       false},
      {"multi-planar only", Capability(V4L2_CAP_VIDEO_CAPTURE_MPLANE | V4L2_CAP_STREAMING, 0, "Grabber"),
       false},
      {"no streaming", Capability(V4L2_CAP_VIDEO_CAPTURE | V4L2_CAP_READWRITE, 0, "Old"), false},
      {"an output", Capability(V4L2_CAP_VIDEO_OUTPUT | V4L2_CAP_STREAMING, 0, "Loop"), false},
  };
  for (const Case& c : cases) EXPECT_EQ(lumora::v4l2::CapturesVideo(c.capability), c.captures) << c.what;

  // The card field need not end in a zero.
  v4l2_capability full = Capability(capture, 0, "");
  std::memset(full.card, 'x', sizeof full.card);
  EXPECT_EQ(lumora::v4l2::CardName(full), std::string(sizeof full.card, 'x'));
  EXPECT_EQ(lumora::v4l2::CardName(Capability(capture, 0, "USB2.0 HD UVC WebCam")), "USB2.0 HD UVC WebCam");
  EXPECT_EQ(lumora::v4l2::CardName(Capability(capture, 0, "")), "Camera");
}

TEST(LumoraV4l2, FormatsSizesAndNodeNames) {
  using lumora::v4l2::ChooseFormat;
  // The list's order does not decide: YUYV wins though MJPEG stands first.
  EXPECT_EQ(ChooseFormat({V4L2_PIX_FMT_MJPEG, V4L2_PIX_FMT_YUYV}), V4L2_PIX_FMT_YUYV);
  EXPECT_EQ(ChooseFormat({V4L2_PIX_FMT_MJPEG}), V4L2_PIX_FMT_MJPEG);
  EXPECT_EQ(ChooseFormat({V4L2_PIX_FMT_H264}), 0u);
  EXPECT_STREQ(lumora::v4l2::FormatName(V4L2_PIX_FMT_YUYV), "yuyv422");
  EXPECT_EQ(lumora::v4l2::FormatName(0), nullptr);

  const auto discrete = [](std::uint32_t w, std::uint32_t h) {
    v4l2_frmsizeenum entry{};
    entry.type = V4L2_FRMSIZE_TYPE_DISCRETE;
    entry.discrete = {w, h};
    return entry;
  };
  // The first of two equal sizes stays, the empty one goes, and the given order is kept: 640 x 480
  // remains ahead of the smaller 160 x 120.
  EXPECT_EQ(
      lumora::v4l2::FrameSizes({discrete(640, 480), discrete(160, 120), discrete(640, 480), discrete(0, 0)}),
      (std::vector<Size>{{640, 480}, {160, 120}}));
  v4l2_frmsizeenum range{};
  range.type = V4L2_FRMSIZE_TYPE_STEPWISE;
  // Least width, greatest width and width step, then the same for height. 640 x 360 fits, as (640
  // - 320) / 16 = 20 and (360 - 240) / 8 = 15 are whole. The range holds 61 x 61 sizes, yet
  // FrameSizes gives just a few common ones that fit it.
  range.stepwise = {320, 1280, 16, 240, 720, 8};
  // 960 x 540 misses the height's step; 160 x 120 and 1024 x 768 lie outside.
  EXPECT_EQ(lumora::v4l2::FrameSizes({range}),
            (std::vector<Size>{{320, 240}, {352, 288}, {640, 360}, {640, 480}, {800, 600}, {1280, 720}}));
  EXPECT_TRUE(lumora::v4l2::FrameSizes({}).empty());

  struct Case {
    const char* name;
    int number;
  };
  // -1 means not a video node. A bare prefix, a letter in place of the number and a run of seven
  // digits are refused, as are nodes with another prefix.
  const Case names[] = {{"video0", 0},       {"video17", 17},      {"video", -1}, {"videoX", -1},
                        {"v4l-subdev0", -1}, {"video1234567", -1}, {"media0", -1}};
  for (const Case& c : names) EXPECT_EQ(lumora::v4l2::NodeNumber(c.name), c.number) << c.name;
}

// An event needs three things at once: the video4linux subsystem, an add or remove action, and a
// videoN node. The input row has a fitting node and action and is still refused for its subsystem.
TEST(LumoraUdev, OnlyCameraNodesComeAndGo) {
  struct Case {
    const char* subsystem;
    const char* action;
    const char* node;
    bool event;
    bool arrived;
  };
  const Case cases[] = {
      {"video4linux", "add", "/dev/video2", true, true},
      {"video4linux", "remove", "/dev/video2", true, false},
      {"video4linux", "change", "/dev/video2", false, false},
      {"video4linux", "add", "/dev/v4l-subdev0", false, false},
      {"video4linux", "add", "", false, false},
      {"sound", "add", "/dev/snd/pcmC1D0c", false, false},
      {"usb", "remove", "/dev/bus/usb/001/004", false, false},
      {"input", "add", "/dev/video3", false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.subsystem) + " " + c.action + " " + c.node);
    const std::optional<lumora::NodeEvent> event = lumora::ReadUdevEvent(c.subsystem, c.action, c.node);
    ASSERT_EQ(event.has_value(), c.event);
    if (event) {
      EXPECT_EQ(event->arrived, c.arrived);
      EXPECT_EQ(event->node, c.node);
    }
  }
}

TEST(LumoraCameraNames, ListsNamesAndChanges) {
  using lumora::ParseCameraNames;
  using Names = std::vector<std::string>;
  // getenv gives null for an unset variable, so null must read as no cameras, like the empty text.
  EXPECT_EQ(ParseCameraNames(nullptr), Names{});
  EXPECT_EQ(ParseCameraNames(""), Names{});
  EXPECT_EQ(ParseCameraNames(" Front , Rear,,Front, "), (Names{"Front", "Rear"}));

  struct Case {
    const char* name;
    const char* listed;
  };
  const Case cases[] = {
      {"Front", "Front"},
      {"9999", "9999 (camera)"},
      {"99999", "99999"},
      {"my screencapture", "my screen capture (camera)"},
      {"screencapturescreencapture", "screen capturescreen capture (camera)"},
      {"ScreenCapture", "ScreenCapture"},
  };
  for (const Case& c : cases) {
    // 9999 is changed only as the whole name, so 99999 stays. screencapture is split wherever it
    // occurs, even twice in one name, and the suffix still comes once. Case matters, so
    // ScreenCapture stays.
    const std::string listed = lumora::ListedName(c.name);
    EXPECT_EQ(listed, c.listed);
    // What the video module would take for the file source or the screen.
    EXPECT_NE(listed, "9999");
    EXPECT_EQ(listed.find("screencapture"), std::string::npos);
  }

  using lumora::Camera;
  using lumora::CameraKind;
  const std::vector<Camera> before = {{CameraKind::V4l2, "Webcam", "/dev/video0"},
                                      {CameraKind::TestPattern, "A", "A"},
                                      {CameraKind::TestPattern, "B", "B"}};
  const std::vector<Camera> after = {{CameraKind::V4l2, "Webcam", "/dev/video0"},
                                     {CameraKind::TestPattern, "B", "B"},
                                     {CameraKind::TestPattern, "C", "C"},
                                     {CameraKind::V4l2, "Webcam (2)", "/dev/video2"}};
  // B moves from third place to second and is reported neither as left nor as arrived, so position
  // does not count. Arrivals come in the order of the new listing: C before Webcam (2).
  const lumora::CameraChanges changes = lumora::DiffCameras(before, after);
  EXPECT_EQ(changes.left, Names{"A"});
  EXPECT_EQ(changes.arrived, (Names{"C", "Webcam (2)"}));
}

}  // namespace
