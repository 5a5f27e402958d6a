#include "quarv/NavBtn.h"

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

}  // namespace quarv
