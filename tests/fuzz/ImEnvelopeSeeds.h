#pragma once

// The input of fuzz_im_envelopes and the envelopes it starts every run with;
// shared with make_im_envelope_seeds, which writes the seed corpus.
//
// An input is one byte of the GUI's answers (kAccept* bits), then envelopes,
// each a 2-byte big-endian length and a serialised QuarvMessage.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "ProtoUtil.h"
#include "message.pb.h"

namespace imseeds {

inline constexpr std::int64_t kOwn = 9;
inline constexpr std::int64_t kPeers[] = {12, 13};
inline constexpr std::int32_t kServer = 7;

// Which invitations the fake GUI accepts; it refuses the others.
inline constexpr std::uint8_t kAcceptAudio = 1;
inline constexpr std::uint8_t kAcceptVideo = 2;
inline constexpr std::uint8_t kAcceptFile = 4;
inline constexpr std::uint8_t kAcceptAppShare = 8;

inline std::vector<std::string> SplitEnvelopes(const std::uint8_t* data, std::size_t size) {
  std::vector<std::string> envelopes;
  std::size_t at = 0;
  while (size - at >= 2) {
    const std::size_t length = static_cast<std::size_t>(data[at]) << 8 | data[at + 1];
    at += 2;
    const std::size_t taken = length < size - at ? length : size - at;
    envelopes.emplace_back(reinterpret_cast<const char*>(data + at), taken);
    at += taken;
  }
  return envelopes;
}

inline std::string JoinEnvelopes(std::uint8_t answers, const std::vector<QuarvMessage>& envelopes) {
  std::string input(1, static_cast<char>(answers));
  for (const QuarvMessage& envelope : envelopes) {
    const std::string bytes = envelope.SerializePartialAsString();
    input += static_cast<char>(bytes.size() >> 8);
    input += static_cast<char>(bytes.size() & 0xff);
    input += bytes;
  }
  return input;
}

// The server's answer to the login of kOwn.
inline std::string LoginAnswer() {
  QuarvMessage login = palvo::proto::MakeEnvelope(EMESSAGETYPE_LOGIN, BT_IM);
  login.set_eresult(QUARV_SUCCESS);
  MLoginMessage* part = login.mutable_mloginmsg();
  part->set_eloginopertype(ELOGINOPERTYPE_LOGIN);
  part->set_sdbid("db1");
  part->mutable_muserbasemsg()->set_nuserid(kOwn);
  part->mutable_muserbasemsg()->set_nserverid(kServer);
  return login.SerializePartialAsString();
}

// A media configuration with a loopback address for video, audio and files.
inline std::string MediaConfig() {
  QuarvMessage config = palvo::proto::MakeEnvelope(EMESSAGETYPE_GETMEDIACONFIG, BT_IM);
  for (EMEDIATYPE type : {EMEDIATYPE_VIDEO, EMEDIATYPE_AUDIO, EMEDIATYPE_FILE}) {
    MMediaConfigMessage* entry = config.mutable_mgetmediaconfigmsg()->add_mmediaconfigmsglist();
    entry->set_emediatype(type);
    MIpAddrMessage* address = entry->add_mipaddrmsglist();
    address->set_sip("127.0.0.1");
    address->set_nport(3000 + type);
    address->set_eiptype(EIPTYPE_UDX);
  }
  return config.SerializePartialAsString();
}

}  // namespace imseeds
