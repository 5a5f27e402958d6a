// The live presentation view under a real X server with the real viewer
// (Kronel on LibreOffice, started once): a three-slide presentation opens
// inside the view, a step moves it on and is reported, and the view is
// saved as it shows the show.

#include <QSignalSpy>
#include <QTest>
#include <filesystem>

#include "DocFixtures.h"
#include "WhiteboardTestSupport.h"
#include "WhiteboardXSession.h"
#include "quarv/DynPPTView.h"

namespace quarv::wbtest {
namespace {

namespace fs = std::filesystem;

// LibreOffice's first start on a loaded machine, and one step of its show.
constexpr int kStartLimitMs = 300000;
constexpr int kStepLimitMs = 60000;

TEST(DynPPTViewX11Test, APresentationPlaysInsideTheViewAndStepsOn) {
  std::string error;
  palvotest::XSession* session = WhiteboardXSession(&error);
  ASSERT_NE(session, nullptr) << error;
  const QString bin = qEnvironmentVariable("PALVO_BIN_DIR");
  ASSERT_FALSE(bin.isEmpty());
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  // Kronel's and LibreOffice's private folders go under the test's own.
  const QString tmp = dir.filePath(QStringLiteral("tmp"));
  const QString run = dir.filePath(QStringLiteral("run"));
  ASSERT_TRUE(QDir().mkpath(tmp) && QDir().mkpath(run));
  QFile::setPermissions(run, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
  const QByteArray oldTmp = qgetenv("TMPDIR");
  const QByteArray oldRun = qgetenv("XDG_RUNTIME_DIR");
  qputenv("TMPDIR", tmp.toLocal8Bit());
  qputenv("XDG_RUNTIME_DIR", run.toLocal8Bit());
  qputenv("PALVO_SLIDE_VIEWER", (bin + QStringLiteral("/Kronel")).toLocal8Bit());
  const QString file = dir.filePath(QStringLiteral("live show.pptx"));
  palvo::docfixtures::PptxOptions options;
  options.slides = 3;
  options.effectsSlide = 2;
  ASSERT_TRUE(palvo::docfixtures::WritePptx(file.toStdString(), options));

  {
    TDynPPTView view(nullptr, 800, 600);
    view.setWindowTitle(QStringLiteral("DynPPTViewX11"));
    view.resize(880, 680);
    view.LoadPageList("<pagelist><page id='1'/><page id='2'/><page id='3'/></pagelist>", 1);
    view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view, kStepLimitMs));
    QSignalSpy changes(&view, &TDynPPTView::OnPageChange);
    // As the view frame does: the canvas follows the viewer's page.
    QObject::connect(&view, &TDynPPTView::OnPageChange, &view,
                     [&view] { view.SetActivePageIndex(view.ViewerPageIndex(), view.ViewedSteps()); });
    QSignalSpy completes(&view, &TDynPPTView::OnPageActionComplete);

    ASSERT_TRUE(view.OpenPPT(file, 800, 600));
    EXPECT_TRUE(view.HostWindow()->isVisible());
    EXPECT_EQ(view.HostWindow()->geometry(), QRect(view.DisplayRect().topLeft(), QSize(800, 600)));
    ASSERT_TRUE(palvotest::ProcessUntil([&] { return view.ViewerPageIndex() == 0 && completes.count() >= 1; },
                                        kStartLimitMs));
    EXPECT_EQ(changes.count(), 0);
    completes.clear();

    // The first slide has no effects: the next step is the second slide.
    view.PageDown();
    ASSERT_TRUE(palvotest::ProcessUntil([&] { return changes.count() >= 1 && completes.count() >= 1; },
                                        kStepLimitMs));
    EXPECT_EQ(view.ViewerPageIndex(), 1);
    EXPECT_EQ(view.ViewedSteps(), 0);
    EXPECT_FALSE(view.PageActionPending());
    EXPECT_EQ(view.CurrPageIndex(), 1);
    EXPECT_TRUE(view.CanPageUp());

    // The view's own window, with the show's window inside it.
    const std::string window = std::to_string(view.winId());
    const QString folder = qEnvironmentVariable("PALVO_SCREENSHOT_DIR");
    ASSERT_TRUE(QDir().mkpath(folder));
    EXPECT_TRUE(session->Screenshot(window, (folder + QStringLiteral("/liveview-show.png")).toStdString()));
    view.ClosePPT();
    EXPECT_FALSE(view.IsOpen());
  }
  for (const auto& [name, value] : {std::pair{"TMPDIR", oldTmp}, std::pair{"XDG_RUNTIME_DIR", oldRun}}) {
    if (value.isEmpty()) {
      qunsetenv(name);
    } else {
      qputenv(name, value);
    }
  }
  qunsetenv("PALVO_SLIDE_VIEWER");
}

}  // namespace
}  // namespace quarv::wbtest
