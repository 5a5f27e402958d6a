/*
 * Binds an options page to one user: SetUser stores the pointer first, because the page's
 * LoadOptions reads it through User().
 */
#include "quarv/BaseUserInfoFram.h"

#include "quarv/User.h"

namespace quarv {

TBaseUserInfoFrame::TBaseUserInfoFrame(QWidget* owner) : TBaseOptionsFrame(owner) {}

TBaseUserInfoFrame::~TBaseUserInfoFrame() = default;

void TBaseUserInfoFrame::SetUser(TUser* user) {
  m_user = user;
  LoadOptions();
}

bool TBaseUserInfoFrame::IsMine() const { return m_user != nullptr && m_user->IsMe(); }

}  // namespace quarv
