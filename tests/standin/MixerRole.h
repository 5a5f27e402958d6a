#pragma once

// "mixer": the video mixer server (media type 15). Framed connections
// carrying one MMediaDataMessage per frame; every frame is recorded.
//
// A client connection's first frame must be a route-table apply naming a
// user logged in on the signalling role, and every later table the same
// user, or the connection is closed; its media ids are the mixers it may
// command. Commands (kind 1) on a mixer the connection applied (anything
// else is dropped):
//   - create: the mixer is made, its creator the connection's user (a
//     mixer that exists already is not made again);
//   - join: the connection views the mixer;
//   - add (from the creator): the role opens a down-channel of its own to
//     the device's media id at the address the command names (the video
//     relay), applying as a receiver in the creator's name; a device the
//     mixer holds already is not added twice;
//   - delete (from the creator): the device's down-channel is closed.
// The mixed picture is the stream of the mixer's first device still held:
// its video packets go to every connection that joined the mixer, and a
// viewer's control messages (kind 2) go back up that down-channel. Any
// other frame is dropped.
//
// Connection::state: 0 before the first apply, 1 a client, 2 a
// down-channel (waiting to be open), 3 an open down-channel.

#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "Directory.h"
#include "Server.h"
#include "mediamessage.pb.h"

namespace standin {

class MixerRole : public Role {
 public:
  explicit MixerRole(std::shared_ptr<Directory> directory)
      : Role("mixer"), m_directory(std::move(directory)) {}
  void OnData(Server& server, Connection& c, int kind, const char* data, int length) override;
  void OnConnected(Server& server, Connection& c) override;
  void OnClosed(Server& server, Connection& c) override;
  bool Configure(const json::Value&, std::string&) override { return true; }

 private:
  enum State { kNew = 0, kClient = 1, kDownOpening = 2, kDown = 3 };
  struct Device {
    std::string id;
    int connection = 0;  // its down-channel
  };
  struct Mixer {
    std::int64_t creator = 0;
    std::vector<Device> devices;  // in the order they were added
    std::set<int> viewers;        // connections that joined
  };
  struct DownChannel {
    std::string mixer;
    std::string device;
    std::int64_t user = 0;  // applied in this user's name
  };

  void OnCommand(Server& server, Connection& c, const MMediaDataMessage& command);
  void AddDevice(Server& server, Mixer& mixer, const std::string& mixerId, const MAddVideoMixerMessage& add);
  void OnDownData(Server& server, Connection& c, int kind, std::string_view payload);
  Connection* Find(Server& server, int id);

  std::shared_ptr<Directory> m_directory;
  std::map<std::string, Mixer> m_mixers;
  std::map<int, DownChannel> m_down;  // by connection id
};

}  // namespace standin
