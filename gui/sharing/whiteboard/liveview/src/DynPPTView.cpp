/*
 * Shows a running slide show inside a whiteboard canvas by giving an external viewer a child
 * window to draw in. Requests such as GotoPage and PageDown go straight to Slidora with
 * m_pptHandle. The answers come back as messages, which wait in the relay until DrainHostReports
 * passes them to HandleHostMessage, and that updates the page state and emits the signals. While a
 * show is open, scrolling, moving and resizing keep the child window on DisplayRect; with none
 * open, painting and page sizing fall back to TWBCanvas.
 */
#include "quarv/DynPPTView.h"

#include <QGuiApplication>
#include <QMutex>
#include <QMutexLocker>
#include <QPainter>
#include <QPointer>
#include <QRegion>
#include <QScrollBar>
#include <atomic>
#include <vector>

#include "Slidora.h"
#include "ViewerProtocol.h"
#include "quarv/PalvoLog.h"
#include "quarv/PalvoUtils.h"

Q_LOGGING_CATEGORY(lcLiveView, "palvo.whiteboard.liveview")

namespace quarv {

namespace mw = palvo::msgwin;
namespace pv = palvo::viewer;

// The host's procedure runs on Slidora's threads: it reaches the view only
// through this relay, whose pointer the view clears (under the lock) before
// it goes. Reports wait here under the lock, and one queued call by name
// (which Qt drops for a destroyed view) drains them on the GUI thread: no
// data crosses in the call itself.
struct TDynPPTView::THostRelay {
  struct TReport {
    std::uint32_t Message;
    std::uintptr_t WParam;
    std::intptr_t LParam;
  };
  QMutex Lock;
  QPointer<TDynPPTView> View;
  // Not empty means that a drain is already queued.
  std::vector<TReport> Reports;
};

namespace {

int NextInstanceNumber() {
  static std::atomic<int> next{0};
  return ++next;
}

// Also serves as the filter: a message without a name here is dropped by the host's callback and
// by HandleHostMessage, so a new one needs a case here as well as in the switch.
const char* MessageName(std::uint32_t message) {
  switch (message) {
    case pv::WM_RET_PAGE_NUM:
      return "WM_RET_PAGE_NUM";
    case pv::WM_PAGE_VIEW_SIZE:
      return "WM_PAGE_VIEW_SIZE";
    case pv::WM_SUB_PAGE_OVER:
      return "WM_SUB_PAGE_OVER";
    default:
      return nullptr;
  }
}

// Keeps the low 32 bits only: an LParam of -1 prints as FFFFFFFF.
QString Hex8(quint64 value) {
  return QStringLiteral("%1").arg(static_cast<quint32>(value), 8, 16, QLatin1Char('0')).toUpper();
}

}  // namespace

TDynPPTView::TDynPPTView(QWidget* owner, int blankWidth, int blankHeight)
    : TWBCanvas(owner, blankWidth, blankHeight),
      m_relay(std::make_shared<THostRelay>()),
      m_instance(NextInstanceNumber()) {
  m_hostWindow = new QWidget(this);
  m_hostWindow->setObjectName(QStringLiteral("PPTHostWnd"));
  m_hostWindow->setAttribute(Qt::WA_NativeWindow);
  m_hostWindow->setAttribute(Qt::WA_DontCreateNativeAncestors);
  m_hostWindow->setVisible(false);
  // Set before the callback window exists, because the callback drops reports while the pointer is
  // null.
  m_relay->View = this;
  m_host = mw::CreateCallbackWindow([relay = m_relay](mw::Message& m) {
    if (!MessageName(m.message)) return;
    QMutexLocker locker(&relay->Lock);
    if (relay->View.isNull()) return;
    relay->Reports.push_back({m.message, m.wParam, m.lParam});
    // Only the report that finds the queue empty posts a drain; later ones are taken by the same
    // drain. The method is looked up by its name at run time, so renaming it would still compile
    // but no report would arrive.
    if (relay->Reports.size() == 1)
      QMetaObject::invokeMethod(relay->View.data(), "DrainHostReports", Qt::QueuedConnection);
  });
  SetZoomMode(zmeCustom);
  SetZoomValue(1.0);
}

// The show is closed while its host still exists. Taking the lock then waits for a callback that
// is using the pointer, and it is released before the host is destroyed so that a late callback
// can still enter, see null and leave.
TDynPPTView::~TDynPPTView() {
  ClosePPT();
  {
    QMutexLocker locker(&m_relay->Lock);
    m_relay->View = nullptr;
  }
  mw::DestroyWindow(m_host);
}

void TDynPPTView::Log(const QString& text) {
  qCDebug(lcLiveView).noquote() << text;
  PalvoLog().LogText(text);
}

bool TDynPPTView::OpenPPT(const QString& fileName, int width, int height) {
  ClosePPT();
  // Only an X11 display has a window to place the viewer in; elsewhere the
  // viewer is handed none and ends at once.
  const bool x11 = QGuiApplication::platformName() == QLatin1String("xcb");
  mw::SetNativeWindow(m_host, x11 ? static_cast<std::uint64_t>(m_hostWindow->winId()) : 0);
  Log(QStringLiteral("TDynPPTView: Enter SlidoraIO.OpenPptFile(FPPTHandle=%1, FPPTHostWnd=%2, X=0, Y=0, "
                     "Width=%3, Height=%4, FileName=%5")
          .arg(m_pptHandle)
          .arg(static_cast<quint64>(m_host))
          .arg(width)
          .arg(height)
          .arg(fileName));
  // UTF-16 in, UTF-8 to the viewer: every character of the path arrives.
  const std::u16string path = fileName.toStdU16String();
  // A local takes the handle, so a failed opening leaves m_pptHandle at 0 and the view a plain
  // canvas.
  int handle = 0;
  const int result = OpenPptFile(&handle, m_host, 0, 0, width, height, path.c_str());
  Log(QStringLiteral("TDynPPTView: Leave SlidoraIO.OpenPptFile"));
  if (result != kSlidoraOpened) return false;
  m_pptHandle = handle;
  SetZoomMode(zmeCustom);
  SetZoomValue(1.0);
  SetDisplaySize(width, height);
  const QRect page = DisplayRect();
  m_hostWindow->setGeometry(page.left(), page.top(), width, height);
  m_hostWindow->setVisible(true);
  m_hostWindow->update();
  return true;
}

// Does nothing when no show is open, so OpenPPT and the destructor call it unconditionally. A page
// index of -1 means unknown.
void TDynPPTView::ClosePPT() {
  if (m_pptHandle == 0) return;
  Log(QStringLiteral("TDynPPTView: Enter SlidoraIO.ClosePptFile"));
  ClosePptFile(m_pptHandle);
  Log(QStringLiteral("TDynPPTView: Leave SlidoraIO.ClosePptFile"));
  m_pptHandle = 0;
  m_hostWindow->setVisible(false);
  m_viewerPageIndex = -1;
}

// Pages count from 0 here and from 1 in the viewer: index 2 asks for page 3. The pending flag
// stays set until WM_SUB_PAGE_OVER is handled.
void TDynPPTView::GotoPage(int pageIndex, int steps) {
  if (!IsOpen()) return;
  Log(QStringLiteral("TDynPPTView(%1).GotoPage(FPPTHandle, %2, %3)")
          .arg(m_instance)
          .arg(pageIndex + 1)
          .arg(steps));
  m_pageActionPending = true;
  ToPageNum(m_pptHandle, pageIndex + 1, steps);
}

void TDynPPTView::PageDown() {
  if (!IsOpen()) return;
  Log(QStringLiteral("TDynPPTView(%1).PageDown").arg(m_instance));
  m_pageActionPending = true;
  // A result of 0 means the step was refused, so the flag is cleared here instead of waiting for a
  // completion report.
  if (DoPage(m_pptHandle, 1) == 0) m_pageActionPending = false;
}

void TDynPPTView::PageUp() {
  if (!IsOpen()) return;
  Log(QStringLiteral("TDynPPTView(%1).PageUp").arg(m_instance));
  m_pageActionPending = true;
  if (DoPage(m_pptHandle, 0) == 0) m_pageActionPending = false;
}

void TDynPPTView::RefreshPPT() {
  if (!IsOpen()) return;
  Log(QStringLiteral("TDynPPTView(%1).RefreshPPT").arg(m_instance));
  Refresh(m_pptHandle);
}

// Swapping the queue out keeps the lock short, and the handlers run without it. A report arriving
// meanwhile finds an empty queue and posts the next drain.
void TDynPPTView::DrainHostReports() {
  std::vector<THostRelay::TReport> reports;
  {
    QMutexLocker locker(&m_relay->Lock);
    reports.swap(m_relay->Reports);
  }
  for (const THostRelay::TReport& report : reports)
    HandleHostMessage(report.Message, report.WParam, report.LParam);
}

void TDynPPTView::HandleHostMessage(std::uint32_t message, std::uintptr_t wParam, std::intptr_t lParam) {
  const char* name = MessageName(message);
  if (name == nullptr) return;
  qCDebug(lcLiveView).noquote() << QStringLiteral(
                                       "TDynPPTView(%1).PPTHostWndProc(Msg=%2, WParam=%3, LParam=%4)")
                                       .arg(m_instance)
                                       .arg(QLatin1String(name), Hex8(wParam),
                                            Hex8(static_cast<quint64>(lParam)));
  switch (message) {
    case pv::WM_RET_PAGE_NUM:
      // The low 16 bits hold the page from 1, the high 16 bits the steps shown: 0x00020003 gives
      // page index 2 with 2 steps.
      m_viewerPageIndex = static_cast<int>(wParam & 0xFFFF) - 1;
      m_viewedSteps = static_cast<int>((wParam >> 16) & 0xFFFF);
      // Neither ClosePPT nor OpenPPT sets this flag again, so a second show in the same view
      // announces its first page too.
      if (m_firstReport) {
        m_firstReport = false;
      } else {
        Q_EMIT OnPageChange();
      }
      break;
    case pv::WM_PAGE_VIEW_SIZE:
      Resize();
      if (HorzScrollShown()) DoScroll(Qt::Horizontal, scTop, HorzScrollBar()->minimum());
      if (VertScrollShown()) DoScroll(Qt::Vertical, scTop, VertScrollBar()->minimum());
      TPalvofn::RedrawWindowNow(this);
      Q_EMIT OnPageSizeReport();
      break;
    case pv::WM_SUB_PAGE_OVER:
      m_pageActionPending = false;
      m_atShowEnd = lParam == 1;
      Q_EMIT OnPageActionComplete();
      break;
    default:
      break;
  }
}

// Moves the host window to the page's corner but keeps the size given to OpenPPT, then has the
// viewer repaint.
void TDynPPTView::Resize() {
  if (!IsOpen()) return;
  if (m_hostWindow->parentWidget() != this) m_hostWindow->setParent(this);
  const QRect page = DisplayRect();
  m_hostWindow->setGeometry(page.left(), page.top(), m_hostWindow->width(), m_hostWindow->height());
  RefreshPPT();
}

void TDynPPTView::resizeEvent(QResizeEvent* event) {
  TWBCanvas::resizeEvent(event);
  Resize();
}

void TDynPPTView::moveEvent(QMoveEvent* event) {
  TWBCanvas::moveEvent(event);
  Resize();
}

void TDynPPTView::DoScroll(Qt::Orientation bar, TScrollCode code, int position) {
  // The base class scrolls first, so that DisplayRect below gives the new position. The viewer
  // repaints only at scEndScroll, not on each step of a drag.
  TWBCanvas::DoScroll(bar, code, position);
  if (!IsOpen()) return;
  const QRect page = DisplayRect();
  m_hostWindow->move(page.left(), page.top());
  if (code == scEndScroll) RefreshPPT();
}

void TDynPPTView::QueryPageSameSize(bool& need, int& width, int& height) {
  if (!IsOpen()) {
    TWBCanvas::QueryPageSameSize(need, width, height);
    return;
  }
  need = true;
  width = m_hostWindow->width();
  height = m_hostWindow->height();
}

void TDynPPTView::UpdateCursor() {
  TWBCanvas::UpdateCursor();
  setCursor(Qt::ArrowCursor);
}

void TDynPPTView::paintEvent(QPaintEvent* event) {
  if (!IsOpen()) {
    TWBCanvas::paintEvent(event);
    return;
  }
  // The viewer paints the page; the view only its surroundings.
  QPainter g(this);
  // Cutting out the host window's rectangle keeps the fill off the viewer's picture: an 800x600
  // host at (40, 40) in an 880x680 view leaves a 40-pixel frame.
  QRegion around(rect());
  around -= QRegion(m_hostWindow->geometry());
  g.setClipRegion(around);
  g.fillRect(rect(), QColor::fromRgba(kSurroundColor));
}

}  // namespace quarv
