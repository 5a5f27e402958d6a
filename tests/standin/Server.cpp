#include "Server.h"

#include <algorithm>
#include <cstdlib>

namespace standin {

namespace {
// How often the ticker looks for held connections and delayed work.
constexpr auto kTickerPeriod = std::chrono::milliseconds(2);
}  // namespace

// port starts as the requested number and becomes the bound one in Listen; listener is null while
// the role does not listen. holdMs and closeOnAccept are read when a connection is added or
// accepted, so changing them leaves existing connections as they are.
struct Server::RoleState {
  std::unique_ptr<Role> role;
  std::unique_ptr<RoleSink> sink;
  IOListener* listener = nullptr;
  int port = 0;
  int holdMs = 0;
  bool closeOnAccept = false;
};

// Listener and connection sink of one role.
class Server::RoleSink : public IOEvent {
 public:
  RoleSink(Server& server, RoleState& role) : m_server(server), m_role(role) {}
  int OnIOEvent(IOHandle* handle, int event, const char* data, int length) override {
    switch (event) {
      case IO_EVENT_ACCEPT:
        m_server.OnAccept(m_role, handle);
        break;
      // The read event decides the kind, 1 here and 2 below; SendLocked uses the same numbers on
      // the way out.
      case IO_EVENT_READ_OK:
        m_server.OnData(handle, 1, data, length);
        break;
      case IO_EVENT_READ2_OK:
        m_server.OnData(handle, 2, data, length);
        break;
      case IO_EVENT_CLIENT_OPEN_OK:
        m_server.OnConnected(handle);
        break;
      // A failed outgoing attempt is treated like a close, so a connection made by ConnectLocked
      // leaves m_open either way.
      case IO_EVENT_CLOSED:
      case IO_EVENT_OPEN_FAILED:
        m_server.OnClosed(handle);
        break;
      default:
        break;
    }
    return 0;
  }

 private:
  Server& m_server;
  RoleState& m_role;
};

// JSON lines on raw connections: one request per line, one answer per line.
class Server::ControlSink : public IOEvent {
 public:
  explicit ControlSink(Server& server) : m_server(server) {}
  int OnIOEvent(IOHandle* handle, int event, const char* data, int length) override {
    if (event == IO_EVENT_ACCEPT) {
      handle->SetRawMode();
      handle->Attach(this, nullptr);
      return 0;
    }
    if (event == IO_EVENT_CLOSED) {
      handle->Close();
      std::lock_guard<std::mutex> lock(m_mutex);
      // Drops an unfinished line, so a later connection with the same handle address starts with
      // an empty buffer.
      m_lines.erase(handle);
      return 0;
    }
    if (event != IO_EVENT_READ_OK) return 0;
    // Lines are cut out under this sink's mutex but executed after it is released, so a command
    // that takes long does not block the buffers of other control connections.
    std::vector<std::string> lines;
    {
      std::lock_guard<std::mutex> lock(m_mutex);
      std::string& buffer = m_lines[handle];
      buffer.append(data, static_cast<std::size_t>(length));
      // Reads need not match lines. If one read ends in the middle of a request, its text stays in
      // the buffer and the next read completes it; a read holding two newlines yields two lines
      // here, and what follows the last newline waits.
      for (std::size_t end; (end = buffer.find('\n')) != std::string::npos;) {
        lines.push_back(buffer.substr(0, end));
        buffer.erase(0, end + 1);
      }
    }
    for (const std::string& line : lines) {
      json::ParseResult parsed = json::Parse(line);
      // A line that does not parse is answered too, which keeps one answer per line in the order
      // of the requests.
      json::Value answer =
          parsed.error.empty()
              ? m_server.Execute(parsed.value)
              : json::Value(json::Object{{"ok", false}, {"error", "bad json: " + parsed.error}});
      const std::string text = json::Write(answer) + "\n";
      handle->Send(text.data(), static_cast<int>(text.size()), 0);
    }
    return 0;
  }

 private:
  Server& m_server;
  std::mutex m_mutex;  // guards m_lines
  std::map<IOHandle*, std::string> m_lines;
};

Server::Server() : m_control(std::make_unique<ControlSink>(*this)) {
  // Tick uses the mutex, the maps and the flags, so the thread starts in the body, after the
  // members have been constructed.
  m_ticker = std::thread([this] { Tick(); });
}

Server::~Server() {
  {
    // The flag is set under the lock so that Tick sees it at its next check. The join then waits
    // for a round in progress, which still uses the members.
    std::lock_guard<std::mutex> lock(m_mutex);
    m_stopTicker = true;
  }
  m_changed.notify_all();
  m_ticker.join();
}

// Takes no lock, so it belongs before Start, while no network event can look at m_roles. The sink
// keeps a reference to the RoleState; moving the unique_ptr into the map leaves that object where
// it is, so the reference stays valid.
void Server::AddRole(std::unique_ptr<Role> role, int port) {
  auto state = std::make_unique<RoleState>();
  state->sink = std::make_unique<RoleSink>(*this, *state);
  state->port = port;
  // Copied before the role is moved away, as the name is the map key.
  const std::string name = role->Name();
  state->role = std::move(role);
  m_roles[name] = std::move(state);
}

// A name added twice keeps the later command. Execute compares its built-in names before this
// table, apart from "quit", which comes after it.
void Server::AddCommand(const std::string& name, Command command) {
  std::lock_guard<std::mutex> lock(m_mutex);
  m_commands[name] = std::move(command);
}

bool Server::Listen(RoleState& role) {
  IOListener* listener = CreateServerIOService(IO_SERVICE_LISTEN, "127.0.0.1", role.port, role.sink.get());
  if (!listener) return false;
  role.listener = listener;
  // Stores the port really bound. A role added with port 0 might get 40123 here, and a later
  // start_listening then asks for 40123 again instead of a new free port.
  role.port = std::stoi(listener->GetInfo(IO_INFO_LOCAL_PORT));
  return true;
}

bool Server::Start() {
  // Held until the ports are known: a connection accepted meanwhile waits in OnAccept until Start
  // has finished.
  std::lock_guard<std::mutex> lock(m_mutex);
  for (auto& [name, role] : m_roles) {
    if (!Listen(*role)) return false;
  }
  m_controlListener = CreateServerIOService(IO_SERVICE_LISTEN, "127.0.0.1", 0, m_control.get());
  if (!m_controlListener) return false;
  m_controlPort = std::stoi(m_controlListener->GetInfo(IO_INFO_LOCAL_PORT));
  return true;
}

json::Value Server::Ports() {
  std::lock_guard<std::mutex> lock(m_mutex);
  json::Object ports{{"control", m_controlPort}};
  for (auto& [name, role] : m_roles) ports[name] = role->port;
  return ports;
}

void Server::Run(const std::function<bool()>& stop) {
  std::unique_lock<std::mutex> lock(m_mutex);
  while (!m_quit) {
    // stop is called without the lock, so it may itself call methods that take it, such as Ports.
    lock.unlock();
    if (stop()) return;
    lock.lock();
    // m_changed is also notified for connection events. The predicate keeps Run asleep through
    // those, so stop is asked about every 100 ms and a quit ends the wait at once.
    m_changed.wait_for(lock, std::chrono::milliseconds(100), [this] { return m_quit; });
  }
}

// Ids count up from 1 and are not reused. m_connections owns the object and keeps it after the
// close, so a Connection pointer stays valid as long as the server; m_open merely points to it
// while the handle is open.
Connection& Server::AddConnectionLocked(RoleState& role, IOHandle* handle) {
  auto connection = std::make_unique<Connection>();
  Connection& c = *connection;
  c.id = m_nextId++;
  c.role = role.role->Name();
  c.handle = handle;
  // The deadline is fixed here. With holdMs 500 the data of this connection waits until 500 ms
  // from now, even if "set" changes the role's value in between.
  if (role.holdMs > 0)
    c.holdUntil = std::chrono::steady_clock::now() + std::chrono::milliseconds(role.holdMs);
  m_connections[c.id] = std::move(connection);
  m_open[handle] = &c;
  return c;
}

Connection* Server::ConnectLocked(const std::string& role, const std::string& ip, int port) {
  const auto state = m_roles.find(role);
  if (state == m_roles.end()) return nullptr;
  // The lock is held from before the open until the handle is in m_open, so an event for it on an
  // I/O thread waits and then finds the connection.
  IOHandle* handle = OpenClientIOService(IO_SERVICE_TCP, "", 0, ip.c_str(), port, state->second->sink.get());
  if (!handle) return nullptr;
  Connection& c = AddConnectionLocked(*state->second, handle);
  c.peerPort = port;
  return &c;
}

void Server::OnConnected(IOHandle* handle) {
  std::lock_guard<std::mutex> lock(m_mutex);
  auto it = m_open.find(handle);
  // Not in m_open means this side closed the connection before the event got the lock.
  if (it == m_open.end()) return;
  Connection& c = *it->second;
  auto role = m_roles.find(c.role);
  if (role != m_roles.end()) role->second->role->OnConnected(*this, c);
  m_changed.notify_all();
}

void Server::OnAccept(RoleState& role, IOHandle* handle) {
  std::lock_guard<std::mutex> lock(m_mutex);
  Connection& c = AddConnectionLocked(role, handle);
  c.peerPort = std::atoi(handle->GetInfo(IO_INFO_PEER_PORT).c_str());
  if (!role.role->Framed()) handle->SetRawMode();
  handle->Attach(role.sink.get(), nullptr);
  role.role->OnAccepted(*this, c);
  // Comes after OnAccepted, so the role sees the accept first and then the close. If the hook
  // closed the connection itself, this call does nothing.
  if (role.closeOnAccept) CloseLocked(c);
  m_changed.notify_all();
}

void Server::OnData(IOHandle* handle, int kind, const char* data, int length) {
  std::lock_guard<std::mutex> lock(m_mutex);
  auto it = m_open.find(handle);
  if (it == m_open.end()) return;
  Connection& c = *it->second;
  // The check for held data keeps the order. If the hold ends at 500 ms and a frame arrives at 501
  // ms, before the ticker has emptied the queue, the frame must go behind the older ones rather
  // than overtake them.
  if (!c.held.empty() || std::chrono::steady_clock::now() < c.holdUntil) {
    // Copied, as the data is handled after this callback has returned.
    c.held.emplace_back(kind, std::string(data, static_cast<std::size_t>(length)));
    return;
  }
  Handle(c, kind, data, length);
}

void Server::Handle(Connection& c, int kind, const char* data, int length) {
  auto role = m_roles.find(c.role);
  if (role != m_roles.end()) role->second->role->OnData(*this, c, kind, data, length);
  m_changed.notify_all();
}

void Server::OnClosed(IOHandle* handle) {
  std::lock_guard<std::mutex> lock(m_mutex);
  auto it = m_open.find(handle);
  // Not open any more: this side closed it already.
  if (it == m_open.end()) return;
  handle->Close();
  // The reference is to the Connection owned by m_connections, so erasing the m_open entry inside
  // does not invalidate it.
  ClosedLocked(*it->second);
}

// The handle is the key in m_open, so the entry goes before the handle is cleared. The role's hook
// then sees a closed connection, on which SendLocked and CloseLocked do nothing. Held data that
// was not handled yet is dropped; recorded frames stay for "received".
void Server::ClosedLocked(Connection& c) {
  m_open.erase(c.handle);
  c.handle = nullptr;
  c.held.clear();
  auto role = m_roles.find(c.role);
  if (role != m_roles.end()) role->second->role->OnClosed(*this, c);
  m_changed.notify_all();
}

// A closed connection swallows the payload without an error; a caller that must know checks
// c.handle first, as "send" does. Kinds other than 2 go out through the same call as kind 1.
void Server::SendLocked(Connection& c, int kind, std::string_view payload) {
  if (!c.handle) return;
  if (kind == 2) {
    c.handle->Send(payload.data(), static_cast<int>(payload.size()));
  } else {
    c.handle->Send(payload.data(), static_cast<int>(payload.size()), 0);
  }
}

// The role's OnClosed has run by the time this returns, even when one of the role's own hooks
// asked for the close. A second call finds no handle and reports nothing.
void Server::CloseLocked(Connection& c) {
  if (!c.handle) return;
  // Without waiting (the lock is held, and this may run inside a callback):
  // no event of the connection starts afterwards, and one already running
  // finds it no longer open. The close is reported as the peer's would be.
  c.handle->Close(std::function<void()>());
  ClosedLocked(c);
}

std::vector<Connection*> Server::OpenConnectionsLocked(const std::string& role) {
  std::vector<Connection*> open;
  for (auto& [handle, c] : m_open) {
    if (c->role == role) open.push_back(c);
  }
  // m_open is ordered by handle address, which says nothing about age; sorting by id gives the
  // order in which the connections were added. The result is a copy, so the caller may close
  // connections while walking it.
  std::sort(open.begin(), open.end(), [](Connection* a, Connection* b) { return a->id < b->id; });
  return open;
}

// Does not wake the ticker, which looks every few milliseconds anyway. Entries with the same due
// time run in the order they were added. Work that keeps a Connection pointer must expect the
// connection to have closed meanwhile.
void Server::LaterLocked(std::chrono::milliseconds delay, std::function<void()> work) {
  m_later.emplace(std::chrono::steady_clock::now() + delay, std::move(work));
}

void Server::Tick() {
  std::unique_lock<std::mutex> lock(m_mutex);
  while (!m_stopTicker) {
    m_changed.wait_for(lock, kTickerPeriod);
    // Read once per round: work that queues itself again with a positive delay becomes due after
    // this moment, so the loop below ends and leaves it to a later round.
    const auto now = std::chrono::steady_clock::now();
    // A snapshot: a role may close connections while it handles one.
    std::vector<Connection*> open;
    for (auto& [handle, c] : m_open) open.push_back(c);
    for (Connection* c : open) {
      if (c->held.empty() || now < c->holdUntil) continue;
      while (!c->held.empty() && c->handle) {
        // Taken out of the queue before it is handled, because the role may close the connection
        // in Handle and that clears the queue. The loop condition then ends the loop.
        const auto [kind, data] = std::move(c->held.front());
        c->held.pop_front();
        Handle(*c, kind, data.data(), static_cast<int>(data.size()));
      }
    }
    while (!m_later.empty() && m_later.begin()->first <= now) {
      // Moved out and erased before it runs, as work may call LaterLocked and put an earlier entry
      // at the front, which the erase would then hit.
      auto work = std::move(m_later.begin()->second);
      m_later.erase(m_later.begin());
      work();
    }
  }
}

json::Value Server::Describe(const Connection& c, bool withData) {
  json::Object out{{"id", c.id},
                   {"role", c.role},
                   {"open", c.handle != nullptr},
                   {"peer_port", c.peerPort},
                   {"frames", static_cast<std::int64_t>(c.frames.size())},
                   {"held", static_cast<std::int64_t>(c.held.size())},
                   {"raw_size", static_cast<std::int64_t>(c.raw.size())},
                   {"user_id", c.userId},
                   {"state", c.state}};
  if (withData) {
    json::Array frames;
    for (const Record& r : c.frames) {
      json::Object frame{
          {"kind", r.kind}, {"size", static_cast<std::int64_t>(r.size)}, {"fp", r.fingerprint}};
      // A frame of 65536 bytes still carries its hex; one of 65537 is listed with size and fp
      // alone.
      if (r.size <= kKeepPayload) frame["hex"] = json::ToHex(r.data);
      frames.emplace_back(std::move(frame));
    }
    out["frame_list"] = std::move(frames);
    out["raw_hex"] = json::ToHex(c.raw);
    json::Array ids(c.mediaIds.begin(), c.mediaIds.end());
    out["media_ids"] = std::move(ids);
  }
  return out;
}

// Commands, one JSON object per line with "cmd":
//   ports                               the listening ports
//   connections [role]                  every connection so far, with counts
//                                       (frames handled, frames held), the
//                                       user and the role's state of it
//   received id                         one connection with its frames
//                                       (kind, size, fp, hex up to 64 KiB),
//                                       raw bytes and registered media ids
//   send id kind hex                    a frame (raw roles: bytes) to the peer
//   close id | close_all role           close connections
//   stop_listening role | start_listening role (the same port again)
//   set role [hold_ms] [on_accept: "close"|"keep"] [role options]
//   inject role hex [kind] [media_id] [user_id]
//                                       a frame to every open connection of
//                                       the role that registered the media id
//                                       and belongs to the user (each filter
//                                       only when given); answers "sent".
//                                       Without hex, a role that builds its
//                                       own frames (its header says) makes it
//                                       from the request's other fields
//   quit
// and the commands added with AddCommand (main.cpp lists them).
json::Value Server::Execute(const json::Value& request) {
  auto fail = [](std::string error) {
    return json::Value(json::Object{{"ok", false}, {"error", std::move(error)}});
  };
  const std::string cmd = request["cmd"].Str();
  // Answered before the lock is taken, because Ports takes it itself.
  if (cmd == "ports") return json::Object{{"ok", true}, {"ports", Ports()}};

  IOListener* toRelease = nullptr;
  json::Object answer{{"ok", true}};
  {
    std::lock_guard<std::mutex> lock(m_mutex);
    RoleState* role = nullptr;
    // Role and id are looked up before the command is chosen, so an unknown one fails even a
    // command that has no use for it. When they are absent the pointers stay null, and the
    // commands that need them check.
    if (request["role"].IsString()) {
      auto it = m_roles.find(request["role"].Str());
      if (it == m_roles.end()) return fail("no role " + request["role"].Str());
      role = it->second.get();
    }
    Connection* c = nullptr;
    if (request["id"].IsNumber()) {
      auto it = m_connections.find(static_cast<int>(request["id"].Int()));
      if (it == m_connections.end()) return fail("no connection " + std::to_string(request["id"].Int()));
      c = it->second.get();
    }
    if (cmd == "connections") {
      json::Array list;
      for (auto& [id, connection] : m_connections) {
        if (!role || connection->role == role->role->Name()) list.push_back(Describe(*connection, false));
      }
      answer["connections"] = std::move(list);
    } else if (cmd == "received") {
      if (!c) return fail("received needs an id");
      answer["connection"] = Describe(*c, true);
    } else if (cmd == "send") {
      if (!c) return fail("send needs an id");
      auto bytes = json::FromHex(request["hex"].Str());
      if (!bytes) return fail("bad hex");
      if (!c->handle) return fail("connection is closed");
      SendLocked(*c, static_cast<int>(request["kind"].Int(1)), *bytes);
    } else if (cmd == "close") {
      if (!c) return fail("close needs an id");
      CloseLocked(*c);
    } else if (cmd == "close_all") {
      if (!role) return fail("close_all needs a role");
      for (Connection* open : OpenConnectionsLocked(role->role->Name())) CloseLocked(*open);
    } else if (cmd == "stop_listening") {
      if (!role) return fail("stop_listening needs a role");
      // Taken away under the lock, so the role counts as not listening from here on. Its open
      // connections stay, and role->port keeps the number for start_listening. Stopping twice is
      // no error.
      toRelease = role->listener;
      role->listener = nullptr;
    } else if (cmd == "start_listening") {
      if (!role) return fail("start_listening needs a role");
      // A role that still listens is left alone and the answer is ok.
      if (!role->listener && !Listen(*role)) return fail("cannot listen again");
    } else if (cmd == "set") {
      if (!role) return fail("set needs a role");
      // These two take effect before Configure and remain set when it refuses the request. An
      // on_accept string other than "close" means keep.
      if (request["hold_ms"].IsNumber()) role->holdMs = static_cast<int>(request["hold_ms"].Int());
      if (request["on_accept"].IsString()) role->closeOnAccept = request["on_accept"].Str() == "close";
      std::string error;
      if (!role->role->Configure(request, error)) return fail(error);
    } else if (cmd == "inject") {
      if (!role) return fail("inject needs a role");
      std::optional<std::string> bytes;
      if (request["hex"].IsString()) {
        bytes = json::FromHex(request["hex"].Str());
        if (!bytes) return fail("bad hex");
      } else {
        std::string built;
        std::string error;
        if (!role->role->BuildInjected(request, built, error)) return fail(error);
        bytes = std::move(built);
      }
      const std::string mediaId = request["media_id"].Str();
      const std::int64_t userId = request["user_id"].Int();
      std::int64_t sent = 0;
      for (Connection* open : OpenConnectionsLocked(role->role->Name())) {
        // Given filters must both match: with media_id "a" and user_id 7, a connection of user 7
        // that has not registered "a" is passed over. If none matches, the answer is ok with
        // "sent" 0.
        if (request["media_id"].IsString() && open->mediaIds.count(mediaId) == 0) continue;
        if (request["user_id"].IsNumber() && open->userId != userId) continue;
        SendLocked(*open, static_cast<int>(request["kind"].Int(1)), *bytes);
        ++sent;
      }
      answer["sent"] = sent;
    } else if (m_commands.count(cmd) > 0) {
      // Runs under the lock taken above, so the command must use the Locked methods. Its members
      // are copied over the answer's.
      json::Value own = m_commands[cmd](*this, request);
      if (own["error"].IsString()) return fail(own["error"].Str());
      for (const auto& [key, value] : own.Members()) answer[key] = value;
    } else if (cmd == "quit") {
      m_quit = true;
      m_changed.notify_all();
    } else {
      return fail("unknown command \"" + cmd + "\"");
    }
  }
  // Outside the lock: Release waits for the listener's callbacks, which take it.
  if (toRelease) toRelease->Release();
  return answer;
}

}  // namespace standin
