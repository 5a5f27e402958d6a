// The video view on the real stack: the application object on the real
// facade, core and modules of the build folder against the stand-in, with
// the video engine's test-pattern camera "Alice camera". The view shows
// alice's camera as the video module previews it, read back from grabs of
// the view through the stamp the test-pattern camera draws.

#include <QTemporaryDir>
#include <QTest>
#include <cstdlib>

#include "GuiCoreTest.h"
#include "ImClientsFixture.h"
#include "QtTestLoop.h"
#include "lumora/LumoraTestHooks.h"
#include "quarv/GroupMsgs.h"
#include "quarv/ImApi.h"
#include "quarv/PalvoApp.h"
#include "quarv/QuarvPaths.h"
#include "quarv/VideoView.h"
#include "vidsurface/VidSurface.h"

namespace quarv {
namespace {

using palvotest::ProcessUntil;

constexpr char kCamera[] = "Alice camera";

class VideoViewEndToEnd : public e2e::ImClients {
 protected:
  void SetUp() override {
    e2e::ImClients::SetUp();
    palvotest::EnsureQtApp();
    ::testing::AddGlobalTestEnvironment(new guicore::CoreShutdown);
    ASSERT_TRUE(m_home.isValid());
    ::setenv("XDG_DATA_HOME", m_home.path().toLocal8Bit().constData(), 1);
    ::setenv("PALVO_SYNTHETIC_CAMERAS", kCamera, 1);
    paths::SetShippedDataDir(qEnvironmentVariable("PALVO_BIN_DIR"));
    m_app = std::make_unique<TPalvoApp>();
    m_app->SetExitFunction([](int) {});
    ASSERT_TRUE(m_app->Start());
    TImApi::ImSetServerAddressAndPort(QStringLiteral("127.0.0.1"), server.Port("signalling"));
  }

  // The stamp of what the view shows now; none while it shows no stamped
  // picture.
  static std::optional<lumora::testhooks::Stamp> ShownStamp(QWidget& view) {
    const QImage shot = view.grab().toImage().convertToFormat(QImage::Format_RGB32);
    return lumora::testhooks::ReadStamp(reinterpret_cast<const std::uint32_t*>(shot.constBits()),
                                        shot.width(), shot.height(), static_cast<int>(shot.bytesPerLine()));
  }

  QTemporaryDir m_home;
  std::unique_ptr<TPalvoApp> m_app;
  QObject m_listener;
};

TEST_F(VideoViewEndToEnd, AViewShowsAlicesLiveCameraUntilItCloses) {
  int reportEnds = 0;
  m_app->Bus().AddListener<TGroupListReportEndMsg>(&m_listener,
                                                   [&](TGroupListReportEndMsg&) { ++reportEnds; });
  TImApi::ImLogin(QStringLiteral("alice"), QStringLiteral("alice-pw"), 1, 1, QStringLiteral("ui-alice"),
                  false);
  ASSERT_TRUE(
      ProcessUntil([&] { return reportEnds > 0 && !m_app->GroupListReporting() && m_app->IsOnline(); }));

  auto view = std::make_unique<TVideoView>(nullptr, gtNone, 0, TVideoView::kCaptureDevice);
  view->resize(320, 240);
  view->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(view.get()));
  const QString device = QStringLiteral("%1:%2").arg(e2e::kAlice).arg(QLatin1String(kCamera));
  view->OpenVideo(device, TVideoView::kCaptureDevice, e2e::kAlice);
  ASSERT_TRUE(ProcessUntil([&] { return view->HasVideoWindow() && !view->VideoRect().isEmpty(); }));
  const uint32_t surface = view->VideoWindow();
  EXPECT_EQ(vidsurface::ViewOf(surface), static_cast<vidsurface::ViewId>(view->ViewID()));

  // Successive grabs show the camera's counter moving, with its tag.
  const uint16_t tag = lumora::testhooks::StampTag(kCamera);
  std::optional<lumora::testhooks::Stamp> first;
  ASSERT_TRUE(ProcessUntil([&] {
    first = ShownStamp(*view);
    return first.has_value();
  }));
  EXPECT_EQ(first->tag, tag);
  std::optional<lumora::testhooks::Stamp> later;
  ASSERT_TRUE(ProcessUntil([&] {
    later = ShownStamp(*view);
    return later && later->counter > first->counter;
  }));
  EXPECT_EQ(later->tag, tag);
  EXPECT_GT(view->PaintedFrames(), 0u);

  // Closing the view closes the device: the module lets its surface go.
  view->CloseVideo();
  EXPECT_FALSE(view->HasVideoWindow());
  EXPECT_TRUE(ProcessUntil([&] { return !vidsurface::SurfaceExists(surface); }));
  view.reset();
  ::unsetenv("PALVO_SYNTHETIC_CAMERAS");
}

}  // namespace
}  // namespace quarv
