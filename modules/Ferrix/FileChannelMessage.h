#pragma once

// The messages of a file channel: one serialized MFileTransMessage per
// send, no envelope. Builders for each kind and the reader that decides
// what a received message asks of the channel (a pure function, fuzzed).

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "mediamessage.pb.h"

namespace ferrix {

// Blocks of one SEND: 1 MiB on a peer-to-peer link, 65507 bytes through the relay.
inline constexpr std::size_t kPeerBlockSize = 1048576;
inline constexpr std::size_t kRelayBlockSize = 65507;

// What a received channel message asks for.
enum class ChannelAction {
  kIgnore,     // not ours, unknown or without meaning here (SENDOK)
  kBegin,      // a file starts: MFileTransMessage carries its description
  kData,       // a block of the file being received
  kNextBlock,  // RECVOK: the sender sends its next block
  kFinished,   // SERVERRECVFINISH: the sender's current file is done
  kHeartBeat,  // HEARTBEAT
};

struct ReadMessage {
  ChannelAction action = ChannelAction::kIgnore;
  MFileTransMessage message;
};

// Parses one received message; a message that does not parse, or carries
// no kind, is kIgnore.
ReadMessage ReadChannelMessage(std::string_view bytes);

// The connect data of a media id: the router table that applies it at the relay.
std::string MakeConnectData(std::int64_t ownUserId, const std::string& mediaId);

struct BeginFields {
  std::string mediaId;
  int fileType = 0;
  std::int64_t srcUserId = 0;
  std::int64_t dstUserId = 0;
  std::string fileName;
  std::string fileId;
  std::int64_t size = 0;
  int encryptType = 1;
};
std::string MakeBegin(const BeginFields& fields);
std::string MakeSend(int fileType, std::string_view data);
std::string MakeRecvOk();
std::string MakeServerRecvFinish(int fileType, const std::string& downUrl = {});
std::string MakeSendOk(int fileType);
std::string MakeHeartBeat(const std::string& mediaId, const std::string& fileId);

}  // namespace ferrix
