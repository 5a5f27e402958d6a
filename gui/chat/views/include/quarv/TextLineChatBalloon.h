#pragma once

// TTextLineChatBalloon: a centred grey notice line (a box at least 150
// pixels wide around its text).
//
// GUI thread only.

#include <QFont>

#include "quarv/BaseChatBalloon.h"

namespace quarv {

class TTextLineChatBalloon : public TBaseChatBalloon {
 public:
  static constexpr int kHeight = 24;
  static constexpr int kMinBoxWidth = 150;

  TTextLineChatBalloon(TChatRecvBalloonView* view, const QString& text, const QFont& font);

  int GetHeight() override { return kHeight; }
  void Draw(QPainter& g, const QRect& row) override;
  QString RowText() const override { return m_text; }
  // Where the box of the row lies.
  QRectF BoxRect(const QRect& row) const;

 private:
  QString m_text;
  QFont m_font;
};

}  // namespace quarv
