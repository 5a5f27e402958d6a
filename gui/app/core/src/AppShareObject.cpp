/*
 * Keeps whether the user is sharing, the id of the shared device and whether control of it is
 * granted, and decides from these whether incoming control data is accepted. Each way of losing
 * the grant passes through EndControl, which tells the replay once per grant. Only the local
 * whiteboard id is guarded by a mutex.
 */
#include "quarv/AppShareObject.h"

#include "quarv/CmdSenderContext.h"
#include "quarv/GuiServices.h"
#include "quarv/IAppShareReplay.h"
#include "quarv/UIQMsgs.h"

namespace quarv {

void TAppShareObject::SetSharing(bool value) {
  // Stands before the equality test so that a repeated false still withdraws a grant in force.
  if (!value) EndControl();
  if (value == m_sharing) return;
  m_sharing = value;
  TUIConfDataShareChangedMsg msg;
  m_app.SendMsg(msg);
}

void TAppShareObject::SetDeviceID(const QString& id) {
  // A grant holds for one device: going from A to B ends it, setting A again keeps it.
  if (id != m_deviceID) EndControl();
  m_deviceID = id;
}

void TAppShareObject::SetControlGranted(bool value) {
  if (!value) {
    EndControl();
    return;
  }
  m_controlGranted = true;
}

void TAppShareObject::EndControl() {
  if (!m_controlGranted) return;
  // Cleared before the replay is told, so a nested call of EndControl returns at once.
  m_controlGranted = false;
  if (auto* replay = GuiServices().Get<IAppShareReplay>()) replay->ControlEnded();
}

bool TAppShareObject::AcceptsControlData(const QString& deviceId) const {
  // The empty test keeps an empty incoming id from matching while no device is set.
  return m_controlGranted && !m_deviceID.isEmpty() && deviceId == m_deviceID;
}

QString TAppShareObject::LocalDocShareWBoardID() const {
  const std::lock_guard<std::mutex> lock(m_localDocShareLock);
  return m_localDocShareWBoardID;
}

void TAppShareObject::SetLocalDocShareWBoardID(const QString& id) {
  const std::lock_guard<std::mutex> lock(m_localDocShareLock);
  m_localDocShareWBoardID = id;
}

}  // namespace quarv
