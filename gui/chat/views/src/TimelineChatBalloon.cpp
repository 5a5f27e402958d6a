/*
 * Paints a time as one centred grey line, in a form that grows longer the further it lies from the
 * server's present day.
 */
#include "quarv/TimelineChatBalloon.h"

#include <QPainter>

#include "quarv/QuarvSysfn.h"
#include "quarv/WindowContext.h"

namespace quarv {

TTimelineChatBalloon::TTimelineChatBalloon(TChatRecvBalloonView* view, TDateTime time, const QFont& font)
    : TBaseChatBalloon(view, kSideLeft), m_time(time), m_font(font) {}

// Judged against the server's clock on each paint: 09:05 turns into 03-14 09:05 after midnight and
// gains its year once the server's year differs.
QString TTimelineChatBalloon::TimeText() const {
  const QDateTime time = DateTimeToQDateTime(m_time);
  const QDate today = DateTimeToQDateTime(WindowCtx().ServerNow()).date();
  if (time.date() == today) return time.toString(QStringLiteral("hh:mm"));
  if (time.date().year() == today.year()) return time.toString(QStringLiteral("MM-dd hh:mm"));
  return time.toString(QStringLiteral("yyyy-MM-dd hh:mm"));
}

void TTimelineChatBalloon::Draw(QPainter& g, const QRect& row) {
  g.setFont(m_font);
  g.setPen(QColor(0x80, 0x80, 0x80));
  g.drawText(row, Qt::AlignCenter | Qt::TextSingleLine, TimeText());
}

}  // namespace quarv
