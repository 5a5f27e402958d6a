/*
 * Represents a phone entry, made of a call history record and an optional user name, and the list
 * of such entries. Saving and deleting history, and creating or updating a phone friend, are
 * passed to GuiServices() callbacks and do nothing when the callback is not set. Draw does the
 * same but has a simple text row to fall back on.
 */
#include "quarv/Phone.h"

#include "quarv/GuiServices.h"

namespace quarv {

namespace {
constexpr QRgb kGreyText = 0xFF808080;
}  // namespace

const TClassInfo& TPhone::StaticClassInfo() {
  static const TClassInfo info =
      TClassInfoBuilder<TPhone>(QStringLiteral("TPhone"), &TQuarvPersistent::StaticClassInfo())
          .Field(QStringLiteral("HistoryRecord"), &TPhone::m_historyRecord)
          .Field(QStringLiteral("UserName"), &TPhone::UserName)
          .Build();
  return info;
}

// The record is created with the phone, so callers can fill HistoryRecord() right after
// construction.
TPhone::TPhone() : m_historyRecord(New<TSipHistoryRecord>()) {}

TPhone::~TPhone() = default;

void TPhone::SaveHistory() {
  if (const auto& save = GuiServices().SaveSipHistory) save(HistoryRecord());
}

void TPhone::DeleteHistory() {
  if (const auto& remove = GuiServices().DeleteSipHistory) remove(HistoryRecord());
}

void TPhone::CreatePhoneFriend(const QString& xml) {
  if (const auto& create = GuiServices().CreatePhoneFriend) create(xml);
}

void TPhone::UpdatePhoneFriend(int64_t userId, const QString& xml) {
  if (const auto& update = GuiServices().UpdatePhoneFriend) update(userId, xml);
}

QString TPhone::Caption() const {
  const QString& number = HistoryRecord().PhoneNumber;
  // Without a user name the number stands alone, with no leading space; otherwise "Ann" and "123"
  // give "Ann 123".
  return UserName.isEmpty() ? number : UserName + QLatin1Char(' ') + number;
}

void TPhone::Draw(QPainter& g, TPhoneDrawOptions& options, const QRect& rect, int left, bool hot) const {
  if (const auto& paint = GuiServices().PaintPhone) {
    paint(g, *this, options, rect, left, hot);
    return;
  }
  g.setPen(QColor::fromRgba(kGreyText));
  g.setFont(options.Font().GetGPFont());
  // left is an absolute x position, so the width is what remains up to the right edge of the row.
  g.drawText(QRect(left, rect.y(), rect.right() - left, rect.height()), Qt::AlignVCenter, Caption());
}

// ---- TPhoneList ----

const TClassInfo& TPhoneList::StaticClassInfo() {
  static const TClassInfo info =
      TClassInfoBuilder<TPhoneList>(QStringLiteral("TPhoneList"), &TQuarvObjectList::StaticClassInfo())
          .Build();
  return info;
}

std::unique_ptr<TQuarvBase> TPhoneList::CreateItem(const QString&) const { return New<TPhone>(); }

// Returns the first match, or -1 if no phone has this history ID.
int TPhoneList::IndexOfHistoryID(int64_t id) const {
  for (int i = 0; i < GetCount(); ++i)
    if (GetItem(i)->HistoryRecord().ID == id) return i;
  return -1;
}

}  // namespace quarv
