#pragma once

// The buttons of a navigator in page order (not owned) and which one is
// down.
//
// GUI thread only.

#include <vector>

#include "quarv/NavBtn.h"

namespace quarv {

class TNavBtnList {
 public:
  int Count() const { return static_cast<int>(m_items.size()); }
  TNavBtn* Items(int index) const { return m_items.at(static_cast<std::size_t>(index)); }
  int IndexOf(const TNavBtn* button) const {
    for (std::size_t i = 0; i < m_items.size(); ++i) {
      if (m_items[i] == button) return static_cast<int>(i);
    }
    return -1;
  }
  void Add(TNavBtn* button) { m_items.push_back(button); }
  void Clear() { m_items.clear(); }

  int ActiveIndex() const { return m_activeIndex; }
  // Puts exactly the button of the index down (-1: none); nothing when the
  // index is the active one already.
  void SetActiveIndex(int index) {
    if (index == m_activeIndex) return;
    m_activeIndex = index;
    for (std::size_t i = 0; i < m_items.size(); ++i) m_items[i]->setChecked(static_cast<int>(i) == index);
  }

 private:
  std::vector<TNavBtn*> m_items;
  int m_activeIndex = -1;
};

}  // namespace quarv
