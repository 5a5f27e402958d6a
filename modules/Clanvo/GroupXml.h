#pragma once

// The group payload documents that the group module and the GUI exchange:
// the group element ("crowd" or "discussion"), user lists, member lists,
// crowd lists and file lists. The writers set an attribute only when its
// field is present; the readers take a whole XML text or nothing.
//
// Any thread; no state.

#include <cstdint>
#include <string>
#include <vector>

#include "mediamessage.pb.h"
#include "util/PayloadXml.h"
#include "xml/Element.h"

namespace clanvo {

inline constexpr char kCrowdXmlName[] = "crowd";
inline constexpr char kDiscussionXmlName[] = "discussion";

// The root element of text; null (and one log line) when it is not a
// complete XML document.
std::unique_ptr<judo::Element> ParseXml(const char* text, const char* what);

// Reads the group attributes of element into base (and, for a crowd, the
// crowd fields into crowd when it is not null). "id", "creatoruserid" and
// "creatornickname" only when not empty; "name", "announcement" and
// "summary" whenever present; "authtype" and "size" when not empty.
void ReadGroupElement(const judo::Element& element, MGroupBaseMessage& base, MCrowdGroupMessage* crowd);

// The ids of the root's child elements in document order ("id" read as a
// signed 64-bit decimal; a child without one gives 0). False when the text
// does not parse.
bool ReadUserIds(const char* text, std::vector<std::int64_t>& ids);

// "<discussion .../>" of a base record, "<crowd .../>" of a crowd record.
std::string DiscussionXml(const MGroupBaseMessage& base);
std::string CrowdXml(const MCrowdGroupMessage& crowd);

// "<user id='..'/>".
std::string UserIdXml(std::int64_t id);
// The full user element of a record.
std::string UserXml(const MUserBaseMessage& user);
// "<crowdlist>" with one "crowd" per record.
std::string CrowdListXml(const google::protobuf::RepeatedPtrField<MCrowdGroupMessage>& crowds);
// "<file .../>" and "<filelist>" with one "file" per record (PayloadXml.h).
using ::FileListXml;
using ::FileXml;

}  // namespace clanvo
