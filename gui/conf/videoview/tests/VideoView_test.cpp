// The video view: its requests, its reports, the render surface it paints
// and the frame-ready path from the engine's thread.

#include "quarv/VideoView.h"

#include <QImage>
#include <cstring>
#include <memory>
#include <thread>

#include "ConfTest.h"
#include "quarv/FadexDevice.h"
#include "quarv/MediaViewFactory.h"
#include "quarv/TestPatternView.h"
#include "quarv/VideoMsgs.h"
#include "quarv/VideoSettingsFram.h"
#include "vidsurface/VidSurface.h"

namespace quarv::conftest {
namespace {

// This id ties a test together: SetUp enters a device under it, ReportWindow names it in its
// message, and the expected request texts contain it.
const QString kCamera = QStringLiteral("cam-1");

// The tests play the video module's part. Requests of the view are recorded and compared as text,
// while the module's answers are messages sent on the application bus with the view's id in
// CustomData. Surfaces and their frames are made here directly, so what the view paints depends
// only on what a test published and reported.
class VideoViewTest : public ConfTest {
 protected:
  void SetUp() override {
    ConfTest::SetUp();
    auto device = std::make_unique<TFadexVideoDevice>();
    device->id = kCamera;
    device->desc = QStringLiteral("Camera one");
    device->videotype = 1;
    // The device has to be in my own list before a view opens it, because the filter test looks it
    // up there and expects the view's filters to be kept on it.
    m_app->Me()->VideoDeviceIn().DeviceList().Add(std::move(device));
    m_view = std::make_unique<TVideoView>(nullptr, gtConf, kConfId, TVideoView::kCaptureDevice);
    // The square size makes the picture rectangles easy to check: a 4:3 video fills the width and
    // leaves 50 rows free above and below.
    m_view->resize(400, 400);
  }

  void TearDown() override {
    // The view goes first, while its surfaces and the application object still exist. The reset
    // does nothing when a test has already freed the view.
    m_view.reset();
    for (vidsurface::SurfaceId surface : m_surfaces) vidsurface::DestroySurface(surface);
    ConfTest::TearDown();
  }

  QStringList Video(const std::function<void()>& action) {
    // The name list limits the result to video requests, so a test can compare the whole list, and
    // an empty list means that the action asked the module for nothing.
    return appcoretest::RequestTexts(Recorder(), action,
                                     {"VideoOpenDevice", "VideoCloseDevice", "VideoSetVideoFilter",
                                      "VideoSetRenderType", "VideoSnapshot"});
  }

  // A surface of the view holding one frame of colour at width x height.
  vidsurface::SurfaceId NewSurface(int width, int height, uint32_t colour = 0xFF20C040) {
    // The surface is created under the id of m_view even when a test then reports it to another
    // view; TearDown destroys it through m_surfaces.
    const vidsurface::SurfaceId surface = vidsurface::CreateSurface(m_view->ViewID());
    m_surfaces.push_back(surface);
    vidsurface::SetVisible(surface, true);
    Publish(surface, width, height, colour);
    return surface;
  }
  static void Publish(vidsurface::SurfaceId surface, int width, int height, uint32_t colour) {
    // One pool serves every call, including those from the engine thread in the repaint test.
    // Initialising a local static is thread-safe in C++.
    static const std::shared_ptr<vidsurface::FramePool> pool = vidsurface::FramePool::Create();
    std::unique_ptr<vidsurface::FrameBuffer> buffer = pool->Take(width, height);
    // The cast comes before the multiplication so that the pixel count is computed as size_t. The
    // fill treats the rows as packed, with no padding between them.
    std::fill_n(buffer->Pixels(), static_cast<std::size_t>(width) * height, colour);
    vidsurface::Publish(surface, pool->Share(std::move(buffer)));
  }

  // The module's reports for a view id.
  void ReportWindow(int32_t id, uint32_t surface) {
    TVideoCreateWindowEndMsg msg;
    msg.DeviceID = kCamera;
    msg.CustomData = id;
    // The message field is signed while surface ids are unsigned, hence the cast. Zero stands for
    // a window that could not be made.
    msg.VideoWindow = static_cast<int32_t>(surface);
    m_app->Bus().Send(msg);
  }
  void ReportRenderType(int32_t id, int type) {
    TVideoRenderTypeReportMsg msg;
    msg.CustomData = id;
    msg.RenderType = type;
    m_app->Bus().Send(msg);
  }
  void ReportSize(int32_t id, int width, int height) {
    TVideoRenderSizeReportMsg msg;
    msg.CustomData = id;
    msg.VideoWidth = width;
    msg.VideoHeight = height;
    m_app->Bus().Send(msg);
  }
  void ReportBitRate(int32_t id, int kbps) {
    TVideoBitRateReportMsg msg;
    msg.CustomData = id;
    msg.Kbps = kbps;
    m_app->Bus().Send(msg);
  }

  // Opened on my camera, with a surface of width x height reported.
  vidsurface::SurfaceId OpenShowing(int width, int height) {
    // Each report supplies one thing the picture needs: the window gives the surface, the render
    // type allows placing, and the size gives the aspect ratio. Without the render-type report
    // VideoRect stays empty, however the others arrive.
    m_view->OpenVideo(kCamera, TVideoView::kCaptureDevice, kMyId);
    const vidsurface::SurfaceId surface = NewSurface(width, height);
    ReportWindow(m_view->ViewID(), surface);
    ReportRenderType(m_view->ViewID(), 0);
    ReportSize(m_view->ViewID(), width, height);
    return surface;
  }

  // QWidget::grab renders the widget into a pixmap even when it is not on screen, so pixel checks
  // need no shown window.
  QImage Grab() { return m_view->grab().toImage(); }

  std::unique_ptr<TVideoView> m_view;
  std::vector<vidsurface::SurfaceId> m_surfaces;
};

QString Open(int32_t id) {
  // The view's id is the last field: for a view with id 7 the text ends in "|cam-1|7)".
  return QStringLiteral("VideoOpenDevice(4|%1|1|%2|%3|%4)").arg(kConfId).arg(kMyId).arg(kCamera).arg(id);
}

TEST_F(VideoViewTest, OpeningTheSameDeviceTwiceSendsOneRequestAndClosingSendsTheClose) {
  // The id is kept in a local because it is still needed after the view has been freed, to check
  // that its host is no longer live.
  const int32_t id = m_view->ViewID();
  EXPECT_GT(id, 0);
  EXPECT_TRUE(vidsurface::IsHostLive(static_cast<vidsurface::ViewId>(id)));
  EXPECT_EQ(Video([&] {
              m_view->OpenVideo(kCamera, TVideoView::kCaptureDevice, kMyId);
              m_view->OpenVideo(kCamera, TVideoView::kCaptureDevice, kMyId);
            }),
            QStringList{Open(id)});
  EXPECT_TRUE(m_view->Opened());
  EXPECT_EQ(
      Video([&] { m_view->CloseVideo(); }),
      QStringList{
          QStringLiteral("VideoCloseDevice(4|%1|1|%2|%3|%4)").arg(kConfId).arg(kMyId).arg(kCamera).arg(id)});
  // A second close finds nothing open and must not send another request.
  EXPECT_EQ(Video([&] { m_view->CloseVideo(); }), QStringList());
  EXPECT_FALSE(m_view->Opened());
  m_view.reset();
  EXPECT_FALSE(vidsurface::IsHostLive(static_cast<vidsurface::ViewId>(id)));
}

TEST_F(VideoViewTest, AWindowReportWithoutAWindowDrawsTheErrorBandUnlessSwitchedOff) {
  const QColor band = QColor::fromRgb(TVideoView::kErrorBandColour);
  m_view->OpenVideo(kCamera, TVideoView::kCaptureDevice, kMyId);
  int reports = 0;
  QObject::connect(m_view.get(), &TVideoViewIntf::VideoWindowReport, m_view.get(), [&] { ++reports; });
  // No band while the window has not been reported.
  EXPECT_NE(Grab().pixelColor(0, 399), band);
  ReportWindow(m_view->ViewID(), 0);
  EXPECT_EQ(reports, 1);
  EXPECT_TRUE(m_view->WindowReported());
  EXPECT_FALSE(m_view->HasVideoWindow());
  QImage shot = Grab();
  // The band covers the bottom 32 rows of the 400-pixel view, 368 to 399, over its full width. Row
  // 367, checked next, is the first one above it.
  for (const QPoint& inside : {QPoint(0, 399), QPoint(399, 368), QPoint(1, 368)})
    EXPECT_EQ(shot.pixelColor(inside), band) << inside.x() << "," << inside.y();
  EXPECT_NE(shot.pixelColor(0, 367), band);
  m_view->SetShowErrorMsg(false);
  // The switch affects the painting at once, with no new window report needed.
  EXPECT_NE(Grab().pixelColor(0, 399), band);
  m_view->SetShowErrorMsg(true);
  // A report naming a surface that does not exist counts as no window.
  ReportWindow(m_view->ViewID(), 987654321);
  EXPECT_FALSE(m_view->HasVideoWindow());
  EXPECT_EQ(Grab().pixelColor(0, 399), band);
  m_view->show();
  EXPECT_TRUE(palvotest::SaveWindowScreenshot(m_view.get(), QStringLiteral("videoview-errorband")));
}

TEST_F(VideoViewTest, ThePictureKeepsTheVideosAspectRatio) {
  struct Case {
    QSize view;
    QSize video;
    QRect placed;
  };
  // The smaller of the two scales wins and the rest is split evenly. For 640x480 in 400x400 the
  // scale is 400/640 = 0.625, giving 400x300 with (400 - 300) / 2 = 50 rows above. In the third
  // case the height limits the scale to 1, which leaves (640 - 320) / 2 = 160 columns on the left.
  // A video of size zero gets an empty rectangle.
  const Case cases[] = {
      {{400, 400}, {640, 480}, {0, 50, 400, 300}},
      {{400, 400}, {480, 640}, {50, 0, 300, 400}},
      {{640, 240}, {320, 240}, {160, 0, 320, 240}},
      {{400, 400}, {0, 0}, {}},
  };
  OpenShowing(320, 240);
  for (const Case& c : cases) {
    m_view->resize(c.view);
    ReportSize(m_view->ViewID(), c.video.width(), c.video.height());
    EXPECT_EQ(m_view->VideoRect(), c.placed) << c.video.width() << "x" << c.video.height();
    EXPECT_EQ(m_view->VideoWidth(), c.video.width());
  }
  // Before a render-type report nothing is placed.
  TVideoView other(nullptr, gtConf, kConfId, TVideoView::kCaptureDevice);
  other.resize(400, 400);
  other.OpenVideo(kCamera, TVideoView::kCaptureDevice, kMyId);
  ReportWindow(other.ViewID(), NewSurface(640, 480));
  ReportSize(other.ViewID(), 640, 480);
  EXPECT_TRUE(other.VideoRect().isEmpty());
  // The size came earlier and was kept, so this report alone is enough to place the picture.
  ReportRenderType(other.ViewID(), 1);
  EXPECT_EQ(other.VideoRect(), QRect(0, 50, 400, 300));
  other.CloseVideo();
}

TEST_F(VideoViewTest, TheSurfacesFrameIsPaintedInItsRectangle) {
  OpenShowing(640, 480);
  const QImage shot = Grab();
  EXPECT_EQ(shot.pixelColor(200, 200), QColor(0x20, 0xC0, 0x40));
  // The picture takes rows 50 to 349, so rows 25 and 375 lie in the black bars above and below it.
  EXPECT_EQ(shot.pixelColor(200, 25), QColor(Qt::black));
  EXPECT_EQ(shot.pixelColor(200, 375), QColor(Qt::black));
  // A hidden surface shows the background again.
  vidsurface::SetVisible(m_view->VideoWindow(), false);
  EXPECT_NE(Grab().pixelColor(200, 200), QColor(0x20, 0xC0, 0x40));
}

TEST_F(VideoViewTest, ReportsForAnotherViewChangeNothing) {
  OpenShowing(640, 480);
  const QRect placed = m_view->VideoRect();
  const uint32_t window = m_view->VideoWindow();
  TVideoView other(nullptr, gtConf, kConfId, TVideoView::kCaptureDevice);
  const int32_t otherId = other.ViewID();
  int changes = 0;
  // The braced list needs one common pointer type, so only signals of TVideoView itself fit here;
  // those declared in TVideoViewIntf are connected separately below.
  for (auto signal : {&TVideoView::BitRateChange, &TVideoView::RenderTypeChange})
    QObject::connect(m_view.get(), signal, m_view.get(), [&] { ++changes; });
  QObject::connect(m_view.get(), &TVideoViewIntf::VideoSizeChange, m_view.get(), [&] { ++changes; });
  QObject::connect(m_view.get(), &TVideoViewIntf::VideoWindowReport, m_view.get(), [&] { ++changes; });
  // One id belongs to a live view, while 0 and -5 belong to none; this view must ignore all three.
  for (int32_t id : {otherId, 0, -5}) {
    ReportWindow(id, 0);
    ReportRenderType(id, 1);
    ReportSize(id, 100, 100);
    ReportBitRate(id, 512);
  }
  EXPECT_EQ(changes, 0);
  EXPECT_EQ(m_view->VideoWindow(), window);
  EXPECT_EQ(m_view->VideoRect(), placed);
  EXPECT_EQ(m_view->RenderType(), 0);
  EXPECT_EQ(m_view->BitRate(), 0);
  // Its own reports do.
  ReportBitRate(m_view->ViewID(), 256);
  // Repeating the same rate must not raise the signal again, which is why one change is expected
  // after two reports.
  ReportBitRate(m_view->ViewID(), 256);
  EXPECT_EQ(m_view->BitRate(), 256);
  EXPECT_EQ(changes, 1);
  // A capture error counts for the view's device only.
  TVideoCaptureErrorMsg error;
  // Unlike the reports above, this message carries no view id here; the view matches it by device
  // id.
  error.DeviceID = QStringLiteral("cam-2");
  error.Error = 7;
  m_app->Bus().Send(error);
  EXPECT_EQ(m_view->CaptureError(), 0);
  error.DeviceID = kCamera;
  m_app->Bus().Send(error);
  EXPECT_EQ(m_view->CaptureError(), 7);
}

TEST_F(VideoViewTest, FiltersAndRenderTypeGoToTheModuleWithTheViewsId) {
  const int32_t id = m_view->ViewID();
  const auto filter = [&](const QString& name, int value) {
    return QStringLiteral("VideoSetVideoFilter(%1|%2|%3)").arg(id).arg(name).arg(value);
  };
  // Not opened on one of my devices: nothing.
  EXPECT_EQ(Video([&] { m_view->ToggleFilter(3); }), QStringList());
  OpenShowing(320, 240);
  EXPECT_EQ(
      Video([&] {
        // Five calls give three requests: index 3 switches the mirror on and off again, index 1
        // switches sharpness on, and 6 and -1 match no filter and are ignored.
        m_view->ToggleFilter(3);
        m_view->ToggleFilter(3);
        m_view->ToggleFilter(1);
        m_view->ToggleFilter(6);
        m_view->ToggleFilter(-1);
      }),
      (QStringList{filter(QStringLiteral("Mirror Filter"), 1), filter(QStringLiteral("Mirror Filter"), 0),
                   filter(QStringLiteral("Sharpness Filter"), 1)}));
  // The device keeps its filters: a view opened again starts with them.
  auto* device = static_cast<TFadexVideoDevice*>(m_app->Me()->VideoDeviceIn().DeviceList().FindByID(kCamera));
  EXPECT_TRUE(device->Filters.Contains(vfSharpness));
  EXPECT_FALSE(device->Filters.Contains(vfMirror));
  TVideoView again(nullptr, gtConf, kConfId, TVideoView::kCaptureDevice);
  again.OpenVideo(kCamera, TVideoView::kCaptureDevice, kMyId);
  // The new view was never toggled, so its sharpness filter can only come from the device object.
  EXPECT_TRUE(again.Filters().Contains(vfSharpness));
  again.CloseVideo();
  // Another user's camera has no filters of mine.
  TVideoView bobs(nullptr, gtConf, kConfId, TVideoView::kCaptureDevice);
  // The device id is the same as mine, but the user id is Bob's, and that alone keeps the toggle
  // from sending anything.
  bobs.OpenVideo(kCamera, TVideoView::kCaptureDevice, kBobId);
  EXPECT_EQ(Video([&] { bobs.ToggleFilter(3); }), QStringList());
  bobs.CloseVideo();

  // OpenShowing reported type 0, so the toggles ask for 1 and then 0. No report arrives between
  // them: the view flips its own value without waiting for the module.
  EXPECT_EQ(Video([&] {
              m_view->ToggleRenderType();
              m_view->ToggleRenderType();
            }),
            (QStringList{QStringLiteral("VideoSetRenderType(%1|1)").arg(id),
                         QStringLiteral("VideoSetRenderType(%1|0)").arg(id)}));
}

TEST_F(VideoViewTest, SnapshotsAskTheModuleAndFallBackToTheGrab) {
  OpenShowing(640, 480);
  QImage picture;
  QStringList asked = Video([&] { EXPECT_TRUE(m_view->Snapshot(picture)); });
  ASSERT_EQ(asked.size(), 1);
  EXPECT_TRUE(asked[0].startsWith(QStringLiteral("VideoSnapshot(%1|").arg(m_view->ViewID())));
  EXPECT_TRUE(asked[0].endsWith(QStringLiteral("/%1.bmp)").arg(m_view->ViewID()))) << asked[0].toStdString();
  // The file is not there yet: the grab of the view.
  EXPECT_EQ(picture.size(), QSize(400, 400));
  EXPECT_EQ(picture.pixelColor(200, 200), QColor(0x20, 0xC0, 0x40));

  // A mixed video is always the grab.
  TVideoView mixed(nullptr, gtConf, kConfId, TVideoView::kMixedVideo);
  mixed.resize(320, 180);
  mixed.OpenVideo(QStringLiteral("mix"), TVideoView::kMixedVideo, kBobId);
  ReportWindow(mixed.ViewID(), NewSurface(1280, 720));
  ReportRenderType(mixed.ViewID(), 0);
  QImage mixedPicture;
  EXPECT_EQ(Video([&] { EXPECT_TRUE(mixed.Snapshot(mixedPicture)); }), QStringList());
  // The grab has the view's 320x180 rather than the frame's 1280x720.
  EXPECT_EQ(mixedPicture.size(), QSize(320, 180));
  mixed.CloseVideo();
}

TEST_F(VideoViewTest, AFramePublishedOnAnotherThreadRepaintsOnceOnTheGuiThread) {
  m_view->show();
  const vidsurface::SurfaceId surface = OpenShowing(320, 240);
  ASSERT_TRUE(QTest::qWaitForWindowExposed(m_view.get()));
  // Paints still pending from showing and opening are worked off here, so that the counters read
  // next are a steady baseline.
  QCoreApplication::processEvents();
  const uint64_t requests = m_view->RepaintRequests();
  const uint64_t painted = m_view->PaintedFrames();
  std::thread engine([surface] {
    for (int i = 0; i < 3; ++i) Publish(surface, 320, 240, 0xFF0000FF);
  });
  // Joining before events are processed keeps the GUI thread busy until all three frames are
  // published, so their notifications have to collapse into one repaint.
  engine.join();
  // Three frames before the GUI thread ran: one repaint asked for.
  ASSERT_TRUE(palvotest::ProcessUntil([&] { return m_view->PaintedFrames() > painted; }));
  // Another pass over the event queue gives a surplus repaint the chance to show up in the counts.
  QCoreApplication::processEvents();
  EXPECT_EQ(m_view->RepaintRequests(), requests + 1);
  EXPECT_EQ(m_view->PaintedFrames(), painted + 1);
  // The grab paints the view as well, so it comes after the counters have been compared.
  EXPECT_EQ(Grab().pixelColor(200, 200), QColor(Qt::blue));
  // Closed, the surface's frames reach the view no more.
  m_view->CloseVideo();
  // The test still owns the surface, so it can publish to it after the view has closed; the
  // unchanged count shows that the view no longer listens.
  Publish(surface, 320, 240, 0xFFFF0000);
  QCoreApplication::processEvents();
  EXPECT_EQ(m_view->RepaintRequests(), requests + 1);
}

TEST_F(VideoViewTest, TheMediaSettingsVideoPageGetsTheVideoView) {
  QWidget parent;
  TVideoViewIntf* made = TMediaViewFactory::NewVideoView(&parent, 1, 0, gtNone);
  EXPECT_NE(qobject_cast<TVideoView*>(made), nullptr);
  auto* page = CreateFrame<TVideoSettingsFrame>(nullptr);
  auto* view = qobject_cast<TVideoView*>(page->VideoView());
  ASSERT_NE(view, nullptr);
  EXPECT_FALSE(view->ShowErrorMsg());
  // The page with a live picture.
  page->resize(480, 360);
  page->show();
  QCoreApplication::processEvents();
  // The page may have opened a device by itself when it was shown; the test opens one only if it
  // did not.
  if (!view->IsOpen()) view->OpenVideo(kCamera, TVideoView::kCaptureDevice, kMyId);
  // NewSurface would bind the surface to m_view, so this one is made by hand under the id of the
  // page's view.
  const vidsurface::SurfaceId surface = vidsurface::CreateSurface(view->ViewID());
  m_surfaces.push_back(surface);
  vidsurface::SetVisible(surface, true);
  vidsurface::Publish(surface, [] {
    const QImage bars = TTestPatternView::PatternFrame(320, 240, 0);
    auto buffer = std::make_unique<vidsurface::FrameBuffer>(320, 240);
    // Rows are copied one at a time because a QImage may pad its scan lines, while the buffer is
    // addressed as packed rows of 320 pixels, 320 * 4 = 1280 bytes each.
    for (int y = 0; y < 240; ++y) std::memcpy(buffer->Pixels() + y * 320, bars.constScanLine(y), 320 * 4);
    return vidsurface::FramePtr(std::move(buffer));
  }());
  ReportWindow(view->ViewID(), surface);
  ReportRenderType(view->ViewID(), 0);
  ReportSize(view->ViewID(), 320, 240);
  QCoreApplication::processEvents();
  EXPECT_TRUE(palvotest::SaveWindowScreenshot(page, QStringLiteral("videoview-media-settings")));
  // The page was created without an owner, so the test frees it, and its view with it, before
  // TearDown destroys the surface.
  delete page;
}

}  // namespace
}  // namespace quarv::conftest
