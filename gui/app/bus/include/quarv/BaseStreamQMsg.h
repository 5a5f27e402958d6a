#pragma once

// A message with a byte payload it owns: the API bindings put the UTF-8 XML
// of an event into it, without its terminating zero, or a chat text block
// with whatever zero bytes it holds.

#include <QByteArray>

#include "quarv/QMsg.h"

namespace quarv {

class TBaseStreamQMsg : public TQMsg {
  QUARV_QMSG_CLASS(TBaseStreamQMsg)

 public:
  qsizetype GetDataSize() const { return m_data.size(); }
  const char* GetData() const { return m_data.constData(); }
  const QByteArray& Data() const { return m_data; }
  // Clears the payload, then copies length bytes when data is not null and
  // the length is above 0.
  void SetData(const void* data, qsizetype length);

  // The fields and, from a stream message, the payload.
  void Assign(const TRttiObject* source) override;

 private:
  QByteArray m_data;
};

}  // namespace quarv
