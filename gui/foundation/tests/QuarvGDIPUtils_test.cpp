/*
 * Checks the drawing classes: bitmaps, brushes, pens, fonts, string formats, point lists and the
 * geometry and colour helpers. Two methods run through it: saving an object to XML or a file and
 * loading it into a fresh one, and painting on a small canvas of known colour to read single
 * pixels. Sample points are chosen next to an edge, so a shift of a pixel or two makes a check
 * fail. Where a lossy format or scaling is involved, colours are compared with a tolerance.
 */
#include <gtest/gtest.h>

#include <QBuffer>
#include <QImageWriter>
#include <QPalette>
#include <QRegularExpression>

#include "DrawingTestSupport.h"
#include "quarv/QuarvBitmap.h"
#include "quarv/QuarvBitmapList.h"
#include "quarv/QuarvBrush.h"
#include "quarv/QuarvFont.h"
#include "quarv/QuarvFontList.h"
#include "quarv/QuarvGpfn.h"
#include "quarv/QuarvPen.h"
#include "quarv/QuarvPointFList.h"
#include "quarv/QuarvStringFormat.h"
#include "quarv/QuarvSystem.h"
#include "quarv/StockBrushes.h"

namespace quarv {
namespace {

using test::kClear;
using test::kRed;
using test::kWhite;

// White by default, so a pixel that was not painted can be told from the red used by most
// drawings.
QImage Canvas(int w, int h, QRgb fill = kWhite) { return test::Filled(w, h, fill); }

class DrawingTest : public test::ShippedDataTest {};

// ---- bitmap persistence ----

TEST_F(DrawingTest, BitmapXmlKeepsSizeColourAndAlpha) {
  // The picture is stored as a PNG in upper-case hex, two digits a byte. Half-transparent, opaque
  // and fully clear pixels must all come back unchanged after a trip through UTF-8 text.
  TQuarvBitmap bitmap;
  QImage image(3, 2, QImage::Format_ARGB32);
  image.fill(kClear);
  image.setPixel(0, 0, 0x80FF0000u);
  image.setPixel(2, 1, 0xFF0000FFu);
  bitmap.LoadFromGPImage(image);

  TXmlDocument doc(QStringLiteral("TQuarvBitmap"));
  bitmap.SaveToXmlNode(doc.Root());
  const TXmlAttribute* format = doc.Root()->FindAttribute(QStringLiteral("Format"));
  ASSERT_NE(format, nullptr);
  EXPECT_EQ(format->GetValue(), QStringLiteral("PNG"));
  const QString hex = doc.Root()->FindChild(QStringLiteral("Data"))->GetValue();
  EXPECT_TRUE(QRegularExpression(QStringLiteral("^([0-9A-F]{2})+$")).match(hex).hasMatch());

  TXmlDocument reread;
  reread.LoadFromUtf8(doc.SaveToUtf8());
  TQuarvBitmap back;
  back.LoadFromXmlNode(reread.Root());
  ASSERT_EQ(back.GetGPImage().size(), QSize(3, 2));
  EXPECT_EQ(back.GetGPImage().pixel(0, 0), 0x80FF0000u);
  EXPECT_EQ(back.GetGPImage().pixel(2, 1), 0xFF0000FFu);
  EXPECT_EQ(qAlpha(back.GetGPImage().pixel(1, 0)), 0);
}

TEST_F(DrawingTest, OneTransparentPixelSurvivesTheXmlFile) {
  TQuarvBitmap bitmap;
  // Sizing without stretching gives a clear picture, which must not be mistaken for an empty
  // bitmap when it is saved.
  bitmap.SetSize(1, 1, kQualityHigh, false);
  const QString file = Path(QStringLiteral("bitmap.xml"));
  bitmap.SaveToXmlFile(file);
  TQuarvBitmap back;
  back.LoadFromXmlFile(file);
  EXPECT_EQ(back.GetWidth(), 1);
  EXPECT_EQ(back.GetHeight(), 1);
  EXPECT_EQ(qAlpha(back.GetGPImage().pixel(0, 0)), 0);
}

TEST_F(DrawingTest, BitmapXmlFormatsAndBadDataLoadEmpty) {
  // Encodes the image in the named format and returns the bytes as hex, the way the Data element
  // holds them.
  auto hexOf = [](const QImage& image, const char* format) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return BytesToHex(bytes);
  };
  const QImage red = test::Filled(2, 2, kRed);
  // The Format name counts in any case. "PNG" also takes BMP bytes, but "JPG" refuses PNG bytes,
  // and an unknown or blank name refuses even good data.
  const struct {
    const char* format;
    QString data;
    bool loads;
  } cases[] = {
      {"png", hexOf(red, "PNG"), true},   {"Png", hexOf(red, "PNG"), true},
      {"BMP", hexOf(red, "BMP"), true},   {"jpg", hexOf(red, "JPG"), true},
      {"PNG", hexOf(red, "BMP"), true},  // any picture for "PNG"
      {"TIFF", hexOf(red, "PNG"), false}, {"", hexOf(red, "PNG"), false},
      {"PNG", QString(), false},          {"PNG", QStringLiteral("00FF00ZZ"), false},
      {"JPG", hexOf(red, "PNG"), false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.format);
    TXmlDocument doc(QStringLiteral("B"));
    doc.Root()->GetOrAddAttribute(QStringLiteral("Format"))->SetValue(QLatin1String(c.format));
    doc.Root()->GetOrAddChild(QStringLiteral("Data"))->SetValue(c.data);
    TQuarvBitmap bitmap;
    // Starting with a 5 x 5 picture shows that a failed load empties the bitmap and does not keep
    // the old content.
    bitmap.SetSize(5, 5, kQualityHigh, false);
    EXPECT_NO_THROW(bitmap.LoadFromXmlNode(doc.Root()));
    EXPECT_EQ(bitmap.IsEmpty(), !c.loads);
    if (c.loads) {
      // The tolerance of 8 is for JPG, which does not give back exact colours.
      EXPECT_TRUE(test::Near(bitmap.GetGPImage().pixel(1, 1), kRed, 8));
    }
  }
  // An empty bitmap writes neither the Format attribute nor the Data child.
  TXmlDocument empty(QStringLiteral("B"));
  TQuarvBitmap().SaveToXmlNode(empty.Root());
  EXPECT_EQ(empty.Root()->Attributes().Count(), 0);
  EXPECT_EQ(empty.Root()->Nodes().Count(), 0);
}

TEST_F(DrawingTest, BitmapListItemsCarryTheirPictures) {
  TQuarvBitmapList list;
  list.Add(New<TQuarvBitmap>())->LoadFromGPImage(test::Filled(4, 3, kRed));
  // An empty bitmap still counts as an item, so the list must come back with two.
  list.Add(New<TQuarvBitmap>());
  TQuarvBitmapList back;
  back.LoadFromXmlUtf8(list.SaveToXmlUtf8(true));
  ASSERT_EQ(back.GetCount(), 2);
  EXPECT_EQ(back.GetItem(0)->GetGPImage().size(), QSize(4, 3));
  // Index -1 means the last item.
  EXPECT_TRUE(back.GetItem(-1)->IsEmpty());
}

// ---- bitmap operations ----

TEST_F(DrawingTest, SetSizeRules) {
  // The last argument decides whether the old picture is stretched to the new size. Without it the
  // result is clear, even when the size does not change. A width of 0 empties the bitmap.
  TQuarvBitmap bitmap;
  bitmap.LoadFromGPImage(test::Filled(4, 4, kRed));
  bitmap.SetSize(8, 6, kQualityHigh, true);
  ASSERT_EQ(bitmap.GetGPImage().size(), QSize(8, 6));
  EXPECT_TRUE(test::Near(bitmap.GetGPImage().pixel(4, 3), kRed, 2));
  bitmap.SetSize(8, 6, kQualityHigh, false);
  EXPECT_EQ(bitmap.GetGPImage().pixel(4, 3), kClear);
  bitmap.SetSize(0, 5, kQualityHigh, true);
  EXPECT_TRUE(bitmap.IsEmpty());
  EXPECT_EQ(bitmap.GetBoundsRect(), QRect(0, 0, 0, 0));
}

// Rows can be reached only while the bitmap is locked, and replacing the picture in that time
// raises an error, since the row pointers handed out would no longer fit.
TEST_F(DrawingTest, LockingRules) {
  TQuarvBitmap bitmap;
  bitmap.LoadFromGPImage(test::Filled(3, 2, kRed));
  EXPECT_THROW(bitmap.GetScanLine(0), EAssertionFailed);
  uchar* rows = bitmap.LockBits();
  EXPECT_EQ(bitmap.LockBits(), rows);
  // Rows follow each other without padding: 3 pixels of 4 bytes put row 1 at byte 12.
  EXPECT_EQ(reinterpret_cast<uchar*>(bitmap.GetScanLine(1)), rows + 3 * 4);
  // The cast picks one overload of Assign, which a bare nullptr would leave open.
  EXPECT_THROW(bitmap.Assign(static_cast<const TRttiObject*>(nullptr)), EAssertionFailed);
  EXPECT_THROW(bitmap.LoadFromGPImage(QImage()), EAssertionFailed);
  // A pixel loop on a bitmap the caller locked leaves it locked.
  bitmap.MakeGray(0);
  EXPECT_TRUE(bitmap.IsLocked());
  bitmap.UnlockBits();
  bitmap.UnlockBits();
  EXPECT_FALSE(bitmap.IsLocked());
  TQuarvBitmap copy;
  copy.Assign(&bitmap);
  EXPECT_EQ(copy.GetWidth(), 3);
}

TEST_F(DrawingTest, PixelOperations) {
  TQuarvBitmap bitmap;
  QImage image(3, 1, QImage::Format_ARGB32);
  // Three pixels: one half-clear with mixed colours, and two of the same colour, one fully clear
  // and one opaque. The later steps treat the last two alike or apart.
  image.setPixel(0, 0, qRgba(100, 150, 200, 77));
  image.setPixel(1, 0, qRgba(10, 20, 30, 0));
  image.setPixel(2, 0, qRgba(10, 20, 30, 255));
  bitmap.LoadFromGPImage(image);

  TGPColor transparent = 0;
  // The colour comes from the fully clear pixel: 10, 20, 30 is 0A141E. Its alpha is masked off
  // before comparing.
  ASSERT_TRUE(bitmap.FindTransparentColor(transparent));
  EXPECT_EQ(transparent & 0xFFFFFFu, 0x0A141Eu);

  // Colours are matched without their alpha, and each pixel keeps its own: 0 stays 0 and 255 stays
  // 255.
  bitmap.ReplaceColor(0xFF0A141Eu, 0xFF00FF00u);
  EXPECT_EQ(bitmap.GetGPImage().pixel(1, 0), qRgba(0, 255, 0, 0));
  EXPECT_EQ(bitmap.GetGPImage().pixel(2, 0), qRgba(0, 255, 0, 255));

  // The 0x12 in front plays no part in the match; pixels of colour 00FF00 become clear.
  bitmap.SetTransparentColor(0x1200FF00u);
  EXPECT_EQ(qAlpha(bitmap.GetGPImage().pixel(2, 0)), 0);

  // v = round(0.3 R + 0.59 G + 0.11 B) + delta = round(140.5) + 10.
  bitmap.MakeGray(10);
  // 0.3 * 100 + 0.59 * 150 + 0.11 * 200 = 140.5, rounded up to 141, plus 10 gives 151. Alpha 77 is
  // left alone.
  EXPECT_EQ(bitmap.GetGPImage().pixel(0, 0), qRgba(151, 151, 151, 77));
  bitmap.MakeGray(300);
  // 151 + 300 is over the limit and stops at 255 instead of wrapping round.
  EXPECT_EQ(bitmap.GetGPImage().pixel(0, 0), qRgba(255, 255, 255, 77));
  EXPECT_FALSE(bitmap.IsLocked());
}

// A bitmap keeps a copy made for drawing: every change shows at the next
// draw, also one written through the locked rows.
TEST_F(DrawingTest, ADrawnBitmapShowsEachChange) {
  // Each step changes the bitmap in another way and then draws it. A way that forgets to drop the
  // drawing copy would show the previous colour.
  TQuarvBitmap bitmap;
  bitmap.LoadFromGPImage(test::Filled(4, 4, kRed));
  // Draws the bitmap both plainly and as a nine-grid and returns the pixel (2, 2), so both paths
  // are checked for an old copy.
  auto shown = [&bitmap] {
    QImage canvas = Canvas(4, 4);
    QPainter painter(&canvas);
    bitmap.Draw(painter, QPointF(0, 0));
    painter.end();
    QImage grid = Canvas(4, 4);
    QPainter gridPainter(&grid);
    bitmap.DrawNineGrid(gridPainter, QRectF(0, 0, 4, 4), 1, 1, 1, 1);
    gridPainter.end();
    EXPECT_EQ(grid.pixel(2, 2), canvas.pixel(2, 2));
    return canvas.pixel(2, 2);
  };
  EXPECT_EQ(shown(), kRed);
  bitmap.ReplaceColor(kRed, 0xFF00FF00u);
  EXPECT_EQ(shown(), 0xFF00FF00u);
  bitmap.LockBits();
  // Written and drawn while still locked: the draw must not rely on UnlockBits to notice the
  // change.
  bitmap.GetScanLine(2)[2] = 0xFF0000FFu;
  EXPECT_EQ(shown(), 0xFF0000FFu);
  // This write comes after the last draw and before the unlock, so the copy made by that draw is
  // out of date and must not be used again.
  bitmap.GetScanLine(2)[2] = 0xFF123456u;
  bitmap.UnlockBits();
  EXPECT_EQ(shown(), 0xFF123456u);
  bitmap.MakeGray(0);
  EXPECT_EQ(qRed(shown()), qGreen(shown()));
  bitmap.LoadFromGPImage(test::Filled(4, 4, kRed));
  EXPECT_EQ(shown(), kRed);
}

TEST_F(DrawingTest, NineGridKeepsCornersAndStretchesTheRest) {
  // 9 x 9 source: 3 x 3 blocks of nine colours.
  const QRgb colours[3][3] = {{0xFFFF0000u, 0xFF00FF00u, 0xFF0000FFu},
                              {0xFFFFFF00u, 0xFF00FFFFu, 0xFFFF00FFu},
                              {0xFF800000u, 0xFF008000u, 0xFF000080u}};
  QImage source(9, 9, QImage::Format_ARGB32);
  for (int y = 0; y < 9; ++y) {
    // Integer division maps pixels 0 to 2, 3 to 5 and 6 to 8 to the three blocks in each
    // direction.
    for (int x = 0; x < 9; ++x) source.setPixel(x, y, colours[y / 3][x / 3]);
  }
  TQuarvBitmap bitmap;
  bitmap.LoadFromGPImage(source);
  QImage canvas = Canvas(40, 30);
  QPainter painter(&canvas);
  // The target covers x 5 to 34 and y 5 to 24. With margins of 3 the columns are 5 to 7, 8 to 31
  // and 32 to 34, the rows 5 to 7, 8 to 21 and 22 to 24.
  bitmap.DrawNineGrid(painter, QRectF(5, 5, 30, 20), 3, 3, 3, 3);
  painter.end();
  // The probes sit on the first and last pixels of the blocks. Blending across a seam, or a margin
  // off by one, would give a colour that is not in the table.
  const struct {
    int x, y, row, column;
  } probes[] = {{5, 5, 0, 0},  {7, 7, 0, 0},   {8, 5, 0, 1},   {31, 7, 0, 1},  {32, 5, 0, 2},
                {34, 7, 0, 2}, {34, 15, 1, 2}, {34, 24, 2, 2}, {20, 24, 2, 1}, {5, 22, 2, 0},
                {5, 15, 1, 0}, {20, 15, 1, 1}, {8, 8, 1, 1},   {31, 21, 1, 1}};
  for (const auto& p : probes) {
    EXPECT_EQ(canvas.pixel(p.x, p.y), colours[p.row][p.column]) << p.x << "," << p.y;
  }
  // One pixel outside the target on either corner must stay white.
  EXPECT_EQ(canvas.pixel(4, 4), kWhite);
  EXPECT_EQ(canvas.pixel(35, 25), kWhite);
}

TEST_F(DrawingTest, FilesByExtension) {
  TQuarvBitmap bitmap;
  bitmap.LoadFromGPImage(test::Filled(5, 4, kRed));
  // The extension picks the format in any case, and an unknown one such as .xyz falls back to BMP.
  // The tolerance of 24 leaves room for the formats that change colours.
  for (const char* name : {"a/b/pic.png", "pic.JPG", "pic.jpeg", "pic.gif", "pic.bmp", "pic.xyz"}) {
    SCOPED_TRACE(name);
    const QString file = Path(QLatin1String(name));
    bitmap.SaveToFile(file);
    TQuarvBitmap back;
    back.LoadFromFile(file);
    EXPECT_EQ(back.GetGPImage().size(), QSize(5, 4));
    EXPECT_TRUE(test::Near(back.GetGPImage().pixel(2, 2), kRed, 24));
  }
  EXPECT_TRUE(test::ReadAll(Path(QStringLiteral("pic.xyz"))).startsWith("BM"));
  EXPECT_TRUE(test::ReadAll(Path(QStringLiteral("pic.gif"))).startsWith("GIF89a"));
  // Metafiles cannot be written from a bitmap, and this is reported as an error instead of falling
  // back to BMP.
  EXPECT_THROW(bitmap.SaveToFile(Path(QStringLiteral("pic.emf"))), EFCreateError);

  TQuarvBitmap missing;
  // A plain try block is used because the message text is checked as well as the type.
  try {
    missing.LoadFromFile(Path(QStringLiteral("none.png")));
    FAIL() << "no error";
  } catch (const EQuarvError& e) {
    EXPECT_EQ(e.Message(), QStringLiteral("TQuarvBitmap.LoadFromFile Error."));
  }
  QBuffer garbage;
  garbage.setData(QByteArrayLiteral("no picture"));
  garbage.open(QIODevice::ReadOnly);
  EXPECT_THROW(missing.LoadFromStream(garbage), EQuarvError);
}

TEST_F(DrawingTest, JpegOrientationIsAppliedOnLoad) {
  // 4 x 2: left half red, right half blue; EXIF says "turn a quarter clockwise".
  QImage image(4, 2, QImage::Format_RGB32);
  image.fill(Qt::blue);
  // The temporary painter ends with this statement, so the red half is in the image before it is
  // saved.
  QPainter(&image).fillRect(0, 0, 2, 2, Qt::red);
  QByteArray jpeg;
  QBuffer buffer(&jpeg);
  buffer.open(QIODevice::WriteOnly);
  ASSERT_TRUE(image.save(&buffer, "JPG", 100));
  // An APP1 segment right after the start marker: EXIF, big-endian TIFF,
  // one IFD entry "orientation (0x0112), SHORT, 1 value: 6".
  const QByteArray exif =
      QByteArray("Exif\0\0MM\0\x2A\0\0\0\x08\0\x01\x01\x12\0\x03\0\0\0\x01\0\x06\0\0\0\0\0\0", 32);
  // The segment goes in after the two bytes of the start marker. Its length field 0x22 is 34: the
  // 32 bytes of EXIF plus the field's own 2. Both arrays are given explicit sizes because they
  // contain zero bytes.
  jpeg.insert(2, QByteArray("\xFF\xE1\0\x22", 4) + exif);
  const QString file = Path(QStringLiteral("turned.jpg"));
  test::WriteFile(file, jpeg);
  EXPECT_EQ(TQuarvGpfn::ReadExifOrientation(file), 6);
  TQuarvBitmap bitmap;
  bitmap.LoadFromFile(file);
  // A clockwise quarter turn makes 4 x 2 into 2 x 4 and brings the left side to the top, so red is
  // above and blue below. The wide tolerance allows for JPG smearing colours at the border.
  ASSERT_EQ(bitmap.GetGPImage().size(), QSize(2, 4));
  EXPECT_TRUE(test::Near(bitmap.GetGPImage().pixel(1, 0), kRed, 60));
  EXPECT_TRUE(test::Near(bitmap.GetGPImage().pixel(0, 3), 0xFF0000FFu, 60));
}

TEST_F(DrawingTest, ExifOrientationTable) {
  QImage image(2, 1, QImage::Format_ARGB32);
  image.setPixel(0, 0, kRed);
  image.setPixel(1, 0, kWhite);
  // Value 3 is a half turn, 6 a quarter clockwise and 8 a quarter counter-clockwise. The mirrored
  // values 2 and 5 leave the picture as it is.
  const struct {
    int orientation;
    QSize size;
    QPoint red;
  } cases[] = {{1, QSize(2, 1), QPoint(0, 0)}, {3, QSize(2, 1), QPoint(1, 0)},
               {6, QSize(1, 2), QPoint(0, 0)}, {8, QSize(1, 2), QPoint(0, 1)},
               {5, QSize(2, 1), QPoint(0, 0)}, {2, QSize(2, 1), QPoint(0, 0)}};
  for (const auto& c : cases) {
    QImage turned = image;
    TQuarvGpfn::ApplyExifOrientation(turned, c.orientation);
    ASSERT_EQ(turned.size(), c.size) << c.orientation;
    EXPECT_EQ(turned.pixel(c.red), kRed) << c.orientation;
  }
}

TEST_F(DrawingTest, GraphicsInAndOut) {
  TGraphic png(TGraphicKind::Png);
  png.SetImage(test::Filled(40, 20, kRed));
  TQuarvBitmap bitmap;
  bitmap.Assign(&png);
  EXPECT_EQ(bitmap.GetWidth(), 40);

  TGraphic icon(TGraphicKind::Icon);
  // The picture keeps its proportions: 40 x 20 fits into 16 x 16 as 16 x 8, in rows 4 to 11. Row 8
  // is therefore red and row 1 clear.
  bitmap.AssignToIcon(icon, 16, 16);
  ASSERT_EQ(icon.Image().size(), QSize(16, 16));
  EXPECT_TRUE(test::Near(icon.Image().pixel(8, 8), kRed, 2));
  EXPECT_EQ(qAlpha(icon.Image().pixel(8, 1)), 0);

  TPicture picture;
  bitmap.AssignToPicture(picture);
  ASSERT_TRUE(picture.Graphic());
  // An empty TPicture receives a graphic of kind Png.
  EXPECT_EQ(picture.Graphic()->Kind(), TGraphicKind::Png);
  TQuarvBitmap fromPicture;
  fromPicture.Assign(&picture);
  EXPECT_EQ(fromPicture.GetGPImage().pixel(3, 3), kRed);

  TGraphic metafile(TGraphicKind::Metafile);
  bitmap.AssignToMetafile(metafile);
  // Only the proportions are checked, as the size in millimetres need not be the same everywhere.
  EXPECT_GT(metafile.MMSize().width(), metafile.MMSize().height());
  TGraphic gif(TGraphicKind::Gif);
  // GIF is refused as a target here, although saving to a .gif file works.
  EXPECT_THROW(bitmap.AssignToGraphic(gif), EConvertError);
  TGraphic bmp(TGraphicKind::Bitmap);
  bitmap.AssignToGraphic(bmp);
  EXPECT_EQ(bmp.Image().size(), QSize(40, 20));
  // Assigning a null graphic empties the bitmap; the cast names the overload.
  fromPicture.Assign(static_cast<const TGraphic*>(nullptr));
  EXPECT_TRUE(fromPicture.IsEmpty());
}

// ---- brush, pen, font, string format ----

TEST_F(DrawingTest, SavedXmlKeepsTheEnumerationNames) {
  // Enumeration values are stored by name, so renaming a value in the code would break files
  // already saved. These checks hold the spelling fixed.
  TQuarvBrush brush;
  brush.SetBrushType(bteHatch);
  brush.SetHatchStyle(HatchStyleDiagonalCross);
  const QString brushXml = brush.SaveToXmlText(false);
  EXPECT_TRUE(brushXml.contains(QStringLiteral("BrushType=\"bteHatch\""))) << brushXml.toStdString();
  EXPECT_TRUE(brushXml.contains(QStringLiteral("HatchStyle=\"HatchStyleDiagonalCross\"")));
  // Colours are stored as signed 32-bit numbers: opaque black 0xFF000000 reads -16777216 and
  // opaque white 0xFFFFFFFF reads -1.
  EXPECT_TRUE(brushXml.contains(QStringLiteral("SolidColor=\"-16777216\"")));
  EXPECT_TRUE(brushXml.contains(QStringLiteral("HatchBackColor=\"-1\"")));

  TQuarvPen pen;
  pen.SetStartCap(lcdRoundAnchor);
  pen.SetEndCap(lcdArrowAnchor);
  pen.SetDashStyle(DashStyleDot);
  pen.SetLineJoin(LineJoinBevel);
  pen.SetAlign(PenAlignmentInset);
  pen.SetWidth(2.5f);
  const QString penXml = pen.SaveToXmlText(false);
  for (const char* expected :
       {"Align=\"PenAlignmentInset\"", "DashStyle=\"DashStyleDot\"", "EndCap=\"lcdArrowAnchor\"",
        "LineJoin=\"LineJoinBevel\"", "StartCap=\"lcdRoundAnchor\"", "Width=\"2.5\""}) {
    EXPECT_TRUE(penXml.contains(QLatin1String(expected))) << expected << " in " << penXml.toStdString();
  }

  TQuarvFont font;
  // A set is written as its names joined by commas, without blanks.
  font.SetStyle(TFontStyles{fsBold, fsItalic});
  EXPECT_TRUE(font.SaveToXmlText(false).contains(QStringLiteral("Style=\"fsBold,fsItalic\"")));

  TQuarvStringFormat format;
  format.SetHorzAlign(StringAlignmentCenter);
  format.SetTrimming(StringTrimmingEllipsisWord);
  const QString formatXml = format.SaveToXmlText(false);
  EXPECT_TRUE(formatXml.contains(QStringLiteral("HorzAlign=\"StringAlignmentCenter\"")));
  EXPECT_TRUE(formatXml.contains(QStringLiteral("Trimming=\"StringTrimmingEllipsisWord\"")));
  EXPECT_TRUE(formatXml.contains(QStringLiteral("VertAlign=\"StringAlignmentNear\"")));

  // Names load back in any case; the values match.
  TQuarvPen penBack;
  // The whole text is lowered and then just the class name is put back, so attribute names and
  // enumeration names must both be matched without regard to case.
  penBack.LoadFromXmlText(penXml.toLower().replace(QStringLiteral("tquarvpen"), QStringLiteral("TQuarvPen")));
  EXPECT_TRUE(penBack.Equal(&pen));
  TQuarvBrush brushBack;
  brushBack.LoadFromXmlText(brushXml);
  EXPECT_TRUE(brushBack.Equal(&brush));
  // Hatch styles run from 0 to 52; the name of the last one shows that none is missing or out of
  // order.
  EXPECT_EQ(QuarvEnumInfo(TGPHatchStyle{}).Count(), 53);
  EXPECT_EQ(QuarvEnumInfo(TGPHatchStyle{}).Name(52), QStringLiteral("HatchStyleSolidDiamond"));
}

TEST_F(DrawingTest, BrushChangesAndTextures) {
  TQuarvBrush brush;
  int changes = 0;
  QObject::connect(&brush.OnChange, &TChangeNotifier::Changed, [&] { ++changes; });
  // The brush is opaque black from the start, so setting that colour again changes nothing and
  // sends no notice.
  brush.SetSolidColor(0xFF000000u);
  EXPECT_EQ(changes, 0);
  brush.SetSolidColor(0xFF00FF00u);
  EXPECT_EQ(changes, 1);
  EXPECT_EQ(brush.GetGPBrush().color().rgba(), 0xFF00FF00u);

  brush.SetBrushType(bteHatch);
  brush.SetHatchForeColor(kRed);
  // One notice for the type and one for the colour bring the count from 1 to 3.
  EXPECT_EQ(changes, 3);
  QImage canvas = Canvas(16, 16, 0xFF123456u);
  QPainter(&canvas).fillRect(canvas.rect(), brush.GetGPBrush());
  // The pattern repeats every 8 pixels: rows 0 and 8 carry the hatch colour. Row 1 is white
  // although the canvas is not, so the gaps are painted in the back colour.
  EXPECT_EQ(canvas.pixel(5, 0), kRed);
  EXPECT_EQ(canvas.pixel(5, 1), kWhite);
  EXPECT_EQ(canvas.pixel(5, 8), kRed);

  brush.SetHatchStyle(HatchStyleVertical);
  QImage vertical = Canvas(16, 16);
  QPainter(&vertical).fillRect(vertical.rect(), brush.GetGPBrush());
  // With the vertical style the lines are columns 0 and 8 instead.
  EXPECT_EQ(vertical.pixel(0, 5), kRed);
  EXPECT_EQ(vertical.pixel(1, 5), kWhite);
  EXPECT_EQ(vertical.pixel(8, 13), kRed);
}

TEST_F(DrawingTest, PenCapsMapToTheDrawingLibraryNumbers) {
  // Plain caps are numbered 0 to 3 and the anchors go on from 17, so the numbers are not one
  // unbroken run.
  const struct {
    TGPLineCapD cap;
    int number;
  } cases[] = {{lcdNone, 0},          {lcdSquare, 1},       {lcdRound, 2},          {lcdTriangle, 3},
               {lcdSquareAnchor, 17}, {lcdRoundAnchor, 18}, {lcdDiamondAnchor, 19}, {lcdArrowAnchor, 20}};
  for (const auto& c : cases) {
    TQuarvPen pen;
    pen.SetStartCap(c.cap);
    EXPECT_EQ(pen.GPStartCap(), c.number) << QuarvEnumInfo(c.cap).Name(c.cap).toStdString();
  }
  TQuarvPen pen;
  // A new pen has round ends and joins.
  EXPECT_EQ(pen.GetGPPen().capStyle(), Qt::RoundCap);
  EXPECT_EQ(pen.GetGPPen().joinStyle(), Qt::RoundJoin);
  pen.SetStartCap(lcdSquare);
  // A QPen has one cap style for both ends. With a square start and a round end it is made flat,
  // and the ends are painted separately.
  EXPECT_EQ(pen.GetGPPen().capStyle(), Qt::FlatCap);  // the ends differ: caps are drawn
  pen.SetEndCap(lcdSquare);
  pen.SetDashStyle(DashStyleDashDot);
  EXPECT_EQ(pen.GetGPPen().capStyle(), Qt::SquareCap);
  EXPECT_EQ(pen.GetGPPen().style(), Qt::DashDotLine);
}

TEST_F(DrawingTest, AnchorCapsAreDrawnAtTheLineEnds) {
  // A horizontal line of width 4 from (10, 20) to (50, 20): anchors are 8
  // across, the arrow's tip sits on the end point.
  auto draw = [](TGPLineCapD start, TGPLineCapD end) {
    TQuarvPen pen;
    pen.SetWidth(4);
    pen.SetColor(kRed);
    pen.SetStartCap(start);
    pen.SetEndCap(end);
    QImage canvas = Canvas(64, 40);
    QPainter painter(&canvas);
    pen.DrawLine(painter, QPointF(10, 20), QPointF(50, 20));
    return canvas;
  };
  // Without caps the probes around the ends are white, which shows that the red found there later
  // belongs to the anchors.
  const QImage plain = draw(lcdNone, lcdNone);
  EXPECT_EQ(plain.pixel(30, 20), kRed);
  EXPECT_EQ(plain.pixel(7, 17), kWhite);
  EXPECT_EQ(plain.pixel(44, 17), kWhite);
  EXPECT_EQ(plain.pixel(51, 20), kWhite);

  const QImage anchors = draw(lcdSquareAnchor, lcdArrowAnchor);
  // The square is 8 across and centred on (10, 20), so it covers x 6 to 13 and y 16 to 23.
  EXPECT_EQ(anchors.pixel(7, 17), kRed);  // inside the square, outside the line
  EXPECT_EQ(anchors.pixel(7, 23), kRed);
  EXPECT_EQ(anchors.pixel(44, 17), kRed);    // the arrow head's wide part
  EXPECT_EQ(anchors.pixel(51, 20), kWhite);  // nothing past the tip
  EXPECT_EQ(anchors.pixel(49, 17), kWhite);  // the head narrows to its tip

  const QImage round = draw(lcdRoundAnchor, lcdDiamondAnchor);
  EXPECT_EQ(round.pixel(7, 20), kRed);
  // The pixel (6, 16) would be the corner of a square anchor; the circle of radius 4 does not
  // reach it.
  EXPECT_EQ(round.pixel(6, 16), kWhite);  // outside the circle's corner
  EXPECT_EQ(round.pixel(53, 20), kRed);   // the diamond reaches past the end
  // The diamond is centred on the end point and reaches 4 pixels out along the axis, but near its
  // tip it is too narrow to touch y = 17.
  EXPECT_EQ(round.pixel(53, 17), kWhite);
}

TEST_F(DrawingTest, InsetPenStaysInsideTheRectangle) {
  // A centred pen of width 4 on the left edge at x = 5 covers 3 to 6. An inset pen moves inwards
  // and covers 5 to 8, so pixel 3 turns white while 6 stays red.
  TQuarvPen pen;
  pen.SetWidth(4);
  pen.SetColor(kRed);
  QImage centred = Canvas(30, 30);
  {
    QPainter painter(&centred);
    pen.DrawRectangle(painter, QRectF(5, 5, 20, 20));
  }
  EXPECT_EQ(centred.pixel(3, 15), kRed);
  pen.SetAlign(PenAlignmentInset);
  QImage inset = Canvas(30, 30);
  {
    QPainter painter(&inset);
    pen.DrawRectangle(painter, QRectF(5, 5, 20, 20));
  }
  EXPECT_EQ(inset.pixel(3, 15), kWhite);
  EXPECT_EQ(inset.pixel(6, 15), kRed);
}

TEST_F(DrawingTest, FontRules) {
  TQuarvFont font;
  EXPECT_EQ(font.Name(), GetMenuFont().Font.family());
  EXPECT_EQ(font.Color(), clMenuText);
  int changes = 0;
  QObject::connect(&font.OnChange, &TChangeNotifier::Changed, [&] { ++changes; });
  // A negative size loses its sign.
  font.SetSize(-12);
  EXPECT_FLOAT_EQ(font.Size(), 12.0f);
  font.SetBold(true);
  EXPECT_TRUE(IsFontBold(font));
  font.SetBold(true);
  // One notice for the size and one for the first SetBold; the second SetBold changes nothing.
  EXPECT_EQ(changes, 2);

  // An unknown family falls back to the default font when drawing, but style and size are kept.
  font.SetName(QStringLiteral("No Such Family 123"));
  EXPECT_EQ(font.GetGPFont().family(), GetDefaultFontName());
  EXPECT_TRUE(font.GetGPFont().bold());
  EXPECT_DOUBLE_EQ(font.GetGPFont().pointSizeF(), 12.0);

  font.SetColor(0x0000FF);  // red in the window system's BGR order
  font.SetAlpha(128);
  EXPECT_EQ(font.GetBrush().color().rgba(), qRgba(255, 0, 0, 128));
  // A system colour is looked up in the palette when the brush is asked for.
  font.SetColor(clWindowText);
  EXPECT_EQ(font.GetBrush().color().rgb(), QGuiApplication::palette().color(QPalette::Text).rgb());

  font.SetSize(12.6f);
  TVclFont vcl;
  font.AssignTo(vcl);
  // The target font holds whole points, so 12.6 is rounded to 13, and the copy taken back from it
  // has 13 as well. The system colour survives as itself and is not turned into a fixed value.
  EXPECT_EQ(vcl.Font.pointSize(), 13);
  EXPECT_TRUE(vcl.Font.bold());
  TQuarvFont copy;
  copy.Assign(vcl);
  EXPECT_FLOAT_EQ(copy.Size(), 13.0f);
  EXPECT_EQ(copy.Color(), clWindowText);
  EXPECT_TRUE(IsFontBold(copy));
}

TEST_F(DrawingTest, TextIsDrawnInTheFontColourAndClipped) {
  TQuarvFont font;
  font.SetColor(0x0000FF);
  font.SetSize(14);
  TQuarvStringFormat format;
  format.SetHorzAlign(StringAlignmentCenter);
  format.SetVertAlign(StringAlignmentCenter);
  QImage canvas = Canvas(120, 40);
  {
    QPainter painter(&canvas);
    // The row of letters is meant to be far wider than the 80 pixels given, so text that is not
    // clipped would show red beside the rectangle.
    TQuarvGpfn::DrawString(painter, QStringLiteral("WWWWWWWWWWWWWWWWWWWWWWWWWWWW"), font,
                           QRectF(20, 10, 80, 20), &format);
  }
  bool inside = false;
  bool outside = false;
  for (int y = 0; y < canvas.height(); ++y) {
    for (int x = 0; x < canvas.width(); ++x) {
      // Only strong red counts: the pale pixels at the smoothed edges of letters are passed over.
      if (qRed(canvas.pixel(x, y)) > 200 && qGreen(canvas.pixel(x, y)) < 80) {
        (QRect(20, 10, 80, 20).contains(x, y) ? inside : outside) = true;
      }
    }
  }
  EXPECT_TRUE(inside);
  EXPECT_FALSE(outside);
  format.SetFlags(StringFormatFlagsNoWrap);
  format.SetTrimming(StringTrimmingEllipsisCharacter);
  // Trimming and flags are translated into Qt's elide mode and wrapping, and the alignment set
  // earlier must still hold.
  EXPECT_EQ(format.GetGPStringFormat().Elide, Qt::ElideRight);
  EXPECT_FALSE(format.GetGPStringFormat().Wrap);
  EXPECT_EQ(format.GetGPStringFormat().Alignment, Qt::AlignHCenter | Qt::AlignVCenter);
}

// ---- points ----

TEST_F(DrawingTest, PointListText) {
  // Numbers are read in pairs, split by blanks or by "|". A number left over at the end is
  // dropped, so "1 2 3" gives one point.
  const struct {
    const char* text;
    std::vector<QPointF> points;
  } cases[] = {{"1 2 3 4", {QPointF(1, 2), QPointF(3, 4)}},
               {"1|2|3|4", {QPointF(1, 2), QPointF(3, 4)}},
               {"1 2 3", {QPointF(1, 2)}},
               {"", {}}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    TXmlDocument doc(QStringLiteral("Points"));
    doc.Root()->SetValue(QLatin1String(c.text));
    TQuarvPointFList list;
    // This point must be gone after loading, also for the empty text: loading replaces the list
    // and does not add to it.
    list.AddPoint(9, 9);
    list.LoadFromXmlNode(doc.Root());
    EXPECT_EQ(list.GetPointArray(), QVector<QPointF>(c.points.begin(), c.points.end()));
  }
  // "|" comes first in "1|2 3|4": "2 3" is then one coordinate, not a number.
  for (const char* bad : {"1 x", "1|2 3|4", "1 2 3 4,5,6"}) {
    TXmlDocument doc(QStringLiteral("Points"));
    doc.Root()->SetValue(QLatin1String(bad));
    TQuarvPointFList list;
    EXPECT_THROW(list.LoadFromXmlNode(doc.Root()), EConvertError) << bad;
  }

  TQuarvPointFList list;
  list.AddPoint(1.5f, 2);
  list.AddPoint(-3, 4.25f);
  TXmlDocument doc(QStringLiteral("Points"));
  list.SaveToXmlNode(doc.Root());
  EXPECT_EQ(doc.Root()->GetValue(), QStringLiteral("1.5 2 -3 4.25"));
  EXPECT_EQ(list.GetItem(-1)->X(), -3.0f);
  // x runs from -3 to 1.5, which is 4.5 wide, and y from 2 to 4.25, which is 2.25 high.
  EXPECT_EQ(list.GetBounds(), QRectF(-3, 2, 4.5, 2.25));
  EXPECT_EQ(TQuarvPointFList().GetBounds(), QRectF(0, 0, 0, 0));
  // Source and target are the same list. The copying must stop after the two points it began with,
  // although the list grows as it runs; item 3 is then a copy of item 1.
  AppendPointCopies(list, list);
  EXPECT_EQ(list.GetCount(), 4);
  EXPECT_EQ(list.GetItem(3)->Y(), 4.25f);
}

// A point list as a published property of a payload keeps its text form.
class TStroke : public TQuarvPersistent {
  QUARV_RTTI_CLASS()

 public:
  TQuarvPointFList m_points;
  TQuarvPen m_pen;
};

// The description is built at the first call and shared from then on. It links to the parent's
// description, and the names given to Field are the ones used in the XML.
const TClassInfo& TStroke::StaticClassInfo() {
  static const TClassInfo info =
      TClassInfoBuilder<TStroke>(QStringLiteral("TStroke"), &TQuarvPersistent::StaticClassInfo())
          .Field(QStringLiteral("Pen"), &TStroke::m_pen)
          .Field(QStringLiteral("Points"), &TStroke::m_points)
          .Build();
  return info;
}

TEST_F(DrawingTest, PayloadWithPenAndPointsRoundTrips) {
  TStroke stroke;
  stroke.m_pen.SetColor(0x80FF0000u);
  stroke.m_pen.SetEndCap(lcdArrowAnchor);
  stroke.m_points.AddPoint(0, 0);
  stroke.m_points.AddPoint(10.5f, 20);
  // The points appear as the text of one element, not as a child for each point, and the order of
  // the pairs is kept.
  const QString xml = stroke.SaveToXmlText(false);
  EXPECT_TRUE(xml.contains(QStringLiteral("<Points>0 0 10.5 20</Points>"))) << xml.toStdString();
  TStroke back;
  back.LoadFromXmlText(xml);
  EXPECT_EQ(back.m_pen.Color(), 0x80FF0000u);
  EXPECT_EQ(back.m_pen.EndCap(), lcdArrowAnchor);
  EXPECT_EQ(back.m_points.GetPointArray(), stroke.m_points.GetPointArray());
}

// ---- helpers ----

TEST_F(DrawingTest, GeometryAndColourHelpers) {
  EXPECT_EQ(TQuarvGpfn::CenterFitRect(QRectF(0, 0, 40, 20), QRectF(10, 10, 16, 16)), QRectF(10, 14, 16, 8));
  EXPECT_EQ(TQuarvGpfn::CenterFitRect(QRectF(0, 0, 10, 40), QRectF(0, 0, 20, 20)), QRectF(7.5, 0, 5, 20));
  EXPECT_EQ(TQuarvGpfn::CenterFitRect(QRectF(0, 0, 0, 40), QRectF(0, 0, 20, 20)), QRectF(0, 0, 0, 0));
  // The right and bottom edges count as inside, so (10, 10) is in and 10.01 is out.
  EXPECT_TRUE(TQuarvGpfn::PtInRect(QPointF(10, 10), QRectF(0, 0, 10, 10)));
  EXPECT_TRUE(TQuarvGpfn::PtInRect(QPointF(0, 0), QRectF(0, 0, 10, 10)));
  EXPECT_FALSE(TQuarvGpfn::PtInRect(QPointF(10.01, 5), QRectF(0, 0, 10, 10)));

  // Alpha comes first in this order, then red, green and blue.
  EXPECT_EQ(TQuarvGpfn::MakeColor(0x12, 0x34, 0x56, 0x78), 0x12345678u);
  // Window colours hold red in the lowest byte: 0x00563412 is red 12, green 34, blue 56. Turning
  // it into ARGB swaps red and blue and adds full alpha; the way back drops the alpha.
  EXPECT_EQ(TQuarvGpfn::ColorToARGB(0x00563412), 0xFF123456u);
  EXPECT_EQ(TQuarvGpfn::MakeAlphaColor(0x40, 0x00563412), 0x40123456u);
  EXPECT_EQ(TQuarvGpfn::ARGBToColor(0x80123456u), 0x00563412);
  EXPECT_EQ(TQuarvGpfn::GetAlpha(0x80123456u), 0x80);
  // A system colour is first resolved through the palette, then given as a plain window colour.
  EXPECT_EQ(TQuarvGpfn::ColorToRGB(clMenuText),
            TQuarvGpfn::ARGBToColor(QGuiApplication::palette().color(QPalette::WindowText).rgb()));

  QPainterPath path;
  TQuarvGpfn::MakeRoundRectPath(path, QRectF(0, 0, 40, 20), 5);
  EXPECT_EQ(path.boundingRect(), QRectF(0, 0, 40, 20));
  EXPECT_TRUE(path.contains(QPointF(20, 10)));
  EXPECT_TRUE(path.contains(QPointF(20, 0.5)));
  // The corner's circle has its centre at (5, 5). The point (0.5, 0.5) is about 6.4 away from it,
  // more than the radius of 5, so it lies outside although the bounding rectangle contains it.
  EXPECT_FALSE(path.contains(QPointF(0.5, 0.5)));
  EXPECT_FALSE(path.contains(QPointF(39.5, 19.5)));

  EXPECT_EQ(StockBrushes().GrayBrush().color().rgba(), 0xFF808080u);
  EXPECT_EQ(StockBrushes().SilverBrush().color().rgba(), 0xFFC0C0C0u);
  EXPECT_TRUE(GetInstalledFontNames().contains(GetDefaultFontName()));
}

}  // namespace
}  // namespace quarv
