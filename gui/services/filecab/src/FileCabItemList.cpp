/*
 * Searches, checks, extracts and sorts the mixed files and folders of one cabinet folder. The
 * entries share one base type, so each lookup by ID tests IsFolder before it casts to the file or
 * folder type. The Index functions return -1 on a miss and the Find functions turn that into null.
 * Sort and CompareFileCabItems share CompareWith, so a single comparison and a whole sort follow
 * the same order.
 */
#include "quarv/FileCabItemList.h"

#include <QCollator>
#include <QLocale>

#include "quarv/AllDataList.h"
#include "quarv/FileCabFile.h"
#include "quarv/FileCabFolder.h"
#include "quarv/ModelContext.h"
#include "quarv/ModelStore.h"
#include "quarv/User.h"

namespace quarv {

const TClassInfo& TFileCabItemList::StaticClassInfo() {
  static const TClassInfo info = TClassInfoBuilder<TFileCabItemList>(QStringLiteral("TFileCabItemList"),
                                                                     &TQuarvObjectList::StaticClassInfo())
                                     .Build();
  return info;
}

// Where assertions are compiled out, a call yields null instead of stopping.
std::unique_ptr<TQuarvBase> TFileCabItemList::CreateItem(const QString&) const {
  Q_ASSERT_X(false, "TFileCabItemList", "a cabinet folder's entries are never loaded from XML");
  return nullptr;
}

// Compares pointers, so null, or an entry from elsewhere, clears every check.
void TFileCabItemList::CheckOnly(const TFileCabItem* item) {
  for (int i = 0; i < GetCount(); ++i) GetItem(i)->Checked = GetItem(i) == item;
}

int TFileCabItemList::CheckedCount() const {
  int count = 0;
  for (int i = 0; i < GetCount(); ++i) count += GetItem(i)->Checked ? 1 : 0;
  return count;
}

void TFileCabItemList::GetCheckedItems(TFileCabItemList& target) const {
  target.Clear();
  // The target only borrows the entries, as two lists must not own the same objects; it must not
  // be used after they are gone.
  target.SetOwnsObjects(false);
  for (int i = 0; i < GetCount(); ++i)
    if (GetItem(i)->Checked) target.Add(GetItem(i));
}

int TFileCabItemList::IndexOfFile(const QString& fileId) const {
  for (int i = 0; i < GetCount(); ++i)
    if (!GetItem(i)->IsFolder() && static_cast<const TFileCabFile*>(GetItem(i))->FileID == fileId) return i;
  return -1;
}

TFileCabFile* TFileCabItemList::FindFile(const QString& fileId) const {
  const int index = IndexOfFile(fileId);
  return index < 0 ? nullptr : static_cast<TFileCabFile*>(GetItem(index));
}

// Takes an entry out without destroying it and hands ownership to the caller. Null means that the
// item was not found, or that the list did not own it; in the second case it is still removed.
std::unique_ptr<TFileCabItem> TFileCabItemList::Extract(TFileCabItem* item) {
  const int index = IndexOf(item);
  if (index < 0) return nullptr;
  const bool owns = OwnsObjects();
  // Ownership is off during Delete so that only the pointer goes, and is put back afterwards.
  SetOwnsObjects(false);
  Delete(index);
  SetOwnsObjects(owns);
  return std::unique_ptr<TFileCabItem>(owns ? item : nullptr);
}

int TFileCabItemList::IndexOfFolder(int64_t folderId) const {
  for (int i = 0; i < GetCount(); ++i)
    if (GetItem(i)->IsFolder() && static_cast<const TFileCabFolder*>(GetItem(i))->FolderID == folderId)
      return i;
  return -1;
}

TFileCabFolder* TFileCabItemList::FindFolder(int64_t folderId) const {
  const int index = IndexOfFolder(folderId);
  return index < 0 ? nullptr : static_cast<TFileCabFolder*>(GetItem(index));
}

int TFileCabItemList::IndexOfFolderByName(const QString& name) const {
  for (int i = 0; i < GetCount(); ++i)
    if (GetItem(i)->IsFolder() && GetItem(i)->Name.compare(name, Qt::CaseInsensitive) == 0) return i;
  return -1;
}

namespace {

// Compares rather than subtracts, as a 64-bit difference could overflow or be cut down to int.
int Sign(int64_t a, int64_t b) { return a < b ? -1 : a > b ? 1 : 0; }

// Two times closer than one millisecond are the same.
int CompareTimes(TDateTime a, TDateTime b) {
  // TDateTime counts in days, and a day has 24 * 60 * 60 * 1000 = 86400000 milliseconds.
  constexpr double kOneMillisecond = 1.0 / 86400000.0;
  return std::abs(a - b) < kOneMillisecond ? 0 : a < b ? -1 : 1;
}

// A server's entry may name no user (id 0 or below): it sorts with an empty
// name rather than making a user the registry cannot ask for.
QString DisplayName(int64_t userId) {
  TAllUserList& users = ModelCtx().Store().AllUsers();
  TUser* user = userId > 0 ? users.GetOrCreateUser(userId) : users.FindUser(userId);
  return user != nullptr ? user->GetDisplayName() : QString();
}

int CompareWith(const QCollator& collator, const TFileCabItem& a, const TFileCabItem& b,
                TFileCabSortKey key) {
  // Folders come before files whatever the key. The callers negate the result for a descending
  // order, which puts folders last.
  if (a.IsFolder() != b.IsFolder()) return a.IsFolder() ? -1 : 1;
  switch (key) {
    case TFileCabSortKey::fskUser:
      return collator.compare(DisplayName(a.UserID), DisplayName(b.UserID));
    case TFileCabSortKey::fskTime:
      return CompareTimes(a.DateTime, b.DateTime);
    case TFileCabSortKey::fskSize:
      if (!a.IsFolder())
        return Sign(static_cast<const TFileCabFile&>(a).Size, static_cast<const TFileCabFile&>(b).Size);
      // Folders have no size to compare, so two of them are ordered by name below.
      break;
    case TFileCabSortKey::fskName:
      break;
  }
  return collator.compare(a.Name, b.Name);
}

QCollator UserCollator() {
  QCollator collator{QLocale()};
  collator.setCaseSensitivity(Qt::CaseSensitive);
  return collator;
}

}  // namespace

int CompareFileCabItems(const TFileCabItem& a, const TFileCabItem& b, TFileCabSortKey key, bool descending) {
  const int result = CompareWith(UserCollator(), a, b, key);
  return descending ? -result : result;
}

void TFileCabItemList::Sort(TFileCabSortKey key, bool descending) {
  // One collator for the whole sort: making one per comparison is slow.
  const QCollator collator = UserCollator();
  TQuarvObjectList::Sort([&](const TQuarvBase* x, const TQuarvBase* y) {
    const int result = CompareWith(collator, *static_cast<const TFileCabItem*>(x),
                                   *static_cast<const TFileCabItem*>(y), key);
    return descending ? -result : result;
  });
}

}  // namespace quarv
