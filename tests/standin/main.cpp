// The loopback stand-in server.
// Usage: PalvoStandin [--roles media,raw,signalling,db,imstatus,webmgr,file,audio,chat,filebox,group,
//                              vote,sms,confstatus,whiteboard,video,mixer]
//                     [--dataset <file>] [--ports <role>=<port>,...]
// Prints one JSON line with its ports on standard output, then serves until
// a "quit" command, SIGTERM or SIGINT, or until its parent goes away.
//
// The signalling role's media configuration starts out naming the other
// roles that run: db as media type 7, imstatus as 8, webmgr as 20 and media
// as 6 (chat; the chat role takes 6 instead when it runs), file as 3, audio
// as 2, filebox as 16, group as 9 and 10, vote as 17, sms as 19,
// confstatus as 11, whiteboard as 5, video as 1 and mixer as 15, and the media role then relays
// between the connections that share a media id, as a chat server does;
// "set" with "media_config" or "mode" changes either. The Directory starts with its built-in dataset
// (Directory.h), whatever roles run, or with the JSON of --dataset (the
// "dataset" command's form); a file that cannot be read or loaded ends the
// program with 2 before it listens. --ports names the ports of some roles
// (a stand-in started again where the one before listened, for clients
// that reconnect); the others get free ones.
// Commands besides the server's own (Server.cpp):
//   dataset [data]     replaces the Directory's dataset with data (the JSON
//                      of Directory.h), or with the built-in one
//   sessions           the logged-in users: [{"user_id", "connection"}]
//   add_vod group_id vod_id [name url snapshot_url seconds user_id]
//                      keeps a recording of the conference as a member's
//                      record add would (its conference list carries it)
//   offline_end        the db role's withheld offline-end markers go out
//                      ("hold_offline_end"); answers "sent"
//   conf_delivered id  what the confstatus role forwarded to connection id:
//                      "delivered" [{"conf_type", "group_id", "oper",
//                      "user_id"}] in order
//   conf_records       what the signalling and db roles took of the
//                      conferences' changes: "records" [{"role", "kind",
//                      "group_id", "user_id", ...}] in order
//   grant_permission conf_id user_id type status
//                      the envelope a chair's grant of that right brings,
//                      sent to the member's signalling connection (as the
//                      signalling role relays a grant); answers "sent"

#include <signal.h>
#include <sys/prctl.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <string>

#include "ChatRole.h"
#include "ConfStatusRole.h"
#include "FileBoxRole.h"
#include "FileRole.h"
#include "MixerRole.h"
#include "Roles.h"
#include "Server.h"
#include "ServiceRoles.h"
#include "SmsRole.h"
#include "VoteRole.h"
#include "WhiteboardRole.h"

namespace {

std::unique_ptr<standin::Role> MakeRole(const std::string& name,
                                        const std::shared_ptr<standin::Directory>& directory) {
  if (name == "media") return std::make_unique<standin::MediaRole>();
  if (name == "raw") return std::make_unique<standin::RawRole>();
  if (name == "audio") return std::make_unique<standin::AudioRole>();
  if (name == "video") return std::make_unique<standin::VideoRole>();
  if (name == "signalling") return std::make_unique<standin::SignallingRole>(directory);
  if (name == "db") return std::make_unique<standin::DbRole>(directory);
  if (name == "imstatus") return std::make_unique<standin::ImStatusRole>(directory);
  if (name == "webmgr") return std::make_unique<standin::WebManagerRole>();
  if (name == "file") return std::make_unique<standin::FileRole>();
  if (name == "chat") return std::make_unique<standin::ChatRole>(directory);
  if (name == "filebox") return std::make_unique<standin::FileBoxRole>();
  if (name == "group") return std::make_unique<standin::GroupRole>(directory);
  if (name == "vote") return std::make_unique<standin::VoteRole>(directory);
  if (name == "sms") return std::make_unique<standin::SmsRole>(directory);
  if (name == "confstatus") return std::make_unique<standin::ConfStatusRole>(directory);
  if (name == "whiteboard") return std::make_unique<standin::WhiteboardRole>(directory);
  if (name == "mixer") return std::make_unique<standin::MixerRole>(directory);
  return nullptr;
}

void AddDirectoryCommands(standin::Server& server, const std::shared_ptr<standin::Directory>& directory) {
  using standin::json::Array;
  using standin::json::Object;
  using standin::json::Value;
  server.AddCommand("dataset", [directory](standin::Server&, const Value& request) -> Value {
    std::string error;
    const bool loaded = request["data"].IsObject() ? directory->Load(request["data"], error)
                                                   : directory->Load(standin::DefaultDataset(), error);
    if (!loaded) return Object{{"error", "bad dataset: " + error}};
    return Object{};
  });
  server.AddCommand("conf_records", [directory](standin::Server&, const Value&) -> Value {
    return Object{{"records", directory->ConfRecords()}};
  });
  server.AddCommand("add_vod", [directory](standin::Server&, const Value& request) -> Value {
    standin::Conference* conference = directory->FindConference(request["group_id"].Int());
    const std::string id = request["vod_id"].Str();
    if (!conference || conference->deleted) return Object{{"error", "no conference"}};
    if (id.empty()) return Object{{"error", "add_vod needs a vod_id"}};
    for (const MVodMessage& kept : conference->vods)
      if (kept.svodid() == id) return Object{{"error", "vod " + id + " is kept already"}};
    MVodMessage vod;
    vod.set_nuserid(request["user_id"].Int());
    vod.set_svodid(id);
    vod.set_svodname(request["name"].Str());
    vod.set_svodurl(request["url"].Str());
    vod.set_svodsnapshoturl(request["snapshot_url"].Str());
    vod.set_nvodtime(request["seconds"].Int());
    conference->vods.push_back(vod);
    directory->RecordConf(Object{{"role", "db"},
                                 {"kind", "vod"},
                                 {"group_id", conference->id},
                                 {"user_id", vod.nuserid()},
                                 {"vod_id", id},
                                 {"oper", "add"},
                                 {"name", vod.svodname()},
                                 {"url", vod.svodurl()},
                                 {"snapshot_url", vod.svodsnapshoturl()},
                                 {"seconds", vod.nvodtime()}});
    return Object{};
  });
  server.AddCommand("sessions", [directory](standin::Server&, const Value&) -> Value {
    Array sessions;
    for (const auto& [user, connection] : directory->Sessions())
      sessions.push_back(Object{{"user_id", user}, {"connection", connection}});
    return Object{{"sessions", std::move(sessions)}};
  });
}

// The JSON of a dataset file into the Directory; false with the reason.
bool LoadDatasetFile(standin::Directory& directory, const char* file, std::string& error) {
  std::ifstream in(file, std::ios::binary);
  if (!in) {
    error = "cannot read the file";
    return false;
  }
  std::stringstream text;
  text << in.rdbuf();
  const standin::json::ParseResult parsed = standin::json::Parse(text.str());
  if (!parsed.error.empty()) {
    error = parsed.error;
    return false;
  }
  if (!parsed.value.IsObject()) {
    error = "not a JSON object";
    return false;
  }
  return directory.Load(parsed.value, error);
}

// The ports of "<role>=<port>,..."; false on a malformed entry.
bool ParsePorts(const std::string& text, std::map<std::string, int>& ports) {
  std::stringstream entries(text);
  for (std::string entry; std::getline(entries, entry, ',');) {
    const size_t equals = entry.find('=');
    if (equals == std::string::npos || equals == 0) return false;
    const std::string digits = entry.substr(equals + 1);
    if (digits.empty() || digits.size() > 5 || digits.find_first_not_of("0123456789") != std::string::npos)
      return false;
    const int port = std::stoi(digits);
    if (port < 1 || port > 65535) return false;
    ports[entry.substr(0, equals)] = port;
  }
  return true;
}

// The media types under which the client finds the other roles.
void ConfigureMediaTypes(standin::Server& server) {
  using standin::json::Array;
  using standin::json::Object;
  const standin::json::Value ports = server.Ports();
  if (!ports["signalling"].IsNumber()) return;
  const std::pair<const char*, int> types[] = {
      {"db", 7},          {"imstatus", 8},   {"webmgr", 20}, {"chat", 6},   {"media", 6}, {"file", 3},
      {"audio", 2},       {"filebox", 16},   {"group", 9},   {"group", 10}, {"vote", 17}, {"sms", 19},
      {"confstatus", 11}, {"whiteboard", 5}, {"video", 1},   {"mixer", 15}};
  Array config;
  std::set<int> named;
  for (const auto& [role, type] : types)
    if (ports[role].IsNumber() && named.insert(type).second)
      config.push_back(Object{{"type", type}, {"port", ports[role].Int()}});
  server.Execute(Object{{"cmd", "set"}, {"role", "signalling"}, {"media_config", std::move(config)}});
  if (ports["media"].IsNumber()) server.Execute(Object{{"cmd", "set"}, {"role", "media"}, {"mode", "relay"}});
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
  const char* datasetFile = nullptr;
  std::map<std::string, int> ports;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--roles") == 0 && i + 1 < argc) roles = argv[++i];
    if (std::strcmp(argv[i], "--dataset") == 0 && i + 1 < argc) datasetFile = argv[++i];
    if (std::strcmp(argv[i], "--ports") == 0 && i + 1 < argc && !ParsePorts(argv[++i], ports)) {
      std::fprintf(stderr, "PalvoStandin: bad --ports \"%s\"\n", argv[i]);
      return 2;
    }
  }

  // Kept for the life of the process: I/O threads may still deliver to it
  // while the process exits.
  auto* server = new standin::Server;
  const auto directory = std::make_shared<standin::Directory>();
  AddDirectoryCommands(*server, directory);
  std::stringstream names(roles);
  for (std::string name; std::getline(names, name, ',');) {
    auto role = MakeRole(name, directory);
    if (auto* db = dynamic_cast<standin::DbRole*>(role.get())) {
      server->AddCommand("offline_end",
                         [db](standin::Server& s, const standin::json::Value&) -> standin::json::Value {
                           return standin::json::Object{{"sent", db->ReleaseOfflineEnd(s)}};
                         });
    }
    if (auto* signalling = dynamic_cast<standin::SignallingRole*>(role.get())) {
      server->AddCommand(
          "grant_permission",
          [signalling](standin::Server& s, const standin::json::Value& request) -> standin::json::Value {
            return signalling->GrantPermission(s, request);
          });
    }
    if (auto* conf = dynamic_cast<standin::ConfStatusRole*>(role.get())) {
      server->AddCommand(
          "conf_delivered",
          [conf](standin::Server&, const standin::json::Value& request) -> standin::json::Value {
            return standin::json::Object{
                {"delivered", conf->Delivered(static_cast<int>(request["id"].Int()))}};
          });
    }
    if (!role) {
      std::fprintf(stderr, "PalvoStandin: unknown role \"%s\"\n", name.c_str());
      return 2;
    }
    const auto port = ports.find(name);
    server->AddRole(std::move(role), port != ports.end() ? port->second : 0);
  }
  if (datasetFile != nullptr) {
    std::string error;
    if (!LoadDatasetFile(*directory, datasetFile, error)) {
      std::fprintf(stderr, "PalvoStandin: dataset %s: %s\n", datasetFile, error.c_str());
      return 2;
    }
  } else {
    std::string ignored;
    directory->Load(standin::DefaultDataset(), ignored);
  }
  if (!server->Start()) {
    std::fprintf(stderr, "PalvoStandin: cannot listen\n");
    return 3;
  }
  ConfigureMediaTypes(*server);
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
