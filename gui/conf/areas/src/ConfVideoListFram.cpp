/*
 * Arranges video cells on one panel, as a paged horizontal strip (VideoTileMode 0) or as tiles
 * (mode 1). Membership and order come from the shared frame registry, filtered by parent widget,
 * with the new-video cell appended. Bus messages, paging and strip resizes lead to one arranging
 * method, which computes target rectangles, moves the cells that differ, then updates arrows and
 * frozen state. The page is remembered as its first cell, not as an index, so it survives changes
 * before it. While the frame list is locked nothing is arranged; the unlock message makes up for
 * it.
 */
#include "quarv/ConfVideoListFram.h"

#include <QKeyEvent>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

#include "quarv/AllDataList.h"
#include "quarv/AudioMsgs.h"
#include "quarv/CmdSenders.h"
#include "quarv/Conf.h"
#include "quarv/ConfCmdSender.h"
#include "quarv/ConfObject.h"
#include "quarv/ConfOpenNewVideoFram.h"
#include "quarv/ConfVideoFram.h"
#include "quarv/ConfVideoFrameList.h"
#include "quarv/ConfWelcomeControl.h"
#include "quarv/FadexDevice.h"
#include "quarv/PalvoLog.h"
#include "quarv/PalvoUtils.h"
#include "quarv/QuarvMathfn.h"
#include "quarv/QuarvVclfn.h"
#include "quarv/SkinHooks.h"
#include "quarv/UIQCmds.h"
#include "quarv/UIQMsgs.h"
#include "quarv/User.h"
#include "quarv/WindowContext.h"
#include "quarv/WindowMessage.h"

namespace quarv {

namespace {

// Distance between the left edges of neighbouring cells: 150 + 50 = 200 pixels.
constexpr int kCellPitch = TConfVideoListFrame::kCellWidth + TConfVideoListFrame::kCellGap;

QToolButton* NewButton(QWidget* parent, const char* name, const QString& section, const QSize& size) {
  auto* button = new QToolButton(parent);
  button->setObjectName(QLatin1String(name));
  button->setAutoRaise(true);
  button->setFocusPolicy(Qt::TabFocus);
  button->setGeometry(QRect(QPoint(0, 0), size));
  skinseam::Attach(button, section);
  return button;
}

TMvsPanel* NewButtonPanel(QWidget* parent, const char* name, const QSize& size) {
  auto* panel = new TMvsPanel(parent);
  panel->setObjectName(QLatin1String(name));
  panel->resize(size);
  return panel;
}

// The strip's width of n cells.
int StripWidth(int n) {
  // There is one gap fewer than there are cells, so three cells take 3 * 150 + 2 * 50 = 550
  // pixels.
  return n * TConfVideoListFrame::kCellWidth + (n - 1) * TConfVideoListFrame::kCellGap;
}

}  // namespace

TConfVideoListFrame::TConfVideoListFrame(QWidget* owner) : TBaseConfMainFrame(owner) {
  setObjectName(QStringLiteral("ConfVideoListFrame"));
  // The frame itself must be able to take focus, or Left and Right would not reach keyPressEvent.
  setFocusPolicy(Qt::StrongFocus);
  pnlVideos = new TMvsPanel(pnlFrameClient);
  pnlVideos->setObjectName(QStringLiteral("pnlVideos"));
  skinseam::Attach(pnlVideos, QStringLiteral("WHITEPANEL"));
  auto* layout = new QVBoxLayout(pnlFrameClient);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(pnlVideos);
  TQuarvVclfn::SetDoubleBuffered(pnlVideos);

  Welcome = new TConfWelcomeControl(pnlVideos);
  Welcome->setObjectName(QStringLiteral("ConfVideoListWelcome"));
  Welcome->setVisible(false);

  const QSize pageButton(kPageButtonWidth, kPageButtonHeight);
  pnlPrev = NewButtonPanel(pnlVideos, "pnlPrev", pageButton);
  btnPrev = NewButton(pnlPrev, "btnPrev", QStringLiteral("CONFVIDEOLISTLEFTARROWBTN"), pageButton);
  pnlNext = NewButtonPanel(pnlVideos, "pnlNext", pageButton);
  btnNext = NewButton(pnlNext, "btnNext", QStringLiteral("CONFVIDEOLISTRIGHTARROWBTN"), pageButton);
  // The skins draw no picture for these; the style's arrows stand in.
  btnPrev->setArrowType(Qt::LeftArrow);
  btnNext->setArrowType(Qt::RightArrow);
  pnlPrev->setVisible(false);
  pnlNext->setVisible(false);
  connect(btnPrev, &QToolButton::clicked, this, &TConfVideoListFrame::PrevPage);
  connect(btnNext, &QToolButton::clicked, this, &TConfVideoListFrame::NextPage);
  // A focused arrow button receives the key presses instead of the frame; the filter passes Left
  // and Right on.
  btnPrev->installEventFilter(this);
  btnNext->installEventFilter(this);

  const QSize smallButton(13, 11);
  pnlMinimize = NewButtonPanel(pnlVideos, "pnlMinimize", smallButton);
  btnMinimize = NewButton(pnlMinimize, "btnMinimize", QStringLiteral("CONFHIDEVIDEOLISTBTN"), smallButton);
  btnMinimize->setToolTip(QStringLiteral("隐藏"));
  connect(btnMinimize, &QToolButton::clicked, this, &TConfVideoListFrame::btnMinimizeClick);
  pnlMaximize = NewButtonPanel(pnlVideos, "pnlMaximize", smallButton);
  btnMaximize =
      NewButton(pnlMaximize, "btnMaximize", QStringLiteral("CONFVIDEOLISTMAXIMIZEBTN"), smallButton);
  btnMaximize->setToolTip(QStringLiteral("全屏显示"));
  pnlMaximize->setVisible(false);

  // Has to exist before the first arrangement at the end of the constructor, since CollectCells
  // appends it to every list.
  NewVideoCell = CreateFrame<TConfOpenNewVideoFrame>(pnlVideos);
  NewVideoCell->resize(kCellWidth, kCellHeight);

  pnlVideos->installEventFilter(this);

  TQMsgMonitor& bus = WindowCtx().Bus();
  bus.AddListener<TUIConfObjectPropsChangedMsg>(this,
                                                [this](TUIConfObjectPropsChangedMsg&) { UpdateButtons(); });
  bus.AddListener<TUIConfVideoFrameDestroyedMsg>(
      this, [this](TUIConfVideoFrameDestroyedMsg&) { DoAdjustVideoPosition(); });
  bus.AddListener<TUIConfVideoFrameListUnlockedMsg>(
      this, [this](TUIConfVideoFrameListUnlockedMsg&) { DoAdjustVideoPosition(); });
  bus.AddListener<TUIConfLeaveFullScreenMsg>(this,
                                             [this](TUIConfLeaveFullScreenMsg&) { DoAdjustVideoPosition(); });
  bus.AddListener<TUIConfLayoutChangedMsg>(this, [this](TUIConfLayoutChangedMsg&) { UpdateButtons(); });
  bus.AddListener<TUIConfBaseInfoSyncModeReportMsg>(
      this, [this](TUIConfBaseInfoSyncModeReportMsg&) { UpdateButtons(); });
  bus.AddListener<TUIConfBaseInfoVoiceActivationReportMsg>(this,
                                                           [this](TUIConfBaseInfoVoiceActivationReportMsg&) {
                                                             // Voice activation changes the geometry in tile mode
                                                             // only; the strip looks the same with or without it.
                                                             if (WindowCtx().Conf().VideoTileMode != 1)
                                                               return;
                                                             TPalvofn::BeginUpdate(this);
                                                             DoAdjustVideoPosition();
                                                             TPalvofn::EndUpdate();
                                                             window()->repaint();
                                                           });
  bus.AddListener<TAudioVoiceActivationDetectedMsg>(this, &TConfVideoListFrame::OnVoiceActivationDetected);
  bus.AddListener<TUIConfQueryVideoPositionCmd>(this, &TConfVideoListFrame::OnQueryVideoPosition);
  bus.AddListener<TUIConfVideoWndDragListFrameCmd>(this, &TConfVideoListFrame::OnDragListFrame);

  PlaceButtons();
  DoAdjustVideoPosition();
}

// The listeners capture this, so none may stay registered once the frame is gone.
TConfVideoListFrame::~TConfVideoListFrame() { WindowCtx().Bus().RemoveListener(this); }

TConfVideoFrame* TConfVideoListFrame::AddVideo(const TFadexVideoDevice& device, bool syncToPC,
                                               int64_t userId) {
  auto* cell = CreateFrame<TConfVideoFrame>(pnlVideos, device.videotype);
  // The cell starts hidden and without a size, so it does not appear at a provisional place before
  // the arrangement gives it one.
  cell->setGeometry(0, 0, 0, 0);
  cell->hide();
  cell->AssignDevice(device, userId);
  cell->SetVideoSyncToPC(syncToPC);
  const QList<QWidget*> cells = CollectCells();
  // Turns to the last page, where the new cell stands just before the new-video cell. With four
  // videos there are five cells; at a capacity of 3 the page starts at index 5 - 3 = 2.
  m_firstVisible = cells.at(std::max(0, static_cast<int>(cells.size()) - PageCapacity()));
  TPalvofn::BeginUpdate(this);
  DoAdjustVideoPosition();
  TPalvofn::EndUpdate();
  pnlVideos->update();
  cell->show();
  return cell;
}

// Registry order is strip order. The registry also holds cells that sit in other areas or float,
// hence the parent check. NewVideoCell is always last, so the result is never empty and the videos
// are everything but the last entry; DoAdjustVideoPosition relies on both.
QList<QWidget*> TConfVideoListFrame::CollectCells() const {
  QList<QWidget*> cells;
  const TConfVideoFrameList& frames = ConfVideoFrames();
  for (int i = 0; i < frames.GetCount(); ++i) {
    TConfVideoFrame* cell = frames.GetItem(i);
    if (ContainsCell(cell)) cells << cell;
  }
  cells << NewVideoCell;
  return cells;
}

bool TConfVideoListFrame::ContainsCell(const QWidget* cell) const {
  return cell != nullptr && cell->parentWidget() == pnlVideos;
}

// Counts up until the next strip would be too wide or kMaxPageCells is reached. A room of 640
// gives 3, because three cells need 550 and four need 750. A room narrower than one cell gives 0.
int TConfVideoListFrame::PageCapacityFor(int room) {
  int capacity = 0;
  for (int n = 1; n <= kMaxPageCells && StripWidth(n) <= room; ++n) capacity = n;
  return capacity;
}

int TConfVideoListFrame::PageCapacity() const {
  // Both arrow panels are subtracted even while hidden. Otherwise the capacity would change as the
  // arrows come and go, and the page with it. A 700-pixel panel leaves 700 - 30 - 30 = 640.
  return PageCapacityFor(pnlVideos->width() - pnlPrev->width() - pnlNext->width());
}

// Grows the grid by a column and a row in turn until it has room for count cells: 1x1, 2x1, 2x2,
// 3x2, 3x3 and so on. For five cells, i = 2 adds a column, i = 3 a row and i = 5 a column, which
// gives 3 columns and 2 rows.
QList<QRect> TConfVideoListFrame::GridBounds(int count, const QSize& area) {
  QList<QRect> bounds;
  if (count <= 0) return bounds;
  int cols = 1;
  int rows = 1;
  bool lastWasRow = true;
  for (int i = 1; i <= count; ++i) {
    if (cols * rows >= i) continue;
    if (lastWasRow)
      ++cols;
    else
      ++rows;
    lastWasRow = !lastWasRow;
  }
  const QSize slot(area.width() / cols, area.height() / rows);
  // The cell keeps the 150:113 ratio inside its slot. Five cells in 900x600 have 300x300 slots and
  // become 300x226; the 600 - 2 * 226 = 148 pixels left over put 74 above the grid.
  const QSize cell = TQuarvMathfn::ScaleToFit(QSize(kCellWidth, kCellHeight), slot);
  const int x0 = (area.width() - cols * cell.width()) / 2;
  const int y0 = (area.height() - rows * cell.height()) / 2;
  // Cells fill row by row from the left, so an incomplete last row is not centred by itself.
  for (int k = 0; k < count; ++k)
    bounds << QRect((k % cols) * cell.width() + x0, (k / cols) * cell.height() + y0, cell.width(),
                    cell.height());
  return bounds;
}

// The first rectangle is the speaker's, three quarters of the width at full height. The others
// share the column on the right as equal 4:3 pictures, using whichever number of rows makes them
// largest. The caller must therefore put the speaker first in its list.
QList<QRect> TConfVideoListFrame::VoiceActivationBounds(int count, const QSize& area) {
  QList<QRect> bounds;
  if (count <= 0) return bounds;
  if (count == 1) {
    bounds << QRect(QPoint(0, 0), area);
    return bounds;
  }
  // Halves to the even neighbour (the default rounding mode).
  const int speakerWidth = static_cast<int>(std::nearbyint(area.width() * 0.75));
  bounds << QRect(0, 0, speakerWidth, area.height());
  const QRect side(speakerWidth, 0, area.width() - speakerWidth, area.height());
  const int others = count - 1;
  QSize best(0, 0);
  int bestCols = 1;
  // Four others in a 400x300 side area: one row gives 100x75, two rows give 200x150, three rows
  // give 133x100 and four rows give 100x75, so two rows of two win.
  for (int rows = 1; rows <= others; ++rows) {
    const int slotHeight = side.height() / rows;
    // Division rounded up, so that the last row may be incomplete but no picture is left without a
    // slot: three pictures in two rows need (3 + 2 - 1) / 2 = 2 columns.
    const int cols = (others + rows - 1) / rows;
    const int slotWidth = side.width() / cols;
    QSize picture(slotWidth, slotWidth * 3 / 4);
    if (picture.height() > slotHeight) picture = QSize(slotHeight * 4 / 3, slotHeight);
    // The strict comparison keeps the arrangement with fewer rows when two are equally large. If
    // no picture has an area, best stays empty and the caller leaves those cells hidden.
    if (picture.width() * picture.height() > best.width() * best.height()) {
      best = picture;
      bestCols = cols;
    }
  }
  for (int k = 0; k < others; ++k)
    bounds << QRect((k % bestCols) * best.width() + side.left(), (k / bestCols) * best.height() + side.top(),
                    best.width(), best.height());
  return bounds;
}

bool TConfVideoListFrame::StripMode() const { return WindowCtx().Conf().VideoTileMode == 0; }

// Gives -1 when no first cell is set or it is no longer among the cells, for instance after moving
// to another area. The arrangement then starts from index 0, while paging and freezing do nothing.
int TConfVideoListFrame::IndexOfFirstVisible(const QList<QWidget*>& cells) const {
  return m_firstVisible.isNull() ? -1 : static_cast<int>(cells.indexOf(m_firstVisible.data()));
}

// Works in fixed stages: target rectangles for every cell, hiding whatever has to move, placing
// and showing, and last the arrows and frozen state, which depend on the first visible cell chosen
// here. Calling it again with nothing changed hides and moves no cell.
void TConfVideoListFrame::DoAdjustVideoPosition() {
  TConfObject& confObject = WindowCtx().Conf();
  // Returns before the counter, so m_adjustCount counts only calls that got past the lock.
  if (confObject.IsVideoFrameListLocked()) return;
  ++m_adjustCount;
  const int mode = confObject.VideoTileMode;
  if (mode != 0 && mode != 1) {
    PalvoLog().LogError(this, QStringLiteral("DoAdjustVideoPosition"),
                        QStringLiteral("unknown video tile mode %1").arg(mode));
    return;
  }
  const TConf* conf = confObject.CurrentConf();
  const QList<QWidget*> cells = CollectCells();
  const int n = static_cast<int>(cells.size());
  const QSize area = pnlVideos->size();
  // Indexed like cells. An empty rectangle means that the cell has no place at present.
  QList<QRect> targets(n, QRect(0, 0, 0, 0));

  if (mode == 0) {
    Welcome->setVisible(false);
    const int top = (area.height() - kCellHeight) / 2;
    const int capacity = PageCapacity();
    if (n <= capacity) {
      const int x0 = (area.width() - StripWidth(n)) / 2;
      for (int i = 0; i < n; ++i) targets[i] = QRect(x0 + i * kCellPitch, top, kCellWidth, kCellHeight);
      // When everything fits there is a single page, so an earlier paging position is dropped.
      m_firstVisible = cells.first();
    } else {
      // The upper bound keeps the page full after cells have closed or the panel has widened. With
      // five cells and a capacity of 3 the page may start at 2 at most; when one cell closes the
      // limit drops to 1 and the page moves back.
      const int first = std::clamp(std::max(0, IndexOfFirstVisible(cells)), 0, n - capacity);
      m_firstVisible = cells.at(first);
      const int x0 = (area.width() - StripWidth(capacity)) / 2;
      for (int k = 0; k < capacity && first + k < n; ++k)
        targets[first + k] = QRect(x0 + k * kCellPitch, top, kCellWidth, kCellHeight);
    }
  } else {
    Welcome->setGeometry(QRect(QPoint(0, 0), area));
    // One cell means NewVideoCell alone, that is, no video to show.
    Welcome->setVisible(n <= 1);
    Welcome->lower();
    // Drops NewVideoCell, which is last, so the remaining widgets are video cells and the
    // static_cast below holds.
    QList<QWidget*> videos = cells.mid(0, n - 1);
    QList<QRect> placed;
    if (conf != nullptr && conf->VoiceActivation) {
      auto speaker = std::find_if(videos.begin(), videos.end(), [this](QWidget* widget) {
        return static_cast<TConfVideoFrame*>(widget)->UserID() == SpeakerID;
      });
      // Brings the speaker to the front and keeps the order of the others: A, B, C, D with C
      // speaking becomes C, A, B, D. Only this local list is reordered; the registry and the strip
      // order stay as they are.
      if (SpeakerID != 0 && speaker != videos.end()) std::rotate(videos.begin(), speaker, speaker + 1);
      placed = VoiceActivationBounds(static_cast<int>(videos.size()), area);
    } else {
      placed = GridBounds(static_cast<int>(videos.size()), area);
    }
    // The rectangles follow the rotated order but targets follows cells, so each one is looked up
    // by its widget.
    for (int k = 0; k < videos.size(); ++k) targets[cells.indexOf(videos.at(k))] = placed.at(k);
  }

  for (int i = 0; i < n; ++i)
    if (auto* cell = qobject_cast<TConfVideoFrame*>(cells.at(i))) cell->TargetBounds = targets.at(i);

  // Hidden while moving, so that a view's surface never crosses the screen.
  // A cell without a place (paged out, or the new-video cell in tile mode)
  // stays hidden: a widget keeps its minimum size, so a zero rectangle would
  // leave it over the strip's corner.
  const TUser* me = WindowCtx().Me();
  // In the strip the new-video cell is offered when there is no conference, when no sync mode is
  // set, or to a user with control permission.
  const bool newVideoShown = mode == 0 && (conf == nullptr || conf->SyncMode == smeNone ||
                                           (me != nullptr && me->HasControlPermission()));
  const auto shown = [&](int i) {
    return !targets.at(i).isEmpty() && (cells.at(i) != NewVideoCell || newVideoShown);
  };
  // All cells that have to move are hidden before any is placed. isHidden is used rather than
  // isVisible because it reports the cell's own state even while the list is not on screen, as
  // during construction.
  for (int i = 0; i < n; ++i) {
    QWidget* cell = cells.at(i);
    if (!cell->isHidden() && (!shown(i) || cell->geometry() != targets.at(i))) {
      cell->hide();
      pnlVideos->update();
    }
  }
  pnlVideos->update();
  for (int i = 0; i < n; ++i) {
    QWidget* cell = cells.at(i);
    // A cell that is still shown here was already in its right place and is left alone, so it does
    // not flicker.
    if (!cell->isHidden() || !shown(i)) continue;
    if (cell->geometry() != targets.at(i)) cell->setGeometry(targets.at(i));
    cell->show();
  }
  pnlVideos->update();

  if (mode == 0) {
    UpdatePageButtons();
    FreezePagedOut(true);
  } else {
    UpdatePageButtons();
    FreezePagedOut(false);
  }
  PalvoLog().LogInfo(this, QStringLiteral("----Leave DoAdjustVideoPosition"));
}

// Cells on the page are always unfrozen; value decides for the others. The strip passes true so
// that paged-out cells stop their video, tile mode passes false because a page has no meaning
// there.
void TConfVideoListFrame::FreezePagedOut(bool value) {
  const QList<QWidget*> cells = CollectCells();
  const int first = IndexOfFirstVisible(cells);
  if (first < 0) return;
  const int capacity = PageCapacity();
  for (int i = 0; i < cells.size(); ++i) {
    auto* cell = qobject_cast<TConfVideoFrame*>(cells.at(i));
    if (cell == nullptr) continue;
    const bool onPage = i >= first && i < first + capacity;
    cell->SetVideoFrozen(onPage ? false : value);
  }
}

// Moves by one cell, not by a whole page, and stops once the last cell is on the page. With five
// cells and a capacity of 3, first = 1 ends at index 3 and may advance; first = 2 ends at 4, the
// last index.
void TConfVideoListFrame::NextPage() {
  const QList<QWidget*> cells = CollectCells();
  const int first = IndexOfFirstVisible(cells);
  if (first >= 0 && first + PageCapacity() - 1 < cells.size() - 1) {
    m_firstVisible = cells.at(first + 1);
    DoAdjustVideoPosition();
  }
  UpdatePageButtons();
}

void TConfVideoListFrame::PrevPage() {
  const QList<QWidget*> cells = CollectCells();
  const int first = IndexOfFirstVisible(cells);
  if (first > 0) {
    m_firstVisible = cells.at(first - 1);
    DoAdjustVideoPosition();
  }
  UpdatePageButtons();
}

void TConfVideoListFrame::UpdatePageButtons() {
  if (!StripMode()) {
    pnlPrev->setVisible(false);
    pnlNext->setVisible(false);
    return;
  }
  const QList<QWidget*> cells = CollectCells();
  const int first = IndexOfFirstVisible(cells);
  const bool prev = first > 0;
  const bool next = first >= 0 && first + PageCapacity() - 1 < cells.size() - 1;
  pnlPrev->setVisible(prev);
  pnlNext->setVisible(next);
  // Cells created after the arrow panels stack above them, so a shown arrow is raised each time.
  if (prev) pnlPrev->raise();
  if (next) pnlNext->raise();
}

// Whether the hide button is shown depends on strip mode and the main layout; whether it can be
// used depends on the chair or the sync mode. Without a conference it is neither shown nor
// enabled.
void TConfVideoListFrame::UpdateButtons() {
  UpdatePageButtons();
  const TConf* conf = WindowCtx().Conf().CurrentConf();
  const TUser* me = WindowCtx().Me();
  bool minimize = false;
  bool enabled = false;
  if (conf != nullptr) {
    const TConfMainLayoutEnum layout = conf->Layout().MainLayout;
    minimize = StripMode() && (layout == cmleStandard || layout == cmleStandardFullScreen ||
                               layout == cmleDataOp || layout == cmleDataOpFullScreen);
    enabled = (me != nullptr && me->IsConfChair()) || conf->SyncMode == smeNone;
  }
  pnlMinimize->setVisible(minimize);
  if (minimize) pnlMinimize->raise();
  pnlMaximize->setVisible(false);
  btnMinimize->setEnabled(enabled);
  btnMaximize->setEnabled(enabled);
}

void TConfVideoListFrame::btnMinimizeClick() {
  TConfObject& confObject = WindowCtx().Conf();
  if (confObject.CurrentConf() == nullptr) return;
  // The click only records the choice and reports the layout change; the list does not hide itself
  // here.
  confObject.CurrentConf()->Layout().ShowVideoList = false;
  confObject.LayoutChanged(true);
}

void TConfVideoListFrame::PlaceButtons() {
  const QSize area = pnlVideos->size();
  const int top = (area.height() - kPageButtonHeight) / 2;
  pnlPrev->move(0, top);
  pnlNext->move(area.width() - kPageButtonWidth, top);
  pnlMinimize->move(area.width() - pnlMinimize->width() - 4, 4);
  // Uses the new position of pnlMinimize, so that panel has to be moved first.
  pnlMaximize->move(pnlMinimize->x() - pnlMaximize->width() - 4, 4);
}

// A cell that exists but sits in another area is left for that area to answer, with Handled
// untouched.
void TConfVideoListFrame::OnQueryVideoPosition(TUIConfQueryVideoPositionCmd& query) {
  TConfVideoFrame* cell = ConfVideoFrames().FindByDeviceID(query.DeviceID);
  if (cell == nullptr || !ContainsCell(cell)) return;
  query.Return = cell->FullScreen() ? cvpVideoListFullScreen : cvpVideoList;
  query.Handled = true;
}

void TConfVideoListFrame::OnDragListFrame(TUIConfVideoWndDragListFrameCmd& command) {
  TConfVideoFrame* cell = ConfVideoFrames().FindByDeviceID(command.DeviceID);
  if (cell == nullptr) return;
  // Hidden before it changes parents, so it does not show at its old position inside the panel.
  cell->hide();
  cell->Dock(pnlVideos);
  // Docked cells go to the end of the strip.
  ConfVideoFrames().Remove(cell);
  ConfVideoFrames().Add(cell);
  cell->setVisible(true);
  DoAdjustVideoPosition();
}

// Acts only for the chair of a conference with voice activation. It closes every registered cell
// but the speaker's, in other areas too, then makes sure the speaker's default camera is open and
// synchronised. A speaker without a default device still has the other cells closed, and nothing
// is opened.
void TConfVideoListFrame::OnVoiceActivationDetected(TAudioVoiceActivationDetectedMsg& msg) {
  WindowContext& app = WindowCtx();
  const TConf* conf = app.Conf().CurrentConf();
  const TUser* me = app.Me();
  if (conf == nullptr || !conf->VoiceActivation || me == nullptr || !me->IsConfChair()) return;
  TUser* speaker = app.AllUsers().FindUser(msg.UserID);
  // An unknown speaker has to be turned away here, before any cell is closed.
  if (speaker == nullptr) return;
  const TFadexVideoDevice* device = speaker->VideoDeviceIn().GetDefaultDevice();
  const auto showsSpeaker = [&](const TConfVideoFrame* cell) {
    return device != nullptr && cell->UserID() == msg.UserID && cell->DeviceID() == device->id;
  };
  TConfVideoFrameList& frames = ConfVideoFrames();
  // Closed cells leave the registry only when they are freed.
  TConfVideoFrame* kept = nullptr;
  // Runs from the end so that a cell leaving the registry does not shift the ones still to be
  // visited.
  for (int i = frames.GetCount() - 1; i >= 0; --i) {
    TConfVideoFrame* cell = frames.GetItem(i);
    if (showsSpeaker(cell)) {
      kept = cell;
      continue;
    }
    // The members stop showing it before the cell goes.
    if (cell->VideoSyncToPC())
      app.CmdSenders().Conf().CancelSyncVideo(conf->ConfID, cell->UserID(), cell->DeviceID());
    if (cell->VideoSyncToMobile())
      app.CmdSenders().Conf().CancelSyncVideoToMobile(conf->ConfID, cell->UserID(), cell->DeviceID());
    TConfVideoFrame::CloseFrame(cell);
  }
  if (device != nullptr && kept == nullptr) {
    TUIConfOpenUserVideoCmd open;
    open.UserID = msg.UserID;
    open.VideoDevice = device;
    app.Bus().Send(open);
    // Relies on a listener opening the cell while Send runs. If none did, kept stays null and
    // nothing is synchronised.
    kept = frames.FindByDeviceID(device->id);
  }
  // Triggered only if the cell is not synchronised yet, so a repeated detection of the same
  // speaker leaves it alone.
  if (kept != nullptr && !kept->VideoSyncToPC()) kept->acSyncVideoToPC->trigger();
}

bool TConfVideoListFrame::eventFilter(QObject* watched, QEvent* event) {
  if (watched == pnlVideos && event->type() == QEvent::Resize) {
    // The arrows and small buttons are placed by hand, not by a layout, so each resize has to move
    // them.
    PlaceButtons();
    if (StripMode()) DoAdjustVideoPosition();
  }
  // Left and Right page the strip from a focused paging button too.
  if ((watched == btnPrev || watched == btnNext) && event->type() == QEvent::KeyPress) {
    auto* key = static_cast<QKeyEvent*>(event);
    if (StripMode() && (key->key() == Qt::Key_Left || key->key() == Qt::Key_Right)) {
      keyPressEvent(key);
      // Returning true keeps the key from the button, which would otherwise handle it as well.
      return true;
    }
  }
  return TBaseConfMainFrame::eventFilter(watched, event);
}

void TConfVideoListFrame::keyPressEvent(QKeyEvent* event) {
  // In tile mode there are no pages, so the arrow keys go to the base class like any other key.
  if (StripMode() && (event->key() == Qt::Key_Left || event->key() == Qt::Key_Right)) {
    if (event->key() == Qt::Key_Left)
      PrevPage();
    else
      NextPage();
    event->accept();
    return;
  }
  TBaseConfMainFrame::keyPressEvent(event);
}

bool TConfVideoListFrame::event(QEvent* event) {
  if (TWindowMessageEvent* message = TWindowMessageEvent::From(event)) {
    if (message->Message() == kWmRepaintList) {
      pnlVideos->update();
      return true;
    }
  }
  return TBaseConfMainFrame::event(event);
}

}  // namespace quarv
