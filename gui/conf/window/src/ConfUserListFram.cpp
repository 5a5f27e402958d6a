/*
 * Gives the member list's frame its object name; the rest comes from TBaseConfMainFrame.
 */
#include "quarv/ConfUserListFram.h"

namespace quarv {

TConfUserListFrame::TConfUserListFrame(QWidget* owner) : TBaseConfMainFrame(owner) {
  setObjectName(QStringLiteral("ConfUserListFrame"));
}

TConfUserListFrame::~TConfUserListFrame() = default;

}  // namespace quarv
