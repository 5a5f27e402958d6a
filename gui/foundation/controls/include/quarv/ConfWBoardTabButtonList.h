#pragma once

// The tab buttons of one tab bar.
//
// GUI thread only.

#include <QPointer>
#include <QString>
#include <vector>

#include "quarv/ConfWBoardTabButton.h"

namespace quarv {

// The tab buttons of one tab bar; buttons still held are freed with the list.
class TConfWBoardTabButtonList {
 public:
  TConfWBoardTabButtonList() = default;
  ~TConfWBoardTabButtonList();
  TConfWBoardTabButtonList(const TConfWBoardTabButtonList&) = delete;
  TConfWBoardTabButtonList& operator=(const TConfWBoardTabButtonList&) = delete;

  int Count() const { return static_cast<int>(m_items.size()); }
  void Add(TConfWBoardTabButton* button) { m_items.emplace_back(button); }
  // Null for an index out of range or a button freed elsewhere.
  TConfWBoardTabButton* GetItem(int index) const;
  // Frees the button.
  void Delete(int index);
  int IndexOfId(const QString& id) const;
  TConfWBoardTabButton* FindById(const QString& id) const;
  // The largest Number; 0 for an empty list.
  int MaxNumber() const;

 private:
  std::vector<QPointer<TConfWBoardTabButton>> m_items;
};

}  // namespace quarv
