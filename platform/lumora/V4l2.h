#pragma once

// What the engine asks of V4L2 nodes, kept apart from the ioctls so that it
// is tested without a camera: whether a node captures video, its name, the
// pixel format to open it with and the sizes it offers.

#include <linux/videodev2.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace lumora {

struct Size {
  int width = 0;
  int height = 0;
  bool operator==(const Size&) const = default;
};

namespace v4l2 {

// Single-planar video capture by streaming, which FFmpeg's V4L2 input reads;
// the node's own capabilities when the driver gives them.
bool CapturesVideo(const v4l2_capability& capability);
// The card name (the field need not be terminated); "Camera" when empty.
std::string CardName(const v4l2_capability& capability);
// The pixel format to capture with, in Palvo's order of preference; 0 when
// none of the offered ones is read.
std::uint32_t ChooseFormat(const std::vector<std::uint32_t>& offered);
// The name FFmpeg's V4L2 input takes for a format ChooseFormat gives.
const char* FormatName(std::uint32_t pixelFormat);
// The sizes of a size enumeration in the driver's order, without repeats; a
// stepwise or continuous range gives the common sizes it holds.
std::vector<Size> FrameSizes(const std::vector<v4l2_frmsizeenum>& entries);
// N of "videoN", else -1.
int NodeNumber(std::string_view fileName);

struct Node {
  int number = -1;
  std::string path;  // /dev/videoN
  std::string card;
};
// The capturing nodes under folder, by number.
std::vector<Node> ScanNodes(const std::string& folder);
// The sizes of a node for the format ChooseFormat picks (format set to it;
// 0 and no sizes when the node cannot be asked).
std::vector<Size> QuerySizes(const std::string& path, std::uint32_t& format);

}  // namespace v4l2
}  // namespace lumora
