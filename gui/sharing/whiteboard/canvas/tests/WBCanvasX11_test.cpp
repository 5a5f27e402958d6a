// The canvas under a real X server of the test's own (Xvfb with openbox),
// the pointer driven by xdotool: a stroke dragged with real pointer events
// leaves as the same appends as the offscreen stroke, and wheel clicks
// scroll a document page.

#include <unistd.h>

#include <QScrollBar>
#include <QTest>
#include <atomic>

#include "WBCanvasTestSupport.h"
#include "WhiteboardXSession.h"

// The X platform keeps fontconfig's caches and a D-Bus connection of its
// own until the process ends. Not our leaks.
extern "C" __attribute__((visibility("default"))) const char* __lsan_default_suppressions() {
  return "leak:libfontconfig.so\nleak:libdbus-1.so\n";
}

namespace quarv::wbtest {
namespace {

// Far beyond what a drag of a few dozen steps takes on a loaded machine.
constexpr int kEventLimitMs = 60000;

class WBCanvasX11Test : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    std::string error;
    s_session = WhiteboardXSession(&error);
    ASSERT_NE(s_session, nullptr) << error;
  }

  void SetUp() override {
    ASSERT_NE(s_session, nullptr);
    (*m_services).MyUserId = [] { return kMe; };
    m_canvas = std::make_unique<TWBCanvas>(nullptr, 800, 600);
    m_canvas->setWindowTitle(QStringLiteral("WBCanvasX11"));
    m_canvas->resize(640, 480);
    m_canvas->SetOnQueryWBDataRecall(&m_owner,
                                     [this](TWBCanvas*, TWBDataRecall*& recall) { recall = &m_recall; });
    m_recorder.Connect(*m_canvas);
    m_canvas->AddPage(1);
    m_canvas->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(m_canvas.get(), kEventLimitMs));
    const std::vector<std::string> windows = s_session->FindWindows("^WBCanvasX11$", getpid());
    ASSERT_EQ(windows.size(), 1u);
    m_window = windows.front();
    ASSERT_TRUE(s_session->Activate(m_window));
  }
  void TearDown() override { m_canvas.reset(); }

  static palvotest::XSession* s_session;
  TGuiServicesScope m_services;
  QObject m_owner;
  TWBDataRecall m_recall;
  TGeneratedRecorder m_recorder;
  std::unique_ptr<TWBCanvas> m_canvas;
  std::string m_window;
};

palvotest::XSession* WBCanvasX11Test::s_session = nullptr;

TEST_F(WBCanvasX11Test, ADraggedStrokeLeavesAsTheOffscreenStrokeDoes) {
  // At zoom 1 the page lies at the control's top-left: page and window points agree.
  ASSERT_EQ(m_canvas->DisplayRect().topLeft(), QPoint(0, 0));
  std::vector<std::pair<int, int>> points;
  for (int i = 0; i <= 75; ++i) points.emplace_back(40 + 3 * i, 60 + (i % 5));
  // Driven from a thread of its own while the event loop runs, so that
  // the moves come one by one.
  std::atomic<int> dragged{-1};
  std::thread driver([&] { dragged = s_session->Drag(m_window, points) ? 1 : 0; });
  palvotest::ProcessUntil([&] { return dragged >= 0; }, kEventLimitMs);
  driver.join();
  ASSERT_EQ(dragged, 1);
  ASSERT_TRUE(palvotest::ProcessUntil(
      [this] {
        m_canvas->WaitStrokeWorker();
        return m_recorder.Items().size() >= 3 && !m_canvas->Drawing();
      },
      kEventLimitMs));
  const std::vector<TGenerated> sent = m_recorder.Items();
  ASSERT_EQ(sent.size(), 3u);
  const int sizes[] = {30, 30, 16};
  for (size_t i = 0; i < sent.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(sent[i].op, otAppend);
    EXPECT_EQ(sent[i].dataId, sent[0].dataId);
    EXPECT_NE(sent[i].thread, std::this_thread::get_id());
    std::unique_ptr<TBaseMeta> batch = TMetaPayload::Read(sent[i].payload);
    ASSERT_TRUE(batch);
    EXPECT_EQ(batch->Points().GetCount(), sizes[i]);
  }
  const std::unique_ptr<TBaseMeta> firstBatch = TMetaPayload::Read(sent[0].payload);
  const TQuarvPointF* first = firstBatch->Points().GetItem(0);
  EXPECT_EQ(QPointF(first->X(), first->Y()), QPointF(40, 60));
  const std::unique_ptr<TBaseMeta> lastBatch = TMetaPayload::Read(sent[2].payload);
  const TQuarvPointF* last = lastBatch->Points().GetItem(-1);
  EXPECT_EQ(QPointF(last->X(), last->Y()), QPointF(40 + 3 * 75, 60));
}

TEST_F(WBCanvasX11Test, WheelClicksScrollADocumentPage) {
  ASSERT_TRUE(m_canvas->VertScrollShown());
  QScrollBar& bar = *m_canvas->VertScrollBar();
  m_canvas->ScrollToTop();
  ASSERT_EQ(bar.value(), 0);
  // Button 5 turns the wheel towards the user: the page moves up.
  ASSERT_TRUE(
      s_session->Xdotool({"mousemove", "--window", m_window, "200", "200", "click", "--repeat", "2", "5"}));
  ASSERT_TRUE(palvotest::ProcessUntil([&bar] { return bar.value() > 0; }, kEventLimitMs));
  // One notch, 120 pixels; the second stops at the page's bottom margin.
  ASSERT_GT(bar.maximum(), 120);
  EXPECT_EQ(bar.value(), std::min(240, bar.maximum()));
  EXPECT_EQ(m_canvas->DisplayRect().top(), m_canvas->Margin() - bar.value());
  const int before = bar.value();
  ASSERT_TRUE(s_session->Xdotool({"click", "4"}));
  ASSERT_TRUE(palvotest::ProcessUntil([&bar, before] { return bar.value() != before; }, kEventLimitMs));
  EXPECT_EQ(bar.value(), before - 120);
}

}  // namespace
}  // namespace quarv::wbtest
