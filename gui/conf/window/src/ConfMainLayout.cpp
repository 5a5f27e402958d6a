// The conference window's layouts: ApplyLayout turns the conference's
// layout record into the panels' placement, full screen, the middle area's
// floating buttons and the second monitor; the host's layout and sync-mode
// reports and the exit from full screen write the record.

#include <QBoxLayout>
#include <QGuiApplication>
#include <QPainterPath>
#include <QRegion>
#include <QScreen>
#include <QToolButton>
#include <functional>

#include "quarv/Conf.h"
#include "quarv/ConfDataFrames.h"
#include "quarv/ConfDoubleScreenFrm.h"
#include "quarv/ConfMainFrm.h"
#include "quarv/ConfObject.h"
#include "quarv/ConfVideoHugeFram.h"
#include "quarv/ConfVideoListFram.h"
#include "quarv/MovableCtrls.h"
#include "quarv/PalvoUtils.h"
#include "quarv/UIQMsgs.h"
#include "quarv/User.h"
#include "quarv/WindowContext.h"
#include "quarv/WindowMessage.h"

namespace quarv {

namespace {

// The rounded corners of the floating exit button.
constexpr int kFloatButtonCorner = 10;

bool IsFullScreenLayout(TConfMainLayoutEnum layout) {
  return layout == cmleStandardFullScreen || layout == cmleVideoTileFullScreen ||
         layout == cmleDataOpFullScreen;
}

// The group's first value: standard, video tile or data area.
TConfMainLayoutEnum GroupOf(TConfMainLayoutEnum layout) {
  // Integer division drops the lowest bit, so values 2 and 3 both give 2. This holds only while
  // the enum keeps each group's windowed value even and puts its full-screen value right after it.
  return static_cast<TConfMainLayoutEnum>(static_cast<int>(layout) / 2 * 2);
}

// Before the own user is known the answer is no, so chair rights are never assumed.
bool AmChair() {
  const TUser* me = WindowCtx().Me();
  return me != nullptr && me->IsConfChair();
}

}  // namespace

// Can be called again for a panel already in the column: its index stays and only its sizing
// changes. With client set the panel takes the column's spare height, otherwise it becomes a strip
// of kStripHeight.
void TConfMainForm::PutInMid(QWidget* panel, bool client) {
  // The column's order: data area, huge video, video list.
  if (panel->parentWidget() != pnlMid) {
    panel->setParent(pnlMid);
  }
  if (m_midColumn->indexOf(panel) < 0) {
    int index = 0;
    // The list goes to the end and everything else to index 0. With only the list in the column,
    // for example, the huge video is inserted at 0 and so lands above it.
    if (panel == pnlVideoList) index = m_midColumn->count();
    if (panel == pnlDataOp) index = 0;
    m_midColumn->insertWidget(index, panel);
  }
  if (client) {
    // setFixedHeight in the strip branch pins both minimum and maximum, so both must be released
    // before the stretch can have an effect.
    panel->setMinimumHeight(0);
    panel->setMaximumHeight(QWIDGETSIZE_MAX);
    m_midColumn->setStretchFactor(panel, 1);
  } else {
    panel->setFixedHeight(kStripHeight);
    m_midColumn->setStretchFactor(panel, 0);
  }
}

namespace {

// Hands the drop target's drag events to the window, apart from the
// window's own event filter, which its members' construction may reach.
// The window frees it first when it goes.
class TConfDropFilter : public QObject {
 public:
  TConfDropFilter(QObject* parent, std::function<bool(QEvent*)> handle)
      : QObject(parent), m_handle(std::move(handle)) {}

 protected:
  bool eventFilter(QObject*, QEvent* event) override {
    const QEvent::Type type = event->type();
    // Returning true keeps the event from the target widget. Other event types give false without
    // calling the handler and are delivered as usual.
    return (type == QEvent::DragEnter || type == QEvent::DragMove || type == QEvent::Drop) && m_handle(event);
  }

 private:
  std::function<bool(QEvent*)> m_handle;
};

}  // namespace

void TConfMainForm::SetDropTarget(QWidget* target) {
  // Every layout change comes here; taking drops again spreads through the
  // whole widget tree.
  if (target == m_dropTarget && target->acceptDrops()) return;
  // One filter is made on first use and then moves from target to target.
  if (m_dropFilter == nullptr)
    m_dropFilter = new TConfDropFilter(this, [this](QEvent* event) { return DropTargetEvent(event); });
  // The old target is released first, so only one widget at a time feeds DropTargetEvent.
  if (m_dropTarget != nullptr && m_dropTarget != target) {
    m_dropTarget->setAcceptDrops(false);
    m_dropTarget->removeEventFilter(m_dropFilter);
  }
  m_dropTarget = target;
  target->setAcceptDrops(true);
  // Qt does not stack the same filter twice on one object, so coming here again with an unchanged
  // target does not double the events.
  target->installEventFilter(m_dropFilter);
}

void TConfMainForm::EnterFullScreen() {
  // A second entry would overwrite the saved placement with the full-screen parent and bounds, and
  // the way back would be lost.
  if (FFullScreen) return;
  DoEnterFullScreen(pnlMid, m_fullScreenPlacement);
  FFullScreen = true;
}

void TConfMainForm::LeaveFullScreen() {
  if (!FFullScreen) return;
  DoLeaveFullScreen(pnlMid, m_fullScreenPlacement);
  FFullScreen = false;
}

// Neither move takes an update lock: nothing paints before the event loop
// runs again, and the lock's release would repaint the whole window, where
// Qt repaints only what the move uncovered.
void TConfMainForm::DoEnterFullScreen(QWidget* control, TFullScreenPlacement& placement) {
  // The placement is read before the control is taken out of its layout and reparented, because
  // both steps destroy what is saved here.
  placement.Parent = control->parentWidget();
  placement.Bounds = control->geometry();
  // -1 stands for "was in no box layout"; DoLeaveFullScreen then appends the control or falls back
  // to the saved bounds.
  placement.LayoutIndex = -1;
  placement.Stretch = 0;
  if (placement.Parent != nullptr && placement.Parent->layout() != nullptr) {
    auto* box = qobject_cast<QBoxLayout*>(placement.Parent->layout());
    if (box != nullptr) {
      placement.LayoutIndex = box->indexOf(control);
      if (placement.LayoutIndex >= 0) placement.Stretch = box->stretch(placement.LayoutIndex);
      box->removeWidget(control);
    }
  }
  // The whole monitor, including the areas that availableGeometry leaves out. It must come before
  // rect() is read below, which then already has the new size.
  if (QScreen* monitor = Monitor()) setGeometry(monitor->geometry());
  control->setParent(this);
  control->setGeometry(rect());
  // setParent hides a widget, so it has to be shown again explicitly.
  control->show();
  control->raise();
  if (!m_fullScreenControls.contains(control)) m_fullScreenControls.append(control);
  HidePanelsUnderFullScreen();
}

void TConfMainForm::DoLeaveFullScreen(QWidget* control, const TFullScreenPlacement& placement) {
  if (QScreen* monitor = Monitor()) setGeometry(monitor->availableGeometry());
  // Without a recorded parent the control goes into pnlClient.
  QWidget* parent = placement.Parent != nullptr ? placement.Parent.data() : pnlClient;
  control->setParent(parent);
  if (auto* box = qobject_cast<QBoxLayout*>(parent->layout())) {
    // A control saved at index 1 with stretch 1 returns to exactly that slot; with index -1 it
    // goes to the end of the box.
    box->insertWidget(placement.LayoutIndex >= 0 ? placement.LayoutIndex : box->count(), control,
                      placement.Stretch);
  } else {
    control->setGeometry(placement.Bounds);
  }
  control->show();
  control->update();
  // The control leaves the list before the background is updated, since the background shows only
  // when the list is empty.
  m_fullScreenControls.removeAll(control);
  HidePanelsUnderFullScreen();
}

void TConfMainForm::HidePanelsUnderFullScreen() {
  // A null entry would keep the list from being empty and the background hidden for good.
  m_fullScreenControls.removeAll(nullptr);
  pnlConfMainBg->setVisible(m_fullScreenControls.isEmpty());
}

void TConfMainForm::ApplyScreenMode(bool full) {
  // In full screen pnlMid covers the window, so it takes the drops in the window's place.
  SetDropTarget(full ? static_cast<QWidget*>(pnlMid) : this);
  if (full) {
    EnterFullScreen();
  } else {
    LeaveFullScreen();
    // The user list and chat follow the record only in windowed mode; a change made during full
    // screen takes effect on leaving it.
    ApplyPanels();
  }
}

// Needs a current conference; ApplyLayout checks for one before it gets here.
void TConfMainForm::ApplyPanels() {
  const TConfLayout& layout = WindowCtx().Conf().CurrentConf()->Layout();
  pnlUserList->setVisible(layout.ShowUserList);
  pnlChat->setVisible(layout.ShowChat);
}

void TConfMainForm::VideoListAsStrip() {
  const TConfLayout& layout = WindowCtx().Conf().CurrentConf()->Layout();
  PutInMid(pnlVideoList, false);
  pnlVideoList->setVisible(layout.ShowVideoList);
  WindowCtx().Conf().VideoTileMode = 0;
}

void TConfMainForm::ShowDataFrames() {
  const TConfDataOpLayoutEnum kind = WindowCtx().Conf().CurrentConf()->Layout().DataOpLayout;
  FWBoardFrame->setVisible(kind == cdleWBoard);
  FDocShareFrame->setVisible(kind == cdleDocShare);
  FAppShareFrame->setVisible(kind == cdleAppShare);
  FVoteFrame->setVisible(kind == cdleVote);
}

void TConfMainForm::ApplyLayout() {
  TConfObject& confObject = WindowCtx().Conf();
  TConf* conf = confObject.CurrentConf();
  if (conf == nullptr) return;
  // No update lock and no immediate redraw here: Qt repaints from the event
  // loop only what the changes below uncovered, once they are laid out.
  {
    const TConfMainLayoutEnum mainLayout = conf->Layout().MainLayout;
    const bool full = IsFullScreenLayout(mainLayout);
    const bool doubleScreen = TPalvofn::IsDoubleScreenActive(this);
    // What the second screen held comes back first; it goes there again below.
    if (pnlDataOp->parentWidget() != pnlMid) PutInMid(pnlDataOp, false);
    // The strip size is provisional: the case chosen below gives the panel its final size and
    // visibility.
    if (pnlVideoList->parentWidget() != pnlMid) PutInMid(pnlVideoList, false);
    // A windowed layout and its full-screen partner share one case; the difference between them is
    // carried by full through ApplyScreenMode.
    switch (GroupOf(mainLayout)) {
      case cmleStandard: {
        ApplyScreenMode(full);
        // A video in the huge area returns there; the video areas decide which.
        FVideoHugeFrame->setVisible(FHugeVideoFrame != nullptr);
        m_welcome->setVisible(FHugeVideoFrame == nullptr);
        FVideoHugeFrame->raise();
        if (FHugeVideoFrame != nullptr) {
          FHugeVideoFrame->setParent(FVideoHugeFrame->pnlClient);
          // The reparenting has hidden the video, so it needs its own show.
          FHugeVideoFrame->show();
        }
        VideoListAsStrip();
        FVideoListFrame->DoAdjustVideoPosition();
        PutInMid(pnlVideoHuge, true);
        pnlVideoHuge->setVisible(true);
        // With two screens the data panel is left alone here, because ApplyDoubleScreen moves it
        // to the second one and shows it.
        if (!doubleScreen) pnlDataOp->setVisible(false);
        break;
      }
      case cmleVideoTile: {
        ApplyScreenMode(full);
        if (FHugeVideoFrame != nullptr) FHugeVideoFrame->setParent(FVideoListFrame->pnlVideos);
        pnlVideoHuge->setVisible(false);
        pnlVideoList->setVisible(false);
        if (!doubleScreen) pnlDataOp->setVisible(false);
        PutInMid(pnlVideoList, true);
        pnlVideoList->setVisible(true);
        confObject.VideoTileMode = 1;
        FVideoListFrame->DoAdjustVideoPosition();
        break;
      }
      // The data area group. With one screen the videos become a strip below the data; with two,
      // ApplyDoubleScreen takes the list over and sets the tile mode.
      default: {
        ApplyScreenMode(full);
        if (FHugeVideoFrame != nullptr) FHugeVideoFrame->setParent(FVideoListFrame->pnlVideos);
        if (!doubleScreen) {
          VideoListAsStrip();
          pnlVideoHuge->setVisible(false);
          FVideoHugeFrame->setVisible(false);
        }
        if (full) {
          pnlVideoHuge->setVisible(false);
          FVideoHugeFrame->setVisible(false);
        }
        PutInMid(pnlDataOp, true);
        pnlDataOp->setVisible(true);
        ShowDataFrames();
        FVideoListFrame->DoAdjustVideoPosition();
        break;
      }
    }
    // The buttons depend on which panels are visible, so they are placed only after the switch has
    // settled that.
    PlaceFloatButtons();
    ApplyDoubleScreen();
  }
  PostWindowMessage(FVideoListFrame, TConfVideoListFrame::kWmRepaintList);
}

void TConfMainForm::PlaceFloatButtons() {
  const TConf* conf = WindowCtx().Conf().CurrentConf();
  if (IsFullScreenLayout(conf->Layout().MainLayout)) {
    QWidget* parent = pnlExitFullScreen->parentWidget();
    // Placed only while hidden, so a button already on screen keeps its position. In a parent 1080
    // high, a button 40 high gets y = 520.
    if (!pnlExitFullScreen->isVisible()) {
      pnlExitFullScreen->move(parent->width() - pnlExitFullScreen->width() - kFloatButtonRight,
                              (parent->height() - pnlExitFullScreen->height()) / 2);
    }
    // Under manual sync a member who is not the chair gets no button from here; OnSyncModeReport
    // hides one that is still showing before it calls ApplyLayout.
    if (AmChair() || conf->SyncMode == smeNone) {
      pnlExitFullScreen->show();
      pnlExitFullScreen->raise();
      // An unset mask has an empty bounding rectangle, so the first pass builds it; later it is
      // rebuilt only when its size differs from the button's.
      if (pnlExitFullScreen->mask().boundingRect().size() != pnlExitFullScreen->size()) {
        QPainterPath rounded;
        // The constant is the corner's diameter: 10 / 2.0 gives a radius of 5.
        rounded.addRoundedRect(QRectF(pnlExitFullScreen->rect()), kFloatButtonCorner / 2.0,
                               kFloatButtonCorner / 2.0);
        pnlExitFullScreen->setMask(QRegion(rounded.toFillPolygon().toPolygon()));
      }
    }
  } else {
    pnlExitFullScreen->hide();
  }
  // isVisibleTo ignores whether the window itself is shown, so the result is right even before the
  // window appears.
  pnlShowVideoList->setVisible(!pnlVideoList->isVisibleTo(this));
  if (pnlShowVideoList->isVisibleTo(this)) {
    // Bottom right corner of the middle area: 800 by 600 with a 30 by 30 button gives 770, 570.
    pnlShowVideoList->move(pnlMid->width() - pnlShowVideoList->width(),
                           pnlMid->height() - pnlShowVideoList->height());
    pnlShowVideoList->raise();
  }
  splittChat->setVisible(pnlChat->isVisibleTo(this));
}

void TConfMainForm::ApplyDoubleScreen() {
  TConfObject& confObject = WindowCtx().Conf();
  const TConfLayout& layout = confObject.CurrentConf()->Layout();
  if (!TPalvofn::IsDoubleScreenActive(this)) {
    if (FDoubleScreenForm) FDoubleScreenForm->hide();
    return;
  }
  const QList<QScreen*> monitors = QGuiApplication::screens();
  if (monitors.size() < 2) {
    if (FDoubleScreenForm) FDoubleScreenForm->hide();
    return;
  }
  // The screens are chosen by their index in Qt's list, not by coordinates: dspMainAtLeft takes 0
  // as main and 1 as second, any other value swaps them.
  QScreen* mainMonitor = layout.DoubleScreenPosition == dspMainAtLeft ? monitors.at(0) : monitors.at(1);
  QScreen* secondMonitor = layout.DoubleScreenPosition == dspMainAtLeft ? monitors.at(1) : monitors.at(0);
  // Created on first use, then hidden and shown again rather than rebuilt.
  if (!FDoubleScreenForm) {
    FDoubleScreenForm = new TConfDoubleScreenForm(this, secondMonitor->geometry());
    FDoubleScreenForm->OnVideoDrop = [this](const QPoint& at) { DropVideo(at); };
  }
  if (FDoubleScreenForm->ScreenRect() != secondMonitor->geometry())
    FDoubleScreenForm->SetScreenRect(secondMonitor->geometry());
  FDoubleScreenForm->show();
  // In full screen the window already has a whole monitor's geometry, which availableGeometry
  // would shrink.
  if (Monitor() != mainMonitor && !FFullScreen) setGeometry(mainMonitor->availableGeometry());
  QWidget* moved = nullptr;
  // The second screen gets what the main one does not fill: the data area beside standard or tile,
  // the video list beside the data area.
  if (GroupOf(layout.MainLayout) != cmleDataOp) {
    moved = pnlDataOp;
  } else {
    moved = pnlVideoList;
    confObject.VideoTileMode = 1;
  }
  m_midColumn->removeWidget(moved);
  FDoubleScreenForm->Hold(moved);
  moved->show();
  moved->raise();
  // The cells are laid out only now, once the list sits in its new place.
  if (moved == pnlVideoList) FVideoListFrame->DoAdjustVideoPosition();
  // The standard and tile cases do not choose a data frame themselves, so it is done here for the
  // panel just moved.
  ShowDataFrames();
}

// Changes only the record and leaves the panels to LayoutChanged. From a layout that is not full
// screen the record stays as it is, but the change is still announced.
void TConfMainForm::acExitFullScreenExecute() {
  TConf* conf = WindowCtx().Conf().CurrentConf();
  if (conf == nullptr) return;
  TConfLayout& layout = conf->Layout();
  switch (layout.MainLayout) {
    case cmleStandardFullScreen:
      layout.MainLayout = cmleStandard;
      layout.ShowUserList = layout.ShowChat = layout.ShowVideoList = true;
      break;
    case cmleVideoTileFullScreen:
      layout.MainLayout = cmleVideoTile;
      // ShowVideoList is left alone, since in the tile layout the list fills the middle area
      // whatever that flag says.
      layout.ShowUserList = layout.ShowChat = true;
      break;
    case cmleDataOpFullScreen:
      layout.MainLayout = cmleDataOp;
      layout.ShowUserList = layout.ShowChat = layout.ShowVideoList = true;
      break;
    default:
      break;
  }
  WindowCtx().Conf().LayoutChanged(true);
}

void TConfMainForm::OnLayoutReport(TUIConfBaseInfoLayoutReportMsg& msg) {
  if (!IsCurrentConf(msg.ConfID)) return;
  WindowContext& app = WindowCtx();
  TConfObject& confObject = app.Conf();
  TConf* conf = confObject.CurrentConf();
  TConfLayout& host = confObject.HostInfo().Layout();
  // The host's layout is stored before the checks below, so it stays current even for those who do
  // not follow it.
  host.SetLayoutValue(msg.Layout);
  TConfLayout& mine = conf->Layout();
  // Manual sync copies the host's whole layout value; otherwise only the group and the kind of
  // data area are taken over, and only by a follower without control permission.
  if (conf->SyncMode == smeManualSync) {
    mine.SetLayoutValue(host.GetLayoutValue());
  } else {
    const TUser* me = app.Me();
    const bool presenter = me != nullptr && me->HasControlPermission();
    if (presenter || !confObject.UIProps().GetFollowHost()) return;
    // Only a different group counts, and the group's windowed value is taken. A member in tile
    // full screen stays there when the host goes to windowed tile, while one in standard changes
    // to windowed tile.
    if (GroupOf(host.MainLayout) != GroupOf(mine.MainLayout)) mine.MainLayout = GroupOf(host.MainLayout);
    mine.DataOpLayout = host.DataOpLayout;
  }
  confObject.LayoutChanged(false);
}

void TConfMainForm::OnSyncModeReport(TUIConfBaseInfoSyncModeReportMsg& msg) {
  if (!IsCurrentConf(msg.ConfID)) return;
  TConfObject& confObject = WindowCtx().Conf();
  TConf* conf = confObject.CurrentConf();
  // Any value other than manual sync is treated as no sync.
  const auto mode = msg.SyncMode == static_cast<int>(smeManualSync) ? smeManualSync : smeNone;
  // Compared before the new mode is stored, as both the closing of videos and the final redraw
  // depend on it.
  const bool changed = mode != conf->SyncMode;
  const bool chair = AmChair();
  if (changed) {
    conf->SyncMode = mode;
    // The video cells' sync marks and the closing of the members' own
    // videos come with the video areas.
    if (!chair && mode == smeManualSync) {
      // The frame list stays locked while the videos close, and the unlock must follow on the same
      // path.
      confObject.LockVideoFrameList();
      CloseAllVideoFrames();
      confObject.UnlockVideoFrameList();
    }
  }
  if (!chair && mode == smeManualSync) pnlExitFullScreen->hide();
  ApplyLayout();
  if (changed) TPalvofn::RedrawWindowNow(this);
}

}  // namespace quarv
