#pragma once

// One call of the call history: its record and the name of the party, with
// the list of them. The row is painted by the data model's phone painter in
// the services object (without one the number is written). Storing the
// record and the phone-friend requests go through the services object too
// (the user database and the user sender); without them nothing happens.
//
// GUI thread only.

#include <QPainter>
#include <QRect>
#include <QString>
#include <cstdint>
#include <memory>

#include "quarv/DrawObject.h"
#include "quarv/PhoneDrawOptions.h"
#include "quarv/QuarvPersistent.h"
#include "quarv/SipHistoryRecord.h"

namespace quarv {

class TPhone : public TQuarvPersistent, public TDrawObject {
  QUARV_RTTI_CLASS()

 public:
  TPhone();
  ~TPhone() override;

  // Owned, created with the row.
  TSipHistoryRecord& HistoryRecord() const { return *m_historyRecord; }
  // The name shown for the number; may be empty.
  QString UserName;

  // Stores the record in the call history (updates the row of its id and
  // direction, else inserts one and takes its id).
  void SaveHistory();
  // Deletes the call history's row of the record's id.
  void DeleteHistory();
  // Ask the server to create or change a phone friend.
  static void CreatePhoneFriend(const QString& xml);
  static void UpdatePhoneFriend(int64_t userId, const QString& xml);

  void Draw(QPainter& g, TPhoneDrawOptions& options, const QRect& rect, int left, bool hot) const;
  // The party's name and number, as the row shows them without a painter.
  QString Caption() const;

 private:
  std::unique_ptr<TSipHistoryRecord> m_historyRecord;
};

class TPhoneList : public TQuarvObjectList {
  QUARV_RTTI_CLASS()

 public:
  std::unique_ptr<TQuarvBase> CreateItem(const QString& nodeName) const override;
  TPhone* GetItem(int index) const { return static_cast<TPhone*>(TQuarvObjectList::GetItem(index)); }
  // The first row whose record has the id; -1 when none.
  int IndexOfHistoryID(int64_t id) const;
};

}  // namespace quarv
