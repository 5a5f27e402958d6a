/*
 * Writes a conference description as the attributes of a single XML element. Both forms share the
 * first attributes, and the short one returns before the rest are added.
 */
#include "ConfXml.h"

#include "util/Utility.h"
#include "xml/Element.h"

namespace moterra {

namespace {

const char* Flag(bool value) { return value ? "1" : "0"; }

}  // namespace

std::string ConfXml(const MConfDescMessage& desc, ConfXmlForm form) {
  judo::Element conf("conf");
  conf.PutAttrib("id", Int64ToString(desc.ngroupid()));
  conf.PutAttrib("subject", desc.ssubject());
  conf.PutAttrib("createuserid", Int64ToString(desc.ncreateuserbasemsg().nuserid()));
  // Presence decides, not content: a nickname that is set but empty still gives an empty
  // attribute, while an unset one gives none.
  if (desc.ncreateuserbasemsg().has_snickname())
    conf.PutAttrib("createusernickname", desc.ncreateuserbasemsg().snickname());
  conf.PutAttrib("starttime", Int64ToString(desc.nstarttime()));
  // An attribute added above this line shows up in both forms, one added below only in the full
  // form.
  if (form == ConfXmlForm::kShort) return conf.ToString();
  conf.PutAttrib("layout", IntToString(desc.nlayout()));
  conf.PutAttrib("canoper", Flag(desc.bcanoper()));
  conf.PutAttrib("inviteuser", Flag(desc.binviteuser()));
  conf.PutAttrib("voiceactivation", Flag(desc.bvoiceactivation()));
  conf.PutAttrib("syncdesktop", Flag(desc.bsyncdesktop()));
  conf.PutAttrib("endtime", Int64ToString(desc.nendtime()));
  conf.PutAttrib("chairuserid", Int64ToString(desc.mchairuserbasemsg().nuserid()));
  if (desc.mchairuserbasemsg().has_snickname())
    conf.PutAttrib("chairnickname", desc.mchairuserbasemsg().snickname());
  return conf.ToString();
}

}  // namespace moterra
