/*
 * Copies a rectangle of the X11 screen into a buffer of 32-bit pixels and hands it out as a
 * YUV420P picture or as rows in bottom-up order. Open comes first: it fixes the rectangle, sizes
 * the buffer and tries to share memory with the X server. Each Grab then refills the buffer,
 * through that memory or else through the connection, and can black out what lies outside one
 * process's windows. ToPicture and ToBottomUp read what the last successful Grab left.
 */
#include "ScreenGrabber.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>
#include <sys/ipc.h>
#include <sys/shm.h>

#include <algorithm>
#include <cstring>

#include "Picture.h"
#include "XDisplay.h"

extern "C" {
#include <libavutil/frame.h>
}

namespace lumora {

namespace {

// The encoder's smallest picture and the format word's largest side.
constexpr int kMinSide = 16;
constexpr int kMaxSide = 4094;
// Window-manager frames hold the client window one level down; deeper trees
// are the clients' own.
constexpr int kClientDepth = 2;

}  // namespace

// The monitors of one connection (Displays.cpp).
std::vector<LumoDisplay> ListDisplays(Display* display);

// The destructor's body runs before display goes, so the server can still be told to detach.
struct ScreenGrabber::X {
  ~X() { DetachShared(); }
  bool AttachShared(int width, int height, std::string& error);
  void DetachShared();
  bool WindowPid(Window window, int& pid);
  // The root-window rectangles of the process's viewable windows.
  std::vector<ScreenRect> WindowsOf(int processId);

  XDisplay display;
  Window root = 0;
  XImage* image = nullptr;
  // The image made by XShmCreateImage keeps a pointer to this, so it must stay in place as long as
  // image lives.
  XShmSegmentInfo shm{};
  bool shared = false;
  Atom pidAtom = 0;
};

// Clips the requested rectangle to the monitor and moves it into root-window coordinates. On a
// monitor 1920 wide, 101 to 2000 becomes 101 to 1920, which is 1819 columns, rounded down to 1818.
// A rectangle with its sides swapped gets a negative size and fails the minimum check. rect is
// written only on success.
bool ScreenRectOf(const ScreenCaptureParams& params, const std::vector<LumoDisplay>& displays,
                  ScreenRect& rect) {
  LumoDisplay monitor;
  if (!LumoChooseDisplay(displays, params.display, monitor)) return false;
  const int left = std::clamp(params.left, 0, monitor.width);
  const int right = std::clamp(params.right, 0, monitor.width);
  const int top = std::clamp(params.top, 0, monitor.height);
  const int bottom = std::clamp(params.bottom, 0, monitor.height);
  const int width = std::min(right - left, kMaxSide) & ~1;
  const int height = std::min(bottom - top, kMaxSide) & ~1;
  if (width < kMinSide || height < kMinSide) return false;
  rect = ScreenRect{monitor.left + left, monitor.top + top, width, height};
  return true;
}

ScreenGrabber::ScreenGrabber() : m_x(std::make_unique<X>()) {}
ScreenGrabber::~ScreenGrabber() = default;

bool ScreenGrabber::Open(const ScreenCaptureParams& params, std::string& error) {
  if (!m_x->display.Open(error)) return false;
  Display* display = m_x->display.Get();
  if (!ScreenRectOf(params, ListDisplays(display), m_rect)) {
    error = "the screen record's rectangle lies on no monitor";
    return false;
  }
  m_x->root = DefaultRootWindow(display);
  m_x->pidAtom = XInternAtom(display, "_NET_WM_PID", False);
  m_pixels.assign(static_cast<std::size_t>(Stride()) * m_rect.height, 0);
  // Without shared memory every grab goes through the connection.
  std::string why;
  // A failed attempt can leave an image or a mapped segment behind, which DetachShared clears;
  // Grab then uses XGetImage, and why is not passed on.
  if (!m_x->AttachShared(m_rect.width, m_rect.height, why)) m_x->DetachShared();
  return true;
}

bool ScreenGrabber::X::AttachShared(int width, int height, std::string& error) {
  Display* x = display.Get();
  if (!XShmQueryExtension(x)) {
    error = "no MIT-SHM";
    return false;
  }
  const int screen = DefaultScreen(x);
  image = XShmCreateImage(x, DefaultVisual(x, screen), DefaultDepth(x, screen), ZPixmap, nullptr, &shm, width,
                          height);
  if (!image || image->bits_per_pixel != 32) {
    error = "not a 32-bit screen";
    return false;
  }
  shm.shmid =
      shmget(IPC_PRIVATE, static_cast<std::size_t>(image->bytes_per_line) * image->height, IPC_CREAT | 0600);
  if (shm.shmid < 0) {
    error = "no shared memory";
    return false;
  }
  void* address = shmat(shm.shmid, nullptr, 0);
  if (address == reinterpret_cast<void*>(-1)) {
    shmctl(shm.shmid, IPC_RMID, nullptr);
    shm.shmid = -1;
    error = "shared memory not attached";
    return false;
  }
  shm.shmaddr = image->data = static_cast<char*>(address);
  shm.readOnly = False;
  XShmAttach(x, &shm);
  // XShmAttach only queues a request, and a refusal comes back later as an X error; the round trip
  // brings it out before shared is set.
  const bool attached = display.Sync();
  // Gone once both sides let go, whatever happens to this process.
  shmctl(shm.shmid, IPC_RMID, nullptr);
  if (!attached) {
    error = "the server refused the shared memory";
    return false;
  }
  shared = true;
  return true;
}

// Copes with every stage at which AttachShared can stop. On a broken connection no request is
// sent, but the local image and mapping are still released.
void ScreenGrabber::X::DetachShared() {
  if (shared && !display.Broken()) {
    XShmDetach(display.Get(), &shm);
    display.Sync();
  }
  shared = false;
  if (image) {
    // The samples belong to the shared segment, not to the image; shmdt lets them go below.
    image->data = nullptr;
    XDestroyImage(image);
    image = nullptr;
  }
  if (shm.shmaddr) shmdt(shm.shmaddr);
  shm = XShmSegmentInfo{};
}

bool ScreenGrabber::X::WindowPid(Window window, int& pid) {
  Atom type = 0;
  int format = 0;
  unsigned long count = 0;
  unsigned long after = 0;
  unsigned char* data = nullptr;
  const int got = XGetWindowProperty(display.Get(), window, pidAtom, 0, 1, False, XA_CARDINAL, &type, &format,
                                     &count, &after, &data);
  const bool found = got == Success && type == XA_CARDINAL && format == 32 && count == 1 && data;
  // Xlib returns format 32 items as an array of long, whatever the size of a long.
  if (found) pid = static_cast<int>(*reinterpret_cast<unsigned long*>(data));
  if (data) XFree(data);
  return found;
}

std::vector<ScreenRect> ScreenGrabber::X::WindowsOf(int processId) {
  Display* x = display.Get();
  std::vector<ScreenRect> rects;
  // Top-level windows are the root's children, or (under a window manager)
  // the children of its frames.
  std::vector<std::pair<Window, int>> pending{{root, 0}};
  while (!pending.empty()) {
    const auto [parent, depth] = pending.back();
    pending.pop_back();
    Window rootReturn = 0;
    Window parentReturn = 0;
    Window* children = nullptr;
    unsigned int count = 0;
    if (!XQueryTree(x, parent, &rootReturn, &parentReturn, &children, &count)) continue;
    for (unsigned int i = 0; i < count; ++i) {
      const Window window = children[i];
      int pid = 0;
      if (!WindowPid(window, pid)) {
        // A window without a pid may be a window manager's frame, so its children are looked at
        // too. A child of the root is queued at depth 1; a child of that would need depth 2 and is
        // not queued. Windows with a pid are not searched further.
        if (depth + 1 < kClientDepth) pending.emplace_back(window, depth + 1);
        continue;
      }
      XWindowAttributes attributes{};
      if (pid != processId || !XGetWindowAttributes(x, window, &attributes) ||
          attributes.map_state != IsViewable)
        continue;
      int left = 0;
      int top = 0;
      Window child = 0;
      // A client's own x and y are relative to its parent, which may be a frame, so its origin is
      // translated to the root.
      if (!XTranslateCoordinates(x, window, root, 0, 0, &left, &top, &child)) continue;
      rects.push_back(ScreenRect{left, top, attributes.width, attributes.height});
    }
    if (children) XFree(children);
  }
  return rects;
}

// A processId of 0 or less keeps the whole rectangle. Every failure returns before a pixel is
// copied, so the buffer still holds the previous grab.
bool ScreenGrabber::Grab(int processId) {
  Display* display = m_x->display.Get();
  if (!display || m_x->display.Broken()) return false;
  const int stride = Stride();
  if (m_x->shared) {
    if (!XShmGetImage(display, m_x->root, m_x->image, m_rect.x, m_rect.y, AllPlanes)) return false;
    for (int row = 0; row < m_rect.height; ++row)
      std::memcpy(&m_pixels[static_cast<std::size_t>(row) * stride],
                  m_x->image->data + static_cast<std::size_t>(row) * m_x->image->bytes_per_line, stride);
  } else {
    XImage* image =
        XGetImage(display, m_x->root, m_rect.x, m_rect.y, m_rect.width, m_rect.height, AllPlanes, ZPixmap);
    if (!image) return false;
    const bool usable = image->bits_per_pixel == 32;
    if (usable) {
      for (int row = 0; row < m_rect.height; ++row)
        std::memcpy(&m_pixels[static_cast<std::size_t>(row) * stride],
                    image->data + static_cast<std::size_t>(row) * image->bytes_per_line, stride);
    }
    XDestroyImage(image);
    if (!usable) return false;
  }
  if (processId <= 0) return true;
  // Only the process's windows keep their pixels.
  m_masked.assign(m_pixels.size(), 0);
  for (const ScreenRect& window : m_x->WindowsOf(processId)) {
    // The overlap in buffer coordinates: a capture from x 100, 800 wide, and a window from x 50,
    // 300 wide, give left 0 and right 250. Without an overlap the loop below does not run, so a
    // negative right or bottom is not used as a size or an index.
    const int left = std::max(window.x, m_rect.x) - m_rect.x;
    const int right = std::min(window.x + window.width, m_rect.x + m_rect.width) - m_rect.x;
    const int top = std::max(window.y, m_rect.y) - m_rect.y;
    const int bottom = std::min(window.y + window.height, m_rect.y + m_rect.height) - m_rect.y;
    for (int row = top; row < bottom && left < right; ++row) {
      const std::size_t at = static_cast<std::size_t>(row) * stride + static_cast<std::size_t>(left) * 4;
      std::memcpy(&m_masked[at], &m_pixels[at], static_cast<std::size_t>(right - left) * 4);
    }
  }
  m_pixels.swap(m_masked);
  return true;
}

bool ScreenGrabber::ToPicture(AVFrame& picture) {
  // Drops the picture's old buffers, so that ScalePicture allocates new ones and any other
  // reference to the last picture keeps its pixels.
  av_frame_unref(&picture);
  palvo::ffmpeg::FramePtr source(av_frame_alloc());
  if (!source) return false;
  source->format = AV_PIX_FMT_BGR0;
  source->width = m_rect.width;
  source->height = m_rect.height;
  // Borrowed, not owned: the frame has no buffer reference, so freeing it leaves m_pixels alone.
  source->data[0] = m_pixels.data();
  source->linesize[0] = Stride();
  picture.format = AV_PIX_FMT_YUV420P;
  picture.width = m_rect.width;
  picture.height = m_rect.height;
  const bool scaled = ScalePicture(m_scaler, *source, picture);
  source->data[0] = nullptr;
  return scaled;
}

void ScreenGrabber::ToBottomUp(std::vector<std::uint8_t>& rows) const {
  const std::size_t stride = static_cast<std::size_t>(Stride());
  rows.resize(stride * m_rect.height);
  // Row 0 lands last: with 480 rows it goes to row 479.
  for (int row = 0; row < m_rect.height; ++row)
    std::memcpy(&rows[(m_rect.height - 1 - row) * stride], &m_pixels[row * stride], stride);
}

}  // namespace lumora
