#pragma once

// The input of fuzz_conf_envelopes and the login it starts every run with;
// shared with make_conf_envelope_seeds, which writes the seed corpus.
//
// An input is a row of records, each one byte of kind (taken modulo 4), a
// 2-byte big-endian length and one serialised message of that kind:
//   0 a server envelope (QuarvMessage), posted as 102
//   1 a block of the conference channel (MConfTransMessage), posted as 115
//   2 a database answer (MDBMediaMessage), sent as 190
//   3 a conference notice (MConfNotifyMessage), posted as 119

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "ProtoUtil.h"
#include "message.pb.h"

namespace confseeds {

inline constexpr std::int64_t kOwn = 9;
inline constexpr std::int32_t kServer = 7;
inline constexpr std::int64_t kConf = 9000000042LL;
inline constexpr std::int64_t kPeers[] = {12, 13};

enum Kind : std::uint8_t { kEnvelope, kChannel, kDatabase, kNotice };
inline constexpr int kKinds = 4;

struct Record {
  Kind kind;
  std::string bytes;
};

inline std::vector<Record> SplitRecords(const std::uint8_t* data, std::size_t size) {
  std::vector<Record> records;
  std::size_t at = 0;
  while (size - at >= 3) {
    const auto kind = static_cast<Kind>(data[at] % kKinds);
    const std::size_t length = static_cast<std::size_t>(data[at + 1]) << 8 | data[at + 2];
    at += 3;
    const std::size_t taken = length < size - at ? length : size - at;
    records.push_back({kind, std::string(reinterpret_cast<const char*>(data + at), taken)});
    at += taken;
  }
  return records;
}

inline std::string JoinRecords(const std::vector<Record>& records) {
  std::string input;
  for (const Record& record : records) {
    input += static_cast<char>(record.kind);
    input += static_cast<char>(record.bytes.size() >> 8);
    input += static_cast<char>(record.bytes.size() & 0xff);
    input += record.bytes;
  }
  return input;
}

// The server's answer to the login of kOwn.
inline std::string LoginAnswer() {
  QuarvMessage login = palvo::proto::MakeEnvelope(EMESSAGETYPE_LOGIN, BT_IM);
  login.set_eresult(QUARV_SUCCESS);
  MLoginMessage* part = login.mutable_mloginmsg();
  part->set_eloginopertype(ELOGINOPERTYPE_LOGIN);
  part->mutable_muserbasemsg()->set_nuserid(kOwn);
  part->mutable_muserbasemsg()->set_nserverid(kServer);
  part->mutable_muserbasemsg()->set_euetype(EUETYPE_PC);
  part->mutable_muserbasemsg()->set_saccount("bo");
  return login.SerializePartialAsString();
}

}  // namespace confseeds
