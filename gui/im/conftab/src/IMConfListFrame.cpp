/*
 * Shows the user's conferences as a tab and turns clicks, keys and menu choices into commands. The
 * rows come from the shared MyConfs() list: bus messages change that list, after which RefreshRows
 * rebuilds the rows. Commands work on the conference selected in the list box, read through
 * TargetConf. Single deletes leave the list alone until the server's report arrives, whereas
 * deleting everything removes the rows at once. A conference must be unselected and dropped as hot
 * object before it leaves the shared list, since the draw options point to it.
 */
#include "quarv/IMConfListFrame.h"

#include <QAction>
#include <QMenu>
#include <QVBoxLayout>

#include "quarv/AllDataList.h"
#include "quarv/CmdSenders.h"
#include "quarv/Conf.h"
#include "quarv/ConfCmdSender.h"
#include "quarv/ConfMsgs.h"
#include "quarv/ConfObject.h"
#include "quarv/ConfRowActions.h"
#include "quarv/FadexGroup.h"
#include "quarv/FormOpeners.h"
#include "quarv/GroupMsgs.h"
#include "quarv/IMConfListBox.h"
#include "quarv/ImMsgs.h"
#include "quarv/MyConfig.h"
#include "quarv/NamedActions.h"
#include "quarv/PalvoConsts.h"
#include "quarv/PalvoFormfn.h"
#include "quarv/QuarvSystem.h"
#include "quarv/SkinObject.h"
#include "quarv/UIQMsgs.h"
#include "quarv/WindowContext.h"

namespace quarv {

// The listeners are registered before the list box is created, which is why their repaint helper
// tests m_listBox first.
TIMConfListFrame::TIMConfListFrame(QWidget* owner) : TBaseIMMainFrame(owner) {
  SubscribeBusMsgs();
  m_listBox = new TIMConfListBox(pnlFrameClient, &WindowCtx().MyConfs());
  auto* layout = new QVBoxLayout(pnlFrameClient);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(m_listBox);
  // Without a current configuration there is nothing to restore, and the list box keeps its own
  // options.
  if (const TIMConfListFrameInfo* settings = Settings()) {
    m_listBox->DrawOptions().SetAvatarSize(settings->AvatarSize);
    m_listBox->DrawOptions().SetAvatarSelBig(settings->AvatarSelBig);
  }
  // The order matters: the menus and the connections both take the action pointers that
  // BuildActions sets.
  BuildActions();
  BuildMenus();
  WireActions();
  // The list box asks for a menu by position and takes the answer through the menu reference.
  m_listBox->OnQueryPopupMenu.Set(this, [this](int x, int y, QMenu*& menu) { menu = PopupMenuFor(x, y); });
  connect(m_listBox, &TIMConfListBox::DestObjectButtonClick, this, [this](TConf* conf, int button) {
    m_confActions->ButtonClick(conf, static_cast<TDestObjectButton>(button), TRowActionEnv::Current());
  });
  // The entry waits until the double click's own handling is over.
  connect(m_listBox, &TIMConfListBox::DblClick, this, [this] {
    // With this as the context object, Qt drops the queued call if the frame is destroyed before
    // it runs.
    QMetaObject::invokeMethod(
        this, [this] { EnterSelectedConf(true); }, Qt::QueuedConnection);
  });
  // Activation from the keyboard runs directly, not queued, so its question appears while the key
  // is still being handled.
  connect(m_listBox, &TIMConfListBox::RowActivated, this, [this] { EnterSelectedConf(true); });
  // MyConfs() may already hold conferences from before the tab was opened.
  m_listBox->RefreshRows();
}

TIMConfListFrame::~TIMConfListFrame() = default;

// Points into the configuration itself, so writing through it changes the settings, and
// CurrentMyConfig()->Save() must follow. Null when there is no current configuration.
TIMConfListFrameInfo* TIMConfListFrame::Settings() const {
  TMyConfig* config = CurrentMyConfig();
  return config != nullptr ? &config->IMConfListFrameInfo() : nullptr;
}

// ---- actions and menus ----

void TIMConfListFrame::BuildActions() {
  acViewAvatarBig = NewNamedAction(this, "acViewAvatarBig", true);
  acViewAvatarSmall = NewNamedAction(this, "acViewAvatarSmall", true);
  acViewAvatarSelBig = NewNamedAction(this, "acViewAvatarSelBig", true);
  acCreateConf = NewNamedAction(this, "acCreateConf");
  m_confActions = new TConfRowActions(this);
  // The row actions keep no conference of their own; they ask for the selected one through this
  // callback.
  m_confActions->OnQueryConf.Set(this, [this](TConf*& conf) { conf = TargetConf(); });
  // Owned by m_confActions, which also updates it; here it is only borrowed for the menu and the
  // translation.
  acEnterConf = m_confActions->acEnterConf;
  acAgainConf = NewNamedAction(this, "acAgainConf");
  acViewConfInfo = NewNamedAction(this, "acViewConfInfo");
  acDeleteConf = NewNamedAction(this, "acDeleteConf");
  acDeleteAll = NewNamedAction(this, "acDeleteAll");
}

void TIMConfListFrame::BuildMenus() {
  const auto menu = [this](const char* name) {
    auto* m = new QMenu(this);
    m->setObjectName(QString::fromLatin1(name));
    return m;
  };
  ppConfList = menu("ppConfList");
  ppView = menu("ppView");
  pmIcon = menu("pmIcon");
  ppConfList->addActions({acEnterConf, acAgainConf, acViewConfInfo, acDeleteConf});
  pmIcon->addActions({acViewAvatarBig, acViewAvatarSmall});
  pmIcon->addSeparator();
  pmIcon->addAction(acViewAvatarSelBig);
  ppView->addMenu(pmIcon);
  ppView->addSeparator();
  ppView->addActions({acCreateConf, acDeleteAll});
  // Action states are computed just before a popup shows. pmIcon needs no connection because it
  // opens from ppView, whose own refresh covers its actions.
  for (QMenu* popup : {ppConfList, ppView})
    connect(popup, &QMenu::aboutToShow, this, &TIMConfListFrame::UpdateActions);
}

void TIMConfListFrame::WireActions() {
  connect(acViewAvatarBig, &QAction::triggered, this, [this] { SetAvatarSize(aseBig); });
  connect(acViewAvatarSmall, &QAction::triggered, this, [this] { SetAvatarSize(aseSmall); });
  // Toggles the stored option, not the action's check mark, which Qt flips by itself on a trigger.
  // UpdateActions brings the two together again.
  connect(acViewAvatarSelBig, &QAction::triggered, this,
          [this] { SetAvatarSelBig(!m_listBox->DrawOptions().AvatarSelBig()); });
  // The selected conference goes along as the past one; acCreateConf passes null in its place to
  // start from nothing.
  connect(acAgainConf, &QAction::triggered, this, [this] {
    TConf* conf = TargetConf();
    TFormOpeners* openers = InstalledFormOpeners();
    if (conf != nullptr && openers != nullptr && openers->ShowCreateConf)
      openers->ShowCreateConf(nullptr, conf, {}, acAgainConf->text());
  });
  connect(acCreateConf, &QAction::triggered, this, [this] {
    TFormOpeners* openers = InstalledFormOpeners();
    if (openers != nullptr && openers->ShowCreateConf)
      openers->ShowCreateConf(nullptr, nullptr, {}, acCreateConf->text());
  });
  connect(acViewConfInfo, &QAction::triggered, this, [this] {
    TConf* conf = TargetConf();
    TFormOpeners* openers = InstalledFormOpeners();
    if (conf != nullptr && openers != nullptr && openers->ShowConfInfo) openers->ShowConfInfo(screen(), conf);
  });
  connect(acDeleteConf, &QAction::triggered, this, &TIMConfListFrame::DeleteSelectedConf);
  connect(acDeleteAll, &QAction::triggered, this, &TIMConfListFrame::DeleteAllConfs);
}

// The Chinese texts are set before the base class call, and the submenu's title is read from
// ResIconMenu only after it.
void TIMConfListFrame::Translate() {
  acViewAvatarBig->setText(QStringLiteral("大图标"));
  acViewAvatarSmall->setText(QStringLiteral("小图标"));
  acViewAvatarSelBig->setText(QStringLiteral("选中时显示大图标"));
  acCreateConf->setText(QStringLiteral("创建会议"));
  acEnterConf->setText(QStringLiteral("加入该会议"));
  acAgainConf->setText(QStringLiteral("再次启动会议"));
  acViewConfInfo->setText(QStringLiteral("查看会议信息"));
  acDeleteConf->setText(QStringLiteral("删除"));
  acDeleteAll->setText(QStringLiteral("删除所有会议"));
  m_listBox->setAccessibleName(QStringLiteral("会议列表"));
  TBaseIMMainFrame::Translate();
  pmIcon->setTitle(ResIconMenu.Text());
}

void TIMConfListFrame::UpdateActions() {
  const bool online = WindowCtx().IsOnline();
  const TConfDrawOptions& options = m_listBox->DrawOptions();
  acViewAvatarBig->setChecked(options.AvatarSize() == aseBig);
  acViewAvatarSmall->setChecked(options.AvatarSize() == aseSmall);
  // Enlarging the selected row has an effect only with small icons. With big ones the action is
  // greyed and unchecked, but the option keeps its value and shows again after the return to
  // small.
  acViewAvatarSelBig->setEnabled(options.AvatarSize() == aseSmall);
  acViewAvatarSelBig->setChecked(options.AvatarSize() == aseSmall && options.AvatarSelBig());
  acCreateConf->setEnabled(online);
  const bool hasConf = TargetConf() != nullptr;
  // Covers acEnterConf, which is therefore missing from the loop below.
  m_confActions->Update(TRowActionEnv::Current());
  for (QAction* action : {acAgainConf, acViewConfInfo, acDeleteConf}) {
    action->setVisible(hasConf);
    action->setEnabled(hasConf && online);
  }
  // Counts the shared list, not the rows, which are empty between the begin message of a report
  // and the report itself.
  const bool any = WindowCtx().MyConfs().GetCount() > 0;
  acDeleteAll->setVisible(any);
  acDeleteAll->setEnabled(any && online);
}

// A position outside the rows, or a row without a conference, gets the view menu.
QMenu* TIMConfListFrame::PopupMenuFor(int x, int y) {
  const int row = m_listBox->RowAtPos(x, y);
  return row >= 0 && m_listBox->GetRowConf(row) != nullptr ? ppConfList : ppView;
}

void TIMConfListFrame::SetAvatarSize(int size) {
  m_listBox->DrawOptions().SetAvatarSize(static_cast<TAvatarSizeEnum>(size));
  // The icon size decides the row heights, so the rows must be measured again.
  m_listBox->Resize();
  if (TIMConfListFrameInfo* settings = Settings()) {
    settings->AvatarSize = m_listBox->DrawOptions().AvatarSize();
    // CurrentMyConfig() can be used without a test here, because Settings() returns non-null only
    // when it exists.
    CurrentMyConfig()->Save();
  }
}

void TIMConfListFrame::SetAvatarSelBig(bool value) {
  m_listBox->DrawOptions().SetAvatarSelBig(value);
  m_listBox->Resize();
  if (TIMConfListFrameInfo* settings = Settings()) {
    settings->AvatarSelBig = value;
    CurrentMyConfig()->Save();
  }
}

// ---- commands ----

TConf* TIMConfListFrame::TargetConf() const { return m_listBox->GetSelectedConf(); }

// False while nobody is logged in, whatever the ids say. The answer decides between destroying a
// conference and merely leaving it.
bool TIMConfListFrame::IsMine(const TConf* conf) const {
  const TUser* me = WindowCtx().Me();
  return conf != nullptr && me != nullptr && conf->CreateUserID == WindowCtx().MyUserID();
}

void TIMConfListFrame::EnterSelectedConf(bool confirm) {
  TConf* conf = TargetConf();
  if (conf == nullptr) return;
  // A double click may come after the conference left my list.
  if (confirm && WindowCtx().MyConfs().IndexOf(conf) < 0) return;
  TPalvoFormfn::EnterConf(this, confirm, conf->ConfID);
}

void TIMConfListFrame::DeleteSelectedConf() {
  TConf* conf = TargetConf();
  if (conf == nullptr) return;
  WindowContext& app = WindowCtx();
  // The conference being attended is refused before the question is asked, so the user sees one
  // box and not two.
  if (app.Conf().CurrentConf() == conf) {
    SkinObject().ShowInfo(this, WideFormat(ResCannotDelInConfFmt.Text(), conf->Subject));
    return;
  }
  // Both values are taken before the question, so that nothing is read through conf after the
  // dialog returns, whatever happened to the list meanwhile.
  const int64_t confId = conf->ConfID;
  const bool mine = IsMine(conf);
  if (!SkinObject().Confirm(this, WideFormat(ResConfirmDeleteConfFmt.Text(), conf->Subject))) return;
  // The row goes when the group's destruction is reported.
  if (mine)
    app.CmdSenders().Conf().DestroyConf(confId);
  else
    app.CmdSenders().Conf().LeaveConf(confId);
}

void TIMConfListFrame::DeleteAllConfs() {
  WindowContext& app = WindowCtx();
  if (!SkinObject().Confirm(this, ResConfirmDeleteAllConf.Text())) return;
  TRefConfList& mine = app.MyConfs();
  // Runs from the end so that Delete(i) does not shift items still to be visited. With three items
  // and the middle one current, 2 is deleted, 1 is kept and 0 is deleted.
  for (int i = mine.GetCount() - 1; i >= 0; --i) {
    TConf* conf = mine.GetItem(i);
    if (conf == app.Conf().CurrentConf()) {
      // Rows deleted so far must vanish before the message box opens, or the list behind it would
      // still show them.
      m_listBox->RefreshRows();
      SkinObject().ShowInfo(this, WideFormat(ResCannotDelInConfFmt.Text(), conf->Subject));
      continue;
    }
    if (IsMine(conf))
      app.CmdSenders().Conf().DestroyConf(conf->ConfID);
    else
      app.CmdSenders().Conf().LeaveConf(conf->ConfID);
    // The draw options must let go of the conference before it leaves the list.
    m_listBox->DrawOptions().Unselect(conf);
    if (m_listBox->DrawOptions().HotObject() == conf) m_listBox->DrawOptions().SetHotObject(nullptr);
    mine.Delete(i);
  }
  // Also drops a selection on the current conference, the one that may remain.
  m_listBox->DrawOptions().SetSelected(nullptr);
  m_listBox->RefreshRows();
  m_listBox->viewport()->update();
}

// ---- my list ----

bool TIMConfListFrame::LocateConf(TConf* conf) {
  // The registry also knows conferences outside my list; those have no row to select.
  if (conf == nullptr || WindowCtx().MyConfs().IndexOf(conf) < 0) return false;
  return m_listBox->SelectObject(conf);
}

// An object of another kind casts to null, which LocateConf answers with false.
bool TIMConfListFrame::LocateObject(TDrawObject* object) { return LocateConf(dynamic_cast<TConf*>(object)); }

void TIMConfListFrame::RefreshList() {
  m_listBox->RefreshRows();
  m_listBox->viewport()->update();
}

// Takes null and duplicates. A conference already listed is only repainted, since its data may
// have been updated by the same message.
void TIMConfListFrame::AddConf(TConf* conf) {
  if (conf == nullptr) return;
  TRefConfList& mine = WindowCtx().MyConfs();
  if (mine.IndexOf(conf) < 0) {
    mine.Add(conf);
    mine.SortByStartTime();
    m_listBox->RefreshRows();
  }
  m_listBox->viewport()->update();
}

// An id not in my list is ignored, so a report about a conference already removed does no harm.
void TIMConfListFrame::RemoveConf(int64_t confId) {
  TRefConfList& mine = WindowCtx().MyConfs();
  const int index = mine.IndexOfID(confId);
  if (index < 0) return;
  TConf* conf = mine.GetItem(index);
  m_listBox->DrawOptions().Unselect(conf);
  if (m_listBox->DrawOptions().HotObject() == conf) m_listBox->DrawOptions().SetHotObject(nullptr);
  mine.Delete(index);
  m_listBox->RefreshRows();
  m_listBox->viewport()->update();
}

void TIMConfListFrame::SubscribeBusMsgs() {
  TQMsgMonitor& bus = WindowCtx().Bus();
  const auto repaint = [this] {
    if (m_listBox != nullptr) m_listBox->viewport()->update();
  };
  bus.AddListener<TImServerDisconnectedMsg>(this, [repaint](TImServerDisconnectedMsg&) { repaint(); });
  // Empties the rows but leaves MyConfs() as it is; the report that follows replaces its content.
  bus.AddListener<TGroupListReportBeginMsg>(this, [this](TGroupListReportBeginMsg&) {
    m_listBox->DrawOptions().SetSelected(nullptr);
    m_listBox->DrawOptions().SetHotObject(nullptr);
    m_listBox->SetRowCount(0);
    m_listBox->viewport()->update();
  });
  bus.AddListener<TGroupListReportMsg>(this, [this](TGroupListReportMsg& msg) {
    if (msg.GroupType != gtConf) return;
    // The application has parsed the payload and merged each conference
    // into the registry; my list becomes the report's, in its order.
    const auto* reported = dynamic_cast<const TFadexConfList*>(msg.AttachObject());
    // Without a parsed list, my list stays as it was instead of being cleared.
    if (reported == nullptr) return;
    WindowContext& app = WindowCtx();
    TRefConfList& mine = app.MyConfs();
    mine.Clear();
    // Looks up the registry's object by id, so the tab shares it with the rest of the application.
    // Unknown and repeated ids are skipped.
    for (int i = 0; i < reported->GetCount(); ++i)
      if (TConf* conf = app.AllConfs().FindConf(reported->GetItem(i)->id);
          conf != nullptr && mine.IndexOf(conf) < 0)
        mine.Add(conf);
    // The final order comes from this sort, not from the order of the report.
    mine.SortByStartTime();
    m_listBox->RefreshRows();
  });
  bus.AddListener<TGroupUserInviteMsg>(this, [this](TGroupUserInviteMsg& msg) {
    if (msg.GroupType != gtConf) return;
    AddConf(WindowCtx().AllConfs().GetOrCreateFromXml(msg.GroupXml));
  });
  bus.AddListener<TGroupDestroyedMsg>(this, [this](TGroupDestroyedMsg& msg) {
    if (msg.GroupType == gtConf) RemoveConf(msg.GroupID);
  });
  // The application reports the conferences of a deleted organisation
  // server as kicked: they leave my list as destroyed ones do.
  bus.AddListener<TGroupMeBeKickedMsg>(this, [this](TGroupMeBeKickedMsg& msg) {
    if (msg.GroupType == gtConf) RemoveConf(msg.GroupID);
  });
  bus.AddListener<TServerGroupListReportMsg>(this, [this](TServerGroupListReportMsg& msg) {
    // Reacts only to a conference list, and only rebuilds the rows; MyConfs() itself is not
    // changed here.
    if (msg.GroupType != gtConf || dynamic_cast<const TFadexConfList*>(msg.GroupList.get()) == nullptr)
      return;
    RefreshList();
  });
  bus.AddListener<TConfMeEnterResultMsg>(this, [this](TConfMeEnterResultMsg& msg) {
    // Any result but 0 leaves the list alone. On 0 the current conference is added, not one looked
    // up by the message's id.
    if (msg.EnterResult != 0) return;
    if (TConf* current = WindowCtx().Conf().CurrentConf()) AddConf(current);
  });
  bus.AddListener<TConfNotifyMsg>(
      this, [this](TConfNotifyMsg& msg) { AddConf(WindowCtx().AllConfs().GetOrCreateFromXml(msg.ConfXml)); });
  bus.AddListener<TConfChairChangedMsg>(this, [repaint](TConfChairChangedMsg& msg) {
    if (WindowCtx().MyConfs().IndexOfID(msg.ConfID) >= 0) repaint();
  });
  bus.AddListener<TUIIMUserBaseInfoChangedMsg>(this, [repaint](TUIIMUserBaseInfoChangedMsg& msg) {
    // Other changes to a user's base information do not repaint the list.
    if (msg.InfoTypes.Contains(ubiNickname)) repaint();
  });
}

}  // namespace quarv
