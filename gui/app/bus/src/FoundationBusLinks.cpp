/*
 * Connects bus messages to forms and frames that do not subscribe themselves. The constructor
 * subscribes one handler for each of five message classes, and each handler forwards to static
 * form functions or to the user selection frames open at that moment. In the other direction,
 * WatchSkinObject turns a skin's signal into a bus message. The bus is held by reference and must
 * outlive this object.
 */
#include "quarv/FoundationBusLinks.h"

#include <QApplication>
#include <QPointer>
#include <QWidget>

#include "quarv/AddUsersFrm.h"
#include "quarv/GroupMsgs.h"
#include "quarv/InputQueryFrm.h"
#include "quarv/SelUsersFram.h"
#include "quarv/SkinObject.h"
#include "quarv/UIQMsgs.h"
#include "quarv/UIType.h"

namespace quarv {

namespace {

// Every user selection frame of the open windows.
QList<QPointer<TSelUsersFrame>> OpenSelUsersFrames() {
  // Guarded pointers, because a call on one frame may destroy another that is still waiting in the
  // list.
  QList<QPointer<TSelUsersFrame>> frames;
  for (QWidget* window : QApplication::topLevelWidgets()) {
    // findChildren does not return the window itself, so a frame that is its own top-level window
    // is tested separately.
    if (auto* frame = qobject_cast<TSelUsersFrame*>(window)) frames.append(frame);
    for (TSelUsersFrame* frame : window->findChildren<TSelUsersFrame*>()) frames.append(frame);
  }
  return frames;
}

// The picker's kind of the groups of a group type; false for the types it
// does not show.
bool SelGroupKindOf(int groupType, TSelGroup::TKind& kind) {
  // On false, kind is left untouched; the callers then return without using it.
  switch (groupType) {
    case gtPubGroup:
      kind = TSelGroup::gkPubGroup;
      return true;
    case gtFriendGroup:
      kind = TSelGroup::gkFriendGroup;
      return true;
    default:
      return false;
  }
}

}  // namespace

// No unsubscribing is needed: the bus drops all handlers of an owner when that owner is destroyed.
TFoundationBusLinks::TFoundationBusLinks(TQMsgMonitor& bus, QObject* parent) : QObject(parent), m_bus(bus) {
  m_bus.AddListener(this, &TFoundationBusLinks::OwnerComponentDestroying);
  m_bus.AddListener(this, &TFoundationBusLinks::ConfMainFormDestroyed);
  m_bus.AddListener(this, &TFoundationBusLinks::GroupUserDeleted);
  m_bus.AddListener(this, &TFoundationBusLinks::GroupDestroyed);
  m_bus.AddListener(this, &TFoundationBusLinks::UserBaseInfoChanged);
}

void TFoundationBusLinks::WatchSkinObject(TSkinObject* skin) {
  // The message can live on the stack because Send delivers it before returning. Each call adds a
  // connection, so watching the same skin twice would send the message twice.
  connect(skin, &TSkinObject::SkinChanged, this, [this] {
    TUISkinChangedMsg msg;
    m_bus.Send(msg);
  });
}

void TFoundationBusLinks::OwnerComponentDestroying(TUIOwnerComponentDestroyingMsg& msg) {
  QObject* owner = msg.OwnerComponent.data();
  // The forms look for their owner by its pointer, so a null one has nothing to match.
  if (owner == nullptr) return;
  TInputQueryForm::OwnerComponentDestroying(owner);
  TAddUsersForm::OwnerComponentDestroying(owner);
}

void TFoundationBusLinks::ConfMainFormDestroyed(TUIConfMainFormDestroyedMsg&) {
  TAddUsersForm::ConfMainFormDestroyed();
}

void TFoundationBusLinks::GroupUserDeleted(TGroupUserDeletedMsg& msg) {
  TSelGroup::TKind kind = TSelGroup::gkPubGroup;
  // Group types the picker does not show end here, before the windows are searched.
  if (!SelGroupKindOf(msg.GroupType, kind)) return;
  for (const QPointer<TSelUsersFrame>& frame : OpenSelUsersFrames())
    if (frame) frame->GroupUserDeleted(kind, msg.GroupID, msg.UserID);
}

void TFoundationBusLinks::GroupDestroyed(TGroupDestroyedMsg& msg) {
  TSelGroup::TKind kind = TSelGroup::gkPubGroup;
  if (!SelGroupKindOf(msg.GroupType, kind)) return;
  for (const QPointer<TSelUsersFrame>& frame : OpenSelUsersFrames())
    if (frame) frame->GroupDestroyed(kind, msg.GroupID);
}

void TFoundationBusLinks::UserBaseInfoChanged(TUIIMUserBaseInfoChangedMsg&) {
  for (const QPointer<TSelUsersFrame>& frame : OpenSelUsersFrames())
    if (frame) frame->UserBaseInfoChanged();
}

}  // namespace quarv
