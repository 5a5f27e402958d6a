// Whiteboard pages: the picture fitted into the canvas's page size, a
// picture that cannot be read, the cache kept up to date step by step (new
// pieces of strokes, highlighters that do not darken, what rebuilds it and
// what does not), eraser strokes and the erase pen, lasers, the page list,
// the place, and the sheet of every object on a page for people to look at.

#include <QImageReader>
#include <QLinearGradient>
#include <QPainter>
#include <QTemporaryDir>
#include <algorithm>

#include "MetaSamples.h"
#include "quarv/WBDataRecall.h"
#include "quarv/WBPageList.h"

namespace quarv::wbtest {
namespace {

// A page picture: a soft gradient, a grid, and (with the marker) a red
// block in its top-left corner that shows where the picture went.
QString MakePicture(const QTemporaryDir& dir, const QString& name, QSize size, bool marker = true) {
  // RGB32 has no alpha, so the picture is opaque all over. A clear pixel found later on a page
  // therefore comes from the fitting and not from the file.
  QImage picture(size, QImage::Format_RGB32);
  QPainter g(&picture);
  QLinearGradient fill(0, 0, size.width(), size.height());
  fill.setColorAt(0, QColor(0xF4, 0xF1, 0xE6));
  fill.setColorAt(1, QColor(0xC9, 0xDD, 0xEE));
  g.fillRect(picture.rect(), fill);
  g.setPen(QPen(QColor(0x9A, 0xB0, 0xC4), 1));
  for (int x = 0; x < size.width(); x += 40) g.drawLine(x, 0, x, size.height());
  for (int y = 0; y < size.height(); y += 40) g.drawLine(0, y, size.width(), y);
  if (marker) g.fillRect(QRect(0, 0, 64, 64), QColor(0xD0, 0x20, 0x20));
  // The painter has to let go of the image before it is saved.
  g.end();
  const QString file = dir.filePath(name);
  // An ASSERT would not compile in a function that returns a value, so a failed save is reported
  // and the test goes on. The suffix of the name picks the format, PNG or JPEG.
  EXPECT_TRUE(picture.save(file));
  return file;
}

// The fixture is made anew for each test, so every test has its own picture folder, which is
// deleted with it.
class WBPageTest : public WhiteboardTest {
 protected:
  // A blank page with its cache.
  static std::unique_ptr<TWBPage> BlankPage(int width = 200, int height = 100) {
    // Without a picture, EnsureBackground gives a white cache of the page's size. That first build
    // is counted, so tests either expect a count of 1 or compare with a count they took before.
    auto page = std::make_unique<TWBPage>(1, width, height);
    page->EnsureBackground();
    return page;
  }

  QTemporaryDir m_dir;
};

// The canvas offers 800 x 600. A picture of 1000 x 500 is scaled by 0.8 to 800 x 400 and leaves
// (600 - 400) / 2 = 100 rows clear above and below; one of 500 x 1000 is scaled by 0.6 to 300 x
// 600 with 250 columns clear on each side. If the width is already 800 or the height already 600,
// the page takes the picture's own size instead.
TEST_F(WBPageTest, APictureIsFittedIntoTheCanvasPageSizeUnlessOneSideMatches) {
  const struct {
    QSize picture;
    // What the canvas answers when asked whether pages share one size; with false the width and
    // height it gives are not applied.
    bool sameSize;
    QSize page;
    QRect content;  // where the picture lies on the page
  } cases[] = {
      {{1024, 768}, true, {800, 600}, {0, 0, 800, 600}},
      {{1000, 500}, true, {800, 600}, {0, 100, 800, 400}},
      {{500, 1000}, true, {800, 600}, {250, 0, 300, 600}},
      {{800, 700}, true, {800, 700}, {0, 0, 800, 700}},
      {{700, 600}, true, {700, 600}, {0, 0, 700, 600}},
      {{1024, 768}, false, {1024, 768}, {0, 0, 1024, 768}},
  };
  // A bare QObject is enough, as the list needs it only to know whether the canvas still lives. It
  // is declared before the pages and so outlives them.
  QObject canvas;
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.picture.width() << "x" << c.picture.height());
    TWBPageList pages;
    // Captures the case by reference, which holds because the list with its pages is destroyed at
    // the end of each pass.
    pages.Add(std::make_unique<TWBPage>(7), &canvas, [&c](TWBPage*, bool& need, int& width, int& height) {
      need = c.sameSize;
      width = 800;
      height = 600;
    });
    TWBPage& page = *pages.GetItem(0);
    page.SetBackgroundFile(MakePicture(m_dir, QStringLiteral("page.png"), c.picture));
    page.EnsureBackground();
    EXPECT_EQ(QSize(page.GetWidth(), page.GetHeight()), c.page);
    EXPECT_EQ(page.Cache().size(), c.page);
    const QImage& picture = page.Background().GetGPImage();
    EXPECT_EQ(qAlpha(picture.pixel(c.content.center())), 255);
    EXPECT_GT(qRed(picture.pixel(c.content.topLeft() + QPoint(4, 4))), 180) << "the corner block, fitted";
    if (c.content.top() > 0) {
      // With a margin of 100 the probes are rows 50 and 549 of the middle column, halfway into
      // each margin.
      EXPECT_EQ(qAlpha(picture.pixel(400, c.content.top() / 2)), 0) << "a transparent margin";
      EXPECT_EQ(qAlpha(picture.pixel(400, 599 - c.content.top() / 2)), 0);
    }
    if (c.content.left() > 0) {
      // With a margin of 250 the probe is column 125, halfway down the page.
      EXPECT_EQ(qAlpha(picture.pixel(c.content.left() / 2, 300)), 0);
    }
    // The cache shows the picture, margins included, and nothing else.
    EXPECT_EQ(page.Cache().pixel(c.content.center()), picture.pixel(c.content.center()));
  }
}

TEST_F(WBPageTest, APictureThatCannotBeReadLeavesThePageBlank) {
  const QString big = MakePicture(m_dir, QStringLiteral("big.jpg"), QSize(1024, 768));
  QFile garbage(m_dir.filePath(QStringLiteral("garbage.png")));
  ASSERT_TRUE(garbage.open(QIODevice::WriteOnly));
  // The signature is that of a PNG but no valid chunk follows, so the file is recognised by its
  // start and fails only when it is decoded.
  garbage.write("\x89PNG\r\n\x1a\n not really");
  garbage.close();
  // The limit holds for the whole process, so it is kept here to be put back.
  const int limit = QImageReader::allocationLimit();
  for (const QString& file : {big, garbage.fileName(), m_dir.filePath(QStringLiteral("missing.png"))}) {
    SCOPED_TRACE(file.toStdString());
    // 1 MB: the 1024 x 768 picture needs three.
    if (file == big) QImageReader::setAllocationLimit(1);
    TWBPage page(2, 800, 600);
    page.SetBackgroundFile(file);
    page.EnsureBackground();
    // Put back before the checks, so that neither the next file nor a later test reads its
    // pictures under the small limit.
    QImageReader::setAllocationLimit(limit);
    EXPECT_TRUE(page.Background().IsEmpty());
    EXPECT_EQ(QSize(page.GetWidth(), page.GetHeight()), QSize(800, 600));
    EXPECT_EQ(page.Cache().pixel(400, 300), 0xFFFFFFFFu) << "a blank page is white";
  }
  // Read within the limit, the same picture is the page.
  TWBPage page(3, 800, 600);
  page.SetBackgroundFile(big);
  page.EnsureBackground();
  // The page was made 800 wide and belongs to no list, so no canvas is asked and the picture's own
  // width wins.
  EXPECT_EQ(page.GetWidth(), 1024);
}

TEST_F(WBPageTest, AppendingToAStrokeThePageDoesNotHoldAddsACopyAndLaterPiecesJoinIt) {
  auto page = BlankPage();
  auto piece = WithPoints<TFreedomLineMeta>(QStringLiteral("S"), {{10, 20}, {60, 20}});
  SetPen(piece->Pen(), 0xFFFF0000u, 6);
  page->AppendMeta(*piece);
  ASSERT_EQ(page->MetaCount(), 1);
  // The page holds an object of its own, so the caller keeps the piece and may change or drop it.
  EXPECT_NE(page->GetMeta(0), piece.get());
  EXPECT_TRUE(page->GetMeta(0)->Equal(piece.get()));
  // The line is 6 wide and runs through all 50 columns of the area, about 300 pixels, so 100
  // leaves room for soft edges.
  EXPECT_GT(CountPixels(page->Cache(), QRect(10, 15, 50, 10), Reddish), 100);

  // Starts where the first piece ended, with the same class and id, which is what makes it a
  // continuation.
  auto next = WithPoints<TFreedomLineMeta>(QStringLiteral("S"), {{60, 20}, {60, 80}});
  SetPen(next->Pen(), 0xFFFF0000u, 6);
  page->AppendMeta(*next);
  ASSERT_EQ(page->MetaCount(), 1);
  // Two and two points: the shared point (60, 20) is kept twice and not merged.
  EXPECT_EQ(page->GetMeta(0)->Points().GetCount(), 4);
  EXPECT_GT(CountPixels(page->Cache(), QRect(55, 30, 10, 40), Reddish), 100)
      << "the new piece is in the cache";
  // The one rebuild is the blank cache made by BlankPage; both pieces were painted onto it without
  // another.
  EXPECT_EQ(page->CacheRebuildCount(), 1) << "drawn step by step";

  // Another class with the same id is another object.
  auto other = WithPoints<THighlightLineMeta>(QStringLiteral("S"), {{0, 0}, {5, 5}});
  page->AppendMeta(*other);
  EXPECT_EQ(page->MetaCount(), 2);
}

TEST_F(WBPageTest, HighlighterPiecesDoNotDarkenWhereTheyOverlap) {
  // Half transparent yellow on white lowers blue from 255 to about 127; painted twice, it would
  // fall to about 63. The pieces cover x 20 to 120 and 100 to 180, so they overlap between 100 and
  // 120.
  auto highlighter = [](const QString& id, float from, float to) {
    auto m = WithPoints<THighlightLineMeta>(id, {{from, 50}, {to, 50}});
    SetPen(m->Pen(), 0x80FFFF00u, 20);
    return m;
  };
  auto page = BlankPage();
  page->AppendMeta(*highlighter(QStringLiteral("H"), 20, 120));
  page->AppendMeta(*highlighter(QStringLiteral("H"), 100, 180));
  const QImage& cache = page->Cache();
  // Only the first piece reaches x = 60, so this is the colour of a single coat that the overlap
  // has to match.
  const QRgb single = cache.pixel(60, 50);
  EXPECT_NE(single, 0xFFFFFFFFu);
  EXPECT_EQ(cache.pixel(110, 50), single) << "the overlap";
  EXPECT_EQ(cache.pixel(150, 50), single);
  // The stroke is 20 wide around y = 50, so y = 58 tests the overlap near its lower edge as well.
  EXPECT_EQ(cache.pixel(110, 58), single);

  // Two strokes of their own do darken there: the probe sees it.
  auto two = BlankPage();
  two->AppendMeta(*highlighter(QStringLiteral("A"), 20, 120));
  two->AppendMeta(*highlighter(QStringLiteral("B"), 100, 180));
  EXPECT_NE(two->Cache().pixel(110, 50), two->Cache().pixel(60, 50));
}

TEST_F(WBPageTest, RemovingLasersAndEraserStrokesLeavesTheCacheAndRemovingAPenLineRebuildsIt) {
  auto page = BlankPage();
  TDesignData design;
  page->SetUserLaser(design, 30, 30, 9);
  // The page gives the laser its id, so it has to be read back before the laser can be removed by
  // it.
  const QString laser = page->FindUserLaser(9)->ID;
  auto line = WithPoints<TFreedomLineMeta>(QStringLiteral("line"), {{10, 10}, {90, 90}});
  page->AddMeta(std::move(line));
  page->AddMeta(WithPoints<TEraseLineMeta>(QStringLiteral("erase"), {{10, 90}, {90, 10}}));
  EXPECT_TRUE(page->HasLaser());
  const int before = page->CacheRebuildCount();
  const struct {
    const char* id;
    int rebuilds;
  } removals[] = {{"nobody", 0}, {"", 0}, {"erase", 0}, {"line", 1}};
  // Grows by the rebuilds each removal should cost, so a rebuild at the wrong step is reported
  // with the id that caused it. The eraser stroke goes while the line is still there, and the
  // cache stays as it was painted.
  int expected = before;
  page->RemoveMetas({laser});
  EXPECT_EQ(page->CacheRebuildCount(), expected);
  EXPECT_FALSE(page->HasLaser());
  for (const auto& r : removals) {
    page->RemoveMetas({QString::fromLatin1(r.id)});
    expected += r.rebuilds;
    EXPECT_EQ(page->CacheRebuildCount(), expected) << r.id;
  }
  EXPECT_EQ(page->MetaCount(), 0);
}

// The bottom of the page is the start of its list. An eraser stroke with no other object before it
// has nothing to rub out, so e1 to e3 go; e4 comes after the line and must stay.
TEST_F(WBPageTest, EraserStrokesAtTheBottomAreTrimmed) {
  auto page = BlankPage();
  for (const char* id : {"e1", "e2", "e3"})
    page->AddMeta(WithPoints<TEraseLineMeta>(QString::fromLatin1(id), {{1, 1}}));
  page->AddMeta(WithPoints<TFreedomLineMeta>(QStringLiteral("line"), {{1, 1}}));
  page->AddMeta(WithPoints<TEraseLineMeta>(QStringLiteral("e4"), {{1, 1}}));
  page->TrimLeadingEraseLines();
  QStringList ids;
  page->GetMetaIDs(ids);
  EXPECT_EQ(ids, (QStringList{QStringLiteral("line"), QStringLiteral("e4")}));
}

TEST_F(WBPageTest, TheErasePenPaintsThePictureBackAndWhiteOnABlankPage) {
  TWBPage page(4, 800, 600);
  // The page takes the picture's size, 240 x 160, in place of the 800 x 600 it was made with, and
  // the coordinates below are chosen for that.
  page.SetBackgroundFile(MakePicture(m_dir, QStringLiteral("erase.png"), QSize(240, 160)));
  page.EnsureBackground();
  auto line = WithPoints<TFreedomLineMeta>(QStringLiteral("ink"), {{10, 80}, {230, 80}});
  // The line covers y 60 to 100 and the eraser, 30 wide, y 65 to 95, so black stays visible along
  // both sides of the rubbed strip.
  SetPen(line->Pen(), 0xFF000000u, 40);
  page.AddMeta(std::move(line));
  auto eraser = WithPoints<TEraseLineMeta>(QStringLiteral("rub"), {{80, 80}, {160, 80}});
  eraser->Pen().SetWidth(30);
  page.AddMeta(std::move(eraser));
  const QImage& picture = page.Background().GetGPImage();
  const QImage& cache = page.Cache();
  // Allows a difference of 8 per channel. The black line cannot pass for the picture, whose
  // channels are 0x9A (154) or more in the probed area.
  auto close = [](QRgb a, QRgb b) {
    return std::abs(qRed(a) - qRed(b)) <= 8 && std::abs(qGreen(a) - qGreen(b)) <= 8 &&
           std::abs(qBlue(a) - qBlue(b)) <= 8;
  };
  int painted = 0;
  // These 60 x 16 pixels lie well inside the eraser stroke, away from its edges and round ends, so
  // every one of them has to match.
  for (int x = 90; x < 150; ++x)
    for (int y = 72; y < 88; ++y) painted += close(cache.pixel(x, y), picture.pixel(x, y)) ? 1 : 0;
  EXPECT_EQ(painted, 60 * 16) << "the picture under the stroke";
  // The round end of the eraser reaches back to x = 80 - 15 = 65, so x = 40 is untouched ink.
  EXPECT_EQ(cache.pixel(40, 80), 0xFF000000u) << "the line stays beside it";
  // Compares the pointers of two calls: the page keeps the pen and does not build one per stroke.
  EXPECT_EQ(page.QueryErasePen(), page.QueryErasePen()) << "one pen, built once";
  EXPECT_EQ(page.QueryErasePen()->capStyle(), Qt::RoundCap);

  // Rebuilt whole, the same.
  page.RebuildCache();
  EXPECT_TRUE(close(page.Cache().pixel(120, 80), picture.pixel(120, 80)));

  auto blank = BlankPage();
  auto ink = WithPoints<TFreedomLineMeta>(QStringLiteral("ink"), {{10, 50}, {190, 50}});
  SetPen(ink->Pen(), 0xFF000000u, 20);
  blank->AddMeta(std::move(ink));
  auto rub = WithPoints<TEraseLineMeta>(QStringLiteral("rub"), {{80, 50}, {120, 50}});
  rub->Pen().SetWidth(30);
  blank->AddMeta(std::move(rub));
  // Without a picture the eraser paints plain white, so the colour is compared exactly and no
  // tolerance is needed.
  EXPECT_EQ(blank->Cache().pixel(100, 50), 0xFFFFFFFFu);
  EXPECT_EQ(blank->Cache().pixel(30, 50), 0xFF000000u);
}

TEST_F(WBPageTest, LasersStayOutOfTheCacheAndMoveWithTheCurrentPen) {
  auto page = BlankPage(300, 200);
  TDesignData design;
  page->SetUserLaser(design, 50, 50, 9);
  design.LaserPen().SetWidth(30);
  // The same user again: the laser is moved and takes the pen as it is now, 30 wide, instead of a
  // second one being added. User 10 gets a laser of its own, which makes two objects.
  page->SetUserLaser(design, 150, 100, 9);
  page->SetUserLaser(design, 250, 100, 10);
  ASSERT_EQ(page->MetaCount(), 2);
  TLaserMeta* mine = page->FindUserLaser(9);
  ASSERT_TRUE(mine);
  EXPECT_EQ(mine->Points().GetCount(), 1);
  // The new point replaces the old one, so a laser leaves no trail.
  EXPECT_EQ(mine->Points().GetItem(0)->ToPointF(), QPointF(150, 100));
  EXPECT_EQ(mine->Pen().Width(), 30);
  EXPECT_EQ(CountPixels(page->Cache(), page->Cache().rect(), NotWhite), 0);

  // Painted at zoom 2: the cache stretched, the dot at its screen size.
  QImage screen = Filled(600, 400);
  {
    // The block ends the painter before the pixels are read.
    QPainter g(&screen);
    g.setRenderHint(QPainter::Antialiasing);
    page->PaintTo(g, QRectF(0, 0, 600, 400), 2);
  }
  const QRect dot = InkBounds(screen, NotWhite);
  // At zoom 2 the laser at (150, 100) shows at (300, 200), the middle of this area.
  EXPECT_GT(CountPixels(screen, QRect(290, 190, 20, 20), Reddish), 100);
  // The copied part holds only this user's dot, as the other one is at x = 500. A pen of 30 gives
  // a width below 34, where a dot stretched with the page would be about 60.
  EXPECT_LT(InkBounds(screen.copy(QRect(250, 150, 100, 100)), NotWhite).width(), 34);
  EXPECT_GT(dot.width(), 100) << "both users' dots";

  const int rebuilds = page->CacheRebuildCount();
  // The change is made on a clone with the same id and handed in through ChangeMeta. Afterwards
  // the laser is looked up again instead of going on with the old pointer.
  auto moved = mine->CloneAs<TLaserMeta>();
  moved->Points().GetItem(0)->SetX(20);
  page->ChangeMeta(*moved);
  EXPECT_EQ(page->FindUserLaser(9)->Points().GetItem(0)->X(), 20);
  EXPECT_EQ(page->CacheRebuildCount(), rebuilds) << "a laser is never in the cache";

  page->RemoveUserLasers(9);
  EXPECT_FALSE(page->FindUserLaser(9));
  EXPECT_TRUE(page->FindUserLaser(10));
  EXPECT_TRUE(page->HasLaser());
  page->RemoveUserLasers(10);
  EXPECT_FALSE(page->HasLaser());
  EXPECT_EQ(page->CacheRebuildCount(), rebuilds);
}

TEST_F(WBPageTest, HandsStayOutOfTheCacheAndShowOnceAboveEverythingAtTheirScreenSize) {
  // Leaves alpha out and compares only red, green and blue.
  auto handRed = [](QRgb p) { return (p & 0xFFFFFFu) == (THandMeta::kHandRed & 0xFFFFFFu); };
  auto page = BlankPage(300, 200);
  page->AddMeta(WithPoints<THandMeta>(QStringLiteral("hand"), {{100, 50}, {148, 98}}));
  // Added after the hand and covering its box completely, so the hand could not be seen if it were
  // painted in list order.
  auto cover = WithPoints<TRectangleMeta>(QStringLiteral("cover"), {{60, 20}, {200, 140}});
  cover->Brush().SetSolidColor(0xFF00C000u);
  page->AddMeta(std::move(cover));
  EXPECT_TRUE(page->HasHand());
  EXPECT_EQ(CountPixels(page->Cache(), page->Cache().rect(), handRed), 0);
  std::vector<int> shown;
  for (double zoom : {1.0, 2.0}) {
    QImage screen = Filled(static_cast<int>(300 * zoom), static_cast<int>(200 * zoom));
    {
      QPainter g(&screen);
      page->PaintTo(g, QRectF(screen.rect()), zoom);
    }
    shown.push_back(CountPixels(screen, screen.rect(), handRed));
  }
  EXPECT_GT(shown[0], 200) << "above the square";
  // A hand stretched with the page would have about four times the pixels at zoom 2, and a second
  // copy left in the cache would add to the count. The allowance is a twentieth of the first
  // count.
  EXPECT_NEAR(shown[1], shown[0], shown[0] / 20) << "one hand at its screen size";
  const int rebuilds = page->CacheRebuildCount();
  page->RemoveMetas({QStringLiteral("hand")});
  EXPECT_FALSE(page->HasHand());
  EXPECT_EQ(page->CacheRebuildCount(), rebuilds);
}

TEST_F(WBPageTest, ChangesRebuildTheCacheAndClearEmptiesThePage) {
  auto page = BlankPage();
  auto line = WithPoints<TBeelineMeta>(QStringLiteral("L"), {{10, 50}, {190, 50}});
  SetPen(line->Pen(), 0xFFFF0000u, 8);
  // AddMeta takes ownership, so the page gets a clone and the test keeps the line to change it
  // below.
  page->AddMeta(line->CloneAs<TBaseMeta>());
  EXPECT_TRUE(Reddish(page->Cache().pixel(100, 50)));
  const int rebuilds = page->CacheRebuildCount();
  line->Pen().SetColor(0xFF0000FFu);
  page->ChangeMeta(*line);
  EXPECT_EQ(page->CacheRebuildCount(), rebuilds + 1);
  EXPECT_EQ(page->Cache().pixel(100, 50), 0xFF0000FFu);
  EXPECT_EQ(page->FindMeta(TBeelineMeta::StaticClassInfo(), QStringLiteral("L")), page->GetMeta(0));
  // The class is part of the key: the id alone does not find a line of another class.
  EXPECT_FALSE(page->FindMeta(TFreedomLineMeta::StaticClassInfo(), QStringLiteral("L")));
  auto unknown = WithPoints<TEllipseMeta>(QStringLiteral("new"), {{1, 1}, {9, 9}});
  page->ChangeMeta(*unknown);
  // ChangeMeta adds an object that the page does not hold yet, so a change that arrives before its
  // object is not lost.
  EXPECT_EQ(page->MetaCount(), 2);

  page->Clear();
  EXPECT_EQ(page->MetaCount(), 0);
  EXPECT_EQ(page->Cache().pixel(100, 50), 0xFFFFFFFFu);
  const int cleared = page->CacheRebuildCount();
  page->Clear();
  // Clearing an empty page costs no rebuild.
  EXPECT_EQ(page->CacheRebuildCount(), cleared) << "nothing to clear";
}

TEST_F(WBPageTest, RenderToDrawsThePageWithoutItsLasers) {
  TWBPage page(5, 800, 600);
  page.SetBackgroundFile(MakePicture(m_dir, QStringLiteral("render.png"), QSize(320, 240)));
  TDesignData design;
  page.SetUserLaser(design, 200, 200, 1);
  auto line = WithPoints<TFreedomLineMeta>(QStringLiteral("L"), {{100, 120}, {300, 120}});
  SetPen(line->Pen(), 0xFF0000FFu, 6);
  page.AddMeta(std::move(line));
  TQuarvBitmap bitmap;
  // The test has not called EnsureBackground, so the bitmap's 320 x 240 shows that the picture is
  // loaded by the time the page is rendered.
  page.RenderTo(bitmap, 1);
  EXPECT_EQ(bitmap.GetWidth(), 320);
  EXPECT_EQ(bitmap.GetHeight(), 240);
  EXPECT_EQ(bitmap.GetGPImage().pixel(200, 120), 0xFF0000FFu);
  // The laser stands at (200, 200), so a red pixel here would mean that it was painted into the
  // bitmap.
  EXPECT_FALSE(Reddish(bitmap.GetGPImage().pixel(200, 200)));
  EXPECT_TRUE(Reddish(bitmap.GetGPImage().pixel(10, 10))) << "the picture's corner block";
}

TEST_F(WBPageTest, APageWithoutSizeHasNoCacheAndShowsOnlyLasers) {
  TWBPage page(6, 0, 0);
  page.EnsureBackground();
  // With a width and height of 0 there is no image to paint into, and adding the line and the
  // laser below still has to work.
  EXPECT_TRUE(page.Cache().isNull());
  page.AddMeta(WithPoints<TFreedomLineMeta>(QStringLiteral("L"), {{1, 1}, {20, 20}}));
  TDesignData design;
  page.SetUserLaser(design, 50, 50, 1);
  QImage screen = Filled(100, 100);
  {
    QPainter g(&screen);
    page.PaintTo(g, QRectF(0, 0, 100, 100), 1);
  }
  EXPECT_TRUE(Reddish(screen.pixel(50, 50)));
  // The line from (1, 1) to (20, 20) runs through this pixel. It is held by the page but stays
  // unseen, because such objects reach the screen through the cache.
  EXPECT_EQ(screen.pixel(10, 10), 0xFFFFFFFFu);
}

TEST_F(WBPageTest, PageListsFindTheirPagesAndAskTheCanvasOnlyWhileItLives) {
  TWBPageList pages;
  // Makes a page by class name without adding it to the list: the page with id 12 is found at
  // index 1 further down, right after 11.
  auto made = pages.CreateItem(QStringLiteral("TWBPage"));
  auto* page = dynamic_cast<TWBPage*>(made.get());
  ASSERT_TRUE(page);
  // A page made this way has the id -1 and a size of 800 x 600 until it is told otherwise.
  EXPECT_EQ(page->PageID, -1);
  EXPECT_EQ(QSize(page->GetWidth(), page->GetHeight()), QSize(800, 600));
  auto canvas = std::make_unique<QObject>();
  int asked = 0;
  // Counts its calls through a reference, so the test can tell whether a page asked at all.
  auto query = [&asked](TWBPage*, bool& need, int& width, int& height) {
    ++asked;
    need = true;
    width = 400;
    height = 300;
  };
  for (int id : {11, 12}) pages.Add(std::make_unique<TWBPage>(id), canvas.get(), query);
  EXPECT_EQ(pages.IndexOfID(12), 1);
  EXPECT_EQ(pages.IndexOfID(13), -1);
  EXPECT_EQ(pages.FindByID(11), pages.GetItem(0));
  EXPECT_FALSE(pages.FindByID(13));
  const QString file = MakePicture(m_dir, QStringLiteral("list.png"), QSize(1000, 500));
  pages.GetItem(0)->SetBackgroundFile(file);
  pages.GetItem(0)->EnsureBackground();
  // Setting the file and loading it ask the canvas once between them.
  EXPECT_EQ(asked, 1);
  EXPECT_EQ(pages.GetItem(0)->GetWidth(), 400);
  // Destroys the canvas while the list still holds the query; from here on the query must not be
  // called.
  canvas.reset();
  pages.GetItem(1)->SetBackgroundFile(file);
  pages.GetItem(1)->EnsureBackground();
  EXPECT_EQ(asked, 1);
  EXPECT_EQ(pages.GetItem(1)->GetWidth(), 1000) << "without its canvas the page keeps its picture";
}

TEST_F(WBPageTest, ThePlaceRoundTripsAndItsGoldenTextHasTheTenAttributesInOrder) {
  // The seed's first byte makes the fuzz target read a place.
  const QByteArray seed = ReadFile(CorpusFile(QStringLiteral("place.xml")));
  // Checked before it is cut off, since without this byte mid(1) would take away the first
  // character of the text itself.
  ASSERT_EQ(seed.left(1), QByteArray("\x01"));
  const QByteArray golden = seed.mid(1);
  const auto sample = PlaceSample();
  EXPECT_EQ(QString::fromUtf8(sample->SaveToXmlUtf8(true)), QString::fromUtf8(golden));
  TXmlDocument doc;
  doc.LoadFromUtf8(golden);
  ASSERT_TRUE(doc.Root());
  EXPECT_EQ(doc.Root()->GetName(), QStringLiteral("TWBPlace"));
  QStringList names;
  // Gathers the names in document order, so a reordered attribute fails here and not only a
  // missing one.
  for (const auto& attribute : doc.Root()->Attributes()) names << attribute->GetName();
  EXPECT_EQ(names,
            (QStringList{QStringLiteral("Height"), QStringLiteral("HorzScrollPercent"),
                         QStringLiteral("Left"), QStringLiteral("PageID"), QStringLiteral("Top"),
                         QStringLiteral("VertScrollPercent"), QStringLiteral("WBoardID"),
                         QStringLiteral("Width"), QStringLiteral("ZoomMode"), QStringLiteral("ZoomValue")}));
  EXPECT_EQ(doc.Root()->Nodes().Count(), 0);
  const auto back = TWBPlace::Read(golden);
  ASSERT_TRUE(back);
  EXPECT_TRUE(back->Equal(sample.get()));
  for (const char* zoom : {"NAN", "INF", "0", "-1"}) {
    QByteArray text = golden;
    // Replaces the zoom in an otherwise good text, so a refusal can only come from the zoom. If
    // the golden text held another value, nothing would be replaced and Read would accept it.
    text.replace("ZoomValue=\"1.5\"", QByteArray("ZoomValue=\"") + zoom + '"');
    EXPECT_FALSE(TWBPlace::Read(text)) << zoom << ": no view could show it";
  }
  EXPECT_FALSE(TWBPlace::Read(QByteArray("not a place")));
}

// One object of every class on a page with a picture, painted at zoom 1
// and 2 as the canvas paints it: hatches, arrow and round anchors, rounded
// corners, the glowing laser, an eraser stroke showing the picture again,
// texts, and the hand above everything.
TEST_F(WBPageTest, ObjectSheet) {
  TWBPage page(8, 800, 600);
  // Drawn without the red corner block, which would lie under the strokes at the top left.
  page.SetBackgroundFile(MakePicture(m_dir, QStringLiteral("sheet.png"), QSize(800, 600), false));
  page.EnsureBackground();
  // The hand first: it shows above the rest whatever its place.
  std::vector<TMetaSample> samples = MetaSamples();
  // Moves the hand to the front and keeps the order of the others, so everything else is added
  // after it.
  std::stable_partition(samples.begin(), samples.end(),
                        [](const TMetaSample& s) { return s.file == QLatin1String("hand.xml"); });
  // Added before the samples, so that the eraser stroke among them, 50 wide from (40, 60) to (90,
  // 75), crosses this line and rubs out part of it.
  auto under =
      WithPoints<TFreedomLineMeta>(QStringLiteral("under"), {{20, 80}, {70, 50}, {120, 85}, {150, 60}});
  SetPen(under->Pen(), 0xFF1F6FD0u, 10);
  page.AddMeta(std::move(under));
  for (const TMetaSample& sample : samples) page.AddMeta(sample.make());
  // Lies over most of the hand's box and comes last in the list. Its blue is 0x5B (91), below the
  // 150 that the count asks for, so its pixels are not taken for the hand, whose colour has a blue
  // of 0xC0 (192) and no red.
  auto over = WithPoints<TEllipseMeta>(QStringLiteral("over-hand"), {{700, 30}, {790, 90}});
  over->Brush().SetSolidColor(0xFF2E9E5Bu);
  page.AddMeta(std::move(over));
  // Paints all objects in one go, so the sheet shows the result of a full rebuild and not of the
  // single additions.
  page.RebuildCache();
  for (int zoom : {1, 2}) {
    QImage sheet = Filled(800 * zoom, 600 * zoom);
    {
      QPainter g(&sheet);
      g.setRenderHint(QPainter::SmoothPixmapTransform);
      g.setRenderHint(QPainter::Antialiasing);
      page.PaintTo(g, QRectF(0, 0, 800 * zoom, 600 * zoom), zoom);
    }
    // The hand shows its red above the green ellipse; the laser glows.
    EXPECT_GT(CountPixels(sheet, QRect(720 * zoom, 20 * zoom, 48 * zoom, 48 * zoom),
                          [](QRgb p) { return qBlue(p) > 150 && qRed(p) < 60; }),
              50 * zoom * zoom)
        << "the hand in its colour";
    EXPECT_TRUE(Reddish(sheet.pixel(400 * zoom, 420 * zoom))) << "the laser";
    SaveSheet(sheet, QStringLiteral("objects-zoom%1").arg(zoom));
  }
}

}  // namespace
}  // namespace quarv::wbtest
