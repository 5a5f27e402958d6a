#pragma once

// What the one-to-one strategies (audio, video, file; chat and application
// sharing for the bus and contact list parts) share: the contact list
// questions, the media module's address question, the hand-over of a connect
// record, the pieces of a data operation, and the readers of numbers, media
// ids, file names and download URLs that come from peers.
//
// Any thread; no state.

#include <charconv>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "P2PNetController.h"
#include "message.pb.h"
#include "util/MediaRules.h"
#include "util/RateLimitedLog.h"

class CoreInterface;

namespace parlix::media {

inline constexpr int kBusinessIM = 2;  // BT_IM
inline constexpr int kDataOper = 5;    // EMESSAGETYPE_DATAOPER
// Posts are not forced to a pool; the index is not read.
inline constexpr int kUnforcedPool = 1;
// GetAddress answers into buffers of this size.
inline constexpr int kAddressBufferSize = 256;

// The peer as the contact list knows it (103).
struct PeerStatus {
  bool online = false;
  std::int32_t serverId = 0;  // 0 when offline or unknown
};
PeerStatus AskPeerStatus(CoreInterface* core, std::int64_t userId);
// 105: subscribes (or unsubscribes) subscriber to userId's status notices.
void Subscribe(CoreInterface* core, std::int64_t userId, bool on, const void* subscriber);

// The decimal number at the start of text (an optional sign, then digits);
// 0 when there is none or it does not fit T.
template <typename T>
T LeadingNumber(std::string_view text) {
  T value = 0;
  const char* begin = text.data();
  const char* end = text.data() + text.size();
  if (begin != end && *begin == '+') ++begin;
  if (std::from_chars(begin, end, value).ec != std::errc()) return 0;
  return value;
}
// The same after leading blanks and tabs, as scanf's "%d" reads a text.
template <typename T>
T ScannedNumber(std::string_view text) {
  const std::size_t start = text.find_first_not_of(" \t");
  return start == std::string_view::npos ? T{0} : LeadingNumber<T>(text.substr(start));
}

// A decimal server id as the contact list gives it; 0 when it is none.
std::int32_t ServerIdOf(const std::string& text);
// A decimal number of an extension value; 0 when it is none.
std::int64_t NumberOf(const std::string& text);

using palvo::util::ReadConfig;

// Asks the media module (GetAddress message addressId) for its two local
// addresses and writes them into media (part of every invitation and
// acceptance). Without an answer nothing is written.
void WriteOwnAddresses(CoreInterface* core, int addressId, MUserMediaMessage& media);

// The first addressee of a data operation; 0 without one.
std::int64_t DestinationOf(const MDataOperMessage& oper);
// Sets the server of the first addressee, when there is one (an invitation
// that waited for its addressee to come online).
void SetDestinationServer(MDataOperMessage& oper, std::int32_t serverId);
// The acceptor's part of an answer: the first addressee (ownId when there is
// none) gets the addresses of WriteOwnAddresses.
void WriteAcceptorAddresses(CoreInterface* core, int addressId, std::int64_t ownId, MDataOperMessage& oper);

// The invitation that waited in invites for userId to come online, now
// addressed to the server serverId names; nullopt when none waited.
std::optional<QuarvMessage> TakeWaitingInvite(std::map<std::int64_t, QuarvMessage>& invites,
                                              std::int64_t userId, const char* serverId);

// Hands a connect record to the media module (P2PNetController.h).
using ::HandOverConnectInfo;

// Media ids of one-to-one video: "<owner>:<device>#<receiver>".
// The owner: the decimal number before the first ':'; 0 when the text does
// not start with digits.
std::int64_t OwnerOf(const std::string& mediaId);
// The text before the first '#' (all of it without one).
std::string DevicePart(const std::string& mediaId);
// The decimal number after the last '#'; 0 without one.
std::int64_t ReceiverOf(const std::string& mediaId);

// The audio (and one-to-one chat) media id of two users: the larger id in
// decimal, '_', the smaller one. The same text on both sides.
std::string AudioMediaID(std::int64_t a, std::int64_t b);

// The name a file offer carries for a local path: the text after the last
// '/' (the whole path without one).
std::string OfferedFileName(const std::string& localPath);
// A file name that a peer sent, made safe for a local folder; nullopt when
// nothing usable is left.
std::optional<std::string> ReceivedFileName(const std::string& name);

// Offline-file URLs are checked by the rule every module uses.
using palvo::util::ConfiguredFileHosts;
using palvo::util::IsAcceptedDownloadURL;

// The extension key of a data operation's session id.
inline constexpr char kSessionKey[] = "session";
// Session id of a data operation (kSessionKey); empty without one.
std::string SessionOf(const QuarvMessage& envelope);
// Appends the extension key=value to the data operation of envelope.
void AddExtend(QuarvMessage& envelope, const std::string& key, const std::string& value);

// Hands serialized bytes to the IM media channel (108).
void SendIMData(CoreInterface* core, const std::string& bytes);

// An answer (a data operation with bInviteResult) that answers no invitation
// this client sent, or not from the user it invited, is ignored: a peer must
// not accept or refuse in another's name, nor open what nobody offered. The
// log line for it is written at most once a second per strategy.
class UnsolicitedAnswers {
 public:
  void Ignore(const char* strategy, const MDataOperMessage& oper);

 private:
  palvo::util::RateLimitedLog m_log{std::chrono::seconds(1)};
};

// Whether the data operation is an answer to an invitation.
inline bool IsAnswer(const MDataOperMessage& oper) {
  return oper.emediaopertype() == EMEDIAOPER_INVITE && oper.has_binviteresult();
}

}  // namespace parlix::media
