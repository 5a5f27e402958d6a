#pragma once

// TLinkList: the links of one message balloon, by index.
//
// GUI thread only.

#include <vector>

#include "quarv/Link.h"

namespace quarv {

class TLinkList {
 public:
  // Appends a link and answers its index.
  int Add(const TLink& link) {
    m_links.push_back(link);
    return static_cast<int>(m_links.size()) - 1;
  }
  int Count() const { return static_cast<int>(m_links.size()); }
  // Null for an index out of range.
  const TLink* Get(int index) const {
    return index >= 0 && index < Count() ? &m_links[static_cast<size_t>(index)] : nullptr;
  }
  void Clear() { m_links.clear(); }

 private:
  std::vector<TLink> m_links;
};

}  // namespace quarv
