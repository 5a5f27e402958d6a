/*
 * Runs a strip of whiteboard tabs and the stack of data views behind it, and moves both into and
 * out of full screen. A click on a tab sends a page activation to the whiteboard module and shows
 * the view at once; the bus event for an activation then hides the other views and records the
 * active id. That id therefore trails the tab that is down until the event arrives. Scrolling
 * rests on the index of the first visible tab: LayoutTabs turns it into positions, and
 * UpdatePrevNext reads those positions, so it has to run second. Rights are read afresh from the
 * current user and conference on each use.
 */
#include "quarv/BaseConfDataOpFram.h"

#include <QAction>
#include <QApplication>
#include <QEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>

#include "quarv/AppShareObject.h"
#include "quarv/CmdSenderContext.h"
#include "quarv/CmdSenders.h"
#include "quarv/Conf.h"
#include "quarv/ConfMsgs.h"
#include "quarv/ConfObject.h"
#include "quarv/ConfWelcomeControl.h"
#include "quarv/IconSet.h"
#include "quarv/IconsForm.h"
#include "quarv/ImMsgs.h"
#include "quarv/MovableCtrls.h"
#include "quarv/PalvoConsts.h"
#include "quarv/PalvoUtils.h"
#include "quarv/SkinHooks.h"
#include "quarv/SkinObject.h"
#include "quarv/UIQCmds.h"
#include "quarv/UIQMsgs.h"
#include "quarv/UIType.h"
#include "quarv/User.h"
#include "quarv/WBoardCmdSender.h"
#include "quarv/WBoardMsgs.h"
#include "quarv/WindowContext.h"

namespace quarv {

namespace {

constexpr int kNewButtonSize = 27;
constexpr int kArrowWidth = 8;
constexpr int kArrowHeight = 15;
constexpr int kFullScreenButtonSize = 27;

TMvsPanel* NewDataOpPanel(QWidget* parent, const char* name) {
  auto* panel = new TMvsPanel(parent);
  panel->setObjectName(QLatin1String(name));
  // A plain QWidget subclass does not paint a style sheet background without this attribute; the
  // strip's inner panels switch it off again so that the strip shows through.
  panel->setAttribute(Qt::WA_StyledBackground);
  return panel;
}

QToolButton* NewDataOpButton(QWidget* parent, const char* name, const QString& section, const QSize& size) {
  auto* button = new QToolButton(parent);
  button->setObjectName(QLatin1String(name));
  button->setAutoRaise(true);
  button->setFixedSize(size);
  // Tab focus only: a mouse click on one of these buttons does not take the keyboard focus away
  // from the view in use.
  button->setFocusPolicy(Qt::TabFocus);
  if (!section.isEmpty()) skinseam::Attach(button, section);
  return button;
}

// Gives null when the running context does not offer the command senders, so callers have to test
// the result.
const TAppShareObject* AppShareOf(WindowContext& app) {
  auto* senders = dynamic_cast<CmdSenderContext*>(&app);
  return senders != nullptr ? &senders->AppShare() : nullptr;
}

}  // namespace

TBaseConfDataOpFrame::TBaseConfDataOpFrame(QWidget* owner) : TBaseConfMainFrame(owner) {
  setObjectName(QStringLiteral("BaseConfDataOpFrame"));
  pnlFrameClient->setObjectName(QStringLiteral("pnlFrameClient"));
  pnlFrameClient->setAttribute(Qt::WA_StyledBackground);
  skinseam::Attach(pnlFrameClient, QStringLiteral("CONFDATAOPCLIENT"));
  auto* column = new QVBoxLayout(pnlFrameClient);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);

  pnlTabs = NewDataOpPanel(pnlFrameClient, "pnlTabs");
  skinseam::Attach(pnlTabs, QStringLiteral("CONFDATAOPTABS"));
  pnlTabs->setFixedHeight(kTabsHeight);
  auto* row = new QHBoxLayout(pnlTabs);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(0);
  column->addWidget(pnlTabs);

  // The strip's parts show the strip's colour unless the skin names one.
  pnlLeft = NewDataOpPanel(pnlTabs, "pnlLeft");
  pnlLeft->setAttribute(Qt::WA_StyledBackground, false);
  // The fixed 49 pixels hold the 27 pixel button, the 2 pixel line and 8 pixels of spacing; the
  // stretch between button and line takes the remaining 12.
  pnlLeft->setFixedWidth(kLeftWidth);
  auto* left = new QHBoxLayout(pnlLeft);
  left->setContentsMargins(0, 0, 0, 0);
  left->setSpacing(0);
  btnNew = NewDataOpButton(pnlLeft, "btnNew", QStringLiteral("CONFDATAOPNEWBTN"),
                           QSize(kNewButtonSize, kNewButtonSize));
  btnNew->setIcon(IconsForm().pilDataOpAdd.GetIcon(0));
  btnNew->setIconSize(QSize(IconsForm().pilDataOpAdd.Width(), IconsForm().pilDataOpAdd.Height()));
  pnlLine = new QWidget(pnlLeft);
  pnlLine->setObjectName(QStringLiteral("pnlLine"));
  pnlLine->setAttribute(Qt::WA_StyledBackground);
  pnlLine->setFixedSize(2, 22);
  skinseam::Attach(pnlLine, QStringLiteral("CONFDATAOPLINE"));
  left->addWidget(btnNew);
  left->addStretch(1);
  left->addWidget(pnlLine);
  left->addSpacing(8);
  row->addWidget(pnlLeft);

  // The tabs are placed by hand (LayoutTabs), so the panel has no layout.
  pnlButtons = NewDataOpPanel(pnlTabs, "pnlButtons");
  pnlButtons->setAttribute(Qt::WA_StyledBackground, false);
  // A new strip width changes which tabs fit, so eventFilter lays the tabs out again on each
  // resize of this panel.
  pnlButtons->installEventFilter(this);
  row->addWidget(pnlButtons, 1);

  pnlRight = NewDataOpPanel(pnlTabs, "pnlRight");
  pnlRight->setAttribute(Qt::WA_StyledBackground, false);
  // The fixed width keeps the tab strip's own width the same whether the arrows are shown or
  // hidden. LayoutTabs can therefore toggle them without causing another resize of pnlButtons and
  // a second layout.
  pnlRight->setFixedWidth(kRightWidth);
  auto* right = new QHBoxLayout(pnlRight);
  right->setContentsMargins(6, 0, 0, 0);
  right->setSpacing(4);
  btnPrev = NewDataOpButton(pnlRight, "btnPrev", QStringLiteral("CONFDATAOPTABPREVARROW"),
                            QSize(kArrowWidth, kArrowHeight));
  btnPrev->setIcon(TIconSet::Icon(QStringLiteral("go-previous")));
  btnPrev->setVisible(false);
  btnNext = NewDataOpButton(pnlRight, "btnNext", QStringLiteral("CONFDATAOPTABNEXTARROW"),
                            QSize(kArrowWidth, kArrowHeight));
  btnNext->setIcon(TIconSet::Icon(QStringLiteral("go-next")));
  btnNext->setVisible(false);
  pnlEnterFullScreen = NewDataOpPanel(pnlRight, "pnlEnterFullScreen");
  skinseam::Attach(pnlEnterFullScreen, QStringLiteral("CONFDATAOPTABBG"));
  pnlEnterFullScreen->setFixedSize(kFullScreenButtonSize, kFullScreenButtonSize);
  btnEnterFullScreen = NewDataOpButton(pnlEnterFullScreen, "btnEnterFullScreen",
                                       QStringLiteral("CONFDATAOPENTERFULLSCREENBTN"),
                                       QSize(kFullScreenButtonSize, kFullScreenButtonSize));
  btnEnterFullScreen->setIcon(TIconSet::Icon(QStringLiteral("view-fullscreen")));
  right->addWidget(btnPrev);
  right->addWidget(btnNext);
  right->addStretch(1);
  right->addWidget(pnlEnterFullScreen);
  row->addWidget(pnlRight);

  // The views and the welcome control lie over each other and fill the
  // panel (eventFilter).
  pnlDataViews = NewDataOpPanel(pnlFrameClient, "pnlDataViews");
  pnlDataViews->installEventFilter(this);
  column->addWidget(pnlDataViews, 1);
  m_welcome = new TConfWelcomeControl(pnlDataViews);
  m_welcome->setObjectName(QStringLiteral("DataOpWelcome"));

  pnlExitFullScreen = NewDataOpPanel(pnlFrameClient, "pnlExitFullScreen");
  pnlExitFullScreen->setFixedSize(kExitFullScreenSize, kExitFullScreenSize);
  pnlExitFullScreen->setVisible(false);
  acExitFullScreen = new QAction(pnlFrameClient);
  acExitFullScreen->setObjectName(QStringLiteral("acExitFullScreen"));
  acExitFullScreen->setShortcut(QKeySequence(Qt::Key_Escape));
  // The shortcut works only while the focus is on the client panel or one of its descendants.
  acExitFullScreen->setShortcutContext(Qt::WidgetWithChildrenShortcut);
  // Esc belongs to the conference window unless this frame is full screen.
  acExitFullScreen->setEnabled(false);
  pnlFrameClient->addAction(acExitFullScreen);
  // Keys the full-screen panel's children leave unhandled come here.
  pnlFrameClient->installEventFilter(this);
  btnExitFullScreen =
      NewDataOpButton(pnlExitFullScreen, "btnExitFullScreen", QStringLiteral("CONFDATAOPEXITFULLSCREENBTN"),
                      QSize(kExitFullScreenSize, kExitFullScreenSize));
  btnExitFullScreen->setIcon(TIconSet::Icon(QStringLiteral("view-restore")));
  // Replaces the Tab-only policy from NewDataOpButton, so this button also takes the focus on a
  // click.
  btnExitFullScreen->setFocusPolicy(Qt::StrongFocus);

  // The lambda reaches the virtual NewDataView at click time, so the derived area's version runs
  // although the connection is made in the base constructor.
  connect(btnNew, &QToolButton::clicked, this, [this] { NewDataView(); });
  connect(btnPrev, &QToolButton::clicked, this, [this] {
    m_firstVisibleTab = std::max(0, m_firstVisibleTab - 1);
    LayoutTabs();
    UpdatePrevNext();
  });
  connect(btnNext, &QToolButton::clicked, this, [this] {
    // Stepping past the end does no harm, because LayoutTabs moves the index back as long as the
    // tail still fits. With no tabs the result is -1, which LayoutTabs resets to 0.
    m_firstVisibleTab = std::min(m_tabButtons.Count() - 1, m_firstVisibleTab + 1);
    LayoutTabs();
    UpdatePrevNext();
  });
  connect(btnEnterFullScreen, &QToolButton::clicked, this, [this] { EnterFullScreen(); });
  connect(acExitFullScreen, &QAction::triggered, this, [this] { ExitFullScreen(true); });
  // The button goes through the action, so button and shortcut share one way out of full screen.
  connect(btnExitFullScreen, &QToolButton::clicked, acExitFullScreen, &QAction::trigger);

  // Called from a constructor, this resolves to the version in this class; an override in a
  // derived area does not run from here.
  SubscribeBusMsgs();
  // Nothing in the frame shows the enter button's panel.
  pnlEnterFullScreen->setVisible(false);
  ApplySkinColors();
}

TBaseConfDataOpFrame::~TBaseConfDataOpFrame() {
  WindowContext& app = WindowCtx();
  // The frame is expected to go only once the conference is marked as closing; the check exists in
  // debug builds alone.
  Q_ASSERT(app.Conf().Closing);
  // The bus holds handlers bound to this object, so they have to go before its members do.
  app.Bus().RemoveListener(this);
  if (m_fullScreen) {
    // Brings the client panel back so that it goes with the frame.
    TQuarvVclfn::LeaveFullScreen(pnlFrameClient, m_fullScreenState);
    app.Conf().FullScreenControls.removeAll(QPointer<QWidget>(pnlFrameClient));
  }
}

void TBaseConfDataOpFrame::Translate() {
  acExitFullScreen->setText(QStringLiteral("退出全屏"));
  btnEnterFullScreen->setToolTip(QStringLiteral("全屏"));
  btnPrev->setToolTip(QStringLiteral("上一个"));
  btnNext->setToolTip(QStringLiteral("下一个"));
  // The base translation runs between setting the texts and copying them, so the accessible names
  // below take whatever texts it leaves. The tooltip of btnNew is not set in this method; its name
  // copies what is there already.
  TBaseConfMainFrame::Translate();
  btnExitFullScreen->setToolTip(acExitFullScreen->text());
  btnExitFullScreen->setAccessibleName(acExitFullScreen->text());
  btnEnterFullScreen->setAccessibleName(btnEnterFullScreen->toolTip());
  btnPrev->setAccessibleName(btnPrev->toolTip());
  btnNext->setAccessibleName(btnNext->toolTip());
  btnNew->setAccessibleName(btnNew->toolTip());
}

// ---- rights ----

bool TBaseConfDataOpFrame::AmPresenter() {
  const TUser* me = WindowCtx().Me();
  // Without a current user the answer is no, so the rights checks built on this refuse rather than
  // fail.
  return me != nullptr && me->HasControlPermission();
}

bool TBaseConfDataOpFrame::AmChair() {
  const TUser* me = WindowCtx().Me();
  return me != nullptr && me->IsConfChair();
}

bool TBaseConfDataOpFrame::FreeMode() {
  const TConf* conf = WindowCtx().Conf().CurrentConf();
  // No current conference counts as free mode, which leaves tab switching open to everybody.
  return conf == nullptr || conf->SyncMode == smeNone;
}

bool TBaseConfDataOpFrame::FollowsHost() const { return WindowCtx().Conf().UIProps().GetFollowHost(); }

// ---- views ----

TBaseDataViewFrame* TBaseConfDataOpFrame::AddDataView(const TDataViewFrameCreateStruct& create,
                                                      bool activate) {
  // Tested before BeginUpdate, because from there on each way out has to call EndUpdate; the null
  // view below does so as well.
  if (!create.ViewClass) return nullptr;
  // The new view and its tab appear in one repaint.
  TPalvofn::BeginUpdate(m_fullScreen ? static_cast<QWidget*>(pnlDataViews) : this);
  // The panel is the owner, so the view becomes its child and is freed with it if nothing deletes
  // it earlier. In full screen the panel sits in another top-level window, which is why the update
  // block above picks its target by mode.
  TBaseDataViewFrame* view = create.ViewClass(pnlDataViews, create.WBoardID);
  if (view == nullptr) {
    TPalvofn::EndUpdate();
    return nullptr;
  }
  m_dataViews.Add(view);
  CreateTabButton(create.WBoardID, create.Caption, create.Tag, create.ImageIndex, create.Images);
  UpdateButtonStates();
  // Activating here only presses the tab and scrolls to it. The view itself stays hidden until
  // ActivateTab or a page activation event shows it.
  if (activate) SelectTab(create.WBoardID);
  // CreateTabButton leaves the tab hidden; it is shown only now, when its position and pressed
  // state are settled.
  if (TConfWBoardTabButton* tab = m_tabButtons.FindById(create.WBoardID)) tab->setVisible(true);
  if (m_fullScreen) pnlExitFullScreen->raise();
  TPalvofn::EndUpdate();
  RedrawTop();
  return view;
}

TBaseDataViewFrame* TBaseConfDataOpFrame::FindDataView(const QString& wBoardId) const {
  return m_dataViews.FindByWBoardID(wBoardId);
}

TBaseDataViewFrame* TBaseConfDataOpFrame::GetActiveDataView() const {
  // Goes by the pressed tab, not by m_activeWBoardId. The two differ between a tab click and its
  // activation event, and after a disconnect has cleared the id.
  for (int i = 0; i < m_tabButtons.Count(); ++i) {
    TConfWBoardTabButton* tab = m_tabButtons.GetItem(i);
    if (tab != nullptr && tab->Down()) return FindDataView(tab->Id());
  }
  return nullptr;
}

void TBaseConfDataOpFrame::ClearDataViews() {
  // Deleting a null entry is harmless, so views that are already destroyed need no test. Nothing
  // is sent to the whiteboard module: this empties the local display only.
  for (int i = 0; i < m_dataViews.Count(); ++i) delete m_dataViews.GetItem(i);
  m_dataViews.Clear();
  while (m_tabButtons.Count() > 0) m_tabButtons.Delete(0);
  // A leftover id would make OnPageActived ignore the activation of a new view that carries the
  // same id.
  m_activeWBoardId.clear();
  m_firstVisibleTab = 0;
  LayoutTabs();
}

// Covers the other views rather than hiding them; hiding them is left to OnPageActived.
void TBaseConfDataOpFrame::ShowDataView(TBaseDataViewFrame* view) {
  view->setGeometry(pnlDataViews->rect());
  view->setVisible(true);
  view->raise();
}

void TBaseConfDataOpFrame::ActivePage(const TBaseDataViewFrame& view, bool notify) {
  // Page and animation step are read from the view at the moment of sending, so it reports the
  // position it was left at. A tab click passes notify as true for the presenter and false for a
  // member in free mode.
  WindowCtx().CmdSenders().WBoard().ActivePage(view.WBoardID(), view.GetCurrPageID(), view.GetSubIndex(),
                                               WindowCtx().MyUserID(), notify);
}

void TBaseConfDataOpFrame::FocusActiveView() {
  if (TBaseDataViewFrame* view = FindDataView(m_activeWBoardId)) view->setFocus();
}

void TBaseConfDataOpFrame::RedrawTop() {
  if (QWidget* top = window()) top->update();
}

// ---- tabs ----

TConfWBoardTabButton* TBaseConfDataOpFrame::CreateTabButton(const QString& wBoardId, const QString& caption,
                                                            int tag, int imageIndex,
                                                            const TImageList* images) {
  auto* tab = new TConfWBoardTabButton(pnlButtons, caption, wBoardId);
  // Hidden until AddDataView has laid out and selected the tabs, so it does not flash at a
  // provisional position.
  tab->setVisible(false);
  if (images != nullptr && imageIndex >= 0) {
    tab->setIcon(images->GetIcon(imageIndex));
    tab->setIconSize(QSize(images->Width(), images->Height()));
  }
  tab->move(tab->x(), pnlButtons->height() - tab->height());
  tab->SetNumber(tag);
  tab->SetCloseButtonHint(AppStr().CloseBtnCaption);
  tab->SetCloseButtonMode(AmPresenter() ? 1 : 0);
  connect(tab, &TConfWBoardTabButton::clicked, this, [this, tab] {
    ActivateTab(tab);
    FocusActiveView();
  });
  connect(tab, &TConfWBoardTabButton::CloseButtonClick, this, [this, tab] {
    CloseTab(tab);
    FocusActiveView();
  });
  // The first tab of an empty strip starts the scrolling afresh.
  if (m_tabButtons.Count() == 0) m_firstVisibleTab = 0;
  m_tabButtons.Add(tab);
  if (QWidget* top = window(); top != nullptr && top->isActiveWindow()) setFocus();
  LayoutTabs();
  UpdateTabsEnabled();
  return tab;
}

void TBaseConfDataOpFrame::RemoveTabButton(const QString& wBoardId) {
  const int index = m_tabButtons.IndexOfId(wBoardId);
  if (index >= 0) m_tabButtons.Delete(index);
  LayoutTabs();
}

QString TBaseConfDataOpFrame::NeighbourTabID(const QString& wBoardId) const {
  // Ask before the tab is removed: an id that is no longer in the list gives an empty string, the
  // same answer as for an only tab.
  const int index = m_tabButtons.IndexOfId(wBoardId);
  if (index < 0 || m_tabButtons.Count() < 2) return QString();
  const int neighbour = index + 1 < m_tabButtons.Count() ? index + 1 : index - 1;
  TConfWBoardTabButton* tab = m_tabButtons.GetItem(neighbour);
  return tab != nullptr ? tab->Id() : QString();
}

// Places the tabs from the first visible one at x 0 rightwards and the earlier ones at negative x,
// where the panel clips them. With a 300 pixel strip, four tabs of 100 and first index 3, the tail
// grows from 100 to 300 while the index falls to 1; tab 0 then lies at -100 and the arrows show,
// as 400 exceeds 300.
void TBaseConfDataOpFrame::LayoutTabs() {
  const int count = m_tabButtons.Count();
  if (count == 0) {
    btnPrev->setVisible(false);
    btnNext->setVisible(false);
    m_firstVisibleTab = 0;
    return;
  }
  const int strip = pnlButtons->width();
  int total = 0;
  for (int i = 0; i < count; ++i) total += m_tabButtons.GetItem(i)->width();
  // After a removal, or once the tail leaves room at the right: the first
  // visible tab moves left as far as the tabs from it to the end still fit.
  m_firstVisibleTab = std::min(m_firstVisibleTab, count - 1);
  int tail = 0;
  for (int i = m_firstVisibleTab; i < count; ++i) tail += m_tabButtons.GetItem(i)->width();
  while (m_firstVisibleTab > 0 && tail + m_tabButtons.GetItem(m_firstVisibleTab - 1)->width() <= strip) {
    --m_firstVisibleTab;
    tail += m_tabButtons.GetItem(m_firstVisibleTab)->width();
  }
  const int top = pnlButtons->height() - TConfWBoardTabButton::kHeight;
  int x = 0;
  for (int i = m_firstVisibleTab; i < count; ++i) {
    TConfWBoardTabButton* tab = m_tabButtons.GetItem(i);
    tab->move(x, top);
    x += tab->width();
    if (!tab->Down()) tab->update();
  }
  x = 0;
  for (int i = m_firstVisibleTab - 1; i >= 0; --i) {
    TConfWBoardTabButton* tab = m_tabButtons.GetItem(i);
    x -= tab->width();
    tab->move(x, top);
  }
  // When all tabs fit, the loop above has already brought the first index back to 0, so both
  // arrows disappear.
  const bool arrows = total > strip || m_firstVisibleTab > 0;
  btnPrev->setVisible(arrows);
  btnNext->setVisible(arrows);
}

// Reads the positions LayoutTabs assigned, so call it after that. Previous is enabled while the
// first tab starts left of the strip, next while the last tab ends beyond its right edge.
void TBaseConfDataOpFrame::UpdatePrevNext() {
  const int count = m_tabButtons.Count();
  if (count == 0) return;
  const TConfWBoardTabButton* first = m_tabButtons.GetItem(0);
  const TConfWBoardTabButton* last = m_tabButtons.GetItem(count - 1);
  btnPrev->setEnabled(first->x() < 0);
  btnNext->setEnabled(last->x() + last->width() > pnlButtons->width());
}

// Computes the x a tab would have for the current first index, from widths alone, because
// SelectTab changes the index several times before any tab is moved. With tabs of 100 and first
// index 2, tab 4 gives 200 and tab 0 gives -200. An unknown button gives 0, the same as the first
// visible tab.
int TBaseConfDataOpFrame::TabOffset(const TConfWBoardTabButton* button) const {
  int index = -1;
  for (int i = 0; i < m_tabButtons.Count(); ++i)
    if (m_tabButtons.GetItem(i) == button) index = i;
  if (index < 0) return 0;
  int offset = 0;
  if (index >= m_firstVisibleTab) {
    for (int i = m_firstVisibleTab; i < index; ++i) offset += m_tabButtons.GetItem(i)->width();
  } else {
    for (int i = index; i < m_firstVisibleTab; ++i) offset -= m_tabButtons.GetItem(i)->width();
  }
  return offset;
}

// Presses the one matching tab, releases the others and scrolls the match into view. With a 300
// pixel strip, tabs of 100 and first index 0, selecting tab 4 raises the index to 2, where it ends
// exactly at 300. An unknown id releases all tabs and leaves GetActiveDataView with null.
void TBaseConfDataOpFrame::SelectTab(const QString& wBoardId) {
  TConfWBoardTabButton* selected = nullptr;
  for (int i = 0; i < m_tabButtons.Count(); ++i) {
    TConfWBoardTabButton* tab = m_tabButtons.GetItem(i);
    const bool down = tab->Id() == wBoardId;
    if (down) selected = tab;
    if (tab->Down() != down) {
      tab->SetDown(down);
      tab->update();
    }
  }
  if (selected != nullptr) {
    const int strip = pnlButtons->width();
    while (TabOffset(selected) < 0 && m_firstVisibleTab > 0) --m_firstVisibleTab;
    // A tab wider than the strip stays the first visible one.
    while (TabOffset(selected) + selected->width() > strip && TabOffset(selected) > 0) ++m_firstVisibleTab;
  }
  // This may still lower the first index, but only while the tabs from there to the end fit, so
  // the selected tab stays in sight.
  LayoutTabs();
  UpdatePrevNext();
}

void TBaseConfDataOpFrame::UpdateButtonStates() {
  const bool presenter = AmPresenter();
  for (int i = 0; i < m_tabButtons.Count(); ++i)
    m_tabButtons.GetItem(i)->SetCloseButtonMode(presenter ? 1 : 0);
  btnNew->setEnabled(presenter);
  // Full screen depends on being the chair or on free mode, not on the control permission that
  // governs the close buttons and btnNew.
  const bool screens = AmChair() || FreeMode();
  btnEnterFullScreen->setEnabled(screens);
  btnExitFullScreen->setEnabled(screens);
}

// Tabs follow the switching right alone. It depends on both the sync mode and the control
// permission, so a change of either has to lead here.
void TBaseConfDataOpFrame::UpdateTabsEnabled() {
  const bool enabled = FreeMode() || AmPresenter();
  for (int i = 0; i < m_tabButtons.Count(); ++i) m_tabButtons.GetItem(i)->setEnabled(enabled);
}

void TBaseConfDataOpFrame::ActivateTab(TConfWBoardTabButton* button) {
  if (button == nullptr) return;
  const bool presenter = AmPresenter();
  // Repeats the rule of UpdateTabsEnabled, so the right is also enforced when this is called
  // without a click on an enabled tab.
  if (!presenter && !FreeMode()) return;
  TBaseDataViewFrame* view = FindDataView(button->Id());
  // The active id is not set in this method; OnPageActived sets it when the activation comes in. A
  // click on the tab already active sends nothing.
  if (view == nullptr || button->Id() == m_activeWBoardId) return;
  ActivePage(*view, presenter);
  // A member who picks a page of their own stops following the host.
  if (!presenter) WindowCtx().Conf().UIProps().SetFollowHost(false);
  SelectTab(button->Id());
  ShowDataView(view);
}

void TBaseConfDataOpFrame::CloseTab(TConfWBoardTabButton* button) {
  if (button == nullptr || !AmPresenter()) return;
  const TConf* conf = WindowCtx().Conf().CurrentConf();
  // Outside a conference the id sent is 0. Only the request goes out here; the view and its tab
  // are left untouched.
  WindowCtx().CmdSenders().WBoard().DestroyWBoard(gtConf, button->Id(), conf != nullptr ? conf->ConfID : 0);
}

void TBaseConfDataOpFrame::DataViewRemoved(const QString&) { LayoutTabs(); }

// ---- full screen ----

void TBaseConfDataOpFrame::EnterFullScreen() {
  if (m_fullScreen) return;
  TPalvofn::BeginUpdate(this);
  TQuarvVclfn::EnterFullScreen(pnlFrameClient, m_fullScreenState, TQuarvVclfn::MonitorOf(window()));
  // Entered as a guarded pointer; ExitFullScreen and the destructor take the entry out again.
  WindowCtx().Conf().FullScreenControls.append(QPointer<QWidget>(pnlFrameClient));
  pnlExitFullScreen->setVisible(true);
  // Needed as an explicit call: the resize caused by the move arrives while m_fullScreen is still
  // false, and eventFilter ignores it for the exit button.
  PlaceExitButton();
  pnlEnterFullScreen->setVisible(false);
  m_fullScreen = true;
  acExitFullScreen->setEnabled(true);
  TPalvofn::EndUpdate();
  // The panel is now a window of its own and needs activation and focus, otherwise Esc would not
  // reach it.
  pnlFrameClient->activateWindow();
  pnlFrameClient->setFocus();
  AfterEnterFullScreen();
}

void TBaseConfDataOpFrame::ExitFullScreen(bool flag) {
  if (!m_fullScreen) return;
  // The welcome control stays out of sight while the panel moves back, and both the normal and the
  // failing path show it again.
  m_welcome->setVisible(false);
  try {
    TQuarvVclfn::LeaveFullScreen(pnlFrameClient, m_fullScreenState);
    WindowCtx().Conf().FullScreenControls.removeAll(QPointer<QWidget>(pnlFrameClient));
    pnlExitFullScreen->setVisible(false);
    pnlEnterFullScreen->setVisible(false);
  } catch (...) {
    // If leaving fails, the state is reset and the hook still runs before the exception goes on.
    // Otherwise the frame would go on counting as full screen.
    m_fullScreen = false;
    acExitFullScreen->setEnabled(false);
    m_welcome->setVisible(true);
    AfterExitFullScreen(flag);
    throw;
  }
  m_fullScreen = false;
  acExitFullScreen->setEnabled(false);
  m_welcome->setVisible(true);
  // Puts the welcome control beneath the views again, so it is seen only where no view covers it.
  m_welcome->lower();
  AfterExitFullScreen(flag);
}

void TBaseConfDataOpFrame::PlaceExitButton() {
  // Top right corner with a margin of one pixel: on a panel 1920 wide, the 36 pixel button starts
  // at x 1883.
  pnlExitFullScreen->move(pnlFrameClient->width() - pnlExitFullScreen->width() - 1, 1);
  pnlExitFullScreen->raise();
}

void TBaseConfDataOpFrame::ApplySkinColors() {
  QString text;
  if (!SkinObject().ReadIniString(QStringLiteral("ConfDataOpFrame"), QStringLiteral("Tab.BgColor"), text))
    return;
  const QColor colour(text);
  if (!colour.isValid()) return;
  for (QWidget* panel :
       {static_cast<QWidget*>(pnlLeft), static_cast<QWidget*>(pnlButtons), static_cast<QWidget*>(pnlRight)}) {
    QPalette palette = panel->palette();
    palette.setColor(QPalette::Window, colour);
    panel->setPalette(palette);
    // Styled backgrounds are off for these three panels, so the palette colour appears only with
    // automatic filling.
    panel->setAutoFillBackground(true);
  }
}

bool TBaseConfDataOpFrame::eventFilter(QObject* watched, QEvent* event) {
  // Resizes are only observed here and still go on to the base filter; Esc in full screen is the
  // one event consumed.
  if (event->type() == QEvent::Resize) {
    if (watched == pnlButtons) {
      LayoutTabs();
      UpdatePrevNext();
    } else if (watched == pnlDataViews) {
      // The views follow the panel themselves.
      m_welcome->setGeometry(pnlDataViews->rect());
    }
  }
  if (watched == pnlFrameClient && m_fullScreen) {
    if (event->type() == QEvent::Resize) PlaceExitButton();
    if (event->type() == QEvent::KeyPress) {
      auto* key = static_cast<QKeyEvent*>(event);
      // Esc with a modifier held is left to others.
      if (key->key() == Qt::Key_Escape && key->modifiers() == Qt::NoModifier) {
        acExitFullScreen->trigger();
        return true;
      }
    }
  }
  return TBaseConfMainFrame::eventFilter(watched, event);
}

// ---- bus ----

void TBaseConfDataOpFrame::SubscribeBusMsgs() {
  TQMsgMonitor& bus = WindowCtx().Bus();
  bus.AddListener<TUISkinChangedMsg>(this, &TBaseConfDataOpFrame::OnSkinChanged);
  bus.AddListener<TUIConfLayoutChangedMsg>(this, &TBaseConfDataOpFrame::OnLayoutChanged);
  bus.AddListener<TWBoardPageActivedMsg>(this, &TBaseConfDataOpFrame::OnPageActived);
  bus.AddListener<TWBoardDestroyedMsg>(this, &TBaseConfDataOpFrame::OnWBoardDestroyed);
  bus.AddListener<TConfPermissionGrantedMsg>(this, &TBaseConfDataOpFrame::OnPermissionGranted);
  bus.AddListener<TUIConfBaseInfoSyncModeReportMsg>(this, &TBaseConfDataOpFrame::OnSyncModeReport);
  bus.AddListener<TImServerDisconnectedMsg>(this, &TBaseConfDataOpFrame::OnImServerDisconnected);
  bus.AddListener<TUIConfActiveCurrWBoardPageCmd>(this, &TBaseConfDataOpFrame::OnActiveCurrWBoardPage);
}

void TBaseConfDataOpFrame::OnSkinChanged(TUISkinChangedMsg&) { ApplySkinColors(); }

void TBaseConfDataOpFrame::OnLayoutChanged(TUIConfLayoutChangedMsg&) { UpdateButtonStates(); }

void TBaseConfDataOpFrame::OnPageActived(TWBoardPageActivedMsg& msg) {
  WindowContext& app = WindowCtx();
  if (const TAppShareObject* share = AppShareOf(app); share != nullptr) {
    const QString local = share->LocalDocShareWBoardID();
    // Activations of the document this client itself is sharing are not handled by this frame. The
    // test for empty keeps a blank local id from matching a message with a blank id.
    if (!local.isEmpty() && msg.WBoardID == local) return;
  }
  const bool fromMe = msg.FromUserID == app.MyUserID();
  TBaseDataViewFrame* view = FindDataView(msg.WBoardID);
  // The host's position is recorded before the follow test below, so it stays current for a member
  // who has stopped following. Requiring a view here keeps an area from recording boards it does
  // not hold.
  if (!fromMe && !AmPresenter() && view != nullptr) {
    TConfHostInfo& host = app.Conf().HostInfo();
    if (IsDocumentArea()) {
      host.DocWBoardID = msg.WBoardID;
      host.DocPageID = msg.PageID;
      host.DocSubIndex = msg.SubIndex;
    } else {
      host.WBoardID = msg.WBoardID;
      host.WBoardPageID = msg.PageID;
      host.WBoardSubIndex = msg.SubIndex;
    }
  }
  // The user's own activations pass in any case, even after ActivateTab has switched following
  // off. With at most one view there is no page of one's own to stay on, so the event passes too.
  if (!(fromMe || FollowsHost() || DataViewCount() <= 1)) return;
  // A page change inside the view already active ends here, with the host's position already
  // recorded above.
  if (view == nullptr || msg.WBoardID == m_activeWBoardId) return;
  view->BeforeShowPage();
  SelectTab(msg.WBoardID);
  view->setGeometry(pnlDataViews->rect());
  for (int i = 0; i < m_dataViews.Count(); ++i)
    if (TBaseDataViewFrame* other = m_dataViews.GetItem(i); other != nullptr && other != view)
      other->setVisible(false);
  view->setVisible(true);
  view->raise();
  // Set only once the view is on screen, and before the message below, so its receivers read the
  // new id through ActiveWBoardID.
  m_activeWBoardId = msg.WBoardID;
  if (QWidget* top = window(); top != nullptr && top->isActiveWindow()) view->setFocus();
  if (m_fullScreen) pnlExitFullScreen->raise();
  TUIConfObjectPropsChangedMsg changed;
  app.Bus().Send(changed);
}

void TBaseConfDataOpFrame::OnWBoardDestroyed(TWBoardDestroyedMsg& msg) {
  TBaseDataViewFrame* view = FindDataView(msg.WBoardID);
  // The event reaches every listening area; one that does not hold this whiteboard ignores it.
  if (view == nullptr) return;
  const QString neighbour = NeighbourTabID(msg.WBoardID);
  if (!neighbour.isEmpty()) {
    if (TBaseDataViewFrame* next = FindDataView(neighbour)) {
      ActivePage(*next, AmPresenter());
      SelectTab(neighbour);
      ShowDataView(next);
    }
  }
  RemoveTabButton(msg.WBoardID);
  // Tab and list entry go before the view does, so no lookup can find it while it is being
  // destroyed. The hook below gets only the id, as the view no longer exists.
  m_dataViews.Remove(view);
  delete view;
  DataViewRemoved(msg.WBoardID);
  RedrawTop();
}

void TBaseConfDataOpFrame::OnPermissionGranted(TConfPermissionGrantedMsg& msg) {
  WindowContext& app = WindowCtx();
  // The message alone is not taken as proof: the hook runs only if the current user's own record
  // also shows the control permission. The refresh below runs for anybody's change, since it reads
  // the present state.
  if (msg.UserID == app.MyUserID() && msg.PermissionType == 1 && AmPresenter()) PresenterChanged();
  UpdateButtonStates();
  UpdateTabsEnabled();
}

void TBaseConfDataOpFrame::OnSyncModeReport(TUIConfBaseInfoSyncModeReportMsg& msg) {
  // The mode is taken from the message here, while UpdateTabsEnabled reads it from the current
  // conference. The conference therefore has to hold the new mode before this message is sent, or
  // the tabs keep the old rule.
  if (msg.SyncMode != static_cast<int>(smeNone) && AmPresenter()) PresenterChanged();
  UpdateButtonStates();
  UpdateTabsEnabled();
}

// With the id cleared, an activation of the page still on screen is no longer dropped as a repeat,
// so the view can be activated again after a reconnect. Tabs and views stay as they are.
void TBaseConfDataOpFrame::OnImServerDisconnected(TImServerDisconnectedMsg&) { m_activeWBoardId.clear(); }

void TBaseConfDataOpFrame::OnActiveCurrWBoardPage(TUIConfActiveCurrWBoardPageCmd&) {
  if (!AmPresenter()) return;
  // Uses the pressed tab, so it also works while the active id is empty; with no tab pressed
  // nothing is sent.
  if (TBaseDataViewFrame* view = GetActiveDataView()) ActivePage(*view, true);
}

}  // namespace quarv
