/*
 * Gives an information page its crowd, setting the role flags before LoadOptions, which may read
 * them.
 */
#include "quarv/BaseCrowdInfoFram.h"

#include "quarv/Crowd.h"
#include "quarv/WindowContext.h"

namespace quarv {

void TBaseCrowdInfoFrame::SetCrowd(TCrowd* crowd) {
  m_crowd = crowd;
  m_myCrowd = crowd != nullptr && crowd->IsMyCrowd();
  m_creator = crowd != nullptr && crowd->CreateUserID == WindowCtx().MyUserID();
  LoadOptions();
}

}  // namespace quarv
