// The whiteboard canvas: zoom steps and modes, the layout of the three
// zoom modes, scrolling by bar, key and wheel, the presenter's place (and
// places that are not to be trusted), the tools' cursors; drawing with
// every tool and what it sends, in order and from the worker; data received
// from the other members.

#include <QScrollBar>
#include <QStyle>
#include <QTest>
#include <cmath>

#include "WBCanvasTestSupport.h"

namespace quarv::wbtest {
namespace {

// The extent is asked of the style at run time, so the expected layouts below are computed from it
// and hold under whichever style the tests run with.
int ScrollExtent(const QWidget& w) { return w.style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, &w); }

// ---- view ----

TEST_F(WBCanvasTest, ZoomStepsGoToTheNextStepAndStopAtTheEnds) {
  // The starting zoom need not be a step itself: 0.7 goes in to 1.0 and out to 0.66, and 3.5 goes
  // in to 4.0. At the ends the value stays put. The 0.1 row also shows that SetZoomValue takes a
  // value below the smallest step as it is, because ZoomIn then lands on 0.25 and not on the step
  // after it.
  const struct {
    double from;
    bool in;
    double expected;
  } cases[] = {
      {4.0, true, 4.0},  {0.7, true, 1.0},   {0.7, false, 0.66}, {0.25, false, 0.25},
      {0.66, true, 1.0}, {1.0, false, 0.66}, {3.5, true, 4.0},   {0.1, true, 0.25},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.from << (c.in ? " in" : " out"));
    m_canvas->SetZoomValue(c.from);
    c.in ? m_canvas->ZoomIn() : m_canvas->ZoomOut();
    EXPECT_DOUBLE_EQ(m_canvas->ZoomValue(), c.expected);
    // Stepping counts as choosing a zoom by hand, so the mode is custom even where the value did
    // not change, as with 4.0 in.
    EXPECT_EQ(m_canvas->ZoomMode(), zmeCustom);
  }
  // The two predicates must agree with the steps above: at 4.0 there is no way further in, at 0.25
  // no way further out.
  m_canvas->SetZoomValue(4.0);
  EXPECT_FALSE(m_canvas->CanZoomIn());
  EXPECT_TRUE(m_canvas->CanZoomOut());
  m_canvas->SetZoomValue(0.25);
  EXPECT_FALSE(m_canvas->CanZoomOut());
}

// A control bound to the zoom may write back the value it has just read. That must not end a fit
// mode, or the page would stop following the control's width. So the fitted value is read, written
// unchanged and the mode checked; 1.5 differs from it and does switch to custom.
TEST_F(WBCanvasTest, WritingTheSameZoomKeepsTheModeAndANewOneSwitchesToCustom) {
  m_canvas->SetZoomMode(zmeAutoFitSize);
  m_canvas->SetZoomValue(1.0);
  m_canvas->SetZoomMode(zmeAutoFitWidth);
  const double fitted = m_canvas->ZoomValue();
  m_canvas->SetZoomValue(fitted);
  EXPECT_EQ(m_canvas->ZoomMode(), zmeAutoFitWidth);
  m_canvas->SetZoomValue(1.5);
  EXPECT_EQ(m_canvas->ZoomMode(), zmeCustom);
  EXPECT_DOUBLE_EQ(m_canvas->ZoomValue(), 1.5);
  // The mode read through Qt's property system has to match the getter.
  EXPECT_EQ(m_canvas->property("ZoomMode").toInt(), zmeCustom);
}

// With 8 pixels left free on each side, both axes give the same factor: (416 - 16) / 800 = 0.5 and
// (316 - 16) / 600 = 0.5. The page is then 400 x 300 at (8, 8), and neither scroll bar is needed.
TEST_F(WBCanvasTest, FitSizeCentresTheWholePage) {
  m_canvas->SetZoomMode(zmeAutoFitSize);
  EXPECT_DOUBLE_EQ(m_canvas->ZoomValue(), 0.5);
  EXPECT_EQ(m_canvas->DisplayRect(), QRect(8, 8, 400, 300));
  EXPECT_FALSE(m_canvas->HorzScrollShown());
  EXPECT_FALSE(m_canvas->VertScrollShown());
  // The page, its frame and shadow on the background, each where it belongs.
  const QImage shown = m_canvas->grab().toImage();
  // The page covers x 8 to 407 and y 8 to 307, so x = 7 is the frame just outside it, while x =
  // 410 and y = 310 fall in the shadow to the right and below. The shadow is offset downwards,
  // which is why (410, 8) is still background; by x = 412 it has ended.
  const QRgb back = TWBCanvas::kBackColor;
  EXPECT_EQ(shown.pixel(2, 2), back);
  EXPECT_EQ(shown.pixel(410, 8), back) << "above the shadow";
  EXPECT_EQ(shown.pixel(7, 100), 0xFF000000u) << "the frame";
  EXPECT_EQ(shown.pixel(410, 200), 0xFF000000u) << "the shadow";
  EXPECT_EQ(shown.pixel(200, 310), 0xFF000000u);
  EXPECT_EQ(shown.pixel(412, 200), back);
  EXPECT_EQ(shown.pixel(200, 150), 0xFFFFFFFFu) << "the blank page";
}

TEST_F(WBCanvasTest, FitWidthShowsTheVerticalBarOnlyWhenThePageIsTaller) {
  const int S = ScrollExtent(*m_canvas);
  const int M = m_canvas->Margin();
  // The width is the same in both rounds, so the zoom is too, and the height alone decides about
  // the bar. With a margin of 8 and a bar extent of 16 the zoom is 392 / 800 = 0.49 and the page
  // 294 high: it fits into 316 but not into 200.
  for (const int height : {316, 200}) {
    SCOPED_TRACE(height);
    m_canvas->resize(416, height);
    m_canvas->SetZoomMode(zmeAutoFitWidth);
    m_canvas->UpdateLayout();
    // The bar's extent is taken off the width even when the bar stays hidden. The zoom thus does
    // not depend on whether the bar shows, and showing it cannot change the page height that made
    // it necessary.
    const double zoom = static_cast<double>(416 - M - S) / 800;
    EXPECT_DOUBLE_EQ(m_canvas->ZoomValue(), zoom);
    const QRect display = m_canvas->DisplayRect();
    EXPECT_EQ(display.width(), std::lround(800 * zoom));
    const int d = static_cast<int>(std::lround(600 * zoom));
    EXPECT_EQ(display.height(), d);
    EXPECT_FALSE(m_canvas->HorzScrollShown());
    if (height >= d) {
      EXPECT_FALSE(m_canvas->VertScrollShown());
      // Without the bar the page is centred in the whole control, in both directions.
      EXPECT_EQ(display.topLeft(), QPoint((416 - display.width()) / 2, (height - d) / 2));
    } else {
      EXPECT_TRUE(m_canvas->VertScrollShown());
      // With the bar shown, the page is centred in the width left of it. For a margin of 8 and an
      // extent of 16 that is (416 - 392 - 16) / 2 = 4.
      EXPECT_EQ(display.left(), (416 - display.width() - S) / 2);
      // Together these two say that no more than one margin of background shows above the page or
      // below it, wherever it is scrolled.
      EXPECT_LE(display.top(), M);
      EXPECT_GE(display.top() + d + M, height);
      // The bar's range covers the page and a margin at both ends, less what the control shows:
      // 294 + 16 - 200 = 110 in the example of a 16 pixel extent.
      EXPECT_EQ(m_canvas->VertScrollBar()->maximum(), d + 2 * M - height);
    }
  }
}

TEST_F(WBCanvasTest, ScrollCodesKeysAndBarActionsMoveThePage) {
  // At zoom 1 the 800 x 600 page needs both bars.
  ASSERT_TRUE(m_canvas->VertScrollShown());
  ASSERT_TRUE(m_canvas->HorzScrollShown());
  QScrollBar& bar = *m_canvas->VertScrollBar();
  const int page = bar.pageStep();
  const int max = bar.maximum();
  const int M = m_canvas->Margin();
  // Each code starts from position 100. A line is 8 pixels, hence 108 and 92; a page is the bar's
  // page step, cut off at the maximum or at 0. The two thumb codes go to the position passed with
  // them, while the other codes are given 0 there and do not use it: scEndScroll stays at 100.
  const struct {
    TScrollCode code;
    int position;
    int expected;
  } codes[] = {
      {scLineDown, 0, 108}, {scLineUp, 0, 92},      {scPageDown, 0, std::min(max, 100 + page)},
      {scPageUp, 0, 0},     {scThumbTrack, 40, 40}, {scThumbPosition, 250, 250},
      {scTop, 0, 0},        {scBottom, 0, max},     {scEndScroll, 0, 100},
  };
  for (const auto& c : codes) {
    SCOPED_TRACE(c.code);
    // Going back to 100 first makes the cases independent of one another and of their order.
    m_canvas->DoScroll(Qt::Vertical, scThumbPosition, 100);
    m_canvas->DoScroll(Qt::Vertical, c.code, c.position);
    EXPECT_EQ(bar.value(), c.expected);
    // The display rectangle has to move with the bar: at value 0 the page's top lies one margin
    // below the control's top, and each pixel scrolled takes it one pixel up.
    EXPECT_EQ(m_canvas->DisplayRect().top(), M - c.expected);
  }
  // The keys give the same steps as the codes. Left and Right move the horizontal bar; Home and
  // End belong to the vertical one.
  const struct {
    int key;
    Qt::Orientation orientation;
    int expected;
  } keys[] = {
      {Qt::Key_Down, Qt::Vertical, 108},
      {Qt::Key_Up, Qt::Vertical, 92},
      {Qt::Key_PageDown, Qt::Vertical, std::min(max, 100 + page)},
      {Qt::Key_Home, Qt::Vertical, 0},
      {Qt::Key_End, Qt::Vertical, max},
      {Qt::Key_Right, Qt::Horizontal, 108},
      {Qt::Key_Left, Qt::Horizontal, 92},
  };
  for (const auto& k : keys) {
    SCOPED_TRACE(k.key);
    m_canvas->DoScroll(k.orientation, scThumbPosition, 100);
    // The key goes to the canvas itself and not to a scroll bar, so it is the canvas that has to
    // turn it into a scroll code.
    QTest::keyClick(m_canvas.get(), static_cast<Qt::Key>(k.key));
    QScrollBar& moved = k.orientation == Qt::Vertical ? bar : *m_canvas->HorzScrollBar();
    EXPECT_EQ(moved.value(), k.expected);
    const QRect display = m_canvas->DisplayRect();
    EXPECT_EQ(k.orientation == Qt::Vertical ? display.top() : display.left(), M - k.expected);
  }
  // The bar's own arrow and page area give the same codes.
  m_canvas->DoScroll(Qt::Vertical, scThumbPosition, 100);
  // triggerAction makes the bar act as if its arrow or page area had been clicked. The page must
  // follow here as well, although DoScroll is not called by the test.
  bar.triggerAction(QAbstractSlider::SliderSingleStepAdd);
  EXPECT_EQ(bar.value(), 108);
  bar.triggerAction(QAbstractSlider::SliderPageStepSub);
  EXPECT_EQ(bar.value(), std::max(0, 108 - page));
  EXPECT_EQ(m_canvas->DisplayRect().top(), M - bar.value());
}

TEST_F(WBCanvasTest, WheelTurnsScrollByWholeNotchesWithinTheMargins) {
  const int M = m_canvas->Margin();
  QScrollBar& vbar = *m_canvas->VertScrollBar();
  QScrollBar& hbar = *m_canvas->HorzScrollBar();
  // Both bars are set to 0 first, since the values expected below count from there.
  m_canvas->DoScroll(Qt::Vertical, scThumbPosition, 0);
  m_canvas->DoScroll(Qt::Horizontal, scThumbPosition, 0);
  // An angle of 120 is one notch in Qt's units and scrolls 120 pixels. A negative angle turns the
  // wheel towards the user and raises the bar's value. With Shift held the same turn goes to the
  // horizontal bar and leaves the vertical one at 120.
  Wheel(QPoint(0, -120));
  EXPECT_EQ(vbar.value(), 120);
  EXPECT_EQ(m_canvas->DisplayRect().top(), M - 120);
  Wheel(QPoint(0, -120), Qt::ShiftModifier);
  EXPECT_EQ(hbar.value(), 120);
  EXPECT_EQ(m_canvas->DisplayRect().left(), M - 120);
  // A high-resolution wheel: three quarters of a notch move nothing, the fourth a notch.
  for (int i = 0; i < 3; ++i) Wheel(QPoint(0, -30));
  EXPECT_EQ(vbar.value(), 120);
  // The three turns before this one were kept as a remainder of 90; this one completes 4 x 30 =
  // 120. Dropping the remainder at each event would leave such a wheel without effect.
  Wheel(QPoint(0, -30));
  EXPECT_EQ(vbar.value(), 240);
  // Past either end the page stops at the margin.
  for (int i = 0; i < 20; ++i) Wheel(QPoint(0, -120));
  // The horizontal bar takes its extent off the bottom, so the page's end is measured against the
  // height above it. Twenty notches ask for 2400 pixels, far more than the range of a 600 pixel
  // page.
  const int H = m_canvas->height() - ScrollExtent(*m_canvas);
  // QRect::bottom() is the last row inside the rectangle, so the 1 makes it the edge below the
  // page.
  EXPECT_EQ(m_canvas->DisplayRect().bottom() + 1 + M, H);
  for (int i = 0; i < 20; ++i) Wheel(QPoint(0, 120));
  EXPECT_EQ(m_canvas->DisplayRect().top(), M);
  EXPECT_EQ(vbar.value(), 0);
}

TEST_F(WBCanvasTest, ScreenToPageUndoesTheZoomAndTheDisplayOffset) {
  m_canvas->SetZoomValue(2.0);
  const QRect display = m_canvas->DisplayRect();
  // At zoom 2 an offset of (100, 40) is page point (50, 20). The odd offset (101, 41) gives 50.5
  // and 20.5, which are rounded up and not cut off. A point left of the page gives a negative
  // coordinate: it is not limited to the page.
  EXPECT_EQ(m_canvas->ScreenToPage(display.left() + 100, display.top() + 40), QPoint(50, 20));
  EXPECT_EQ(m_canvas->ScreenToPage(display.left() + 101, display.top() + 41), QPoint(51, 21));
  EXPECT_EQ(m_canvas->ScreenToPage(display.left() - 20, display.top()), QPoint(-10, 0));
}

TEST_F(WBCanvasTest, APlaceFramesThePresentersPartAndAFollowerTakesItsZoomAndScroll) {
  m_canvas->DoScroll(Qt::Vertical, scThumbPosition, 100);
  m_canvas->DoScroll(Qt::Horizontal, scThumbPosition, 50);
  TWBPlace place;
  m_canvas->CalcWBPlace(&place);
  const int S = ScrollExtent(*m_canvas);
  EXPECT_EQ(place.PageID, kPageId);
  // The place is given in page coordinates. Scrolled by 50, the page's left edge lies at margin -
  // 50 in the control, so the first visible column is page x = 50 - margin. At zoom 1 no scaling
  // comes on top.
  EXPECT_EQ(place.Left, 50 - m_canvas->Margin());
  EXPECT_EQ(place.Top, 100 - m_canvas->Margin());
  // Both bars are shown, so the visible part is the control less one bar extent each way.
  EXPECT_EQ(place.Width, 416 - S);
  EXPECT_EQ(place.Height, 316 - S);
  // Scrolling travels as a rounded percentage of the bar's range and not in pixels, because a
  // follower's range differs with its own size and zoom.
  EXPECT_EQ(place.VertScrollPercent, std::lround(100.0 * 100 / m_canvas->VertScrollBar()->maximum()));
  EXPECT_EQ(place.ZoomMode, zmeCustom);

  // The same place is applied to a fresh canvas twice. Without following, the frame is shown and
  // the canvas keeps its own 0.5; with following, it takes zoom 2.0 and then the percentage of its
  // own range, which at that zoom is a different number of pixels from the presenter's 100.
  for (const bool follow : {false, true}) {
    SCOPED_TRACE(follow);
    auto other = MakeCanvas();
    other->AddPage(kPageId);
    other->SetZoomValue(0.5);
    place.ZoomValue = 2.0;
    other->ApplyWBPlace(place, follow);
    EXPECT_TRUE(other->PlaceShown());
    EXPECT_DOUBLE_EQ(other->ZoomValue(), follow ? 2.0 : 0.5);
    if (follow) {
      QScrollBar& bar = *other->VertScrollBar();
      EXPECT_EQ(bar.value(), std::lround(place.VertScrollPercent * bar.maximum() / 100.0));
    }
  }
}

TEST_F(WBCanvasTest, APlaceIsDrawnOnlyOnItsOwnPage) {
  m_canvas->SetZoomMode(zmeAutoFitSize);
  const QImage without = m_canvas->grab().toImage();
  TWBPlace place;
  // Page 2 does not exist on this canvas. The place is stored all the same, but the picture stays
  // identical to the one without a frame until the place names the page on show.
  place.PageID = 2;
  place.Left = 100;
  place.Top = 100;
  place.Width = 200;
  place.Height = 200;
  m_canvas->ApplyWBPlace(place, false);
  EXPECT_EQ(m_canvas->Place().PageID, 2);
  EXPECT_EQ(m_canvas->grab().toImage(), without);
  place.PageID = kPageId;
  m_canvas->ApplyWBPlace(place, false);
  const QImage framed = m_canvas->grab().toImage();
  // The dotted frame at page (100, 100) to (300, 300), zoom 0.5, page at (8, 8).
  auto dark = [](QRgb p) { return qGray(p) < 60; };
  // At zoom 0.5 the frame's top edge runs from 8 + 50 = 58 across 100 pixels. It is dotted, so the
  // test asks for more than 20 dark pixels and not for the full row.
  EXPECT_GT(CountPixels(framed, QRect(58, 58, 100, 1), dark), 20);
  EXPECT_EQ(CountPixels(without, QRect(58, 58, 100, 1), dark), 0);
  m_canvas->HidePlace();
  EXPECT_EQ(m_canvas->grab().toImage(), without);
}

TEST_F(WBCanvasTest, AReceivedPlaceWithAnUnusableZoomOrPercentIsClamped) {
  m_canvas->SetZoomValue(1.5);
  // None of these zooms is used, and none is moved to the nearest end either: the canvas keeps the
  // 1.5 it had. That includes 0.1, which SetZoomValue itself would take.
  const double zooms[] = {std::nan(""), 0, 1e9, -2, 0.1};
  for (const double zoom : zooms) {
    SCOPED_TRACE(zoom);
    TWBPlace place;
    place.PageID = kPageId;
    place.ZoomMode = zmeCustom;
    place.ZoomValue = zoom;
    // The percentages, unlike the zoom, are limited to the ends of the bars. A billion percent of
    // a range of several hundred pixels does not fit into a 32-bit int, so multiplying in that
    // type before limiting would overflow.
    place.VertScrollPercent = 1000000000;
    place.HorzScrollPercent = -1000000000;
    m_canvas->ApplyWBPlace(place, true);
    EXPECT_DOUBLE_EQ(m_canvas->ZoomValue(), 1.5);
    EXPECT_EQ(m_canvas->ZoomMode(), zmeCustom);
    // An unusable zoom does not discard the rest of the place: its frame is shown and the scroll
    // positions are applied.
    EXPECT_TRUE(m_canvas->PlaceShown());
    EXPECT_EQ(m_canvas->VertScrollBar()->value(), m_canvas->VertScrollBar()->maximum());
    EXPECT_EQ(m_canvas->HorzScrollBar()->value(), 0);
  }
}

TEST_F(WBCanvasTest, EveryToolHasItsCursorAndNoRecallTheArrow) {
  const struct {
    TWBCmdTypeEnum tool;
    Qt::CursorShape shape;
  } cases[] = {
      {cteNormalPen, Qt::BitmapCursor}, {cteAlphaPen, Qt::BitmapCursor},  {cteLaserPen, Qt::BitmapCursor},
      {cteBeeline, Qt::BitmapCursor},   {cteRectangle, Qt::BitmapCursor}, {cteRoundRect, Qt::BitmapCursor},
      {cteEllipse, Qt::BitmapCursor},   {cteErasePen, Qt::BitmapCursor},  {cteDelRange, Qt::BitmapCursor},
      {cteText, Qt::IBeamCursor},       {cteRichText, Qt::ArrowCursor},   {cteHand, Qt::ArrowCursor},
      {cteNone, Qt::ArrowCursor},
  };
  // Copies of one pixmap share their cache key, so the set counts different pictures. Nine tools
  // have a bitmap cursor, and two tools using one picture would leave eight keys.
  std::set<qint64> pictures;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.tool);
    m_canvas->SetCmdType(c.tool);
    EXPECT_EQ(m_canvas->CmdType(), c.tool);
    EXPECT_EQ(m_canvas->cursor().shape(), c.shape);
    if (c.shape == Qt::BitmapCursor) {
      EXPECT_FALSE(m_canvas->cursor().pixmap().isNull());
      pictures.insert(m_canvas->cursor().pixmap().cacheKey());
    }
  }
  EXPECT_EQ(pictures.size(), 9u);
  m_canvas->SetCmdType(cteNormalPen);
  // From here the canvas's query is answered with null. The canvas must cope with that at any
  // time: it then reports no tool, has no design data and shows the arrow, although the pen was
  // chosen just before.
  m_withRecall = false;
  m_canvas->UpdateCursor();
  EXPECT_EQ(m_canvas->cursor().shape(), Qt::ArrowCursor);
  EXPECT_EQ(m_canvas->CmdType(), cteNone);
  EXPECT_EQ(m_canvas->DesignData(), nullptr);
}

TEST_F(WBCanvasTest, PageListPagesAndBackgrounds) {
  // Loading replaces the pages already there, so the fixture's page 1 is gone and the count is 3.
  // The second argument is the id of the page to show, not its index.
  m_canvas->LoadPageList(
      QByteArrayLiteral(
          "<?xml version=\"1.0\"?><pagelist><page id=\"5\"/><page id=\"7\"/><page id=\"9\"/></pagelist>"),
      7);
  EXPECT_EQ(m_canvas->PageCount(), 3);
  EXPECT_EQ(m_canvas->property("CurrPageID").toInt(), 7);
  EXPECT_EQ(m_canvas->PageIDAt(2), 9);
  m_canvas->ActivatePage(9);
  EXPECT_EQ(m_canvas->CurrPageIndex(), 2);
  // An id that is not in the list leaves the current page as it is.
  m_canvas->ActivatePage(123);
  EXPECT_EQ(m_canvas->CurrPageIndex(), 2);
  // A list that cannot be parsed leaves the canvas with no page at all and does not keep the old
  // ones. CurrPage() is then null, and what depends on a page, such as zooming in, has to answer
  // without one.
  m_canvas->LoadPageList(QByteArrayLiteral("<pagelist><page id="), 5);
  EXPECT_EQ(m_canvas->PageCount(), 0);
  EXPECT_EQ(m_canvas->CurrPage(), nullptr);
  EXPECT_FALSE(m_canvas->CanZoomIn());
}

// ---- drawing ----

TEST_F(WBCanvasTest, AStrokeLeavesAsAppendsOfThirtyPointsFromTheWorker) {
  // The press and 75 moves make 76 points, sent as 30 + 30 and the remaining 16 after the release.
  DrawStroke(QPoint(20, 20), 75);
  const std::vector<TGenerated> sent = Generated();
  ASSERT_EQ(sent.size(), 3u);
  const int sizes[] = {30, 30, 16};
  for (size_t i = 0; i < sent.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_FALSE(sent[i].removal);
    EXPECT_EQ(sent[i].op, otAppend);
    EXPECT_FALSE(sent[i].needReturn);
    // One id for all three batches is what lets a receiver join them into one stroke.
    EXPECT_EQ(sent[i].dataId, sent[0].dataId);
    EXPECT_EQ(sent[i].pageId, kPageId);
    // The recorder is connected directly and so runs on the emitting thread: an id other than the
    // test's own shows that the worker hands the batches over.
    EXPECT_NE(sent[i].thread, std::this_thread::get_id());
    std::unique_ptr<TBaseMeta> batch = TMetaPayload::Read(sent[i].payload);
    ASSERT_TRUE(batch);
    EXPECT_STREQ(batch->ClassName().toUtf8().constData(), "TFreedomLineMeta");
    EXPECT_EQ(batch->Points().GetCount(), sizes[i]);
  }
  // The press point starts the first batch; the page holds the whole stroke.
  EXPECT_EQ(TMetaPayload::Read(sent[0].payload)->Points().GetItem(0)->X(), 20);
  // On the drawer's own page the batches also end up as one element with all 76 points, under the
  // id that was sent.
  ASSERT_EQ(Page().MetaCount(), 1);
  EXPECT_EQ(Page().GetMeta(0)->Points().GetCount(), 76);
  EXPECT_EQ(Page().GetMeta(0)->ID, sent[0].dataId);
}

TEST_F(WBCanvasTest, ShapesAreMadeOnReleaseAndAClickMakesNothing) {
  m_canvas->SetCmdType(cteRectangle);
  // Press and release at the same point span nothing, so no shape is made and nothing is sent.
  Press(QPoint(50, 50));
  Release(QPoint(50, 50));
  EXPECT_TRUE(Generated().empty());
  EXPECT_EQ(Page().MetaCount(), 0);

  m_canvas->SetCmdType(cteBeeline);
  // The moves in between send nothing. One otAdd carries the finished line, unlike a pen stroke,
  // which is sent in parts while it is drawn.
  Press(QPoint(50, 80));
  Drag(QPoint(120, 80));
  Drag(QPoint(200, 80));
  Release(QPoint(200, 80));
  const std::vector<TGenerated> sent = Generated();
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].op, otAdd);
  EXPECT_FALSE(sent[0].needReturn);
  ASSERT_EQ(Page().MetaCount(), 1);
  EXPECT_STREQ(Page().GetMeta(0)->ClassName().toUtf8().constData(), "TBeelineMeta");
  // The bounds come from the points alone, 200 - 50 = 150 wide and 0 high; the pen's width is not
  // in them.
  EXPECT_EQ(Page().GetMeta(0)->GetBounds(), QRectF(50, 80, 150, 0));
  EXPECT_EQ(sent[0].dataId, Page().GetMeta(0)->ID);
}

TEST_F(WBCanvasTest, TheLaserSendsEveryFourthMoveAndOneRemovalWhenItLeaves) {
  m_canvas->SetCmdType(cteLaserPen);
  // Thirteen moves send the 4th, 8th and 12th. The 13th still moves the laser on the own page, so
  // the page ends at 113 less the margin while the last position sent is 112 less the margin.
  for (int i = 1; i <= 13; ++i) Hover(QPoint(100 + i, 100));
  std::vector<TGenerated> sent = Generated();
  ASSERT_EQ(sent.size(), 3u);
  const TLaserMeta* laser = Page().FindUserLaser(kMe);
  ASSERT_NE(laser, nullptr);
  // Off the cursor's tip by the margin.
  EXPECT_EQ(laser->Points().GetItem(0)->X(), 113 - m_canvas->Margin());
  for (const TGenerated& item : sent) {
    EXPECT_EQ(item.op, otChange);
    EXPECT_EQ(item.dataId, laser->ID);
  }
  EXPECT_EQ(TMetaPayload::Read(sent[2].payload)->Points().GetItem(0)->X(), 112 - m_canvas->Margin());
  const QString id = laser->ID;
  // Less the margin, (5, 5) lies left of and above the page, so the laser has left it. The element
  // is taken off the page and its id goes out once as a removal, without waiting for a fourth
  // move.
  Hover(QPoint(5, 5));
  sent = Generated();
  ASSERT_EQ(sent.size(), 4u);
  EXPECT_TRUE(sent[3].removal);
  EXPECT_EQ(sent[3].dataIds, QStringList{id});
  EXPECT_EQ(Page().FindUserLaser(kMe), nullptr);
}

TEST_F(WBCanvasTest, HandToolsRemoveMyHandOrEveryHandAtOnce) {
  auto hand = [](const QString& id, int64_t user) {
    auto made = WithPoints<THandMeta>(id, {{10, 10}, {40, 40}});
    // Whose hand it is depends on UserID alone; the id "mine" merely makes the expected values
    // readable.
    made->UserID = user;
    return made;
  };
  Receive(kPageId, *hand(QStringLiteral("h1"), 7), 0);
  Receive(kPageId, *hand(QStringLiteral("mine"), kMe), 0);
  Receive(kPageId, *hand(QStringLiteral("h3"), 8), 0);
  Receive(kPageId, *WithPoints<TRectangleMeta>(QStringLiteral("r"), {{0, 0}, {5, 5}}), 0);
  // Choosing this tool acts at once, with no click on the page. It takes my hand and leaves the
  // two others and the rectangle.
  m_canvas->SetCmdType(cteDelHand);
  std::vector<TGenerated> sent = Generated();
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].dataIds, QStringList{QStringLiteral("mine")});
  EXPECT_EQ(Page().MetaCount(), 3);
  m_recorder.Clear();
  m_canvas->SetCmdType(cteDelAllHand);
  // The two remaining hands leave in a single removal. The ids are sorted before comparing, so
  // their order in it is left open; the rectangle is not touched.
  sent = Generated();
  ASSERT_EQ(sent.size(), 1u);
  QStringList ids = sent[0].dataIds;
  ids.sort();
  EXPECT_EQ(ids, (QStringList{QStringLiteral("h1"), QStringLiteral("h3")}));
  EXPECT_EQ(Page().MetaCount(), 1);
  EXPECT_FALSE(Page().HasHand());
}

TEST_F(WBCanvasTest, RangeDeletionSparesHandsAndEraserStrokes) {
  Receive(kPageId, *WithPoints<TFreedomLineMeta>(QStringLiteral("line"), {{60, 60}, {90, 70}}), 1);
  Receive(kPageId, *WithPoints<TRectangleMeta>(QStringLiteral("rect"), {{70, 70}, {100, 100}}), 0);
  Receive(kPageId, *WithPoints<TEllipseMeta>(QStringLiteral("far"), {{300, 300}, {350, 350}}), 0);
  auto hand = WithPoints<THandMeta>(QStringLiteral("hand"), {{60, 60}, {90, 90}});
  Receive(kPageId, *hand, 0);
  Receive(kPageId, *WithPoints<TEraseLineMeta>(QStringLiteral("erase"), {{60, 80}, {90, 80}}), 1);
  ASSERT_EQ(Page().MetaCount(), 5);
  m_canvas->SetCmdType(cteDelRange);
  // The range from (50, 50) to (120, 120) encloses the line, the rectangle, the hand and the
  // eraser stroke; the ellipse lies outside. The hand and the eraser stroke are therefore spared
  // for their kind and not for their position.
  Press(QPoint(50, 50));
  Drag(QPoint(80, 80));
  Drag(QPoint(120, 120));
  Release(QPoint(120, 120));
  const std::vector<TGenerated> sent = Generated();
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].dataIds, (QStringList{QStringLiteral("line"), QStringLiteral("rect")}));
  QStringList left;
  Page().GetMetaIDs(left);
  EXPECT_EQ(left, (QStringList{QStringLiteral("far"), QStringLiteral("hand"), QStringLiteral("erase")}));
}

TEST_F(WBCanvasTest, ClearingThePageRightAfterAStrokeLeavesAfterItsLastBatch) {
  DrawStroke(QPoint(20, 20), 40);
  // The stroke's 41 points make batches of 30 and 11, and the second may still be queued here. The
  // removal has to go through the same queue: sent straight from this thread it could overtake
  // that batch, and a receiver would then append to a stroke already removed and see it again.
  m_canvas->ClearCurrPage();
  const std::vector<TGenerated> sent = Generated();
  ASSERT_EQ(sent.size(), 3u);
  EXPECT_EQ(sent[0].op, otAppend);
  EXPECT_EQ(sent[1].op, otAppend);
  EXPECT_TRUE(sent[2].removal);
  EXPECT_EQ(sent[2].dataIds, QStringList{sent[0].dataId});
  EXPECT_EQ(Page().MetaCount(), 0);
  for (const TGenerated& item : sent) EXPECT_NE(item.thread, std::this_thread::get_id());
}

TEST_F(WBCanvasTest, ACanvasDestroyedWithBatchesQueuedHandsEveryOneOver) {
  // The test holds the gate while it draws, which stops the worker in its first hand-over and lets
  // the other batches queue up. Drawing must therefore not wait for the worker, or both threads
  // would hang.
  std::mutex gate;
  gate.lock();
  // The worker waits in the first hand-over until the canvas is going.
  m_recorder.BeforeNote = [&gate] {
    // Taking the lock and giving it back at once makes this a barrier: once the test has opened
    // the gate, later items pass straight through.
    gate.lock();
    gate.unlock();
  };
  DrawStroke(QPoint(20, 20), 100);
  gate.unlock();
  // Destroying the canvas has to finish the queue before it returns. Generated() cannot be used
  // afterwards since it calls the canvas, so the recorder, which outlives it, is read directly.
  m_canvas.reset();
  const std::vector<TGenerated> sent = m_recorder.Items();
  // The press and 100 moves are 101 points: three batches of 30 and one of 11.
  ASSERT_EQ(sent.size(), 4u);
  int points = 0;
  for (const TGenerated& item : sent) points += TMetaPayload::Read(item.payload)->Points().GetCount();
  EXPECT_EQ(points, 101);
}

TEST_F(WBCanvasTest, WithoutAPageOrARecallTheMouseDoesNothing) {
  // The two conditions are tried one at a time: first a page without a recall, then a recall with
  // an empty page list. In both cases the whole drag must leave nothing sent and no stroke in
  // progress.
  m_withRecall = false;
  DrawStroke(QPoint(20, 20), 40);
  m_withRecall = true;
  m_canvas->LoadPageList(QByteArrayLiteral("<pagelist/>"), 0);
  DrawStroke(QPoint(20, 20), 40);
  EXPECT_TRUE(Generated().empty());
  EXPECT_FALSE(m_canvas->Drawing());
}

// ---- received data ----

TEST_F(WBCanvasTest, ReceivedDataIsAppliedByItsOperation) {
  auto rect = WithPoints<TRectangleMeta>(QStringLiteral("r"), {{10, 10}, {50, 50}});
  Receive(kPageId, *rect, 0);
  auto moved = WithPoints<TRectangleMeta>(QStringLiteral("r"), {{100, 100}, {150, 150}});
  // Adding an id the page already has changes nothing: the first rectangle keeps its place, and
  // the second is neither added nor used to move it.
  Receive(kPageId, *moved, 0);
  ASSERT_EQ(Page().MetaCount(), 1);
  EXPECT_EQ(Page().GetMeta(0)->GetBounds(), QRectF(10, 10, 40, 40));

  Receive(kPageId, *WithPoints<TFreedomLineMeta>(QStringLiteral("s"), {{0, 0}, {5, 5}}), 1);
  // Appending makes the stroke when its id is new and otherwise lengthens it: 2 points and then 1
  // make 3.
  Receive(kPageId, *WithPoints<TFreedomLineMeta>(QStringLiteral("s"), {{9, 9}}), 1);
  ASSERT_EQ(Page().MetaCount(), 2);
  EXPECT_EQ(Page().GetMeta(1)->Points().GetCount(), 3);

  auto laser = WithPoints<TLaserMeta>(QStringLiteral("laserA"), {{20, 20}});
  laser->UserID = 77;
  Receive(kPageId, *laser, 2);
  EXPECT_NE(Page().FindUserLaser(77), nullptr);
  // A user has one laser on the whole canvas. Receiving it for page 2 takes it off page 1, and
  // page 2, unknown until now, is created to hold it.
  Receive(2, *laser, 2);
  EXPECT_EQ(Page().FindUserLaser(77), nullptr);
  ASSERT_NE(m_canvas->FindPage(2), nullptr);
  EXPECT_NE(m_canvas->FindPage(2)->FindUserLaser(77), nullptr);

  const int before = Page().MetaCount();
  // Three ways to be unreadable: no markup at all, a known class with a coordinate that is not a
  // number, and a class name that does not exist. Under each of the three operations the page has
  // to stay as it was.
  const QByteArray unreadable[] = {
      QByteArrayLiteral("garbage"),
      QByteArrayLiteral("<TFreedomLineMeta ID=\"x\"><Points>1 nan 3 4</Points></TFreedomLineMeta>"),
      QByteArrayLiteral("<TUnknownMeta ID=\"x\"/>"),
  };
  for (const QByteArray& payload : unreadable) {
    SCOPED_TRACE(payload.constData());
    for (int op = 0; op <= 2; ++op) m_canvas->ApplyData(kPageId, payload, op);
    EXPECT_EQ(Page().MetaCount(), before);
  }
  // A readable payload with an operation that does not exist is ignored too.
  m_canvas->ApplyData(kPageId, TMetaPayload::Write(*rect), 9);
  EXPECT_EQ(Page().MetaCount(), before);
  EXPECT_EQ(m_canvas->PageCount(), 2);

  m_canvas->RemoveData(kPageId, QStringLiteral("r"));
  // Removing from an unknown page does nothing and, unlike receiving data for one, does not create
  // it. The stroke "s" on page 1 stays, so the count drops by the rectangle alone.
  m_canvas->RemoveData(99, QStringLiteral("s"));
  EXPECT_EQ(Page().MetaCount(), before - 1);
  EXPECT_EQ(m_canvas->PageCount(), 2);
  // Nothing received or removed on behalf of others is sent out again; otherwise members would
  // echo each other's data.
  EXPECT_TRUE(Generated().empty());
}

TEST_F(WBCanvasTest, AnAppendReceivedWhileDrawingShowsAtTheNextRepaint) {
  m_canvas->SetZoomMode(zmeAutoFitSize);
  Press(QPoint(300, 250));
  Drag(QPoint(310, 255));
  auto theirs = WithPoints<TFreedomLineMeta>(QStringLiteral("theirs"), {{100, 100}, {300, 100}});
  theirs->Pen().SetWidth(8);
  theirs->Pen().SetColor(0xFF0000FFu);
  Receive(kPageId, *theirs, 1);
  // My stroke reaches the page at its first batch or the release.
  EXPECT_EQ(Page().MetaCount(), 1);
  const QImage shown = m_canvas->grab().toImage();
  auto blue = [](QRgb p) { return qBlue(p) > 180 && qRed(p) < 80 && qGreen(p) < 80; };
  // Page (100..300, 100) at zoom 0.5 from (8, 8).
  EXPECT_GT(CountPixels(shown, QRect(60, 56, 100, 5), blue), 150);
  Release(QPoint(310, 255));
  EXPECT_EQ(Page().MetaCount(), 2);
}

// The largest difference of one colour channel between two pictures of
// one size (256 when the sizes differ).
int Farthest(const QImage& a, const QImage& b) {
  // No two channels can differ by more than 255, so 256 fails any limit. Returning here also keeps
  // the loops from reading outside the smaller picture.
  if (a.size() != b.size()) return 256;
  int worst = 0;
  for (int y = 0; y < a.height(); ++y) {
    for (int x = 0; x < a.width(); ++x) {
      const QRgb p = a.pixel(x, y);
      const QRgb q = b.pixel(x, y);
      worst = std::max({worst, std::abs(qRed(p) - qRed(q)), std::abs(qGreen(p) - qGreen(q)),
                        std::abs(qBlue(p) - qBlue(q))});
    }
  }
  return worst;
}

// The view keeps a scaled copy of the page and redraws only what each
// change touched: after strokes in batches, an eraser and a shape, also
// when scrolled, the view shows what it shows once it drew the page afresh
// (after another page was shown). Scaling a part rounds a channel by one
// level at most where scaling the whole does not.
TEST_F(WBCanvasTest, TheViewShowsWhatItShowsAfreshAfterEachChange) {
  QTemporaryDir dir;
  m_canvas->SetPageBackground(kPageId, DocumentPage(dir), true);
  m_canvas->AddPage(2);
  // At a zoom that is no whole factor, page pixels and view pixels do not line up, so redrawing a
  // part puts its edges between pixels.
  m_canvas->SetZoomValue(0.9);
  auto afresh = [this] {
    const int scrolled = m_canvas->VertScrollBar()->value();
    const QRect display = m_canvas->DisplayRect();
    // Showing page 2 and painting it makes the view give up its copy of the first page. The scroll
    // position is then put back and the display rectangle checked, because pictures of different
    // places could not be compared.
    m_canvas->ActivatePage(2);
    (void)m_canvas->grab();
    m_canvas->ActivatePage(kPageId);
    m_canvas->DoScroll(Qt::Vertical, scThumbPosition, scrolled);
    EXPECT_EQ(m_canvas->DisplayRect(), display);
    return m_canvas->grab().toImage();
  };
  // The count runs on over both rounds, so each batch continues where the last one stopped: points
  // 0 to 89 in the first round, 90 to 179 in the second. The id comes from the top, so the three
  // batches of a round form one stroke and the rounds make two.
  int batches = 0;
  auto strokeBatch = [&](int top) {
    auto batch = New<TFreedomLineMeta>();
    batch->ID = QStringLiteral("wave%1").arg(top);
    batch->Pen().Assign(&m_recall.DesignData().NormalPen());
    batch->Pen().SetWidth(6);
    for (int i = batches * 30; i < batches * 30 + 30; ++i)
      batch->Points().AddPoint(static_cast<float>(40 + 8 * (i % 90)),
                               static_cast<float>(top + 90 * std::sin(i / 9.0)));
    ++batches;
    Receive(kPageId, *batch, 1);
  };
  for (const int scrolled : {0, 60}) {
    SCOPED_TRACE(scrolled);
    m_canvas->DoScroll(Qt::Vertical, scThumbPosition, scrolled);
    ASSERT_EQ(m_canvas->VertScrollBar()->value(), scrolled);
    (void)m_canvas->grab();
    for (int i = 0; i < 3; ++i) {
      // The grab after each batch makes the view paint at once. Without it the changes would
      // gather and be drawn in one go, and the redrawing of single parts would not be exercised.
      strokeBatch(250 + scrolled);
      (void)m_canvas->grab();
    }
    EXPECT_LE(Farthest(m_canvas->grab().toImage(), afresh()), 1);
    auto eraser = New<TEraseLineMeta>();
    eraser->ID = QStringLiteral("rub%1").arg(scrolled);
    eraser->Pen().Assign(&m_recall.DesignData().ErasePen());
    eraser->Pen().SetWidth(20);
    // The eraser runs from above the wave to below it, so it crosses the stroke just drawn and has
    // something to cut in both rounds.
    eraser->Points().AddPoint(200, 100 + scrolled);
    eraser->Points().AddPoint(260, 420 + scrolled);
    Receive(kPageId, *eraser, 1);
    (void)m_canvas->grab();
    auto box = New<TRectangleMeta>();
    box->ID = QStringLiteral("box%1").arg(scrolled);
    box->Pen().SetWidth(4);
    box->Points().AddPoint(500, 80 + scrolled);
    box->Points().AddPoint(700, 200 + scrolled);
    Receive(kPageId, *box, 0);
    EXPECT_LE(Farthest(m_canvas->grab().toImage(), afresh()), 1);
  }
}

TEST_F(WBCanvasTest, AStrokeSentInBatchesPaintsLikeTheWholeStroke) {
  // The pen, the highlighter, and an eraser over a black bar.
  enum TKind { kPen, kHighlighter, kEraser };
  // Each kind takes two new pages, 10 and 11, then 12 and 13, then 14 and 15, so no kind is drawn
  // over another.
  int pageId = 10;
  for (const TKind kind : {kPen, kHighlighter, kEraser}) {
    SCOPED_TRACE(kind);
    std::unique_ptr<TFreedomLineMeta> whole;
    TDesignData& design = m_recall.DesignData();
    if (kind == kHighlighter) {
      whole = New<THighlightLineMeta>();
      whole->Pen().Assign(&design.HighlightPen());
    } else if (kind == kEraser) {
      whole = New<TEraseLineMeta>();
      whole->Pen().Assign(&design.ErasePen());
      whole->Pen().SetWidth(12);
    } else {
      whole = New<TFreedomLineMeta>();
      whole->Pen().Assign(&design.NormalPen());
    }
    whole->ID = QStringLiteral("whole");
    for (int i = 0; i < 95; ++i)
      whole->Points().AddPoint(static_cast<float>(40 + 6 * i),
                               static_cast<float>(200 + 60 * std::sin(i / 7.0)));
    const int wholePage = pageId++;
    const int batchedPage = pageId++;
    // With their caches built, so that every piece is drawn into them as it comes.
    for (const int id : {wholePage, batchedPage}) m_canvas->GetOrAddPage(id)->EnsureBackground();
    if (kind == kEraser) {
      auto bar = New<TRectangleMeta>();
      bar->ID = QStringLiteral("bar");
      bar->Pen().SetColor(0xFF000000u);
      // A pen 80 wide around a rectangle 10 high leaves no hole in the middle: the outline fills
      // it and gives a solid bar from about y 160 to 250.
      bar->Pen().SetWidth(80);
      bar->Points().AddPoint(60, 200);
      bar->Points().AddPoint(560, 210);
      Receive(wholePage, *bar, 0);
      Receive(batchedPage, *bar, 0);
    }
    Receive(wholePage, *whole, 1);
    for (int from = 0; from < whole->Points().GetCount(); from += 30) {
      // The clone keeps the id and the pen, so the batches join into one stroke. Its points are
      // cleared and refilled with up to 30 of the whole stroke's; 95 points give 30, 30, 30 and 5.
      auto batch = whole->CloneAs<TFreedomLineMeta>();
      batch->Points().Clear();
      for (int i = from; i < std::min(from + 30, whole->Points().GetCount()); ++i)
        batch->Points().AddPoint(whole->Points().GetItem(i)->X(), whole->Points().GetItem(i)->Y());
      Receive(batchedPage, *batch, 1);
    }
    // The pages' own caches are compared, before any scaling to the view; these pages are not on
    // show.
    const QImage& a = m_canvas->FindPage(wholePage)->Cache();
    const QImage& b = m_canvas->FindPage(batchedPage)->Cache();
    ASSERT_FALSE(a.isNull());
    ASSERT_EQ(a.size(), b.size());
    int differing = 0;
    int worst = 0;
    for (int y = 0; y < a.height(); ++y) {
      for (int x = 0; x < a.width(); ++x) {
        const QRgb p = a.pixel(x, y);
        const QRgb q = b.pixel(x, y);
        const int d = std::max(
            {std::abs(qRed(p) - qRed(q)), std::abs(qGreen(p) - qGreen(q)), std::abs(qBlue(p) - qBlue(q))});
        worst = std::max(worst, d);
        // Small differences are let through and clear ones counted: fewer than 40 pixels in the
        // whole page may be off by more than 48 levels in a channel. A gap or a doubled blot at
        // each join would exceed that.
        if (d > 48) ++differing;
      }
    }
    // Antialiased edges where the batches meet may differ a little.
    EXPECT_LT(differing, 40) << "worst " << worst;
    if (kind == kEraser) {
      // The probe: the eraser cut the bar along its whole length.
      auto white = [](QRgb p) { return qRed(p) > 240 && qGreen(p) > 240 && qBlue(p) > 240; };
      // Two pages on which the eraser did nothing would match as well, so the cut itself is
      // counted. A stroke 12 wide along 500 pixels clears about 6000, less where the wave leaves
      // the searched rows.
      EXPECT_GT(CountPixels(b, QRect(60, 170, 500, 70), white), 3000);
    }
  }
}

// ---- a user's view ----

TEST_F(WBCanvasTest, TranslatedAndShownWithEveryToolInBothSkins) {
  {
    palvotest::TShippedLanguageScope english(QStringLiteral("en_us"));
    // The fixture's canvas was made before the language was set, so a new one is made inside the
    // scope for its texts to be looked up in English.
    UseCanvas(QSize(416, 316));
    EXPECT_EQ(palvotest::MissingLanguageKeys(m_canvas.get()), QStringList());
    EXPECT_EQ(m_canvas->accessibleName(), QStringLiteral("Whiteboard"));
    EXPECT_EQ(m_canvas->RichEditor().accessibleName(), QStringLiteral("Whiteboard rich text"));
  }
  QTemporaryDir dir;
  const QString document = DocumentPage(dir);
  for (const QString& skin : ShippedSkins()) {
    SCOPED_TRACE(skin.toStdString());
    // The skin is set before the canvas is made, so each picture shows a canvas that started out
    // in that skin.
    SkinObject().SetSkinName(skin);
    UseCanvas(QSize(640, 520));
    m_canvas->SetPageBackground(kPageId, document, true);
    m_canvas->SetZoomMode(zmeAutoFitWidth);
    for (const TMetaSample& sample : MetaSamples()) {
      std::unique_ptr<TBaseMeta> meta = sample.make();
      if (dynamic_cast<TRectEraserMeta*>(meta.get())) continue;
      // A laser goes in as a change, the way lasers are sent while drawing; the other samples are
      // added.
      Receive(kPageId, *meta, dynamic_cast<TLaserMeta*>(meta.get()) ? 2 : 0);
    }
    // And a stroke of my own, drawn with the mouse.
    const QPoint start = m_canvas->DisplayRect().topLeft() + QPoint(330, 180);
    Press(start);
    for (int i = 1; i <= 90; ++i) Drag(start + QPoint(i * 2, static_cast<int>(24 * std::sin(i / 9.0))));
    Release(start + QPoint(180, 0));
    TWBPlace place;
    place.PageID = kPageId;
    place.Left = 60;
    place.Top = 30;
    place.Width = 520;
    place.Height = 380;
    // Without following, the place is only framed, and the fit-width zoom chosen above stays.
    m_canvas->ApplyWBPlace(place, false);
    m_canvas->show();
    // The show and paint events have to be handled before the screenshot is taken.
    QCoreApplication::processEvents();
    EXPECT_TRUE(palvotest::SaveWindowScreenshot(m_canvas.get(), QStringLiteral("canvas-fit-width-") + skin));
    EXPECT_EQ(m_canvas->VertScrollShown(), m_canvas->DisplayRect().height() > m_canvas->height());
  }
  // The skin is not part of the fixture's canvas and would stay set after this test, so the
  // default is put back for the tests that follow.
  SkinObject().SetSkinName(TSkinObject::DefaultSkinName());
}

}  // namespace
}  // namespace quarv::wbtest
