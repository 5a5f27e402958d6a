#pragma once

// The state of the user's own application sharing, owned by the
// application object and written by the sharing views and dialogs.
//
// Remote control: input from a peer is replayed only for the device this
// user shares and only while control is granted. The sharing views grant
// it when the user accepts a control request or gives the conference's
// remote-control permission; a release, a refusal, a new device and the end
// of the share take it back.
//
// GUI thread only, but for the local document share's id.

#include <QIcon>
#include <QString>
#include <cstdint>
#include <mutex>

namespace quarv {

class CmdSenderContext;

class TAppShareObject {
 public:
  explicit TAppShareObject(CmdSenderContext& app) : m_app(app) {}
  TAppShareObject(const TAppShareObject&) = delete;
  TAppShareObject& operator=(const TAppShareObject&) = delete;

  // The user shares an application or the screen; a change sends
  // TUIConfDataShareChangedMsg, and the end of the share takes control back.
  bool Sharing() const { return m_sharing; }
  void SetSharing(bool value);

  // The application-sharing device of the running share; setting another
  // one takes control back.
  const QString& DeviceID() const { return m_deviceID; }
  void SetDeviceID(const QString& id);

  // A peer may control the shared application now.
  bool ControlGranted() const { return m_controlGranted; }
  void SetControlGranted(bool value);
  // Whether remote-control input for the device may be replayed: it is the
  // device shared now, and control is granted.
  bool AcceptsControlData(const QString& deviceId) const;

  // The shared application's icon and its image index in the chooser's
  // list (0: the icon is used), its process (0 for the whole screen), main
  // window, name as chosen, the screen shared, and the share's host user.
  QIcon AppIcon;
  int ImageIndex = 0;
  uint32_t ProcessID = 0;
  uintptr_t AppWindow = 0;
  QString AppName;
  int ScreenIndex = 0;
  int64_t HostUserID = 0;
  // The whiteboard of a document shared locally, without the server: the
  // whiteboard sender answers its operations inside the GUI. Empty when
  // none. Any thread: the sender reads it on the canvases' stroke workers.
  QString LocalDocShareWBoardID() const;
  void SetLocalDocShareWBoardID(const QString& id);

 private:
  // Takes control back; the replay lets go of what it holds.
  void EndControl();

  CmdSenderContext& m_app;
  bool m_sharing = false;
  QString m_deviceID;
  bool m_controlGranted = false;
  mutable std::mutex m_localDocShareLock;
  QString m_localDocShareWBoardID;
};

}  // namespace quarv
