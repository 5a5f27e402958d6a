#pragma once

// Grabs a rectangle of the X screen with the MIT shared-memory extension
// (XShmGetImage; plain XGetImage where the server offers no shared memory,
// as over a network), as 32-bit BGRA rows top-down. With a process id only
// the viewable top-level windows whose _NET_WM_PID is that process keep
// their pixels; the rest of the rectangle is black. Used by one thread at a
// time (the capture or recording thread once it runs).

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "lumora/Displays.h"
#include "lumora/Lumora.h"
#include "palvo/FfmpegPtr.h"

namespace lumora {

// The root-window rectangle a screen record means on the listed monitors:
// its left, top, right and bottom inside the monitor of its display number,
// cut to the monitor; even width and height (a 4:2:0 picture's). False
// when nothing of it is left or no monitor is listed.
struct ScreenRect {
  int x = 0;
  int y = 0;
  int width = 0;
  int height = 0;
};
bool ScreenRectOf(const ScreenCaptureParams& params, const std::vector<LumoDisplay>& displays,
                  ScreenRect& rect);

class ScreenGrabber {
 public:
  ScreenGrabber();
  ~ScreenGrabber();
  ScreenGrabber(const ScreenGrabber&) = delete;
  ScreenGrabber& operator=(const ScreenGrabber&) = delete;

  // Opens the X display and places the record's rectangle on its monitors;
  // false with the reason without a display or a rectangle.
  bool Open(const ScreenCaptureParams& params, std::string& error);
  int Width() const { return m_rect.width; }
  int Height() const { return m_rect.height; }

  // One picture of the rectangle into Pixels(); processId above 0 blacks out
  // everything but that process's windows. False when the server did not
  // give it (the connection broke, or the screen shrank under the
  // rectangle).
  bool Grab(int processId);
  // Width() x Height() BGRA pixels, 4 x Width() bytes a row, top-down.
  const std::uint8_t* Pixels() const { return m_pixels.data(); }
  int Stride() const { return m_rect.width * 4; }

  // The last grab as YUV420P at the rectangle's size, into picture
  // (unreferenced first).
  bool ToPicture(AVFrame& picture);
  // The last grab as bottom-up BGRA rows, into rows (resized).
  void ToBottomUp(std::vector<std::uint8_t>& rows) const;

 private:
  // The X side (ScreenGrabber.cpp): Xlib's macros stay out of the engine.
  struct X;

  std::unique_ptr<X> m_x;
  ScreenRect m_rect;
  std::vector<std::uint8_t> m_pixels;
  std::vector<std::uint8_t> m_masked;
  palvo::ffmpeg::SwsPtr m_scaler;
};

}  // namespace lumora
