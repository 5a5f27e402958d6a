/*
 * Turns presses on a row of buttons into numbered camera commands for one device and lets the
 * reports that come back decide which buttons show. The setters store the device, camera type,
 * owner and remote flag; setting the type requests its command list, and setting a device of one's
 * own requests its presets. Replies arrive over the window's message bus, and those for another
 * device or type are dropped. ApplyCommands then shows or hides single buttons, while
 * UpdateVisibility shows or hides the whole strip, so a button can be seen only when both agree.
 */
#include "quarv/CamCtrlFram.h"

#include <QHBoxLayout>
#include <QMouseEvent>
#include <QSet>

#include "quarv/AllDataList.h"
#include "quarv/CamCtrlPositionFrm.h"
#include "quarv/CmdSenders.h"
#include "quarv/FadexDevice.h"
#include "quarv/FadexMisc.h"
#include "quarv/GuiServices.h"
#include "quarv/IconSet.h"
#include "quarv/QuarvTranslator.h"
#include "quarv/SkinHooks.h"
#include "quarv/User.h"
#include "quarv/VideoCmdSender.h"
#include "quarv/VideoMsgs.h"
#include "quarv/WindowContext.h"

namespace quarv {

namespace {

// The slow command of an arrow's fast one (right button), else none.
int SlowCommandOf(int fastCommand) {
  // Only the four arrows have a slow twin: fast 6, 7, 8, 9 become 2, 3, 4, 5. Zoom in (11) falls
  // to the default and gives kNone, which is how RightPress and RightRelease know to send nothing.
  switch (fastCommand) {
    case 6:
      return 2;
    case 7:
      return 3;
    case 8:
      return 4;
    case 9:
      return 5;
    default:
      return TsSpeedButton::kNone;
  }
}

}  // namespace

// TabFocus lets Tab reach the button without a mouse click moving the focus away from where it
// was.
TsSpeedButton::TsSpeedButton(QWidget* parent) : QToolButton(parent) {
  setAutoRaise(true);
  setFocusPolicy(Qt::TabFocus);
}

// QToolButton reacts to the left button only, so the right one is reported through a signal of its
// own. Accepting the event stops it here instead of letting it travel on to the parent widget.
void TsSpeedButton::mousePressEvent(QMouseEvent* event) {
  if (event->button() == Qt::RightButton) {
    Q_EMIT RightPressed();
    event->accept();
    return;
  }
  QToolButton::mousePressEvent(event);
}

// Qt keeps sending mouse events to the pressed widget until the button is let go, so RightReleased
// comes even when the pointer has left the button meanwhile. The stop of a slow movement depends
// on that.
void TsSpeedButton::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() == Qt::RightButton) {
    Q_EMIT RightReleased();
    event->accept();
    return;
  }
  QToolButton::mouseReleaseEvent(event);
}

// Builds the row from one table, then the presets menu, then joins the bus. Translate runs last
// because it writes to all the buttons, the settings action and the position captions, which must
// exist by then.
TCamCtrlFrame::TCamCtrlFrame(QWidget* owner)
    : TCamCtrlStripIntf(owner), m_positions(New<TFadexCamCtrlPositionList>()) {
  setObjectName(QStringLiteral("CamCtrlFrame"));
  setFixedHeight(kBarHeight);
  auto* outer = new QHBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  pnlCamCtrl = new TMvsPanel(this);
  pnlCamCtrl->setObjectName(QStringLiteral("pnlCamCtrl"));
  skinseam::Attach(pnlCamCtrl, QStringLiteral("CAMCTRLTOOLBAR"));
  outer->addWidget(pnlCamCtrl);
  auto* row = new QHBoxLayout(pnlCamCtrl);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(0);
  struct Spec {
    TsSpeedButton** button;
    const char* name;
    const char* section;
    const char* icon;
    int press;
    int release;
  };
  // Each row holds the address of a button member, so the loop below both creates the button and
  // stores it. The last two numbers are the press and release commands: zoom has its own stop,
  // reset has no stop, and the presets button has neither.
  const Spec specs[] = {
      {&btnCamCtrlUp, "btnCamCtrlUp", "CAMCTRLBTNUP", "go-up", 6, kStop},
      {&btnCamCtrlDown, "btnCamCtrlDown", "CAMCTRLBTNDOWN", "go-down", 7, kStop},
      {&btnCamCtrlLeft, "btnCamCtrlLeft", "CAMCTRLBTNLEFT", "go-previous", 8, kStop},
      {&btnCamCtrlRight, "btnCamCtrlRight", "CAMCTRLBTNRIGHT", "go-next", 9, kStop},
      {&btnCamCtrlZoomIn, "btnCamCtrlZoomIn", "CAMCTRLBTNZOOMIN", "zoom-in", 11, kZoomStop},
      {&btnCamCtrlZoomOut, "btnCamCtrlZoomOut", "CAMCTRLBTNZOOMOUT", "zoom-out", 12, kZoomStop},
      {&btnCamCtrlIRS1, "btnCamCtrlIRS1", "CAMCTRLBTNIRS1", "list-add", 17, kStop},
      {&btnCamCtrlIRS2, "btnCamCtrlIRS2", "CAMCTRLBTNIRS2", "window-minimize", 18, kStop},
      {&btnCamCtrlFocus1, "btnCamCtrlFocus1", "CAMCTRLBTNFOCUS1", "zoom-fit-page", 19, kStop},
      {&btnCamCtrlFocus2, "btnCamCtrlFocus2", "CAMCTRLBTNFOCUS2", "zoom-fit-width", 20, kStop},
      {&btnCamCtrlReset, "btnCamCtrlReset", "CAMCTRLBTNCENTER", "view-restore", kCenter,
       TsSpeedButton::kNone},
      {&btnCamCtrlPosition, "btnCamCtrlPosition", "CAMCTRLBTNPOSITION", "view-list-details",
       TsSpeedButton::kNone, TsSpeedButton::kNone},
  };
  for (const Spec& spec : specs) {
    auto* button = new TsSpeedButton(pnlCamCtrl);
    button->setObjectName(QLatin1String(spec.name));
    button->setFixedSize(kButtonWidth, kBarHeight);
    button->setIcon(TIconSet::Icon(QLatin1String(spec.icon)));
    button->setIconSize(QSize(14, 14));
    skinseam::Attach(button, QLatin1String(spec.section));
    button->PressCommand = spec.press;
    button->ReleaseCommand = spec.release;
    // Buttons stay hidden until ApplyCommands finds their press command in a list for the camera
    // type.
    button->hide();
    row->addWidget(button);
    *spec.button = button;
    // pressed and released are used rather than clicked because a movement lasts as long as the
    // button is held. Qt also emits released when the pointer is dragged off a held button, so the
    // stop goes out then too.
    connect(button, &QAbstractButton::pressed, this, [this, button] { Press(button); });
    connect(button, &QAbstractButton::released, this, [this, button] { Release(button); });
    connect(button, &TsSpeedButton::RightPressed, this, [this, button] { RightPress(button); });
    connect(button, &TsSpeedButton::RightReleased, this, [this, button] { RightRelease(button); });
  }
  row->addStretch(1);
  btnCamCtrlPosition->SendsCommands = false;
  connect(btnCamCtrlPosition, &QAbstractButton::clicked, this, &TCamCtrlFrame::btnCamCtrlPositionClick);

  ppPositions = new QMenu(this);
  ppPositions->setObjectName(QStringLiteral("ppPositions"));
  for (int number = 1; number <= kPositionCount; ++number) {
    QAction* item = ppPositions->addAction(QString::number(number));
    item->setObjectName(QStringLiteral("pmPosition%1").arg(number));
    connect(item, &QAction::triggered, this, [this, number] { pmPosition1Click(number); });
    pmPositions << item;
  }
  ppPositions->addSeparator()->setObjectName(QStringLiteral("pmSplitt"));
  pmPositioinSettings = ppPositions->addAction(QString());
  pmPositioinSettings->setObjectName(QStringLiteral("pmPositioinSettings"));
  connect(pmPositioinSettings, &QAction::triggered, this, &TCamCtrlFrame::pmPositioinSettingsClick);

  // The listeners are bound to this object, so the destructor has to take them off the bus before
  // the strip is gone.
  TQMsgMonitor& bus = WindowCtx().Bus();
  bus.AddListener(this, &TCamCtrlFrame::OnUserDevices);
  bus.AddListener(this, &TCamCtrlFrame::OnEnumDevices);
  bus.AddListener(this, &TCamCtrlFrame::OnPresets);
  bus.AddListener(this, &TCamCtrlFrame::OnCommands);
  // An explicit hide keeps the strip from appearing along with its parent; only UpdateVisibility
  // shows it.
  hide();
  Translate();
}

TCamCtrlFrame::~TCamCtrlFrame() { WindowCtx().Bus().RemoveListener(this); }

// The source texts are set again on each run, before TranslateForm works on them. The accessible
// names are copied from the hints afterwards so that they carry the translated text, and
// RefreshCaptions puts the position names back last.
void TCamCtrlFrame::Translate() {
  btnCamCtrlUp->setToolTip(QStringLiteral("向上(左键快速，右键微调)"));
  btnCamCtrlDown->setToolTip(QStringLiteral("向下(左键快速，右键微调)"));
  btnCamCtrlLeft->setToolTip(QStringLiteral("向左(左键快速，右键微调)"));
  btnCamCtrlRight->setToolTip(QStringLiteral("向右(左键快速，右键微调)"));
  btnCamCtrlZoomIn->setToolTip(QStringLiteral("放大"));
  btnCamCtrlZoomOut->setToolTip(QStringLiteral("缩小"));
  btnCamCtrlIRS1->setToolTip(QStringLiteral("光圈放大"));
  btnCamCtrlIRS2->setToolTip(QStringLiteral("光圈缩小"));
  btnCamCtrlFocus1->setToolTip(QStringLiteral("对焦"));
  btnCamCtrlFocus2->setToolTip(QStringLiteral("对焦"));
  btnCamCtrlReset->setToolTip(QStringLiteral("复位"));
  btnCamCtrlPosition->setToolTip(QStringLiteral("预置位"));
  pmPositioinSettings->setText(QStringLiteral("预置位..."));
  Translator().TranslateForm(this);
  for (TsSpeedButton* button : Buttons()) button->setAccessibleName(button->toolTip());
  RefreshCaptions();
}

void TCamCtrlFrame::changeEvent(QEvent* event) {
  TCamCtrlStripIntf::changeEvent(event);
  if (event->type() == QEvent::LanguageChange) Translate();
}

QList<TsSpeedButton*> TCamCtrlFrame::Buttons() const {
  return {btnCamCtrlUp,     btnCamCtrlDown,    btnCamCtrlLeft,  btnCamCtrlRight,
          btnCamCtrlZoomIn, btnCamCtrlZoomOut, btnCamCtrlIRS1,  btnCamCtrlIRS2,
          btnCamCtrlFocus1, btnCamCtrlFocus2,  btnCamCtrlReset, btnCamCtrlPosition};
}

// Looks the device up in my own user's device list. Gives false without a logged-in user or a
// device id, so callers need no check of their own.
bool TCamCtrlFrame::IsMyDevice() const {
  const TUser* me = WindowCtx().Me();
  return me != nullptr && !m_deviceId.isEmpty() &&
         me->VideoDeviceIn().DeviceList().FindByID(m_deviceId) != nullptr;
}

// The id is stored first because IsMyDevice reads the member, and OnPresets compares the reply
// with it. Setting the same id again sends no second request.
void TCamCtrlFrame::SetDeviceID(const QString& deviceId) {
  if (deviceId == m_deviceId) return;
  m_deviceId = deviceId;
  if (IsMyDevice()) WindowCtx().CmdSenders().Video().CamCtrlGetPresets(deviceId);
}

// The type is stored before the request so that OnCommands can match the reply to it. Until that
// reply comes, the buttons stay as the previous list left them.
void TCamCtrlFrame::SetCamType(int camType) {
  if (camType == m_camType) return;
  m_camType = camType;
  UpdateVisibility();
  WindowCtx().CmdSenders().Video().CamCtrlGetCommands(camType);
}

void TCamCtrlFrame::SetRemotePtz(bool remote) {
  if (remote == m_remotePtz) return;
  m_remotePtz = remote;
  UpdateVisibility();
}

void TCamCtrlFrame::SetUserID(int64_t userId) {
  if (userId == m_ownerUserId) return;
  m_ownerUserId = userId;
  UpdateVisibility();
}

// An owner id of 0 means no owner and never counts as mine, even if my own id is 0 as well.
void TCamCtrlFrame::UpdateVisibility() {
  const bool mine = m_ownerUserId != 0 && m_ownerUserId == WindowCtx().MyUserID();
  setVisible(m_camType != 0 && (mine || m_remotePtz));
}

// Takes the list as the full truth: a button whose command is not in it is hidden, so an empty
// list hides them all. For "6, 7,x,40" the set becomes 6 and 7, as spaces are trimmed, "x" is not
// a number and 40 is out of range; only up and down show.
void TCamCtrlFrame::ApplyCommands(const QString& commands) {
  m_commands = commands;
  QSet<int> listed;
  for (const QString& part : commands.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
    bool ok = false;
    const int number = part.trimmed().toInt(&ok);
    if (ok && number >= 0 && number < kMaxCommand) listed.insert(number);
  }
  for (TsSpeedButton* button : Buttons()) {
    // The presets button has no press command to look up, so it hangs on kSetPosition (15)
    // instead, and shows only for a device of my own.
    if (button == btnCamCtrlPosition) {
      button->SendsCommands = false;
      button->setVisible(listed.contains(kSetPosition) && IsMyDevice());
      continue;
    }
    button->SendsCommands = true;
    const bool zoom = button == btnCamCtrlZoomIn || button == btnCamCtrlZoomOut;
    button->ReleaseCommand = button == btnCamCtrlReset ? TsSpeedButton::kNone : zoom ? kZoomStop : kStop;
    button->setVisible(listed.contains(button->PressCommand));
  }
}

// Copies type and remote permission from the user registry. A device that is not found leaves the
// strip as it is, and unchanged values cost nothing because the setters return early.
void TCamCtrlFrame::RefreshFromRegistry() {
  TUser* user = nullptr;
  TFadexVideoDevice* device = nullptr;
  if (!WindowCtx().AllUsers().FindVideoDevice(m_deviceId, user, device) || device == nullptr) return;
  SetCamType(device->camtype);
  SetRemotePtz(device->remoteptz != 0);
}

// Position numbers start at 1 and the action list at 0, hence the shift. A position that is
// missing or has an empty name shows its bare number.
void TCamCtrlFrame::RefreshCaptions() {
  for (int number = 1; number <= pmPositions.size(); ++number) {
    const TFadexCamCtrlPosition* position = m_positions->FindByNum(number);
    pmPositions[number - 1]->setText(
        position != nullptr && !position->name.isEmpty() ? position->name : QString::number(number));
  }
}

void TCamCtrlFrame::Press(TsSpeedButton* button) {
  if (!button->SendsCommands || button->PressCommand == TsSpeedButton::kNone) return;
  WindowCtx().CmdSenders().Video().CamCtrlSendCommand(m_deviceId, button->PressCommand, 0);
}

// Reset is a single command without a held movement, so letting it go sends nothing.
void TCamCtrlFrame::Release(TsSpeedButton* button) {
  if (!button->SendsCommands || button->PressCommand == kCenter ||
      button->ReleaseCommand == TsSpeedButton::kNone)
    return;
  WindowCtx().CmdSenders().Video().CamCtrlSendCommand(m_deviceId, button->ReleaseCommand, 0);
}

void TCamCtrlFrame::RightPress(TsSpeedButton* button) {
  const int slow = SlowCommandOf(button->PressCommand);
  if (!button->SendsCommands || slow == TsSpeedButton::kNone) return;
  WindowCtx().CmdSenders().Video().CamCtrlSendCommand(m_deviceId, slow, 0);
}

// Slow movements exist for arrows only, so kStop is always the matching stop, whatever
// ReleaseCommand holds. The test mirrors RightPress, so a stop is sent only where a start could
// have been.
void TCamCtrlFrame::RightRelease(TsSpeedButton* button) {
  if (!button->SendsCommands || SlowCommandOf(button->PressCommand) == TsSpeedButton::kNone) return;
  WindowCtx().CmdSenders().Video().CamCtrlSendCommand(m_deviceId, kStop, 0);
}

// The menu opens at the button's lower left corner, through the RunPopupMenu service when one is
// set, else through Qt directly.
void TCamCtrlFrame::btnCamCtrlPositionClick() {
  const QPoint under = btnCamCtrlPosition->mapToGlobal(QPoint(0, btnCamCtrlPosition->height()));
  if (const auto& run = GuiServices().RunPopupMenu)
    run(ppPositions, under);
  else
    ppPositions->popup(under);
}

// The last argument carries the position number here; the movement commands pass 0.
void TCamCtrlFrame::pmPosition1Click(int number) {
  WindowCtx().CmdSenders().Video().CamCtrlSendCommand(m_deviceId, kRecallPosition, number);
}

void TCamCtrlFrame::pmPositioinSettingsClick() {
  int number = 0;
  QString name;
  if (!TCamCtrlPositionForm::Execute(this, *m_positions, number, name)) return;
  WindowCtx().CmdSenders().Video().CamCtrlSetPreset(m_deviceId, number, name);
  // The module stores the name and reports the presets again.
  if (m_positions->FindByNum(number) == nullptr) {
    // Only a number not yet in the list gets an entry here, so its caption changes at once; a
    // known one keeps its caption until OnPresets brings a new list.
    auto added = New<TFadexCamCtrlPosition>();
    added->num = number;
    added->name = name;
    m_positions->Add(std::move(added));
  }
  RefreshCaptions();
}

// Both reports serve only as a signal to read the registry again; their contents are not looked
// at.
void TCamCtrlFrame::OnUserDevices(TVideoUserDevicesReportMsg&) { RefreshFromRegistry(); }
void TCamCtrlFrame::OnEnumDevices(TVideoEnumDeviceMsg&) { RefreshFromRegistry(); }

// Parses into a fresh list and swaps it in only once loading succeeded, so a failure midway cannot
// leave half a list behind.
void TCamCtrlFrame::OnPresets(TVideoCamCtrlPresetsReportMsg& msg) {
  if (m_deviceId.isEmpty() || msg.DeviceID != m_deviceId) return;
  auto loaded = New<TFadexCamCtrlPositionList>();
  try {
    loaded->LoadFromXmlBuffer(msg.GetData(), msg.GetDataSize());
  } catch (const EXmlException&) {
    // A list that does not parse changes nothing.
    return;
  }
  // The old list is destroyed here, so a reference taken from Positions() must not be kept across
  // a presets report.
  m_positions = std::move(loaded);
  RefreshCaptions();
}

// With no camera type set, or after a switch from one type to another, a late reply for the
// earlier type is ignored.
void TCamCtrlFrame::OnCommands(TVideoCamCtrlCommandsReportMsg& msg) {
  if (m_camType == 0 || msg.CamType != m_camType) return;
  ApplyCommands(msg.Commands);
}

}  // namespace quarv
