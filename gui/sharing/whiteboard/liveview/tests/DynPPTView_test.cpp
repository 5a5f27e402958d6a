// The live presentation view against Slidora with a scripted viewer (this
// program started again in the viewer's place): the first page report
// swallowed, the page tests as a table, a refused step, requests with
// nothing open, a viewer that cannot start, scrolling with the host window,
// the slide-area report, and a report that comes after the view is gone.

#include "quarv/DynPPTView.h"

#include <QScrollBar>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <cstdlib>
#include <memory>
#include <thread>

#include "ScriptedViewer.h"
#include "Slidora.h"
#include "WhiteboardTestSupport.h"

namespace quarv::wbtest {
namespace {

namespace mw = palvo::msgwin;
namespace pv = palvo::viewer;
using palvotest::ProcessUntil;

const int kViewerRun = pv::scripted::RunScriptedViewerIfAsked();

// The viewer's wParam of a page report: the page from 1, the steps shown.
std::uintptr_t PageReport(int pageIndex, int steps) {
  return static_cast<std::uintptr_t>((steps << 16) | (pageIndex + 1));
}

// The view's debug lines while it lives (the category is off otherwise).
class TLiveViewLines {
 public:
  TLiveViewLines() {
    s_lines = &m_lines;
    QLoggingCategory::setFilterRules(QStringLiteral("palvo.whiteboard.liveview.debug=true"));
    m_previous =
        qInstallMessageHandler([](QtMsgType, const QMessageLogContext& context, const QString& text) {
          if (s_lines && context.category &&
              QLatin1String(context.category) == QLatin1String("palvo.whiteboard.liveview"))
            *s_lines << text;
        });
  }
  ~TLiveViewLines() {
    qInstallMessageHandler(m_previous);
    QLoggingCategory::setFilterRules(QString());
    s_lines = nullptr;
  }
  int Count(const QString& part) const {
    int count = 0;
    for (const QString& line : m_lines) count += line.contains(part) ? 1 : 0;
    return count;
  }
  const QStringList& Lines() const { return m_lines; }
  std::string Text() const { return m_lines.join(QLatin1Char('\n')).toStdString(); }

 private:
  static inline QStringList* s_lines = nullptr;
  QStringList m_lines;
  QtMessageHandler m_previous = nullptr;
};

class DynPPTViewTest : public WhiteboardTest {
 protected:
  void SetUp() override {
    ASSERT_EQ(kViewerRun, 0);
    ASSERT_TRUE(m_dir.isValid());
    ::setenv("PALVO_SLIDE_VIEWER", QCoreApplication::applicationFilePath().toLocal8Bit().constData(), 1);
    m_file = m_dir.filePath(QStringLiteral("演示 show.pptx"));
    QFile file(m_file);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("not read by the scripted viewer");
    file.close();
    m_view = std::make_unique<TDynPPTView>(nullptr, 800, 600);
    m_view->resize(416, 316);
    m_view->LoadPageList("<pagelist><page id='1'/><page id='2'/><page id='3'/></pagelist>", 1);
    m_view->show();
  }
  void TearDown() override {
    m_view.reset();
    ::unsetenv(pv::scripted::kScriptFlag);
    ::unsetenv("PALVO_SLIDE_VIEWER");
  }
  bool Open(const char* script, int width = 320, int height = 240) {
    ::setenv(pv::scripted::kScriptFlag, script, 1);
    m_completes = std::make_unique<QSignalSpy>(m_view.get(), &TDynPPTView::OnPageActionComplete);
    return m_view->OpenPPT(m_file, width, height);
  }
  // Until the viewer's first page and the end of its first step have
  // reached the view.
  void WaitFirstReport() {
    ASSERT_TRUE(ProcessUntil([&] { return m_view->ViewerPageIndex() == 0 && m_completes->count() == 1; }));
    m_completes->clear();
  }
  int Completes() const { return static_cast<int>(m_completes->count()); }

  QTemporaryDir m_dir;
  QString m_file;
  std::unique_ptr<TDynPPTView> m_view;
  std::unique_ptr<QSignalSpy> m_completes;
  TLiveViewLines m_lines;
};

TEST_F(DynPPTViewTest, TheFirstReportIsSwallowedAndAStepReportsItsPage) {
  QSignalSpy changes(m_view.get(), &TDynPPTView::OnPageChange);
  ASSERT_TRUE(Open("effects:1,0,0"));
  EXPECT_TRUE(m_view->IsOpen());
  EXPECT_TRUE(m_view->HostWindow()->isVisible());
  EXPECT_EQ(m_view->HostWindow()->size(), QSize(320, 240));
  EXPECT_EQ(m_view->HostWindow()->pos(), m_view->DisplayRect().topLeft());
  WaitFirstReport();
  EXPECT_EQ(changes.count(), 0);
  EXPECT_FALSE(m_view->CanPageUp());
  EXPECT_TRUE(m_view->CanPageDown());

  // One animation step on the first slide, then the second slide.
  m_view->PageDown();
  EXPECT_TRUE(m_view->PageActionPending());
  EXPECT_FALSE(m_view->CanPageDown());
  ASSERT_TRUE(ProcessUntil([&] { return Completes() == 1 && changes.count() == 1; })) << m_lines.Text();
  EXPECT_FALSE(m_view->PageActionPending());
  EXPECT_EQ(m_view->ViewerPageIndex(), 0);
  EXPECT_EQ(m_view->ViewedSteps(), 1);
  EXPECT_TRUE(m_view->CanPageUp());
  m_view->PageDown();
  ASSERT_TRUE(ProcessUntil([&] { return Completes() == 2 && m_view->ViewerPageIndex() == 1; }))
      << m_lines.Text();
  EXPECT_EQ(m_view->ViewedSteps(), 0);
  m_view->GotoPage(2, 0);
  ASSERT_TRUE(ProcessUntil([&] { return Completes() == 3 && m_view->ViewerPageIndex() == 2; }));

  // Closing leaves the page index unknown; the next opening reports every
  // page, its first one included.
  m_view->ClosePPT();
  EXPECT_FALSE(m_view->IsOpen());
  EXPECT_FALSE(m_view->HostWindow()->isVisible());
  EXPECT_EQ(m_view->ViewerPageIndex(), -1);
  const int before = changes.count();
  ASSERT_TRUE(Open("effects:0,0,0"));
  ASSERT_TRUE(ProcessUntil([&] { return changes.count() == before + 1; }));
}

// CanPageDown and CanPageUp over the pending flag, the show's end, the
// canvas's page and the steps shown; a refused step clears the flag.
TEST_F(DynPPTViewTest, PageTestsAsATableAndARefusedStep) {
  // A viewer that answers no step after the first: a request stays pending.
  ASSERT_TRUE(Open("effects:0,0,0;quietafter:1"));
  WaitFirstReport();
  enum TRequest { kNone, kStep, kJump };
  struct Case {
    const char* name;
    TRequest request;
    bool atEnd;
    int pageIndex;
    int steps;
    bool canDown;
    bool canUp;
  };
  const Case cases[] = {
      {"first page", kNone, false, 0, 0, true, false},
      {"a step shown", kNone, false, 0, 2, true, true},
      {"second page", kNone, false, 1, 0, true, true},
      {"show end on the first page", kNone, true, 0, 0, false, true},
      {"a step pending", kStep, false, 1, 0, false, false},
      // Queued even while the step runs.
      {"a jump pending at the end", kJump, true, 1, 0, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    m_view->SetActivePageIndex(c.pageIndex);
    m_view->HandleHostMessage(pv::WM_RET_PAGE_NUM, PageReport(c.pageIndex, c.steps), 0);
    m_view->HandleHostMessage(pv::WM_SUB_PAGE_OVER, 0, c.atEnd ? 1 : 0);
    if (c.request == kStep) m_view->PageDown();
    if (c.request == kJump) m_view->GotoPage(2, 0);
    EXPECT_EQ(m_view->PageActionPending(), c.request != kNone);
    EXPECT_EQ(m_view->CanPageDown(), c.canDown);
    EXPECT_EQ(m_view->CanPageUp(), c.canUp);
  }
  // Another step while the first still runs is refused: the pending flag goes
  // at once, so the buttons work again.
  EXPECT_TRUE(m_view->PageActionPending());
  m_view->PageDown();
  EXPECT_FALSE(m_view->PageActionPending());
}

TEST_F(DynPPTViewTest, WithNothingOpenRequestsDoNothingAndLogNothing) {
  const QString before = LogText();
  m_view->GotoPage(1, 0);
  m_view->PageDown();
  m_view->PageUp();
  m_view->RefreshPPT();
  EXPECT_FALSE(m_view->PageActionPending());
  EXPECT_EQ(LogText(), before);
  EXPECT_EQ(m_lines.Lines(), QStringList());
}

// The viewer does not start: the view stays a plain canvas and paints its
// page picture.
TEST_F(DynPPTViewTest, AViewerThatCannotStartLeavesThePagePictures) {
  ::setenv("PALVO_SLIDE_VIEWER", m_dir.filePath(QStringLiteral("no-such-viewer")).toLocal8Bit().constData(),
           1);
  const QString picture = m_dir.filePath(QStringLiteral("page.png"));
  ASSERT_TRUE(Filled(800, 600, QColor(0x20, 0x90, 0x40)).save(picture));
  m_view->SetPageBackground(1, picture, true);
  EXPECT_FALSE(Open("effects:0"));
  EXPECT_FALSE(m_view->IsOpen());
  EXPECT_FALSE(m_view->HostWindow()->isVisible());
  EXPECT_EQ(m_lines.Count(QStringLiteral("TDynPPTView: Leave SlidoraIO.OpenPptFile")), 1);
  const QImage shown = m_view->grab().toImage();
  EXPECT_EQ(shown.pixelColor(m_view->DisplayRect().intersected(m_view->rect()).center()),
            QColor(0x20, 0x90, 0x40));
}

// The host window follows the page rectangle while scrolling; the viewer
// repaints only when scrolling ends. A slide-area report scrolls to the
// left and the top.
TEST_F(DynPPTViewTest, ScrollingMovesTheViewerAndRefreshesAtTheEnd) {
  ASSERT_TRUE(Open("effects:0,0,0", 800, 600));
  WaitFirstReport();
  ASSERT_TRUE(m_view->VertScrollShown());
  auto refreshes = [&] { return m_lines.Count(QStringLiteral(").RefreshPPT")); };
  const int before = refreshes();
  m_view->DoScroll(Qt::Vertical, scLineDown);
  m_view->DoScroll(Qt::Vertical, scLineDown);
  m_view->DoScroll(Qt::Horizontal, scPageDown);
  EXPECT_EQ(m_view->HostWindow()->pos(), m_view->DisplayRect().topLeft());
  EXPECT_EQ(refreshes(), before);
  m_view->DoScroll(Qt::Vertical, scEndScroll);
  EXPECT_EQ(refreshes(), before + 1);

  QSignalSpy sizes(m_view.get(), &TDynPPTView::OnPageSizeReport);
  m_view->HandleHostMessage(pv::WM_PAGE_VIEW_SIZE, 0, 0);
  EXPECT_EQ(sizes.count(), 1);
  EXPECT_EQ(m_view->VertScrollBar()->value(), m_view->VertScrollBar()->minimum());
  EXPECT_EQ(m_view->HorzScrollBar()->value(), m_view->HorzScrollBar()->minimum());
  EXPECT_EQ(m_view->HostWindow()->pos(), m_view->DisplayRect().topLeft());
  // Around the viewer the view is grey; the pages sized like the viewer.
  bool same = false;
  int width = 0;
  int height = 0;
  m_view->QueryPageSameSize(same, width, height);
  EXPECT_TRUE(same);
  EXPECT_EQ(QSize(width, height), QSize(800, 600));
  const QImage shown = m_view->grab().toImage();
  EXPECT_EQ(shown.pixel(2, 2), TDynPPTView::kSurroundColor);
}

// A report posted just before the view goes reaches nothing.
TEST_F(DynPPTViewTest, AReportAfterTheViewIsGoneIsDropped) {
  QPointer<TDynPPTView> view = m_view.get();
  const mw::Handle host = m_view->HostHandle();
  std::thread poster([host] { mw::PostMessage(host, pv::WM_RET_PAGE_NUM, PageReport(1, 0), 0); });
  poster.join();
  m_view.reset();
  QCoreApplication::processEvents();
  EXPECT_TRUE(view.isNull());
  // The host is gone with it.
  EXPECT_FALSE(mw::IsWindow(host));
}

}  // namespace
}  // namespace quarv::wbtest
