#pragma once

// The links of a rich view's document, in the order they were added.
//
// GUI thread only.

#include <memory>
#include <vector>

#include "quarv/LinkInfo.h"

namespace quarv {

class TLinkInfoList {
 public:
  // A new link bound to the next item number.
  TLinkInfo& Add(const QString& url, TLinkTypeEnum linkType, const QString& groupGuid, TChatOrigin origin);
  // The link of an item; null when none.
  TLinkInfo* FindByItem(int rvItem) const;
  int Count() const { return static_cast<int>(m_links.size()); }
  TLinkInfo& GetItem(int index) const { return *m_links[static_cast<std::size_t>(index)]; }
  void Delete(int index);
  void Clear() { m_links.clear(); }

 private:
  std::vector<std::unique_ptr<TLinkInfo>> m_links;
  int m_lastItem = 0;
};

}  // namespace quarv
