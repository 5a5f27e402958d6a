#pragma once

// The installed skins the skin manager offers, in the order found.
//
// GUI thread only.

#include <memory>
#include <vector>

#include "quarv/SkinPath.h"

namespace quarv {

class TSkinPathList {
 public:
  int Count() const { return static_cast<int>(m_items.size()); }
  // Null out of range.
  TSkinPath* GetItem(int index) const;
  TSkinPath* Add(const QString& pathName, const QImage& graphic);
  void Clear() { m_items.clear(); }
  // Without regard to case; -1 when absent.
  int IndexOfPathName(const QString& name) const;
  // The choosable skins of the shipped data (never "Login", only folders
  // with a preview), each with its preview.
  void LoadSkins();

 private:
  std::vector<std::unique_ptr<TSkinPath>> m_items;
};

}  // namespace quarv
