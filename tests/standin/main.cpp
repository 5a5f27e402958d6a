// The loopback stand-in server. Usage: PalvoStandin [--roles media,raw,signalling,db]
// Prints one JSON line with its ports on standard output, then serves until
// a "quit" command, SIGTERM or SIGINT, or until its parent goes away.

#include <signal.h>
#include <sys/prctl.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <sstream>
#include <string>

#include "Roles.h"
#include "ServiceRoles.h"
#include "Server.h"

namespace {

std::unique_ptr<standin::Role> MakeRole(const std::string& name) {
  if (name == "media") return std::make_unique<standin::MediaRole>();
  if (name == "raw") return std::make_unique<standin::RawRole>();
  if (name == "signalling") return std::make_unique<standin::SignallingRole>();
  if (name == "db") return std::make_unique<standin::DbRole>();
  return nullptr;
}

}  // namespace

int main(int argc, char** argv) {
  // Never outlive the test that started us.
  const pid_t parent = getppid();
  prctl(PR_SET_PDEATHSIG, SIGTERM);
  if (getppid() != parent) return 1;

  // Signals are taken by sigtimedwait below, never by a handler; blocked
  // before any thread starts, so every thread inherits the mask.
  sigset_t signals;
  sigemptyset(&signals);
  sigaddset(&signals, SIGTERM);
  sigaddset(&signals, SIGINT);
  pthread_sigmask(SIG_BLOCK, &signals, nullptr);

  std::string roles = "media";
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--roles") == 0 && i + 1 < argc) roles = argv[++i];
  }

  // Kept for the life of the process: I/O threads may still deliver to it
  // while the process exits.
  auto* server = new standin::Server;
  std::stringstream names(roles);
  for (std::string name; std::getline(names, name, ',');) {
    auto role = MakeRole(name);
    if (!role) {
      std::fprintf(stderr, "PalvoStandin: unknown role \"%s\"\n", name.c_str());
      return 2;
    }
    server->AddRole(std::move(role));
  }
  if (!server->Start()) {
    std::fprintf(stderr, "PalvoStandin: cannot listen\n");
    return 3;
  }
  std::printf("%s\n", standin::json::Write(server->Ports()).c_str());
  std::fflush(stdout);

  server->Run([&] {
    timespec wait{0, 0};
    return sigtimedwait(&signals, nullptr, &wait) > 0;
  });
  std::fflush(stderr);
  // Connections and I/O threads go with the process.
  _exit(0);
}
