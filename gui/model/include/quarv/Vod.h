#pragma once

// Recorded conference videos on the server (video on demand).
//
// GUI thread only.

#include "quarv/QuarvPersistent.h"

namespace quarv {

class TFadexVod;

class TVod : public TQuarvPersistent {
  QUARV_RTTI_CLASS()

 public:
  QString SnapshotURL;
  int64_t UserID = 0;
  QString VodID;
  QString VodName;
  int VodTime = 0;
  QString VodURL;

  void AssignFromFadexVod(const TFadexVod& payload);
};

class TVodList : public TQuarvObjectList {
  QUARV_RTTI_CLASS()

 public:
  std::unique_ptr<TQuarvBase> CreateItem(const QString& nodeName) const override;
  TVod* GetItem(int index) const { return static_cast<TVod*>(TQuarvObjectList::GetItem(index)); }
  // Case-sensitive; -1 when none.
  int IndexOfVodID(const QString& vodId) const;
  TVod* FindByVodID(const QString& vodId) const;
};

}  // namespace quarv
