/*
 * Picks the display to capture and keeps the capture parameters that are handed to the engine when
 * a channel starts. The setters fill one parameter set under a mutex, and Start works from a copy
 * of it, so a region should be set before the start. Engine interfaces are fetched for each call
 * and released after it.
 */
#include "ScreenVideoSource.h"

namespace optrel {

// A nonzero display means the non-primary one, not an index. For a primary P followed by A and B,
// firstOther gives A, otherwise the last one, B. If no display fits, width and height keep their
// initial values.
ScreenDisplayChoice ChooseScreenDisplay(const std::vector<LumoDisplay>& displays, int display,
                                        bool firstOther, bool mainWhenAlone) {
  const LumoDisplay* primary = nullptr;
  const LumoDisplay* other = nullptr;
  for (const LumoDisplay& entry : displays) {
    if (entry.primary) {
      if (!primary) primary = &entry;
    } else if (!other || !firstOther) {
      other = &entry;
    }
  }
  ScreenDisplayChoice choice;
  choice.display = display;
  // An empty list counts as alone too.
  if (mainWhenAlone && displays.size() < 2) choice.display = 0;
  const LumoDisplay* chosen = choice.display != 0 ? other : primary;
  if (chosen) {
    choice.width = chosen->width;
    choice.height = chosen->height;
  }
  return choice;
}

void ScreenVideoSource::SetRegion(int left, int top, int right, int bottom, int processId, int level,
                                  int display) {
  {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_params.left = left;
    m_params.top = top;
    m_params.right = right;
    m_params.bottom = bottom;
    m_params.processId = processId;
    m_params.display = display;
    m_hasRegion = true;
  }
  // Called after the block has ended, since SetLevel locks the same non-recursive mutex.
  SetLevel(level);
}

void ScreenVideoSource::SetLevel(int level) {
  std::lock_guard<std::mutex> lock(m_mutex);
  // The size follows from the stored edges: left 100 and right 740 give a width of 640.
  m_params.width = m_params.right - m_params.left;
  m_params.height = m_params.bottom - m_params.top;
  m_params.frameRate = level == 0 ? kScreenLevel0FrameRate : kScreenLevelFrameRate;
  m_params.bitRate = level == 0 ? kScreenLevel0BitRate : kScreenLevelBitRate;
}

void ScreenVideoSource::GetParams(ScreenCaptureParams& params) const {
  std::lock_guard<std::mutex> lock(m_mutex);
  params = m_params;
}

bool ScreenVideoSource::HasRegion() const {
  std::lock_guard<std::mutex> lock(m_mutex);
  return m_hasRegion;
}

// Drops only the flag; the stored edges and rates remain for GetParams and Start.
void ScreenVideoSource::ClearRegionFlag() {
  std::lock_guard<std::mutex> lock(m_mutex);
  m_hasRegion = false;
}

int ScreenVideoSource::Start(int channel) {
  ScreenCaptureParams params{};
  GetParams(params);
  LumoScrnVideo* screen = LumoScrnVideo::GetInterface(m_engine.load());
  if (!screen) return -1;
  int answer = screen->ConfigureCapture(channel, &params);
  // Capture begins only if the configuration was accepted; otherwise its error is the answer.
  if (answer == 0) answer = screen->BeginCapture(channel);
  screen->Release();
  return answer;
}

int ScreenVideoSource::Stop(int channel) {
  LumoScrnVideo* screen = LumoScrnVideo::GetInterface(m_engine.load());
  if (!screen) return -1;
  screen->HaltCapture(channel);
  // Only this answer is returned; that of HaltCapture is ignored.
  const int answer = screen->EndCapture(channel);
  screen->Release();
  return answer;
}

void ScreenVideoSource::SetProcessId(int channel, int processId) {
  {
    std::lock_guard<std::mutex> lock(m_mutex);
    // Stored first, so a later Start uses the new process even if the engine can't be told now.
    m_params.processId = processId;
  }
  LumoScrnVideo* screen = LumoScrnVideo::GetInterface(m_engine.load());
  if (!screen) return;
  screen->SetCaptureProcess(channel, processId);
  screen->Release();
}

}  // namespace optrel
