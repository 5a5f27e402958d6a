/*
 * Runs the popup in which a member's camera is picked, either to open its video or to add it to a
 * mixed video. One shared instance is made on first use; ShowPopup sets the mode and the excluded
 * devices, rebuilds the list and shows the window. The search box filters the list, and a click in
 * the list ends in ListClick, which sends the mixer command itself or goes through OpenVideo to a
 * bus command. Device reports on the bus refresh the list meanwhile.
 */
#include "quarv/ConfOpenNewVideoPopupFrm.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPointer>
#include <QVBoxLayout>

#include "quarv/CmdSenders.h"
#include "quarv/Conf.h"
#include "quarv/ConfObject.h"
#include "quarv/ConfVideoFrameList.h"
#include "quarv/FadexDevice.h"
#include "quarv/IconSet.h"
#include "quarv/IconsForm.h"
#include "quarv/MixerCmdSender.h"
#include "quarv/OpenNewVideoListBox.h"
#include "quarv/SkinHooks.h"
#include "quarv/UIQCmds.h"
#include "quarv/User.h"
#include "quarv/VideoMsgs.h"
#include "quarv/WindowContext.h"

namespace quarv {

namespace {

// The magnifier of the menu pictures.
constexpr int kPickerSearchImage = 51;
constexpr int kPickerBarHeight = 24;

// The QPointer turns null when the form is deleted, so ConfOpenNewVideoPopup then builds a new one
// instead of returning a dangling reference.
QPointer<TConfOpenNewVideoPopupForm>& PickerInstance() {
  static QPointer<TConfOpenNewVideoPopupForm> picker;
  return picker;
}

}  // namespace

TConfOpenNewVideoPopupForm& ConfOpenNewVideoPopup() {
  QPointer<TConfOpenNewVideoPopupForm>& picker = PickerInstance();
  if (picker.isNull()) {
    picker = new TConfOpenNewVideoPopupForm(nullptr);
    picker->AfterConstruction();
  }
  return *picker;
}

TConfOpenNewVideoPopupForm::TConfOpenNewVideoPopupForm(QWidget* owner) : TBasePopupForm(owner) {
  setObjectName(QStringLiteral("ConfOpenNewVideoPopupForm"));
  // The search box needs the keyboard.
  SetExtraWindowFlags(Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
  setAttribute(Qt::WA_ShowWithoutActivating, false);
  resize(kWidth, kHeight);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(1, 1, 1, 1);
  layout->setSpacing(0);
  pnlSearch = new TMvsPanel(this);
  pnlSearch->setObjectName(QStringLiteral("pnlSearch"));
  pnlSearch->setFixedHeight(kPickerBarHeight);
  skinseam::Attach(pnlSearch, QStringLiteral("CONFUSERLISTSEARCHEDIT"));
  auto* bar = new QHBoxLayout(pnlSearch);
  bar->setContentsMargins(2, 2, 2, 2);
  bar->setSpacing(2);
  sSpeedButton1 = new QToolButton(pnlSearch);
  sSpeedButton1->setObjectName(QStringLiteral("sSpeedButton1"));
  sSpeedButton1->setAutoRaise(true);
  sSpeedButton1->setFixedSize(20, 20);
  sSpeedButton1->setIcon(IconsForm().pilMenus18X18.GetIcon(kPickerSearchImage));
  sSpeedButton1->setFocusPolicy(Qt::NoFocus);
  edtSearch = new QLineEdit(pnlSearch);
  edtSearch->setObjectName(QStringLiteral("edtSearch"));
  edtSearch->setFrame(false);
  btnClear = new QToolButton(pnlSearch);
  btnClear->setObjectName(QStringLiteral("btnClear"));
  btnClear->setAutoRaise(true);
  btnClear->setFixedSize(20, 20);
  btnClear->setFocusPolicy(Qt::TabFocus);
  btnClear->setIcon(TIconSet::Icon(QStringLiteral("edit-clear")));
  skinseam::Attach(btnClear, QStringLiteral("CONFUSERLISTSEARCHCLEARBTN"));
  bar->addWidget(sSpeedButton1);
  bar->addWidget(edtSearch);
  bar->addWidget(btnClear);
  layout->addWidget(pnlSearch);
  VideoList = new TOpenNewVideoListBox(this);
  VideoList->setFrameShape(QFrame::NoFrame);
  layout->addWidget(VideoList, 1);
  // The keyboard goes from the search box straight to the members and reaches the clear button
  // last, unlike the order on screen.
  setTabOrder(edtSearch, VideoList);
  setTabOrder(VideoList, btnClear);

  connect(edtSearch, &QLineEdit::textChanged, this,
          [this](const QString& text) { VideoList->SetUserFilter(text); });
  auto clear = [this] {
    edtSearch->clear();
    edtSearch->setFocus(Qt::OtherFocusReason);
  };
  connect(btnClear, &QToolButton::clicked, this, clear);
  connect(sSpeedButton1, &QToolButton::clicked, this, clear);
  connect(VideoList, &TOpenNewVideoListBox::Click, this, &TConfOpenNewVideoPopupForm::ListClick);

  TQMsgMonitor& bus = WindowCtx().Bus();
  // A device report can change the number of lines of a row and replace device objects.
  // UpdateRowCount makes the heights stale and Refresh forgets a pressed device that no longer
  // exists.
  auto recount = [this] {
    VideoList->UpdateRowCount();
    VideoList->Refresh();
  };
  bus.AddListener<TVideoUserDevicesReportMsg>(this, [recount](TVideoUserDevicesReportMsg&) { recount(); });
  bus.AddListener<TVideoEnumDeviceMsg>(this, [recount](TVideoEnumDeviceMsg&) { recount(); });
}

TConfOpenNewVideoPopupForm::~TConfOpenNewVideoPopupForm() { WindowCtx().Bus().RemoveListener(this); }

void TConfOpenNewVideoPopupForm::Translate() {
  setWindowTitle(QStringLiteral("选择视频"));
  edtSearch->setAccessibleName(QStringLiteral("搜索"));
  edtSearch->setPlaceholderText(QStringLiteral("搜索"));
  btnClear->setToolTip(QStringLiteral("清除"));
  btnClear->setAccessibleName(QStringLiteral("清除"));
  sSpeedButton1->setAccessibleName(QStringLiteral("搜索"));
  VideoList->setAccessibleName(QStringLiteral("参会用户"));
  TBasePopupForm::Translate();
}

void TConfOpenNewVideoPopupForm::ShowPopup(int x, int y, int mode, const QStringList& excluded,
                                           QScreen* monitor, QObject* source) {
  // Mode, MixerMode and Excluded decide which members are listed, so they are set before Rebuild.
  // The window comes up already filled, with the keyboard in the search box. MixerDeviceID and
  // MixerPosition are not set here, though ListClick uses them in the mixer mode.
  Mode = mode;
  VideoList->MixerMode = mode == kModeAddToMixer;
  VideoList->Excluded = excluded;
  VideoList->MarkLoaded();
  VideoList->Rebuild(true);
  Popup(x, y, source, monitor);
  activateWindow();
  edtSearch->setFocus(Qt::PopupFocusReason);
}

void TConfOpenNewVideoPopupForm::ListClick() {
  TUser* user = VideoList->MouseDownUser();
  TFadexVideoDevice* device = VideoList->MouseDownVideoDevice();
  // A row can be hit without a device, for example for a member who has no camera; such a click
  // does nothing and leaves the picker open.
  if (user == nullptr || device == nullptr || device->inuse == 0) return;
  if (Mode == kModeAddToMixer) {
    // The list draws excluded devices too, so a click on one must be turned down here.
    if (!VideoList->Choosable(*user, device)) return;
    WindowCtx().CmdSenders().Mixer().AddDevice(MixerDeviceID, user->GetUserID(), device->id, MixerPosition);
    ClosePopup();
    return;
  }
  // Sending the open command runs other listeners before it returns; a click that arrives
  // meanwhile is dropped.
  if (ClickBusy) return;
  ClickBusy = true;
  OpenVideo(user, device);
  ClickBusy = false;
}

void TConfOpenNewVideoPopupForm::OpenVideo(TUser* user, TFadexVideoDevice* device) {
  WindowContext& app = WindowCtx();
  const TUser* me = app.Me();
  const TConf* conf = app.Conf().CurrentConf();
  // Tested again at the click, because the sync mode may have changed while the picker was open.
  const bool allowed = (me != nullptr && me->IsConfChair()) || conf == nullptr || conf->SyncMode == smeNone;
  if (!allowed || user == nullptr || device == nullptr) return;
  // A device already shown in a cell is not opened twice; the picker stays open for another
  // choice.
  if (ConfVideoFrames().FindByDeviceID(device->id) != nullptr) return;
  // Closed first: the open runs the window's placement.
  ClosePopup();
  TUIConfOpenUserVideoCmd open;
  open.UserID = user->GetUserID();
  open.VideoDevice = device;
  app.Bus().Send(open);
}

// Down moves from the search box into the list and selects the first row when none is current.
// Escape first empties a filled search box; only with the box empty does it reach the base class.
bool TConfOpenNewVideoPopupForm::eventFilter(QObject* watched, QEvent* event) {
  if (watched == edtSearch && event->type() == QEvent::KeyPress) {
    const int key = static_cast<QKeyEvent*>(event)->key();
    if (key == Qt::Key_Down && VideoList->RowCount() > 0) {
      VideoList->setFocus(Qt::TabFocusReason);
      if (VideoList->ItemIndex() < 0) VideoList->SetItemIndex(0);
      return true;
    }
    if (key == Qt::Key_Escape && !edtSearch->text().isEmpty()) {
      edtSearch->clear();
      return true;
    }
  }
  return TBasePopupForm::eventFilter(watched, event);
}

}  // namespace quarv
