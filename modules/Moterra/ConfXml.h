#pragma once

// The conference XML: one element conf without children, the text form of a
// conference description that the module hands to the GUI. The short form
// (notices, invitations, lists) carries id, subject, createuserid,
// createusernickname when the creator has one, and starttime; the full form
// (the entry answer 20101) adds layout, canoper, inviteuser,
// voiceactivation, syncdesktop, endtime, chairuserid and chairnickname when
// the chair has one. Numbers are signed decimals, booleans "0" or "1"; an
// absent creator or chair gives "0". The DOM escapes the values and writes
// the attributes sorted by name.
//
// Any thread; no state.

#include <string>

#include "def.pb.h"

namespace moterra {

enum class ConfXmlForm { kShort, kFull };

std::string ConfXml(const MConfDescMessage& desc, ConfXmlForm form);

}  // namespace moterra
