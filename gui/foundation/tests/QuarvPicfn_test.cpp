/*
 * Sends pictures through TQuarvPicfn's load, save, clone and naming functions and checks what
 * comes back. The usual path is a round trip: Encode turns a painted QImage into bytes through a
 * TGraphic and a memory buffer, Decode hands those bytes to LoadGraphicStream, and the test
 * compares kind, size and pixels. Other tests put the encoded bytes in a file first, so that the
 * name's extension plays a part too. The GIF tests at the end use larger images made to strain the
 * palette and the code table.
 */
#include "quarv/QuarvPicfn.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QFile>
#include <QRandomGenerator>

#include "DrawingTestSupport.h"

namespace quarv {
namespace {

QByteArray Encode(const QImage& image, TGraphicKind kind) {
  TGraphic graphic(kind);
  graphic.SetImage(image);
  QByteArray bytes;
  // The buffer writes straight into bytes, which is declared first and so outlives it.
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  graphic.SaveToStream(buffer);
  return bytes;
}

// An empty extension gives the loader no hint, so the bytes alone must decide the kind. The result
// is null when nothing can read them, so callers test it before using it.
std::unique_ptr<TGraphic> Decode(const QByteArray& bytes, const QString& extension) {
  QBuffer buffer;
  buffer.setData(bytes);
  buffer.open(QIODevice::ReadOnly);
  return TQuarvPicfn::LoadGraphicStream(buffer, extension);
}

// Four blocks of 4x3 pixels cover the whole 8x6 image, so no pixel is left unset although the
// image is never filled first. For example, (1, 1) is red, (6, 1) green and (6, 4) yellow. Four
// colours also fit any GIF palette without loss.
QImage Quadrants() {
  QImage image(8, 6, QImage::Format_ARGB32);
  QPainter p(&image);
  p.fillRect(0, 0, 4, 3, Qt::red);
  p.fillRect(4, 0, 4, 3, Qt::green);
  p.fillRect(0, 3, 4, 3, Qt::blue);
  p.fillRect(4, 3, 4, 3, Qt::yellow);
  return image;
}

class PicfnTest : public test::ShippedDataTest {};

TEST_F(PicfnTest, EveryWritableKindReadsBackAsItsOwnKind) {
  const struct {
    TGraphicKind kind;
    // Allowed colour difference for test::Near. JPEG is lossy and needs room; the other kinds must
    // return the exact colours.
    int tolerance;
  } cases[] = {{TGraphicKind::Png, 0},
               {TGraphicKind::Bitmap, 0},
               {TGraphicKind::Gif, 0},
               {TGraphicKind::Icon, 0},
               {TGraphicKind::Jpeg, 40}};
  for (const auto& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.kind));
    std::unique_ptr<TGraphic> graphic = Decode(Encode(Quadrants(), c.kind), QString());
    ASSERT_TRUE(graphic);
    EXPECT_EQ(graphic->Kind(), c.kind);
    // Stops here on a wrong size, because the pixel reads below could then fall outside the image.
    ASSERT_EQ(graphic->Image().size(), QSize(8, 6));
    // Both sample points lie inside their block, away from the edges where JPEG mixes neighbouring
    // colours.
    EXPECT_TRUE(test::Near(graphic->Image().pixel(1, 1), qRgb(255, 0, 0), c.tolerance));
    EXPECT_TRUE(test::Near(graphic->Image().pixel(6, 4), qRgb(255, 255, 0), c.tolerance));
  }
}

TEST_F(PicfnTest, PngNamedJpgLoadsAsPngFromTheCallersPosition) {
  // Bytes before the picture: every attempt must start where the call did.
  const QByteArray bytes = QByteArrayLiteral("junk") + Encode(Quadrants(), TGraphicKind::Png);
  QBuffer buffer;
  buffer.setData(bytes);
  buffer.open(QIODevice::ReadOnly);
  // Skips the four bytes of "junk". The JPEG hint is wrong, so a second attempt is needed; going
  // back to 0 instead of 4 would give the PNG reader the junk in place of its signature.
  buffer.seek(4);
  std::unique_ptr<TGraphic> graphic = TQuarvPicfn::LoadGraphicStream(buffer, QStringLiteral(".jpg"));
  ASSERT_TRUE(graphic);
  EXPECT_EQ(graphic->Kind(), TGraphicKind::Png);
  EXPECT_EQ(graphic->Image().size(), QSize(8, 6));

  // The same mismatch through a file. The capitals in the extension must not matter either.
  const QString file = Path(QStringLiteral("photo.JPG"));
  test::WriteFile(file, Encode(Quadrants(), TGraphicKind::Png));
  graphic = TQuarvPicfn::LoadGraphicFile(file);
  ASSERT_TRUE(graphic);
  EXPECT_EQ(graphic->Kind(), TGraphicKind::Png);
}

// The extension is only a hint: an unknown one, or a known one without a decoder, must still lead
// to the kind found in the bytes. Content that fits no kind gives null.
TEST_F(PicfnTest, UnknownExtensionAndMetafilesFallThroughToTheContent) {
  const QString gif = Path(QStringLiteral("animation.dat"));
  test::WriteFile(gif, Encode(Quadrants(), TGraphicKind::Gif));
  std::unique_ptr<TGraphic> graphic = TQuarvPicfn::LoadGraphicFile(gif);
  ASSERT_TRUE(graphic);
  EXPECT_EQ(graphic->Kind(), TGraphicKind::Gif);

  // No metafile decoder here: a ".emf" holding a PNG still loads.
  graphic = Decode(Encode(Quadrants(), TGraphicKind::Png), QStringLiteral(".emf"));
  ASSERT_TRUE(graphic);
  EXPECT_EQ(graphic->Kind(), TGraphicKind::Png);

  // QByteArrayLiteral takes its length from the literal, so the zero bytes inside do not cut the
  // data short.
  EXPECT_FALSE(Decode(QByteArrayLiteral("\x01\x00\x09\x00 not a metafile"), QStringLiteral(".wmf")));
  // A missing file gives null here, whereas IsJpegFile throws for one.
  EXPECT_FALSE(TQuarvPicfn::LoadGraphicFile(Path(QStringLiteral("missing.png"))));
}

TEST_F(PicfnTest, LoadPictureFileReportsFailureAndKeepsThePicture) {
  TPicture picture;
  const QString good = Path(QStringLiteral("a.bmp"));
  test::WriteFile(good, Encode(Quadrants(), TGraphicKind::Bitmap));
  ASSERT_TRUE(TQuarvPicfn::LoadPictureFile(picture, good));
  ASSERT_TRUE(picture.Graphic());
  EXPECT_EQ(picture.Graphic()->Kind(), TGraphicKind::Bitmap);

  // The picture already holds the bitmap, so a failed load must return false without clearing or
  // replacing it.
  const QString bad = Path(QStringLiteral("b.png"));
  test::WriteFile(bad, QByteArrayLiteral("not a picture at all"));
  EXPECT_FALSE(TQuarvPicfn::LoadPictureFile(picture, bad));
  EXPECT_EQ(picture.Graphic()->Kind(), TGraphicKind::Bitmap);
}

// A metafile needs two rows because one kind covers both extensions: the enhanced flag chooses
// ".emf" over ".wmf". Kind None has no extension and cannot be cloned.
TEST_F(PicfnTest, GraphicExtensionsAndClones) {
  const struct {
    TGraphicKind kind;
    bool enhanced;
    const char* ext;
  } cases[] = {{TGraphicKind::Jpeg, false, ".jpg"},    {TGraphicKind::Png, false, ".png"},
               {TGraphicKind::Bitmap, false, ".bmp"},  {TGraphicKind::Gif, false, ".gif"},
               {TGraphicKind::Metafile, true, ".emf"}, {TGraphicKind::Metafile, false, ".wmf"},
               {TGraphicKind::Icon, false, ".ico"},    {TGraphicKind::None, false, ""}};
  for (const auto& c : cases) {
    TGraphic graphic(c.kind);
    graphic.SetEnhanced(c.enhanced);
    graphic.SetImage(Quadrants());
    EXPECT_EQ(TQuarvPicfn::GetGraphicExt(&graphic), QLatin1String(c.ext));
    std::unique_ptr<TGraphic> clone = TQuarvPicfn::CloneGraphic(&graphic);
    if (c.kind == TGraphicKind::None) {
      EXPECT_FALSE(clone);
      // The clone is null for None, so the checks below would dereference a null pointer.
      continue;
    }
    ASSERT_TRUE(clone);
    EXPECT_EQ(clone->Kind(), c.kind);
    EXPECT_EQ(clone->Enhanced(), c.enhanced);
    // QImage compares size and pixels, so this holds whether or not the clone shares its data.
    EXPECT_EQ(clone->Image(), graphic.Image());
  }
  EXPECT_TRUE(TQuarvPicfn::GetGraphicExt(nullptr).isEmpty());
}

TEST_F(PicfnTest, JpegSignature) {
  const QString jpeg = Path(QStringLiteral("x.bin"));
  // Four bytes are no complete picture, and the name says nothing of JPEG: the leading bytes alone
  // decide.
  test::WriteFile(jpeg, QByteArrayLiteral("\xFF\xD8\xFF\xE0"));
  EXPECT_TRUE(TQuarvPicfn::IsJpegFile(jpeg));
  const QString shortFile = Path(QStringLiteral("short.jpg"));
  // A file too short for the signature is a plain "no", even with a JPEG name; only a file that
  // cannot be opened throws.
  test::WriteFile(shortFile, QByteArrayLiteral("\xFF"));
  EXPECT_FALSE(TQuarvPicfn::IsJpegFile(shortFile));
  EXPECT_THROW(TQuarvPicfn::IsJpegFile(Path(QStringLiteral("none.jpg"))), EFOpenError);
}

TEST_F(PicfnTest, SavingCreatesTheFolderAndAMetafileLeavesNothing) {
  TGraphic png(TGraphicKind::Png);
  png.SetImage(Quadrants());
  // Neither "new" nor "deeper" exists yet, so the save has to create both levels.
  const QString file = Path(QStringLiteral("new/deeper/pic.png"));
  TQuarvPicfn::SaveGraphicFile(png, file);
  std::unique_ptr<TGraphic> back = TQuarvPicfn::LoadGraphicFile(file);
  ASSERT_TRUE(back);
  EXPECT_EQ(back->Image().pixel(6, 1), qRgb(0, 255, 0));

  TGraphic metafile(TGraphicKind::Metafile);
  metafile.SetImage(Quadrants());
  const QString emf = Path(QStringLiteral("pic.emf"));
  EXPECT_THROW(TQuarvPicfn::SaveGraphicFile(metafile, emf), EFCreateError);
  // A save that opened the file before finding the kind unwritable would leave an empty file
  // behind.
  EXPECT_FALSE(QFileInfo::exists(emf));
}

// An accepted name comes back unchanged, capitals included; a refused one comes back empty. Both
// slash styles, a leading dot and control characters are refused, and only the last extension
// counts, so "photo.png.exe" fails.
TEST(PicfnAllowList, OutsideNamesArePlainPictureNamesOnly) {
  const struct {
    const char* name;
    bool accepted;
  } cases[] = {
      {"photo.png", true},
      {"Photo.JPEG", true},
      {"anim.gif", true},
      {"icon.Ico", true},
      {"old.wmf", true},
      {"scan.bmp", true},
      {"../photo.png", false},
      {"dir/photo.png", false},
      {"dir\\photo.png", false},
      {".png", false},
      {".hidden.png", false},
      {"photo.exe", false},
      {"photo.png.exe", false},
      {"photo", false},
      {"", false},
      {".", false},
      {"..", false},
      {"pho\nto.png", false},
      {"photo.svg", false},
      {"/etc/photo.png", false},
  };
  for (const auto& c : cases) {
    const QString name = QString::fromUtf8(c.name);
    EXPECT_EQ(TQuarvPicfn::PlainPictureName(name), c.accepted ? name : QString()) << c.name;
  }
  // The dot is optional and case is ignored. An extension outside the known set gives None, as
  // ".svg" does.
  EXPECT_EQ(TQuarvPicfn::KindOfExt(QStringLiteral(".JPG")), TGraphicKind::Jpeg);
  EXPECT_EQ(TQuarvPicfn::KindOfExt(QStringLiteral("jpeg")), TGraphicKind::Jpeg);
  EXPECT_EQ(TQuarvPicfn::KindOfExt(QStringLiteral(".emf")), TGraphicKind::Metafile);
  EXPECT_EQ(TQuarvPicfn::KindOfExt(QStringLiteral(".svg")), TGraphicKind::None);
  EXPECT_EQ(TQuarvPicfn::KindOfExt(QString()), TGraphicKind::None);
}

TEST(GifWriter, ManyColoursAreDitheredAndTransparencyIsKept) {
  test::EnsureApp();
  QImage image(64, 32, QImage::Format_ARGB32);
  // 64 red steps times 32 green steps give 2048 colours, far more than the 256 a GIF palette can
  // hold, so the writer has to reduce them.
  for (int y = 0; y < 32; ++y) {
    for (int x = 0; x < 64; ++x) image.setPixel(x, y, qRgb(x * 4, y * 8, 128));
  }
  image.setPixel(0, 0, 0);              // transparent
  // Its red, green and blue equal those of the transparent pixel, so a writer that looked up
  // palette entries by colour alone would merge the two.
  image.setPixel(1, 0, qRgb(0, 0, 0));  // opaque black must stay opaque
  std::unique_ptr<TGraphic> back = Decode(Encode(image, TGraphicKind::Gif), QStringLiteral(".gif"));
  ASSERT_TRUE(back);
  ASSERT_EQ(back->Image().size(), image.size());
  EXPECT_EQ(qAlpha(back->Image().pixel(0, 0)), 0);
  EXPECT_EQ(back->Image().pixel(1, 0), qRgb(0, 0, 0));
  // Dithering keeps each colour near its original; on a palette chosen for
  // the picture the colours are off by a few steps on average.
  EXPECT_TRUE(test::Near(back->Image().pixel(40, 20), image.pixel(40, 20), 60));
  int error = 0;
  for (int y = 0; y < 32; ++y) {
    for (int x = 0; x < 64; ++x) {
      const QRgb a = image.pixel(x, y), b = back->Image().pixel(x, y);
      if (qAlpha(a) == 0) continue;
      error += std::abs(qRed(a) - qRed(b)) + std::abs(qGreen(a) - qGreen(b)) + std::abs(qBlue(a) - qBlue(b));
    }
  }
  // The one transparent pixel is skipped above, hence 2047 pixels of three channels. Both
  // divisions round down, so a true mean just under 9 still passes.
  EXPECT_LE(error / (64 * 32 - 1) / 3, 8) << "mean error per channel";
}

// 200 colours fit in one palette, so nothing may be lost. Random pixels hold few repeats, which
// fills the compressor's 4096-code table quickly and makes writer and reader agree on each
// restart.
TEST(GifWriter, FewColoursSurviveExactlyPastTheCodeTableLimit) {
  test::EnsureApp();
  // Random pixels of 200 colours: thousands of codes, several table resets.
  QImage image(200, 150, QImage::Format_ARGB32);
  // A fixed seed gives the same image on each run.
  QRandomGenerator random(7);
  for (int y = 0; y < image.height(); ++y) {
    for (int x = 0; x < image.width(); ++x) {
      const int c = static_cast<int>(random.bounded(200));
      image.setPixel(x, y, qRgb(c, 255 - c, (c * 7) % 256));
    }
  }
  std::unique_ptr<TGraphic> back = Decode(Encode(image, TGraphicKind::Gif), QString());
  ASSERT_TRUE(back);
  EXPECT_EQ(back->Kind(), TGraphicKind::Gif);
  // Converting both sides to RGB32 leaves only the colours to compare, whatever format the decoder
  // chose.
  EXPECT_EQ(back->Image().convertToFormat(QImage::Format_RGB32), image.convertToFormat(QImage::Format_RGB32));
}

}  // namespace
}  // namespace quarv
