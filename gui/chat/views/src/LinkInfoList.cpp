/*
 * Keeps the links of a chat under rising item numbers, by which FindByItem finds them again.
 */
#include "quarv/LinkInfoList.h"

namespace quarv {

TLinkInfo& TLinkInfoList::Add(const QString& url, TLinkTypeEnum linkType, const QString& groupGuid,
                              TChatOrigin origin) {
  // Each link is allocated on its own, so the returned reference stays valid when the vector
  // grows.
  auto link = std::make_unique<TLinkInfo>();
  link->URL = url;
  link->LinkType = linkType;
  link->GroupGUID = groupGuid;
  link->Origin = origin;
  link->RVItem = ++m_lastItem;
  m_links.push_back(std::move(link));
  return *m_links.back();
}

TLinkInfo* TLinkInfoList::FindByItem(int rvItem) const {
  for (const auto& link : m_links) {
    if (link->RVItem == rvItem) return link.get();
  }
  return nullptr;
}

// An index out of range is ignored. The remaining links keep their item numbers.
void TLinkInfoList::Delete(int index) {
  if (index < 0 || index >= Count()) return;
  m_links.erase(m_links.begin() + index);
}

}  // namespace quarv
