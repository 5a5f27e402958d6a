/*
 * Exercises the small helpers for strings, geometry, streams, enumerations, dates, lists and
 * version data by comparing their results with fixed values. The compression test is a chain: the
 * bytes packed first are read by zlib itself, then unpacked by the helper, then damaged to make
 * the failing inputs. The date tests share one scale, a floating-point count of days, and convert
 * it to and from QDateTime. The time zone test changes the TZ variable of the whole process and
 * has to put it back before it ends.
 */
#include <gtest/gtest.h>
#include <zlib.h>

#include <QBuffer>
#include <QRegularExpression>
#include <ctime>

#include "TestSupport.h"
#include "quarv/QuarvMathfn.h"
#include "quarv/QuarvPEVersion.h"
#include "quarv/QuarvPaths.h"
#include "quarv/QuarvStr.h"
#include "quarv/QuarvStrfn.h"
#include "quarv/QuarvSysfn.h"

namespace quarv {

QUARV_ENUM(THelperEnum, heFirst, heSecond, heThird)

namespace {

TEST(QuarvStrfn, Strings) {
  // The upper-case "A" is there to show that the comparison is case-sensitive: a, b, a, A becomes
  // a, b, A. The first of two equal entries stays and the order is kept.
  QStringList list{QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("a"), QStringLiteral("A")};
  TQuarvStrfn::RemoveDuplicates(list);
  EXPECT_EQ(list, QStringList({QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("A")}));
  // An accented Latin letter does not count as wide: é is U+00E9 and fits in eight bits, while 中
  // is U+4E2D and does not.
  EXPECT_FALSE(TQuarvStrfn::HasWideChars(QStringLiteral("café")));
  EXPECT_TRUE(TQuarvStrfn::HasWideChars(QStringLiteral("a中")));
  const QStringList items{QStringLiteral("One"), QStringLiteral("two")};
  // The last argument turns case sensitivity on. "one" misses "One" with true and finds it at 0
  // with false; a miss, also in an empty list, is -1.
  EXPECT_EQ(TQuarvStrfn::IndexOfText(QStringLiteral("one"), items, true), -1);
  EXPECT_EQ(TQuarvStrfn::IndexOfText(QStringLiteral("one"), items, false), 0);
  EXPECT_EQ(TQuarvStrfn::IndexOfText(QStringLiteral("x"), {}, false), -1);

  const QString guid = TQuarvStrfn::NewGuid();
  EXPECT_TRUE(QRegularExpression(
                  QStringLiteral("^\\{[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}\\}$"))
                  .match(guid)
                  .hasMatch())
      << guid.toStdString();
  const QString bare = TQuarvStrfn::NewGuidNoBraces();
  // 32 hexadecimal digits and 4 hyphens make 36 characters; the braces would bring it to 38.
  EXPECT_EQ(bare.size(), 36);
  EXPECT_NE(bare, TQuarvStrfn::NewGuidNoBraces());
}

TEST(QuarvMathfn, ScaleAndCentre) {
  // The smaller of the two ratios between box and size sets the scale, and it may enlarge: 400x300
  // is halved to 200x150, 100x50 grows threefold to 300x150. A zero side in the size or in the box
  // gives 0x0. In the last three rows the factor is 2/4, so the heights 0.5, 1.5 and 2.5 become 0,
  // 2 and 2.
  struct Case {
    QSize size, box, result;
  } cases[] = {
      {{400, 300}, {200, 200}, {200, 150}},
      {{100, 50}, {300, 300}, {300, 150}},
      {{0, 10}, {300, 300}, {0, 0}},
      {{10, 10}, {300, 0}, {0, 0}},
      {{300, 400}, {200, 200}, {150, 200}},
      // Halves round to even.
      {{4, 1}, {2, 100}, {2, 0}},
      {{4, 3}, {2, 100}, {2, 2}},
      {{4, 5}, {2, 100}, {2, 2}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(TQuarvMathfn::ScaleToFit(c.size, c.box), c.result) << c.size.width() << "x" << c.size.height();
  }
  // 400x300 shrinks to 200x150, which leaves 50 rows of the box free. Half of them go above, so y
  // is 10 + 25 = 35 and the bottom edge is 185.
  const QRect fitted =
      TQuarvMathfn::CenterFitRect(QRect(0, 0, 400, 300), QRect(QPoint(10, 10), QSize(200, 200)));
  EXPECT_EQ(fitted.x(), 10);
  EXPECT_EQ(fitted.y(), 35);
  // The edge is computed from position and width because QRect::right() returns one less than
  // their sum.
  EXPECT_EQ(fitted.x() + fitted.width(), 210);
  EXPECT_EQ(fitted.y() + fitted.height(), 185);
  // A source without width gives a rectangle at 0,0, not an empty one at the middle of the box.
  EXPECT_EQ(TQuarvMathfn::CenterFitRect(QRect(0, 0, 0, 5), QRect(0, 0, 10, 10)), QRect(0, 0, 0, 0));
}

TEST(QuarvSysfn, CompressionRoundTripsAndRejectsCorruptData) {
  QByteArray plain;
  for (int i = 0; i < 5000; ++i) plain += QByteArray::number(i % 97) + ' ';
  QBuffer source;
  source.setData(plain);
  ASSERT_TRUE(source.open(QIODevice::ReadOnly));
  source.seek(100);  // the whole source is read from its start
  QBuffer packed;
  packed.setData("old content that must go");
  ASSERT_TRUE(packed.open(QIODevice::ReadWrite));
  TQuarvSysfn::CompressStream(&source, &packed);
  const QByteArray z = packed.data();
  ASSERT_GE(z.size(), 2);
  EXPECT_EQ(static_cast<unsigned char>(z[0]), 0x78);  // RFC 1950 header, best compression
  EXPECT_EQ(static_cast<unsigned char>(z[1]), 0xDA);
  // zlib itself reads it.
  std::vector<Bytef> check(static_cast<size_t>(plain.size()));
  // Goes in as the room in the buffer and comes back from uncompress as the number of bytes
  // written.
  uLongf checkLength = static_cast<uLongf>(check.size());
  ASSERT_EQ(uncompress(check.data(), &checkLength, reinterpret_cast<const Bytef*>(z.constData()),
                       static_cast<uLong>(z.size())),
            Z_OK);
  EXPECT_EQ(QByteArray(reinterpret_cast<const char*>(check.data()), static_cast<qsizetype>(checkLength)),
            plain);

  QBuffer unpacked;
  ASSERT_TRUE(unpacked.open(QIODevice::ReadWrite));
  // No seek stands between the two calls, so the helpers themselves must see to it that packed is
  // read from its start.
  TQuarvSysfn::DecompressStream(&packed, &unpacked);
  EXPECT_EQ(unpacked.data(), plain);

  // Empty bytes stay empty in both directions, although zlib's own stream for no data has a header
  // and a checksum.
  EXPECT_TRUE(TQuarvSysfn::CompressBytes(QByteArray()).isEmpty());
  EXPECT_TRUE(TQuarvSysfn::DecompressBytes(QByteArray()).isEmpty());
  // Three ways to fail: a stream cut in half, bytes without a zlib header, and a stream whose last
  // three checksum bytes are replaced, so that the fault shows only after the data has been
  // inflated.
  const QByteArray cases[] = {z.left(z.size() / 2), QByteArray("not zlib at all"),
                              z.left(z.size() - 3) + "xyz"};
  for (const QByteArray& bad : cases) {
    QBuffer in;
    in.setData(bad);
    ASSERT_TRUE(in.open(QIODevice::ReadOnly));
    QBuffer out;
    out.setData("stale");
    ASSERT_TRUE(out.open(QIODevice::ReadWrite));
    EXPECT_THROW(TQuarvSysfn::DecompressStream(&in, &out), EZlibError);
    // After a failure the target holds neither its old content nor the part that was already
    // unpacked.
    EXPECT_TRUE(out.data().isEmpty());
  }
  EXPECT_THROW(TQuarvSysfn::CompressStream(nullptr, &packed), EAssertionFailed);
}

TEST(QuarvSysfn, EnumerationNames) {
  // The value given to QuarvEnumInfo only selects the enumeration; the text belongs to the second
  // argument.
  EXPECT_EQ(TQuarvSysfn::GetEnumText(QuarvEnumInfo(heFirst), heThird), QStringLiteral("heThird"));
  QStringList names{QStringLiteral("stale")};
  TQuarvSysfn::GetEnumNames(QuarvEnumInfo(heFirst), names);
  // The names replace what the list held before, so "stale" is gone.
  EXPECT_EQ(names,
            QStringList({QStringLiteral("heFirst"), QStringLiteral("heSecond"), QStringLiteral("heThird")}));
  EXPECT_FALSE(TQuarvSysfn::InDebugger());
}

TEST(QuarvSysfn, DateTimeValues) {
  // Day 0 is 30 December 1899 and the fraction is the time of day, counted forwards even for
  // negative values: -1.25 is day -1, 29 December, plus a quarter of a day, 06:00.
  struct Case {
    TDateTime value;
    QDateTime when;
  } cases[] = {
      {0, QDateTime(QDate(1899, 12, 30), QTime(0, 0))},
      {1.5, QDateTime(QDate(1899, 12, 31), QTime(12, 0))},
      {-1.25, QDateTime(QDate(1899, 12, 29), QTime(6, 0))},
      {36526, QDateTime(QDate(2000, 1, 1), QTime(0, 0))},
      {45000.75, QDateTime(QDate(2023, 3, 15), QTime(18, 0))},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(DateTimeToQDateTime(c.value), c.when) << c.value;
    EXPECT_DOUBLE_EQ(QDateTimeToDateTime(c.when), c.value) << c.value;
  }
  auto at = [](int h, int m, int s) {
    return QDateTimeToDateTime(QDateTime(QDate(2024, 5, 6), QTime(h, m, s)));
  };
  // The whole moment counts, not just the minute field: 10:05 and 11:05 differ, and so does 10:05
  // on the next day.
  EXPECT_TRUE(TQuarvSysfn::IsSameMinute(at(10, 5, 1), at(10, 5, 59)));
  EXPECT_FALSE(TQuarvSysfn::IsSameMinute(at(10, 5, 0), at(11, 5, 0)));
  EXPECT_FALSE(TQuarvSysfn::IsSameMinute(at(10, 5, 0), at(10, 5, 0) + 1));
  // From 6 May 2024, 30 days lead to 5 June of the same year and 300 days to 2 March 2025.
  EXPECT_TRUE(TQuarvSysfn::IsSameYear(at(0, 0, 0), at(0, 0, 0) + 30));
  EXPECT_FALSE(TQuarvSysfn::IsSameYear(at(0, 0, 0), at(0, 0, 0) + 300));
}

TEST(QuarvSysfn, LocalAndUtcFollowTheRulesOfTheDate) {
  const QByteArray saved = qgetenv("TZ");
  // Central European time with summer time, independent of installed zone data.
  qputenv("TZ", "CET-1CEST,M3.5.0,M10.5.0/3");
  // The C library takes over a changed TZ when tzset is called, hence the second call after the
  // variable is put back.
  tzset();
  struct Case {
    QDateTime local;
    int64_t unix;
  } cases[] = {
      {QDateTime(QDate(2021, 1, 1), QTime(12, 0)), 1609498800},  // UTC+1
      {QDateTime(QDate(2021, 7, 1), QTime(12, 0)), 1625133600},  // UTC+2
  };
  // EXPECT goes on after a mismatch, so the lines that restore TZ still run. An ASSERT would
  // return early and leave the zone changed for later tests.
  for (const Case& c : cases) {
    EXPECT_EQ(TQuarvSysfn::LocalToUtcUnix(QDateTimeToDateTime(c.local)), c.unix)
        << c.local.toString().toStdString();
    EXPECT_EQ(DateTimeToQDateTime(TQuarvSysfn::UtcUnixToLocal(c.unix)), c.local);
  }
  // A null array means TZ was not set at all, which differs from being set to an empty text, so it
  // is removed again.
  if (saved.isNull()) {
    qunsetenv("TZ");
  } else {
    qputenv("TZ", saved);
  }
  tzset();
}

TEST(QuarvStr, ListsAndMap) {
  TQuarvStrList list;
  EXPECT_EQ(list.AddStr(QStringLiteral("Alpha")), 0);
  EXPECT_EQ(list.AddStr(QStringLiteral("beta & <gamma>")), 1);
  EXPECT_EQ(list.IndexOf(QStringLiteral("alpha")), -1);
  EXPECT_EQ(list.IndexOf(QStringLiteral("Alpha")), 0);
  EXPECT_EQ(list.SaveToXmlText(false), QStringLiteral("<TQuarvStrList>\r\n"
                                                      "    <TQuarvStr Str=\"Alpha\"/>\r\n"
                                                      "    <TQuarvStr Str=\"beta &amp; &lt;gamma&gt;\"/>\r\n"
                                                      "</TQuarvStrList>\r\n"));
  TQuarvStrList back;
  back.LoadFromXmlText(list.SaveToXmlText(true));
  EXPECT_TRUE(back.Equal(&list));
  EXPECT_EQ(back.GetItem(1)->Str(), QStringLiteral("beta & <gamma>"));

  TQuarvStrKVMap map;
  for (const char* key : {"m", "b", "x", "B", "a"})
    map.SetValue(QLatin1String(key), QStringLiteral("v") + QLatin1String(key));
  map.SetValue(QStringLiteral("m"), QStringLiteral("changed"));
  QStringList keys;
  // The keys are kept in the order of their character codes, upper case before lower case, and
  // setting "m" twice leaves one entry with the later value.
  for (int i = 0; i < map.List().GetCount(); ++i) keys.append(map.List().GetItem(i)->m_key);
  EXPECT_EQ(keys, QStringList({QStringLiteral("B"), QStringLiteral("a"), QStringLiteral("b"),
                               QStringLiteral("m"), QStringLiteral("x")}));
  EXPECT_EQ(map.GetValue(QStringLiteral("m")), QStringLiteral("changed"));
  EXPECT_EQ(map.GetValue(QStringLiteral("M")), QString());
  int index = -1;
  EXPECT_FALSE(map.Find(QStringLiteral("c"), index));
  // On a miss the index is the place where the key would be inserted: "c" belongs after B, a and
  // b, at 3.
  EXPECT_EQ(index, 3);
}

TEST(QuarvPEVersion, TheProgramCarriesTheCompiledVersion) {
  // Reads the running test program itself, so this test needs a program that was built with
  // version data.
  const TQuarvPEVersion own(paths::ProgramFile());
  EXPECT_TRUE(own.HasVersion());
  const QString text = TQuarvPEVersion::GetFileVersionText(paths::ProgramFile());
  EXPECT_TRUE(QRegularExpression(QStringLiteral("^\\d+\\.\\d+\\.\\d+\\.\\d+$")).match(text).hasMatch());
  EXPECT_EQ(own.Text(QStringLiteral("FileVersion")), text);
  EXPECT_EQ(own.Text(QStringLiteral("ProductName")), QStringLiteral("Palvo"));
  EXPECT_EQ(own.Translation(), QStringLiteral("040904B0"));
  EXPECT_TRUE(own.Text(QStringLiteral("LegalTradeMarks")).isEmpty());

  const TQuarvPEVersion other(QStringLiteral("/bin/sh"));
  EXPECT_FALSE(other.HasVersion());
  // A file without version data yields zeros and empty texts, not an exception.
  EXPECT_EQ(TQuarvPEVersion::GetFileVersionText(QStringLiteral("/bin/sh")), QStringLiteral("0.0.0.0"));
  EXPECT_TRUE(other.Text(QStringLiteral("ProductName")).isEmpty());
}

}  // namespace
}  // namespace quarv
