// Fuzz target for what the chat module reads from a chat channel: the
// MChatTransMessage record with the checks that decide whether it is acted
// on, and the "binarymsg" element of a picture or voice message with the
// local name its id and URL give. The first byte picks the reader.
//
// Besides "no crash, no leak", it checks that a record taken as data is
// addressed to this user (a group one from another member), holds at most
// the data limit and fits its media id, that a receipt echoes this
// user's message, that an element read back from its own writing is the
// same, and that a received file name never leaves its folder.

#include <cstdint>
#include <string>
#include <string_view>

#include "ChatRules.h"
#include "FuzzCheck.h"
#include "ProtoUtil.h"
#include "util/MediaRules.h"

namespace {

using palvo::fuzz::Check;

constexpr std::int64_t kOwnId = 7;

bool Fits(const MChatTransMessage& m) {
  if (const auto pair = babbro::SplitUserPair(m.smediaid())) {
    return (m.nsrcuserid() == pair->first && m.ndstuserid() == pair->second) ||
           (m.nsrcuserid() == pair->second && m.ndstuserid() == pair->first);
  }
  return m.ngroupid() != 0 && m.smediaid() == std::to_string(m.ngroupid());
}

void CheckRecord(std::string_view bytes) {
  MChatTransMessage m;
  if (!palvo::proto::Parse(bytes, m)) return;
  switch (babbro::ClassifyRecord(m, kOwnId)) {
    case babbro::RecordKind::kHeartbeat:
      Check(m.bheartbeat(), "heartbeat");
      break;
    case babbro::RecordKind::kReceipt:
      Check(m.brecvok() && m.nsrcuserid() == kOwnId && Fits(m), "receipt");
      break;
    case babbro::RecordKind::kData: {
      Check(!m.brecvok() && Fits(m), "data");
      Check(m.sdata().size() <= babbro::kMaxDataBytes, "data over the limit");
      if (babbro::SplitUserPair(m.smediaid())) {
        Check(m.ndstuserid() == kOwnId, "data for another user");
      } else {
        Check(m.nsrcuserid() != kOwnId && m.nsrcuserid() != 0, "a group message from myself or nobody");
      }
      const MChatTransMessage receipt = babbro::MakeReceipt(m);
      Check(receipt.brecvok() && !receipt.has_sdata() && receipt.sseqid() == m.sseqid(), "receipt of data");
      break;
    }
    case babbro::RecordKind::kDrop:
      break;
  }
}

void CheckElement(std::string_view text) {
  const auto element = babbro::ReadBinaryElement(text);
  if (!element) return;
  const auto again = babbro::ReadBinaryElement(babbro::WriteBinaryElement(*element));
  // The writer replaces control bytes, which an attribute cannot carry.
  bool plain = true;
  for (const std::string* value : {&element->id, &element->url, &element->filetype})
    for (const char c : *value) plain = plain && static_cast<unsigned char>(c) >= 0x20;
  Check(again.has_value(), "written element does not read back");
  if (plain) {
    Check(again->id == element->id && again->url == element->url && again->filetype == element->filetype,
          "element differs after writing");
  }
  const auto name = palvo::util::ReceivedMediaFileName(element->id, element->url);
  if (!name) return;
  Check(name->find('/') == std::string::npos && name->find('\\') == std::string::npos,
        "name with a separator");
  Check(!name->empty() && name->front() != '.', "hidden or empty name");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::string_view rest(reinterpret_cast<const char*>(data) + 1, size - 1);
  if (data[0] % 2 == 0)
    CheckRecord(rest);
  else
    CheckElement(rest);
  return 0;
}
