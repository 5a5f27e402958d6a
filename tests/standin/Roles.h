#pragma once

// The roles of this first version of the stand-in.
//
// "media": a media or relay server. Framed connections; each frame is
// recorded. A frame that carries a router table (an MRouterTableMessage in
// field 1 or 2 of the channel message) registers or withdraws its media ids
// on the connection. Mode (option "mode"): "echo" sends every frame back on
// its own path (the default), "relay" forwards every frame that is not a
// router table to the other connections that share a media id with the
// sender, "silent" only records.
//
// "audio": the audio relay (media type 2). A frame that parses whole as an
// MMediaDataMessage whose router table applies media ids registers them on
// the connection (and the user it names); every other frame is a voice
// packet, forwarded to the other connections that registered a media id of
// the sender's.
//
// "video": the video relay (media type 1). A connection's first frame must
// parse whole as an MMediaDataMessage whose router table applies media ids
// (else the connection is closed): with bUpChannel it is the sender of
// those media ids, whose owner (the user id before a media id's first ":")
// must be the applying nUserID (else the connection is closed); without,
// a receiver. First-path frames of a sender (video packets) go to every
// receiver of the same media id, second-path frames of a receiver (video
// control messages) to its sender, each on its own path; an empty
// first-path frame (a release) withdraws the media ids of its connection.
// Anything else is dropped.
//
// "raw": a byte-level peer, used as a fake HTTP proxy. Records the bytes it
// receives; once the request head is complete (option "reply_after":
// "head", or "first" for the first bytes, "never") it sends its reply
// ("reply_parts": hex texts sent "gap_ms" apart), then closes
// ("close_after_reply") or turns into a framed echo server ("then_echo"),
// which cuts the frames itself on the raw connection.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Server.h"
#include "mediamessage.pb.h"

namespace standin {

// The router table of a channel message, when it carries one with media ids.
std::optional<MRouterTableMessage> FindRouterTable(std::string_view payload);

// Records a frame on the connection.
void RecordFrame(Connection& c, int kind, const char* data, int length);

class Directory;

// A route table on a connection of a strict channel role (vote,
// whiteboard): the first must be an apply naming a user logged in on the
// signalling role, every later one the same user, or the connection is
// closed (false). Applies and releases change Connection::mediaIds;
// applied runs for each media id the connection did not hold before.
bool TakeStrictRouterTable(Server& server, Connection& c, const MRouterTableMessage& table,
                           Directory& directory, const std::function<void(const std::string&)>& applied);

class MediaRole : public Role {
 public:
  MediaRole() : Role("media") {}
  void OnData(Server& server, Connection& c, int kind, const char* data, int length) override;
  bool Configure(const json::Value& request, std::string& error) override;

 private:
  enum class Mode { kEcho, kRelay, kSilent };
  Mode m_mode = Mode::kEcho;
};

class AudioRole : public Role {
 public:
  AudioRole() : Role("audio") {}
  void OnData(Server& server, Connection& c, int kind, const char* data, int length) override;
  bool Configure(const json::Value&, std::string&) override { return true; }
};

class VideoRole : public Role {
 public:
  VideoRole() : Role("video") {}
  void OnData(Server& server, Connection& c, int kind, const char* data, int length) override;
  bool Configure(const json::Value&, std::string&) override { return true; }

 private:
  // Connection::state.
  enum State { kNew = 0, kSender = 1, kReceiver = 2 };
};

class RawRole : public Role {
 public:
  RawRole() : Role("raw") {}
  bool Framed() const override { return false; }
  void OnData(Server& server, Connection& c, int kind, const char* data, int length) override;
  bool Configure(const json::Value& request, std::string& error) override;

 private:
  enum State { kRequest = 0, kReplying = 1, kEchoing = 2 };
  void SendPart(Server& server, int id, std::shared_ptr<const std::vector<std::string>> parts,
                std::size_t part);

  std::vector<std::string> m_parts;
  int m_gapMs = 0;
  std::string m_replyAfter = "head";
  bool m_closeAfter = false;
  bool m_thenEcho = false;
};

}  // namespace standin
