/*
 * Builds a private dovecot in stages, nearly all from the constructor: a temporary folder, the
 * maildir with its first messages, the password file, the certificates, then a configuration and a
 * child process, tried again with other ports until the four listeners are up. A stage that fails
 * returns early and leaves m_ready false, so the folder and its logs stay readable until
 * destruction. The mail uid and gid are settled before messages are delivered or the configuration
 * is written, since both use them. Later calls work on the running server through its files,
 * doveadm or signals to its process tree.
 */
#include "Dovecot.h"

#include <dirent.h>
#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <thread>

extern char** environ;

namespace standin {

namespace {

// dovecot starts in a fraction of a second; this only runs out when it cannot.
constexpr auto kDovecotStartLimit = std::chrono::seconds(20);
// Each try picks new ports and has the whole start limit to itself, so a dovecot that stays alive
// without listening holds the constructor for about 5 x 20 = 100 seconds.
constexpr int kDovecotStartTries = 5;
// The certificates only need to outlive a test run.
constexpr const char* kCertificateDays = "2";

// Runs a program to its end with its output discarded; its exit status, or
// -1 when it could not start or a signal ended it.
int RunToEnd(const std::vector<std::string>& argv, const std::string& output = "/dev/null") {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, output.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                   0600);
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
  std::vector<char*> args;
  // The pointers refer to the strings in argv, which outlive the spawn; the list must end with a
  // null pointer.
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  pid_t pid = -1;
  const int spawned = posix_spawn(&pid, args[0], &actions, nullptr, args.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0) return -1;
  int status = 0;
  // A signal handled by this process can interrupt the wait; without the retry the child would be
  // left unreaped and its status unread.
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// A file that cannot be opened reads as an empty string, so callers cannot tell it from an empty
// file. ParentsOfAll and Log count on this being no error.
std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

// CRLF line ends, as mail travels.
std::string WithCrlf(const std::string& text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    // Only a bare line feed gains a carriage return: "a\nb" becomes "a\r\nb", while "a\r\n" stays
    // as it is, so text with either line end can be passed in.
    if (text[i] == '\n' && (i == 0 || text[i - 1] != '\r')) out += '\r';
    out += text[i];
  }
  return out;
}

// The parent of each process, from /proc.
std::map<pid_t, pid_t> ParentsOfAll() {
  std::map<pid_t, pid_t> parents;
  DIR* proc = ::opendir("/proc");
  if (proc == nullptr) return parents;
  while (dirent* entry = ::readdir(proc)) {
    // atoi yields 0 for entries that are not numbers, such as "self", and the next line drops
    // them.
    const pid_t pid = static_cast<pid_t>(std::atoi(entry->d_name));
    if (pid <= 0) continue;
    // "pid (name) state ppid ...": the name may hold blanks and parentheses.
    const std::string stat = ReadFile("/proc/" + std::to_string(pid) + "/stat");
    // Searching from the end finds the parenthesis that closes the name. In "12 (a) b) S 7" the
    // rest is " S 7", which gives state S and parent 7.
    const std::size_t close = stat.rfind(')');
    // A process that ended after readdir listed it reads as empty text and is skipped here.
    if (close == std::string::npos) continue;
    std::istringstream rest(stat.substr(close + 1));
    char state = 0;
    pid_t parent = 0;
    rest >> state >> parent;
    parents[pid] = parent;
  }
  ::closedir(proc);
  return parents;
}

}  // namespace

// The constructor does not ask this itself, so a caller that wants to skip its work when a program
// is absent has to ask first.
bool DovecotProcess::Available() {
  return ::access(kProgram, X_OK) == 0 && ::access(kAdminProgram, X_OK) == 0 && ::access(kOpenssl, X_OK) == 0;
}

std::vector<std::string> DovecotProcess::DemoMessages() {
  return {
      "From: =?UTF-8?Q?Bob_M=C3=BCller?= <bob@example.com>\n"
      "To: alice@example.com\n"
      "Date: Tue, 14 Nov 2023 22:13:20 +0100\n"
      "Subject: Quarterly figures\n"
      "Message-ID: <figures-1@example.com>\n"
      "\n"
      "The figures are in the shared folder.\n",
      "From: =?GB2312?B?1cXOsA==?= <wei@example.cn>\n"
      "To: alice@example.com\n"
      "Date: Wed, 15 Nov 2023 09:30:00 +0800\n"
      "Subject: =?GB2312?B?u+HS6c2o1qqjusP3zOzJz87nyq614w==?=\n"
      "Message-ID: <meeting-2@example.cn>\n"
      "\n"
      "See you there.\n",
  };
}

std::vector<std::string> DovecotProcess::DemoSubjects() {
  return {"会议通知：明天上午十点", "Quarterly figures"};
}

// These follow from the Date headers: 09:30:00 +0800 is 01:30:00 UTC on 15 November, and 22:13:20
// +0100 is 21:13:20 UTC on 14 November. A change to a demo message must be made here and in
// DemoSubjects too.
std::vector<long long> DovecotProcess::DemoDates() { return {1700011800, 1699996400}; }

// Failure is reported only through m_ready, which is set in one place, once all ports listen. The
// object is destructible after any of the early returns.
DovecotProcess::DovecotProcess(const Options& options) : m_options(options) {
  std::string pattern = (std::filesystem::temp_directory_path() / "palvo-dovecot-XXXXXX").string();
  // mkdtemp replaces the X's in place, so pattern holds the real path afterwards. On failure m_dir
  // stays empty, which tells the destructor that there is nothing to remove.
  if (!::mkdtemp(pattern.data())) return;
  m_dir = pattern;
  const bool root = ::geteuid() == 0;
  if (root) {
    // dovecot's login and mail processes run as other users: they must
    // reach the folder; the mailbox belongs to nobody.
    ::chmod(m_dir.c_str(), 0755);
    const passwd* nobody = ::getpwnam("nobody");
    m_mailUid = nobody != nullptr ? nobody->pw_uid : 65534;
    m_mailGid = nobody != nullptr ? nobody->pw_gid : 65534;
  } else {
    m_mailUid = ::getuid();
    m_mailGid = ::getgid();
  }
  std::error_code ignored;
  const std::string maildir = m_dir + "/home/" + m_options.user + "/Maildir";
  for (const char* sub : {"/new", "/cur", "/tmp"})
    std::filesystem::create_directories(maildir + sub, ignored);
  std::filesystem::create_directories(m_dir + "/base", ignored);
  std::filesystem::create_directories(m_dir + "/state", ignored);
  // The folders were just created by root, so the mail user needs to own them to move and rename
  // messages inside. base and state stay with root.
  if (root) {
    for (const std::string& path : {m_dir + "/home", m_dir + "/home/" + m_options.user, maildir,
                                    maildir + "/new", maildir + "/cur", maildir + "/tmp"})
      if (::chown(path.c_str(), m_mailUid, m_mailGid) != 0) return;
  }
  for (const std::string& message : m_options.messages)
    if (!AddMessage(message)) return;
  {
    // The inner scope closes the stream, so the line is on disk before dovecot looks the user up.
    std::ofstream passwd(m_dir + "/passwd");
    passwd << m_options.user << ":{PLAIN}" << m_options.password << "::::::\n";
  }
  if (!MakeCertificates()) return;

  // A port found free is not reserved, and another process may take it before dovecot binds it.
  // The configuration is therefore rewritten with new ports on every pass.
  for (int attempt = 0; attempt < kDovecotStartTries && !m_ready; ++attempt) {
    for (int& port : m_ports) port = FreeLoopbackPort();
    if (!WriteConfig()) return;
    // With -F dovecot stays in the foreground, so the child's pid is that of the master, which
    // ListensOn and Processes rely on.
    m_child = std::make_unique<ChildProcess>(std::vector<std::string>{kProgram, "-F", "-c", ConfigFile()},
                                             false, false, m_dir + "/dovecot.err");
    const auto deadline = std::chrono::steady_clock::now() + kDovecotStartLimit;
    // A dovecot that exits, for instance because a port was taken, ends this wait at once instead
    // of using up the limit.
    while (m_child->Alive() && std::chrono::steady_clock::now() < deadline) {
      bool all = true;
      // The check is tied to the child's own pid, so a foreign process listening on the port does
      // not count as success.
      for (int port : m_ports) all = all && ListensOn(m_child->Pid(), port);
      if (all) {
        m_ready = true;
        break;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    // The failed child has to go before the next pass, which uses the same folder and
    // configuration file.
    if (!m_ready) m_child.reset();
  }
}

// The order matters: stopped processes cannot handle a SIGTERM until they are continued, and the
// folder is removed only after the server has been let go.
DovecotProcess::~DovecotProcess() {
  if (m_paused) Resume();
  m_child.reset();
  std::error_code ignored;
  if (!m_dir.empty()) std::filesystem::remove_all(m_dir, ignored);
}

// The && chain stops at the first failure and fixes the order: the CA key and certificate and the
// server's request must exist before the last command signs the request. The stranger CA takes no
// part in that signing.
bool DovecotProcess::MakeCertificates() {
  const std::string d = m_dir + "/";
  const std::vector<std::string> ec = {"-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes"};
  auto req = [&](std::vector<std::string> args) {
    std::vector<std::string> argv = {kOpenssl, "req"};
    argv.insert(argv.end(), ec.begin(), ec.end());
    argv.insert(argv.end(), args.begin(), args.end());
    return RunToEnd(argv) == 0;
  };
  {
    std::ofstream ext(d + "server.ext");
    ext << "subjectAltName=IP:127.0.0.1,DNS:localhost\n";
  }
  return req({"-x509", "-days", kCertificateDays, "-subj", "/CN=Palvo test CA", "-keyout", d + "ca.key",
              "-out", d + "ca.pem"}) &&
         req({"-x509", "-days", kCertificateDays, "-subj", "/CN=Palvo stranger CA", "-keyout",
              d + "stranger-ca.key", "-out", d + "stranger-ca.pem"}) &&
         req({"-subj", "/CN=127.0.0.1", "-keyout", d + "server.key", "-out", d + "server.csr"}) &&
         RunToEnd({kOpenssl, "x509", "-req", "-in", d + "server.csr", "-CA", d + "ca.pem", "-CAkey",
                   d + "ca.key", "-CAcreateserial", "-days", kCertificateDays, "-extfile", d + "server.ext",
                   "-out", d + "server.pem"}) == 0;
}

// Called once per start attempt, after m_ports is filled; opening the file truncates the previous
// attempt's text.
bool DovecotProcess::WriteConfig() {
  std::string internalUser = "dovecot";
  std::string internalGroup = "dovecot";
  std::string loginUser = "dovenull";
  // Without root dovecot cannot switch to other accounts, so its internal and login users are set
  // to the caller's own. A caller without a passwd or group entry cannot be named in the file, and
  // the start is given up.
  if (::geteuid() != 0) {
    const passwd* me = ::getpwuid(::getuid());
    const group* myGroup = ::getgrgid(::getgid());
    if (me == nullptr || myGroup == nullptr) return false;
    internalUser = loginUser = me->pw_name;
    internalGroup = myGroup->gr_name;
  }
  std::ofstream out(ConfigFile());
  auto listener = [&](const char* name, int port, bool ssl) {
    out << "  inet_listener " << name << " {\n    address = 127.0.0.1\n    port = " << port << "\n"
        << (ssl ? "    ssl = yes\n" : "") << "  }\n";
  };
  out << "base_dir = " << m_dir << "/base\n"
      << "state_dir = " << m_dir << "/state\n"
      << "instance_name = palvo-test-" << ::getpid() << "\n"
      << "log_path = " << m_dir << "/dovecot.log\n"
      << "protocols = imap pop3\n"
      << "listen = 127.0.0.1\n"
      << "default_internal_user = " << internalUser << "\n"
      << "default_internal_group = " << internalGroup << "\n"
      << "default_login_user = " << loginUser << "\n"
      << "first_valid_uid = 1\n"
      << "first_valid_gid = 1\n"
      << "disable_plaintext_auth = no\n"
      << "auth_mechanisms = plain login\n"
      // A wrong password is answered at once, not after dovecot's delay.
      << "auth_failure_delay = 0\n"
      << "ssl = yes\n"
      << "ssl_cert = <" << m_dir << "/server.pem\n"
      << "ssl_key = <" << m_dir << "/server.key\n"
      << "mail_location = maildir:~/Maildir\n"
      << "pop3_uidl_format = %08Xu%08Xv\n"
      << "passdb {\n  driver = passwd-file\n  args = scheme=PLAIN username_format=%n " << m_dir
      << "/passwd\n}\n"
      << "userdb {\n  driver = static\n  args = uid=" << m_mailUid << " gid=" << m_mailGid
      << " home=" << m_dir << "/home/%n\n}\n"
      << "service imap-login {\n";
  // The order of m_ports is fixed by the port accessors in the class: 0 imap, 1 imaps, 2 pop3, 3
  // pop3s. Only the "s" listeners speak TLS from the first byte.
  listener("imap", m_ports[0], false);
  listener("imaps", m_ports[1], true);
  out << "}\nservice pop3-login {\n";
  listener("pop3", m_ports[2], false);
  listener("pop3s", m_ports[3], true);
  out << "}\n"
      // doveadm who asks anvil through the first; the second, closed, turns
      // off the growing delay after failed logins from one address.
      << "service anvil {\n  unix_listener anvil {\n    mode = 0666\n  }\n"
      << "  unix_listener anvil-auth-penalty {\n    mode = 0\n  }\n}\n"
      << "service stats {\n  unix_listener stats-reader {\n    mode = 0666\n  }\n"
      << "  unix_listener stats-writer {\n    mode = 0666\n  }\n}\n";
  return static_cast<bool>(out);
}

bool DovecotProcess::AddMessage(const std::string& message) {
  // Maildir delivery: written under tmp, renamed into new. The names sort
  // in delivery order, which gives the UIDs and POP3 numbers.
  const std::string maildir = m_dir + "/home/" + m_options.user + "/Maildir";
  // The counter goes into both parts of the name: the first message is 1700000000.M0P1.palvo, the
  // second 1700000001.M1P1.palvo. The leading number keeps its width, so text order equals
  // delivery order.
  const std::string name =
      std::to_string(1700000000 + m_delivered) + ".M" + std::to_string(m_delivered) + "P1.palvo";
  const std::string temporary = maildir + "/tmp/" + name;
  {
    std::ofstream out(temporary, std::ios::binary);
    out << WithCrlf(message);
    if (!out) return false;
  }
  // Ownership changes while the file is still in tmp, so dovecot never finds a message in new that
  // its mail user cannot read.
  if (::geteuid() == 0 && ::chown(temporary.c_str(), m_mailUid, m_mailGid) != 0) return false;
  // Both folders are on one file system, so the rename is atomic and a running server sees the
  // whole message or none.
  if (std::rename(temporary.c_str(), (maildir + "/new/" + name).c_str()) != 0) return false;
  // Counted only after success, so a failed delivery leaves the name to be used by the next one.
  ++m_delivered;
  return true;
}

std::string DovecotProcess::Log() const {
  return ReadFile(m_dir + "/dovecot.log") + ReadFile(m_dir + "/dovecot.err");
}

std::vector<std::string> DovecotProcess::Sessions() const {
  const std::string output = m_dir + "/who.out";
  std::vector<std::string> sessions;
  // A failed command gives one explanatory entry, so a caller expecting an empty list notices it
  // instead of reading it as "no sessions".
  if (RunToEnd({kAdminProgram, "-c", ConfigFile(), "who"}, output) != 0) return {"doveadm who failed"};
  std::istringstream lines(ReadFile(output));
  std::string line;
  std::getline(lines, line);  // the heading
  while (std::getline(lines, line))
    if (!line.empty()) sessions.push_back(line);
  return sessions;
}

std::vector<pid_t> DovecotProcess::Processes() const {
  std::vector<pid_t> all;
  if (!m_child || !m_child->Running()) return all;
  const std::map<pid_t, pid_t> parents = ParentsOfAll();
  all.push_back(m_child->Pid());
  // The list grows while it is walked, which brings in children, then grandchildren. An index is
  // used because push_back may invalidate iterators.
  for (std::size_t i = 0; i < all.size(); ++i) {
    for (const auto& [pid, parent] : parents)
      if (parent == all[i]) all.push_back(pid);
  }
  return all;
}

void DovecotProcess::Pause() {
  // The master first, so that it forks no process the scan misses.
  if (m_child && m_child->Running()) ::kill(m_child->Pid(), SIGSTOP);
  // The master is in this list too; a second SIGSTOP does nothing to a process already stopped.
  for (pid_t pid : Processes()) ::kill(pid, SIGSTOP);
  m_paused = true;
}

// The tree is scanned afresh instead of using a list kept by Pause, so processes that ended
// meanwhile are not signalled.
void DovecotProcess::Resume() {
  for (pid_t pid : Processes()) ::kill(pid, SIGCONT);
  m_paused = false;
}

}  // namespace standin
