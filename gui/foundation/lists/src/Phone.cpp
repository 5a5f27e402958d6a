#include "quarv/Phone.h"

#include "quarv/GuiServices.h"

namespace quarv {

namespace {
constexpr QRgb kGreyText = 0xFF808080;
}  // namespace

QString TPhone::Caption() const {
  return UserName.isEmpty() ? Record.PhoneNumber : UserName + QLatin1Char(' ') + Record.PhoneNumber;
}

void TPhone::Draw(QPainter& g, TPhoneDrawOptions& options, const QRect& rect, int left, bool hot) const {
  if (const auto& paint = GuiServices().PaintPhone) {
    paint(g, *this, options, rect, left, hot);
    return;
  }
  g.setPen(QColor::fromRgba(kGreyText));
  g.setFont(options.Font().GetGPFont());
  g.drawText(QRect(left, rect.y(), rect.right() - left, rect.height()), Qt::AlignVCenter, Caption());
}

}  // namespace quarv
