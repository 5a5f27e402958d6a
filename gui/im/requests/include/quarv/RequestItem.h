#pragma once

// One row of a request page: the page's own copy of a stored request, the
// Accept and Refuse buttons embedded in the list for that row (made on
// first need, children of the list's viewport) and whether the last paint
// drew the row. An item frees its buttons with itself; their clicks are
// cut first, so no click reaches a page for an item that is gone.
//
// TRequestRecordItem holds the row; TRequestItemList owns the items of a page, newest request first after
// SortByDate.
//
// GUI thread only.

#include <QString>
#include <algorithm>
#include <functional>
#include <memory>
#include <vector>

class QPushButton;
class QWidget;

namespace quarv {

class TRequestItem {
 public:
  TRequestItem() = default;
  virtual ~TRequestItem();
  TRequestItem(const TRequestItem&) = delete;
  TRequestItem& operator=(const TRequestItem&) = delete;

  virtual int64_t RowID() const = 0;
  virtual int64_t RemoteUserID() const = 0;
  virtual int64_t SaveDate() const = 0;

  QPushButton* AcceptButton() const { return m_accept; }
  QPushButton* RefuseButton() const { return m_refuse; }
  // Makes both buttons when they do not exist yet (hidden, skinned with the
  // section); the callbacks run on a click.
  void EnsureButtons(QWidget* parent, const QString& skinSection, const std::function<void()>& onAccept,
                     const std::function<void()>& onRefuse);
  void HideButtons();
  // Whether either button is shown.
  bool ButtonsVisible() const;

  bool Drawn = false;

 private:
  QPushButton* m_accept = nullptr;
  QPushButton* m_refuse = nullptr;
};

// An item holding its own copy of a stored request row of one table.
template <class Record>
class TRequestRecordItem : public TRequestItem {
 public:
  int64_t RowID() const override { return Row.ID; }
  int64_t RemoteUserID() const override { return Row.RemoteUserID; }
  int64_t SaveDate() const override { return Row.SaveDate; }

  Record Row;
};

template <class Item>
class TRequestItemList {
 public:
  int Count() const { return static_cast<int>(m_items.size()); }
  Item* Items(int index) const {
    return index >= 0 && index < Count() ? m_items[static_cast<std::size_t>(index)].get() : nullptr;
  }
  Item* Add(std::unique_ptr<Item> item) {
    m_items.push_back(std::move(item));
    return m_items.back().get();
  }
  void Delete(int index) {
    if (index >= 0 && index < Count()) m_items.erase(m_items.begin() + index);
  }
  // Deletes the items that match; how many went.
  template <class Pred>
  int DeleteWhere(Pred pred) {
    const auto first = std::remove_if(m_items.begin(), m_items.end(),
                                      [&](const std::unique_ptr<Item>& item) { return pred(*item); });
    const int gone = static_cast<int>(m_items.end() - first);
    m_items.erase(first, m_items.end());
    return gone;
  }
  // Newest SaveDate first; equal dates keep their order.
  void SortByDate() {
    std::stable_sort(m_items.begin(), m_items.end(),
                     [](const std::unique_ptr<Item>& a, const std::unique_ptr<Item>& b) {
                       return a->SaveDate() > b->SaveDate();
                     });
  }
  void Clear() { m_items.clear(); }

 private:
  std::vector<std::unique_ptr<Item>> m_items;
};

}  // namespace quarv
