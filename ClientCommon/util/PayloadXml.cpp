/*
 * Converts protocol messages into flat attribute lists on XML elements, and parses one such form,
 * the file document, back into a message. The public writers test field presence and pass each
 * value to two small helpers that turn numbers and booleans into text. Larger forms reuse smaller
 * ones on the same element, so nested messages become extra attributes there and not child
 * elements. The reader is the counterpart of the file writer and depends on the same attribute
 * names, so a rename has to be made on both sides.
 */
#include "util/PayloadXml.h"

#include <memory>
#include <string>

#include "palvo/Log.h"
#include "util/Utility.h"
#include "xml/BufferParser.h"

namespace {

// Narrower integers and enumerations widen to 64 bits on the call, so one helper serves them all;
// an enumerator with value 2 is written as "2".
void PutNumber(judo::Element& element, const char* name, int64_t value) {
  element.PutAttrib(name, Int64ToString(value));
}

void PutFlag(judo::Element& element, const char* name, bool value) {
  element.PutAttrib(name, value ? "1" : "0");
}

// A flag that is present but false gives "0", while an absent one gives no attribute, so the
// document keeps "denied" apart from "not stated".
void WritePermissions(const MPermissionMessage& p, judo::Element& element) {
  if (p.has_bconf()) PutFlag(element, "bconf", p.bconf());
  if (p.has_bfilebox()) PutFlag(element, "bfilebox", p.bfilebox());
  if (p.has_bsip()) PutFlag(element, "bsip", p.bsip());
  if (p.has_bsms()) PutFlag(element, "bsms", p.bsms());
  if (p.has_bemail()) PutFlag(element, "bemail", p.bemail());
  if (p.has_bvod()) PutFlag(element, "bvod", p.bvod());
  if (p.has_blive()) PutFlag(element, "blive", p.blive());
  if (p.has_bmix()) PutFlag(element, "bmix", p.bmix());
}

// The SIP account's password (sPwd) is left out on purpose: documents reach
// the GUI and its log lines.
void WriteSip(const MUserSipMessage& sip, judo::Element& element) {
  // These land on the user's own element beside its other attributes; the sip prefix keeps the
  // number and the address from being taken for the user's.
  if (sip.has_sip()) element.PutAttrib("sipip", sip.sip());
  if (sip.has_nport()) PutNumber(element, "sipport", sip.nport());
  if (sip.has_sserverid()) element.PutAttrib("sipdomain", sip.sserverid());
  if (sip.has_nnum()) PutNumber(element, "sipnum", sip.nnum());
}

}  // namespace

void UserBaseMessageToXml(const MUserBaseMessage& m, judo::Element& element) {
  if (m.has_nuserid()) PutNumber(element, "id", m.nuserid());
  if (m.has_eaccounttype()) PutNumber(element, "accounttype", m.eaccounttype());
  if (m.has_euetype()) PutNumber(element, "uetype", m.euetype());
  if (m.has_snickname()) element.PutAttrib("nickname", m.snickname());
}

void UserBaseMessageToFullXml(const MUserBaseMessage& m, judo::Element& element) {
  UserBaseMessageToXml(m, element);
  // The short form has already written an id if the message holds one. This call has no presence
  // test, so a message without an id still gets the getter's default.
  PutNumber(element, "id", m.nuserid());
  if (m.has_saccount()) element.PutAttrib("account", m.saccount());
  if (m.has_snickname()) element.PutAttrib("nickname", m.snickname());
  if (m.has_ssign()) element.PutAttrib("sign", m.ssign());
  if (m.has_eauthtype()) PutNumber(element, "authtype", m.eauthtype());
  if (m.has_smobile()) element.PutAttrib("mobile", m.smobile());
  if (m.has_stel()) element.PutAttrib("telephone", m.stel());
  if (m.has_mavatardescmsg()) {
    const MAvatarDescMessage& avatar = m.mavatardescmsg();
    if (avatar.has_savatarname()) element.PutAttrib("avatarname", avatar.savatarname());
    if (avatar.has_savatarlocation()) element.PutAttrib("avatarlocation", avatar.savatarlocation());
    // Written whenever the avatar part exists, even if the flag itself was never set; the getter's
    // default is used then.
    PutFlag(element, "bsystemavatar", avatar.bsystemavatar());
  }
  if (m.has_nprivacy()) PutNumber(element, "privacy", m.nprivacy());
  if (m.has_semail()) element.PutAttrib("email", m.semail());
  if (m.has_nsmsid()) PutNumber(element, "smsid", m.nsmsid());
  if (m.has_nsmsno()) PutNumber(element, "smsno", m.nsmsno());
  if (m.has_nsex()) PutNumber(element, "sex", m.nsex());
  if (m.has_saddress()) element.PutAttrib("address", m.saddress());
  if (m.has_sbirthday()) element.PutAttrib("birthday", m.sbirthday());
  if (m.has_shomepage()) element.PutAttrib("homepage", m.shomepage());
  if (m.has_sjob()) element.PutAttrib("job", m.sjob());
  if (m.has_sfax()) element.PutAttrib("fax", m.sfax());
  if (m.has_mpermissionmsg()) WritePermissions(m.mpermissionmsg(), element);
  if (m.has_norgboxid()) PutNumber(element, "orgboxid", m.norgboxid());
  if (m.has_nuserboxid()) PutNumber(element, "userboxid", m.nuserboxid());
  if (m.has_nsortnum()) PutNumber(element, "sortnum", m.nsortnum());
  if (m.has_musersipmsg()) WriteSip(m.musersipmsg(), element);
}

void SetIdAttribute(judo::Element& element, int64_t id) { PutNumber(element, "id", id); }

// The id is text here, unlike the numeric ids of users and groups, so it is copied without
// conversion.
void FileDescMessageToXml(const MFileDescMessage& m, judo::Element& element) {
  if (m.has_sfileid()) element.PutAttrib("id", m.sfileid());
  if (m.has_sfilename()) element.PutAttrib("name", m.sfilename());
  if (m.has_nfilesize()) PutNumber(element, "size", m.nfilesize());
  if (m.has_sdownurl()) element.PutAttrib("url", m.sdownurl());
  if (m.has_nuploaduserid()) PutNumber(element, "uploader", m.nuploaduserid());
  if (m.has_nuploadtime()) PutNumber(element, "time", m.nuploadtime());
  if (m.has_eencrypttype()) PutNumber(element, "encrypttype", m.eencrypttype());
  if (m.has_nfilepage()) PutNumber(element, "page", m.nfilepage());
}

std::string FileXml(const MFileDescMessage& file) {
  judo::Element element("file");
  FileDescMessageToXml(file, element);
  return element.ToString();
}

std::string FileListXml(const google::protobuf::RepeatedPtrField<MFileDescMessage>& files) {
  judo::Element root("filelist");
  // Each child is attached to the root first and then filled in place. An empty list gives a root
  // without children.
  for (const MFileDescMessage& file : files) FileDescMessageToXml(file, *root.AddElement("file"));
  return root.ToString();
}

void GroupBaseMessageToXml(const MGroupBaseMessage& m, judo::Element& element) {
  if (m.has_sname()) element.PutAttrib("name", m.sname());
  if (m.has_ngroupid()) PutNumber(element, "id", m.ngroupid());
  if (m.has_mcreateuserbasemsg()) {
    const MUserBaseMessage& creator = m.mcreateuserbasemsg();
    // The element's plain id and name belong to the group, hence the creator prefix. Either
    // creator attribute can appear without the other.
    if (creator.has_nuserid()) PutNumber(element, "creatoruserid", creator.nuserid());
    if (creator.has_snickname()) element.PutAttrib("creatornickname", creator.snickname());
  }
}

void CrowdGroupMessageToXml(const MCrowdGroupMessage& m, judo::Element& element) {
  // No presence test is needed: for an absent part protobuf returns a default instance whose
  // fields all report absent, so nothing is written from it.
  GroupBaseMessageToXml(m.mgroupbasemsg(), element);
  if (m.has_eauthtype()) PutNumber(element, "authtype", m.eauthtype());
  if (m.has_nmaxusersize()) PutNumber(element, "size", m.nmaxusersize());
  if (m.has_sannouncement()) element.PutAttrib("announcement", m.sannouncement());
  if (m.has_ssummary()) element.PutAttrib("summary", m.ssummary());
}

void ServerMessageToXml(const MServerMessage& m, judo::Element& element) {
  // The id comes from the domain id field, with no presence test.
  PutNumber(element, "id", m.ndomainid());
  element.PutAttrib("name", m.sname());
}

bool XmlToFileDescMessage(const char* text, MFileDescMessage& message) {
  std::unique_ptr<judo::Element> root;
  try {
    // Parsing finishes before the first setter runs, which is what keeps the message unchanged on
    // failure. The root is declared outside the try block so that the tree outlives it.
    root = BufferParser::Parse(text);
  } catch (const judo::ElementStream::exception::ParserError& e) {
    PALVO_LOG_ERROR("file document refused: %s", e.message.c_str());
    return false;
  } catch (const judo::ElementStream::exception::IncompleteParse&) {
    PALVO_LOG_ERROR("file document refused: incomplete");
    return false;
  }

  // FindAttrib gives null for a missing attribute, and that field then keeps whatever the caller's
  // message already held; the message is not cleared first.
  if (const std::string* v = root->FindAttrib("id")) message.set_sfileid(*v);
  if (const std::string* v = root->FindAttrib("name")) message.set_sfilename(*v);
  if (const std::string* v = root->FindAttrib("size")) message.set_nfilesize(StringToInt64(*v));
  if (const std::string* v = root->FindAttrib("url")) message.set_sdownurl(*v);
  if (const std::string* v = root->FindAttrib("uploader")) message.set_nuploaduserid(StringToInt64(*v));

  // An unknown number must not reach the enum field: the peer would drop it.
  EENCRYPTTYPE encryption = EENCRYPTTYPE_NULL;
  if (const std::string* v = root->FindAttrib("encrypttype")) {
    // Text that is no number reads as 0 and goes through the same validity test as any other
    // value.
    const int number = StringToInt(*v);
    if (EENCRYPTTYPE_IsValid(number)) encryption = static_cast<EENCRYPTTYPE>(number);
  }
  // Runs even without the attribute, so an encryption type set earlier in the message is
  // overwritten, unlike the other fields.
  message.set_eencrypttype(encryption);

  if (const std::string* v = root->FindAttrib("time")) message.set_nuploadtime(StringToInt64(*v));
  return true;
}
