#pragma once

// TConfVideoListFrame: the members' videos, as a paged strip under the huge
// video (TConfObject::VideoTileMode 0) or as tiles over the whole middle
// area (1), with the speaker large when the conference uses voice
// activation. pnlVideos holds the cells (the registry's cells parented
// there, in registry order) and, last, NewVideoCell, the frame that opens a
// new video. The list answers where its cells are, docks floating cells
// back and pages the strip (the paging buttons, or Left and Right while the
// list has the focus). Under voice activation the chair's client shows the
// speaker's camera alone and synchronises it to every member.
//
// Cells are moved only when their place changes, hidden while they move, so
// that the render surfaces in their views never cross the screen; cells
// paged out of the strip stop their video.
//
// GUI thread only.

#include <QList>
#include <QPointer>
#include <QRect>
#include <QSize>
#include <QToolButton>
#include <cstdint>

#include "quarv/BaseConfMainFram.h"
#include "quarv/MovableCtrls.h"

namespace quarv {

class TAudioVoiceActivationDetectedMsg;
class TConfOpenNewVideoFrame;
class TConfVideoFrame;
class TConfWelcomeControl;
class TFadexVideoDevice;
class TUIConfQueryVideoPositionCmd;
class TUIConfVideoWndDragListFrameCmd;

class TConfVideoListFrame : public TBaseConfMainFrame {
  Q_OBJECT

 public:
  // Posted to the frame after each layout change: its list panel repaints.
  static constexpr int kWmRepaintList = 2042;
  // The strip's cell, the gap between cells, the most cells on a page.
  static constexpr int kCellWidth = 150;
  static constexpr int kCellHeight = 113;
  static constexpr int kCellGap = 50;
  static constexpr int kMaxPageCells = 100;
  // The paging buttons.
  static constexpr int kPageButtonWidth = 30;
  static constexpr int kPageButtonHeight = 58;

  explicit TConfVideoListFrame(QWidget* owner = nullptr);
  ~TConfVideoListFrame() override;

  // A cell for a member's device, shown on the strip's last page.
  TConfVideoFrame* AddVideo(const TFadexVideoDevice& device, bool syncToPC, int64_t userId);

  // Places every cell for the mode in force; nothing while the video-frame
  // list is locked (its unlock arranges again).
  void DoAdjustVideoPosition();
  int AdjustCount() const { return m_adjustCount; }

  // The list's cells in order, NewVideoCell last.
  QList<QWidget*> CollectCells() const;
  bool ContainsCell(const QWidget* cell) const;
  int PageCapacity() const;
  void NextPage();
  void PrevPage();
  void UpdatePageButtons();
  void UpdateButtons();
  // Cells outside the strip's page stop (value true) or keep their video.
  void FreezePagedOut(bool value);
  QWidget* FirstVisible() const { return m_firstVisible; }

  // The geometry, for the arrangement and its checks: how many strip cells
  // fit in room pixels; the plain grid of count cells; the speaker and the
  // side grid of count cells under voice activation.
  static int PageCapacityFor(int room);
  static QList<QRect> GridBounds(int count, const QSize& area);
  static QList<QRect> VoiceActivationBounds(int count, const QSize& area);

  // A member whose cell the voice-activation arrangement puts first.
  int64_t SpeakerID = 0;

  TMvsPanel* pnlVideos = nullptr;
  TMvsPanel* pnlPrev = nullptr;
  TMvsPanel* pnlNext = nullptr;
  TMvsPanel* pnlMinimize = nullptr;
  TMvsPanel* pnlMaximize = nullptr;
  QToolButton* btnPrev = nullptr;
  QToolButton* btnNext = nullptr;
  QToolButton* btnMinimize = nullptr;
  QToolButton* btnMaximize = nullptr;
  // The open-a-new-video frame, always the last cell.
  TConfOpenNewVideoFrame* NewVideoCell = nullptr;
  TConfWelcomeControl* Welcome = nullptr;

 protected:
  bool event(QEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  bool StripMode() const;
  int IndexOfFirstVisible(const QList<QWidget*>& cells) const;
  void PlaceButtons();
  void OnQueryVideoPosition(TUIConfQueryVideoPositionCmd& query);
  void OnDragListFrame(TUIConfVideoWndDragListFrameCmd& command);
  void OnVoiceActivationDetected(TAudioVoiceActivationDetectedMsg& msg);
  void btnMinimizeClick();

  QPointer<QWidget> m_firstVisible;
  int m_adjustCount = 0;
};

}  // namespace quarv
