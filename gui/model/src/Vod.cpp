/*
 * Describes recorded videos and keeps them in a list searchable by ID. An entry is filled from a
 * received payload, and the list creates its own entries when generic code asks for one.
 */
#include "quarv/Vod.h"

#include "quarv/FadexFile.h"

namespace quarv {

const TClassInfo& TVod::StaticClassInfo() {
  static const TClassInfo info =
      TClassInfoBuilder<TVod>(QStringLiteral("TVod"), &TQuarvPersistent::StaticClassInfo())
          .Field(QStringLiteral("SnapshotURL"), &TVod::SnapshotURL)
          .Field(QStringLiteral("UserID"), &TVod::UserID)
          .Field(QStringLiteral("VodID"), &TVod::VodID)
          .Field(QStringLiteral("VodName"), &TVod::VodName)
          .Field(QStringLiteral("VodTime"), &TVod::VodTime)
          .Field(QStringLiteral("VodURL"), &TVod::VodURL)
          .Build();
  return info;
}

// Overwrites each registered field, so nothing from an earlier use of the object remains.
void TVod::AssignFromFadexVod(const TFadexVod& p) {
  UserID = p.userid;
  VodID = p.id;
  VodName = p.name;
  VodURL = p.url;
  VodTime = p.time;
  SnapshotURL = p.snapshoturl;
}

const TClassInfo& TVodList::StaticClassInfo() {
  static const TClassInfo info =
      TClassInfoBuilder<TVodList>(QStringLiteral("TVodList"), &TQuarvObjectList::StaticClassInfo()).Build();
  return info;
}

std::unique_ptr<TQuarvBase> TVodList::CreateItem(const QString&) const { return New<TVod>(); }

// IDs are strings compared exactly, including case. The first match wins, and -1 means none.
int TVodList::IndexOfVodID(const QString& vodId) const {
  for (int i = 0; i < GetCount(); ++i)
    if (GetItem(i)->VodID == vodId) return i;
  return -1;
}

// The pointer belongs to the list's entry; null means the ID is not present.
TVod* TVodList::FindByVodID(const QString& vodId) const {
  const int i = IndexOfVodID(vodId);
  return i < 0 ? nullptr : GetItem(i);
}

}  // namespace quarv
