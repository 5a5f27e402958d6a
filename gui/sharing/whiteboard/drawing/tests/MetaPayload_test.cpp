// The drawing payload: every class written as its golden text (the seed
// corpus of the fuzz target) and read back equal, the value forms peers
// rely on, the point texts, the class lookup by the root element, the limits
// on received payloads, and the completed tool settings (TDesignData).

#include "quarv/MetaPayload.h"

#include <QFontDatabase>
#include <QRegularExpression>
#include <atomic>
#include <thread>

#include "MetaSamples.h"
#include "TestSupport.h"
#include "quarv/MetaClassList.h"
#include "quarv/PalvoUtils.h"
#include "quarv/WBDataRecall.h"

namespace quarv::wbtest {
namespace {

class MetaPayloadTest : public WhiteboardTest {};

// Both texts go into one arg() call, which fills %1 and %2 in a single pass, so a percent sign in
// the points would not be taken for a placeholder. They are plain strings so that tests can pass
// unreadable numbers.
QByteArray FreehandPayload(const QString& points, const QString& width = QStringLiteral("4")) {
  return QStringLiteral(
             "<?xml version=\"1.0\" encoding=\"utf-8\"?>\r\n<TFreedomLineMeta ID=\"X\">\r\n"
             "    <Points>%1</Points>\r\n    <Pen Color=\"-65536\" Width=\"%2\"/>\r\n</TFreedomLineMeta>\r\n")
      .arg(points, width)
      .toUtf8();
}

TEST_F(MetaPayloadTest, EveryClassIsWrittenAsItsGoldenTextAndReadsBackEqual) {
  // Ties the samples to the list of classes: a class added there without a sample and a golden
  // text makes this test stop here.
  ASSERT_EQ(MetaSamples().size(), static_cast<size_t>(MetaClassList().Count()));
  for (const TMetaSample& sample : MetaSamples()) {
    SCOPED_TRACE(sample.file.toStdString());
    const std::unique_ptr<TBaseMeta> meta = sample.make();
    const QByteArray golden = ReadFile(CorpusFile(sample.file));
    ASSERT_FALSE(golden.isEmpty());
    EXPECT_TRUE(test::XmllintAccepts(CorpusFile(sample.file)));
    const QByteArray written = TMetaPayload::Write(*meta);
    EXPECT_EQ(QString::fromUtf8(written), QString::fromUtf8(golden));

    QString reason;
    const std::unique_ptr<TBaseMeta> back = TMetaPayload::Read(golden, &reason);
    ASSERT_TRUE(back) << reason.toStdString();
    // Each class has one static info object, so equal addresses mean the same class.
    EXPECT_EQ(&back->ClassInfo(), &meta->ClassInfo());
    EXPECT_EQ(back->ID, meta->ID) << "a received object keeps the id of its payload";
    EXPECT_TRUE(back->Equal(meta.get()));
    EXPECT_TRUE(meta->CloneAs<TBaseMeta>()->Equal(meta.get()));
    // Writing the object again has to give the same bytes, which would also reveal a difference
    // that Equal does not look at.
    EXPECT_EQ(TMetaPayload::Write(*back), written);
  }
}

TEST_F(MetaPayloadTest, NewObjectsGetTheirOwnGuidAsId) {
  // Upper case hex digits in groups of 8, 4, 4, 4 and 12, without the braces; the anchors rule out
  // anything around them.
  const QRegularExpression guid(
      QStringLiteral("^[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}$"));
  TFreedomLineMeta first;
  TFreedomLineMeta second;
  EXPECT_TRUE(guid.match(first.ID).hasMatch()) << first.ID.toStdString();
  EXPECT_NE(first.ID, second.ID);
}

TEST_F(MetaPayloadTest, ColoursAreSignedThirtyTwoBitNumbersAndFloatsTheirShortForm) {
  // The number is the 32-bit ARGB value read as signed: 0x80FFFF00 is 2164260608, and less
  // 4294967296 that is -2130706688. Any colour with alpha 0x80 or more is therefore written as a
  // negative number.
  const struct {
    TGPColor colour;
    const char* text;
  } colours[] = {{0xFFFF0000u, "Color=\"-65536\""},
                 {0xFF000000u, "Color=\"-16777216\""},
                 {0xFFFFFFFFu, "Color=\"-1\""},
                 {0x80FFFF00u, "Color=\"-2130706688\""}};
  for (const auto& c : colours) {
    TFreedomLineMeta line;
    line.Pen().SetColor(c.colour);
    line.Points().AddPoint(0.1f, 12.5f);
    const QByteArray payload = TMetaPayload::Write(line);
    EXPECT_TRUE(payload.contains(c.text)) << payload.toStdString();
    // The nearest float to 0.1, written with 15 significant digits, is 0.100000001490116, while
    // 12.5 is exact and stays short. Reading must lead back to the same float, as checked below.
    EXPECT_TRUE(payload.contains("<Points>0.100000001490116 12.5</Points>")) << payload.toStdString();
    const auto back = TMetaPayload::Read(payload);
    ASSERT_TRUE(back);
    EXPECT_EQ(static_cast<TFreedomLineMeta&>(*back).Pen().Color(), c.colour);
    EXPECT_EQ(back->Points().GetItem(0)->X(), 0.1f);
  }
  // The unsigned form that settings of earlier builds hold still reads.
  QByteArray unsignedRed = FreehandPayload(QStringLiteral("1 2"));
  // 4294901760 is 0xFFFF0000 without a sign, the same 32 bits as -65536.
  unsignedRed.replace("-65536", "4294901760");
  const auto red = TMetaPayload::Read(unsignedRed);
  ASSERT_TRUE(red);
  EXPECT_EQ(static_cast<TFreedomLineMeta&>(*red).Pen().Color(), 0xFFFF0000u);
}

TEST_F(MetaPayloadTest, PointTextsAndUnreadableCoordinates) {
  // Bars and blanks both separate numbers, and a number without a partner is left out: the 5 of
  // the first case and the lone 9. An unreadable number is another matter and fails the whole
  // payload.
  const struct {
    const char* points;
    std::vector<QPointF> read;  // empty and dropped false: no point
    bool dropped;
  } cases[] = {
      {"1|2|3|4|5", {{1, 2}, {3, 4}}, false},
      {"1 2 3 4", {{1, 2}, {3, 4}}, false},
      {"  7.5 -8  ", {{7.5, -8}}, false},
      {"", {}, false},
      {"9", {}, false},
      {"1 x 3 4", {}, true},
      {"1|2|3e|4", {}, true},
  };
  for (const auto& c : cases) {
    QString reason;
    const auto meta = TMetaPayload::Read(FreehandPayload(QString::fromLatin1(c.points)), &reason);
    if (c.dropped) {
      // One bad coordinate gives no object at all; the readable points around it are not kept.
      EXPECT_FALSE(meta) << c.points;
      continue;
    }
    ASSERT_TRUE(meta) << c.points << ": " << reason.toStdString();
    ASSERT_EQ(meta->Points().GetCount(), static_cast<int>(c.read.size())) << c.points;
    for (size_t i = 0; i < c.read.size(); ++i)
      EXPECT_EQ(meta->Points().GetItem(static_cast<int>(i))->ToPointF(), c.read[i]);
  }
}

TEST_F(MetaPayloadTest, TheRootNamesAReadableClassWithoutRegardToCase) {
  const auto lower = TMetaPayload::Read(
      QByteArrayLiteral("<tfreedomlinemeta ID=\"a\"><Points>1 2</Points></tfreedomlinemeta>"));
  ASSERT_TRUE(lower);
  EXPECT_EQ(&lower->ClassInfo(), &TFreedomLineMeta::StaticClassInfo());
  EXPECT_EQ(lower->ID, QStringLiteral("a"));
  // Refused are an unknown class, base classes, classes that are no drawing objects, a text
  // without XML, an attribute that is never closed and an empty payload. Each must also give a
  // reason for the caller to log.
  for (const char* payload :
       {"<TPictureMeta ID=\"a\"/>", "<TBaseMeta ID=\"a\"/>", "<TBasePenMeta/>", "<TQuarvPen/>", "<TWBPlace/>",
        "no element at all", "<TFreedomLineMeta ID=\"a><Points>1 2</Points>", ""}) {
    QString reason;
    EXPECT_FALSE(TMetaPayload::Read(QByteArray(payload), &reason)) << payload;
    EXPECT_FALSE(reason.isEmpty()) << payload;
  }
}

// A freehand payload of exactly the size, its points text padded.
QByteArray FreehandOfSize(qsizetype size) {
  QByteArray payload = FreehandPayload(QStringLiteral("1 2 3 4"));
  // Blanks before the closing tag add bytes but no points, so only the byte limit is put to the
  // test. The size must not be below that of the unpadded payload, or the count of blanks would be
  // negative.
  payload.insert(payload.indexOf("</Points>"), QByteArray(size - payload.size(), ' '));
  return payload;
}

QByteArray FreehandOfPoints(int points) {
  QString text;
  text.reserve(points * 4);
  // Four characters a point make 400,000 for 100,000 points, far below 4 MiB, so these payloads
  // can only fail for their number of points.
  for (int i = 0; i < points; ++i) text += QStringLiteral("1 2 ");
  return FreehandPayload(text.trimmed());
}

QByteArray TextOfFontSize(const QString& size) {
  return QStringLiteral(
             "<TTextMeta ID=\"t\" Text=\"hi\"><Points>0 0 10 10</Points><Font Size=\"%1\"/></TTextMeta>")
      .arg(size)
      .toUtf8();
}

QByteArray RichTextOfFontSize(const QString& size) {
  // The font sits in a list inside the rich text, not on the object itself, so the size limit must
  // also be applied to nested fonts.
  return QStringLiteral(
             "<TWBRichTextMeta ID=\"r\"><Points>0 0</Points><RichText><Fonts><TRefFont ID=\"0\" Size=\"%1\"/>"
             "</Fonts><Lines><TRichLine FontID=\"0\"><Chars><TRichChar FontID=\"0\" Value=\"65\"/></Chars>"
             "</TRichLine></Lines></RichText></TWBRichTextMeta>")
      .arg(size)
      .toUtf8();
}

TEST_F(MetaPayloadTest, PayloadsBeyondTheLimitsAreDroppedAndThoseAtThemRead) {
  // Most limits come as a pair, the value itself and one just beyond it, because the limits are
  // inclusive. NAN needs its own cases: it compares false with every bound, so a check that only
  // looks for values too large or too small would let it through.
  const struct {
    const char* what;
    QByteArray payload;
    bool read;
  } cases[] = {
      {"4 MiB", FreehandOfSize(TMetaPayload::kMaxBytes), true},
      {"4 MiB and a byte", FreehandOfSize(TMetaPayload::kMaxBytes + 1), false},
      {"100,000 points", FreehandOfPoints(TMetaPayload::kMaxPoints), true},
      {"100,001 points", FreehandOfPoints(TMetaPayload::kMaxPoints + 1), false},
      {"pen width 1000", FreehandPayload(QStringLiteral("1 2"), QStringLiteral("1000")), true},
      {"pen width 0", FreehandPayload(QStringLiteral("1 2"), QStringLiteral("0")), true},
      {"pen width 1000.5", FreehandPayload(QStringLiteral("1 2"), QStringLiteral("1000.5")), false},
      {"pen width -0.5", FreehandPayload(QStringLiteral("1 2"), QStringLiteral("-0.5")), false},
      {"pen width NAN", FreehandPayload(QStringLiteral("1 2"), QStringLiteral("NAN")), false},
      {"pen width INF", FreehandPayload(QStringLiteral("1 2"), QStringLiteral("INF")), false},
      {"coordinates of 1,000,000", FreehandPayload(QStringLiteral("1000000 -1000000")), true},
      {"a coordinate of 1,000,001", FreehandPayload(QStringLiteral("1000001 0")), false},
      {"a coordinate of -1,000,001", FreehandPayload(QStringLiteral("0 -1000001")), false},
      {"a coordinate NAN", FreehandPayload(QStringLiteral("NAN 0")), false},
      {"a coordinate -INF", FreehandPayload(QStringLiteral("0 -INF")), false},
      {"a font of 1000 points", TextOfFontSize(QStringLiteral("1000")), true},
      {"a font of 1001 points", TextOfFontSize(QStringLiteral("1001")), false},
      {"a font of INF points", TextOfFontSize(QStringLiteral("INF")), false},
      {"a rich text font of 1000 points", RichTextOfFontSize(QStringLiteral("1000")), true},
      {"a rich text font of 1001 points", RichTextOfFontSize(QStringLiteral("1001")), false},
      {"a rich text font of NAN points", RichTextOfFontSize(QStringLiteral("NAN")), false},
  };
  for (const auto& c : cases) {
    QString reason;
    const auto meta = TMetaPayload::Read(c.payload, &reason);
    EXPECT_EQ(meta != nullptr, c.read) << c.what << ": " << reason.toStdString();
  }
  // A sender writes nothing beyond them.
  TFreedomLineMeta wide;
  wide.Pen().SetWidth(1001);
  // The refusal is an empty array and not an exception, so a caller has to test for it before
  // sending.
  EXPECT_TRUE(TMetaPayload::Write(wide).isEmpty());
  EXPECT_FALSE(TMetaPayload::WithinLimits(wide));
}

TEST_F(MetaPayloadTest, ARichTextCharacterKeepsItsUtf16CodeUnit) {
  TWBRichTextMeta meta;
  meta.Points().AddPoint(0, 0);
  auto font = New<TRefFont>();
  font->SetName(kTestFont);
  // The line has to exist before a character can be put into it; the two zeros below name the
  // first line and the first position.
  meta.RichText().AddLine(*font);
  meta.RichText().InsertChar(u'A', *font, 0, 0);
  const QByteArray payload = TMetaPayload::Write(meta);
  // The character is stored as its number, 65 for A, and points to its font by id.
  EXPECT_TRUE(payload.contains("<TRichChar FontID=\"0\" Value=\"65\"/>")) << payload.toStdString();
  const auto back = TMetaPayload::Read(payload);
  ASSERT_TRUE(back);
  // The line belongs to the object in back, so the pointer is good only as long as that is.
  const TRichLine* line = static_cast<TWBRichTextMeta&>(*back).RichText().Lines().GetItem(0);
  EXPECT_EQ(line->Chars().GetItem(0)->Value(), u'A');
}

// Line objects are made, filled, written and read on the stroke worker of
// the canvas, several batches at once.
TEST_F(MetaPayloadTest, LineObjectsAreWrittenAndReadOnSeveralThreadsAtOnce) {
  std::atomic<int> wrong{0};
  std::vector<std::thread> workers;
  for (int t = 0; t < 4; ++t) {
    // The thread number is captured by value because the loop changes t while the threads run. The
    // counter is shared by reference and atomic, as several threads may raise it at once.
    workers.emplace_back([t, &wrong] {
      for (int batch = 0; batch < 25; ++batch) {
        THighlightLineMeta line;
        line.Pen().SetWidth(16);
        // The x values differ by thread and the y values by batch: thread 2 writes 200 to 229.
        // Points that slipped from one thread into another would make Equal fail.
        for (int i = 0; i < 30; ++i)
          line.Points().AddPoint(static_cast<float>(t * 100 + i), static_cast<float>(batch));
        const QByteArray payload = TMetaPayload::Write(line);
        const auto back = TMetaPayload::Read(payload);
        if (!back || !back->Equal(&line)) ++wrong;
      }
    });
  }
  // Every thread has to be joined before the count is read, and also before the vector goes:
  // destroying a running std::thread ends the program.
  for (std::thread& worker : workers) worker.join();
  EXPECT_EQ(wrong.load(), 0);
}

TEST_F(MetaPayloadTest, DesignDataDefaults) {
  TDesignData data;
  const struct {
    const char* name;
    // The table refers to the pens inside data and does not copy them, so data must outlive it.
    const TQuarvPen& pen;
    TGPColor colour;
    float width;
  } pens[] = {{"NormalPen", data.NormalPen(), 0xFFFF0000u, 4},
              {"ShapePen", data.ShapePen(), 0xFFFF0000u, 4},
              {"HighlightPen", data.HighlightPen(), 0x80FFFF00u, 16},
              {"LaserPen", data.LaserPen(), 0xFFFF0000u, 24},
              {"ErasePen", data.ErasePen(), 0xFF000000u, 50}};
  for (const auto& p : pens) {
    EXPECT_EQ(p.pen.Color(), p.colour) << p.name;
    EXPECT_EQ(p.pen.Width(), p.width) << p.name;
    EXPECT_EQ(p.pen.DashStyle(), DashStyleSolid) << p.name;
    EXPECT_EQ(p.pen.LineJoin(), LineJoinRound) << p.name;
    EXPECT_EQ(p.pen.StartCap(), lcdRound) << p.name;
    EXPECT_EQ(p.pen.EndCap(), lcdRound) << p.name;
    EXPECT_EQ(p.pen.Align(), PenAlignmentCenter) << p.name;
  }
  EXPECT_EQ(data.Brush().BrushType(), bteSolid);
  EXPECT_EQ(data.Brush().SolidColor(), 0x00000000u);
  EXPECT_EQ(data.Font().Name(), TPalvofn::CreateDefaultFont().family());
  EXPECT_EQ(data.Font().Color(), clBlack);
  EXPECT_EQ(data.Font().Size(), 24);
  EXPECT_EQ(data.Points().GetCount(), 0);
  // The design points are not saved.
  data.Points().AddPoint(1, 2);
  // The point is added first, since an empty list might be left out of the text for being empty.
  EXPECT_FALSE(data.SaveToXmlText(false).contains(QStringLiteral("Points")));
  TWBDataRecall recall;
  EXPECT_EQ(recall.CmdType, cteNormalPen);
}

// A recall as the settings file of an earlier build holds it: colours in the
// unsigned form, a white eraser, its own font. Its stored values stay.
TEST_F(MetaPayloadTest, SettingsSavedByTheEarlierBuildReadBackUnchanged) {
  // Every value a recall stores is given here, so the text can be compared as a whole after it is
  // read and written again.
  const QString earlier = QStringLiteral(
      "<TWBDataRecall CmdType=\"cteBeeline\">\r\n"
      "    <DesignData>\r\n"
      "        <Brush BrushType=\"bteSolid\" SolidColor=\"0\" HatchStyle=\"HatchStyleHorizontal\" "
      "HatchForeColor=\"4278190080\" HatchBackColor=\"4294967295\"/>\r\n"
      "        <ErasePen Align=\"PenAlignmentCenter\" Color=\"4294967295\" DashStyle=\"DashStyleSolid\" "
      "EndCap=\"lcdRound\" LineJoin=\"LineJoinRound\" StartCap=\"lcdRound\" Width=\"50\"/>\r\n"
      "        <Font Alpha=\"255\" Color=\"0\" Name=\"Stored Family\" Size=\"24\" Style=\"\"/>\r\n"
      "        <HighlightPen Align=\"PenAlignmentCenter\" Color=\"2164260608\" DashStyle=\"DashStyleSolid\" "
      "EndCap=\"lcdRound\" LineJoin=\"LineJoinRound\" StartCap=\"lcdRound\" Width=\"16\"/>\r\n"
      "        <LaserPen Align=\"PenAlignmentCenter\" Color=\"4294901760\" DashStyle=\"DashStyleSolid\" "
      "EndCap=\"lcdRound\" LineJoin=\"LineJoinRound\" StartCap=\"lcdRound\" Width=\"24\"/>\r\n"
      "        <NormalPen Align=\"PenAlignmentCenter\" Color=\"4278190335\" DashStyle=\"DashStyleSolid\" "
      "EndCap=\"lcdRound\" LineJoin=\"LineJoinRound\" StartCap=\"lcdRound\" Width=\"7\"/>\r\n"
      "        <ShapePen Align=\"PenAlignmentCenter\" Color=\"4294901760\" DashStyle=\"DashStyleSolid\" "
      "EndCap=\"lcdRound\" LineJoin=\"LineJoinRound\" StartCap=\"lcdRound\" Width=\"4\"/>\r\n"
      "    </DesignData>\r\n"
      "</TWBDataRecall>\r\n");
  TWBDataRecall recall;
  recall.LoadFromXmlText(earlier);
  EXPECT_EQ(recall.CmdType, cteBeeline);
  const TDesignData& data = recall.DesignData();
  // White is not the default, which is opaque black; a stored value must win over the default.
  EXPECT_EQ(data.ErasePen().Color(), 0xFFFFFFFFu);
  EXPECT_EQ(data.NormalPen().Color(), 0xFF0000FFu);
  EXPECT_EQ(data.NormalPen().Width(), 7);
  EXPECT_EQ(data.HighlightPen().Color(), 0x80FFFF00u);
  EXPECT_EQ(data.Brush().HatchBackColor(), 0xFFFFFFFFu);
  EXPECT_EQ(data.Font().Name(), QStringLiteral("Stored Family"));
  // Written again: the same values, colours in the signed form.
  QString expected = earlier;
  // Each pair is the same 32 bits without and with a sign, for example 4278190335 - 4294967296 =
  // -16776961. No replacement produces a text that a later pair would match, so their order does
  // not matter.
  for (const auto& [from, to] : {std::pair{"4278190080", "-16777216"}, std::pair{"4294967295", "-1"},
                                 std::pair{"2164260608", "-2130706688"}, std::pair{"4294901760", "-65536"},
                                 std::pair{"4278190335", "-16776961"}}) {
    expected.replace(QLatin1String(from), QLatin1String(to));
  }
  // Compares the full text, so the order of the attributes, the indentation and the line ends must
  // stay the same too.
  EXPECT_EQ(recall.SaveToXmlText(false), expected);
}

}  // namespace
}  // namespace quarv::wbtest
