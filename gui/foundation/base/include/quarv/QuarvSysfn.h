#pragma once

// Compression, enumeration names, debugger detection and local/UTC time.
// Stateless; any thread.

#include <QByteArray>
#include <QDateTime>
#include <QStringList>
#include <cstdint>

#include "quarv/QuarvRtti.h"

class QIODevice;

namespace quarv {

// TDateTime (days since 30 December 1899, time as the fraction) and back,
// read as local time.
QDateTime DateTimeToQDateTime(TDateTime value);
TDateTime QDateTimeToDateTime(const QDateTime& value);

class TQuarvSysfn {
 public:
  // Empties the target and writes the whole source, from its start, as one
  // zlib stream (RFC 1950) at level 9; an empty source gives an empty target.
  static void CompressStream(QIODevice* source, QIODevice* target);
  // The inverse. Corrupt or cut-off data raise EZlibError and leave the
  // target empty.
  static void DecompressStream(QIODevice* source, QIODevice* target);
  static QByteArray CompressBytes(const QByteArray& data);
  static QByteArray DecompressBytes(const QByteArray& data);

  // True when a tracer (a debugger) is attached to the process.
  static bool InDebugger();

  static QString GetEnumText(const TEnumInfo& type, int value) { return type.Name(value); }
  static void GetEnumNames(const TEnumInfo& type, QStringList& list);

  // Local date-time to Unix seconds and back, with the zone rules in force
  // at the converted date (not the offset of the moment of the call).
  static int64_t LocalToUtcUnix(TDateTime local);
  static TDateTime UtcUnixToLocal(int64_t seconds);
  static bool IsSameMinute(TDateTime a, TDateTime b);
  static bool IsSameYear(TDateTime a, TDateTime b);
};

}  // namespace quarv
