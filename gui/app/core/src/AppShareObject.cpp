#include "quarv/AppShareObject.h"

#include "quarv/CmdSenderContext.h"
#include "quarv/UIQMsgs.h"

namespace quarv {

void TAppShareObject::SetSharing(bool value) {
  if (!value) m_controlGranted = false;
  if (value == m_sharing) return;
  m_sharing = value;
  TUIConfDataShareChangedMsg msg;
  m_app.SendMsg(msg);
}

void TAppShareObject::SetDeviceID(const QString& id) {
  if (id != m_deviceID) m_controlGranted = false;
  m_deviceID = id;
}

bool TAppShareObject::AcceptsControlData(const QString& deviceId) const {
  return m_controlGranted && !m_deviceID.isEmpty() && deviceId == m_deviceID;
}

}  // namespace quarv
