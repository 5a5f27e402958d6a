#pragma once

// The input of fuzz_conf_envelopes and the login it starts every run with;
// shared with make_conf_envelope_seeds, which writes the seed corpus.
//
// An input is a row of records, each one byte of kind (taken modulo 7), a
// 2-byte big-endian length and one serialised message of that kind:
//   0 a server envelope (QuarvMessage), posted as 102
//   1 a block of the conference channel (MConfTransMessage), posted as 115
//   2 a database answer (MDBMediaMessage), sent as 190
//   3 a conference notice (MConfNotifyMessage), posted as 119
//   4 a block the conference channel wrote (MConfTransMessage), to the
//     write-done hook
//   5 a block the conference channel received, to the receive hook
//   6 a device list of the video module (its XML text), posted as 20501

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "ImEnvelopeSeeds.h"

namespace confseeds {

// The IM target's own user, peers and login answer.
using imseeds::kOwn;
using imseeds::kServer;
using imseeds::LoginAnswer;
inline constexpr std::int64_t kConf = 9000000042LL;
using imseeds::kPeers;

enum Kind : std::uint8_t { kEnvelope, kChannel, kDatabase, kNotice, kWritten, kReceived, kDevices };
inline constexpr int kKinds = 7;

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

}  // namespace confseeds
