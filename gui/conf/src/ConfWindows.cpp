/*
 * Connects the conference windows to the program's services, so that callers reach them through
 * function slots and need not know the form classes. RegisterConfWindows fills the opener slots
 * with lambdas that forward to the forms, then fills the video picture and camera strip slots of
 * the media view factory. The lambdas capture nothing, so they hold no reference to this call's
 * locals and can run long after it returns.
 */
#include "quarv/ConfWindows.h"

#include <memory>

#include "quarv/CamCtrlFram.h"
#include "quarv/ConfInviteReminderFrm.h"
#include "quarv/ConfMainFrm.h"
#include "quarv/ConfNotifyReminderFrm.h"
#include "quarv/CreateConfFrm.h"
#include "quarv/FormOpeners.h"
#include "quarv/GuiServices.h"
#include "quarv/MediaViewFactory.h"
#include "quarv/VideoView.h"

namespace quarv {

void RegisterConfWindows(TGuiServices& services) {
  TFormOpeners& openers = FormOpenersIn(services);
  openers.CreateConfMainForm = [](QScreen* monitor, int64_t confId, const QString& confXml,
                                  int64_t timeUtc) -> QWidget* {
    return CreateForm<TConfMainForm>(nullptr, timeUtc, confXml, confId, monitor);
  };
  openers.FindConfMainForm = []() -> QWidget* { return TConfMainForm::GetConfMainForm(); };
  openers.RefreshConfCaption = [](QWidget* form) {
    // A null widget or one of another class makes the cast null and is left alone.
    if (auto* conf = qobject_cast<TConfMainForm*>(form)) conf->UpdateCaption();
  };
  openers.ShowConfInvite = [](TUser* inviter, const QString& subject, int64_t confId) {
    TConfInviteReminderForm::ShowInvite(inviter, subject, confId);
  };
  openers.ShowConfNotify = [](TUser* sender, const QString& subject, const QString& startTime) {
    TConfNotifyReminderForm::ShowNotify(sender, subject, startTime);
  };
  openers.ShowCreateConf = [](TPubGroup* group, TConf* pastConf, const QList<TUser*>& users,
                              const QString& caption) {
    TCreateConfForm::ShowCreateConf(group, pastConf, users, caption);
  };
  // The media settings and the camera photo show the module's picture.
  TMediaViewFactory* views = services.Get<TMediaViewFactory>();
  if (views == nullptr) {
    auto made = std::make_shared<TMediaViewFactory>();
    // The raw pointer is taken first because the move below empties made; the slots are then set
    // through it.
    views = made.get();
    services.Provide<TMediaViewFactory>(std::move(made));
  }
  views->CreateVideoView = [](QWidget* parent, int videoType, int64_t groupId,
                              TGroupType groupType) -> TVideoViewIntf* {
    return new TVideoView(parent, groupType, groupId, videoType);
  };
  views->CreateCamCtrlStrip = [](QWidget* parent) -> TCamCtrlStripIntf* { return new TCamCtrlFrame(parent); };
}

}  // namespace quarv
