/*
 * Converts dates, packs and unpacks zlib data, and answers a few questions about the process and
 * its enumerations. Dates are day counts from kEpoch with the time of day as the fraction, and the
 * comparisons and Unix conversions go through the two QDateTime converters. The stream functions
 * read the whole source into memory, run the byte functions on it and then replace the target's
 * content.
 */
#include "quarv/QuarvSysfn.h"

#include <zlib.h>

#include <QBuffer>
#include <QFile>
#include <QFileDevice>
#include <cmath>

#include "quarv/QuarvErrors.h"

namespace quarv {

namespace {

const QDate kEpoch(1899, 12, 30);
constexpr qint64 kMsPerDay = 86400000;
// Compressed data are handled in pieces of this size.
constexpr size_t kChunk = 64 * 1024;

// Buffers and files are cut to zero length so that no old bytes remain behind shorter new data;
// other devices are only rewound.
void EmptyTarget(QIODevice* target) {
  if (auto* buffer = qobject_cast<QBuffer*>(target)) {
    buffer->buffer().clear();
    buffer->seek(0);
  } else if (auto* file = qobject_cast<QFileDevice*>(target)) {
    file->resize(0);
    file->seek(0);
  } else {
    target->seek(0);
  }
}

QByteArray ReadWhole(QIODevice* source) {
  // A sequential device cannot seek, so it is read from where it stands; others are read from the
  // start whatever their position.
  if (!source->isSequential()) source->seek(0);
  return source->readAll();
}

void WriteWhole(QIODevice* target, const QByteArray& data) {
  EmptyTarget(target);
  if (!data.isEmpty() && target->write(data) != data.size()) {
    throw EFCreateError(QStringLiteral("Stream write error: %1").arg(target->errorString()));
  }
}

}  // namespace

// The fraction counts forward from midnight even for negative values: -1.25 is day -1 plus 0.25 *
// 86400000 = 21600000 ms, that is 1899-12-29 06:00.
QDateTime DateTimeToQDateTime(TDateTime value) {
  const double days = std::trunc(value);
  qint64 ms = std::llround(std::fabs(value - days) * kMsPerDay);
  qint64 whole = static_cast<qint64>(days);
  // Rounding can fill up the day: 1.9999999999 gives 86400000 ms, which addMSecs would wrap to
  // midnight of day 1. The carry makes it day 2.
  if (ms >= kMsPerDay) {
    ms -= kMsPerDay;
    whole += value < 0 ? -1 : 1;
  }
  return QDateTime(kEpoch.addDays(whole), QTime(0, 0).addMSecs(static_cast<int>(ms)), Qt::LocalTime);
}

TDateTime QDateTimeToDateTime(const QDateTime& value) {
  const QDateTime local = value.toLocalTime();
  const double days = static_cast<double>(kEpoch.daysTo(local.date()));
  const double fraction = static_cast<double>(local.time().msecsSinceStartOfDay()) / kMsPerDay;
  // Before the epoch the fraction is subtracted, mirroring the reverse conversion: day -1 at 06:00
  // becomes -1.25.
  return days >= 0 ? days + fraction : days - fraction;
}

// Empty input gives empty output without a zlib header, and DecompressBytes accepts that in
// return.
QByteArray TQuarvSysfn::CompressBytes(const QByteArray& data) {
  if (data.isEmpty()) return QByteArray();
  z_stream z{};
  if (deflateInit(&z, 9) != Z_OK) throw EZlibError(QStringLiteral("deflateInit failed"));
  QByteArray out;
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.constData()));
  z.avail_in = static_cast<uInt>(data.size());
  int rc = Z_OK;
  do {
    const qsizetype used = out.size();
    out.resize(used + static_cast<qsizetype>(kChunk));
    // Taken anew in each round, because resize may have moved the array.
    z.next_out = reinterpret_cast<Bytef*>(out.data() + used);
    z.avail_out = static_cast<uInt>(kChunk);
    rc = deflate(&z, Z_FINISH);
    // Trims the unused end of the chunk. For 100000 bytes of output the first round keeps 65536
    // and the second, with 31072 left over, keeps 34464.
    out.resize(used + static_cast<qsizetype>(kChunk - z.avail_out));
  } while (rc == Z_OK || rc == Z_BUF_ERROR);
  deflateEnd(&z);
  if (rc != Z_STREAM_END) throw EZlibError(QStringLiteral("deflate failed (%1)").arg(rc));
  return out;
}

// Only Z_STREAM_END counts as success, so cut-off or damaged input throws and no partial result is
// returned.
QByteArray TQuarvSysfn::DecompressBytes(const QByteArray& data) {
  if (data.isEmpty()) return QByteArray();
  z_stream z{};
  if (inflateInit(&z) != Z_OK) throw EZlibError(QStringLiteral("inflateInit failed"));
  QByteArray out;
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.constData()));
  z.avail_in = static_cast<uInt>(data.size());
  int rc = Z_OK;
  while (rc == Z_OK) {
    const qsizetype used = out.size();
    out.resize(used + static_cast<qsizetype>(kChunk));
    z.next_out = reinterpret_cast<Bytef*>(out.data() + used);
    z.avail_out = static_cast<uInt>(kChunk);
    rc = inflate(&z, Z_NO_FLUSH);
    out.resize(used + static_cast<qsizetype>(kChunk - z.avail_out));
    // No progress with input left means the data are cut off.
    if (rc == Z_BUF_ERROR || (rc == Z_OK && z.avail_in == 0 && z.avail_out != 0)) {
      rc = Z_DATA_ERROR;
      break;
    }
  }
  const QString message = z.msg ? QString::fromLatin1(z.msg) : QStringLiteral("incomplete data");
  inflateEnd(&z);
  if (rc != Z_STREAM_END) throw EZlibError(QStringLiteral("zlib: %1").arg(message));
  return out;
}

// The source is read and compressed before the target is emptied, so an EZlibError leaves the
// target as it was.
void TQuarvSysfn::CompressStream(QIODevice* source, QIODevice* target) {
  QuarvAssert(source && target, QStringLiteral("CompressStream: no stream"));
  WriteWhole(target, CompressBytes(ReadWhole(source)));
}

void TQuarvSysfn::DecompressStream(QIODevice* source, QIODevice* target) {
  QuarvAssert(source && target, QStringLiteral("DecompressStream: no stream"));
  QByteArray plain;
  try {
    plain = DecompressBytes(ReadWhole(source));
  } catch (const EZlibError&) {
    // Unlike in CompressStream, bad data also empty the target, so the caller cannot mistake its
    // old content for the result.
    EmptyTarget(target);
    throw;
  }
  WriteWhole(target, plain);
}

bool TQuarvSysfn::InDebugger() {
  QFile status(QStringLiteral("/proc/self/status"));
  if (!status.open(QIODevice::ReadOnly)) return false;
  for (const QByteArray& line : status.readAll().split('\n')) {
    // The kernel puts the process id of the tracer after this 10-character label, and 0 when there
    // is none.
    if (line.startsWith("TracerPid:")) return line.mid(10).trimmed().toLongLong() != 0;
  }
  return false;
}

void TQuarvSysfn::GetEnumNames(const TEnumInfo& type, QStringList& list) {
  list.clear();
  list += type.Names();
}

int64_t TQuarvSysfn::LocalToUtcUnix(TDateTime local) {
  const qint64 ms = DateTimeToQDateTime(local).toMSecsSinceEpoch();
  // Rounds to the nearest second, halves upwards: 1499 ms gives 1 and 1500 ms gives 2. floor is
  // needed before 1970, where a plain cast would turn -1600 ms into -1 instead of -2.
  return static_cast<int64_t>(std::floor((static_cast<double>(ms) + 500.0) / 1000.0));
}

TDateTime TQuarvSysfn::UtcUnixToLocal(int64_t seconds) {
  return QDateTimeToDateTime(QDateTime::fromSecsSinceEpoch(seconds, Qt::LocalTime));
}

// Compares calendar fields, not distance: 10:00:00 and 10:00:59 match, 10:00:59 and 10:01:00 do
// not.
bool TQuarvSysfn::IsSameMinute(TDateTime a, TDateTime b) {
  const QDateTime x = DateTimeToQDateTime(a);
  const QDateTime y = DateTimeToQDateTime(b);
  return x.date() == y.date() && x.time().hour() == y.time().hour() && x.time().minute() == y.time().minute();
}

bool TQuarvSysfn::IsSameYear(TDateTime a, TDateTime b) {
  return DateTimeToQDateTime(a).date().year() == DateTimeToQDateTime(b).date().year();
}

}  // namespace quarv
