#pragma once

// A read-only stream over memory that the caller owns and keeps alive while
// the stream exists. Nothing is copied; freeing the stream leaves the memory
// alone. Used for the UTF-8 XML that arrives with API events.

#include <QIODevice>

namespace quarv {

class TRefMemoryStream : public QIODevice {
 public:
  TRefMemoryStream(const void* data, qint64 size, QObject* parent = nullptr);

  const char* Memory() const { return m_data; }
  qint64 size() const override { return m_size; }
  bool isSequential() const override { return false; }
  // The size never changes: setting it is our own mistake.
  void SetSize(qint64 size);

 protected:
  qint64 readData(char* data, qint64 maxSize) override;
  // Writing is refused: the memory belongs to the caller.
  qint64 writeData(const char* data, qint64 maxSize) override;

 private:
  const char* m_data;
  qint64 m_size;
};

}  // namespace quarv
