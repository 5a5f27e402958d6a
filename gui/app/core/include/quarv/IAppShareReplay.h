#pragma once

// The application-sharing view that replays one accepted remote-control
// input on the local desktop. The sharing windows register it in the
// services object; without one the input is dropped with a warning.
// ControlEnded comes when the grant or the share ends: whatever the replay
// holds pressed goes up, so a withdrawn controller leaves no key down.
//
// GUI thread only.

namespace quarv {

class TFadexAppShareControlData;

class IAppShareReplay {
 public:
  virtual ~IAppShareReplay() = default;
  virtual void PlayControlData(const TFadexAppShareControlData& data) = 0;
  virtual void ControlEnded() {}
};

}  // namespace quarv
