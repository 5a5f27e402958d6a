#pragma once

// What the SMS pages show: drafts, conversations and the bubbles of the open
// conversation, each item owning its own copy of the stored row, and the
// lists that own the items. A conversation is named by its key, the text of
// its numbers one a line (CR LF): the same numbers in another order are
// another conversation.
//
// GUI thread only.

#include <QString>
#include <QStringList>
#include <memory>
#include <vector>

#include "quarv/UserDBClasses.h"

namespace quarv {

// The check mark the drafts and conversations lists show.
class TBaseSMSItem {
 public:
  virtual ~TBaseSMSItem() = default;
  bool Checked = false;
};

// A list that owns its items, in order.
template <class Item>
class TBaseSMSItemList {
 public:
  int GetCount() const { return static_cast<int>(m_items.size()); }
  Item* GetItem(int index) const {
    return index >= 0 && index < GetCount() ? m_items[static_cast<std::size_t>(index)].get() : nullptr;
  }
  Item* Add(std::unique_ptr<Item> item) {
    m_items.push_back(std::move(item));
    return m_items.back().get();
  }
  void Delete(int index) {
    if (index >= 0 && index < GetCount()) m_items.erase(m_items.begin() + index);
  }
  int IndexOf(const Item* item) const {
    for (int i = 0; i < GetCount(); ++i)
      if (GetItem(i) == item) return i;
    return -1;
  }
  void Clear() { m_items.clear(); }
  int GetCheckedCount() const {
    int count = 0;
    for (const auto& item : m_items) count += item->Checked ? 1 : 0;
    return count;
  }

 protected:
  std::vector<std::unique_ptr<Item>> m_items;
};

class TSMSDraftItem : public TBaseSMSItem {
 public:
  TSMSDraftRecord& DraftRecord() { return m_record; }
  const TSMSDraftRecord& DraftRecord() const { return m_record; }
  // The record becomes a copy of the given one; the caption is made again.
  void SetDraftRecord(const TSMSDraftRecord& record);
  // The recipients' names joined by one blank (a number without a user,
  // or whose user has no name, as itself); kept until ClearCaption.
  const QString& Caption() const;
  void ClearCaption() { m_captionMade = false; }

 private:
  TSMSDraftRecord m_record;
  mutable QString m_caption;
  mutable bool m_captionMade = false;
};

class TSMSDraftItemList : public TBaseSMSItemList<TSMSDraftItem> {
 public:
  int IndexOfDraftID(int64_t id) const;
  TSMSDraftItem* FindByDraftID(int64_t id) const { return GetItem(IndexOfDraftID(id)); }
  // Newest save first.
  void SortBySaveDate();
};

class TSMSRecentItem : public TBaseSMSItem {
 public:
  // The conversation key as loaded from its row.
  QStringList PhoneNumbers;

  int64_t HistoryID() const { return m_historyID; }
  // Another id marks the newest SMS for loading again.
  void SetHistoryID(int64_t id);
  // The conversation's newest SMS, read from the database on first use.
  TSMSHistoryRecord& HistoryRecord() const;
  bool RecordLoaded() const { return m_loaded; }
  // The newest SMS as the caller has it (the row it just stored): no load.
  void SetHistoryRecord(const TSMSHistoryRecord& record);
  // On the newest SMS as it stands (nothing is loaded): an empty filter,
  // or the filter inside its numbers, its text or its short date and long
  // time text, with the letter case as typed.
  bool MatchesFilter(const QString& filter) const;
  void Assign(const TSMSRecentItem& source);
  std::unique_ptr<TSMSRecentItem> Clone() const;

 private:
  int64_t m_historyID = 0;
  mutable TSMSHistoryRecord m_record;
  mutable bool m_loaded = false;
  // The filter's date text of the loaded record, made on first use, and
  // the date it was made of.
  mutable QString m_dateText;
  mutable TDateTime m_dateOf = 0;
  mutable bool m_dateMade = false;
};

class TSMSRecentItemList : public TBaseSMSItemList<TSMSRecentItem> {
 public:
  int IndexOfHistoryID(int64_t id) const;
  TSMSRecentItem* FindByHistoryID(int64_t id) const { return GetItem(IndexOfHistoryID(id)); }
  // By the key text of the loaded newest SMS (each record passed is loaded).
  int IndexOfPhoneNumbers(const QStringList& numbers) const;
  TSMSRecentItem* FindByPhoneNumbers(const QStringList& numbers) const {
    return GetItem(IndexOfPhoneNumbers(numbers));
  }
  // Newest SMS first (both records loaded).
  void SortByLastMsgDate();
  int GetFilteredCount(const QString& filter) const;
  TSMSRecentItem* GetFilteredItem(const QString& filter, int n) const;
  int GetCheckedCount(const QString& filter) const;
  using TBaseSMSItemList::GetCheckedCount;
};

// One bubble of the open conversation: its row, and the size measured for
// it (0 until measured), which does not depend on the view.
class TSMSHistoryItem : public TBaseSMSItem {
 public:
  TSMSHistoryRecord& HistoryRecord() { return m_record; }
  const TSMSHistoryRecord& HistoryRecord() const { return m_record; }
  int TextWidth = 0;
  int TextHeight = 0;
  int RowHeight = 0;

 private:
  TSMSHistoryRecord m_record;
};

class TSMSHistoryItemList : public TBaseSMSItemList<TSMSHistoryItem> {
 public:
  int IndexOfHistoryID(int64_t id) const;
  TSMSHistoryItem* FindByHistoryID(int64_t id) const { return GetItem(IndexOfHistoryID(id)); }
};

// The text of a conversation key.
QString SMSKeyText(const QStringList& numbers);

}  // namespace quarv
