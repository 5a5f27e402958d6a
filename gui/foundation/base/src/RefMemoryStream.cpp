/*
 * Serves bytes held elsewhere as a read-only QIODevice: readData copies from the borrowed pointer
 * at the device's current position, so the memory must outlive the stream.
 */
#include "quarv/RefMemoryStream.h"

#include <cstring>

#include "quarv/QuarvErrors.h"

namespace quarv {

TRefMemoryStream::TRefMemoryStream(const void* data, qint64 size, QObject* parent)
    : QIODevice(parent), m_data(static_cast<const char*>(data)), m_size(data ? size : 0) {
  open(QIODevice::ReadOnly | QIODevice::Unbuffered);
}

void TRefMemoryStream::SetSize(qint64 size) {
  QuarvAssert(size == m_size, QStringLiteral("TRefMemoryStream: the size of borrowed memory cannot change"));
}

qint64 TRefMemoryStream::readData(char* data, qint64 maxSize) {
  const qint64 pos = this->pos();
  // With 10 bytes, position 8 and maxSize 4, two bytes are copied.
  const qint64 n = qMin(maxSize, m_size - pos);
  if (n <= 0) return 0;
  std::memcpy(data, m_data + pos, static_cast<size_t>(n));
  return n;
}

qint64 TRefMemoryStream::writeData(const char*, qint64) { return -1; }

}  // namespace quarv
