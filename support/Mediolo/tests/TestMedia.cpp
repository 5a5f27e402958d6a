/*
 * Makes synthetic pictures and sound, pushes them into an engine, and inspects media files through
 * ffprobe and ffmpeg. Everything that needs those programs goes through Run, which starts a child
 * and collects its exit code and both output streams; the callers then parse the text or take the
 * bytes as they are. MakeFrame and MakeTone compute their data from an index alone, so PushClip
 * can produce any block without keeping state between pushes.
 */
#include "TestMedia.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "MedioloEngine.h"

extern char** environ;

namespace mediolo::test {
namespace {}  // namespace

// mkdtemp replaces the X characters in place, so it needs a writable buffer, and the path is only
// valid afterwards. Without a folder no test can go on, hence the abort.
TempDir::TempDir() {
  std::string pattern = (std::filesystem::temp_directory_path() / "mediolo-XXXXXX").string();
  if (!mkdtemp(pattern.data())) std::abort();
  m_path = pattern;
}

TempDir::~TempDir() {
  // The overload with an error code does not throw on a failed removal, which in a destructor
  // would end the program.
  std::error_code ignored;
  std::filesystem::remove_all(m_path, ignored);
}

bool FileExists(const std::string& path) {
  struct stat info {};
  return stat(path.c_str(), &info) == 0;
}

// Reads both pipes side by side until each reports its end, then collects the exit status.
// exitCode stays -1 when a pipe or the child cannot be made, and is also -1 when a signal ended
// the child. argv must hold at least the program name.
RunResult Run(const std::vector<std::string>& argv) {
  RunResult result;
  int outPipe[2];
  int errPipe[2];
  if (pipe(outPipe) != 0) return result;
  if (pipe(errPipe) != 0) {
    close(outPipe[0]);
    close(outPipe[1]);
    return result;
  }
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // With an empty standard input the child cannot wait for keys or take input meant for the test
  // run.
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_adddup2(&actions, outPipe[1], 1);
  posix_spawn_file_actions_adddup2(&actions, errPipe[1], 2);
  posix_spawn_file_actions_addclose(&actions, outPipe[0]);
  posix_spawn_file_actions_addclose(&actions, errPipe[0]);
  std::vector<char*> args;
  for (const std::string& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
  // The argument list must end with a null pointer.
  args.push_back(nullptr);
  pid_t pid = -1;
  const int spawned = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  // The parent has to give up its write ends: while one stays open, read never reports the end and
  // the loop below would hang.
  close(outPipe[1]);
  close(errPipe[1]);
  if (spawned != 0) {
    close(outPipe[0]);
    close(errPipe[0]);
    result.err = "cannot start " + argv[0];
    return result;
  }
  // Waiting on both at once matters: reading one pipe to its end first could block forever once
  // the child fills the other.
  pollfd fds[2] = {{outPipe[0], POLLIN, 0}, {errPipe[0], POLLIN, 0}};
  std::string* sinks[2] = {&result.out, &result.err};
  int open = 2;
  char buffer[65536];
  while (open > 0) {
    if (poll(fds, 2, -1) < 0) break;
    for (int i = 0; i < 2; ++i) {
      // A hang-up counts as ready too, since the read that follows then returns 0 and closes the
      // pipe.
      if (fds[i].fd < 0 || !(fds[i].revents & (POLLIN | POLLHUP | POLLERR))) continue;
      const ssize_t got = read(fds[i].fd, buffer, sizeof buffer);
      if (got > 0) {
        sinks[i]->append(buffer, static_cast<std::size_t>(got));
      } else {
        close(fds[i].fd);
        // poll skips entries with a negative descriptor, so a finished pipe no longer wakes the
        // loop.
        fds[i].fd = -1;
        --open;
      }
    }
  }
  int status = 0;
  // Comes after the pipes are drained, so the child cannot be stuck on a full pipe while it is
  // waited for.
  waitpid(pid, &status, 0);
  result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return result;
}

// Turns each key=value line into a map entry. When ffprobe fails, the map holds the single key
// "error" with its complaint, so callers check that key first.
std::map<std::string, std::string> Probe(const std::string& path) {
  const RunResult run =
      Run({"ffprobe", "-v", "error", "-show_entries",
           "format=format_name,duration:stream=index,codec_name,codec_type,width,height,sample_rate,"
           "channels,duration,start_time",
           "-of", "flat", path});
  std::map<std::string, std::string> values;
  if (run.exitCode != 0) {
    values["error"] = run.err.empty() ? "ffprobe failed" : run.err;
    return values;
  }
  std::istringstream lines(run.out);
  std::string line;
  while (std::getline(lines, line)) {
    const std::size_t eq = line.find('=');
    if (eq == std::string::npos) continue;
    std::string value = line.substr(eq + 1);
    // Text values come in quotes and numbers bare: "flv" in quotes is stored as flv, 10.000000 as
    // it is.
    if (value.size() >= 2 && value.front() == '"' && value.back() == '"')
      value = value.substr(1, value.size() - 2);
    values[line.substr(0, eq)] = value;
  }
  return values;
}

// Gives NAN for a missing key or a value without a leading number, such as N/A. Comparisons with
// NAN are false, so a tolerance check on it fails instead of passing by chance.
double ProbeNumber(const std::map<std::string, std::string>& probe, const std::string& key) {
  const auto it = probe.find(key);
  if (it == probe.end()) return NAN;
  char* end = nullptr;
  const double value = std::strtod(it->second.c_str(), &end);
  return end == it->second.c_str() ? NAN : value;
}

std::vector<std::string> VideoPacketFlags(const std::string& path) {
  const RunResult run = Run({"ffprobe", "-v", "error", "-select_streams", "v:0", "-show_entries",
                             "packet=flags", "-of", "csv=p=0", path});
  std::vector<std::string> flags;
  std::istringstream lines(run.out);
  std::string line;
  while (std::getline(lines, line)) {
    if (!line.empty()) flags.push_back(line);
  }
  return flags;
}

// One picture is width x height x 3 bytes. The exit code is not looked at; if ffmpeg writes
// nothing, the result is empty.
std::vector<uint8_t> FirstPictureRgb(const std::string& path) {
  const RunResult run = Run(
      {"ffmpeg", "-v", "error", "-i", path, "-frames:v", "1", "-f", "rawvideo", "-pix_fmt", "rgb24", "-"});
  return std::vector<uint8_t>(run.out.begin(), run.out.end());
}

std::string MakeNumberedFile(const std::string& path, int width, int height, int seconds, int rate,
                             int toneHz) {
  const std::string frames = ":r=" + std::to_string(rate) + ":d=" + std::to_string(seconds);
  // The box is a quarter of the picture each way: 80x60 in the centre of 320x240.
  const std::string box = std::to_string(width / 4) + "x" + std::to_string(height / 4);
  // FFmpeg's test picture with a box in its middle whose grey is the number.
  std::vector<std::string> argv = {"ffmpeg",
                                   "-v",
                                   "error",
                                   "-y",
                                   "-f",
                                   "lavfi",
                                   "-i",
                                   "testsrc=s=" + std::to_string(width) + "x" + std::to_string(height) +
                                       frames + "[picture];color=s=" + box + frames +
                                       ",format=yuv420p,geq=lum='16+2*N':cb=128:cr=128[box];" +
                                       "[picture][box]overlay=(W-w)/2:(H-h)/2,format=yuv420p"};
  // The sine is a second input, and its output options follow it. ffmpeg applies options to the
  // next file named, so the inputs must all come before the encoder options and the path added
  // last.
  if (toneHz > 0) {
    argv.insert(argv.end(), {"-f", "lavfi", "-i",
                             "sine=frequency=" + std::to_string(toneHz) +
                                 ":sample_rate=44100:duration=" + std::to_string(seconds),
                             "-ac", "2", "-c:a", "pcm_s16le"});
  }
  argv.insert(argv.end(), {"-c:v", "mpeg4", "-q:v", "2", path});
  const RunResult run = Run(argv);
  return run.exitCode == 0 ? std::string() : "ffmpeg failed: " + run.err;
}

// Undoes both steps at once: n = grey * 219 / 255 / 2, where adding 255 before dividing by 510
// rounds to the nearest. Picture 10 has luma 36 and shows as grey 23; 23 * 219 + 255 = 5292, and
// 5292 / 510 gives 10. Green is enough, as the three channels of a grey are equal.
int PictureNumber(uint32_t pixel) {
  // Limited-range luma 16 + 2n shows as grey (Y - 16) * 255 / 219.
  const int grey = static_cast<int>((pixel >> 8) & 0xFF);
  return (grey * 219 + 255) / 510;
}

std::vector<uint8_t> MakeFrame(int width, int height, int index) {
  std::vector<uint8_t> frame(static_cast<std::size_t>(width) * height * 4);
  // The square moves 4 pixels a frame and starts over after width - 80 pixels; at width 320 that
  // is every 60 frames. The lower bound of 1 keeps the remainder defined for widths of 80 or less.
  const int squareX = 40 + (index * 4) % std::max(1, width - 80);
  for (int row = 0; row < height; ++row) {
    // Memory row 0 is the picture's bottom row.
    const int y = height - 1 - row;
    uint8_t* pixel = frame.data() + static_cast<std::size_t>(row) * width * 4;
    for (int x = 0; x < width; ++x, pixel += 4) {
      const bool inSquare = x >= squareX && x < squareX + 32 && std::abs(y - height / 2) < 16;
      const bool top = y < height / 2;
      pixel[0] = inSquare ? 255 : (top ? 0 : 255);  // B
      pixel[1] = inSquare ? 255 : 0;                // G
      pixel[2] = inSquare ? 255 : (top ? 255 : 0);  // R
      pixel[3] = 255;
    }
  }
  return frame;
}

std::vector<uint8_t> MakeTone(int sampleRate, int channels, int64_t first, int count) {
  std::vector<uint8_t> bytes(static_cast<std::size_t>(count) * channels * 2);
  auto* out = reinterpret_cast<int16_t*>(bytes.data());
  for (int i = 0; i < count; ++i) {
    const double phase = 2.0 * M_PI * 440.0 * static_cast<double>(first + i) / sampleRate;
    const auto sample = static_cast<int16_t>(8000.0 * std::sin(phase));
    for (int c = 0; c < channels; ++c) *out++ = sample;
  }
  return bytes;
}

// Both threads push as fast as the engine accepts, without sleeping; only the timestamps carry the
// clip's pace. They use the locals by reference, so both must be joined before the function
// returns.
int PushClip(LumoFMS* fms, const Clip& clip, int64_t timeBaseMs) {
  std::atomic<int> failures{0};
  std::thread video([&] {
    if (!clip.video) return;
    const int frames = clip.fps * clip.seconds;
    for (int i = 0; i < frames; ++i) {
      const std::vector<uint8_t> frame = MakeFrame(clip.width, clip.height, i);
      // Computed from the frame index instead of adding 33 each time, so rounding does not pile
      // up: 0, 33, 66, 100 at 30 frames a second.
      const int64_t t = timeBaseMs + clip.videoStartMs + int64_t{i} * 1000 / clip.fps;
      if (fms->PushData(1, frame.data(), static_cast<int>(frame.size()), t) != 0) ++failures;
    }
  });
  std::thread audio([&] {
    if (!clip.audio) return;
    // With the defaults, 320 samples a block and 500 blocks. The divisions drop remainders, so a
    // last incomplete block is not sent.
    const int blockSamples = clip.sampleRate * clip.audioBlockMs / 1000;
    const int blocks = clip.seconds * 1000 / clip.audioBlockMs;
    for (int b = 0; b < blocks; ++b) {
      const std::vector<uint8_t> pcm =
          MakeTone(clip.sampleRate, clip.channels, int64_t{b} * blockSamples, blockSamples);
      const int64_t t = timeBaseMs + clip.audioStartMs + int64_t{b} * clip.audioBlockMs;
      if (fms->PushData(2, pcm.data(), static_cast<int>(pcm.size()), t) != 0) ++failures;
    }
  });
  video.join();
  audio.join();
  return failures.load();
}

// Binds to port 0, which makes the system choose a free port, and reads the choice back. Returns 0
// on failure. The port is not reserved once the socket is closed.
int FreePort() {
  const int fd = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof addr;
  int port = 0;
  if (bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0 &&
      getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &length) == 0) {
    port = ntohs(addr.sin_port);
  }
  close(fd);
  return port;
}

}  // namespace mediolo::test
