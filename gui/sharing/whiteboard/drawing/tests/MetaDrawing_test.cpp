// How the drawing objects draw themselves and what area they cover: small
// pictures against golden ones (with a tolerance: antialiasing differs a
// little between machines), dots, rounded corners, hatches, the eraser
// without a pen, hands and lasers at every zoom, the hand's colour, the
// tools the objects take from the design data, and a failed object logged
// while the others draw.

#include <QPainter>
#include <cmath>
#include <limits>

#include "MetaSamples.h"
#include "quarv/MetaList.h"
#include "quarv/QuarvGpfn.h"
#include "quarv/WBDataRecall.h"

namespace quarv::wbtest {
namespace {

class MetaDrawingTest : public WhiteboardTest {};

// The object alone on white, antialiased, at the zoom.
QImage DrawAlone(TBaseMeta& meta, QSize size, double zoom = 1) {
  QImage image = Filled(size.width(), size.height());
  QPainter g(&image);
  g.setRenderHint(QPainter::Antialiasing);
  g.setRenderHint(QPainter::SmoothPixmapTransform);
  g.scale(zoom, zoom);
  meta.Draw(g);
  // The painter is ended before the return, because the image must not be moved or copied while a
  // painter is still active on it.
  g.end();
  return image;
}

// Every channel of at most 1% of the pixels may differ by more than 48.
::testing::AssertionResult LooksLikeGolden(const QImage& actual, const QString& name) {
  const QString file =
      qEnvironmentVariable("PALVO_WB_GOLDEN") + QLatin1Char('/') + name + QStringLiteral(".png");
  // A file that is missing or cannot be read gives a null image of size 0 x 0, so it ends in the
  // size check below as a failure and never reaches the pixel loop.
  const QImage golden = QImage(file).convertToFormat(QImage::Format_ARGB32);
  // Stores the drawn picture under the name of the golden one, so that a failure can be looked at.
  // Only the failing branches call it.
  auto keep = [&] {
    const QString folder = qEnvironmentVariable("PALVO_SCREENSHOT_DIR");
    QDir().mkpath(folder);
    actual.save(folder + QLatin1Char('/') + name + QStringLiteral(".actual.png"));
  };
  if (golden.size() != actual.size()) {
    keep();
    return ::testing::AssertionFailure() << name.toStdString() << ": no golden picture of that size";
  }
  int different = 0;
  for (int y = 0; y < golden.height(); ++y) {
    for (int x = 0; x < golden.width(); ++x) {
      const QRgb a = actual.pixel(x, y);
      const QRgb b = golden.pixel(x, y);
      // The channels are joined by "or", so a pixel counts once however many of its channels are
      // off.
      if (std::abs(qRed(a) - qRed(b)) > 48 || std::abs(qGreen(a) - qGreen(b)) > 48 ||
          std::abs(qBlue(a) - qBlue(b)) > 48 || std::abs(qAlpha(a) - qAlpha(b)) > 48)
        ++different;
    }
  }
  // Whole-number form of "more than 1%". A 64 x 64 picture has 4096 pixels: 40 different ones give
  // 4000 and pass, 41 give 4100 and fail.
  if (different * 100 > golden.width() * golden.height()) {
    keep();
    return ::testing::AssertionFailure() << name.toStdString() << ": " << different << " pixels differ";
  }
  return ::testing::AssertionSuccess();
}

TEST_F(MetaDrawingTest, ShapesLookLikeTheirGoldenPictures) {
  const struct {
    const char* name;
    // Cases hold factories instead of finished objects, so each object is made within the test's
    // loop and freed after its own comparison.
    std::function<std::unique_ptr<TBaseMeta>()> make;
  } cases[] = {
      {"dot",
       [] {
         auto m = WithPoints<TFreedomLineMeta>(QStringLiteral("d"), {{32, 32}});
         SetPen(m->Pen(), 0xFFFF0000u, 20);
         return std::unique_ptr<TBaseMeta>(std::move(m));
       }},
      {"arrow_line",
       [] {
         auto m = WithPoints<TBeelineMeta>(QStringLiteral("b"), {{8, 56}, {56, 8}});
         SetPen(m->Pen(), 0xFF2060C0u, 3);
         m->Pen().SetStartCap(lcdRoundAnchor);
         m->Pen().SetEndCap(lcdArrowAnchor);
         return std::unique_ptr<TBaseMeta>(std::move(m));
       }},
      {"hatched_rectangle",
       [] {
         auto m = WithPoints<TRectangleMeta>(QStringLiteral("r"), {{6, 10}, {58, 54}});
         SetGreenHatch(*m);
         return std::unique_ptr<TBaseMeta>(std::move(m));
       }},
      {"round_rect",
       [] {
         auto m = WithPoints<TRoundRectMeta>(QStringLiteral("o"), {{6, 14}, {58, 50}});
         SetPen(m->Pen(), 0xFF7030A0u, 3);
         // The pen's colour again with alpha 0x60, that is 96 of 255, so the fill is a paler tint
         // and the outline stays visible against it.
         m->Brush().SetSolidColor(0x607030A0u);
         return std::unique_ptr<TBaseMeta>(std::move(m));
       }},
      {"ellipse",
       [] {
         auto m = WithPoints<TEllipseMeta>(QStringLiteral("e"), {{6, 14}, {58, 50}});
         SetPen(m->Pen(), 0xFFFF8000u, 3);
         // Alpha 0 leaves the inside white, so this picture shows the outline alone.
         m->Brush().SetSolidColor(0x00000000u);
         return std::unique_ptr<TBaseMeta>(std::move(m));
       }},
      {"laser",
       [] {
         auto m = WithPoints<TLaserMeta>(QStringLiteral("l"), {{32, 32}});
         SetPen(m->Pen(), 0xFFFF0000u, 40);
         return std::unique_ptr<TBaseMeta>(std::move(m));
       }},
  };
  for (const auto& c : cases) {
    const auto meta = c.make();
    EXPECT_TRUE(LooksLikeGolden(DrawAlone(*meta, QSize(64, 64)), QString::fromLatin1(c.name)));
  }
}

TEST_F(MetaDrawingTest, AFreehandLineOfOnePointIsARoundDotAndOfNoPointNothing) {
  // The second case has two equal points: a line of zero length, which must give the same dot as a
  // single point.
  for (const auto& points : {std::vector<QPointF>{{20, 20}}, std::vector<QPointF>{{20, 20}, {20, 20}}}) {
    TFreedomLineMeta line;
    for (const QPointF& p : points)
      line.Points().AddPoint(static_cast<float>(p.x()), static_cast<float>(p.y()));
    SetPen(line.Pen(), 0xFFFF0000u, 10);
    const QImage image = DrawAlone(line, QSize(40, 40));
    const QRect ink = InkBounds(image, Reddish);
    EXPECT_NEAR(ink.width(), 10, 1);
    EXPECT_NEAR(ink.height(), 10, 1);
    EXPECT_NEAR(ink.center().x(), 20, 1);
    EXPECT_NEAR(ink.center().y(), 20, 1);
    // Round: the corners of its square stay white, about pi/4 of it is ink.
    EXPECT_FALSE(NotWhite(image.pixel(ink.left(), ink.top())));
    EXPECT_FALSE(NotWhite(image.pixel(ink.right(), ink.bottom())));
    // A disc 10 wide covers pi * 25, about 78.5 pixels, where its square would cover 100. The 16
    // allows for rim pixels too pale to count as reddish.
    EXPECT_NEAR(CountPixels(image, image.rect(), Reddish), 78, 16);
    // The points themselves span nothing, so the whole width of the region comes from widening by
    // the pen.
    EXPECT_NEAR(line.GetRegion().boundingRect().width(), 10, 0.5);
  }
  // A pen of visible width is set, so only the lack of points can keep the picture white and the
  // region empty.
  TFreedomLineMeta empty;
  empty.Pen().SetWidth(10);
  EXPECT_EQ(CountPixels(DrawAlone(empty, QSize(40, 40)), QRect(0, 0, 40, 40), NotWhite), 0);
  EXPECT_TRUE(empty.GetRegion().isEmpty());
}

TEST_F(MetaDrawingTest, RoundedCornersSpanPointSixOfTheSmallerSide) {
  // For 100 x 50 the smaller side is 50, 0.6 of it is 30 and half of that is 15. The 200 x 50 case
  // keeps 15, which shows that the longer side plays no part, and 40 x 120 gives 12 from its
  // width.
  const struct {
    QRectF bounds;
    double radius;  // half of 0.6 of the smaller side
  } cases[] = {
      {{10, 10, 100, 50}, 15}, {{10, 10, 200, 50}, 15}, {{10, 10, 40, 120}, 12}, {{5, 5, 80, 80}, 24}};
  for (const auto& c : cases) {
    TRoundRectMeta shape;
    // The bottom right corner is added first, so the shape has to sort the two corners itself to
    // arrive at the expected bounds.
    shape.Points().AddPoint(static_cast<float>(c.bounds.right()), static_cast<float>(c.bounds.bottom()));
    shape.Points().AddPoint(static_cast<float>(c.bounds.left()), static_cast<float>(c.bounds.top()));
    const QPainterPath& path = shape.GetPath();
    EXPECT_EQ(path.boundingRect(), c.bounds);
    // The corner arcs' centres lie the radius in from every corner; a point
    // just inside the arc is in the shape, one just outside is not.
    const double inward = std::sqrt(0.5);
    for (const QPointF& corner :
         {c.bounds.topLeft(), c.bounds.topRight(), c.bounds.bottomLeft(), c.bounds.bottomRight()}) {
      // A vector of length 1 pointing diagonally from the corner into the rectangle; the signs
      // depend on which side of the middle the corner lies.
      const QPointF toCentre((corner.x() < c.bounds.center().x() ? 1 : -1) * inward,
                             (corner.y() < c.bounds.center().y() ? 1 : -1) * inward);
      // Dividing by inward turns the components back into 1 or -1, so the centre lies a full
      // radius in along both axes. For the top left corner of the first case that is (10, 10) +
      // (15, 15) = (25, 25).
      const QPointF centre = corner + QPointF(toCentre.x() / inward, toCentre.y() / inward) * c.radius;
      // Walks from the arc's centre back towards the corner. With a radius of 15, the point 14
      // away is about (15.1, 15.1) and inside; the one 16 away is about (13.7, 13.7), still within
      // the bounds but cut off by the rounding.
      EXPECT_TRUE(path.contains(centre - toCentre * (c.radius - 1)))
          << c.bounds.width() << "x" << c.bounds.height();
      EXPECT_FALSE(path.contains(centre - toCentre * (c.radius + 1)))
          << c.bounds.width() << "x" << c.bounds.height();
    }
  }
  // Rectangles without width, height or both draw nothing at all, not even a line, although the
  // pen is 6 wide and the brush opaque.
  for (const QRectF& flat : {QRectF(10, 10, 0, 50), QRectF(10, 10, 50, 0), QRectF(10, 10, 0, 0)}) {
    TRoundRectMeta shape;
    shape.Points().AddPoint(static_cast<float>(flat.left()), static_cast<float>(flat.top()));
    shape.Points().AddPoint(static_cast<float>(flat.right()), static_cast<float>(flat.bottom()));
    shape.Pen().SetWidth(6);
    shape.Brush().SetSolidColor(0xFF0000FFu);
    EXPECT_EQ(CountPixels(DrawAlone(shape, QSize(80, 80)), QRect(0, 0, 80, 80), NotWhite), 0);
    EXPECT_TRUE(shape.GetRegion().isEmpty());
  }
}

TEST_F(MetaDrawingTest, ShapeRegionsHoldTheirInteriorOnlyWhenTheBrushShows) {
  // The hatch case has a solid colour of alpha 0, which must not matter while the brush is a
  // hatch. Alpha 1 of 255 already counts as showing; with alpha 0 the white in the other channels
  // does not.
  const struct {
    const char* what;
    TQuarvBrushTypeEnum type;
    TGPColor solid;
    bool interior;
  } cases[] = {{"a hatch", bteHatch, 0x00000000u, true},
               {"a solid colour", bteSolid, 0x01000000u, true},
               {"a transparent colour", bteSolid, 0x00FFFFFFu, false}};
  for (const auto& c : cases) {
    TEllipseMeta shape;
    shape.Points().AddPoint(0, 0);
    shape.Points().AddPoint(100, 60);
    shape.Pen().SetWidth(4);
    shape.Brush().SetBrushType(c.type);
    shape.Brush().SetSolidColor(c.solid);
    const QPainterPath region = shape.GetRegion();
    // The ellipse is 100 x 60, so (50, 30) is its middle, far from the outline. Its leftmost point
    // is (0, 30), and a pen of 4 covers 2 to each side: x = 1 is on the outline and x = -3 is
    // beyond it.
    EXPECT_EQ(region.contains(QPointF(50, 30)), c.interior) << c.what;
    EXPECT_TRUE(region.contains(QPointF(1, 30))) << c.what << ": the outline widened";
    EXPECT_FALSE(region.contains(QPointF(-3, 30))) << c.what;
  }
  // Lines: widened by their pen; rectangle objects: their bounds.
  TFreedomLineMeta line;
  line.Points().AddPoint(0, 50);
  line.Points().AddPoint(100, 50);
  line.Pen().SetWidth(10);
  // A pen of 10 reaches 5 to each side of y = 50, so the region ends at 55, between the two points
  // tested.
  EXPECT_TRUE(line.GetRegion().contains(QPointF(50, 54)));
  EXPECT_FALSE(line.GetRegion().contains(QPointF(50, 56)));
  TTextMeta text;
  text.Points().AddPoint(10, 10);
  text.Points().AddPoint(30, 40);
  // The region runs from one point to the other: 30 - 10 = 20 wide and 40 - 10 = 30 high, with no
  // pen to widen it.
  EXPECT_EQ(text.GetRegion().boundingRect(), QRectF(10, 10, 20, 30));
  TBaseMeta base;
  EXPECT_TRUE(base.GetRegion().isEmpty());
}

TEST_F(MetaDrawingTest, TheRangeFrameIsDashedAndNotSmoothed) {
  TRectEraserMeta frame;
  frame.Points().AddPoint(10.5f, 10.5f);
  frame.Points().AddPoint(70.5f, 50.5f);
  // DrawAlone switches antialiasing on, so the absence of grey below shows that the frame switches
  // it off for itself.
  const QImage image = DrawAlone(frame, QSize(80, 60));
  const int black = CountPixels(image, image.rect(), [](QRgb p) { return p == 0xFF000000u; });
  // Grey here means every pixel that is neither pure black nor pure white, whatever its hue.
  const int grey =
      CountPixels(image, image.rect(), [](QRgb p) { return p != 0xFF000000u && p != 0xFFFFFFFFu; });
  EXPECT_GT(black, 40);
  EXPECT_EQ(grey, 0) << "no antialiased pixels";
  // Dashed: the top edge has gaps.
  const int top = InkBounds(image, [](QRgb p) { return p == 0xFF000000u; }).top();
  // The row from x = 10 to 70 has 61 pixels. An unbroken edge would make nearly all of them black,
  // so fewer than 55 proves gaps and more than 20 proves that dashes are there.
  const int onTop = CountPixels(image, QRect(10, top, 61, 1), [](QRgb p) { return p == 0xFF000000u; });
  EXPECT_GT(onTop, 20);
  EXPECT_LT(onTop, 55);
}

TEST_F(MetaDrawingTest, AnEraserStrokeDrawsNothingWhileNoErasePenAnswers) {
  TMetaList list;
  auto stroke = WithPoints<TEraseLineMeta>(QStringLiteral("e"), {{10, 30}, {70, 30}});
  stroke->Pen().SetWidth(20);
  // Red is chosen so that a stroke painted in its own colour would show up in the Reddish count at
  // the end.
  stroke->Pen().SetColor(0xFFFF0000u);
  list.Add(std::move(stroke));
  QImage image = Filled(80, 60);
  {
    QPainter g(&image);
    list.DrawTo(g, lfEverything, 1);
  }
  EXPECT_EQ(CountPixels(image, image.rect(), NotWhite), 0) << "its own colour is never used";

  // Answered: the pen takes the stroke's width and paints its brush.
  QPen blue(QColor(Qt::blue), 1);
  // The list gets a pointer to the test's own pen, so blue has to live until the last DrawTo is
  // done.
  list.OnQueryErasePen = [&blue](TBaseMeta*, QPen*& pen) { pen = &blue; };
  {
    QPainter g(&image);
    list.DrawTo(g, lfEverything, 1);
  }
  // The width is written into the pen that was handed out and stays there after drawing; the 1 it
  // was made with is gone.
  EXPECT_EQ(blue.widthF(), 20);
  // No antialiasing is set on this painter, so a level stroke 20 wide gives exactly 20 rows of
  // blue.
  EXPECT_EQ(InkBounds(image, [](QRgb p) { return qBlue(p) > 200 && qRed(p) < 50; }).height(), 20);
  EXPECT_EQ(CountPixels(image, image.rect(), Reddish), 0);
}

// The hand and a green square over it, drawn at the zoom with the list.
// A hand first, a green square over it, drawn at the zoom by the list.
TEST_F(MetaDrawingTest, HandsKeepTheirScreenSizeAndCornerAndLieAboveEverything) {
  // Where the picture's own ink lies in its 48 x 48 rectangle.
  THandMeta probe;
  const QRect ink = InkBounds(probe.Bitmap().GetGPImage(), [](QRgb p) { return qAlpha(p) > 0; });
  ASSERT_FALSE(ink.isEmpty()) << "Hand.bmp of the shipped data";
  const QSize picture = probe.Bitmap().GetGPImage().size();
  for (double zoom : {0.5, 1.0, 2.0}) {
    TMetaList list;
    // The rectangle has the picture's own size, so at zoom 1 the picture fills it exactly; at the
    // other zooms the two differ and the kept corner matters.
    list.Add(WithPoints<THandMeta>(QStringLiteral("h"),
                                   {{100, 50}, {100.0 + picture.width(), 50.0 + picture.height()}}));
    // The square comes later in the list and covers the hand's rectangle. Were the objects drawn
    // in list order, no red would be left to find there.
    auto cover = WithPoints<TRectangleMeta>(QStringLiteral("c"), {{60, 20}, {200, 140}});
    cover->Brush().SetSolidColor(0xFF00C000u);
    cover->Pen().SetColor(0xFF00C000u);
    list.Add(std::move(cover));
    QImage image = Filled(420, 300);
    {
      QPainter g(&image);
      g.scale(zoom, zoom);
      // The painter is scaled already. The zoom is passed as well, so that objects of fixed screen
      // size can undo it.
      list.DrawTo(g, lfEverything, zoom);
    }
    // On screen: the picture at its own size, its top edge and its right
    // edge where the zoomed rectangle has them.
    const QRect hand = InkBounds(image, [](QRgb p) { return qRed(p) > qGreen(p) + 60; });
    SCOPED_TRACE(zoom);
    EXPECT_NEAR(hand.width(), ink.width(), 1);
    EXPECT_NEAR(hand.height(), ink.height(), 1);
    EXPECT_NEAR(hand.top(), 50 * zoom + ink.top(), 1);
    // The right edge is held and the left one moves. With a picture 48 wide at zoom 2, the edge
    // lies at 148 * 2 = 296 and the picture starts at 296 - 48 = 248, not at 200.
    EXPECT_NEAR(hand.right(), (100 + picture.width()) * zoom - picture.width() + ink.right(), 1);
    EXPECT_GT(
        CountPixels(image, hand, [](QRgb p) { return (p & 0xFFFFFFu) == (THandMeta::kHandRed & 0xFFFFFFu); }),
        200)
        << "the hand's own red, above the square";
    EXPECT_EQ(CountPixels(image, image.rect(), [](QRgb p) { return (p & 0xFFFFFFu) == 0xFF00FFu; }), 0)
        << "its magenta is transparent";
  }
}

TEST_F(MetaDrawingTest, LasersKeepTheirScreenSizeAndGlow) {
  std::vector<int> widths;
  for (double zoom : {0.5, 1.0, 2.0}) {
    TMetaList list;
    auto laser = WithPoints<TLaserMeta>(QStringLiteral("l"), {{100, 80}});
    SetPen(laser->Pen(), 0xFFFF0000u, 24);
    // The list owns the laser from here on; the returned pointer serves to look at the pen after
    // drawing and is valid only while the list holds the object.
    TLaserMeta* kept = list.Add(std::move(laser));
    QImage image = Filled(300, 200);
    {
      QPainter g(&image);
      g.setRenderHint(QPainter::Antialiasing);
      g.scale(zoom, zoom);
      list.DrawTo(g, lfLasersOnly, zoom);
    }
    // To cover 24 screen pixels at zoom 2 a laser may be only 12 units wide while it is drawn. A
    // pen left at such a width would shrink further with each drawing.
    EXPECT_EQ(kept->Pen().Width(), 24) << "the width is set back";
    const QRect ink = InkBounds(image, NotWhite);
    widths.push_back(ink.width());
    const QPoint centre(static_cast<int>(100 * zoom), static_cast<int>(80 * zoom));
    const QRgb middle = image.pixel(centre);
    // Nine pixels from the middle is still inside the radius of 12. On white, a fading red shows
    // as rising green, which is why green is compared and not red.
    const QRgb rim = image.pixel(centre + QPoint(9, 0));
    EXPECT_GT(qRed(middle), 200);
    EXPECT_LT(qGreen(middle), 60);
    EXPECT_GT(qGreen(rim), qGreen(middle) + 60) << "it fades towards its rim";
  }
  EXPECT_NEAR(widths[0], 24, 3);
  // Both are compared with the width at zoom 0.5, and more strictly than that one with 24: the
  // size may be slightly off, but it must not change with the zoom.
  EXPECT_NEAR(widths[1], widths[0], 1);
  EXPECT_NEAR(widths[2], widths[0], 1);
}

TEST_F(MetaDrawingTest, AHandsColourReplacesItsRedOnly) {
  // Counts opaque pixels only, so transparent ones that happen to carry the same colour bits are
  // left out.
  auto count = [](const QImage& image, QRgb colour) {
    return CountPixels(image, image.rect(), [colour](QRgb p) {
      return qAlpha(p) == 255 && (p & 0xFFFFFFu) == (colour & 0xFFFFFFu);
    });
  };
  auto transparent = [](const QImage& image) {
    return CountPixels(image, image.rect(), [](QRgb p) { return qAlpha(p) == 0; });
  };
  THandMeta hand;
  EXPECT_EQ(hand.Color(), 0);
  const QImage shipped = hand.Bitmap().GetGPImage();
  const int red = count(shipped, THandMeta::kHandRed);
  const int white = count(shipped, 0xFFFFFFFFu);
  const int clear = transparent(shipped);
  // These make sure the picture holds enough of every kind of pixel; with a count of zero the
  // comparisons below would prove nothing.
  ASSERT_GT(red, 100);
  ASSERT_GT(clear, 100);
  ASSERT_GT(white, 0);
  const int others = shipped.width() * shipped.height() - red - white - clear;
  ASSERT_GT(others, 0) << "the outline";

  // A TColor has its red in the lowest byte and a TGPColor its blue, so blue is 0xFF0000 in the
  // one and 0xFF0000FF in the other. Green sits in the middle of both.
  for (const auto& [colour, argb] : {std::pair<TColor, TGPColor>{0xFF0000, 0xFF0000FFu},  // blue, then green
                                     std::pair<TColor, TGPColor>{0x00FF00, 0xFF00FF00u}}) {
    // The same hand is used for both colours. In the second round its picture is blue already, so
    // a plain search for the shipped red in it would find nothing to replace.
    hand.SetColor(colour);
    const QImage recoloured = hand.Bitmap().GetGPImage();
    EXPECT_EQ(count(recoloured, THandMeta::kHandRed), 0);
    EXPECT_EQ(count(recoloured, argb), red) << "a second colour replaces the first";
    EXPECT_EQ(count(recoloured, 0xFFFFFFFFu), white);
    EXPECT_EQ(transparent(recoloured), clear);
  }
}

TEST_F(MetaDrawingTest, AHandWithoutItsPictureDrawsNothing) {
  QTemporaryDir empty;
  // The data folder is a setting shared by the whole process. The hand has to be made while it
  // points to the empty folder, and the setting is put back at once so that later tests find their
  // files.
  paths::SetShippedDataDir(empty.path());
  THandMeta hand;
  paths::SetShippedDataDir(qEnvironmentVariable("PALVO_BIN_DIR"));
  hand.Points().AddPoint(0, 0);
  hand.Points().AddPoint(20, 20);
  // Setting a colour has to cope with a bitmap that has no pixels to recolour.
  hand.SetColor(0xFF0000);
  EXPECT_TRUE(hand.Bitmap().IsEmpty());
  EXPECT_EQ(CountPixels(DrawAlone(hand, QSize(30, 30)), QRect(0, 0, 30, 30), NotWhite), 0);
}

TEST_F(MetaDrawingTest, ObjectsTakeTheToolOfTheirKindFromTheDesignData) {
  TDesignData data;
  data.Points().AddPoint(3, 4);
  data.Points().AddPoint(30, 40);
  // Every pen gets a width of its own, so the width found on an object tells which pen it was
  // given.
  data.NormalPen().SetWidth(5);
  data.ShapePen().SetWidth(6);
  data.HighlightPen().SetWidth(17);
  data.LaserPen().SetWidth(25);
  data.ErasePen().SetWidth(51);
  data.Brush().SetBrushType(bteHatch);
  // The order matters: the two checks after the loop pick the rectangle as case 5 and the ellipse
  // as case 7 and cast without a test.
  const struct {
    const char* what;
    std::unique_ptr<TBaseMeta> meta;
    float penWidth;  // 0: takes no pen
  } cases[] = {
      {"freehand", New<TFreedomLineMeta>(), 5},
      {"highlighter", New<THighlightLineMeta>(), 17},
      {"eraser", New<TEraseLineMeta>(), 51},
      {"laser", New<TLaserMeta>(), 25},
      {"straight line", New<TBeelineMeta>(), 6},
      {"rectangle", New<TRectangleMeta>(), 6},
      {"rounded rectangle", New<TRoundRectMeta>(), 6},
      {"ellipse", New<TEllipseMeta>(), 6},
      {"text", New<TTextMeta>(), 0},
      {"rich text", New<TWBRichTextMeta>(), 0},
      {"range frame", New<TRectEraserMeta>(), 0},
      {"hand", New<THandMeta>(), 0},
  };
  for (const auto& c : cases) {
    // A point from before. The count of 2 below shows that the design points replace it; appending
    // them would give 3.
    c.meta->Points().AddPoint(99, 99);
    c.meta->ApplyDesignData(data);
    ASSERT_EQ(c.meta->Points().GetCount(), 2) << c.what;
    EXPECT_EQ(c.meta->Points().GetItem(1)->ToPointF(), QPointF(30, 40)) << c.what;
    auto* pen = dynamic_cast<TBasePenMeta*>(c.meta.get());
    // A width of 0 in the table stands for a class that does not derive from TBasePenMeta, so the
    // cast must fail for exactly those.
    EXPECT_EQ(pen != nullptr, c.penWidth != 0) << c.what;
    if (pen) {
      EXPECT_EQ(pen->Pen().Width(), c.penWidth) << c.what;
    }
    if (auto* shape = dynamic_cast<TBaseShapeMeta*>(c.meta.get())) {
      EXPECT_EQ(shape->Brush().BrushType(), bteHatch);
    }
  }
  // The shape pen's join was left at its default, which is round, so the miter join comes from the
  // rectangle itself. The ellipse keeps the join it was given.
  EXPECT_EQ(static_cast<TRectangleMeta&>(*cases[5].meta).Pen().LineJoin(), LineJoinMiter) << "square corners";
  EXPECT_EQ(static_cast<TEllipseMeta&>(*cases[7].meta).Pen().LineJoin(), LineJoinRound);
}

TEST_F(MetaDrawingTest, AnObjectThatCannotBeDrawnIsLoggedAndTheOthersDrawn) {
  TMetaList list;
  auto bad = New<TFreedomLineMeta>();
  bad->ID = QStringLiteral("BAD-ONE");
  // The 300 good points make the object's XML longer than the logged limit, so that the cut can be
  // checked. The one bad point comes last.
  for (int i = 0; i < 300; ++i) bad->Points().AddPoint(static_cast<float>(i), 10);
  bad->Points().AddPoint(std::numeric_limits<float>::quiet_NaN(), 10);
  list.Add(std::move(bad));
  auto good = WithPoints<TRectangleMeta>(QStringLiteral("good"), {{10, 10}, {50, 40}});
  good->Brush().SetSolidColor(0xFFFF0000u);
  list.Add(std::move(good));
  // Remembers where the log ends now, so that only the text written by this drawing is searched.
  const qsizetype before = LogText().size();
  QImage image = Filled(60, 50);
  {
    QPainter g(&image);
    list.DrawTo(g, lfEverything, 1);
  }
  EXPECT_GT(CountPixels(image, QRect(20, 20, 10, 10), Reddish), 90) << "the next object is drawn";
  const QString log = LogText().mid(before);
  const qsizetype at = log.indexOf(QStringLiteral("TMetaList.DrawTo: a point is not finite <?xml"));
  ASSERT_GE(at, 0) << log.toStdString();
  // Takes the text up to the first line break. As the XML in it must still have the full logged
  // length, the message and its XML have to stand on a single line.
  QString line = log.mid(at).section(QLatin1Char('\n'), 0, 0);
  if (line.endsWith(QLatin1Char('\r'))) line.chop(1);
  EXPECT_TRUE(line.contains(QStringLiteral("ID=\"BAD-ONE\"")));
  const QString xml = line.mid(line.indexOf(QStringLiteral("<?xml")));
  EXPECT_EQ(xml.size(), TMetaList::kLoggedXmlChars) << "cut, so that bad objects cannot fill the log";
}

TEST_F(MetaDrawingTest, StoredListsSkipUnknownElementsAndTheirErasersAskTheList) {
  TMetaList list;
  list.LoadFromXmlText(QStringLiteral(
      "<Metas><TPictureMeta ID=\"p\"/><TEraseLineMeta ID=\"e\"><Points>1 1 9 9</Points></TEraseLineMeta>"
      "<TSomethingElse/><tbeelinemeta ID=\"b\"/></Metas>"));
  ASSERT_EQ(list.GetCount(), 2);
  // Positions count the kept objects only: the line is the fourth element of the text but the
  // second object of the list. Its lower case name is accepted.
  EXPECT_EQ(list.IndexOfID(QStringLiteral("b")), 1);
  EXPECT_EQ(list.IndexOfMeta(TBeelineMeta::StaticClassInfo(), QStringLiteral("b")), 1);
  EXPECT_EQ(list.IndexOfMeta(TFreedomLineMeta::StaticClassInfo(), QStringLiteral("b")), -1)
      << "exactly the class";
  EXPECT_FALSE(list.HasLaser());
  int asked = 0;
  // The handler only counts and leaves the pen as it is, so the eraser asks but has nothing to
  // draw with.
  list.OnQueryErasePen = [&asked](TBaseMeta*, QPen*&) { ++asked; };
  QImage image = Filled(10, 10);
  QPainter g(&image);
  list.DrawTo(g, lfNoLasers, 1);
  EXPECT_EQ(asked, 1);
}

}  // namespace
}  // namespace quarv::wbtest
