// The avatar object: pictures used as they are or stretched to 116 pixels,
// grey variants, the default picture after the file is gone.

#include <QFile>
#include <QImage>

#include "ModelFixture.h"
#include "quarv/BaseAvatarObject.h"

namespace quarv::modeltest {
namespace {

// An avatar object whose default picture is plain blue.
class TTestAvatar : public TBaseAvatarObject {
  QUARV_RTTI_CLASS()

 public:
  // Counts the requests for the default picture. It is mutable because GetDefaultAvatar is const.
  mutable int defaults = 0;

 protected:
  void GetDefaultAvatar(TQuarvBitmap& bitmap) const override {
    ++defaults;
    QImage image(8, 8, QImage::Format_ARGB32);
    image.fill(0xFF0000FF);
    bitmap.LoadFromGPImage(image);
  }
};

// Adds no fields of its own, only the class name and the link to the base class.
const TClassInfo& TTestAvatar::StaticClassInfo() {
  static const TClassInfo info =
      TClassInfoBuilder<TTestAvatar>(QStringLiteral("TTestAvatar"), &TBaseAvatarObject::StaticClassInfo())
          .Build();
  return info;
}

class ModelAvatarTest : public ModelTest {
 protected:
  // Writes a plain opaque red picture, so that red in a test means the file and blue the default.
  // The check is an EXPECT because ASSERT cannot be used in a function that returns a value.
  QString WritePicture(const QString& name, int width, int height) {
    QImage image(width, height, QImage::Format_ARGB32);
    image.fill(0xFFFF0000);
    const QString path = m_dir.filePath(name);
    EXPECT_TRUE(image.save(path, "PNG"));
    return path;
  }
};

// The first size is already 116x116. The second, 200x100, is stretched to a square without keeping
// its proportions. The middle pixel (58, 58) lies far from the edges, so scaling leaves its red
// exact.
TEST_F(ModelAvatarTest, PicturesInThreeSizesAndGrey) {
  const struct {
    int width;
    int height;
  } sizes[] = {{116, 116}, {200, 100}};
  for (const auto& s : sizes) {
    TTestAvatar avatar;
    avatar.SetAvatarFile(WritePicture(QStringLiteral("a%1.png").arg(s.width), s.width, s.height));
    const QImage& big = avatar.GetBigAvatar().GetGPImage();
    EXPECT_EQ(big.size(), QSize(116, 116));
    EXPECT_EQ(big.pixel(58, 58), 0xFFFF0000u);
    EXPECT_EQ(avatar.GetNormalAvatar().GetGPImage().size(), QSize(40, 40));
    EXPECT_EQ(avatar.GetSmallGrayAvatar().GetGPImage().size(), QSize(20, 20));
    const QRgb gray = avatar.GetBigGrayAvatar().GetGPImage().pixel(58, 58);
    // Grey means that red, green and blue are equal; the shade itself is left open.
    EXPECT_EQ(qRed(gray), qGreen(gray));
    EXPECT_EQ(qGreen(gray), qBlue(gray));
    EXPECT_EQ(avatar.defaults, 0);
  }
}

TEST_F(ModelAvatarTest, DeletedFileGivesTheDefaultAfterReset) {
  TTestAvatar avatar;
  const QString file = WritePicture(QStringLiteral("gone.png"), 50, 50);
  avatar.SetAvatarFile(file);
  EXPECT_EQ(avatar.GetBigAvatar().GetGPImage().pixel(1, 1), 0xFFFF0000u);
  // Setting the same path again must keep the pictures already loaded.
  avatar.SetAvatarFile(file);
  EXPECT_TRUE(avatar.AvatarsLoaded());
  ASSERT_TRUE(QFile::remove(file));
  // The file is gone, but the loaded picture still answers from memory. Only ResetAvatars makes
  // the object go back to the file, fail and take the default, once.
  EXPECT_EQ(avatar.GetBigAvatar().GetGPImage().pixel(1, 1), 0xFFFF0000u);
  avatar.ResetAvatars();
  EXPECT_EQ(avatar.GetBigAvatar().GetGPImage().pixel(1, 1), 0xFF0000FFu);
  EXPECT_EQ(avatar.defaults, 1);

  // A file that is no picture gives the default as well.
  QFile junk(m_dir.filePath(QStringLiteral("junk.png")));
  ASSERT_TRUE(junk.open(QIODevice::WriteOnly));
  junk.write("not a picture");
  junk.close();
  avatar.SetAvatarFile(junk.fileName());
  EXPECT_EQ(avatar.GetSmallAvatar().GetGPImage().pixel(1, 1), 0xFF0000FFu);
}

}  // namespace
}  // namespace quarv::modeltest
