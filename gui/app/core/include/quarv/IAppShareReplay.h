#pragma once

// The application-sharing view that replays one accepted remote-control
// input on the local desktop. The sharing windows register it in the
// services object; without one the input is dropped with a warning.
//
// GUI thread only.

namespace quarv {

class TFadexAppShareControlData;

class IAppShareReplay {
 public:
  virtual ~IAppShareReplay() = default;
  virtual void PlayControlData(const TFadexAppShareControlData& data) = 0;
};

}  // namespace quarv
