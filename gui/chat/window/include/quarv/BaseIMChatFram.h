#pragma once

// The base of every side frame of the chat window: it keeps the object the
// frame was made for (a user, crowd, discussion or public group; not owned)
// and answers the window's questions: may it close now (IsBusy), close it
// (CloseFrame, which may ask and refuse), and how wide it wants the side
// panel (GetPreferredWidth). The window never frees a frame whose
// CloseFrame answered false.
//
// GUI thread only.

#include <cstdint>
#include <functional>

#include "quarv/BaseFram.h"
#include "quarv/QuarvRtti.h"

namespace quarv {

class TQuarvPersistent;

// Why a session of a frame ended; the end handlers write their text from it.
QUARV_ENUM(TIMChatCloseReason, csrSelfCancel, csrSelfClose, csrSelfRefuse, csrRemoteRefuse, csrRemoteClose,
           csrConflict, csrMeDisconnect, csrOther)

class TBaseIMChatFrame;
using TIMChatCloseEvent = std::function<void(TBaseIMChatFrame* sender, TIMChatCloseReason reason)>;

class TBaseIMChatFrame : public TBaseFrame {
  Q_OBJECT

 public:
  static constexpr int kDefaultPreferredWidth = 143;

  // A widget owner takes the frame over its whole client area.
  TBaseIMChatFrame(QWidget* owner, TQuarvPersistent* chatObject);
  ~TBaseIMChatFrame() override;

  TQuarvPersistent* ChatObject() const { return m_chatObject; }

  // A busy frame cannot be closed.
  virtual bool IsBusy() const { return false; }
  // silent: no question; byUser: the user closes the window or the tab
  // (false when the peer went away). False keeps the frame.
  virtual bool CloseFrame(bool silent, bool byUser, TIMChatCloseReason reason);
  virtual int GetPreferredWidth() const { return kDefaultPreferredWidth; }
  // The peer of a one-to-one chat went offline: a session frame ends its
  // session without asking (CloseFrame(true, false, csrRemoteClose)), the
  // file frame cancels its online files and keeps the offline ones. The
  // frames without a session keep going.
  virtual void PeerWentOffline() {}

 private:
  TQuarvPersistent* m_chatObject;
};

}  // namespace quarv
