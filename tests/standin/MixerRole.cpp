/*
 * Plays a video mixer by pairing client connections, which command and view mixers, with
 * down-channels the role opens itself to fetch device streams. OnData sorts frames by connection
 * state: down-channel frames go to OnDownData, a client's kind 2 frames go up to a device, and the
 * rest are parsed as route tables or commands. An added device is finished in steps: AddDevice
 * connects and files the new id in m_down, then OnConnected uses that entry to send the apply.
 * Mixers, devices and viewers refer to connections by id and look them up through Find when
 * sending.
 */
#include "MixerRole.h"

#include <algorithm>

#include "ProtoUtil.h"
#include "Roles.h"

namespace standin {

// Searches this role's open connections on each call, so a stored id whose connection has gone
// gives nullptr instead of a stale pointer. Callers must test the result.
Connection* MixerRole::Find(Server& server, int id) {
  for (Connection* c : server.OpenConnectionsLocked(Name()))
    if (c->id == id) return c;
  return nullptr;
}

void MixerRole::OnData(Server& server, Connection& c, int kind, const char* data, int length) {
  RecordFrame(c, kind, data, length);
  const std::string_view payload(data, static_cast<std::size_t>(length));
  // Down-channels are sorted out first because their frames are stream data; further down they
  // would be parsed as client messages.
  if (c.state == kDown || c.state == kDownOpening) {
    OnDownData(server, c, kind, payload);
    return;
  }
  if (kind == 2 && c.state == kClient) {
    // A viewer's control message goes up to the picture's device.
    for (const auto& [id, mixer] : m_mixers) {
      // A viewer that joined several mixers reaches the first device of each one. A mixer without
      // devices has no channel to send on, and front() on its empty list would be undefined.
      if (mixer.viewers.count(c.id) == 0 || mixer.devices.empty()) continue;
      if (Connection* down = Find(server, mixer.devices.front().connection))
        server.SendLocked(*down, 2, payload);
    }
    return;
  }
  MMediaDataMessage message;
  const bool parsed = static_cast<bool>(palvo::proto::Parse(payload, message));
  // Only a new connection is closed for a bad frame. Once it is a client, a frame that does not
  // parse is just dropped.
  if (c.state == kNew && (!parsed || !message.has_mroutertablemsg())) {
    server.CloseLocked(c);
    return;
  }
  if (!parsed) return;
  if (message.has_mroutertablemsg()) {
    // On the first accepted table this sets the state to 1, which is kClient here. The callback is
    // empty because applying a media id makes no mixer; that takes a create command.
    TakeStrictRouterTable(server, c, message.mroutertablemsg(), *m_directory, [](const std::string&) {});
    return;
  }
  if (c.state == kClient) OnCommand(server, c, message);
}

void MixerRole::OnCommand(Server& server, Connection& c, const MMediaDataMessage& command) {
  if (command.has_mcreatevideomixermsg()) {
    const std::string& id = command.mcreatevideomixermsg().smediaid();
    if (c.mediaIds.count(id) == 0) return;
    // The count test keeps operator[] from handing an existing mixer to a new creator.
    if (m_mixers.count(id) == 0) m_mixers[id].creator = c.userId;
    return;
  }
  if (command.has_mjoinvideomixermsg()) {
    const std::string& id = command.mjoinvideomixermsg().smediaid();
    const auto mixer = m_mixers.find(id);
    if (c.mediaIds.count(id) == 0 || mixer == m_mixers.end()) return;
    mixer->second.viewers.insert(c.id);
    return;
  }
  if (command.has_maddvideomixermsg()) {
    const MAddVideoMixerMessage& add = command.maddvideomixermsg();
    const auto mixer = m_mixers.find(add.smediaid());
    // Ownership is compared by user, not by connection, so a second connection of the creator that
    // applied the same media id may add devices too.
    if (c.mediaIds.count(add.smediaid()) == 0 || mixer == m_mixers.end() || mixer->second.creator != c.userId)
      return;
    AddDevice(server, mixer->second, add.smediaid(), add);
    return;
  }
  if (command.has_mdelvideomixermsg()) {
    const MDelVideoMixerMessage& del = command.mdelvideomixermsg();
    const auto mixer = m_mixers.find(del.smediaid());
    if (c.mediaIds.count(del.smediaid()) == 0 || mixer == m_mixers.end() || mixer->second.creator != c.userId)
      return;
    std::vector<Device>& devices = mixer->second.devices;
    const auto device =
        std::find_if(devices.begin(), devices.end(), [&](const Device& d) { return d.id == del.sdevid(); });
    if (device == devices.end()) return;
    // The id is copied first because the erase invalidates the device iterator. With the m_down
    // entry gone as well, OnClosed treats this connection as an ordinary one and finds no device
    // left to remove.
    const int down = device->connection;
    devices.erase(device);
    m_down.erase(down);
    if (Connection* channel = Find(server, down)) server.CloseLocked(*channel);
  }
}

void MixerRole::AddDevice(Server& server, Mixer& mixer, const std::string& mixerId,
                          const MAddVideoMixerMessage& add) {
  const bool held = std::any_of(mixer.devices.begin(), mixer.devices.end(),
                                [&](const Device& d) { return d.id == add.sdevid(); });
  if (held) return;
  // The relay is on this server's loopback; nothing else is fetched from.
  if (add.mipaddrmsg().sip() != "127.0.0.1") return;
  Connection* down = server.ConnectLocked(Name(), add.mipaddrmsg().sip(), add.mipaddrmsg().nport());
  if (!down) return;
  down->state = kDownOpening;
  down->userId = mixer.creator;
  // OnConnected, OnDownData and OnClosed find the mixer through this entry; without it OnConnected
  // would close the channel.
  m_down[down->id] = DownChannel{mixerId, add.sdevid(), mixer.creator};
  mixer.devices.push_back(Device{add.sdevid(), down->id});
}

void MixerRole::OnConnected(Server& server, Connection& c) {
  const auto down = m_down.find(c.id);
  // No entry means nobody wants the channel, for instance because its device was deleted before
  // the connection opened.
  if (down == m_down.end()) {
    server.CloseLocked(c);
    return;
  }
  MMediaDataMessage apply;
  MRouterTableMessage* table = apply.mutable_mroutertablemsg();
  table->set_eroutertype(EROUTERTYPE_APPLY);
  table->set_nuserid(down->second.user);
  table->add_smediaidlist(down->second.device);
  table->set_bserver(true);
  // VideoRole reads a false bUpChannel as a receiver, so the relay sends the device's video down
  // this connection.
  apply.set_bupchannel(false);
  server.SendLocked(c, 1, apply.SerializePartialAsString());
  c.state = kDown;
}

void MixerRole::OnDownData(Server& server, Connection& c, int kind, std::string_view payload) {
  const auto down = m_down.find(c.id);
  if (kind != 1 || down == m_down.end()) return;
  const auto mixer = m_mixers.find(down->second.mixer);
  // The first device's stream is the mixed picture.
  if (mixer == m_mixers.end() || mixer->second.devices.empty() ||
      mixer->second.devices.front().connection != c.id)
    return;
  // With devices on connections 7 and 9, only frames from 7 get here. Once 7 is removed, 9 moves
  // to the front and its stream becomes the picture.
  for (const int viewer : mixer->second.viewers)
    if (Connection* to = Find(server, viewer)) server.SendLocked(*to, 1, payload);
}

void MixerRole::OnClosed(Server&, Connection& c) {
  // A closed down-channel takes its device out of the mixer, which may promote the next device.
  // Another connection is only removed as a viewer; the mixer itself stays.
  if (const auto down = m_down.find(c.id); down != m_down.end()) {
    if (const auto mixer = m_mixers.find(down->second.mixer); mixer != m_mixers.end()) {
      std::erase_if(mixer->second.devices, [&](const Device& d) { return d.connection == c.id; });
    }
    m_down.erase(down);
    return;
  }
  for (auto& [id, mixer] : m_mixers) mixer.viewers.erase(c.id);
}

}  // namespace standin
