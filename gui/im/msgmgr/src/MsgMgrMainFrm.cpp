/*
 * Builds the message manager window: a row of four tab buttons above a stacked area that shows one
 * page at a time. The constructor, the tab actions, the arrow keys and Ctrl+Tab all end in
 * SelectTab, which makes the page if it is not there yet, raises it, stores m_currentTab and then
 * has UpdateTabStates bring checks and pictures in line. The first three tabs share one chat frame
 * and only switch its tree; the last has a system message frame of its own. Execute looks for an
 * open window before it makes one, so repeated openings share it.
 */
#include "quarv/MsgMgrMainFrm.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QStackedLayout>
#include <QToolButton>
#include <QVBoxLayout>

#include "quarv/AllSysMsgMgrFram.h"
#include "quarv/ChatMsgMgrFram.h"
#include "quarv/FormClassRegistry.h"
#include "quarv/IconsForm.h"
#include "quarv/PalvoFormfn.h"
#include "quarv/QuarvVclfn.h"
#include "quarv/SkinHooks.h"

namespace quarv {

namespace msgmgrform {

// The pictures of the tabs in the main window's tab image lists.
constexpr int kTabPictures[TMsgMgrMainForm::kTabCount] = {0, 1, 2, 5};

}  // namespace msgmgrform

TMsgMgrMainForm::TMsgMgrMainForm(QWidget* owner) : TBaseForm(owner) {
  setObjectName(QStringLiteral("MsgMgrMainForm"));
  SetBorderStyle(bsSizeable);
  setMinimumSize(kMinWidth, kMinHeight);
  resize(kWidth, kHeight);

  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  pnlTop = new QWidget(this);
  pnlTop->setObjectName(QStringLiteral("pnlTop"));
  pnlTop->setFixedHeight(kTabBarHeight);
  pnlTop->setAttribute(Qt::WA_StyledBackground);
  skinseam::Attach(pnlTop, QStringLiteral("IMTABPAGEPANEL"));
  auto* buttons = new QHBoxLayout(pnlTop);
  buttons->setContentsMargins(0, 0, 0, 0);
  buttons->setSpacing(0);
  const char* const names[kTabCount] = {"btnMyContacts", "btnPubGroup", "btnCrowdDisscussion",
                                        "btnAllSysMsgMgr"};
  const char* const actions[kTabCount] = {"acMyContacts", "acMyPubGroups", "acMyCrowdDiscussions",
                                          "acSystemMsgs"};
  // Addresses of the member pointers, so that the loop can fill them by tab index. These arrays,
  // TabButton, TabAction and kTabPictures must all keep the same tab order.
  QToolButton** tabButtons[kTabCount] = {&btnMyContacts, &btnPubGroup, &btnCrowdDisscussion,
                                         &btnAllSysMsgMgr};
  QAction** tabActions[kTabCount] = {&acMyContacts, &acMyPubGroups, &acMyCrowdDiscussions, &acSystemMsgs};
  for (int tab = 0; tab < kTabCount; ++tab) {
    auto* action = new QAction(this);
    action->setObjectName(QLatin1String(actions[tab]));
    // Qt toggles a checkable action before it emits triggered, so a click on the current tab
    // unchecks it first; SelectTab still runs then and sets the check again.
    action->setCheckable(true);
    connect(action, &QAction::triggered, this, [this, tab] { SelectTab(tab); });
    *tabActions[tab] = action;
    auto* button = new QToolButton(pnlTop);
    button->setObjectName(QLatin1String(names[tab]));
    button->setDefaultAction(action);
    button->setAutoRaise(true);
    button->setFocusPolicy(Qt::StrongFocus);
    button->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    button->setIconSize(QSize(kTabPictureSize, kTabPictureSize));
    button->setMinimumWidth(kTabButtonWidth);
    button->setFixedHeight(kTabBarHeight);
    // Lets eventFilter see the arrow keys before the button does.
    button->installEventFilter(this);
    skinseam::Attach(button, QStringLiteral("IMTABPAGEBTN"));
    buttons->addWidget(button);
    *tabButtons[tab] = button;
  }
  buttons->addStretch(1);
  layout->addWidget(pnlTop);
  pnlFrames = new QWidget(this);
  pnlFrames->setObjectName(QStringLiteral("pnlFrames"));
  skinseam::Attach(pnlFrames, QStringLiteral("PANEL"));
  // SelectTab casts the layout of pnlFrames to QStackedLayout without a check, so the type must
  // stay this one.
  auto* frames = new QStackedLayout(pnlFrames);
  frames->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(pnlFrames, 1);

  TQuarvVclfn::SetDoubleBuffered(this);
  // Comes last because it needs the actions, the buttons and the stacked layout. It makes the chat
  // frame at once; the system message frame waits for its first selection.
  SelectTab(kContactsTab);
}

TMsgMgrMainForm::~TMsgMgrMainForm() = default;

// The monitor only places a new window; one that is already open is not centred again. The form is
// freed when it closes, so callers should not keep the pointer beyond that.
TMsgMgrMainForm* TMsgMgrMainForm::Execute(QScreen* monitor) {
  auto* form = TQuarvVclfn::FindForm<TMsgMgrMainForm>();
  if (form == nullptr) {
    form = CreateForm<TMsgMgrMainForm>(nullptr);
    TPalvoFormfn::CenterForm(form, monitor);
  }
  TPalvoFormfn::ShowAndActivate(form);
  return form;
}

void TMsgMgrMainForm::Translate() {
  setWindowTitle(QStringLiteral("消息管理器"));
  acMyContacts->setText(QStringLiteral("联系人"));
  acMyPubGroups->setText(QStringLiteral("组织架构"));
  acMyCrowdDiscussions->setText(QStringLiteral("群组"));
  acSystemMsgs->setText(QStringLiteral("系统消息"));
  TBaseForm::Translate();
  // Runs after the base call, so that the accessible names take the texts the actions hold by
  // then.
  for (int tab = 0; tab < kTabCount; ++tab) TabButton(tab)->setAccessibleName(TabAction(tab)->text());
}

// Gives null for an index outside 0 to kTabCount - 1; the callers here pass loop or wrapped
// indexes and use the result unchecked.
QToolButton* TMsgMgrMainForm::TabButton(int tab) const {
  QToolButton* const buttons[kTabCount] = {btnMyContacts, btnPubGroup, btnCrowdDisscussion, btnAllSysMsgMgr};
  return tab >= 0 && tab < kTabCount ? buttons[tab] : nullptr;
}

QAction* TMsgMgrMainForm::TabAction(int tab) const {
  QAction* const actions[kTabCount] = {acMyContacts, acMyPubGroups, acMyCrowdDiscussions, acSystemMsgs};
  return tab >= 0 && tab < kTabCount ? actions[tab] : nullptr;
}

// Ignores an index out of range. A page is made on its first use and then kept, so coming back to
// a tab finds the same frame.
void TMsgMgrMainForm::SelectTab(int tab) {
  if (tab < 0 || tab >= kTabCount) return;
  auto* frames = static_cast<QStackedLayout*>(pnlFrames->layout());
  if (tab == kSysMsgTab) {
    if (m_sysMsgFrame == nullptr) {
      m_sysMsgFrame = CreateFrame<TAllSysMsgMgrFrame>(pnlFrames);
      frames->addWidget(m_sysMsgFrame);
    }
    frames->setCurrentWidget(m_sysMsgFrame);
  } else {
    if (m_chatFrame == nullptr) {
      m_chatFrame = CreateFrame<TChatMsgMgrFrame>(pnlFrames);
      frames->addWidget(m_chatFrame);
    }
    // The tab number doubles as the tree index of the chat frame, so tabs 0 to 2 and its trees
    // must stay in the same order.
    m_chatFrame->SelectTree(tab);
    frames->setCurrentWidget(m_chatFrame);
  }
  // Set before UpdateTabStates, which reads it to tell the current tab from the others.
  m_currentTab = tab;
  UpdateTabStates();
}

// setChecked emits toggled but not triggered, so this does not lead back into SelectTab.
void TMsgMgrMainForm::UpdateTabStates() {
  for (int tab = 0; tab < kTabCount; ++tab) {
    const bool current = tab == m_currentTab;
    TabAction(tab)->setChecked(current);
    const TImageList& pictures = current ? IconsForm().pilIMFrameTabsDown : IconsForm().pilIMFrameTabsUp;
    TabAction(tab)->setIcon(pictures.GetIcon(msgmgrform::kTabPictures[tab]));
  }
}

void TMsgMgrMainForm::DoClose(TCloseAction& action) {
  // Closing frees the window instead of hiding it, so the next Execute builds a new one.
  action = caFree;
  TBaseForm::DoClose(action);
}

void TMsgMgrMainForm::keyPressEvent(QKeyEvent* event) {
  const bool next = event->key() == Qt::Key_Tab && event->modifiers() == Qt::ControlModifier;
  // Qt reports Shift+Tab as Key_Backtab with Shift still among the modifiers, so only Ctrl is
  // tested here, while the forward case wants Ctrl alone.
  const bool previous = event->key() == Qt::Key_Backtab && event->modifiers().testFlag(Qt::ControlModifier);
  if (next || previous) {
    // Going back adds kTabCount - 1 to avoid a negative remainder: from tab 0, (0 + 3) % 4 is 3;
    // forward from 3, (3 + 1) % 4 is 0.
    SelectTab((m_currentTab + (next ? 1 : kTabCount - 1)) % kTabCount);
    return;
  }
  TBaseForm::keyPressEvent(event);
}

bool TMsgMgrMainForm::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::KeyPress) {
    auto* key = static_cast<QKeyEvent*>(event);
    int step = 0;
    if (key->key() == Qt::Key_Right || key->key() == Qt::Key_Down) step = 1;
    if (key->key() == Qt::Key_Left || key->key() == Qt::Key_Up) step = -1;
    // Other keys leave step at 0 and skip the search. The target wraps at both ends: Left on tab 0
    // gives (0 - 1 + 4) % 4 = 3.
    for (int tab = 0; step != 0 && tab < kTabCount; ++tab) {
      if (watched != TabButton(tab)) continue;
      // Along the tab buttons, each one chosen as it takes the focus.
      const int to = (tab + step + kTabCount) % kTabCount;
      SelectTab(to);
      TabButton(to)->setFocus(Qt::TabFocusReason);
      // Stops the key here, as the button would otherwise handle the arrow with a focus move of
      // its own.
      return true;
    }
  }
  return TBaseForm::eventFilter(watched, event);
}

// Unlike Execute, this factory makes a new form on each call and neither looks for an open one nor
// centres or shows it.
QUARV_REGISTER_FORM_CLASS(TMsgMgrMainForm,
                          [](QWidget* owner) -> QWidget* { return CreateForm<TMsgMgrMainForm>(owner); });

}  // namespace quarv
