/*
 * Shows my friend groups, public groups, crowds, discussions and conferences in one filterable
 * tree and acts on the row the user picks. The constructor builds the tree and the actions,
 * connects them, joins the message bus and fills the tree last; the destructor leaves the bus.
 * Filter text and navigation keys are passed on to the tree, while its double clicks and
 * activations come back to OpenNode. The menu actions read the tree's clicked node, so that has to
 * be set before they run. Bus messages about public groups remove nodes, which are found by ID in
 * the tree itself.
 */
#include "quarv/IMMainSearchFrame.h"

#include <QApplication>
#include <QKeyEvent>
#include <QPointer>
#include <QVBoxLayout>
#include <functional>

#include "quarv/Conf.h"
#include "quarv/Crowd.h"
#include "quarv/Discussion.h"
#include "quarv/FormOpeners.h"
#include "quarv/FriendGroup.h"
#include "quarv/GroupMsgs.h"
#include "quarv/IMPubGroupTreeView.h"
#include "quarv/IMSearchTreeView.h"
#include "quarv/MsgReminder.h"
#include "quarv/MsgReminderMgr.h"
#include "quarv/NamedActions.h"
#include "quarv/PalvoConsts.h"
#include "quarv/PalvoFormfn.h"
#include "quarv/PalvoUtils.h"
#include "quarv/PubGroup.h"
#include "quarv/QMsgMonitor.h"
#include "quarv/TextNode.h"
#include "quarv/UIQMsgs.h"
#include "quarv/User.h"
#include "quarv/UserInfo.h"
#include "quarv/UserRowActions.h"

namespace quarv {

namespace {

constexpr int kSearchRegisteredUser = 1;
constexpr int kSearchPhoneFriend = 3;

// Pops the object's first pending reminder; false when it has none.
bool PopFirstSearchReminder(TDrawObject* object) {
  // The cast goes from one base to another, so an object that is not a TRttiObject, or a null one,
  // gives null and counts as having no reminder.
  auto* source = dynamic_cast<TRttiObject*>(object);
  TMsgReminder* reminder = source ? MsgReminderMgr().FirstReminderOf(source) : nullptr;
  if (reminder == nullptr) return false;
  MsgReminderMgr().PopReminder(reminder->Object(), reminder->Kind(), true);
  return true;
}

}  // namespace

TIMMainSearchFrame::TIMMainSearchFrame(QWidget* owner)
    : TBaseIMMainFrame(owner), m_tree(new TIMSearchTreeView(pnlFrameClient, true)) {
  auto* layout = new QVBoxLayout(pnlFrameClient);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(m_tree);

  acViewInfo = NewNamedAction(this, "acViewInfo");
  acLocate = NewNamedAction(this, "acLocate");
  acConfViewInfo = NewNamedAction(this, "acConfViewInfo");
  ppSearch = NewNamedMenu(this, "ppSearch");
  ppSearch->addActions({acConfViewInfo, acViewInfo, acLocate});
  // The user rows' buttons act on the user whose button was pressed.
  m_userActions = new TUserRowActions(this);
  connect(m_userActions->ppUserButtons, &QMenu::aboutToShow, this,
          [this] { m_userActions->Update(TRowActionEnv::Current()); });
  connect(ppSearch, &QMenu::aboutToShow, this, &TIMMainSearchFrame::alSearchUpdate);
  connect(acViewInfo, &QAction::triggered, this, &TIMMainSearchFrame::ViewInfo);
  connect(acConfViewInfo, &QAction::triggered, this, &TIMMainSearchFrame::ViewInfo);
  connect(acLocate, &QAction::triggered, this, &TIMMainSearchFrame::Locate);

  // A menu left null means that no popup is run; the tree tests it after this call.
  m_tree->OnQueryPopupMenu.Set(this, [this](int x, int y, QMenu*& menu) { menu = QueryPopupMenu(x, y); });
  connect(m_tree, &TIMSearchTreeView::DblClick, this, [this] {
    // After the press's own handling, from the frame's queue.
    QMetaObject::invokeMethod(
        this, [this] { OpenNode(m_tree->ClickedNode()); }, Qt::QueuedConnection);
  });
  connect(m_tree, &TIMSearchTreeView::NodeActivated, this, &TIMMainSearchFrame::OpenNode);
  connect(m_tree, &TIMSearchTreeView::DestObjectButtonClick, this,
          &TIMMainSearchFrame::DestObjectButtonClick);

  TQMsgMonitor& bus = WindowCtx().Bus();
  bus.AddListener(this, &TIMMainSearchFrame::OnGroupListReportEnd);
  bus.AddListener(this, &TIMMainSearchFrame::OnGroupUserDeleted);
  bus.AddListener(this, &TIMMainSearchFrame::OnGroupDestroyed);
  bus.AddListener(this, &TIMMainSearchFrame::OnUserBaseInfoChanged);
  Fill();
}

TIMMainSearchFrame::~TIMMainSearchFrame() { WindowCtx().Bus().RemoveListener(this); }

void TIMMainSearchFrame::Fill() {
  WindowContext& app = WindowCtx();
  m_tree->AddFriendGroups(app.MyFriendGroups(), kAccountTypes);
  m_tree->AddPubGroups(nullptr, app.MyPubGroups(), true, kAccountTypes);
  // The order of these three calls matters: Translate renames the headings by position, so it must
  // stay the order of the titles there.
  m_tree->AddCrowds(app.MyCrowds(), ResCrowdTitle.Text());
  m_tree->AddDiscussions(app.MyDiscussions(), ResDiscussionTitle.Text());
  m_tree->AddConfs(app.MyConfs(), ResConfTitle.Text());
  // The Add calls leave the nodes unfiltered. This run sets their Hidden flags and lays the tree
  // out, which also hides a heading with nothing under it.
  m_tree->ApplyFilter();
}

void TIMMainSearchFrame::Translate() {
  acViewInfo->setText(QStringLiteral("查看资料"));
  acLocate->setText(QStringLiteral("在主面板中查看"));
  acConfViewInfo->setText(QStringLiteral("查看会议信息"));
  m_userActions->Translate();
  TBaseIMMainFrame::Translate();
  // The headings follow the language.
  int heading = 0;
  const QString titles[] = {ResCrowdTitle.Text(), ResDiscussionTitle.Text(), ResConfTitle.Text()};
  // Group roots are not TTextNode and are passed over: with three groups in front, the first title
  // still goes to the fourth root. The limit of 3 keeps the index inside titles.
  for (TDrawNode* root : m_tree->Roots().Items()) {
    if (auto* text = dynamic_cast<TTextNode*>(root); text != nullptr && heading < 3)
      text->SetText(titles[heading++]);
  }
  m_tree->setAccessibleName(ResTreeName.Text());
  m_tree->viewport()->update();
}

void TIMMainSearchFrame::SetFilterText(const QString& text) {
  TBaseIMMainFrame::SetFilterText(text);
  m_tree->SetFilterText(text);
}

void TIMMainSearchFrame::RefreshList() { m_tree->viewport()->update(); }

// Returns true when the key was used up: the four navigation keys go to the tree, and Enter opens
// a row if there is one to open.
bool TIMMainSearchFrame::SearchKeyPress(QKeyEvent* event) {
  switch (event->key()) {
    case Qt::Key_Up:
    case Qt::Key_Down:
    case Qt::Key_PageUp:
    case Qt::Key_PageDown: {
      // The tree moves its focused node as if it had the focus.
      QKeyEvent copy(event->type(), event->key(), event->modifiers(), event->text());
      QCoreApplication::sendEvent(m_tree, &copy);
      return true;
    }
    case Qt::Key_Return:
    case Qt::Key_Enter: {
      TDrawNode* node = m_tree->FocusedNode();
      // A focused node that the filter has hidden has height 0, so Enter falls back to the first
      // visible result instead of opening a row the user cannot see.
      if (node == nullptr || m_tree->GetNodeSize(node).height() <= 0) node = m_tree->FirstResultNode();
      if (node == nullptr) return false;
      // Selecting also makes this the clicked node, which is what the menu actions read.
      m_tree->SelectNode(node);
      OpenNode(node);
      return true;
    }
    default:
      return false;
  }
}

// ---- opening ----

void TIMMainSearchFrame::OpenNode(TDrawNode* node) {
  // A double click on empty space gives a null node, and a heading has no data; neither opens
  // anything.
  if (node == nullptr || node->Data == nullptr) return;
  TDrawObject* data = node->Data;
  WindowContext& app = WindowCtx();
  if (auto* user = dynamic_cast<TUser*>(data)) {
    // My own row shows my user information instead of a chat, and does nothing when no opener is
    // installed for it.
    if (user->IsMe()) {
      if (TFormOpeners* openers = InstalledFormOpeners(); openers && openers->ShowUserInfo)
        openers->ShowUserInfo(user);
      return;
    }
    // A pending reminder is popped in place of a plain open, so the chat is opened here just when
    // there was none. Groups, crowds and discussions follow the same rule below.
    if (!PopFirstSearchReminder(user)) TPalvoFormfn::OpenPrivateChat(user);
  } else if (auto* group = dynamic_cast<TPubGroup*>(data)) {
    if (app.Me() == nullptr || !group->ContainsUser(app.Me(), true)) return;
    if (!PopFirstSearchReminder(group)) TPalvoFormfn::OpenPrivateChat(group);
  } else if (dynamic_cast<TCrowd*>(data) != nullptr || dynamic_cast<TDiscussion*>(data) != nullptr) {
    if (!PopFirstSearchReminder(data)) TPalvoFormfn::OpenPrivateChat(data);
  } else if (auto* conf = dynamic_cast<TConf*>(data)) {
    TPalvoFormfn::EnterConf(this, true, conf->ConfID);
  }
}

// ---- menus and actions ----

QMenu* TIMMainSearchFrame::QueryPopupMenu(int x, int y) {
  TDrawNode* node = m_tree->NodeAtPos(x, y);
  const TDrawObject* data = node ? node->Data : nullptr;
  const bool object = dynamic_cast<const TUser*>(data) || dynamic_cast<const TCrowd*>(data) ||
                      dynamic_cast<const TDiscussion*>(data) || dynamic_cast<const TConf*>(data);
  // Friend groups, public groups and headings get no menu; null data fails the four casts as well.
  if (!object) return nullptr;
  alSearchUpdate();
  return ppSearch;
}

// Fits the actions to the clicked node: a user or crowd offers acViewInfo, a conference
// acConfViewInfo, and a discussion just acLocate. It runs from QueryPopupMenu and again when the
// menu is about to show, so it must give the same result when repeated.
void TIMMainSearchFrame::alSearchUpdate() {
  TDrawNode* node = m_tree->ClickedNode();
  const TDrawObject* data = node ? node->Data : nullptr;
  acViewInfo->setVisible(dynamic_cast<const TUser*>(data) != nullptr ||
                         dynamic_cast<const TCrowd*>(data) != nullptr);
  acConfViewInfo->setVisible(dynamic_cast<const TConf*>(data) != nullptr);
  acLocate->setEnabled(true);
}

void TIMMainSearchFrame::ViewInfo() {
  TDrawNode* node = m_tree->ClickedNode();
  TDrawObject* data = node ? node->Data : nullptr;
  TFormOpeners* openers = InstalledFormOpeners();
  if (data == nullptr || openers == nullptr) return;
  if (auto* user = dynamic_cast<TUser*>(data)) {
    // The account type picks the window; a user whose type is neither of these two opens nothing.
    if (user->AccountType() == kSearchRegisteredUser && openers->ShowUserInfo) {
      openers->ShowUserInfo(user);
    } else if (user->AccountType() == kSearchPhoneFriend && openers->ShowPhoneFriendInfo) {
      openers->ShowPhoneFriendInfo(this, user);
      m_tree->viewport()->update();
    }
  } else if (auto* crowd = dynamic_cast<TCrowd*>(data)) {
    if (openers->ShowCrowdInfo) openers->ShowCrowdInfo(crowd, TCrowdInfoPage::First);
  } else if (auto* conf = dynamic_cast<TConf*>(data)) {
    if (openers->ShowConfInfo) openers->ShowConfInfo(screen(), conf);
  }
}

void TIMMainSearchFrame::Locate() {
  TDrawNode* node = m_tree->ClickedNode();
  if (node == nullptr || node->Data == nullptr) return;
  // The parent node tells which listing was clicked: the same user can stand under a friend group
  // and under a public group, and the flag is true for the second.
  const bool inPubGroup =
      node->Parent() != nullptr && dynamic_cast<TPubGroup*>(node->Parent()->Data) != nullptr;
  // Later: the main window frees the results while it shows the object.
  QPointer<TIMMainSearchFrame> self(this);
  TDrawObject* object = node->Data;
  // With qApp as context the call is delivered even if this frame has gone by then, so the guarded
  // pointer has to be tested before the signal.
  QMetaObject::invokeMethod(
      qApp,
      [self, object, inPubGroup] {
        if (self) Q_EMIT self->QueryLocation(object, inPubGroup);
      },
      Qt::QueuedConnection);
}

void TIMMainSearchFrame::DestObjectButtonClick(TDrawObject* object, TDestObjectButton button) {
  // Only user rows draw buttons here.
  auto* user = dynamic_cast<TUser*>(object);
  if (user == nullptr) return;
  // The tree stores this rectangle just before it emits the click, in viewport coordinates; the
  // row actions are given it in screen coordinates.
  const QRect rect = m_tree->PressedButtonRect();
  m_userActions->ButtonClick(user, button,
                             QRect(m_tree->viewport()->mapToGlobal(rect.topLeft()), rect.size()),
                             TRowActionEnv::Current());
}

// ---- bus ----

void TIMMainSearchFrame::OnGroupListReportEnd(TGroupListReportEndMsg&) { m_tree->viewport()->update(); }

// Searches depth first and returns the first node whose data is a public group with this ID, or
// null. Nodes without data fail the cast and are searched through.
TDrawNode* TIMMainSearchFrame::PubGroupNode(int64_t groupId) const {
  // The tree, not my list: the application may have dropped the group already.
  std::function<TDrawNode*(TDrawNode*)> find = [&](TDrawNode* node) -> TDrawNode* {
    if (const auto* group = dynamic_cast<const TPubGroup*>(node->Data);
        group != nullptr && group->ID == groupId)
      return node;
    for (TDrawNode* child : node->Children.Items())
      if (TDrawNode* found = find(child)) return found;
    return nullptr;
  };
  for (TDrawNode* root : m_tree->Roots().Items())
    if (TDrawNode* found = find(root)) return found;
  return nullptr;
}

void TIMMainSearchFrame::OnGroupUserDeleted(TGroupUserDeletedMsg& msg) {
  if (msg.GroupType != gtPubGroup) return;
  TDrawNode* node = PubGroupNode(msg.GroupID);
  if (node == nullptr) return;
  // Backwards, because RemoveNode deletes the child and the later ones move down: with children 0
  // to 4, removing 3 leaves 0 to 2 in place for the rest of the loop. Subgroups give a null user
  // and stay.
  for (int i = node->Children.Count() - 1; i >= 0; --i) {
    TUser* user = TIMSearchTreeView::UserOf(node->Children.Item(i));
    if (user != nullptr && user->UserID() == msg.UserID) m_tree->RemoveNode(node->Children.Item(i));
  }
  m_tree->Relayout();
}

void TIMMainSearchFrame::OnGroupDestroyed(TGroupDestroyedMsg& msg) {
  if (msg.GroupType != gtPubGroup) return;
  // RemoveNode accepts null, so a group that is not in the tree needs no test here.
  m_tree->RemoveNode(PubGroupNode(msg.GroupID));
}

void TIMMainSearchFrame::OnUserBaseInfoChanged(TUIIMUserBaseInfoChangedMsg&) {
  // A name may have changed: the next keystroke tests every object again.
  m_tree->ForgetFilterResults();
  m_tree->viewport()->update();
}

}  // namespace quarv
