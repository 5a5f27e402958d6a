// Where the conference window puts a video: opened by hand, swapped by
// double click, placed by the chair's synchronised list and positions, the
// own camera at the end of entering.

#include <QAction>
#include <QApplication>
#include <QDropEvent>
#include <QGuiApplication>
#include <QMimeData>
#include <QScreen>
#include <algorithm>
#include <cmath>

#include "quarv/AllDataList.h"
#include "quarv/Conf.h"
#include "quarv/ConfFloatVideoFrm.h"
#include "quarv/ConfMainFrm.h"
#include "quarv/ConfMsgs.h"
#include "quarv/ConfObject.h"
#include "quarv/ConfVideoFram.h"
#include "quarv/ConfVideoFrameList.h"
#include "quarv/ConfVideoHugeFram.h"
#include "quarv/ConfVideoListFram.h"
#include "quarv/ConfWelcomeControl.h"
#include "quarv/DragObject.h"
#include "quarv/FadexDevice.h"
#include "quarv/FadexMisc.h"
#include "quarv/PalvoLog.h"
#include "quarv/PalvoUtils.h"
#include "quarv/QuarvErrors.h"
#include "quarv/QuarvVclfn.h"
#include "quarv/UIQCmds.h"
#include "quarv/UIQMsgs.h"
#include "quarv/User.h"
#include "quarv/VideoView.h"
#include "quarv/WindowContext.h"
#include "quarv/XmlDocument.h"

namespace quarv {

namespace {

// The layouts that have a huge area. The windowed and the full-screen form both count, so a switch
// between them does not change whether a video may go there.
bool IsStandardLayout(TConfMainLayoutEnum layout) {
  return layout == cmleStandard || layout == cmleStandardFullScreen;
}

}  // namespace

// OpenSyncVideo compares the position's number directly with the cvp values, so the two ranges
// have to end alike. Extending one side only stops the build here.
static_assert(cvpFloatingFullScreen == TFadexVideoPosition::kLastPosition,
              "the synchronised positions name the cells' places");

// Turns the rates, percentages of a monitor's size, into a screen rectangle. On a 1920 x 1080
// monitor at 0,0 an XRate of 75 with a WidthRate of 50 gives left 1440 and width 960; that would
// end at 2400, so left is pulled back to 960.
QRect TConfMainForm::SyncFloatRect(const TFadexVideoPosition& position) const {
  QScreen* own = TQuarvVclfn::MonitorOf(this);
  QScreen* monitor = own;
  // The first screen other than the window's own serves as the second monitor; with a single
  // screen the window's own is kept.
  if (!position.InConfMonitor) {
    for (QScreen* other : QGuiApplication::screens()) {
      if (other != own) {
        monitor = other;
        break;
      }
    }
  }
  const QRect area = monitor != nullptr ? monitor->geometry() : QRect(0, 0, 1024, 768);
  // Halves go to the even neighbour.
  const auto scaled = [](int length, int rate) {
    // In the default rounding mode 25 % of 50 pixels, 12.5, gives 12, and 75 %, 37.5, gives 38.
    return static_cast<int>(std::nearbyint(length * rate / 100.0));
  };
  // The monitor's corner is added because a second monitor need not start at 0,0. A size that
  // rounds to 0 still becomes one pixel, so the rectangle is not empty.
  QRect rect(area.left() + scaled(area.width(), position.XRate),
             area.top() + scaled(area.height(), position.YRate),
             std::max(1, scaled(area.width(), position.WidthRate)),
             std::max(1, scaled(area.height(), position.HeightRate)));
  // QRect's right() and bottom() name the last pixel inside, hence the + 1.
  rect.moveLeft(std::min(rect.left(), area.right() + 1 - rect.width()));
  rect.moveTop(std::min(rect.top(), area.bottom() + 1 - rect.height()));
  return rect;
}

// OpenMyVideo sends its command over this bus and reaches OnOpenUserVideo through the subscription
// made here, so this has to run first.
void TConfMainForm::SubscribePlacementMsgs() {
  TQMsgMonitor& bus = WindowCtx().Bus();
  bus.AddListener<TConfSyncVideoToPCOpenedMsg>(this, &TConfMainForm::OnSyncVideosOpened);
  bus.AddListener<TConfSyncVideoPosToPCChangedMsg>(this, &TConfMainForm::OnSyncVideoPosChanged);
  bus.AddListener<TUIConfOpenUserVideoCmd>(this, &TConfMainForm::OnOpenUserVideo);
  bus.AddListener<TUIConfVideoDblClickCmd>(this, &TConfMainForm::OnVideoDblClick);
}

// Chooses between the huge frame and the welcome panel by FHugeVideoFrame alone, so callers set or
// clear that pointer beforehand. Without a conference, or outside the standard layouts, both stay
// as they are.
void TConfMainForm::ShowHugeArea() {
  const TConf* conf = WindowCtx().Conf().CurrentConf();
  if (conf == nullptr || !IsStandardLayout(conf->Layout().MainLayout)) return;
  FVideoHugeFrame->setVisible(FHugeVideoFrame != nullptr);
  m_welcome->setVisible(FHugeVideoFrame == nullptr);
  FVideoHugeFrame->raise();
}

// Only half of a move: the cell ends hidden under the list's panel. The callers follow with
// DoAdjustVideoPosition, and with ShowHugeArea once FHugeVideoFrame has its new value.
void TConfMainForm::MoveHugeToList(TConfVideoFrame* cell) {
  cell->hide();
  cell->setParent(FVideoListFrame->pnlVideos);
  if (FHugeVideoFrame == cell) FHugeVideoFrame = nullptr;
}

// Does nothing unless the cell carries the sync mark and the conference is in manual sync. A null
// cell is accepted, since OnVideoDblClick passes one when the huge area was empty.
void TConfMainForm::ResendChairSyncs(TConfVideoFrame* cell) {
  WindowContext& app = WindowCtx();
  const TConf* conf = app.Conf().CurrentConf();
  // A member's marks are the chair's choice: only the chair sends them.
  if (cell == nullptr || !cell->VideoSyncToPC() || conf == nullptr || conf->SyncMode != smeManualSync ||
      app.Me() == nullptr || !app.Me()->IsConfChair())
    return;
  cell->ResendSyncs();
}

// Opens a video chosen by hand; needs a current conference. A device that is already open gives
// back its cell, unmoved. In the standard layouts the chair's video claims the huge area, while
// another member's gets it only when it is empty and otherwise joins the list.
TConfVideoFrame* TConfMainForm::OpenUserVideo(const TFadexVideoDevice& device, int64_t userId) {
  WindowContext& app = WindowCtx();
  if (TConfVideoFrame* open = ConfVideoFrames().FindByDeviceID(device.id)) return open;
  const TConf* conf = app.Conf().CurrentConf();
  if (!IsStandardLayout(conf->Layout().MainLayout)) return FVideoListFrame->AddVideo(device, false, userId);
  const TUser* user = app.AllUsers().FindUser(userId);
  if (user == nullptr) {
    PalvoLog().LogError(this, QStringLiteral("OpenUserVideo"),
                        QStringLiteral("unknown member %1").arg(userId));
    return nullptr;
  }
  TConfVideoFrame* huge = FVideoHugeFrame->FindCell();
  if (user->IsConfChair()) {
    // A further device of the chair does not push out the first one; it goes to the list.
    if (huge != nullptr && huge->UserID() == userId) return FVideoListFrame->AddVideo(device, false, userId);
    if (huge != nullptr) {
      // The chair's video takes the huge area; the member's goes to the list.
      // The list shows it where it has a place (paged out it stays hidden;
      // while the list is locked, at the unlock's arrangement).
      MoveHugeToList(huge);
      FVideoListFrame->DoAdjustVideoPosition();
      ResendChairSyncs(huge);
    }
  } else if (huge != nullptr) {
    return FVideoListFrame->AddVideo(device, false, userId);
  }
  TConfVideoFrame* cell = FVideoHugeFrame->ShowVideo(device, false, userId);
  // Set before ShowHugeArea, which reads it to decide whether the welcome panel gives way.
  FHugeVideoFrame = cell;
  ShowHugeArea();
  return cell;
}

// Brings a video to the place the chair gave it: a cell already there is kept, one elsewhere is
// moved, and a device without a cell gets a new one. Full screen is settled last, after the cell
// has its place.
TConfVideoFrame* TConfMainForm::OpenSyncVideo(const TFadexVideoDevice& device,
                                              const TFadexVideoPosition& position, int64_t userId) {
  WindowContext& app = WindowCtx();
  const int kind = position.Position;
  const bool standard = IsStandardLayout(app.Conf().CurrentConf()->Layout().MainLayout);
  TConfVideoFrame* cell = ConfVideoFrames().FindByDeviceID(device.id);
  // Puts incoming, or a new cell when it is null, into the huge area and sends the cell found
  // there to the list. The two can be the same cell, as when the huge video only changes to full
  // screen; it must not be moved out then.
  const auto takeHugeArea = [&](TConfVideoFrame* incoming) {
    TConfVideoFrame* previous = FVideoHugeFrame->FindCell();
    if (previous != nullptr && previous != incoming) MoveHugeToList(previous);
    if (incoming == nullptr) {
      incoming = FVideoHugeFrame->ShowVideo(device, true, userId);
    } else {
      incoming->hide();
      // A floating cell leaves its window through Dock; a docked one only changes its parent.
      if (incoming->Floating())
        incoming->Dock(FVideoHugeFrame->pnlClient);
      else
        incoming->setParent(FVideoHugeFrame->pnlClient);
      incoming->setGeometry(FVideoHugeFrame->pnlClient->rect());
      incoming->show();
      incoming->SetVideoSyncToPC(true);
    }
    FHugeVideoFrame = incoming;
    FVideoListFrame->DoAdjustVideoPosition();
    ShowHugeArea();
    return incoming;
  };
  // The full-screen kinds are values of their own: a cell at cvpHuge that is asked for
  // cvpHugeFullScreen is no match and goes through the switch.
  if (cell != nullptr && cell->QueryPositionKind() == kind) {
    // Where the chair has it already: only a floating window follows the rates.
    if (cell->Floating() && cell->FloatingWindow() != nullptr)
      cell->FloatingWindow()->setGeometry(SyncFloatRect(position));
    cell->SetVideoSyncToPC(true);
  } else if (cell != nullptr) {
    switch (kind) {
      case cvpHuge:
      case cvpHugeFullScreen:
        takeHugeArea(cell);
        break;
      case cvpVideoList:
      case cvpVideoListFullScreen:
        cell->hide();
        // When the huge video itself is sent to the list, the cleared pointer makes ShowHugeArea
        // bring back the welcome panel.
        if (FHugeVideoFrame == cell) FHugeVideoFrame = nullptr;
        if (cell->Floating())
          cell->Dock(FVideoListFrame->pnlVideos);
        else
          cell->setParent(FVideoListFrame->pnlVideos);
        FVideoListFrame->DoAdjustVideoPosition();
        ShowHugeArea();
        break;
      case cvpFloating:
      case cvpFloatingFullScreen:
        // A cell that floats already keeps its window as it is here; only the full-screen step at
        // the end still applies.
        if (!cell->Floating()) {
          // From the huge area the cell passes through the list's panel first, which clears the
          // pointer and returns the welcome panel before the cell floats.
          if (FVideoHugeFrame->FindCell() == cell) {
            MoveHugeToList(cell);
            FVideoListFrame->DoAdjustVideoPosition();
            ShowHugeArea();
          }
          cell->MakeFloating(SyncFloatRect(position));
        }
        break;
      default:
        break;
    }
  } else if (kind >= cvpHuge && kind <= cvpHugeFullScreen && standard) {
    cell = takeHugeArea(nullptr);
  } else {
    // A huge kind outside the standard layouts ends up here too. A new floating video starts as a
    // list cell and is then made floating.
    cell = FVideoListFrame->AddVideo(device, true, userId);
    if (kind == cvpFloating || kind == cvpFloatingFullScreen) cell->MakeFloating(SyncFloatRect(position));
  }
  // The other branch matters as well: a cell that was in full screen leaves it when its new kind
  // is a plain one.
  if (kind == cvpHugeFullScreen || kind == cvpVideoListFullScreen || kind == cvpFloatingFullScreen)
    cell->EnterFullScreen();
  else
    cell->LeaveFullScreen();
  return cell;
}

// The cast turns away a null device as well as one that is no video device. Only a synchronised
// video has its position read; one opened by hand finds its place in OpenUserVideo.
void TConfMainForm::OnOpenUserVideo(TUIConfOpenUserVideoCmd& command) {
  const auto* device = dynamic_cast<const TFadexVideoDevice*>(command.VideoDevice);
  if (device == nullptr) return;
  if (!command.IsSyncVideo) {
    OpenUserVideo(*device, command.UserID);
    return;
  }
  TFadexVideoPosition position;
  if (!ReadSyncPosition(command.PositionXml, position)) {
    PalvoLog().LogError(
        this, QStringLiteral("OpenUserVideo"),
        QStringLiteral("not a video position for %1; the video stays where it is").arg(device->id));
    return;
  }
  OpenSyncVideo(*device, position, command.UserID);
}

// The message names only the device, so its owner is looked up among all users; an unknown device
// is passed over without a log entry. A video not yet open is opened by OpenSyncVideo.
void TConfMainForm::OnSyncVideoPosChanged(TConfSyncVideoPosToPCChangedMsg& msg) {
  TUser* user = nullptr;
  TFadexVideoDevice* device = nullptr;
  if (!WindowCtx().AllUsers().FindVideoDevice(msg.DeviceID, user, device) || user == nullptr ||
      device == nullptr)
    return;
  TFadexVideoPosition position;
  if (!ReadSyncPosition(msg.PositionXml, position)) {
    PalvoLog().LogError(
        this, QStringLiteral("SyncVideoPosChanged"),
        QStringLiteral("not a video position for %1; the video stays where it is").arg(msg.DeviceID));
    return;
  }
  OpenSyncVideo(*device, position, user->GetUserID());
}

// Applies the chair's whole list in a member's window; the chair's own ignores it. An item first
// looks for the cell of its device, then for a reusable cell, and only then opens a new one at its
// position. Cells found in the first two ways are not moved to the item's position here.
void TConfMainForm::OnSyncVideosOpened(TConfSyncVideoToPCOpenedMsg& msg) {
  WindowContext& app = WindowCtx();
  if (app.Me() != nullptr && app.Me()->IsConfChair()) return;
  TFadexSyncVideoList list;
  // Parsed before the update and the lock begin, so an unreadable list leaves nothing to undo.
  try {
    list.LoadFromXmlUtf8(msg.Data());
  } catch (const EQuarvError&) {
    PalvoLog().LogError(this, QStringLiteral("SyncVideosOpened"),
                        QStringLiteral("not a synchronised video list"));
    return;
  }
  TConfObject& confObject = app.Conf();
  TConfVideoFrameList& frames = ConfVideoFrames();
  // Update and lock are released below in reverse order. The item loop skips with continue; a
  // return in between would leave the list locked.
  TPalvofn::BeginUpdate(FVideoListFrame);
  confObject.LockVideoFrameList();
  // With A and B open and a list naming A, then C, A keeps its cell and loses the mark; C has no
  // cell and can take over B's.
  frames.MarkAllReusable();
  QList<TConfVideoFrame*> listed;
  for (int i = 0; i < list.GetCount(); ++i) {
    const TFadexSyncVideo* item = list.GetItem(i);
    TUser* user = nullptr;
    TFadexVideoDevice* device = nullptr;
    if (!app.AllUsers().FindVideoDevice(item->DstDeviceID, user, device) || user == nullptr ||
        device == nullptr)
      continue;
    TFadexVideoPosition position;
    const bool placed = ReadSyncPosition(item->Pos, position);
    TConfVideoFrame* cell = frames.FindByDeviceID(device->id);
    if (cell == nullptr) {
      cell = frames.FindReusable();
      if (cell != nullptr) cell->AssignDevice(*device, user->GetUserID());
    }
    if (cell == nullptr && placed) cell = OpenSyncVideo(*device, position, user->GetUserID());
    if (!placed)
      PalvoLog().LogError(
          this, QStringLiteral("SyncVideosOpened"),
          QStringLiteral("not a video position for %1; the video stays where it is").arg(device->id));
    if (cell == nullptr) continue;
    cell->ReuseMark = false;
    cell->SetPolling(position.Polling);
    cell->SetVideoSyncToPC(true);
    cell->PollingMark = false;
    listed << cell;
  }
  // The videos the list no longer names close; the listed ones come first.
  QList<TConfVideoFrame*> others;
  for (int i = frames.GetCount() - 1; i >= 0; --i) {
    TConfVideoFrame* cell = frames.GetItem(i);
    if (listed.contains(cell)) continue;
    if (list.IndexOfDstDeviceID(cell->DeviceID()) < 0) {
      if (FHugeVideoFrame == cell) FHugeVideoFrame = nullptr;
      TConfVideoFrame::CloseFrame(cell);
    }
    others.prepend(cell);
  }
  for (TConfVideoFrame* cell : listed + others) {
    frames.Remove(cell);
    frames.Add(cell);
  }
  ShowHugeArea();
  confObject.UnlockVideoFrameList();
  TPalvofn::EndUpdate();
  // Sent after the unlock and the end of the update, so listeners do not run inside either.
  TUIConfAfterSyncVideosMsg after;
  app.Bus().Send(after);
}

// Swaps a list video into the huge area. A cell outside the list, another layout or a closing
// window leaves the command without effect.
void TConfMainForm::OnVideoDblClick(TUIConfVideoDblClickCmd& command) {
  WindowContext& app = WindowCtx();
  if (FDestroyedMsgSent || app.Conf().Closing) return;
  TConfVideoFrame* cell = ConfVideoFrames().FindByDeviceID(command.DeviceID);
  if (cell == nullptr || !FVideoListFrame->ContainsCell(cell)) return;
  if (!IsStandardLayout(app.Conf().CurrentConf()->Layout().MainLayout)) return;
  TConfVideoFrame* previous = FVideoHugeFrame->FindCell();
  if (previous == cell) previous = nullptr;
  if (previous != nullptr) {
    // Its switch action stays off while the cell changes places and comes back after the list's
    // adjustment.
    previous->acSwitchVideoOrEnterFullScreen->setEnabled(false);
    MoveHugeToList(previous);
  }
  cell->hide();
  cell->setParent(FVideoHugeFrame->pnlClient);
  cell->setGeometry(FVideoHugeFrame->pnlClient->rect());
  FHugeVideoFrame = cell;
  FVideoListFrame->DoAdjustVideoPosition();
  // The list has shown the previous video where it has a place.
  if (previous != nullptr) previous->acSwitchVideoOrEnterFullScreen->setEnabled(true);
  cell->show();
  ShowHugeArea();
  // Sent last, when both cells have their new parents.
  ResendChairSyncs(previous);
  ResendChairSyncs(cell);
}

bool TConfMainForm::IsVideoDrag(const QMimeData* data) {
  return data != nullptr && (data->hasFormat(TDragObject::kVideoPictureMimeType) ||
                             data->hasFormat(TDragObject::kUserVideoMimeType));
}

// True means the event was used up here; false leaves it to the caller.
bool TConfMainForm::DropTargetEvent(QEvent* event) {
  switch (event->type()) {
    case QEvent::DragEnter:
    case QEvent::DragMove: {
      // QDragEnterEvent derives from QDragMoveEvent, so one cast serves both types.
      auto* drag = static_cast<QDragMoveEvent*>(event);
      if (!IsVideoDrag(drag->mimeData())) return false;
      drag->acceptProposedAction();
      return true;
    }
    case QEvent::Drop: {
      auto* drop = static_cast<QDropEvent*>(event);
      if (!IsVideoDrag(drop->mimeData())) return false;
      drop->acceptProposedAction();
      // The drop's position is relative to the drop target, while DropVideo works in screen
      // points.
      DropVideo(m_dropTarget->mapToGlobal(drop->position().toPoint()));
      return true;
    }
    default:
      return false;
  }
}

// Handles two drags. A dragged cell moves its floating window or, when docked, becomes floating; a
// dragged member's video goes to the mixed video under the point. Only the second returns a cell,
// so null does not mean that nothing happened.
TConfVideoFrame* TConfMainForm::DropVideo(const QPoint& globalPos) {
  if (FDestroyedMsgSent || WindowCtx().Conf().Closing) return nullptr;
  // What was dragged comes from the drag object, never from the drop's data.
  TDragObject& drag = WindowCtx().DragObject();
  const QPoint corner = globalPos - QPoint(kDropCursorOffset, kDropCursorOffset);
  if (auto* cell = qobject_cast<TConfVideoFrame*>(drag.DragData.data())) {
    if (cell->Floating()) {
      if (QWidget* window = cell->FloatingWindow()) window->move(corner);
      cell->ReportSyncPosition();
      return nullptr;
    }
    // Built from the mapped origin because the panel's geometry is relative to its parent. A
    // docked cell dropped inside the visible list stays where it is.
    const QRect list(pnlVideoList->mapToGlobal(QPoint()), pnlVideoList->size());
    if (pnlVideoList->isVisible() && list.contains(globalPos)) return nullptr;
    cell->MakeFloating(QRect(corner, cell->size()));
    FVideoListFrame->DoAdjustVideoPosition();
    return nullptr;
  }
  if (drag.UserID == 0 || drag.DeviceID.isEmpty()) return nullptr;
  // Climbs from the innermost widget to the first enclosing cell, which decides: unless it shows a
  // mixed video, the drop ends there.
  for (QWidget* widget = QApplication::widgetAt(globalPos); widget != nullptr;
       widget = widget->parentWidget()) {
    auto* cell = qobject_cast<TConfVideoFrame*>(widget);
    if (cell == nullptr) continue;
    if (cell->VideoType() != TVideoView::kMixedVideo) return nullptr;
    cell->DropUserVideo();
    return cell;
  }
  return nullptr;
}

// Empty while no video is in the huge area.
QString TConfMainForm::HugeVideoDevice() const {
  const auto* cell = qobject_cast<const TConfVideoFrame*>(FHugeVideoFrame.data());
  return cell != nullptr ? cell->DeviceID() : QString();
}

// Gives 0 without a huge video and also while its cell has no view.
qulonglong TConfMainForm::HugeVideoFrames() const {
  const auto* cell = qobject_cast<const TConfVideoFrame*>(FHugeVideoFrame.data());
  return cell != nullptr && cell->VideoView() != nullptr ? cell->VideoView()->PaintedFrames() : 0;
}

// Opens the own camera through the same command as a video opened by hand, so OpenUserVideo's
// rules apply. In a sync mode, or without a default camera, nothing is sent.
void TConfMainForm::OpenMyVideo() {
  WindowContext& app = WindowCtx();
  const TConf* conf = app.Conf().CurrentConf();
  TUser* me = app.Me();
  if (conf == nullptr || me == nullptr || conf->SyncMode != smeNone) return;
  TFadexVideoDevice* device = me->VideoDeviceIn().GetDefaultDevice();
  if (device == nullptr) return;
  TUIConfOpenUserVideoCmd command;
  command.UserID = me->UserID();
  command.VideoDevice = device;
  app.Bus().Send(command);
}

}  // namespace quarv
