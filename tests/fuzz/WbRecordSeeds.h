#pragma once

// The input of fuzz_wb_records, shared with make_wb_record_seeds, which
// writes the seed corpus: a row of records as the whiteboard server sends
// them, each a 2-byte big-endian length and one serialised
// MWhiteBoardMessage (a short tail is one record too). The module under
// test has the whiteboards kBoards open.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace wbseeds {

inline constexpr const char* kBoards[] = {"wb1", "wb2"};

inline std::vector<std::string> SplitRecords(const std::uint8_t* data, std::size_t size) {
  std::vector<std::string> records;
  std::size_t at = 0;
  while (at < size) {
    if (size - at < 2) {
      records.emplace_back(reinterpret_cast<const char*>(data + at), size - at);
      break;
    }
    const std::size_t length = (std::size_t{data[at]} << 8) | data[at + 1];
    at += 2;
    const std::size_t take = length < size - at ? length : size - at;
    records.emplace_back(reinterpret_cast<const char*>(data + at), take);
    at += take;
  }
  return records;
}

inline std::string Framed(const std::string& record) {
  std::string out;
  out += static_cast<char>((record.size() >> 8) & 0xff);
  out += static_cast<char>(record.size() & 0xff);
  return out + record;
}

}  // namespace wbseeds
