#pragma once

// Rules that several modules apply alike to chat and file media: the name of
// a chat channel, which download URLs a module may fetch, and the local name
// of a received picture or voice file. One place, so that the IM, chat and
// conference modules (and the GUI, for received files) cannot drift apart.
//
// Any thread; no state.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

class CoreInterface;

namespace palvo::util {

// The chat media id of a conversation: the decimal group id when groupId is
// not 0; else, when peerId is not 0, the larger of the two user ids, "_",
// the smaller (the same text on both sides); else "".
std::string MakeChatMediaID(std::int64_t groupId, std::int64_t ownId, std::int64_t peerId);

// Whether a module may download url: http or https without a user part,
// without blanks, control bytes or "\", with a valid port when one is given,
// and a host that is one of allowedHosts (compared without regard to case).
bool IsAcceptedDownloadURL(std::string_view url, const std::vector<std::string>& allowedHosts);

// The configuration value at path (and attribute, when not null), asked
// synchronously with 11202; empty without one.
std::string ReadConfig(CoreInterface* core, const char* path, const char* attribute);

// The configured file servers: the HTTP server ("http/ip") and the
// signalling server ("C2SProxy/ipv4"), when set.
std::vector<std::string> ConfiguredFileHosts(CoreInterface* core);

// The extension of a received file: the text after the last "." of the last
// component of the URL's path (query and fragment left out), kept only when
// it is 1 to 8 ASCII letters or digits; "" otherwise.
std::string MediaFileExtension(std::string_view url);

// The local name of a received picture or voice file: the outside id made
// safe with MediaFileExtension(url) (ReceivedBinaryFileName). nullopt when
// the id is refused or the URL has no such extension: the GUI looks such a
// file up by the same rule, so nothing is written that it would not find.
std::optional<std::string> ReceivedMediaFileName(std::string_view id, std::string_view url);

}  // namespace palvo::util
