// The user and group documents for the GUI and their readers.

#include <memory>

#include "UserCmdSerializer.h"
#include "palvo/Log.h"
#include "util/PayloadXml.h"
#include "util/Utility.h"
#include "xml/BufferParser.h"

std::unique_ptr<judo::Element> CUserCmdSerializer::ParseText(const std::string& text, const char* what) {
  try {
    // The parser reports damage by throwing. The two handlers below turn malformed text and text
    // that ends too early into a null result, so callers need only one test.
    return BufferParser::Parse(text.c_str());
  } catch (const judo::ElementStream::exception::ParserError& e) {
    PALVO_LOG_ERROR("%s refused: %s", what, e.message.c_str());
  } catch (const judo::ElementStream::exception::IncompleteParse&) {
    PALVO_LOG_ERROR("%s refused: incomplete", what);
  }
  return nullptr;
}

void CUserCmdSerializer::WriteUser(const MUserBaseMessage& user, judo::Element& element) {
  UserBaseMessageToFullXml(user, element);
}

void CUserCmdSerializer::WriteUserBrief(const MUserBaseMessage& user, judo::Element& element) {
  UserBaseMessageToXml(user, element);
}

void CUserCmdSerializer::WritePhoneUser(const MPhoneMessage& phone, judo::Element& element) {
  // An absent field leaves its attribute out, while a field that is present but empty writes an
  // empty attribute, so the reader can tell the two apart.
  if (phone.has_nuserid()) element.PutAttrib("id", Int64ToString(phone.nuserid()));
  if (phone.has_snickname()) element.PutAttrib("nickname", phone.snickname());
  if (phone.has_stel()) element.PutAttrib("telephone", phone.stel());
  if (phone.has_smobile()) element.PutAttrib("mobile", phone.smobile());
  // The type is a constant and does not come from the record, so it is written without a presence
  // test.
  element.PutAttrib("accounttype", IntToString(EACCOUNTTYPE_PHONE));
}

void CUserCmdSerializer::WritePhone(const MPhoneMessage& phone, judo::Element& element) {
  // Here nothing is tested for presence: an unset field reads as 0 or as an empty text, which
  // keeps the five attributes in the document.
  element.PutAttrib("groupid", Int64ToString(phone.ngroupid()));
  element.PutAttrib("userid", Int64ToString(phone.nuserid()));
  element.PutAttrib("mobilephone", phone.smobile());
  element.PutAttrib("telephone", phone.stel());
  element.PutAttrib("username", phone.snickname());
}

void CUserCmdSerializer::WriteGroupBase(const MGroupBaseMessage& group, judo::Element& element) {
  GroupBaseMessageToXml(group, element);
}

void CUserCmdSerializer::WriteCrowd(const MCrowdGroupMessage& crowd, judo::Element& element) {
  CrowdGroupMessageToXml(crowd, element);
}

void CUserCmdSerializer::WriteServer(const MServerMessage& server, judo::Element& element) {
  ServerMessageToXml(server, element);
}

void CUserCmdSerializer::WriteGroupIdName(const std::string& name, int64_t id, judo::Element& element) {
  element.PutAttrib("id", Int64ToString(id));
  // A nameless group gets no name attribute, unlike the form that WriteGroupBase writes.
  if (!name.empty()) element.PutAttrib("name", name);
}

// The recursion depth is bounded by the protocol library, which refuses
// messages nested deeper than its limit when it parses them.
void CUserCmdSerializer::WriteGroupTree(const MGroupMessage& group, judo::Element& parent,
                                        std::string_view name) {
  // Each level hangs its element under the one made by its caller. Group 1 holding 2 and 3, with 4
  // inside 2, gives element 1 containing 2 and 3, and element 4 inside 2.
  judo::Element* element = parent.AddElement(name);
  // A group without a base record reads as the default one and is written with id 0 and no name;
  // its sub-groups still follow.
  const MGroupBaseMessage& base = group.mgroupbasemsg();
  WriteGroupIdName(base.sname(), base.ngroupid(), *element);
  for (const MGroupMessage& child : group.mgroupmsglist()) WriteGroupTree(child, *element, name);
}

bool CUserCmdSerializer::ReadUserXml(const std::string& text, MUserBaseMessage& user) {
  std::unique_ptr<judo::Element> root = ParseText(text, "user text");
  if (!root) return false;
  const judo::Element& r = *root;

  // An auth type the schema does not list cannot be stored: refuse the text.
  const int authType = StringToInt(r.GetAttrib("authtype"));
  // The check stands before the first setter so that a refusal leaves user as it was. A missing
  // authtype reads as 0 and has to pass the same check.
  if (!EAUTHTYPE_IsValid(authType)) {
    PALVO_LOG_ERROR("user text refused: unknown authtype %d", authType);
    return false;
  }

  // From here on nothing can fail. The setters run even for missing attributes, so these fields
  // count as present afterwards and replace older values. Fields not named here, such as the
  // server id, keep what user held.
  user.set_saccount(r.GetAttrib("account"));
  user.set_nuserid(StringToInt64(r.GetAttrib("id")));
  user.set_snickname(r.GetAttrib("nickname"));
  user.set_ssign(r.GetAttrib("sign"));
  user.set_eauthtype(static_cast<EAUTHTYPE>(authType));
  user.set_nprivacy(StringToInt(r.GetAttrib("privacy")));
  user.set_smobile(r.GetAttrib("mobile"));
  user.set_stel(r.GetAttrib("telephone"));
  user.set_semail(r.GetAttrib("email"));
  user.set_nsex(StringToInt(r.GetAttrib("sex")));
  user.set_saddress(r.GetAttrib("address"));
  user.set_sbirthday(r.GetAttrib("birthday"));
  user.set_shomepage(r.GetAttrib("homepage"));
  user.set_sjob(r.GetAttrib("job"));
  user.set_sfax(r.GetAttrib("fax"));
  MAvatarDescMessage* avatar = user.mutable_mavatardescmsg();
  avatar->set_savatarlocation(r.GetAttrib("avatarlocation"));
  // Any number other than 0 counts as true; a missing attribute gives 0 and so false.
  avatar->set_bsystemavatar(StringToInt(r.GetAttrib("bsystemavatar")) != 0);
  avatar->set_savatarname(r.GetAttrib("avatarname"));
  return true;
}

void CUserCmdSerializer::CopyUserSummary(const MUserBaseMessage& source, MUserBaseMessage& target) {
  // The target is not cleared: fields not copied here keep their earlier values. The getters
  // supply defaults, so a field unset in the source becomes present in the target, for example a
  // server id of 0.
  target.set_saccount(source.saccount());
  target.set_nuserid(source.nuserid());
  target.set_snickname(source.snickname());
  // When both are the same object the avatar is already in place, and mutable_ would only create
  // an empty record where there was none.
  if (&source != &target) *target.mutable_mavatardescmsg() = source.mavatardescmsg();
  target.set_eauthtype(source.eauthtype());
  target.set_nserverid(source.nserverid());
}
