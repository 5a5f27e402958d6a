/*
 * Adds a raw byte payload to a message, copied in by SetData and carried along by Assign.
 */
#include "quarv/BaseStreamQMsg.h"

namespace quarv {

QUARV_QMSG_INFO(TBaseStreamQMsg, TQMsg)
QUARV_QMSG_END(TBaseStreamQMsg)

void TBaseStreamQMsg::SetData(const void* data, qsizetype length) {
  // Clearing first means null data or a non-positive length leaves an empty payload, not the old
  // one.
  m_data.clear();
  if (data != nullptr && length > 0) m_data = QByteArray(static_cast<const char*>(data), length);
}

void TBaseStreamQMsg::Assign(const TRttiObject* source) {
  TQMsg::Assign(source);
  if (const auto* from = dynamic_cast<const TBaseStreamQMsg*>(source); from != nullptr && from != this)
    m_data = from->m_data;
}

}  // namespace quarv
