/*
 * Shows one large button that opens the shared video picker just above itself. The constructor
 * builds the button and registers bus listeners that call UpdateButton when the sync mode, the
 * voice activation or the current conference's base info changes. A click is queued to OpenPicker,
 * which tests the online state and the button once more, collects the ids of the devices already
 * shown and hands them to the picker as excluded.
 */
#include "quarv/ConfOpenNewVideoFram.h"

#include <QVBoxLayout>

#include "quarv/Conf.h"
#include "quarv/ConfObject.h"
#include "quarv/ConfOpenNewVideoPopupFrm.h"
#include "quarv/ConfVideoFrameList.h"
#include "quarv/GroupMsgs.h"
#include "quarv/IconSet.h"
#include "quarv/UIQMsgs.h"
#include "quarv/UIType.h"
#include "quarv/User.h"
#include "quarv/WindowContext.h"

namespace quarv {

namespace {

// The picker's gap above the button and its inset from the button's width.
constexpr int kPickerGap = 4;
constexpr int kNewVideoIconSize = 48;

bool IsCurrentConfId(int64_t id) {
  const TConf* conf = WindowCtx().Conf().CurrentConf();
  return conf != nullptr && conf->ConfID == id;
}

}  // namespace

TConfOpenNewVideoFrame::TConfOpenNewVideoFrame(QWidget* owner) : TBaseFrame(owner) {
  setObjectName(QStringLiteral("ConfOpenNewVideoFrame"));
  btnOpenOtherUserOpen = new QToolButton(pnlFrameClient);
  btnOpenOtherUserOpen->setObjectName(QStringLiteral("btnOpenOtherUserOpen"));
  btnOpenOtherUserOpen->setAutoRaise(true);
  btnOpenOtherUserOpen->setFocusPolicy(Qt::TabFocus);
  btnOpenOtherUserOpen->setIcon(TIconSet::Icon(QStringLiteral("list-add")));
  btnOpenOtherUserOpen->setIconSize(QSize(kNewVideoIconSize, kNewVideoIconSize));
  btnOpenOtherUserOpen->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
  auto* layout = new QVBoxLayout(pnlFrameClient);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(btnOpenOtherUserOpen);
  // Queued, so the picker opens only after the button has finished its click handling. The state
  // can change in between, which is why OpenPicker tests the button again.
  connect(btnOpenOtherUserOpen, &QToolButton::clicked, this, [this] {
    QMetaObject::invokeMethod(this, &TConfOpenNewVideoFrame::OpenPicker, Qt::QueuedConnection);
  });

  TQMsgMonitor& bus = WindowCtx().Bus();
  bus.AddListener<TUIConfBaseInfoSyncModeReportMsg>(
      this, [this](TUIConfBaseInfoSyncModeReportMsg&) { UpdateButton(); });
  bus.AddListener<TUIConfBaseInfoVoiceActivationReportMsg>(
      this, [this](TUIConfBaseInfoVoiceActivationReportMsg&) { UpdateButton(); });
  bus.AddListener<TGroupBaseInfoReportMsg>(this, [this](TGroupBaseInfoReportMsg& msg) {
    if (msg.GroupType == gtConf && IsCurrentConfId(msg.GroupID)) UpdateButton();
  });
  UpdateButton();
}

// The bus listeners capture this frame, so they must be gone before it is.
TConfOpenNewVideoFrame::~TConfOpenNewVideoFrame() { WindowCtx().Bus().RemoveListener(this); }

void TConfOpenNewVideoFrame::Translate() {
  btnOpenOtherUserOpen->setToolTip(QStringLiteral("打开新视频"));
  btnOpenOtherUserOpen->setAccessibleName(QStringLiteral("打开新视频"));
  TBaseFrame::Translate();
}

void TConfOpenNewVideoFrame::UpdateButton() {
  const TConf* conf = WindowCtx().Conf().CurrentConf();
  const TUser* me = WindowCtx().Me();
  bool enabled = false;
  // Voice activation disables the button for everyone, the chair included. Without it the chair
  // may always open videos and the others only while the sync mode is smeNone. No current
  // conference leaves the button enabled.
  if (conf == nullptr || !conf->VoiceActivation)
    enabled = (me != nullptr && me->IsConfChair()) || conf == nullptr || conf->SyncMode == smeNone;
  btnOpenOtherUserOpen->setEnabled(enabled);
}

void TConfOpenNewVideoFrame::OpenPicker() {
  if (!WindowCtx().IsOnline() || !btnOpenOtherUserOpen->isEnabled()) return;
  TConfOpenNewVideoPopupForm& picker = ConfOpenNewVideoPopup();
  // Sized before it is placed, as the position depends on the picker's height: a button with its
  // top at 600 and a picker 300 high give a top of 600 - 300 - 4 = 296.
  picker.resize(btnOpenOtherUserOpen->width() - kPickerGap, picker.height());
  const QPoint corner = btnOpenOtherUserOpen->mapToGlobal(QPoint(0, 0));
  QStringList shown;
  ConfVideoFrames().GetDeviceIDs(shown);
  picker.ShowPopup(corner.x(), corner.y() - picker.height() - kPickerGap,
                   TConfOpenNewVideoPopupForm::kModeOpen, shown, screen(), this);
}

}  // namespace quarv
