#pragma once

// Where the foundation meets the bus. The foundation cannot link the bus, so
// its classes expose plain handlers and signals, and this object ties them to
// the bus's messages:
//   - the skin object's SkinChanged sends one TUISkinChangedMsg per change;
//   - TUIOwnerComponentDestroyingMsg closes the input boxes and user pickers
//     owned by that component, TUIConfMainFormDestroyedMsg every picker;
//   - TGroupUserDeletedMsg, TGroupDestroyedMsg and
//     TUIIMUserBaseInfoChangedMsg reach every open user selection frame.
// The application object makes one after the bus; its subscriptions end with
// it.
//
// GUI thread only.

#include <QObject>

#include "quarv/QMsgMonitor.h"

namespace quarv {

class TSkinObject;
class TGroupDestroyedMsg;
class TGroupUserDeletedMsg;
class TUIConfMainFormDestroyedMsg;
class TUIIMUserBaseInfoChangedMsg;
class TUIOwnerComponentDestroyingMsg;

class TFoundationBusLinks : public QObject {
  Q_OBJECT

 public:
  explicit TFoundationBusLinks(TQMsgMonitor& bus, QObject* parent = nullptr);

  // Announces the skin object's changes on the bus.
  void WatchSkinObject(TSkinObject* skin);

 private:
  void OwnerComponentDestroying(TUIOwnerComponentDestroyingMsg& msg);
  void ConfMainFormDestroyed(TUIConfMainFormDestroyedMsg& msg);
  void GroupUserDeleted(TGroupUserDeletedMsg& msg);
  void GroupDestroyed(TGroupDestroyedMsg& msg);
  void UserBaseInfoChanged(TUIIMUserBaseInfoChangedMsg& msg);

  TQMsgMonitor& m_bus;
};

}  // namespace quarv
