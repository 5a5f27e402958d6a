// palvo-dovecot: the demos' mail server, through the tests' own set-up
// (DovecotProcess).
//
//   palvo-dovecot [--user <name>] [--password <text>] [--demo-mail]
//
// Starts dovecot on free 127.0.0.1 ports for one user (default "alice",
// "alice-mail-pw"), with the two demo messages in the inbox when asked,
// prints one JSON line
//   {"imap":<port>,"imaps":<port>,"pop3":<port>,"pop3s":<port>,"ca":"<CA file>"}
// and serves until SIGTERM, SIGINT or SIGHUP, or until its parent ends;
// then it stops dovecot and removes its folder. Exit status 0; 1 when
// dovecot did not start (its log goes to standard error); 64 for a bad
// command line.

#include <pthread.h>
#include <signal.h>
#include <sys/prctl.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "Dovecot.h"

int main(int argc, char** argv) {
  standin::DovecotProcess::Options options;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--user") == 0 && i + 1 < argc) {
      options.user = argv[++i];
    } else if (std::strcmp(argv[i], "--password") == 0 && i + 1 < argc) {
      options.password = argv[++i];
    } else if (std::strcmp(argv[i], "--demo-mail") == 0) {
      options.messages = standin::DovecotProcess::DemoMessages();
    } else {
      std::fprintf(stderr, "usage: palvo-dovecot [--user <name>] [--password <text>] [--demo-mail]\n");
      return 64;
    }
  }
  standin::DovecotProcess dovecot(options);
  if (!dovecot.Ready()) {
    std::fprintf(stderr, "dovecot did not start:\n%s\n", dovecot.Log().c_str());
    return 1;
  }
  // Blocked only now: dovecot inherits the mask of its start and must
  // still end on the SIGTERM that stops it. The script that started this
  // may end without a word: dovecot goes too.
  sigset_t stops;
  sigemptyset(&stops);
  for (int signal : {SIGTERM, SIGINT, SIGHUP}) sigaddset(&stops, signal);
  pthread_sigmask(SIG_BLOCK, &stops, nullptr);
  ::prctl(PR_SET_PDEATHSIG, SIGTERM);
  std::printf("{\"imap\":%d,\"imaps\":%d,\"pop3\":%d,\"pop3s\":%d,\"ca\":\"%s\"}\n", dovecot.ImapPort(),
              dovecot.ImapsPort(), dovecot.Pop3Port(), dovecot.Pop3sPort(), dovecot.CaFile().c_str());
  std::fflush(stdout);
  int received = 0;
  sigwait(&stops, &received);
  return 0;
}
