/*
 * Runs the presenter's bar of a screen share, from the moment it is shown to the destructor that
 * asks the conference to end the share. User input arrives through actions and menus, conference
 * events through listeners on the message bus. Both change a small shared state (controller,
 * applicants, level, mark mode, canvas), from which UpdateActions, Layout and ApplyControlGrant
 * derive what is enabled, where the window lies and whether input is replayed. Code that changes
 * that state has to call them afterwards. Four timers handle sliding away, staying on top, a late
 * activation and the blinking dot. Annotation spans several calls: EnterMarkMode freezes the
 * desktop, OnDocShareCreated makes the canvas, and OnPageBackground shows it.
 */
#include "quarv/AppShareToolBarFrm.h"

#include <QAction>
#include <QCursor>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QScreen>
#include <QSlider>
#include <iterator>

#include "quarv/AllDataList.h"
#include "quarv/AnnotationCanvas.h"
#include "quarv/AppShareCmdSender.h"
#include "quarv/AppShareObject.h"
#include "quarv/AppShareSelectAppFrm.h"
#include "quarv/CmdSenders.h"
#include "quarv/ConfCmdSender.h"
#include "quarv/ConfMsgs.h"
#include "quarv/ConfObject.h"
#include "quarv/FormOpeners.h"
#include "quarv/GuiServices.h"
#include "quarv/GuiTimer.h"
#include "quarv/IconSet.h"
#include "quarv/IconsForm.h"
#include "quarv/MovableCtrls.h"
#include "quarv/MyConfig.h"
#include "quarv/PalvoConsts.h"
#include "quarv/PalvoFormfn.h"
#include "quarv/PalvoUtils.h"
#include "quarv/QuarvSystem.h"
#include "quarv/QuarvVclfn.h"
#include "quarv/QuarvWinfn.h"
#include "quarv/SkinHooks.h"
#include "quarv/SkinObject.h"
#include "quarv/SnapshotFrm.h"
#include "quarv/SystemImageList.h"
#include "quarv/UIQMsgs.h"
#include "quarv/User.h"
#include "quarv/WBoardCmdSender.h"
#include "quarv/WBoardMsgs.h"
#include "quarv/WindowContext.h"

namespace quarv {

namespace {

// Set by the constructor. As a QPointer it turns null by itself when the bar is deleted, so Find
// and CloseToolBar need no notice from the destructor.
QPointer<TAppShareToolBarForm> g_toolBar;

constexpr int kLogoSize = 32;

// The icons of pilAppShare, in TPicture order.
constexpr const char* kPictureNames[] = {"window-duplicate",    "draw-freehand", "input-mouse",
                                         "media-playback-stop", "draw-freehand", "draw-highlight",
                                         "draw-brush",          "draw-eraser",   "tool-pointer",
                                         "color-picker",        "document-save"};
// The constructor adds the pictures in this order and fetches them by TPicture value. The
// assertion compares only the counts: a name put at the wrong place still compiles and gives an
// action another action's icon.
static_assert(std::size(kPictureNames) == TAppShareToolBarForm::piCount);

// The default action gives the button its text, icon, check mark and enabled state, so later code
// changes the action and leaves the button alone. Strong focus puts the button in the Tab order
// and lets a click focus it too.
QToolButton* NewBarButton(QWidget* parent, const char* name, QAction* action) {
  auto* button = new QToolButton(parent);
  button->setObjectName(QLatin1String(name));
  button->setDefaultAction(action);
  button->setAutoRaise(true);
  button->setFocusPolicy(Qt::StrongFocus);
  button->setIconSize(QSize(TAppShareToolBarForm::kPictureSize, TAppShareToolBarForm::kPictureSize));
  return button;
}

}  // namespace

// The dot is painted after the button, so it lies on top of the icon. kDotRight counts from the
// right edge to the dot's left side: on a button 40 wide the dot starts at x 28, is 8 wide, and
// leaves 4 pixels free at the right.
void TAppShareRemoteButton::paintEvent(QPaintEvent* event) {
  QToolButton::paintEvent(event);
  if (!DotShown) return;
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(QPen(Qt::white, 1));
  painter.setBrush(QColor(255, 0, 0, 255));
  painter.drawEllipse(QRect(width() - kDotRight, kDotTop, kDotSize, kDotSize));
}

// ---- the one bar ----

TAppShareToolBarForm* TAppShareToolBarForm::Find() { return g_toolBar.data(); }

// annotationAllowed counts only when the bar is made here; a call that finds an open bar keeps the
// earlier choice. Each call raises and activates the bar, then starts tmDelayActive, which
// activates it once more two seconds later.
TAppShareToolBarForm* TAppShareToolBarForm::ShowToolBar(bool annotationAllowed) {
  TAppShareToolBarForm* bar = g_toolBar.data();
  if (bar == nullptr) {
    bar = CreateForm<TAppShareToolBarForm>(nullptr);
    bar->acDrawMark->setVisible(annotationAllowed);
    bar->btnDrawMark->setVisible(annotationAllowed);
  }
  bar->MakeTopMost();
  bar->RefreshTitle();
  TPalvoFormfn::ShowAndActivate(bar);
  bar->tmDelayActive->Start();
  return bar;
}

// The canvas's dialogs are closed before the bar, because the bar's destructor deletes the canvas
// they belong to. Does nothing when no bar is open.
void TAppShareToolBarForm::CloseToolBar() {
  TAppShareToolBarForm* bar = g_toolBar.data();
  if (bar == nullptr) return;
  if (bar->m_canvas != nullptr) bar->m_canvas->CloseDialogs();
  bar->ForceClose();
}

// The order matters. Actions come first because the buttons take them as default actions, and the
// pictures are loaded before BuildToolBar, which takes an icon from the list. Timers follow, then
// the bus listeners, so a message finds the widgets and timers it uses in place. UpdateActions and
// Layout come last, as they read all of these.
TAppShareToolBarForm::TAppShareToolBarForm(QWidget* owner) : TBaseForm(owner) {
  setObjectName(QStringLiteral("AppShareToolBarForm"));
  g_toolBar = this;
  SetBorderStyle(bsNone);
  SetExtraWindowFlags(Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
  // Esc is used by keyPressEvent to leave mark mode, so it must not close the form.
  EscapeCloses = false;
  CenterOnOwnerMonitor = false;
  setAttribute(Qt::WA_ShowWithoutActivating, false);
  QWidget* confForm = TPalvoFormfn::FindConfMainForm();
  // The monitor is chosen once, from the conference window if there is one, and kept for the life
  // of the bar. Layout, sliding and the desktop picture all go by Monitor(), not by where the
  // window happens to be.
  m_monitor = confForm != nullptr ? TQuarvVclfn::MonitorOf(confForm) : QGuiApplication::primaryScreen();

  auto newAction = [this](const char* name, bool checkable = false) {
    auto* action = new QAction(this);
    action->setObjectName(QLatin1String(name));
    action->setCheckable(checkable);
    return action;
  };
  acChangeApp = newAction("acChangeApp");
  acDrawMark = newAction("acDrawMark", true);
  acStopAppShare = newAction("acStopAppShare");
  acLevelClear = newAction("acLevelClear", true);
  acLevelFluent = newAction("acLevelFluent", true);
  acNormalPen = newAction("acNormalPen", true);
  acAlphaPen = newAction("acAlphaPen", true);
  acLaserPen = newAction("acLaserPen", true);
  acErasePen = newAction("acErasePen", true);
  acNone = newAction("acNone", true);
  acColorRed = newAction("acColorRed", true);
  acColorLime = newAction("acColorLime", true);
  acColorBlue = newAction("acColorBlue", true);
  acColorYellow = newAction("acColorYellow", true);
  acColorMore = newAction("acColorMore");
  acSave = newAction("acSave");
  connect(acChangeApp, &QAction::triggered, this, &TAppShareToolBarForm::ChangeApp);
  connect(acDrawMark, &QAction::triggered, this, [this] {
    if (m_markMode)
      LeaveMarkMode();
    else
      EnterMarkMode();
    // Qt has toggled the check mark before triggered is sent, but EnterMarkMode may give up, for
    // instance when the screen can't be captured. The mark is therefore set from the real mode.
    acDrawMark->setChecked(m_markMode);
  });
  // Sliding stops first, so the bar stays put while the question is open. The close is posted
  // without the kNoConfirmParam pair, so WndMessage leaves m_forcedClose alone and CloseQuery
  // asks.
  connect(acStopAppShare, &QAction::triggered, this, [this] {
    tmHide->Stop();
    PostWindowMessage(this, kWmClose);
  });
  connect(acLevelClear, &QAction::triggered, this, [this] { SetLevel(0); });
  connect(acLevelFluent, &QAction::triggered, this, [this] { SetLevel(1); });
  const std::pair<QAction*, TWBCmdTypeEnum> tools[] = {{acNormalPen, cteNormalPen},
                                                       {acAlphaPen, cteAlphaPen},
                                                       {acLaserPen, cteLaserPen},
                                                       {acErasePen, cteErasePen},
                                                       {acNone, cteNone}};
  // Each lambda keeps its own copy of the tool, because the array is local to the constructor and
  // gone when the action fires.
  for (const auto& [action, tool] : tools)
    connect(action, &QAction::triggered, this, [this, tool = tool] { SelectTool(tool); });
  // UpdateActions checks these actions by comparing the pen colour for equality, and BuildMarkBar
  // paints the swatches. A colour changed here has to change in both places as well.
  const std::pair<QAction*, QColor> colours[] = {{acColorRed, QColor(Qt::red)},
                                                 {acColorLime, QColor(Qt::green)},
                                                 {acColorBlue, QColor(Qt::blue)},
                                                 {acColorYellow, QColor(Qt::yellow)}};
  for (const auto& [action, colour] : colours)
    connect(action, &QAction::triggered, this, [this, colour = colour] { SelectColor(colour); });
  // The dialog starts from the current pen colour and the user's stored custom colours. The custom
  // colours are written back and saved only when the dialog is accepted; without a configuration
  // the choice still applies to the pen, but no list is kept.
  connect(acColorMore, &QAction::triggered, this, [this] {
    if (m_canvas == nullptr) return;
    QColor colour = m_canvas->PenColor();
    TMyConfig* config = CurrentMyConfig();
    QString custom = config != nullptr ? config->CustomColorsText : QString();
    if (!TQuarvVclfn::SelectColor(this, colour, custom)) return;
    SelectColor(colour);
    if (config != nullptr) {
      config->CustomColorsText = custom;
      config->Save();
    }
  });
  connect(acSave, &QAction::triggered, this, [this] {
    if (m_canvas != nullptr) m_canvas->SavePicture();
  });

  for (const char* picture : kPictureNames)
    pilAppShare.Add(TIconSet::Render(QLatin1String(picture), QSize(kPictureSize, kPictureSize)));
  // The strip file may replace the rendered pictures, so the icons are handed out only after this
  // call.
  TPalvofn::LoadFormImageLists(QStringLiteral("TAppShareToolBarForm"),
                               {TFormImageList{QStringLiteral("pilAppShare"), &pilAppShare}});
  const std::pair<QAction*, TPicture> pictures[] = {
      {acChangeApp, piChangeApp},       {acDrawMark, piDrawMark},
      {acStopAppShare, piStopAppShare}, {acNormalPen, piNormalPen},
      {acAlphaPen, piAlphaPen},         {acLaserPen, piLaserPen},
      {acErasePen, piErasePen},         {acNone, piNone},
      {acColorMore, piColorMore},       {acSave, piSave}};
  for (const auto& [action, picture] : pictures) action->setIcon(pilAppShare.GetIcon(picture));

  BuildToolBar();
  BuildMarkBar();

  auto newTimer = [this](int interval, bool start) {
    auto* timer = new TGuiTimer(this);
    timer->SetInterval(interval);
    if (start) timer->Start();
    return timer;
  };
  // Only tmCheck runs from the start. tmHide waits for the bar to be shown, tmDelayActive for
  // ShowToolBar and tmRedPoint for an application.
  tmHide = newTimer(kFirstSlideMs, false);
  tmCheck = newTimer(kCheckMs, true);
  tmDelayActive = newTimer(kDelayActiveMs, false);
  tmRedPoint = newTimer(kRedPointMs, false);
  connect(tmHide, &TGuiTimer::Timeout, this, &TAppShareToolBarForm::tmHideTimer);
  connect(tmCheck, &TGuiTimer::Timeout, this, &TAppShareToolBarForm::tmCheckTimer);
  connect(tmDelayActive, &TGuiTimer::Timeout, this, &TAppShareToolBarForm::tmDelayActiveTimer);
  connect(tmRedPoint, &TGuiTimer::Timeout, this, &TAppShareToolBarForm::tmRedPointTimer);

  TQMsgMonitor& bus = WindowCtx().Bus();
  bus.AddListener(this, &TAppShareToolBarForm::OnApplyPermission);
  bus.AddListener(this, &TAppShareToolBarForm::OnPermissionGranted);
  bus.AddListener(this, &TAppShareToolBarForm::OnMemberExit);
  bus.AddListener(this, &TAppShareToolBarForm::OnUserBaseInfoChanged);
  bus.AddListener(this, &TAppShareToolBarForm::OnConfMainFormDestroyed);
  bus.AddListener(this, &TAppShareToolBarForm::OnDocShareCreated);
  bus.AddListener(this, &TAppShareToolBarForm::OnPageBackground);
  // btnLevels has no default action, so its text does not follow the level actions. It is copied
  // here, in Translate and in SetLevel.
  btnLevels->setText(acLevelClear->text());
  UpdateActions();
  Layout();
}

// Destroying the bar is what ends the share. The listeners go first, so no message reaches a
// half-destroyed bar.
TAppShareToolBarForm::~TAppShareToolBarForm() {
  WindowContext& app = WindowCtx();
  app.Bus().RemoveListener(this);
  const TConf* conf = app.Conf().CurrentConf();
  // The whiteboard's ID is read from the canvas, so this request has to go out before the canvas
  // is deleted below.
  if (m_canvas != nullptr && conf != nullptr)
    app.CmdSenders().WBoard().DestroyWBoard(gtConf, m_canvas->WBoardID(), conf->ConfID);
  // Nobody controls a share that ends.
  app.AppShare().SetControlGranted(false);
  // A share the conference already ended has no device left to destroy.
  const QString device = app.AppShare().DeviceID();
  if (conf != nullptr && !device.isEmpty()) app.CmdSenders().AppShare().DestroyShare(device);
  DeleteSnapshotFiles();
  delete m_canvas;
  m_canvas = nullptr;
  app.MyConfig().Save();
}

// Needs the actions and pilAppShare filled. The two menus are owned by the form; ppLevels is
// fixed, while ppRemoteControl stays empty until PopupRemoteControl fills it.
void TAppShareToolBarForm::BuildToolBar() {
  pnlToolBar = new TMvsPanel(this);
  pnlToolBar->setObjectName(QStringLiteral("pnlToolBar"));
  pnlToolBar->setAttribute(Qt::WA_StyledBackground);
  pnlToolBar->setMouseTracking(true);
  skinseam::Attach(pnlToolBar, QStringLiteral("CONFAPPSHARETOOLBAR"));
  pnlToolBar->setFixedSize(kBarWidth, kBarHeight);
  auto* row = new QHBoxLayout(pnlToolBar);
  row->setContentsMargins(8, 2, 8, 2);
  row->setSpacing(4);
  pbLogo = new QLabel(pnlToolBar);
  pbLogo->setObjectName(QStringLiteral("pbLogo"));
  pbLogo->setFixedSize(kLogoSize, kLogoSize);
  pbLogo->setAlignment(Qt::AlignCenter);
  lblAppShare = new QLabel(pnlToolBar);
  lblAppShare->setObjectName(QStringLiteral("lblAppShare"));
  lblAppShare->setMinimumWidth(120);
  btnChangeApp = NewBarButton(pnlToolBar, "btnChangeApp", acChangeApp);
  btnDrawMark = NewBarButton(pnlToolBar, "btnDrawMark", acDrawMark);
  btnRemoteControl = new TAppShareRemoteButton(pnlToolBar);
  btnRemoteControl->setObjectName(QStringLiteral("btnRemoteControl"));
  btnRemoteControl->setAutoRaise(true);
  btnRemoteControl->setFocusPolicy(Qt::StrongFocus);
  btnRemoteControl->setIconSize(QSize(kPictureSize, kPictureSize));
  btnRemoteControl->setIcon(pilAppShare.GetIcon(piRemoteControl));
  // Off until there is something to decide: OnApplyPermission enables it for an applicant,
  // OnPermissionGranted for a controller other than me.
  btnRemoteControl->setEnabled(false);
  connect(btnRemoteControl, &QToolButton::clicked, this, &TAppShareToolBarForm::PopupRemoteControl);
  btnLevels = new QToolButton(pnlToolBar);
  btnLevels->setObjectName(QStringLiteral("btnLevels"));
  btnLevels->setAutoRaise(true);
  btnLevels->setFocusPolicy(Qt::StrongFocus);
  btnLevels->setToolButtonStyle(Qt::ToolButtonTextOnly);
  connect(btnLevels, &QToolButton::clicked, this, &TAppShareToolBarForm::PopupLevels);
  btnStopAppShare = NewBarButton(pnlToolBar, "btnStopAppShare", acStopAppShare);
  for (QToolButton* button : {btnChangeApp, btnDrawMark, btnStopAppShare})
    button->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
  row->addWidget(pbLogo);
  row->addWidget(lblAppShare, 1);
  for (QWidget* widget : std::initializer_list<QWidget*>{btnChangeApp, btnDrawMark, btnRemoteControl,
                                                         btnLevels, btnStopAppShare})
    row->addWidget(widget);
  // A child widget gets its own mouse events, so a filter on the panel alone would miss the mouse
  // over a button. Qt reports moves without a pressed button only to widgets that track the mouse,
  // hence both settings. A child added to the panel must be created before this loop, or the bar
  // won't react to the mouse there.
  pnlToolBar->installEventFilter(this);
  for (QWidget* child : pnlToolBar->findChildren<QWidget*>()) {
    child->setMouseTracking(true);
    child->installEventFilter(this);
  }

  ppLevels = new QMenu(this);
  ppLevels->setObjectName(QStringLiteral("ppLevels"));
  ppLevels->addAction(acLevelClear);
  ppLevels->addAction(acLevelFluent);
  ppRemoteControl = new QMenu(this);
  ppRemoteControl->setObjectName(QStringLiteral("ppRemoteControl"));
}

// The parts sit in pnlMarkBar without a layout of its own, because LayoutMarkBar hides and places
// them by hand according to the tool. Inside a part, a row layout arranges the buttons.
void TAppShareToolBarForm::BuildMarkBar() {
  pnlMarkBar = new TMvsPanel(this);
  pnlMarkBar->setObjectName(QStringLiteral("pnlMarkBar"));
  pnlMarkBar->setAttribute(Qt::WA_StyledBackground);
  skinseam::Attach(pnlMarkBar, QStringLiteral("CONFAPPSHAREMARKBAR"));
  auto newPart = [this](const char* name) {
    auto* part = new TMvsPanel(pnlMarkBar);
    part->setObjectName(QLatin1String(name));
    auto* row = new QHBoxLayout(part);
    row->setContentsMargins(2, 2, 2, 2);
    row->setSpacing(2);
    return part;
  };
  pnlToolsBar = newPart("pnlToolsBar");
  pnlPenWidthBar = newPart("pnlPenWidthBar");
  pnlColorBar = newPart("pnlColorBar");
  pnlSaveBar = newPart("pnlSaveBar");
  const std::pair<const char*, QAction*> tools[] = {{"btnNormalPen", acNormalPen},
                                                    {"btnAlphaPen", acAlphaPen},
                                                    {"btnLaserPen", acLaserPen},
                                                    {"btnErase", acErasePen},
                                                    {"btnNone", acNone}};
  for (const auto& [name, action] : tools)
    pnlToolsBar->layout()->addWidget(NewBarButton(pnlToolsBar, name, action));
  trbPenWidth = new QSlider(Qt::Horizontal, pnlPenWidthBar);
  trbPenWidth->setObjectName(QStringLiteral("trbPenWidth"));
  trbPenWidth->setRange(0, 50);
  trbPenWidth->setFixedWidth(100);
  // Only a change by the user should arrive here; UpdateActions blocks the slider's signals while
  // it copies the canvas's width into it.
  connect(trbPenWidth, &QSlider::valueChanged, this, [this](int width) {
    if (m_canvas != nullptr) m_canvas->SetPenWidth(width);
  });
  pnlPenWidthBar->layout()->addWidget(trbPenWidth);
  const std::tuple<const char*, QAction*, QColor> colours[] = {
      {"btnColorRed", acColorRed, QColor(Qt::red)},
      {"btnColorLime", acColorLime, QColor(Qt::green)},
      {"btnColorBlue", acColorBlue, QColor(Qt::blue)},
      {"btnColorYellow", acColorYellow, QColor(Qt::yellow)}};
  // The four fixed colours have no picture in pilAppShare, so each gets a plain filled square as
  // its icon.
  for (const auto& [name, action, colour] : colours) {
    QPixmap swatch(16, 16);
    swatch.fill(colour);
    action->setIcon(QIcon(swatch));
    pnlColorBar->layout()->addWidget(NewBarButton(pnlColorBar, name, action));
  }
  pnlColorBar->layout()->addWidget(NewBarButton(pnlColorBar, "btnColorMore", acColorMore));
  pnlSaveBar->layout()->addWidget(NewBarButton(pnlSaveBar, "btnSave", acSave));
  pnlMarkBar->hide();
}

void TAppShareToolBarForm::Translate() {
  setWindowTitle(QStringLiteral("分享屏幕"));
  lblAppShare->setText(QStringLiteral("屏幕分享"));
  btnRemoteControl->setToolTip(QStringLiteral("指派远程控制"));
  btnRemoteControl->setAccessibleName(QStringLiteral("指派远程控制"));
  btnLevels->setAccessibleName(QStringLiteral("画质"));
  acChangeApp->setText(QStringLiteral("选择其它程序共享"));
  acDrawMark->setText(QStringLiteral("标注"));
  acStopAppShare->setText(QStringLiteral("结束共享"));
  acLevelClear->setText(QStringLiteral("清晰"));
  acLevelFluent->setText(QStringLiteral("流畅"));
  acNormalPen->setText(QStringLiteral("铅笔"));
  acAlphaPen->setText(QStringLiteral("荧光笔"));
  acLaserPen->setText(QStringLiteral("激光笔"));
  acErasePen->setText(QStringLiteral("橡皮擦"));
  acNone->setText(QStringLiteral("指针"));
  acColorRed->setText(QStringLiteral("红色"));
  acColorLime->setText(QStringLiteral("绿色"));
  acColorBlue->setText(QStringLiteral("蓝色"));
  acColorYellow->setText(QStringLiteral("黄色"));
  acColorMore->setText(QStringLiteral("更多颜色"));
  acSave->setText(QStringLiteral("保存图片"));
  trbPenWidth->setAccessibleName(QStringLiteral("笔宽"));
  TBaseForm::Translate();
  // These lines come after the base call because they copy texts it may have changed, and because
  // they depend on state: the mark mode, the level and the shared program. Set earlier, they could
  // show an outdated text.
  acDrawMark->setToolTip(m_markMode ? ResLeaveMarkMode.Text() : ResEnterMarkMode.Text());
  btnLevels->setText(m_level == 0 ? acLevelClear->text() : acLevelFluent->text());
  RefreshTitle();
}

// The pointer turns null when the monitor is unplugged; the bar then works with the primary one.
QScreen* TAppShareToolBarForm::Monitor() const {
  return m_monitor != nullptr ? m_monitor.data() : QGuiApplication::primaryScreen();
}

QString TAppShareToolBarForm::Title() const {
  // With AppName "Notes" the title is the share text followed by " - Notes"; without a name it is
  // the share text alone. Both values go in with one arg call, so a "%1" inside a program's name
  // is not taken for a placeholder.
  const QString caption = WindowCtx().AppShare().AppName;
  return caption.isEmpty() ? ResAppShareTitle.Text()
                           : QStringLiteral("%1 - %2").arg(ResAppShareTitle.Text(), caption);
}

// Also replaces a remote-control message that SetCaption left in the label. A nonzero ImageIndex
// picks the icon from the shared image list, 0 takes AppIcon. If that is null, ProcessID 0 falls
// back to the desktop icon, and a program is left without a logo.
void TAppShareToolBarForm::RefreshTitle() {
  const TAppShareObject& share = WindowCtx().AppShare();
  SetCaption(Title());
  pbLogo->setToolTip(Title());
  QIcon icon = share.ImageIndex != 0 ? IconsForm().sil32.GetIcon(share.ImageIndex) : share.AppIcon;
  if (icon.isNull() && share.ProcessID == 0) icon = TIconSet::Icon(QStringLiteral("user-desktop"));
  pbLogo->setPixmap(icon.isNull() ? QPixmap() : icon.pixmap(kLogoSize, kLogoSize));
}

// The label serves both the title and the remote-control messages, and the last call wins. The
// tooltip carries the full text in case the label is too narrow for it.
void TAppShareToolBarForm::SetCaption(const QString& text) {
  lblAppShare->setText(text);
  lblAppShare->setToolTip(text);
}

// ---- layout and sliding ----

void TAppShareToolBarForm::Layout() {
  const QRect area = Monitor()->geometry();
  if (screen() != Monitor()) setScreen(Monitor());
  if (!m_markMode) {
    pnlMarkBar->hide();
    pnlToolBar->move(0, 0);
    pnlToolBar->show();
    setFixedSize(pnlToolBar->size());
    // width() must already be the new one, so the size is set before the move. On a monitor 1920
    // wide starting at x 0 the bar lands at (1920 - 800) / 2 = 560.
    move(area.left() + (area.width() - width()) / 2, area.top());
  } else {
    // In mark mode the form covers the whole monitor and the bar becomes a panel at its top
    // centre. The panels are hidden while the window changes size. The toolbar is placed before
    // LayoutMarkBar, which hangs the mark bar under it.
    pnlToolBar->hide();
    pnlMarkBar->hide();
    setFixedSize(area.size());
    move(area.topLeft());
    pnlToolBar->move((width() - pnlToolBar->width()) / 2, 0);
    pnlToolBar->show();
    LayoutMarkBar();
    pnlMarkBar->show();
    pnlMarkBar->raise();
    pnlToolBar->raise();
  }
  MakeTopMost();
}

void TAppShareToolBarForm::LayoutMarkBar() {
  const int tool = m_canvas != nullptr ? static_cast<int>(m_canvas->Tool()) : cteNormalPen;
  // The tests use the numeric values of TWBCmdTypeEnum, so renumbering that type changes which
  // parts appear. Tool 4 shows the width slider but no colours, tool 12 colours but no slider, and
  // tool 5 neither.
  const bool width = (tool >= 1 && tool <= 4) || (tool >= 8 && tool <= 11);
  const bool colour = (tool >= 1 && tool <= 3) || (tool >= 8 && tool <= 12);
  const int border = pnlMarkBar->frameWidth();
  int left = border;
  int height = 0;
  for (const auto& [part, shown] : {std::pair<QWidget*, bool>{pnlToolsBar, true},
                                    {pnlPenWidthBar, width},
                                    {pnlColorBar, colour},
                                    {pnlSaveBar, true}}) {
    // A hidden part takes no room: the next one moves up to its place. adjustSize has to come
    // before width() and height() are read, or the old size would be used.
    part->setVisible(shown);
    if (!shown) continue;
    part->adjustSize();
    part->move(left, border);
    left += part->width();
    height = std::max(height, part->height());
  }
  // The bar is as wide as the toolbar and as tall as its tallest visible part plus the frame:
  // parts of 28 and 24 with a frame of 1 give a height of 30.
  pnlMarkBar->setGeometry(pnlToolBar->x(), pnlToolBar->y() + pnlToolBar->height(), pnlToolBar->width(),
                          height + 2 * border);
}

void TAppShareToolBarForm::MakeTopMost() { TQuarvWinfn::SetTopMost(this, true); }

void TAppShareToolBarForm::DoShow() {
  TBaseForm::DoShow();
  // EnterMarkMode and LeaveMarkMode set m_markMode before they call show, so the timer and the
  // layout here already follow the new mode. A bar in mark mode does not slide.
  if (!m_markMode) tmHide->Start(kFirstSlideMs);
  Layout();
}

// With height 37 on a monitor at 0, the top goes from 0 to -3, -6 and so on to -33, where 4 pixels
// are still visible. The twelfth step would give -36, leaving 1 pixel, so it is set to 0 + 3 - 37
// = -34 and reported as hidden.
int TAppShareToolBarForm::SlideTop(int top, int height, int monitorTop, bool& hidden) {
  top -= kSlideStep;
  hidden = top + height <= monitorTop + kVisibleRest;
  if (hidden) top = monitorTop + kVisibleRest - height;
  return top;
}

// Restarting with kFirstSlideMs also undoes the short interval of a slide under way, so the bar
// waits a full second again.
void TAppShareToolBarForm::SlideIn() {
  move(x(), Monitor()->geometry().top());
  MakeTopMost();
  if (!m_markMode) tmHide->Start(kFirstSlideMs);
  m_hidden = false;
}

void TAppShareToolBarForm::tmHideTimer() {
  // These returns leave the timer running, so the test is repeated at the next tick. A bar the
  // mouse has not yet moved over stays in view, and so does one whose menu is open.
  if (!m_mouseOver || m_menuOpen) return;
  if (m_markMode) {
    tmHide->Stop();
    return;
  }
  // No leave event is handled; the cursor's position is polled instead. While the mouse rests on
  // the bar the timer just keeps ticking.
  if (frameGeometry().contains(QCursor::pos())) return;
  bool hidden = false;
  const int top = SlideTop(y(), height(), Monitor()->geometry().top(), hidden);
  // The first step ends the one-second wait and switches to the 100 ms pace. Later steps find the
  // interval already right and don't restart the timer.
  if (tmHide->Interval() != kSlideMs) tmHide->Start(kSlideMs);
  move(x(), top);
  if (hidden) {
    tmHide->Stop();
    m_hidden = true;
    MakeTopMost();
  }
}

// Another window may cover the 3 visible pixels, and the bar would then get no enter event to
// slide in. When the cursor is on that strip, the bar is put on top again so that it can receive
// one.
void TAppShareToolBarForm::tmCheckTimer() {
  if (m_hidden && !isActiveWindow() && frameGeometry().contains(QCursor::pos())) MakeTopMost();
}

void TAppShareToolBarForm::tmDelayActiveTimer() {
  // One shot for each start by ShowToolBar.
  tmDelayActive->Stop();
  TPalvoFormfn::ShowAndActivate(this);
  // A button the user has moved to with the keyboard meanwhile keeps the
  // focus: the next key is meant for it.
  if (!isAncestorOf(focusWidget())) setFocus();
}

// Entering slides the bar in, but only a real move over an enabled bar sets m_mouseOver, which
// allows hiding again. A bar that appears under a resting cursor thus stays. While ChangeApp has
// the bar disabled, moves don't count. The events are only watched and go on to their widgets.
bool TAppShareToolBarForm::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::Enter) {
    SlideIn();
  } else if (event->type() == QEvent::MouseMove) {
    if (isEnabled()) m_mouseOver = true;
  }
  return TBaseForm::eventFilter(watched, event);
}

// Keys that the focused button ignores come up to the form. The menu key opens the remote-control
// menu only while its button is enabled, as a click would.
void TAppShareToolBarForm::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Escape && m_markMode) {
    LeaveMarkMode();
    acDrawMark->setChecked(false);
    event->accept();
    return;
  }
  if (event->key() == Qt::Key_Menu) {
    if (focusWidget() == btnLevels) {
      PopupLevels();
      return;
    }
    if (focusWidget() == btnRemoteControl && btnRemoteControl->isEnabled()) {
      PopupRemoteControl();
      return;
    }
  }
  TBaseForm::keyPressEvent(event);
}

void TAppShareToolBarForm::paintEvent(QPaintEvent* event) {
  TBaseForm::paintEvent(event);
  // The frozen picture stands in until the canvas is shown. It is drawn at the form's origin
  // because the form covers the captured monitor in mark mode.
  if (!m_markMode || m_frozen.isNull()) return;
  QPainter painter(this);
  painter.drawImage(QPoint(0, 0), m_frozen);
}

void TAppShareToolBarForm::RunMenu(QMenu* menu, QWidget* under) {
  // The flag keeps tmHideTimer from sliding the bar away from under its menu. It is dropped as
  // soon as the call returns, so a RunPopupMenu hook has to block until the menu closes, as exec
  // does.
  m_menuOpen = true;
  const QPoint at = under->mapToGlobal(QPoint(0, under->height()));
  if (GuiServices().RunPopupMenu)
    GuiServices().RunPopupMenu(menu, at);
  else
    menu->exec(at);
  m_menuOpen = false;
}

// ---- levels and the shared program ----

void TAppShareToolBarForm::SetLevel(int level) {
  m_level = level;
  WindowContext& app = WindowCtx();
  // Without a device there is nothing to send to, but the level is still remembered and shown.
  if (!app.AppShare().DeviceID().isEmpty())
    app.CmdSenders().AppShare().SetLevel(app.AppShare().DeviceID(), level);
  btnLevels->setText(level == 0 ? acLevelClear->text() : acLevelFluent->text());
  // A click toggles the action's own check mark, and the two level actions form no exclusive
  // group. Choosing the current level again would uncheck it, so both marks are set from m_level.
  UpdateActions();
}

void TAppShareToolBarForm::PopupLevels() { RunMenu(ppLevels, btnLevels); }

void TAppShareToolBarForm::ChangeApp() {
  if (m_markMode) return;
  // The bar must neither slide nor take input while the selection dialog runs, and clearing
  // m_mouseOver holds it in view.
  tmHide->Stop();
  m_mouseOver = false;
  setEnabled(false);
  WindowContext& app = WindowCtx();
  TAppShareObject& share = app.AppShare();
  QIcon icon = share.AppIcon;
  int capType = 0;
  QString caption;
  uint32_t processId = 0;
  int imageIndex = 0;
  QWidget* owner = TPalvoFormfn::FindConfMainForm();
  // The dialog runs its own event loop, in which a message such as the loss of the presenter role
  // can delete the bar. After Execute no member may be touched before self has been checked; share
  // and app live outside the bar.
  const QPointer<TAppShareToolBarForm> self(this);
  if (TAppShareSelectAppForm::Execute(owner != nullptr ? owner : this, icon, capType, caption, processId,
                                      imageIndex) &&
      self != nullptr) {
    // The share object is updated before RefreshTitle, which reads the name and icon from it. On
    // cancel nothing is sent and the share keeps its old values.
    app.CmdSenders().AppShare().SetProcessID(share.DeviceID(), static_cast<int>(processId));
    share.ProcessID = processId;
    share.AppName = caption;
    share.AppIcon = icon;
    share.ImageIndex = imageIndex;
    RefreshTitle();
    if (processId != 0) LeaveMarkMode();
  }
  if (self == nullptr) return;
  // Set without waiting for the mouse, so the bar slides away after a second even if the user does
  // not return to it.
  m_mouseOver = true;
  tmHide->Start(kFirstSlideMs);
  setEnabled(true);
  UpdateActions();
}

// ---- remote control ----

TUser* TAppShareToolBarForm::FindUser(int64_t userId) const {
  return WindowCtx().AllUsers().FindUser(userId);
}

// A user who is not in the list is shown by number, so the messages never have an empty name.
QString TAppShareToolBarForm::NameOf(int64_t userId) const {
  const TUser* user = FindUser(userId);
  return user != nullptr ? user->GetDisplayName() : QString::number(userId);
}

// Asked before a grant or refusal is sent, so that no request goes out for a member who has left.
bool TAppShareToolBarForm::InConf(int64_t userId) const {
  const TUser* user = FindUser(userId);
  return user != nullptr && WindowCtx().Conf().HasEntered(user);
}

// Input is replayed only while a member other than me has control; 0 means nobody has. Call this
// after each change of m_controllerId, or the replay would go on for a member who lost control.
void TAppShareToolBarForm::ApplyControlGrant() {
  WindowCtx().AppShare().SetControlGranted(m_controllerId != 0 && m_controllerId != WindowCtx().MyUserID());
  UpdateActions();
}

void TAppShareToolBarForm::OnApplyPermission(TConfApplyPermissionMsg& msg) {
  if (msg.PermissionType != kPermRemoteControl) return;
  const TUser* me = WindowCtx().Me();
  if (me == nullptr || !me->HasControlPermission()) return;
  if (FindUser(msg.UserID) == nullptr) return;
  // A repeated application doesn't list the member twice, but it still renews the caption,
  // restarts the dot and brings the bar in.
  if (!m_applicants.contains(msg.UserID)) m_applicants.append(msg.UserID);
  SetCaption(WideFormat(ResUserApplyRemoteControlFmt.Text(), NameOf(msg.UserID)));
  tmRedPoint->Start();
  btnRemoteControl->setEnabled(true);
  // Cleared before sliding in, so that the bar stays in view until the mouse moves over it and the
  // presenter can notice the application.
  m_mouseOver = false;
  SlideIn();
}

void TAppShareToolBarForm::PopupRemoteControl() {
  // Built anew for each popup, since applicants and controller change in between; clear also
  // deletes the old entries.
  ppRemoteControl->clear();
  const int64_t me = WindowCtx().MyUserID();
  // Each entry named, so that a menu walk finds it.
  auto add = [this](const QString& text, const QString& name, std::function<void()> run) {
    QAction* action = ppRemoteControl->addAction(text);
    action->setObjectName(name);
    connect(action, &QAction::triggered, this, std::move(run));
  };
  bool added = false;
  // Both entries run CancelRemoteControl, which takes back control and refuses the applicants too.
  // With controller 7 and applicants 8 and 9 the menu is: cancel, a separator, accept 8, accept 9.
  // Without a controller the first entry reads refuse all.
  if (m_controllerId != 0 && m_controllerId != me) {
    add(ResCancelRemoteControl.Text(), QStringLiteral("acCancelRemoteControl"),
        [this] { CancelRemoteControl(); });
    added = true;
  } else if (!m_applicants.isEmpty()) {
    add(ResRefuseAllRemoteControlApply.Text(), QStringLiteral("acRefuseAllRemoteControl"),
        [this] { CancelRemoteControl(); });
    added = true;
  }
  if (added) ppRemoteControl->addSeparator();
  for (int64_t applicant : m_applicants) {
    if (applicant == me) continue;
    add(WideFormat(ResAcceptUserRemoteControlFmt.Text(), NameOf(applicant)),
        QStringLiteral("acAcceptUser%1").arg(applicant),
        [this, applicant] { AcceptUserRemoteControl(applicant); });
  }
  if (!ppRemoteControl->actions().isEmpty()) RunMenu(ppRemoteControl, btnRemoteControl);
}

// Takes control back from the controller and refuses each applicant still in the conference. The
// caption names the controller, so it is set before the ID is cleared.
void TAppShareToolBarForm::CancelRemoteControl() {
  TConfCmdSender& conf = WindowCtx().CmdSenders().Conf();
  if (m_controllerId != 0 && InConf(m_controllerId)) {
    conf.GrantPermission(m_controllerId, kPermRemoteControl, kStatusNone);
    SetCaption(WideFormat(ConfStr().RemoteControlCanceledFmt, NameOf(m_controllerId)));
  } else {
    SetCaption(ResAppShareTitle.Text());
  }
  m_controllerId = 0;
  for (int64_t applicant : m_applicants)
    if (InConf(applicant)) conf.GrantPermission(applicant, kPermRemoteControl, kStatusNone);
  // The dot needs no extra step: at its next tick tmRedPointTimer finds the list empty, puts the
  // dot out and stops itself.
  m_applicants.clear();
  btnRemoteControl->setEnabled(false);
  btnRemoteControl->update();
  ApplyControlGrant();
}

// Hands control to one applicant. With controller 7, applicants 8 and 9, and 8 accepted, the
// requests are 7 to status 1, 8 to status 3, 9 to status 1. Taking control back first keeps two
// members from holding it at once.
void TAppShareToolBarForm::AcceptUserRemoteControl(int64_t userId) {
  if (!InConf(userId)) {
    SetCaption(WideFormat(ResUserHadExitConfFmt.Text(), NameOf(userId)));
    return;
  }
  // The list may have changed while the menu was open; a member no longer waiting gets nothing.
  if (!m_applicants.contains(userId)) return;
  TConfCmdSender& conf = WindowCtx().CmdSenders().Conf();
  if (m_controllerId != 0 && InConf(m_controllerId))
    conf.GrantPermission(m_controllerId, kPermRemoteControl, kStatusNone);
  conf.GrantPermission(userId, kPermRemoteControl, kStatusGranted);
  m_controllerId = userId;
  SetCaption(WideFormat(ConfStr().RemoteControlGrantedFmt, NameOf(userId)));
  for (int64_t applicant : m_applicants)
    if (applicant != userId && InConf(applicant))
      conf.GrantPermission(applicant, kPermRemoteControl, kStatusNone);
  m_applicants.clear();
  // Nobody is waiting now, so the button is useful only for cancelling another member's control.
  btnRemoteControl->setEnabled(m_controllerId != WindowCtx().MyUserID());
  btnRemoteControl->update();
  ApplyControlGrant();
  // Annotation and control by another member exclude each other: UpdateActions also disables
  // acDrawMark while such a controller exists.
  LeaveMarkMode();
}

void TAppShareToolBarForm::RemoveApplicant(int64_t userId) { m_applicants.removeAll(userId); }

// With resetCaption the label returns to the plain title once nobody waits or controls. Without it
// the last message stays in the label.
void TAppShareToolBarForm::EnableRemoteButton(bool resetCaption) {
  const bool enabled = !m_applicants.isEmpty() || m_controllerId != 0;
  btnRemoteControl->setEnabled(enabled);
  if (!enabled && resetCaption) SetCaption(ResAppShareTitle.Text());
  btnRemoteControl->update();
}

void TAppShareToolBarForm::OnPermissionGranted(TConfPermissionGrantedMsg& msg) {
  const TUser* me = WindowCtx().Me();
  if (me == nullptr || !me->HasControlPermission()) {
    ForceClose();
    return;
  }
  if (msg.PermissionType != kPermRemoteControl || FindUser(msg.UserID) == nullptr) return;
  if (msg.PermissionStatus == kStatusNone) {
    if (msg.UserID == m_controllerId) {
      m_controllerId = 0;
      SetCaption(WideFormat(ConfStr().RemoteControlCanceledFmt, NameOf(msg.UserID)));
    }
    RemoveApplicant(msg.UserID);
    EnableRemoteButton(true);
  } else if (msg.PermissionStatus == kStatusGranted) {
    // The conference's message decides, whoever caused the grant: the controller is taken over
    // even if AcceptUserRemoteControl was not used here.
    m_controllerId = msg.UserID;
    btnRemoteControl->setEnabled(msg.UserID != WindowCtx().MyUserID());
  }
  ApplyControlGrant();
}

void TAppShareToolBarForm::OnMemberExit(TConfMemberExitMsg& msg) {
  const TConf* conf = WindowCtx().Conf().CurrentConf();
  // Exits from another conference must not end control in this one.
  if (conf == nullptr || msg.ConfID != conf->ConfID) return;
  // The test for 0 keeps a message with user ID 0 from matching the value that means nobody
  // controls.
  if (msg.UserID == m_controllerId && m_controllerId != 0) {
    m_controllerId = 0;
    SetCaption(WideFormat(ConfStr().RemoteControlCanceledFmt, NameOf(msg.UserID)));
  }
  RemoveApplicant(msg.UserID);
  EnableRemoteButton(true);
  ApplyControlGrant();
}

void TAppShareToolBarForm::OnUserBaseInfoChanged(TUIIMUserBaseInfoChangedMsg& msg) {
  const TUser* user = FindUser(msg.UserID);
  // Going offline ends control and any application just as leaving the conference does; other
  // changes of the user's data are ignored.
  if (user == nullptr || user->IMStatus() != usOffline) return;
  if (msg.UserID == m_controllerId && m_controllerId != 0) {
    m_controllerId = 0;
    SetCaption(WideFormat(ConfStr().RemoteControlCanceledFmt, NameOf(msg.UserID)));
  }
  RemoveApplicant(msg.UserID);
  EnableRemoteButton(false);
  ApplyControlGrant();
}

// The dot is on for one tick and off for the next, 500 ms each. When the last applicant is gone
// the timer stops itself and resets the tag, so the next blinking starts with the dot on.
void TAppShareToolBarForm::tmRedPointTimer() {
  m_redPointTag = !m_redPointTag;
  btnRemoteControl->DotShown = m_redPointTag && !m_applicants.isEmpty();
  if (m_applicants.isEmpty()) {
    tmRedPoint->Stop();
    m_redPointTag = false;
  }
  btnRemoteControl->update();
}

// ---- annotation ----

void TAppShareToolBarForm::EnterMarkMode() {
  if (m_markMode) return;
  WindowContext& app = WindowCtx();
  const TConf* conf = app.Conf().CurrentConf();
  if (conf == nullptr) return;
  // The bar must be out of sight before the capture, or it would be part of the frozen picture.
  // Each failure below shows it again and leaves the mode unchanged.
  hide();
  QImage picture;
  if (!TSnapshotForm::CaptureScreen(Monitor(), picture) || picture.isNull()) {
    show();
    return;
  }
  const QString folder = TPalvofn::GetUserCacheFolder();
  QDir().mkpath(folder);
  QString fileName;
  // Takes the first free number: with files 1 and 2 present the picture becomes number 3. An
  // existing picture is thus never overwritten. The folder is joined without a separator, so it
  // must end with one.
  for (int n = 1;; ++n) {
    fileName = QStringLiteral("%1AppShareSnapshot%2.jpg").arg(folder).arg(n);
    if (!QFile::exists(fileName)) break;
  }
  if (!picture.save(fileName, "JPG")) {
    // A failed save can leave a partial file behind, which would not be in m_snapshotFiles and so
    // would not be deleted later.
    QFile::remove(fileName);
    show();
    return;
  }
  m_snapshotFiles << fileName;
  m_frozen = picture;
  // Only requests the whiteboard. The canvas is made in OnDocShareCreated when the answer comes;
  // until then paintEvent shows m_frozen and the drawing actions are disabled.
  app.CmdSenders().WBoard().CreateDocShare(gtConf, fileName, false, kLocalDocShare, conf->ConfID);
  m_markMode = true;
  acDrawMark->setChecked(true);
  tmHide->Stop();
  Layout();
  acDrawMark->setToolTip(ResLeaveMarkMode.Text());
  show();
  UpdateActions();
}

// Undoes EnterMarkMode, with the window hidden while it shrinks back to the bar. There may be no
// canvas yet if the answer to the whiteboard request is still due. The picture's file stays on
// disk until the bar is destroyed.
void TAppShareToolBarForm::LeaveMarkMode() {
  if (!m_markMode) return;
  hide();
  WindowContext& app = WindowCtx();
  if (m_canvas != nullptr) {
    const TConf* conf = app.Conf().CurrentConf();
    app.CmdSenders().WBoard().DestroyWBoard(gtConf, m_canvas->WBoardID(), conf != nullptr ? conf->ConfID : 0);
    delete m_canvas;
    m_canvas = nullptr;
  }
  m_frozen = QImage();
  // Has to be cleared before Layout and show, which both choose the window's shape by it.
  m_markMode = false;
  acDrawMark->setChecked(false);
  Layout();
  acDrawMark->setToolTip(ResEnterMarkMode.Text());
  show();
  tmHide->Start(kFirstSlideMs);
  UpdateActions();
}

void TAppShareToolBarForm::OnDocShareCreated(TWBoardDocShareCreatedMsg& msg) {
  // An answer that arrives after mark mode was left is dropped here, so no canvas appears over the
  // small bar.
  if (msg.DocShareType != kLocalDocShare || !m_markMode) return;
  TFormOpeners* openers = InstalledFormOpeners();
  if (openers == nullptr || !openers->CreateAnnotationCanvas) return;
  delete m_canvas;
  m_canvas = openers->CreateAnnotationCanvas(this, msg.WBoardID, Monitor()->geometry().size());
  if (m_canvas == nullptr) return;
  QWidget* widget = m_canvas->Widget();
  widget->setGeometry(rect());
  m_canvas->SetZoomMode(1);
  m_canvas->SetMargin(0);
  // The configuration is looked up at each query instead of being kept, so the canvas holds no
  // pointer to one that was replaced. The lambda captures nothing of the bar.
  m_canvas->SetDataRecallQuery([]() -> TWBDataRecall* {
    TMyConfig* config = CurrentMyConfig();
    return config != nullptr ? &config->AppShareWBDataRecall() : nullptr;
  });
  // The canvas has no background yet; hidden, it leaves the frozen picture visible until
  // OnPageBackground shows it. Lowering keeps it beneath the two bars.
  widget->hide();
  widget->lower();
  LayoutMarkBar();
  UpdateActions();
}

// Answers only for the bar's own whiteboard and leaves other boards' messages unhandled. The
// background is applied before the canvas is shown, so it doesn't appear empty.
void TAppShareToolBarForm::OnPageBackground(TWBoardPageBackgroundMsg& msg) {
  if (m_canvas == nullptr || msg.WBoardID != m_canvas->WBoardID()) return;
  m_canvas->ApplyPageBackground(msg.FileName);
  m_canvas->Widget()->show();
  pnlToolBar->raise();
  pnlMarkBar->raise();
  msg.Handled = true;
  // The focus goes to the form itself, so that Esc reaches keyPressEvent and leaves mark mode.
  TPalvoFormfn::ShowAndActivate(this);
  setFocus();
}

void TAppShareToolBarForm::SelectTool(TWBCmdTypeEnum tool) {
  if (m_canvas == nullptr) return;
  if (m_canvas->Tool() != tool) {
    // Painting is held back so that a change of tool shows as one repaint.
    setUpdatesEnabled(false);
    m_canvas->SetTool(tool);
    setUpdatesEnabled(true);
  }
  // Runs even if the tool is unchanged: clicking the checked tool has unchecked its action, and
  // UpdateActions checks it again. The visible parts of the mark bar depend on the tool.
  LayoutMarkBar();
  UpdateActions();
}

void TAppShareToolBarForm::SelectColor(const QColor& color) {
  if (m_canvas == nullptr) return;
  m_canvas->SetPenColor(color);
  UpdateActions();
}

void TAppShareToolBarForm::UpdateActions() {
  const TAppShareObject& share = WindowCtx().AppShare();
  const bool otherController = m_controllerId != 0 && m_controllerId != WindowCtx().MyUserID();
  TFormOpeners* openers = InstalledFormOpeners();
  const bool canvasMaker = openers != nullptr && static_cast<bool>(openers->CreateAnnotationCanvas);
  // Annotation needs an installed canvas maker, the whole desktop as the shared source (ProcessID
  // 0) and no other member in control.
  acDrawMark->setEnabled(canvasMaker && share.ProcessID == 0 && !otherController);
  acLevelClear->setChecked(m_level == 0);
  acLevelFluent->setChecked(m_level == 1);
  acChangeApp->setEnabled(!m_markMode);
  const bool canvas = m_canvas != nullptr;
  for (QAction* action : {acNormalPen, acAlphaPen, acLaserPen, acErasePen, acNone, acColorRed, acColorLime,
                          acColorBlue, acColorYellow, acColorMore, acSave})
    action->setEnabled(canvas);
  trbPenWidth->setEnabled(canvas);
  if (!canvas) return;
  const TWBCmdTypeEnum tool = m_canvas->Tool();
  acNormalPen->setChecked(tool == cteNormalPen);
  acAlphaPen->setChecked(tool == cteAlphaPen);
  acLaserPen->setChecked(tool == cteLaserPen);
  acErasePen->setChecked(tool == cteErasePen);
  acNone->setChecked(tool == cteNone);
  // Without the blocker, setValue would send the width back to the canvas. The slider ends at 50,
  // so a canvas width of 60 would come back as 50.
  const QSignalBlocker block(trbPenWidth);
  trbPenWidth->setValue(m_canvas->PenWidth());
  const QColor colour = m_canvas->PenColor();
  // A colour picked with acColorMore that equals none of these leaves all four unchecked.
  acColorRed->setChecked(colour == QColor(Qt::red));
  acColorLime->setChecked(colour == QColor(Qt::green));
  acColorBlue->setChecked(colour == QColor(Qt::blue));
  acColorYellow->setChecked(colour == QColor(Qt::yellow));
}

// Run from the destructor, not on leaving mark mode, so the pictures of all rounds of annotation
// go together. A file already gone is no problem, as remove then just returns false.
void TAppShareToolBarForm::DeleteSnapshotFiles() {
  for (const QString& file : std::as_const(m_snapshotFiles)) QFile::remove(file);
  m_snapshotFiles.clear();
}

// ---- closing ----

void TAppShareToolBarForm::ForceClose() {
  // The flag must be set before close, because CloseQuery reads it to skip the question.
  m_forcedClose = true;
  close();
}

bool TAppShareToolBarForm::CloseQuery() {
  if (m_forcedClose) return true;
  // The bar must not slide away while its question is open. If the user declines, the wait starts
  // again, except in mark mode, where the bar doesn't slide.
  tmHide->Stop();
  if (SkinObject().Confirm(this, ResConfirmStopAppShare.Text())) return true;
  if (!m_markMode) tmHide->Start(kFirstSlideMs);
  return false;
}

// Freeing the form runs the destructor, which ends the share; merely hiding it would leave the
// share running.
void TAppShareToolBarForm::DoClose(TCloseAction& action) { action = caFree; }

void TAppShareToolBarForm::WndMessage(TWindowMessageEvent& message) {
  // Both parameters have to be 100; a kWmClose with just one of them still asks. The flag is set
  // before the base class handles the message.
  if (message.Message() == kWmClose && message.WParam() == kNoConfirmParam &&
      message.LParam() == kNoConfirmParam)
    m_forcedClose = true;
  TBaseForm::WndMessage(message);
}

void TAppShareToolBarForm::OnConfMainFormDestroyed(TUIConfMainFormDestroyedMsg&) { CloseToolBar(); }

}  // namespace quarv
