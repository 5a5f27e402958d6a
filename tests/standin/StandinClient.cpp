#include "StandinClient.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdlib>
#include <thread>

namespace standin {

namespace {
// Start-up and answers take milliseconds on an idle machine, seconds for a
// ThreadSanitizer build on a busy one; this only runs out when something is broken.
constexpr auto kPatience = std::chrono::seconds(60);
}  // namespace

std::string BinDir() {
  // The variable wins over the program's own folder, and its value is returned unchecked.
  if (const char* dir = std::getenv("PALVO_BIN_DIR")) return dir;
  // Programs outside the test harness (benchmarks) sit beside the stand-in.
  char path[4096];
  // readlink writes no terminating zero, so the string below is built from the length n. A program
  // at /a/b/test gives /a/b.
  const ssize_t n = ::readlink("/proc/self/exe", path, sizeof path - 1);
  if (n <= 0) return ".";
  std::string self(path, static_cast<std::size_t>(n));
  return self.substr(0, self.rfind('/'));
}

StandinProcess::StandinProcess(const std::vector<std::string>& roles,
                               const std::vector<std::string>& extraArgs) {
  std::string list;
  // The roles become one argument: media and sms give "media,sms".
  for (const std::string& r : roles) list += (list.empty() ? "" : ",") + r;
  std::vector<std::string> argv{BinDir() + "/PalvoStandin", "--roles", list};
  argv.insert(argv.end(), extraArgs.begin(), extraArgs.end());
  m_child = std::make_unique<ChildProcess>(argv);
  std::string line;
  // Every early return from here on leaves m_control at -1, which makes Ready() false and lets
  // Command fail at once.
  if (!m_child->Running() || !m_child->ReadLine(line, kPatience)) return;
  json::ParseResult parsed = json::Parse(line);
  if (!parsed.error.empty()) return;
  m_ports = parsed.value;
  // SOCK_CLOEXEC keeps programs started later from inheriting the control connection and holding
  // it open after this end has closed it.
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  address.sin_port = htons(static_cast<unsigned short>(m_ports["control"].Int()));
  if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
    ::close(fd);
    return;
  }
  // Set only after connect succeeded, so a value of 0 or more means a connected socket.
  m_control = fd;
}

StandinProcess::~StandinProcess() {
  if (m_control >= 0) {
    // Sent while the socket is still open. Command waits for the answer or the end of the
    // connection, so the destructor can block for up to kPatience; m_child is destroyed after this
    // body.
    Command({{"cmd", "quit"}});
    ::close(m_control);
  }
}

// The printed line maps each role name to its port, with the control port under "control".
int StandinProcess::Port(const std::string& role) const { return static_cast<int>(m_ports[role].Int()); }

pid_t StandinProcess::Pid() const { return m_child ? m_child->Pid() : -1; }

json::Value StandinProcess::Command(const json::Object& request) {
  auto fail = [](std::string error) {
    return json::Value(json::Object{{"ok", false}, {"error", std::move(error)}});
  };
  if (m_control < 0) return fail("the stand-in is not running");
  const std::string line = json::Write(request) + "\n";
  std::size_t done = 0;
  while (done < line.size()) {
    // send may take only part of the line, hence the loop. MSG_NOSIGNAL turns a lost server into
    // an error answer; without it SIGPIPE would end the test, which may have killed the server on
    // purpose.
    const ssize_t n = ::send(m_control, line.data() + done, line.size() - done, MSG_NOSIGNAL);
    if (n <= 0) return fail("control connection lost");
    done += static_cast<std::size_t>(n);
  }
  // One deadline covers the whole answer, however many pieces it arrives in.
  const auto deadline = std::chrono::steady_clock::now() + kPatience;
  for (;;) {
    // The buffer is searched before reading, since an earlier recv may have brought the line
    // already. Bytes after the newline stay in m_pending.
    const auto end = m_pending.find('\n');
    if (end != std::string::npos) {
      json::ParseResult parsed = json::Parse(m_pending.substr(0, end));
      m_pending.erase(0, end + 1);
      return parsed.error.empty() ? parsed.value : fail("bad answer: " + parsed.error);
    }
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    pollfd p{m_control, POLLIN, 0};
    // The check on left comes first because poll takes a negative timeout as no limit and would
    // wait forever.
    if (left.count() <= 0 || ::poll(&p, 1, static_cast<int>(left.count())) <= 0) return fail("no answer");
    char buffer[65536];
    const ssize_t n = ::recv(m_control, buffer, sizeof buffer, 0);
    if (n <= 0) return fail("control connection lost");
    m_pending.append(buffer, static_cast<std::size_t>(n));
  }
}

std::vector<ConnectionInfo> StandinProcess::Connections(const std::string& role) {
  json::Object request{{"cmd", "connections"}};
  if (!role.empty()) request["role"] = role;
  std::vector<ConnectionInfo> list;
  // The answer is held in a local through the loop; a temporary inside the range expression would,
  // before C++23, be destroyed before the first pass.
  const json::Value answer = Command(request);
  for (const json::Value& c : answer["connections"].Items()) {
    list.push_back(ConnectionInfo{
        static_cast<int>(c["id"].Int()), c["role"].Str(), c["open"].Bool(),
        static_cast<int>(c["peer_port"].Int()), static_cast<std::size_t>(c["frames"].Int()),
        static_cast<std::size_t>(c["held"].Int()), c["user_id"].Int(), static_cast<int>(c["state"].Int())});
  }
  return list;
}

// Hex that does not decode gives empty data while size and fingerprint keep what the server
// reported, so size tells such a frame from a truly empty one.
std::vector<ReceivedFrame> StandinProcess::Received(int id) {
  std::vector<ReceivedFrame> frames;
  const json::Value answer = Command({{"cmd", "received"}, {"id", id}});
  for (const json::Value& f : answer["connection"]["frame_list"].Items()) {
    frames.push_back(ReceivedFrame{static_cast<int>(f["kind"].Int()),
                                   static_cast<std::size_t>(f["size"].Int()), f["fp"].Str(),
                                   json::FromHex(f["hex"].Str()).value_or("")});
  }
  return frames;
}

std::string StandinProcess::ReceivedRaw(int id) {
  return json::FromHex(Command({{"cmd", "received"}, {"id", id}})["connection"]["raw_hex"].Str())
      .value_or("");
}

std::vector<std::string> StandinProcess::MediaIds(int id) {
  std::vector<std::string> ids;
  const json::Value answer = Command({{"cmd", "received"}, {"id", id}});
  for (const json::Value& v : answer["connection"]["media_ids"].Items()) {
    ids.push_back(v.Str());
  }
  return ids;
}

// pred is tried before the clock is looked at, so it runs at least once. The deadline is checked
// only between tries: a pred that blocks in Command can stretch the wait beyond kPatience.
bool StandinProcess::WaitFor(const std::function<bool()>& pred) {
  const auto deadline = std::chrono::steady_clock::now() + kPatience;
  while (!pred()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return true;
}

}  // namespace standin
