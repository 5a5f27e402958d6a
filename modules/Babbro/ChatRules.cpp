/*
 * Judges received chat records from their fields and the user's own id alone, and builds or reads
 * the small XML elements that go with them. ClassifyRecord runs its checks in a fixed order and
 * ends with the media id check, which rests on SplitUserPair to tell one-to-one ids from group
 * ids. MakeReceipt builds the record that the sender's ClassifyRecord later accepts as a receipt.
 * RecentMessages is the one part with state: a set for lookups and a queue for age, changed
 * together.
 */
#include "ChatRules.h"

#include <charconv>
#include <memory>

#include "xml/BufferParser.h"
#include "xml/Element.h"
#include "xml/XmlEscape.h"

namespace babbro {

namespace {

// The whole text must be one decimal number that fits 64 bits: "12x" fails because parsing stops
// before the end, though out then already holds 12.
bool ReadUserId(std::string_view text, std::int64_t& out) {
  if (text.empty()) return false;
  const char* end = text.data() + text.size();
  const auto [ptr, ec] = std::from_chars(text.data(), end, out);
  return ec == std::errc() && ptr == end;
}

// Whether the record's users and group fit its media id.
bool FitsMediaId(const MChatTransMessage& record, const char** reason) {
  const std::string& mediaId = record.smediaid();
  if (const auto pair = SplitUserPair(mediaId)) {
    const std::int64_t src = record.nsrcuserid();
    const std::int64_t dst = record.ndstuserid();
    // Either order passes, because both users share one media id: "7_9" fits 7 to 9 as well as 9
    // to 7.
    const bool users =
        (src == pair->first && dst == pair->second) || (src == pair->second && dst == pair->first);
    if (!users || record.ngroupid() != 0) {
      if (reason) *reason = "users do not fit the one-to-one media id";
      return false;
    }
    return true;
  }
  // A broken pair such as "7_x" also ends here and fails, as does "0600" for group 600: the text
  // must equal the number's plain decimal form.
  if (record.ngroupid() == 0 || mediaId != std::to_string(record.ngroupid())) {
    if (reason) *reason = "group id does not fit the media id";
    return false;
  }
  return true;
}

}  // namespace

std::optional<std::pair<std::int64_t, std::int64_t>> SplitUserPair(std::string_view mediaId) {
  // Splits at the first underscore; "1_2_3" leaves "2_3", which is not a number, so it is no pair.
  const std::size_t underscore = mediaId.find('_');
  if (underscore == std::string_view::npos) return std::nullopt;
  std::int64_t a = 0;
  std::int64_t b = 0;
  if (!ReadUserId(mediaId.substr(0, underscore), a) || !ReadUserId(mediaId.substr(underscore + 1), b))
    return std::nullopt;
  return std::make_pair(a, b);
}

RecordKind ClassifyRecord(const MChatTransMessage& record, std::int64_t ownId, const char** reason) {
  // Comes first so that a heartbeat needs neither a login nor a media id.
  if (record.bheartbeat()) return RecordKind::kHeartbeat;
  // Without this, a source id of 0 would count as this user's own below.
  if (ownId == 0) {
    if (reason) *reason = "not logged in";
    return RecordKind::kDrop;
  }
  if (record.smediaid().empty()) {
    if (reason) *reason = "no media id";
    return RecordKind::kDrop;
  }
  if (record.brecvok()) {
    if (record.nsrcuserid() != ownId) {
      if (reason) *reason = "receipt of another user's message";
      return RecordKind::kDrop;
    }
    return FitsMediaId(record, reason) ? RecordKind::kReceipt : RecordKind::kDrop;
  }
  const bool oneToOne = SplitUserPair(record.smediaid()).has_value();
  if (oneToOne && record.ndstuserid() != ownId) {
    if (reason) *reason = "one-to-one message not addressed to me";
    return RecordKind::kDrop;
  }
  // Exactly 1 MiB still passes. The declared length is checked only if the record has one.
  if (record.sdata().size() > kMaxDataBytes ||
      (record.has_ndatalen() && static_cast<std::int64_t>(record.ndatalen()) > std::int64_t{kMaxDataBytes})) {
    if (reason) *reason = "data over 1 MiB";
    return RecordKind::kDrop;
  }
  if (!oneToOne && (record.nsrcuserid() == ownId || record.nsrcuserid() == 0)) {
    if (reason) *reason = "group message from myself or from nobody";
    return RecordKind::kDrop;
  }
  return FitsMediaId(record, reason) ? RecordKind::kData : RecordKind::kDrop;
}

MChatTransMessage MakeReceipt(const MChatTransMessage& record) {
  // Source and destination are not swapped, so the original sender finds its own id as the source
  // of the receipt.
  MChatTransMessage receipt = record;
  receipt.clear_sdata();
  receipt.clear_ndatalen();
  receipt.set_brecvok(true);
  return receipt;
}

std::string WriteBinaryElement(const BinaryElement& element) {
  judo::Element root("binarymsg");
  root.PutAttrib("filetype", element.filetype);
  root.PutAttrib("id", element.id);
  root.PutAttrib("url", element.url);
  return root.ToString();
}

std::optional<BinaryElement> ReadBinaryElement(std::string_view text) {
  // The parser reads up to a NUL: a text holding one is not one element.
  if (text.empty() || text.find('\0') != std::string_view::npos) return std::nullopt;
  // The view need not end in a NUL, but the parser takes a C string.
  const std::string whole(text);
  std::unique_ptr<judo::Element> root;
  try {
    root = BufferParser::Parse(whole.c_str());
  } catch (const judo::ElementStream::exception::ParserError&) {
    return std::nullopt;
  } catch (const judo::ElementStream::exception::IncompleteParse&) {
    return std::nullopt;
  }
  if (!root || root->GetName() != "binarymsg") return std::nullopt;
  return BinaryElement{root->GetAttrib("id"), root->GetAttrib("url"), root->GetAttrib("filetype")};
}

int BinaryTypeOf(std::string_view filetype) {
  if (filetype == kPictureKind) return kPictureType;
  if (filetype == kAudioKind) return kAudioType;
  return 0;
}

std::string WriteFileElement(const std::string& id, const std::string& fileName) {
  return "<file id=\"" + XmlEscape(id) + "\" name=\"" + XmlEscape(fileName) + "\"/>";
}

bool RecentMessages::Add(const std::string& mediaId, const std::string& seqId) {
  Key key{mediaId, seqId};
  // A repeat neither renews the entry's age nor moves it in the queue.
  if (!m_keys.insert(key).second) return false;
  m_order.emplace_back(std::move(key), m_sweep);
  while (m_order.size() > kRecentCapacity) {
    m_keys.erase(m_order.front().first);
    m_order.pop_front();
  }
  return true;
}

bool RecentMessages::Contains(const std::string& mediaId, const std::string& seqId) const {
  return m_keys.count(Key{mediaId, seqId}) > 0;
}

void RecentMessages::Sweep() {
  ++m_sweep;
  // The sweep number only grows, so the front is the oldest and the loop can stop at the first
  // young entry. A key added at sweep 10 goes at sweep 610.
  while (!m_order.empty() && m_sweep - m_order.front().second >= kRecentSweeps) {
    m_keys.erase(m_order.front().first);
    m_order.pop_front();
  }
}

}  // namespace babbro
