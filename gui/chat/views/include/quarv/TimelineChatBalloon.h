#pragma once

// TTimelineChatBalloon: the centred time line the view adds whenever the
// minute of the messages changes: "hh:mm" on the server clock's day,
// "MM-dd hh:mm" in its year, else "yyyy-MM-dd hh:mm".
//
// GUI thread only.

#include <QFont>

#include "quarv/BaseChatBalloon.h"
#include "quarv/QuarvRtti.h"

namespace quarv {

class TTimelineChatBalloon : public TBaseChatBalloon {
 public:
  static constexpr int kHeight = 28;

  TTimelineChatBalloon(TChatRecvBalloonView* view, TDateTime time, const QFont& font);

  int GetHeight() override { return kHeight; }
  void Draw(QPainter& g, const QRect& row) override;
  QString RowText() const override { return TimeText(); }
  // The time as the line shows it now.
  QString TimeText() const;
  TDateTime Time() const { return m_time; }

 private:
  TDateTime m_time;
  QFont m_font;
};

}  // namespace quarv
