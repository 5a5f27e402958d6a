/*
 * Checks how named pictures and icon lists are found, loaded once, cut into frames and drawn,
 * using small coloured files written to a data folder. A picture resolves its name to a file and
 * reads it when a bitmap is first asked for; that result is kept, even when it is empty, until the
 * name changes. The order of steps therefore matters: whether a file is written before or after
 * the first request decides what the test sees. Distinct colours show which file, frame or corner
 * a pixel came from. The last test instead reads the pictures in the source data folder.
 */
#include "quarv/PalvoPictures.h"

#include <gtest/gtest.h>

#include <QDirIterator>
#include <QFileInfo>
#include <QHash>
#include <QImageReader>

#include "DrawingTestSupport.h"
#include "quarv/GuiServices.h"
#include "quarv/IconsForm.h"
#include "quarv/QuarvTranslator.h"

namespace quarv {
namespace {

using test::kBlue;
using test::kGreen;
using test::kMagenta;
using test::kRed;
using test::kYellow;

class PicturesTest : public test::ShippedDataTest {
 protected:
  void SetUp() override {
    test::ShippedDataTest::SetUp();
    // The path is worked out when it is asked for, so a test can change the skin halfway by
    // replacing this function.
    services->SkinPath = [this] { return Path(QStringLiteral("Skins/Test/")); };
  }

  TGuiServicesScope services;
};

TEST_F(PicturesTest, LoadedOnFirstUseAndNeverAgain) {
  // True makes a single picture with one bitmap for every state; false, used further on, makes a
  // strip of four.
  TState4Picture picture(true);
  picture.SetName(QStringLiteral("App\\MsgOk"));
  // The backslash in the name becomes a slash, and a name without an extension gets .png.
  EXPECT_TRUE(picture.FilePath().endsWith(QStringLiteral("Images/App/MsgOk.png")));
  // Written after the picture was made: nothing was read before first use.
  test::SavePicture(Path(QStringLiteral("Images/App/MsgOk.png")), test::Filled(5, 4, kRed));
  EXPECT_FALSE(picture.Loaded());
  EXPECT_EQ(picture.GetBitmap().GetWidth(), 5);
  EXPECT_TRUE(picture.Loaded());
  // Replaces the file after the load; the width must stay 5 because the bitmap in memory is kept.
  test::SavePicture(Path(QStringLiteral("Images/App/MsgOk.png")), test::Filled(9, 9, kBlue));
  EXPECT_EQ(picture.GetBitmap().GetWidth(), 5);
  // A single picture answers every state with its one bitmap.
  EXPECT_EQ(&picture.GetStateBitmap(3), &picture.GetBitmap());
  // A new name clears the loaded flag.
  picture.SetName(QStringLiteral("App/MsgOk"));
  EXPECT_FALSE(picture.Loaded());
  EXPECT_EQ(picture.GetBitmap().GetWidth(), 9);
}

TEST_F(PicturesTest, AMissingFileStaysEmptyWithoutRetry) {
  TState4Picture picture(false);
  picture.SetName(QStringLiteral("CrowdShare\\MenuBtn"));
  // The first request looks for the file and fails, and the empty result then serves all four
  // states.
  for (int state = 0; state < 4; ++state) EXPECT_TRUE(picture.GetStateBitmap(state).IsEmpty());
  // The file now exists, but the failed load already counts as done.
  test::SavePicture(Path(QStringLiteral("Images/CrowdShare/MenuBtn.png")), test::Filled(8, 2, kRed));
  EXPECT_TRUE(picture.GetBitmap().IsEmpty());
  // States run from 0 to 3, and a number outside them throws even when there is no picture.
  EXPECT_THROW(picture.GetStateBitmap(4), EAssertionFailed);
}

TEST_F(PicturesTest, StripFramesAreWDivFourWide) {
  // 10 pixels: four frames of 2, the last 2 columns never show.
  test::SavePicture(Path(QStringLiteral("Images/CrowdShare/DownloadBtn.png")),
                    test::Strip({kRed, kGreen, kBlue, kYellow, kMagenta}, 2, 3));
  TState4Picture picture(false);
  picture.SetName(QStringLiteral("CrowdShare\\DownloadBtn"));
  const QRgb expected[] = {kRed, kGreen, kBlue, kYellow};
  for (int state = 0; state < 4; ++state) {
    const QImage& image = picture.GetStateBitmap(state).GetGPImage();
    // Must hold before the pixels are read, as (1, 2) is the last pixel of a 2 x 3 frame.
    ASSERT_EQ(image.size(), QSize(2, 3)) << state;
    EXPECT_EQ(image.pixel(0, 0), expected[state]) << state;
    EXPECT_EQ(image.pixel(1, 2), expected[state]) << state;
  }
  // Disabled beats everything and down beats hot: a hot, pressed but disabled button gives 3, and
  // the same button enabled gives 2.
  const struct {
    bool hot, down, enabled;
    int state;
  } cases[] = {{false, false, true, 0}, {true, false, true, 1}, {true, true, true, 2},
               {false, true, true, 2},  {true, true, false, 3}, {false, false, false, 3}};
  for (const auto& c : cases) {
    EXPECT_EQ(TState4Picture::StateFor(c.hot, c.down, c.enabled), c.state);
    // Compares addresses, so both ways must lead to the same bitmap and not to equal copies.
    EXPECT_EQ(&picture.GetBitmapFor(c.hot, c.down, c.enabled), &picture.GetStateBitmap(c.state));
  }
}

TEST_F(PicturesTest, NamesWithAnExtensionKeepIt) {
  test::SavePicture(Path(QStringLiteral("Images/App/Logo.bmp")), test::Filled(3, 3, kGreen), "BMP");
  TState4Picture picture(true);
  picture.SetName(QStringLiteral("App\\Logo.bmp"));
  // An extension already in the name is used as it is, with no .png added.
  EXPECT_TRUE(picture.FilePath().endsWith(QStringLiteral("App/Logo.bmp")));
  EXPECT_EQ(picture.GetBitmap().GetGPImage().pixel(1, 1), kGreen);
}

TEST_F(PicturesTest, SkinPicturesComeFromTheSkinInForceAtFirstUse) {
  test::SavePicture(Path(QStringLiteral("Skins/Test/confuserlistbg.png")),
                    test::Strip({kRed, kGreen, kBlue, kYellow}, 3, 2));
  test::SavePicture(Path(QStringLiteral("Skins/Other/ConfUserListBg.png")), test::Strip({kMagenta}, 12, 2));
  TPalvoPictures pictures;
  TState4Picture& background = pictures.Conf().ConfUserListBg();
  // Asking again returns the same object; its loaded state would otherwise be lost between calls.
  EXPECT_EQ(&background, &pictures.Conf().ConfUserListBg());
  EXPECT_EQ(background.Source(), TState4Picture::kSourceSkin);
  EXPECT_EQ(background.GetStateBitmap(2).GetGPImage().pixel(0, 0), kBlue);
  // The other skin holds a magenta picture of the same size, so a second read would turn the blue
  // frame magenta.
  services->SkinPath = [this] { return Path(QStringLiteral("Skins/Other/")); };
  EXPECT_EQ(background.GetStateBitmap(2).GetGPImage().pixel(0, 0), kBlue);
  // The source belongs to the single picture: this one comes from the skin, the balloon from the
  // Images folder.
  EXPECT_EQ(pictures.IMMainForm().GroupBk().Source(), TState4Picture::kSourceSkin);
  EXPECT_EQ(pictures.App().BalloonLeft().Source(), TState4Picture::kSourceImages);
}

TEST_F(PicturesTest, TheLanguagesImagesComeFirst) {
  test::WriteFile(Path(QStringLiteral("Languages/en_us/Palvo.lng")), QByteArrayLiteral("[Language]\r\n"));
  // The language must be found first, or the checks below would say nothing about its images.
  ASSERT_FALSE(FindLanguageFile(QStringLiteral("en_us"), QStringLiteral("Palvo")).isEmpty());
  test::SavePicture(Path(QStringLiteral("Images/SMS/MsgIcon.png")), test::Filled(2, 2, kRed));
  test::SavePicture(Path(QStringLiteral("Images/SMS/MsgSendOK.png")), test::Filled(2, 2, kRed));
  // Only one of the two icons gets a language version. It turns green, while the other falls back
  // to the red one in Images.
  test::SavePicture(Path(QStringLiteral("Languages/en_us/Images/SMS/MsgIcon.png")),
                    test::Filled(2, 2, kGreen));
  TPalvoPictures pictures;
  EXPECT_EQ(pictures.SMS().MsgIcon().GetBitmap().GetGPImage().pixel(0, 0), kGreen);
  EXPECT_EQ(pictures.SMS().MsgSendOK().GetBitmap().GetGPImage().pixel(0, 0), kRed);
}

TEST_F(PicturesTest, AnUnreadableFileFailsOnceAndStaysEmpty) {
  test::WriteFile(Path(QStringLiteral("Images/Video/FrameBg.png")), QByteArrayLiteral("not a picture"));
  TPalvoPictures pictures;
  EXPECT_THROW(pictures.Video().FrameBg().GetBitmap(), EQuarvError);
  // The throwing load has marked the picture as loaded, so later calls return the empty bitmap
  // quietly.
  EXPECT_NO_THROW(pictures.Video().FrameBg().GetBitmap());
  EXPECT_TRUE(pictures.Video().FrameBg().GetBitmap().IsEmpty());
}

TEST_F(PicturesTest, BalloonsAreNineGridsWithTheirMargins) {
  // 60 x 70: the top-left 32 x 13 corner red, the rest white.
  QImage balloon = test::Filled(60, 70, 0xFFFFFFFFu);
  // The temporary painter ends with this statement, so the drawing is finished before the image is
  // saved.
  QPainter(&balloon).fillRect(0, 0, 32, 13, Qt::red);
  test::SavePicture(Path(QStringLiteral("Images/App/BalloonLeft.png")), balloon);
  QImage right = test::Filled(60, 70, 0xFFFFFFFFu);
  // A blue block of 32 x 51 in the bottom-right corner, starting at (28, 19).
  QPainter(&right).fillRect(60 - 32, 70 - 51, 32, 51, Qt::blue);
  test::SavePicture(Path(QStringLiteral("Images/App/BalloonRight.png")), right);

  TPalvoPictures pictures;
  QImage canvas = test::Filled(200, 150, 0xFF000000u);
  QPainter painter(&canvas);
  // Drawn much larger than 60 x 70, so only a corner that is not stretched still ends at x 31 and
  // y 12, as checked below.
  pictures.DrawBalloonLeft(painter, QRectF(0, 0, 200, 150));
  painter.end();
  EXPECT_EQ(canvas.pixel(31, 12), kRed);
  EXPECT_EQ(canvas.pixel(32, 12), 0xFFFFFFFFu);
  EXPECT_EQ(canvas.pixel(31, 13), 0xFFFFFFFFu);

  canvas.fill(0xFF000000u);
  painter.begin(&canvas);
  pictures.DrawBalloonRight(painter, QRectF(0, 0, 200, 150));
  painter.end();
  // The corner keeps its size at the far end: it starts at (168, 99), with white directly left of
  // it and above it.
  EXPECT_EQ(canvas.pixel(200 - 32, 150 - 51), kBlue);
  EXPECT_EQ(canvas.pixel(200 - 33, 149), 0xFFFFFFFFu);
  EXPECT_EQ(canvas.pixel(199, 150 - 52), 0xFFFFFFFFu);

  TPicture picture;
  pictures.App().BalloonLeft().AssignToPicture(picture);
  ASSERT_TRUE(picture.Graphic());
  EXPECT_EQ(picture.Graphic()->Kind(), TGraphicKind::Png);
}

// ---- icon form ----

TEST_F(PicturesTest, ImageListsHaveTheirSizesAndCounts) {
  TIconsForm form;
  // Fixes the picture size and count of each list; code that uses a fixed index, such as the
  // status overlays, relies on them.
  const struct {
    const TImageList* list;
    int width, height, count;
  } cases[] = {{&form.pilSearchUsers, 25, 25, 6},   {&form.pilMenus18X18, 18, 18, 86},
               {&form.pilIMFrameTabsUp, 23, 23, 6}, {&form.pilIMFrameTabsDown, 23, 23, 6},
               {&form.pil21x21, 21, 21, 1},         {&form.pil30x30, 30, 30, 15},
               {&form.pil16x16, 16, 16, 11},        {&form.pilConfUserIcons, 20, 20, 17},
               {&form.pilWBCanvas, 18, 18, 34},     {&form.pilConfFileTrans, 20, 20, 3},
               {&form.pilCheckBox, 17, 17, 4},      {&form.pilDataOpAdd, 24, 27, 1},
               {&form.pilHistory, 16, 16, 4},       {&form.pilDestObjectButtons, 36, 18, 7}};
  for (const auto& c : cases) {
    EXPECT_EQ(c.list->Count(), c.count) << c.width << "x" << c.height;
    EXPECT_EQ(c.list->GetImage(c.count - 1).size(), QSize(c.width, c.height));
    // The index equal to the count is the first one past the end and gives a null image instead of
    // failing.
    EXPECT_TRUE(c.list->GetImage(c.count).isNull());
  }
  const TQuarvBitmapList& buttons = form.GetDestObjectButtons();
  ASSERT_EQ(buttons.GetCount(), 7);
  // The bitmap list keeps the order of the image list, so the same index means the same button in
  // both.
  EXPECT_EQ(buttons.GetItem(6)->GetGPImage(), form.pilDestObjectButtons.GetImage(6));
}

TEST_F(PicturesTest, StatusOverlays) {
  TIconsForm form;
  const struct {
    int ueType;
    TUserStatusEnum status;
    int picture;  // -1: none
  } cases[] = {{1, usOnline, -1}, {1, usOffline, -1}, {1, usAway, 2}, {1, usBuzy, 3}, {1, usQuiet, 4},
               {1, usHidden, 5},  {2, usOnline, 9},   {3, usAway, 9}, {4, usAway, 2}};
  for (const auto& c : cases) {
    const TQuarvBitmap* overlay = form.GetStatusIcon(c.ueType, c.status);
    // A null overlay is a valid answer: for type 1, online and offline have none.
    if (c.picture < 0) {
      EXPECT_EQ(overlay, nullptr);
      continue;
    }
    ASSERT_NE(overlay, nullptr);
    // Compares the image itself, which ties the overlay to its place in the 18 x 18 menu list.
    EXPECT_EQ(overlay->GetGPImage(), form.pilMenus18X18.GetImage(c.picture)) << c.ueType << " " << c.status;
  }
}

TEST_F(PicturesTest, StripFilesReplaceListsOnlyWhenTheSizeIsExact) {
  // Four frames of 17 make 68 x 17, exactly what the check box list needs, so the file replaces
  // it.
  test::SavePicture(Path(QStringLiteral("ImageList/TIconsForm_pilCheckBox.png")),
                    test::Strip({kRed, kGreen, kBlue, kYellow}, 17, 17));
  // One frame of 16 where the history list needs four, 64 x 16; the file is passed over and the
  // built-in pictures stay.
  test::SavePicture(Path(QStringLiteral("ImageList/TIconsForm_pilHistory.png")), test::Strip({kRed}, 16, 16));
  TIconsForm form;
  EXPECT_EQ(form.pilCheckBox.GetImage(2).pixel(8, 8), kBlue);
  EXPECT_EQ(form.pilHistory.Count(), 4);
  EXPECT_NE(form.pilHistory.GetImage(0).pixel(8, 8), kRed);
}

TEST_F(PicturesTest, AvatarsAndFileIcons) {
  TIconsForm form;
  // Asked before the file exists, so this form gets an empty avatar. The file is checked through a
  // second form, which has not asked yet.
  EXPECT_TRUE(form.GetDefaultAvatar().IsEmpty());
  TIconsForm second;
  test::SavePicture(Path(QStringLiteral("Avatars/Default.png")), test::Filled(48, 48, kGreen));
  test::SavePicture(Path(QStringLiteral("Images/Phone/PhoneFriend.png")), test::Filled(32, 32, kBlue));
  EXPECT_EQ(second.GetDefaultAvatar().GetWidth(), 48);
  EXPECT_EQ(second.GetPhoneFriendAvatar().GetGPImage().pixel(1, 1), kBlue);

  const int text = form.sil16.GetFileIconIndex(QStringLiteral("notes.txt"));
  // Files share an icon by extension and case does not matter: .TXT gives the index of .txt.
  EXPECT_EQ(form.sil16.GetFileIconIndex(QStringLiteral("OTHER.TXT")), text);
  const int closed = form.sil16.GetFolderIconIndex(false);
  const int open = form.sil16.GetFolderIconIndex(true);
  EXPECT_NE(closed, open);
  // Asking for the open folder in between must not move the closed one to a new index.
  EXPECT_EQ(form.sil16.GetFolderIconIndex(false), closed);
  EXPECT_EQ(form.sil16.GetImage(text).size(), QSize(16, 16));
  // White behind the file pictures.
  EXPECT_EQ(qAlpha(form.sil32.GetImage(form.sil32.GetFolderIconIndex(false)).pixel(0, 0)), 255);
}

// A shipped picture must be what its name says: a PNG written under a .gif
// name loads only through the fallback and is rewritten on the next drawing run.
TEST_F(PicturesTest, EachShippedOneHoldsTheFormatItsNameSays) {
  // Maps a suffix to the name Qt's reader reports, which for both jpg and jpeg is "jpeg".
  const QHash<QString, QByteArray> formatOf = {
      {QStringLiteral("gif"), "gif"},   {QStringLiteral("png"), "png"}, {QStringLiteral("jpg"), "jpeg"},
      {QStringLiteral("jpeg"), "jpeg"}, {QStringLiteral("bmp"), "bmp"}, {QStringLiteral("ico"), "ico"}};
  int seen = 0;
  QDirIterator it(test::SourceDataDir(), QDir::Files, QDirIterator::Subdirectories);
  while (it.hasNext()) {
    const QString file = it.next();
    const auto format = formatOf.constFind(QFileInfo(file).suffix().toLower());
    // Files that are not pictures by suffix are skipped and not counted.
    if (format == formatOf.cend()) continue;
    ++seen;
    // The reader looks at the file's content here, so a wrong suffix shows up.
    EXPECT_EQ(QImageReader::imageFormat(file), *format) << qPrintable(file);
  }
  // Without this an empty or wrong folder would pass, as the loop would check nothing.
  EXPECT_GT(seen, 0) << "no pictures under " << qPrintable(test::SourceDataDir());
}

}  // namespace
}  // namespace quarv
