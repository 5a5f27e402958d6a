/*
 * Keeps one conference's description and an index of its users in step, and writes user and
 * recording lists from them as XML. Users enter through a merged description, a member message or
 * a single add, and the index decides whether an id is new. Recordings have no index and are
 * searched for in the list.
 */
#include "ConfDescObj.h"

#include "ConfCmdSerializer.h"
#include "util/PayloadXml.h"
#include "xml/Element.h"

void CConfDescObj::MergeConfDesc(const MConfDescMessage& desc) {
  // An appended user or recording already makes the size non-zero; a description merged after that
  // gives only its server id.
  if (m_desc.ByteSizeLong() != 0) {
    m_desc.set_nserverid(desc.nserverid());
    return;
  }
  m_desc = desc;
  for (const MUserBaseMessage& user : m_desc.mavailableuserbasemsglist())
    m_ConfUserMap.emplace(user.nuserid(), user);
}

void CConfDescObj::AddConfMembers(const MConfMemberMessage& member) {
  for (const MConfUserMessage& user : member.mdstmeetusermsglist()) AddConfUser(user.muserbasemsg());
  if (member.has_msrcmeetusermsg()) AddConfUser(member.msrcmeetusermsg().muserbasemsg());
}

void CConfDescObj::AddConfUser(const MUserBaseMessage& user) {
  // emplace tests and inserts in one step, so the list grows only when the index did.
  if (!m_ConfUserMap.emplace(user.nuserid(), user).second) return;
  *m_desc.add_mavailableuserbasemsglist() = user;
}

void CConfDescObj::DelConfUser(std::int64_t nUserID) {
  if (m_ConfUserMap.erase(nUserID) == 0) return;
  m_desc.clear_mavailableuserbasemsglist();
  for (const auto& [id, user] : m_ConfUserMap) *m_desc.add_mavailableuserbasemsglist() = user;
}

bool CConfDescObj::HasConfUser(std::int64_t nUserID) const { return m_ConfUserMap.count(nUserID) != 0; }

std::string CConfDescObj::GetConfUserListXml() const {
  judo::Element root("xml");
  for (const MUserBaseMessage& user : m_desc.mavailableuserbasemsglist())
    SetIdAttribute(*root.AddElement("user"), user.nuserid());
  return root.ToString();
}

void CConfDescObj::AddVod(const MVodMessage& vod) {
  for (const MVodMessage& known : m_desc.mvodmsglist())
    if (known.svodid() == vod.svodid()) return;
  *m_desc.add_mvodmsglist() = vod;
}

void CConfDescObj::DelVod(const MVodMessage& vod) {
  auto* vods = m_desc.mutable_mvodmsglist();
  for (int i = 0; i < vods->size(); ++i) {
    if (vods->Get(i).svodid() != vod.svodid()) continue;
    // Swapping avoids shifting the rest: removing A from A, B, C leaves C, B.
    vods->SwapElements(i, vods->size() - 1);
    vods->RemoveLast();
    return;
  }
}

std::string CConfDescObj::GetVodListXml() const {
  if (m_desc.mvodmsglist_size() == 0) return {};
  judo::Element root("xml");
  for (const MVodMessage& vod : m_desc.mvodmsglist())
    ConfCmdSerializer::WriteVodAttributes(vod, *root.AddElement("vod"));
  return root.ToString();
}
