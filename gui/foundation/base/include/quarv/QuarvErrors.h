#pragma once

// Exceptions of the GUI foundation. Programming faults (a nil argument, an
// unimplemented operation, an unknown property kind) raise EAssertionFailed;
// bad input raises one of the typed errors and never an assertion.

#include <QByteArray>
#include <QString>
#include <exception>

namespace quarv {

class EQuarvError : public std::exception {
 public:
  explicit EQuarvError(const QString& message) : m_message(message), m_utf8(message.toUtf8()) {}
  const QString& Message() const { return m_message; }
  const char* what() const noexcept override { return m_utf8.constData(); }

 private:
  QString m_message;
  QByteArray m_utf8;
};

// Our own mistake: the GUI's assertion error.
class EAssertionFailed : public EQuarvError {
 public:
  using EQuarvError::EQuarvError;
};

// A value that cannot be converted or assigned.
class EConvertError : public EQuarvError {
 public:
  using EQuarvError::EQuarvError;
};

// A file that cannot be opened for reading.
class EFOpenError : public EQuarvError {
 public:
  using EQuarvError::EQuarvError;
};

// A file that cannot be created or written.
class EFCreateError : public EQuarvError {
 public:
  using EQuarvError::EQuarvError;
};

// Corrupt compressed data.
class EZlibError : public EQuarvError {
 public:
  using EQuarvError::EQuarvError;
};

// Raises EAssertionFailed with the message when the condition does not hold.
inline void QuarvAssert(bool condition, const QString& message) {
  if (!condition) throw EAssertionFailed(message);
}

}  // namespace quarv
