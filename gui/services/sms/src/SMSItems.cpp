/*
 * Holds the items behind the SMS lists, for drafts, recent conversations and single messages, with
 * their lookup, sorting and filtering. A recent item knows the id of its newest SMS and loads the
 * record when HistoryRecord is first called, so sorting or searching by numbers can read the
 * database. Captions and date texts are cached and dropped when their source changes.
 */
#include "quarv/SMSItems.h"

#include <QLocale>
#include <algorithm>

#include "quarv/QuarvSysfn.h"
#include "quarv/SMSHistoriesTable.h"
#include "quarv/SMSStore.h"
#include "quarv/UserDB.h"
#include "quarv/WindowContext.h"

namespace quarv {

// Goes through the record class so that the key has the same form as the one a stored record gives
// for its own numbers.
QString SMSKeyText(const QStringList& numbers) {
  TPhoneNumbersRecord key;
  key.Numbers = numbers;
  return key.GetPhoneNumbers();
}

void TSMSDraftItem::SetDraftRecord(const TSMSDraftRecord& record) {
  m_record.Assign(&record);
  ClearCaption();
}

// Looks up the names once and joins them with spaces; SetDraftRecord drops the result, since the
// numbers may differ.
const QString& TSMSDraftItem::Caption() const {
  if (!m_captionMade) {
    QStringList names;
    for (const QString& number : m_record.Numbers) names << GetSMSNumberName(number);
    m_caption = names.join(QLatin1Char(' '));
    m_captionMade = true;
  }
  return m_caption;
}

int TSMSDraftItemList::IndexOfDraftID(int64_t id) const {
  for (int i = 0; i < GetCount(); ++i)
    if (GetItem(i)->DraftRecord().ID == id) return i;
  return -1;
}

// Newest first. The stable sort keeps drafts with equal dates in their present order.
void TSMSDraftItemList::SortBySaveDate() {
  std::stable_sort(m_items.begin(), m_items.end(), [](const auto& a, const auto& b) {
    return a->DraftRecord().SaveDate > b->DraftRecord().SaveDate;
  });
}

// The same id keeps the loaded record. Another id just marks it stale, and the next HistoryRecord
// call reads the new SMS.
void TSMSRecentItem::SetHistoryID(int64_t id) {
  if (id == m_historyID) return;
  m_historyID = id;
  m_loaded = false;
  m_dateMade = false;
}

void TSMSRecentItem::SetHistoryRecord(const TSMSHistoryRecord& record) {
  m_historyID = record.ID;
  m_record.Assign(&record);
  m_loaded = true;
  m_dateMade = false;
}

// The loaded mark is set before the query, so an SMS that cannot be read is not queried again on
// each call. The record is blanked first and stays empty when there is no database.
TSMSHistoryRecord& TSMSRecentItem::HistoryRecord() const {
  if (!m_loaded) {
    m_loaded = true;
    m_dateMade = false;
    TSMSHistoryRecord empty;
    m_record.Assign(&empty);
    m_record.SetSendResult(QString());
    if (TUserDB* db = WindowCtx().MyUserDB()) db->SMSHistoriesTable().Load(m_record, m_historyID);
  }
  return m_record;
}

bool TSMSRecentItem::MatchesFilter(const QString& filter) const {
  if (filter.isEmpty()) return true;
  // Every conversation is tested on every keystroke: one number (the usual
  // case) is read where it is, and the date text is made once per date.
  const QStringList& numbers = m_record.Numbers;
  const bool inNumbers = numbers.size() == 1 ? numbers.first().trimmed().contains(filter)
                                             : m_record.GetPhoneNumbers().contains(filter);
  if (inNumbers || m_record.MsgContent.contains(filter)) return true;
  // The date is compared too, because callers can change the record through the reference that
  // HistoryRecord returns.
  if (!m_dateMade || m_dateOf != m_record.MsgDate) {
    const QLocale locale = QLocale::system();
    m_dateText = locale.toString(
        DateTimeToQDateTime(m_record.MsgDate),
        locale.dateFormat(QLocale::ShortFormat) + QLatin1Char(' ') + locale.timeFormat(QLocale::LongFormat));
    m_dateOf = m_record.MsgDate;
    m_dateMade = true;
  }
  return m_dateText.contains(filter);
}

void TSMSRecentItem::Assign(const TSMSRecentItem& source) {
  Checked = source.Checked;
  PhoneNumbers = source.PhoneNumbers;
  m_historyID = source.m_historyID;
  m_loaded = source.m_loaded;
  // The cached date text is not copied, so it has to be made anew for the copied record.
  m_dateMade = false;
  m_record.Assign(&source.m_record);
}

std::unique_ptr<TSMSRecentItem> TSMSRecentItem::Clone() const {
  auto copy = std::make_unique<TSMSRecentItem>();
  copy->Assign(*this);
  return copy;
}

int TSMSRecentItemList::IndexOfHistoryID(int64_t id) const {
  for (int i = 0; i < GetCount(); ++i)
    if (GetItem(i)->HistoryID() == id) return i;
  return -1;
}

// Compares the numbers in each item's SMS record, which may have to be loaded for it.
int TSMSRecentItemList::IndexOfPhoneNumbers(const QStringList& numbers) const {
  const QString key = SMSKeyText(numbers);
  for (int i = 0; i < GetCount(); ++i)
    if (GetItem(i)->HistoryRecord().GetPhoneNumbers() == key) return i;
  return -1;
}

// Newest first, by the date of each conversation's SMS; dates of 3, 5 and 5 become 5, 5, 3 with
// the two equal ones in their old order.
void TSMSRecentItemList::SortByLastMsgDate() {
  std::stable_sort(m_items.begin(), m_items.end(), [](const auto& a, const auto& b) {
    return a->HistoryRecord().MsgDate > b->HistoryRecord().MsgDate;
  });
}

int TSMSRecentItemList::GetFilteredCount(const QString& filter) const {
  if (filter.isEmpty()) return GetCount();
  int count = 0;
  for (const auto& item : m_items) count += item->MatchesFilter(filter) ? 1 : 0;
  return count;
}

// Finds the n-th match, counting from 0. If A and C of A, B, C match and n is 1, A lowers n to 0,
// B is skipped and C is returned. Null means fewer matches than asked for.
TSMSRecentItem* TSMSRecentItemList::GetFilteredItem(const QString& filter, int n) const {
  if (n < 0) return nullptr;
  if (filter.isEmpty()) return GetItem(n);
  for (const auto& item : m_items) {
    if (!item->MatchesFilter(filter)) continue;
    if (n-- == 0) return item.get();
  }
  return nullptr;
}

// An item has to be checked and also match the filter, so hidden marks do not count.
int TSMSRecentItemList::GetCheckedCount(const QString& filter) const {
  int count = 0;
  for (const auto& item : m_items) count += item->Checked && item->MatchesFilter(filter) ? 1 : 0;
  return count;
}

int TSMSHistoryItemList::IndexOfHistoryID(int64_t id) const {
  for (int i = 0; i < GetCount(); ++i)
    if (GetItem(i)->HistoryRecord().ID == id) return i;
  return -1;
}

}  // namespace quarv
