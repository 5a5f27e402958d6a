// Where the conference window puts a video: opened by hand, swapped by
// double click, the own camera at the end of entering.

#include <QAction>

#include "quarv/AllDataList.h"
#include "quarv/Conf.h"
#include "quarv/ConfMainFrm.h"
#include "quarv/ConfObject.h"
#include "quarv/ConfVideoFram.h"
#include "quarv/ConfVideoFrameList.h"
#include "quarv/ConfVideoHugeFram.h"
#include "quarv/ConfVideoListFram.h"
#include "quarv/ConfWelcomeControl.h"
#include "quarv/FadexDevice.h"
#include "quarv/PalvoLog.h"
#include "quarv/UIQCmds.h"
#include "quarv/User.h"
#include "quarv/WindowContext.h"

namespace quarv {

namespace {

bool IsStandardLayout(TConfMainLayoutEnum layout) {
  return layout == cmleStandard || layout == cmleStandardFullScreen;
}

}  // namespace

void TConfMainForm::SubscribePlacementMsgs() {
  TQMsgMonitor& bus = WindowCtx().Bus();
  bus.AddListener<TUIConfOpenUserVideoCmd>(this, &TConfMainForm::OnOpenUserVideo);
  bus.AddListener<TUIConfVideoDblClickCmd>(this, &TConfMainForm::OnVideoDblClick);
}

void TConfMainForm::ShowHugeArea() {
  const TConf* conf = WindowCtx().Conf().CurrentConf();
  if (conf == nullptr || !IsStandardLayout(conf->Layout().MainLayout)) return;
  FVideoHugeFrame->setVisible(FHugeVideoFrame != nullptr);
  m_welcome->setVisible(FHugeVideoFrame == nullptr);
  FVideoHugeFrame->raise();
}

void TConfMainForm::MoveHugeToList(TConfVideoFrame* cell) {
  cell->hide();
  cell->setParent(FVideoListFrame->pnlVideos);
  if (FHugeVideoFrame == cell) FHugeVideoFrame = nullptr;
}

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
    if (huge != nullptr && huge->UserID() == userId) return FVideoListFrame->AddVideo(device, false, userId);
    if (huge != nullptr) {
      // The chair's video takes the huge area; the member's goes to the list.
      // The list shows it where it has a place (paged out it stays hidden;
      // while the list is locked, at the unlock's arrangement).
      MoveHugeToList(huge);
      FVideoListFrame->DoAdjustVideoPosition();
    }
  } else if (huge != nullptr) {
    return FVideoListFrame->AddVideo(device, false, userId);
  }
  TConfVideoFrame* cell = FVideoHugeFrame->ShowVideo(device, false, userId);
  FHugeVideoFrame = cell;
  ShowHugeArea();
  return cell;
}

void TConfMainForm::OnOpenUserVideo(TUIConfOpenUserVideoCmd& command) {
  const auto* device = dynamic_cast<const TFadexVideoDevice*>(command.VideoDevice);
  if (device == nullptr) return;
  if (command.IsSyncVideo) {
    // The chair's synchronised placement is not applied by this client yet.
    PalvoLog().LogInfo(this, QStringLiteral("OpenUserVideo"),
                       QStringLiteral("synchronised placement of %1 left as it is").arg(device->id));
    return;
  }
  OpenUserVideo(*device, command.UserID);
}

void TConfMainForm::OnVideoDblClick(TUIConfVideoDblClickCmd& command) {
  WindowContext& app = WindowCtx();
  if (FDestroyedMsgSent || app.Conf().Closing) return;
  TConfVideoFrame* cell = ConfVideoFrames().FindByDeviceID(command.DeviceID);
  if (cell == nullptr || !FVideoListFrame->ContainsCell(cell)) return;
  if (!IsStandardLayout(app.Conf().CurrentConf()->Layout().MainLayout)) return;
  TConfVideoFrame* previous = FVideoHugeFrame->FindCell();
  if (previous == cell) previous = nullptr;
  if (previous != nullptr) {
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
}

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
