/*
 * Finds the video nodes that can capture and works out the pixel format and picture sizes to use
 * with them. ScanNodes filters a folder by file name, then asks each matching node for its
 * capabilities. QuerySizes lists a node's formats, lets ChooseFormat pick one and turns the
 * driver's size entries for it into a plain list through FrameSizes. Both open a node only for the
 * length of their questions, and the deciding functions work on plain data without a descriptor.
 */
#include "V4l2.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

namespace lumora::v4l2 {

namespace {

struct Format {
  std::uint32_t pixelFormat;
  const char* name;
};

// Raw 4:2:0 first (no conversion at all), then the packed and semi-planar
// forms webcams offer, then motion JPEG, which costs a decode per picture.
constexpr Format kFormats[] = {
    {V4L2_PIX_FMT_YUV420, "yuv420p"}, {V4L2_PIX_FMT_YUYV, "yuyv422"}, {V4L2_PIX_FMT_NV12, "nv12"},
    {V4L2_PIX_FMT_UYVY, "uyvy422"},   {V4L2_PIX_FMT_MJPEG, "mjpeg"},
};

// The sizes a range offers: the common camera sizes inside it.
constexpr Size kCommonSizes[] = {{160, 120},  {176, 144},   {320, 240},  {352, 288},  {640, 360},
                                 {640, 480},  {800, 600},   {960, 540},  {1024, 768}, {1280, 720},
                                 {1280, 960}, {1600, 1200}, {1920, 1080}};

bool InRange(int value, std::uint32_t min, std::uint32_t max, std::uint32_t step) {
  // The sign is tested before the casts: -1 as unsigned would be 4294967295 and could pass the
  // minimum.
  if (value < 0 || static_cast<std::uint32_t>(value) < min || static_cast<std::uint32_t>(value) > max)
    return false;
  // Steps count from min, not from 0: with min 160 and step 16, 176 fits and 170 does not. A step
  // of 0 must not reach the remainder, which would divide by zero.
  return step <= 1 || (static_cast<std::uint32_t>(value) - min) % step == 0;
}

int Ioctl(int fd, unsigned long request, void* argument) {
  int result;
  // A signal can interrupt the call before it is done; only that error is retried, others go back
  // to the caller.
  do {
    result = ioctl(fd, request, argument);
  } while (result < 0 && errno == EINTR);
  return result;
}

}  // namespace

bool CapturesVideo(const v4l2_capability& capability) {
  // The capabilities field covers the whole physical device, so a webcam's metadata node would
  // seem to capture video too; device_caps speaks for this node alone.
  const std::uint32_t caps =
      (capability.capabilities & V4L2_CAP_DEVICE_CAPS) ? capability.device_caps : capability.capabilities;
  return (caps & V4L2_CAP_VIDEO_CAPTURE) && (caps & V4L2_CAP_STREAMING);
}

std::string CardName(const v4l2_capability& capability) {
  const auto* card = reinterpret_cast<const char*>(capability.card);
  // The search ends at the array's end, so a name that fills the field without a terminator is not
  // read past.
  const std::string name(card, std::find(card, card + sizeof capability.card, '\0'));
  return name.empty() ? "Camera" : name;
}

std::uint32_t ChooseFormat(const std::vector<std::uint32_t>& offered) {
  // The outer loop runs over our own table, so its order decides and not the driver's: MJPEG and
  // YUYV offered in that order give YUYV.
  for (const Format& format : kFormats) {
    if (std::find(offered.begin(), offered.end(), format.pixelFormat) != offered.end())
      return format.pixelFormat;
  }
  return 0;
}

const char* FormatName(std::uint32_t pixelFormat) {
  for (const Format& format : kFormats) {
    if (format.pixelFormat == pixelFormat) return format.name;
  }
  return nullptr;
}

std::vector<Size> FrameSizes(const std::vector<v4l2_frmsizeenum>& entries) {
  std::vector<Size> sizes;
  const auto add = [&](Size size) {
    // Dropping repeats here also covers overlapping ranges, which can yield the same common size
    // twice.
    if (size.width > 0 && size.height > 0 && std::find(sizes.begin(), sizes.end(), size) == sizes.end())
      sizes.push_back(size);
  };
  for (const v4l2_frmsizeenum& entry : entries) {
    if (entry.type == V4L2_FRMSIZE_TYPE_DISCRETE) {
      add({static_cast<int>(entry.discrete.width), static_cast<int>(entry.discrete.height)});
    } else if (entry.type == V4L2_FRMSIZE_TYPE_STEPWISE || entry.type == V4L2_FRMSIZE_TYPE_CONTINUOUS) {
      const v4l2_frmsize_stepwise& range = entry.stepwise;
      const bool continuous = entry.type == V4L2_FRMSIZE_TYPE_CONTINUOUS;
      for (const Size& size : kCommonSizes) {
        // Both sides must fit. Widths 320 to 1280 by 320 with heights 240 to 960 by 240 give
        // 320x240, 640x480, 1280x720 and 1280x960; 640x360 fails on its height. A continuous range
        // counts as step 1.
        if (InRange(size.width, range.min_width, range.max_width, continuous ? 1 : range.step_width) &&
            InRange(size.height, range.min_height, range.max_height, continuous ? 1 : range.step_height))
          add(size);
      }
    }
  }
  return sizes;
}

int NodeNumber(std::string_view fileName) {
  constexpr std::string_view kPrefix = "video";
  // The bare prefix is refused as well, so at least one character is left to read as a digit.
  if (fileName.size() <= kPrefix.size() || fileName.substr(0, kPrefix.size()) != kPrefix) return -1;
  // A handful of digits: no node number is longer.
  if (fileName.size() - kPrefix.size() > 6) return -1;
  int number = 0;
  for (const char c : fileName.substr(kPrefix.size())) {
    if (c < '0' || c > '9') return -1;
    // "video12" goes 1, then 12. Six digits reach 999999 at most, so the int cannot overflow.
    number = number * 10 + (c - '0');
  }
  return number;
}

std::vector<Node> ScanNodes(const std::string& folder) {
  std::vector<Node> nodes;
  DIR* dir = opendir(folder.c_str());
  if (!dir) return nodes;
  while (const dirent* entry = readdir(dir)) {
    const int number = NodeNumber(entry->d_name);
    if (number < 0) continue;
    Node node;
    node.number = number;
    node.path = folder + "/" + entry->d_name;
    const int fd = open(node.path.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
    // A node that does not open is left out of the list, without failing the scan.
    if (fd < 0) continue;
    v4l2_capability capability{};
    const bool captures = Ioctl(fd, VIDIOC_QUERYCAP, &capability) == 0 && CapturesVideo(capability);
    close(fd);
    if (!captures) continue;
    node.card = CardName(capability);
    nodes.push_back(std::move(node));
  }
  closedir(dir);
  // readdir gives entries in no particular order.
  std::sort(nodes.begin(), nodes.end(), [](const Node& a, const Node& b) { return a.number < b.number; });
  return nodes;
}

std::vector<Size> QuerySizes(const std::string& path, std::uint32_t& format) {
  // Drivers list a few formats and a few dozen sizes; the caps only guard
  // against one that never stops.
  constexpr std::uint32_t kMaxFormats = 64;
  constexpr std::uint32_t kMaxSizes = 256;
  // Set before the open, so a failure there leaves 0 and not the caller's old value.
  format = 0;
  const int fd = open(path.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return {};
  std::vector<std::uint32_t> offered;
  for (std::uint32_t i = 0; i < kMaxFormats; ++i) {
    v4l2_fmtdesc description{};
    description.index = i;
    description.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
    if (Ioctl(fd, VIDIOC_ENUM_FMT, &description) != 0) break;
    offered.push_back(description.pixelformat);
  }
  format = ChooseFormat(offered);
  std::vector<v4l2_frmsizeenum> entries;
  // Without a readable format the loop does not run, and the empty list gives no sizes.
  for (std::uint32_t i = 0; format != 0 && i < kMaxSizes; ++i) {
    v4l2_frmsizeenum entry{};
    entry.index = i;
    entry.pixel_format = format;
    if (Ioctl(fd, VIDIOC_ENUM_FRAMESIZES, &entry) != 0) break;
    entries.push_back(entry);
    // A stepwise or continuous answer is a single entry that describes the whole range; only
    // discrete sizes go on to further indexes.
    if (entry.type != V4L2_FRMSIZE_TYPE_DISCRETE) break;
  }
  close(fd);
  return FrameSizes(entries);
}

}  // namespace lumora::v4l2
