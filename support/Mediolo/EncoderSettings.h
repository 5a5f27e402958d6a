#pragma once

// The encoder settings every recording uses. The benchmark builds the same
// settings for the ffmpeg command line from these values.

#include <string>

namespace mediolo {

// Video timestamps count milliseconds: the pushed frame times are milliseconds.
inline constexpr int kVideoTimeBaseDen = 1000;
// The frame rate the rate control plans with; frames really arrive at the
// capture's pace and keep their own times.
inline constexpr int kNominalFrameRate = 30;
// One key frame every 60 frames (2 s at the nominal rate): a viewer who joins a
// live stream waits at most that long for a picture, and a file seeks to 2 s.
// Scene-cut key frames are off, so this is the only key-frame interval.
inline constexpr int kKeyFrameInterval = 60;

// Private options of libx264: no B-frames and no look-ahead keep the latency of
// a live stream at the encoder's threading delay.
inline std::string X264Options() {
  return "bframes=0:scenecut=-1:me=umh:ref=1:cabac=0:subme=0:rc_lookahead=0:lookahead-threads=1:"
         "8x8dct=0:weightp=0:qpmin=23:qpmax=51:keyint=" +
         std::to_string(kKeyFrameInterval);
}

// PCM is gathered into packets of this many bytes before it is queued to the
// encoder thread (one mono AAC frame of 16-bit samples).
inline constexpr int kPcmPacketBytes = 2048;

}  // namespace mediolo
