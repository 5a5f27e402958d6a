#pragma once

// The loopback stand-in of the service's servers.
//
// One process, listening only on 127.0.0.1, on ports chosen at start: one
// per role (a kind of server: "media", "raw", and the roles later modules
// add) and one control port. Every connection is recorded: what it received,
// frame by frame (or byte by byte for raw roles), and whether it is still
// open. Tests drive it through the control port with JSON lines, one request
// and one answer per line (see Execute in Server.cpp for the commands).
//
// Threads: the network library's I/O threads run every event; the ticker
// thread releases held connections and runs delayed work. One mutex guards
// the whole server; role hooks run with it held and may call the Locked
// operations below.

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "Json.h"
#include "netio/IOService.h"

namespace standin {

// Frames kept whole up to this size; larger ones only by size and fingerprint.
inline constexpr std::size_t kKeepPayload = 64 * 1024;
// Bytes of a raw connection kept.
inline constexpr std::size_t kKeepRaw = 1024 * 1024;

struct Record {
  int kind;  // 1 or 2; 0 for raw bytes
  std::size_t size;
  std::string fingerprint;
  std::string data;  // empty when over kKeepPayload
};

struct Connection {
  int id = 0;
  std::string role;
  IOHandle* handle = nullptr;  // null once closed
  int peerPort = 0;
  std::vector<Record> frames;
  std::string raw;
  std::set<std::string> mediaIds;  // registered by router-table applies
  // Held connections get their data handled only after this time.
  std::chrono::steady_clock::time_point holdUntil{};
  std::deque<std::pair<int, std::string>> held;
  int state = 0;            // free for the role
  std::string inbox;        // free for the role: bytes it has not handled yet
  std::int64_t userId = 0;  // the user the role has learnt the connection belongs to
};

class Server;

class Role {
 public:
  explicit Role(std::string name) : m_name(std::move(name)) {}
  virtual ~Role() = default;

  const std::string& Name() const { return m_name; }
  // Raw roles get their connections unframed.
  virtual bool Framed() const { return true; }
  // Server lock held.
  virtual void OnAccepted(Server&, Connection&) {}
  virtual void OnData(Server& server, Connection& c, int kind, const char* data, int length) = 0;
  virtual void OnClosed(Server&, Connection&) {}
  // Server lock held: a connection of ConnectLocked is open.
  virtual void OnConnected(Server&, Connection&) {}
  // Role options of the "set" command; false with an error text for a bad one.
  virtual bool Configure(const json::Value& request, std::string& error) = 0;
  // The frame of an "inject" command that gives no "hex", built from the
  // role's own fields of the request; false with an error text when the
  // role builds none.
  virtual bool BuildInjected(const json::Value& request, std::string& payload, std::string& error) {
    (void)request;
    (void)payload;
    error = "inject needs hex";
    return false;
  }

 private:
  std::string m_name;
};

class Server {
 public:
  Server();
  ~Server();
  Server(const Server&) = delete;
  Server& operator=(const Server&) = delete;

  // Port 0: a free one, chosen at Start.
  void AddRole(std::unique_ptr<Role> role, int port = 0);
  // A control command beyond the built-in ones; runs with the server lock
  // held and answers with its own object (an "error" member makes it fail).
  using Command = std::function<json::Value(Server&, const json::Value& request)>;
  void AddCommand(const std::string& name, Command command);
  // Listens for every role and for control; false when a port cannot be had.
  bool Start();
  // {"control":port, "<role>":port, ...}
  json::Value Ports();
  // Blocks until a "quit" command or until stop says so (checked often).
  void Run(const std::function<bool()>& stop);

  // Server lock held (role hooks).
  void SendLocked(Connection& c, int kind, std::string_view payload);
  void CloseLocked(Connection& c);
  // A framed TCP connection from this server to ip:port, a connection of
  // the role like an accepted one; OnConnected follows once it is open, and
  // a failed attempt ends as a close. Null when the role does not run.
  Connection* ConnectLocked(const std::string& role, const std::string& ip, int port);
  std::vector<Connection*> OpenConnectionsLocked(const std::string& role);
  // Runs work (with the lock held) after delay on the ticker thread.
  void LaterLocked(std::chrono::milliseconds delay, std::function<void()> work);

  // One control request; any thread.
  json::Value Execute(const json::Value& request);

 private:
  class RoleSink;
  class ControlSink;
  struct RoleState;

  void OnAccept(RoleState& role, IOHandle* handle);
  void OnConnected(IOHandle* handle);
  Connection& AddConnectionLocked(RoleState& role, IOHandle* handle);
  void OnData(IOHandle* handle, int kind, const char* data, int length);
  void OnClosed(IOHandle* handle);
  // The connection is closed, by either side: it leaves the open ones and
  // its role hears of it.
  void ClosedLocked(Connection& c);
  void Handle(Connection& c, int kind, const char* data, int length);
  void Tick();
  bool Listen(RoleState& role);
  json::Value Describe(const Connection& c, bool withData);

  std::mutex m_mutex;  // guards everything below
  std::condition_variable m_changed;
  std::map<std::string, std::unique_ptr<RoleState>> m_roles;
  std::map<std::string, Command> m_commands;
  std::map<int, std::unique_ptr<Connection>> m_connections;  // every connection ever accepted
  std::map<IOHandle*, Connection*> m_open;
  int m_nextId = 1;
  std::multimap<std::chrono::steady_clock::time_point, std::function<void()>> m_later;
  bool m_quit = false;
  bool m_stopTicker = false;

  std::unique_ptr<ControlSink> m_control;
  IOListener* m_controlListener = nullptr;
  int m_controlPort = 0;
  std::thread m_ticker;  // last
};

}  // namespace standin
