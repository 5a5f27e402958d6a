/*
 * Turns Slidora's records into calls on the slide show and sends reports back through the send
 * callback. A step takes several records: a page command sets the operation and the input lock,
 * keys then move the show, and a right click asks for the page report. A next command also arms
 * the settle check, which Tick carries on until the step is over. The operation, the page-end flag
 * and the last reported page link these parts, so the order of records matters.
 */
#include "ViewerLogic.h"

#include <algorithm>

#include "palvo/Log.h"

namespace palvo::kronel {

using namespace viewer;

ViewerLogic::ViewerLogic(SlideShowController& show, const ShareBlock& block, Send send)
    : m_show(show), m_block(block), m_send(std::move(send)) {
  // At least 1 even for an empty show, so the clamp from 1 to the total in ReportPage has a valid
  // range.
  m_totalPages = std::max(1, block.totalPages);
}

// Divisions round down. A 1:1 slide in 800x600 would need a height of 800 at full width, so the
// height limits it: the width becomes 600 and x is (800 - 600) / 2 = 100. A slide size of 0 leaves
// the whole area.
void ViewerLogic::SlideArea(int areaWidth, int areaHeight, int slideWidth, int slideHeight, int& x, int& y,
                            int& width, int& height) {
  width = areaWidth;
  height = areaHeight;
  if (slideWidth > 0 && slideHeight > 0) {
    // Fitted: the side that limits the slide takes the whole area.
    const long long byWidth = static_cast<long long>(areaWidth) * slideHeight / slideWidth;
    if (byWidth <= areaHeight) {
      height = static_cast<int>(byWidth);
    } else {
      width = static_cast<int>(static_cast<long long>(areaHeight) * slideWidth / slideHeight);
    }
  }
  x = (areaWidth - width) / 2;
  y = (areaHeight - height) / 2;
}

void ViewerLogic::ShowPlaced(std::uint64_t viewerWindow, std::uint64_t slideWindow) {
  m_totalPages = std::max(1, m_show.SlideCount());
  m_send({WM_RET_PPT_HWND, viewerWindow, static_cast<std::int64_t>(slideWindow)});
  int sw = 0, sh = 0, x = 0, y = 0, w = 0, h = 0;
  m_show.SlideSize(sw, sh);
  SlideArea(m_block.width, m_block.height, sw, sh, x, y, w, h);
  m_send({WM_PAGE_VIEW_SIZE, static_cast<std::uint64_t>((x << 16) | y),
          (static_cast<std::int64_t>(w) << 16) | h});
}

void ViewerLogic::OnCommand(const Record& r, TimePoint now) {
  switch (r.message) {
    case WM_DO_PAGE:
      DoPage(r.wParam, r.lParam, now);
      return;
    case kRepaint:
      m_show.Repaint();
      return;
    case kKeyDown:
    case kRightButtonDown:
      // Only what Slidora allowed, and nothing on the end screen.
      if (m_pageEnd || !m_allowInput) {
        PALVO_LOG_DETAIL("Kronel: input 0x%x refused (page end %d, allowed %d)", r.message, m_pageEnd,
                         m_allowInput);
        return;
      }
      if (r.message == kKeyDown) {
        Key(r.wParam, now);
      } else {
        ReportPage();
      }
      return;
    default:
      if (!m_loggedUnknown)
        PALVO_LOG_ERROR("Kronel: unknown command %u dropped; later ones silently", r.message);
      m_loggedUnknown = true;
  }
}

void ViewerLogic::DoPage(std::uint64_t wParam, std::int64_t operation, TimePoint now) {
  const bool allow = wParam == 1;
  switch (operation) {
    case gpPrev:
      m_pageEnd = false;
      Disarm();
      m_operation = gpPrev;
      m_allowInput = allow;
      break;
    case gpNext:
      m_operation = gpNext;
      // This compares the page last reported, not the slide on screen. On the last page a step is
      // still let through, since animation steps may be left there; once the end screen was
      // reached, the command is answered at once and input is locked.
      if (m_prevPage < m_totalPages) {
        m_pageEnd = false;
        m_allowInput = allow;
        Arm(now);
      } else if (m_pageEnd) {
        m_allowInput = false;
        m_send({WM_SUB_PAGE_OVER, 0, 1});
      } else {
        m_allowInput = allow;
        Arm(now);
      }
      break;
    case gpStay:
      Disarm();
      m_operation = gpStay;
      m_allowInput = allow;
      m_send({WM_SUB_PAGE_OVER, 0, m_pageEnd ? 1 : 0});
      break;
    case gpTo:
      m_pageEnd = false;
      Disarm();
      m_operation = gpTo;
      m_allowInput = allow;
      break;
    case gpAllowKey:
      // Lifts the lock but keeps the operation and a running settle check, so the next report
      // still counts under the earlier operation.
      m_allowInput = true;
      break;
    default:
      m_allowInput = false;
      break;
  }
}

void ViewerLogic::Key(std::uint64_t key, TimePoint now) {
  if (key >= '0' && key <= '9') {
    // Digits past the sixth are dropped, so std::stoi gets at most 999999 and cannot overflow.
    if (m_typed.size() < kMaxTypedDigits) m_typed.push_back(static_cast<char>(key));
    return;
  }
  if (key == kKeyReturn) {
    if (!m_typed.empty()) {
      const int page = std::stoi(m_typed);
      m_typed.clear();
      if (page >= 1 && page <= m_show.SlideCount()) m_show.GotoSlide(page - 1);
    } else {
      m_show.NextEffect();
      CheckShowEnd();
    }
  } else if (key == kKeyPrior) {
    m_typed.clear();
    m_show.PreviousEffect();
  } else if (key == kKeyPause) {
    m_show.TogglePause();
  }
  (void)now;
}

void ViewerLogic::CheckShowEnd() {
  if (!m_show.AtEnd()) return;
  PALVO_LOG_DETAIL("Kronel: the show has ended");
  // With this set, OnCommand refuses the click that follows the key, so ReportPage does not clear
  // the flag again. Disarming keeps the settle check from sending a second 1231.
  m_pageEnd = true;
  Disarm();
  m_send({WM_SUB_PAGE_OVER, 0, 1});
}

// A counter grows while the same page is reported under the same operation; a new page or another
// operation starts it afresh. The third report in a row of page 2 under gpNext has counter 2, so
// wParam is (2 << 16) | 2 = 131074.
void ViewerLogic::ReportPage() {
  m_pageEnd = false;
  m_totalPages = std::max(1, m_show.SlideCount());
  const int page = std::clamp(m_show.CurrentSlide() + 1, 1, m_totalPages);
  const int op = std::clamp(m_operation, 0, 3);
  for (int other = 0; other < 4; ++other) {
    if (other != op) m_repeat[other] = 0;
  }
  const bool notNext = op != gpNext;
  if (page == m_prevPage) {
    ++m_repeat[op];
    m_send({WM_RET_PAGE_NUM, static_cast<std::uint64_t>((m_repeat[op] << 16) | page), 0x10000 | op});
  } else {
    m_repeat[op] = 0;
    m_prevPage = page;
    m_send(
        {WM_RET_PAGE_NUM, static_cast<std::uint64_t>(page), (static_cast<std::int64_t>(notNext) << 16) | op});
  }
  // After gpNext the 1231 is left to the settle check or CheckShowEnd.
  if (notNext) m_send({WM_SUB_PAGE_OVER, 0, 0});
  m_send({WM_RET_TOTAL_PAGE_NUM, static_cast<std::uint64_t>(m_totalPages), 0});
}

void ViewerLogic::Arm(TimePoint now) {
  m_armed = true;
  m_multiFrame = false;
  m_armedAt = now;
  m_nextCapture = now + kFirstCapture;
  m_reference.reset();
  m_frames.clear();
  m_framesCompared = 0;
}

void ViewerLogic::Disarm() {
  m_armed = false;
  m_multiFrame = false;
  m_reference.reset();
  m_frames.clear();
}

bool ViewerLogic::Watching() const {
  // Only a forward step is watched (or any step of a one-slide show).
  return m_armed && ((m_operation == gpNext && !m_pageEnd) || m_totalPages == 1);
}

std::optional<TimePoint> ViewerLogic::NextTick() const {
  if (!Watching()) return std::nullopt;
  return m_nextCapture;
}

void ViewerLogic::StepEnded() {
  const bool pageEnd = m_pageEnd;
  Disarm();
  m_send({WM_SUB_PAGE_OVER, 0, pageEnd ? 1 : 0});
}

// With punctual calls, a still slide is captured 100 and 600 ms after its command and ends there.
// A changing one switches mode at 5100 ms; that capture is already the first kept frame, the fifth
// comes at 5500 and the first comparison at 5600.
void ViewerLogic::Tick(TimePoint now) {
  if (!Watching() || now < m_nextCapture) return;
  if (!m_multiFrame && now - m_armedAt >= kMultiFrameAfter) {
    PALVO_LOG_DETAIL("Kronel: a continuous animation, frames compared");
    m_multiFrame = true;
    m_frames.clear();
    m_framesCompared = 0;
  }
  Capture capture = m_show.CaptureShow();
  if (m_multiFrame) {
    m_nextCapture = now + kFrameInterval;
    if (static_cast<int>(m_frames.size()) < kKeptFrames) {
      m_frames.push_back(std::move(capture));
      return;
    }
    ++m_framesCompared;
    const bool seen = std::find(m_frames.begin(), m_frames.end(), capture) != m_frames.end();
    if (seen || m_framesCompared >= kKeptFrames) {
      // The animation repeats (or has run long enough): the step is over, and
      // the page is reported again as it stands.
      m_allowInput = true;
      Disarm();
      ReportPage();
      m_send({WM_SUB_PAGE_OVER, 0, m_pageEnd ? 1 : 0});
    }
    return;
  }
  m_nextCapture = now + kSettleInterval;
  if (m_reference && *m_reference == capture) {
    StepEnded();
    return;
  }
  m_reference = std::move(capture);
}

}  // namespace palvo::kronel
