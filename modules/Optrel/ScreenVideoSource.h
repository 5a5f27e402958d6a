#pragma once

// The screen as a video device: the record of the screen rectangle, the
// sharing level's rates and the process whose windows are shared, kept for
// the screen capture ("screencapture") and handed to the engine's screen
// interface (LumoScrnVideo) when the capture starts. The requests fill it
// on their senders' threads while the video thread starts captures with it:
// any thread (one lock, held for the copies only, never while the engine
// is called).

#include <atomic>
#include <cstdint>
#include <mutex>
#include <vector>

#include "lumora/Displays.h"
#include "lumora/Lumora.h"

namespace optrel {

// The display a screen record takes and its size, from the listed
// monitors: display 0 the primary, any other the first other monitor
// (firstOther, screen sharing) or the last one (recording and push). With
// mainWhenAlone, fewer than two monitors make it the primary. A display
// that is not there leaves the size 0.
struct ScreenDisplayChoice {
  int display = 0;
  int width = 0;
  int height = 0;
};
ScreenDisplayChoice ChooseScreenDisplay(const std::vector<LumoDisplay>& displays, int display,
                                        bool firstOther, bool mainWhenAlone);

// Level 0 shares at 3 frames a second and 384 of bit rate, any other level
// at 5 and 96.
inline constexpr int kScreenLevel0FrameRate = 3;
inline constexpr int kScreenLevel0BitRate = 384;
inline constexpr int kScreenLevelFrameRate = 5;
inline constexpr int kScreenLevelBitRate = 96;

class ScreenVideoSource {
 public:
  ScreenVideoSource() = default;
  // The video thread sets the engine up after the requests are
  // registered, and takes it away before it goes (null).
  void SetEngine(QuarvLumora* engine) { m_engine = engine; }

  // The rectangle, process and display, then the level as SetLevel.
  void SetRegion(int left, int top, int right, int bottom, int processId, int level, int display);
  // Width and height from the rectangle; the level's frame rate and bit rate.
  void SetLevel(int level);
  void GetParams(ScreenCaptureParams& params) const;
  bool HasRegion() const;
  void ClearRegionFlag();

  // Configures and begins the engine's capture on channel: 0, or the
  // engine's non-zero answer.
  int Start(int channel);
  // Halts and ends it: EndCapture's answer.
  int Stop(int channel);
  void SetProcessId(int channel, int processId);

 private:
  std::atomic<QuarvLumora*> m_engine{nullptr};
  mutable std::mutex m_mutex;  // guards both below
  ScreenCaptureParams m_params{};
  bool m_hasRegion = false;
};

}  // namespace optrel
