/*
 * A checkable button with an icon for the options navigator, drawn through the skin and sized with
 * bold text in mind.
 */
#include "quarv/NavBtn.h"

#include <QFontMetrics>

#include "quarv/SkinHooks.h"

namespace quarv {

TNavBtn::TNavBtn(QWidget* parent) : QPushButton(parent) {
  setCheckable(true);
  setAutoDefault(false);
  setFocusPolicy(Qt::StrongFocus);
  setCursor(Qt::PointingHandCursor);
  setIconSize(QSize(24, 24));
  // The skin's section aligns text and picture to the left.
  skinseam::Attach(this, QStringLiteral("OptionsNavBtn"));
}

QSize TNavBtn::sizeHint() const {
  QSize hint = QPushButton::sizeHint();
  QFont bold = font();
  bold.setBold(true);
  // Text 60 pixels wide, or 66 in bold, widens the hint by 6, so a bold caption still fits.
  const int extra = QFontMetrics(bold).horizontalAdvance(text()) - fontMetrics().horizontalAdvance(text());
  if (extra > 0) hint.rwidth() += extra;
  return hint;
}

}  // namespace quarv
