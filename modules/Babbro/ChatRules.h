#pragma once

// The chat module's rules that depend on nothing but their input: which
// received chat records are acted on, the "binarymsg" element that carries a
// picture or voice message, and the memory of recently delivered messages.
// Kept apart from CBabbro so that the fuzz target and the tests reach them
// without channels.
//
// Any thread; RecentMessages is not locked (its owner's lock guards it).

#include <cstddef>
#include <cstdint>
#include <deque>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>

#include "mediamessage.pb.h"

namespace babbro {

inline constexpr int kMediaType = 6;  // EMEDIATYPE_CHAT: post filter of the timer events
inline constexpr char kHeartBeatKey[] = "EMEDIATYPE_CHAT";
inline constexpr int kHeartBeatPeriod = 10;  // ticks
inline constexpr int kHeartBeatMisses = 5;
// A pending message fails once its age passes this many sweeps.
inline constexpr int kMaxPendingAge = 3;
// A watched binary id is given up after this many ticks (three minutes).
inline constexpr int kMonitorTicks = 180;
// Live messages of a registered user are held until the offline messages
// ended, but no longer than this many sweeps after the first was held...
inline constexpr int kHoldSweeps = 30;
// ...and never more than this many at once (the rest is delivered at once),
inline constexpr std::size_t kMaxHeld = 10000;
// nor more than this many bytes of records: the oldest held are delivered
// early. A hold of hostile or merely many large texts would otherwise grow
// the client by gigabytes while it waits for the offline end.
inline constexpr std::size_t kMaxHeldBytes = 64 * 1024 * 1024;
// A received chat record carries at most this many bytes of data: far more
// than a typed text or a picture's element. A larger one is dropped without
// its receipt, so its sender learns that it was not delivered.
inline constexpr std::size_t kMaxDataBytes = 1024 * 1024;
// Delivered messages remembered against repeats: the last this many...
inline constexpr std::size_t kRecentCapacity = 4096;
// ...and none older than this many sweeps (ten minutes).
inline constexpr int kRecentSweeps = 600;
// The GUI's binary types, equal to the chat data types.
inline constexpr int kTextType = 1;
inline constexpr int kPictureType = 2;
inline constexpr int kAudioType = 3;
// File types of the file-transfer service.
inline constexpr int kFileTypeAudio = 7;
inline constexpr int kFileTypePicture = 8;
// Results of the GUI events.
inline constexpr int kResultOk = 0;
inline constexpr int kResultNoReceipt = 600;  // ERR_CHAT_SENDMESSAGE
inline constexpr int kResultBadType = 400;
inline constexpr int kResultNotArrived = 410;

// What a received chat record is.
enum class RecordKind {
  kHeartbeat,  // bHeartBeat
  kReceipt,    // bRecvOK: the peer confirms one of my messages
  kData,       // a message for me
  kDrop,       // anything that fails the checks
};

// Classifies a record that arrived on a channel. ownId: this user.
// A receipt must echo my own message (nSrcUserID is me); a data message must
// be addressed to me, carry at most kMaxDataBytes, and, in a group, come from
// another user than me or 0 (the server relays a member's message to the
// others only). Either must fit its media id: for "a_b" the two users are
// {a, b}; for any other media id it is the decimal group id. reason names
// the failed check for a log line.
RecordKind ClassifyRecord(const MChatTransMessage& record, std::int64_t ownId, const char** reason = nullptr);

// The two user ids of a one-to-one media id "a_b"; nullopt for any other text.
std::optional<std::pair<std::int64_t, std::int64_t>> SplitUserPair(std::string_view mediaId);

// The receipt of a data message: the record with its data taken out and
// bRecvOK set.
MChatTransMessage MakeReceipt(const MChatTransMessage& record);

// The chat element of a picture or voice message.
struct BinaryElement {
  std::string id;
  std::string url;
  std::string filetype;  // "pic" or "audio"
};
inline constexpr char kPictureKind[] = "pic";
inline constexpr char kAudioKind[] = "audio";

// "<binarymsg filetype='..' id='..' url='..'/>" with escaped values.
std::string WriteBinaryElement(const BinaryElement& element);
// Reads a whole "binarymsg" element (absent attributes read as empty);
// nullopt when the text is not one well-formed element of that name.
std::optional<BinaryElement> ReadBinaryElement(std::string_view text);
// The binary type of a filetype ("pic" 2, "audio" 3); 0 for any other.
int BinaryTypeOf(std::string_view filetype);

// The file element handed to the IM module: id and name, double-quoted and
// escaped.
std::string WriteFileElement(const std::string& id, const std::string& fileName);

// The (media id, sequence id) of recently delivered messages: the last
// kRecentCapacity, none older than kRecentSweeps sweeps.
class RecentMessages {
 public:
  // False when the message was seen already (it is then not added again).
  bool Add(const std::string& mediaId, const std::string& seqId);
  bool Contains(const std::string& mediaId, const std::string& seqId) const;
  // One sweep passed: forgets what grew too old.
  void Sweep();
  std::size_t Size() const { return m_order.size(); }

 private:
  using Key = std::pair<std::string, std::string>;
  std::set<Key> m_keys;
  std::deque<std::pair<Key, std::int64_t>> m_order;  // oldest first, with the sweep it came in
  std::int64_t m_sweep = 0;
};

}  // namespace babbro
