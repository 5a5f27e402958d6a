#pragma once

// Real dovecot as the mail server of a test or a demo: its own dovecot.conf
// in a fresh temporary folder with its base and state folders there, IMAP,
// IMAPS, POP3 and POP3S listeners on free 127.0.0.1 ports, one passwd-file
// user with a maildir, and TLS with a certificate that openssl makes at
// start from a test CA of its own. Run in the foreground (dovecot -F -c) and
// stopped with the object. A dovecot that the package runs as a system
// service is never used.
//
//   standin::DovecotProcess dovecot({"alice", "alice-mail-pw", DovecotProcess::DemoMessages()});
//   dovecot.ImapPort(); dovecot.CaFile(); dovecot.Sessions();
//
// As root the mail processes run as dovecot's own users and the mailbox
// belongs to "nobody"; otherwise everything runs as the calling user.

#include <sys/types.h>

#include <memory>
#include <string>
#include <vector>

#include "ChildProcess.h"

namespace standin {

class DovecotProcess {
 public:
  struct Options {
    std::string user = "alice";
    std::string password = "alice-mail-pw";
    // Messages in the inbox (RFC 5322 text, "\n" or "\r\n" line ends), the
    // first the oldest.
    std::vector<std::string> messages;
  };

  static constexpr const char* kProgram = "/usr/sbin/dovecot";
  static constexpr const char* kAdminProgram = "/usr/bin/doveadm";
  static constexpr const char* kOpenssl = "/usr/bin/openssl";
  static bool Available();

  // Two messages: one from "Bob Müller" (a Q-encoded UTF-8 name) with an
  // English subject, then a newer one with a GB2312 B-encoded Chinese
  // subject (DemoSubjects()), with dates in two time zones.
  static std::vector<std::string> DemoMessages();
  // The demo messages' subjects, decoded, newest first (UTF-8).
  static std::vector<std::string> DemoSubjects();
  // Their dates in UTC seconds, newest first.
  static std::vector<long long> DemoDates();

  explicit DovecotProcess(const Options& options);
  ~DovecotProcess();
  DovecotProcess(const DovecotProcess&) = delete;
  DovecotProcess& operator=(const DovecotProcess&) = delete;

  // False when it did not come up (Log says why).
  bool Ready() const { return m_ready; }
  int ImapPort() const { return m_ports[0]; }
  int ImapsPort() const { return m_ports[1]; }
  int Pop3Port() const { return m_ports[2]; }
  int Pop3sPort() const { return m_ports[3]; }
  // The test CA that signed the server's certificate.
  std::string CaFile() const { return m_dir + "/ca.pem"; }
  // A CA of its own that signed nothing here: a client trusting only it
  // must refuse the server.
  std::string StrangerCaFile() const { return m_dir + "/stranger-ca.pem"; }
  std::string ConfigFile() const { return m_dir + "/dovecot.conf"; }
  const std::string& Dir() const { return m_dir; }
  std::string Log() const;

  // Delivers one more message (the newest).
  bool AddMessage(const std::string& message);
  // The logged-in sessions as doveadm who lists them (one line each, the
  // heading left out); empty when there are none.
  std::vector<std::string> Sessions() const;
  // Stops and resumes every dovecot process (SIGSTOP, SIGCONT): connections
  // are accepted by the kernel but not answered.
  void Pause();
  void Resume();

 private:
  bool MakeCertificates();
  bool WriteConfig();
  std::vector<pid_t> Processes() const;

  Options m_options;
  std::string m_dir;
  int m_ports[4] = {0, 0, 0, 0};
  uid_t m_mailUid = 0;
  gid_t m_mailGid = 0;
  int m_delivered = 0;
  bool m_ready = false;
  bool m_paused = false;
  std::unique_ptr<ChildProcess> m_child;
};

}  // namespace standin
