// Kronel, the viewer program: started by Slidora with its end of the channel
// and the presentation's absolute path, it plays the presentation's slide
// show in LibreOffice inside the host's window and does what Slidora asks.
// It ends, with its LibreOffice, at the end of the channel or when the GUI
// process ends; without an X11 host window or LibreOffice it ends before it
// reports a window, and the GUI keeps its page pictures.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <memory>

#include "LibreOfficeShow.h"
#include "ViewerLogic.h"
#include "ViewerProtocol.h"

namespace {

using namespace palvo;

// Idle, the loop still looks at the focus this often.
constexpr std::chrono::milliseconds kIdlePoll{250};
// Starts of LibreOffice before Kronel gives up.
constexpr int kStartAttempts = 2;

int g_stopPipe[2] = {-1, -1};

void OnTerm(int) {
  const char one = 1;
  [[maybe_unused]] ssize_t n = ::write(g_stopPipe[1], &one, 1);
}

int Run(int fd, const std::string& path) {
  viewer::Channel channel(fd);
  const auto block = channel.ReadBlock();
  if (!block) return 2;
  const auto stillThere = [&] {
    pollfd fds[2] = {{fd, POLLIN, 0}, {g_stopPipe[0], POLLIN, 0}};
    ::poll(fds, 2, 0);
    return !(fds[0].revents & (POLLHUP | POLLERR)) && !(fds[1].revents & POLLIN);
  };
  // LibreOffice now and then ends during its first calls: a fresh one is
  // started once more.
  std::unique_ptr<kronel::LibreOfficeShow> started;
  for (int attempt = 0; attempt < kStartAttempts && !started && stillThere(); ++attempt) {
    auto candidate = std::make_unique<kronel::LibreOfficeShow>();
    std::string why;
    if (candidate->Start(*block, path, stillThere, why)) {
      started = std::move(candidate);
    } else {
      std::fprintf(stderr, "Kronel: %s\n", why.c_str());
      if (!candidate->Retryable()) return 3;
    }
  }
  if (!started) return 3;
  kronel::LibreOfficeShow& show = *started;
  kronel::ViewerLogic logic(show, *block, [&](const viewer::Record& r) { channel.Send(r); });
  logic.ShowPlaced(show.ShowWindow(), show.ShowWindow());
  for (;;) {
    const auto now = std::chrono::steady_clock::now();
    auto wait = kIdlePoll;
    if (const auto next = logic.NextTick()) {
      wait = std::clamp(std::chrono::duration_cast<std::chrono::milliseconds>(*next - now),
                        std::chrono::milliseconds(0), kIdlePoll);
    }
    pollfd fds[2] = {{fd, POLLIN, 0}, {g_stopPipe[0], POLLIN, 0}};
    const int ready = ::poll(fds, 2, static_cast<int>(wait.count()));
    if (ready < 0 && errno != EINTR) return 0;
    if (fds[1].revents & POLLIN) return 0;
    if (fds[0].revents & (POLLIN | POLLHUP | POLLERR)) {
      viewer::Record r;
      if (channel.Next(r) == viewer::Channel::Read::Closed) return 0;
      logic.OnCommand(r, std::chrono::steady_clock::now());
    }
    logic.Tick(std::chrono::steady_clock::now());
    show.GuardFocus();
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: Kronel <channel descriptor> <presentation>\n");
    return 2;
  }
  if (::pipe2(g_stopPipe, O_CLOEXEC) != 0) return 2;
  ::signal(SIGPIPE, SIG_IGN);
  ::signal(SIGTERM, OnTerm);
  // The GUI's end ends the show too, in order, so the private profile goes.
  const pid_t parent = ::getppid();
  ::prctl(PR_SET_PDEATHSIG, SIGTERM);
  if (::getppid() != parent) return 0;
  const int fd = viewer::ParseFdArgument(argv[1]);
  if (fd < 0 || argv[2][0] != '/') return 2;
  const int result = Run(fd, argv[2]);
  // Not through the exit handlers: LibreOffice's runtime is not made to be
  // torn down after its bridge has gone.
  std::fflush(nullptr);
  std::_Exit(result);
}
