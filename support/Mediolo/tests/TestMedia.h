#pragma once

// Helpers for the recording tests and the video engine's and module's: a
// temporary folder, synthetic media, child programs (ffprobe, ffmpeg),
// a reading of ffprobe's answer and media files made by ffmpeg.

#include <sys/types.h>

#include <cstdint>
#include <map>
#include <string>
#include <vector>

class LumoFMS;

namespace mediolo::test {

// A fresh folder, removed with everything in it at destruction.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::string& Path() const { return m_path; }
  std::string File(const std::string& name) const { return m_path + "/" + name; }

 private:
  std::string m_path;
};

bool FileExists(const std::string& path);

struct RunResult {
  int exitCode = -1;
  std::string out;
  std::string err;
};
// Runs a program (searched in PATH) and collects its output.
RunResult Run(const std::vector<std::string>& argv);

// ffprobe's flat answer on the format and the streams:
// "format.duration", "streams.stream.0.codec_name", ...
std::map<std::string, std::string> Probe(const std::string& path);
double ProbeNumber(const std::map<std::string, std::string>& probe, const std::string& key);
// Flags of every video packet in decoding order ("K_", "__", ...).
std::vector<std::string> VideoPacketFlags(const std::string& path);
// The first decoded picture as packed RGB24.
std::vector<uint8_t> FirstPictureRgb(const std::string& path);

// A BGRA frame stored bottom-up, as the video engine hands it over: the top
// half of the picture red, the bottom half blue, with a white square that
// moves with the frame index across the middle.
std::vector<uint8_t> MakeFrame(int width, int height, int index);
// 16-bit mono (or interleaved) tone samples from sample index first on.
std::vector<uint8_t> MakeTone(int sampleRate, int channels, int64_t first, int count);

// A media file made by the ffmpeg command line (MPEG-4 part 2 and 16-bit
// PCM in AVI): seconds of width x height pictures at rate frames a second,
// FFmpeg's test picture with a box in the middle whose grey tells the
// picture's number (its luma is 16 + 2 x number, so at most 100 pictures),
// and, when toneHz is above 0, a stereo 44.1 kHz sine of toneHz. Empty when
// made, else ffmpeg's complaint.
std::string MakeNumberedFile(const std::string& path, int width, int height, int seconds, int rate,
                             int toneHz);
// The number of the picture of such a file whose box shows a 0xffRRGGBB pixel.
int PictureNumber(uint32_t pixel);

struct Clip {
  int width = 320;
  int height = 240;
  int fps = 30;
  int seconds = 10;
  int sampleRate = 16000;
  int channels = 1;
  // Milliseconds of PCM in one push.
  int audioBlockMs = 20;
  // Engine time of the first video frame and the first PCM byte.
  int64_t videoStartMs = 0;
  int64_t audioStartMs = 0;
  bool video = true;
  bool audio = true;
};
// Pushes the clip through the interface, video and audio from two threads as
// the video engine does, with times counted from timeBaseMs. Returns the
// number of pushes that did not answer 0.
int PushClip(LumoFMS* fms, const Clip& clip, int64_t timeBaseMs);

// A free TCP port on 127.0.0.1.
int FreePort();

}  // namespace mediolo::test
