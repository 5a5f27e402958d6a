/*
 * Converts between XML text and protobuf group records. Incoming text goes through ParseXml, which
 * turns a parse failure into null, and its attributes are then copied field by field. Outgoing
 * records are written into an element tree by the shared PayloadXml helpers and turned into text.
 */
#include "GroupXml.h"

#include "palvo/Log.h"
#include "util/PayloadXml.h"
#include "util/Utility.h"
#include "xml/BufferParser.h"
#include "xml/ElementStream.h"

namespace clanvo {

namespace {

// Treats a missing and an empty attribute alike. The pointer refers to the element's own value, so
// it must not outlive the element.
const std::string* NonEmpty(const judo::Element& element, const char* name) {
  const std::string* value = element.FindAttrib(name);
  return value != nullptr && !value->empty() ? value : nullptr;
}

}  // namespace

// Only the two parse exceptions end as null; any other passes to the caller. The word in what
// serves the log line alone.
std::unique_ptr<judo::Element> ParseXml(const char* text, const char* what) {
  try {
    return BufferParser::Parse(text);
  } catch (const judo::ElementStream::exception::ParserError& e) {
    PALVO_LOG_ERROR("CClanvo: %s refused: %s", what, e.message.c_str());
  } catch (const judo::ElementStream::exception::IncompleteParse&) {
    PALVO_LOG_ERROR("CClanvo: %s refused: incomplete", what);
  }
  return nullptr;
}

// Fields without an attribute stay as they were, so a change can carry just what is new: "<crowd
// name='N'/>" sets the name and nothing else. An empty name is still copied, which lets a text be
// cleared, while an empty id is skipped.
void ReadGroupElement(const judo::Element& element, MGroupBaseMessage& base, MCrowdGroupMessage* crowd) {
  if (const std::string* id = NonEmpty(element, "id")) base.set_ngroupid(StringToInt64(*id));
  if (const std::string* name = element.FindAttrib("name")) base.set_sname(*name);
  if (const std::string* creator = NonEmpty(element, "creatoruserid"))
    base.mutable_mcreateuserbasemsg()->set_nuserid(StringToInt64(*creator));
  if (const std::string* nick = NonEmpty(element, "creatornickname"))
    base.mutable_mcreateuserbasemsg()->set_snickname(*nick);
  if (crowd == nullptr) return;
  if (const std::string* auth = NonEmpty(element, "authtype")) {
    const int value = StringToInt(*auth);
    // A value the schema does not list would make the record unreadable.
    if (EAUTHTYPE_IsValid(value)) crowd->set_eauthtype(static_cast<EAUTHTYPE>(value));
  }
  if (const std::string* size = NonEmpty(element, "size")) crowd->set_nmaxusersize(StringToInt(*size));
  if (const std::string* text = element.FindAttrib("announcement")) crowd->set_sannouncement(*text);
  if (const std::string* text = element.FindAttrib("summary")) crowd->set_ssummary(*text);
}

// Appends to ids without clearing it first; when the text does not parse, ids is left untouched.
bool ReadUserIds(const char* text, std::vector<std::int64_t>& ids) {
  std::unique_ptr<judo::Element> root = ParseXml(text, "user list");
  if (!root) return false;
  for (const judo::Node* node : *root) {
    // Text between the elements is a node too. Skipping it is also what makes the cast below
    // valid.
    if (node->GetKind() != judo::Node::KindElement) continue;
    ids.push_back(StringToInt64(static_cast<const judo::Element*>(node)->GetAttrib("id")));
  }
  return true;
}

std::string DiscussionXml(const MGroupBaseMessage& base) {
  judo::Element element(kDiscussionXmlName);
  GroupBaseMessageToXml(base, element);
  return element.ToString();
}

std::string CrowdXml(const MCrowdGroupMessage& crowd) {
  judo::Element element(kCrowdXmlName);
  CrowdGroupMessageToXml(crowd, element);
  return element.ToString();
}

std::string UserIdXml(std::int64_t id) {
  judo::Element element("user");
  SetIdAttribute(element, id);
  return element.ToString();
}

std::string UserXml(const MUserBaseMessage& user) {
  judo::Element element("user");
  UserBaseMessageToFullXml(user, element);
  return element.ToString();
}

// Each crowd is written straight into the child that AddElement returns, which belongs to root.
// With no crowds the root element alone is returned, not an empty string.
std::string CrowdListXml(const google::protobuf::RepeatedPtrField<MCrowdGroupMessage>& crowds) {
  judo::Element root("crowdlist");
  for (const MCrowdGroupMessage& crowd : crowds)
    CrowdGroupMessageToXml(crowd, *root.AddElement(kCrowdXmlName));
  return root.ToString();
}

}  // namespace clanvo
