#pragma once

// Kronel's duties towards Slidora, apart from the show itself: the page and
// total reports, the repeat counters, the input filter (only Slidora's
// commands reach the show, and only while it allows input), the end of the
// show, the slide area, and the settle check that tells when a step has
// finished drawing.
//
// The settle check: a step has settled when two captures of the show's
// window kSettleInterval apart are equal. A step still changing after
// kMultiFrameAfter is a continuous animation: captures kFrameInterval apart
// are kept, the first kKeptFrames as references, and the step ends at the
// first later capture that equals one of them, or after kKeptFrames more.
//
// The viewer's main thread only; time is passed in, so tests run it on a
// clock of their own.

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "SlideShowController.h"
#include "ViewerProtocol.h"

namespace palvo::kronel {

using TimePoint = std::chrono::steady_clock::time_point;

// Two equal captures this far apart: the step has settled.
inline constexpr std::chrono::milliseconds kSettleInterval{500};
// The first capture of a step: its key comes right after its command.
inline constexpr std::chrono::milliseconds kFirstCapture{100};
// Still changing after this: a continuous animation.
inline constexpr std::chrono::milliseconds kMultiFrameAfter{5000};
// Frames of a continuous animation: how far apart, and how many are kept.
inline constexpr std::chrono::milliseconds kFrameInterval{100};
inline constexpr int kKeptFrames = 5;
// A typed page number longer than this is no page.
inline constexpr std::size_t kMaxTypedDigits = 6;

class ViewerLogic {
 public:
  using Send = std::function<void(const viewer::Record&)>;

  ViewerLogic(SlideShowController& show, const viewer::ShareBlock& block, Send send);

  // The show's window sits in the host: 1224 and the slide area (1229).
  void ShowPlaced(std::uint64_t viewerWindow, std::uint64_t slideWindow);
  // A record from Slidora.
  void OnCommand(const viewer::Record& record, TimePoint now);
  // The settle check; call at least every kFrameInterval.
  void Tick(TimePoint now);
  // When Tick next has work; nothing while no step is being watched.
  std::optional<TimePoint> NextTick() const;

  bool AllowInput() const { return m_allowInput; }
  bool PageEnd() const { return m_pageEnd; }
  int Operation() const { return m_operation; }

  // The slide area: the slide's ratio fitted and centred in the viewer area.
  static void SlideArea(int areaWidth, int areaHeight, int slideWidth, int slideHeight, int& x, int& y,
                        int& width, int& height);

 private:
  void DoPage(std::uint64_t wParam, std::int64_t operation, TimePoint now);
  void Key(std::uint64_t key, TimePoint now);
  void ReportPage();
  void Arm(TimePoint now);
  void Disarm();
  void StepEnded();
  bool Watching() const;
  void CheckShowEnd();

  SlideShowController& m_show;
  viewer::ShareBlock m_block;
  Send m_send;

  int m_totalPages = 1;
  int m_operation = viewer::gpStay;
  bool m_allowInput = false;
  bool m_pageEnd = false;
  int m_prevPage = 0;
  int m_repeat[4] = {0, 0, 0, 0};
  std::string m_typed;
  bool m_loggedUnknown = false;

  // The settle check.
  bool m_armed = false;
  bool m_multiFrame = false;
  TimePoint m_armedAt{};
  TimePoint m_nextCapture{};
  std::optional<Capture> m_reference;
  std::vector<Capture> m_frames;
  int m_framesCompared = 0;
};

}  // namespace palvo::kronel
