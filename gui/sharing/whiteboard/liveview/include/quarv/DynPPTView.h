#pragma once

// TDynPPTView: a shared presentation shown live. Instead of painting page
// pictures, the canvas embeds the slide show of the presentation viewer,
// which Slidora starts and steers in a process of its own, into its page
// rectangle: the view opens and closes it, keeps its window over the page
// rectangle through resizing, moving and scrolling, asks it for the next,
// the previous or a given page, and turns its reports into three signals.
//
// The viewer is placed in a hidden child widget with a native window of
// its own (the host); its X11 id goes to Slidora with a message-window
// handle whose reports (1226 page, 1229 slide area, 1231 step over) arrive
// on Slidora's threads, wait in a locked queue and are drained on the GUI
// thread by a queued call, dropped once the view is gone. Off X11 the host has no window id to
// give, the viewer ends at once and OpenPPT answers false: the canvas
// keeps painting the page pictures.
//
// GUI thread only.

#include <QLoggingCategory>
#include <QString>
#include <memory>

#include "msgwin/MsgWin.h"
#include "quarv/WBCanvas.h"

Q_DECLARE_LOGGING_CATEGORY(lcLiveView)

namespace quarv {

class TDynPPTView : public TWBCanvas {
  Q_OBJECT

 public:
  // Where the viewer's reports go while the view lives.
  struct THostRelay;

  // The background around the page rectangle while a show is open.
  static constexpr QRgb kSurroundColor = 0xFF808080;

  TDynPPTView(QWidget* owner, int blankWidth, int blankHeight);
  ~TDynPPTView() override;

  // Opens the presentation in a viewer of width x height (the page
  // pictures' size). False when the viewer did not start; nothing changes
  // then.
  bool OpenPPT(const QString& fileName, int width, int height);
  void ClosePPT();
  // Asks for page pageIndex (from 0) with steps animation steps shown.
  void GotoPage(int pageIndex, int steps);
  void PageDown();
  void PageUp();
  void RefreshPPT();

  bool IsOpen() const { return m_pptHandle != 0; }
  bool CanPageDown() const { return !m_pageActionPending && !m_atShowEnd; }
  bool CanPageUp() const {
    return !m_pageActionPending && (m_atShowEnd || CurrPageIndex() > 0 || m_viewedSteps > 0);
  }
  int ViewedSteps() const { return m_viewedSteps; }
  int ViewerPageIndex() const { return m_viewerPageIndex; }
  bool AtShowEnd() const { return m_atShowEnd; }
  bool PageActionPending() const { return m_pageActionPending; }
  // The widget whose native window holds the viewer.
  QWidget* HostWindow() const { return m_hostWindow; }
  // The message-window handle the viewer's reports are posted to.
  palvo::msgwin::Handle HostHandle() const { return m_host; }
  // The number naming this view in its log lines.
  int InstanceNumber() const { return m_instance; }

  // ---- the canvas's operations ----
  void DoScroll(Qt::Orientation bar, TScrollCode code, int position = 0) override;
  void QueryPageSameSize(bool& need, int& width, int& height) override;
  void UpdateCursor() override;

  // A viewer report as the host receives it (1226, 1229, 1231); others are
  // ignored. GUI thread.
  void HandleHostMessage(std::uint32_t message, std::uintptr_t wParam, std::intptr_t lParam);

 Q_SIGNALS:
  void OnPageChange();
  void OnPageActionComplete();
  void OnPageSizeReport();

 protected:
  // The reports the host received since the last drain, in order.
  Q_INVOKABLE void DrainHostReports();
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void moveEvent(QMoveEvent* event) override;

 private:
  // The canvas's layout has run: the host follows the page rectangle.
  void Resize();
  // Writes to the debugger output and the GUI log.
  static void Log(const QString& text);

  // Own state, in the order the frame reads it.
  int m_viewedSteps = 0;
  int m_viewerPageIndex = -1;
  bool m_atShowEnd = false;
  bool m_pageActionPending = false;
  bool m_firstReport = true;
  int m_pptHandle = 0;
  QWidget* m_hostWindow = nullptr;
  palvo::msgwin::Handle m_host = palvo::msgwin::kNoWindow;
  std::shared_ptr<THostRelay> m_relay;
  int m_instance;
};

}  // namespace quarv
