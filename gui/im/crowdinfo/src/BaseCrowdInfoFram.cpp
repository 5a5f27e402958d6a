#include "quarv/BaseCrowdInfoFram.h"

#include "quarv/Crowd.h"
#include "quarv/PalvoApp.h"

namespace quarv {

void TBaseCrowdInfoFrame::SetCrowd(TCrowd* crowd) {
  m_crowd = crowd;
  m_myCrowd = crowd != nullptr && crowd->IsMyCrowd();
  m_creator = crowd != nullptr && crowd->CreateUserID == PalvoApp().MyUserID();
  LoadOptions();
}

}  // namespace quarv
