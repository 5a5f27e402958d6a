/*
 * Lets a stream message carry an object list that it may or may not own, with SetAttachObject as
 * the one place that frees it.
 */
#include "quarv/BaseAttachObjectStreamQMsg.h"

namespace quarv {

QUARV_QMSG_INFO(TBaseAttachObjectStreamQMsg, TBaseStreamQMsg)
QUARV_QMSG_END(TBaseAttachObjectStreamQMsg)

TBaseAttachObjectStreamQMsg::~TBaseAttachObjectStreamQMsg() { SetAttachObject(nullptr, false); }

// Passing the object already attached changes only the ownership flag; deleting it first would
// leave a dangling pointer.
void TBaseAttachObjectStreamQMsg::SetAttachObject(TQuarvObjectList* object, bool owns) {
  if (object == m_attachObject) {
    m_ownsAttachObject = owns;
    return;
  }
  if (m_ownsAttachObject) delete m_attachObject;
  m_attachObject = object;
  // With no object there is nothing to own, so the flag stays false.
  m_ownsAttachObject = owns && object != nullptr;
}

}  // namespace quarv
