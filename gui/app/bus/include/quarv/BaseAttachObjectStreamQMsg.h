#pragma once

// A stream message that can carry the list parsed from its payload, so that
// the payload is parsed once per delivery however many subscribers need it.
// The first subscriber that needs the parsed form looks at AttachObject;
// when there is none, it parses the payload into a new list and attaches it
// with ownership; later subscribers of the same delivery use that list.

#include "quarv/BaseStreamQMsg.h"

namespace quarv {

class TBaseAttachObjectStreamQMsg : public TBaseStreamQMsg {
  QUARV_QMSG_CLASS(TBaseAttachObjectStreamQMsg)

 public:
  TBaseAttachObjectStreamQMsg() = default;
  ~TBaseAttachObjectStreamQMsg() override;
  TBaseAttachObjectStreamQMsg(const TBaseAttachObjectStreamQMsg&) = delete;
  TBaseAttachObjectStreamQMsg& operator=(const TBaseAttachObjectStreamQMsg&) = delete;

  TQuarvObjectList* AttachObject() const { return m_attachObject; }
  bool OwnsAttachObject() const { return m_ownsAttachObject; }
  // Frees the list attached before when the message owns it, then attaches
  // this one (null for none).
  void SetAttachObject(TQuarvObjectList* object, bool owns);

 private:
  TQuarvObjectList* m_attachObject = nullptr;
  bool m_ownsAttachObject = false;
};

}  // namespace quarv
