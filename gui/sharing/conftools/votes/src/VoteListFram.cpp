/*
 * Shows the conference's votes as a two-column list and keeps the stored votes up to date: user
 * actions and bus messages both work on Conf().Votes(). An action checks the selected vote's
 * status, changes the stored vote, sends the command and rebuilds the rows with RefreshList, which
 * ends in UpdateActions. Creating is different: acVoteNewExecute only sends, and OnVoteCreated
 * adds the vote when its message comes. Rows carry just the vote's id, so the vote is looked up
 * again at each use. Previews, voting and results are requested through the OnShowVote signal.
 */
#include "quarv/VoteListFram.h"

#include <QAction>
#include <QFile>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QMenu>
#include <QToolButton>
#include <QVBoxLayout>

#include "quarv/CmdSenders.h"
#include "quarv/ConfMsgs.h"
#include "quarv/ConfObject.h"
#include "quarv/GuiServices.h"
#include "quarv/IconSet.h"
#include "quarv/ImMsgs.h"
#include "quarv/PalvoUtils.h"
#include "quarv/SkinHooks.h"
#include "quarv/SkinObject.h"
#include "quarv/TntListViewFix.h"
#include "quarv/User.h"
#include "quarv/Vote.h"
#include "quarv/VoteEditFrm.h"
#include "quarv/VoteMsgs.h"
#include "quarv/VoteTexts.h"
#include "quarv/WindowContext.h"

namespace quarv {

namespace votelist {

// The actions' pictures from the icon set, in the order of ilVotes.
const char* const kActionPictures[] = {"document-new",      "document-edit",        "view-preview",
                                       "edit-delete",       "media-playback-start", "media-playback-stop",
                                       "view-list-details", "document-share"};
// The list's picture of a vote.
const char* const kItemPicture = "view-media-playlist";
constexpr int kButtonBarHeight = 28;
// A tool button is its caption, its picture and this much more wide.
constexpr int kButtonPadding = 20;

}  // namespace votelist

TVoteListFrame::TVoteListFrame(QWidget* owner) : TBaseFrame(owner) {
  setObjectName(QStringLiteral("VoteListFrame"));
  pnlFrameClient->setAttribute(Qt::WA_StyledBackground);
  skinseam::Attach(pnlFrameClient, QStringLiteral("CONFVOTEBACK"));
  for (const char* picture : votelist::kActionPictures)
    ilVotes.Add(TIconSet::Render(QLatin1String(picture), QSize(kPictureSize, kPictureSize)));
  ilVoteItems.Add(TIconSet::Render(QLatin1String(votelist::kItemPicture), QSize(kPictureSize, kPictureSize)));
  // A strip in the shipped pictures replaces them.
  TPalvofn::LoadFormImageLists(QStringLiteral("TVoteListFrame"),
                               {TFormImageList{QStringLiteral("ilVotes"), &ilVotes},
                                TFormImageList{QStringLiteral("ilVoteItems"), &ilVoteItems}});

  // The entries must stand in the order of kActionPictures, because the loop counts one index
  // along for both: acVoteStart is the fifth entry, index 4, and gets "media-playback-start". The
  // same order becomes that of the buttons through acVotes.
  const struct {
    QAction** action;
    const char* name;
    void (TVoteListFrame::*run)();
  } actions[] = {
      {&acVoteNew, "acVoteNew", &TVoteListFrame::acVoteNewExecute},
      {&acVoteEdit, "acVoteEdit", &TVoteListFrame::acVoteEditExecute},
      {&acVotePreview, "acVotePreview", &TVoteListFrame::acVotePreviewExecute},
      {&acVoteDelete, "acVoteDelete", &TVoteListFrame::acVoteDeleteExecute},
      {&acVoteStart, "acVoteStart", &TVoteListFrame::acVoteStartExecute},
      {&acVoteStop, "acVoteStop", &TVoteListFrame::acVoteStopExecute},
      {&acVoteViewResult, "acVoteViewResult", &TVoteListFrame::acVoteViewResultExecute},
      {&acVotePublish, "acVotePublish", &TVoteListFrame::acVotePublishExecute},
  };
  // The icon set's pictures follow the skin's colours; a shipped strip, when
  // there is one, replaces them.
  const bool strip =
      QFile::exists(TPalvofn::GetImageListFile(QStringLiteral("TVoteListFrame"), QStringLiteral("ilVotes")));
  int picture = 0;
  for (const auto& entry : actions) {
    auto* action = new QAction(this);
    action->setObjectName(QLatin1String(entry.name));
    action->setIcon(strip ? QIcon(QPixmap::fromImage(ilVotes.GetImage(picture)))
                          : TIconSet::Icon(QLatin1String(votelist::kActionPictures[picture])));
    ++picture;
    connect(action, &QAction::triggered, this, entry.run);
    *entry.action = action;
    acVotes << action;
  }

  pnlButtons = new QWidget(pnlFrameClient);
  pnlButtons->setObjectName(QStringLiteral("pnlButtons"));
  pnlButtons->setFixedHeight(votelist::kButtonBarHeight);
  pnlButtons->setAttribute(Qt::WA_StyledBackground);
  skinseam::Attach(pnlButtons, QStringLiteral("CONFVOTETOOLBAR"));
  auto* buttons = new QHBoxLayout(pnlButtons);
  buttons->setContentsMargins(2, 0, 2, 0);
  buttons->setSpacing(0);
  for (QAction* action : acVotes) {
    auto* button = new QToolButton(pnlButtons);
    // Drops the "ac" prefix, so acVoteNew gets the button btnVoteNew.
    button->setObjectName(QStringLiteral("btn") + action->objectName().mid(2));
    button->setDefaultAction(action);
    button->setAutoRaise(true);
    button->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    button->setIconSize(QSize(kPictureSize, kPictureSize));
    button->setFixedHeight(votelist::kButtonBarHeight);
    buttons->addWidget(button);
    m_buttons << button;
  }
  buttons->addStretch(1);

  lvVotes = new TTntListViewFix(pnlFrameClient);
  lvVotes->setObjectName(QStringLiteral("lvVotes"));
  lvVotes->setColumnCount(2);
  lvVotes->setRootIsDecorated(false);
  lvVotes->setUniformRowHeights(true);
  lvVotes->setSelectionMode(QAbstractItemView::SingleSelection);
  lvVotes->setIconSize(QSize(kPictureSize, kPictureSize));
  // The last section would otherwise take the spare width; this way the status column keeps its
  // fixed width and the subject gets the rest.
  lvVotes->header()->setStretchLastSection(false);
  lvVotes->header()->setSectionResizeMode(0, QHeaderView::Stretch);
  lvVotes->header()->setSectionResizeMode(1, QHeaderView::Fixed);
  lvVotes->header()->resizeSection(1, kStatusColumnWidth);
  lvVotes->setContextMenuPolicy(Qt::CustomContextMenu);
  // Enter works as the double click, Delete as the delete action.
  connect(lvVotes, &QTreeWidget::itemActivated, this,
          [this](QTreeWidgetItem* item) { OnItemActivated(item); });
  connect(lvVotes, &QTreeWidget::itemSelectionChanged, this, &TVoteListFrame::UpdateActions);
  connect(lvVotes, &QWidget::customContextMenuRequested, this, &TVoteListFrame::PopupMenu);
  acVoteDelete->setShortcut(QKeySequence::Delete);
  // With a widget shortcut the key works only while a widget that holds the action has the focus,
  // so Delete pressed in an edit field elsewhere deletes no vote. The addAction below makes the
  // list such a widget.
  acVoteDelete->setShortcutContext(Qt::WidgetShortcut);
  lvVotes->addAction(acVoteDelete);

  ppVotes = new QMenu(this);
  ppVotes->setObjectName(QStringLiteral("ppVotes"));
  ppVotes->addActions({acVoteNew, acVoteEdit, acVotePreview, acVoteDelete});
  ppVotes->addSeparator();
  ppVotes->addActions({acVoteStart, acVoteStop, acVoteViewResult, acVotePublish});

  auto* layout = new QVBoxLayout(pnlFrameClient);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  layout->addWidget(pnlButtons);
  layout->addWidget(lvVotes, 1);

  TQMsgMonitor& bus = WindowCtx().Bus();
  bus.AddListener<TVoteCreatedMsg>(this, &TVoteListFrame::OnVoteCreated);
  bus.AddListener<TVoteContentChangedMsg>(this, &TVoteListFrame::OnVoteContentChanged);
  bus.AddListener<TVoteStatusChangedMsg>(this, &TVoteListFrame::OnVoteStatusChanged);
  bus.AddListener<TVoteTotalUserCountChangedMsg>(this, &TVoteListFrame::OnVoteTotalUserCountChanged);
  bus.AddListener<TVoteRecvAnswerMsg>(this, &TVoteListFrame::OnVoteRecvAnswer);
  bus.AddListener<TVoteDestroyedMsg>(this, &TVoteListFrame::OnVoteDestroyed);
  bus.AddListener<TImServerDisconnectedMsg>(this, &TVoteListFrame::OnImServerDisconnected);
  // Shows the votes that exist already. It needs the list, the item picture and all actions, so it
  // has to come after they are made.
  RefreshList();
}

TVoteListFrame::~TVoteListFrame() { WindowCtx().Bus().RemoveListener(this); }

void TVoteListFrame::Translate() {
  lvVotes->setHeaderLabels({QStringLiteral("主题"), QStringLiteral("状态")});
  lvVotes->setAccessibleName(QStringLiteral("投票列表"));
  acVoteNew->setText(QStringLiteral("新建投票"));
  acVoteEdit->setText(QStringLiteral("编辑"));
  acVotePreview->setText(QStringLiteral("预览"));
  acVoteDelete->setText(QStringLiteral("删除"));
  acVoteStart->setText(QStringLiteral("发起投票"));
  acVoteStop->setText(QStringLiteral("停止投票"));
  acVoteViewResult->setText(QStringLiteral("查看结果"));
  acVotePublish->setText(QStringLiteral("公布结果"));
  TBaseFrame::Translate();
  // Runs after the captions are set, as the widths are measured from them: a caption 60 pixels
  // wide with a picture of 16 gives 60 + 16 + 20 = 96. An empty caption leaves the width as it is.
  for (QToolButton* button : m_buttons) {
    const QString caption = button->defaultAction()->text();
    button->setAccessibleName(caption);
    if (!caption.isEmpty())
      button->setFixedWidth(QFontMetrics(button->font()).horizontalAdvance(caption) + ilVotes.Width() +
                            votelist::kButtonPadding);
  }
  // The rows hold copies of the status texts, so they are built again to take over the current
  // ones.
  RefreshList();
}

QString TVoteListFrame::StatusText(int status) const {
  switch (status) {
    case TVote::kStatusNew:
      return ResVoteStatusUnStart.Text();
    case TVote::kStatusVoting:
      return ResVoteStatusProcessing.Text();
    case TVote::kStatusStopped:
      return ResVoteStatusUnPublish.Text();
    case TVote::kStatusPublished:
      return ResVoteStatusPublishing.Text();
    // OnVoteCreated and OnVoteStatusChanged store a received status as it comes, so an unknown
    // value can get here; its row then shows an empty status.
    default:
      return {};
  }
}

// Rebuilds all rows from the stored votes. With a voteId that vote is selected, scrolled into view
// and the list takes the focus; without one the present selection is kept, if its vote still
// exists, and the focus stays where it is.
void TVoteListFrame::RefreshList(const QString& voteId) {
  const TVoteList& votes = WindowCtx().Conf().Votes();
  const TVote* selected = SelectedVote();
  // Must be read before clear(), which takes the selection away.
  const QString keep = voteId.isEmpty() && selected != nullptr ? selected->VoteID : voteId;
  // Clearing and selecting would each fire itemSelectionChanged and run UpdateActions on a
  // half-built list; it runs once at the end instead.
  const QSignalBlocker blocker(lvVotes);
  lvVotes->clear();
  QTreeWidgetItem* current = nullptr;
  const QIcon icon(QPixmap::fromImage(ilVoteItems.GetImage(0)));
  for (int i = 0; i < votes.GetCount(); ++i) {
    const TVote* vote = votes.GetItem(i);
    auto* item = new QTreeWidgetItem(lvVotes, {vote->VoteTitle, StatusText(vote->Status)});
    item->setIcon(0, icon);
    // The id in column 0 is the row's only link to its vote; SelectedVote, RowTexts and
    // OnItemActivated all read it from there.
    item->setData(0, Qt::UserRole, vote->VoteID);
    if (vote->VoteID == keep) current = item;
  }
  if (current != nullptr) {
    lvVotes->setCurrentItem(current);
    current->setSelected(true);
    lvVotes->scrollToItem(current);
    if (!voteId.isEmpty()) lvVotes->setFocus();
  }
  UpdateActions();
}

// Gives "subject|status" with the status as a number, so the result does not depend on the
// language. A row whose vote has left the list is skipped.
QStringList TVoteListFrame::RowTexts() const {
  QStringList rows;
  const TVoteList& votes = WindowCtx().Conf().Votes();
  for (int i = 0; i < lvVotes->topLevelItemCount(); ++i) {
    const TVote* vote = votes.FindByVoteID(lvVotes->topLevelItem(i)->data(0, Qt::UserRole).toString());
    if (vote != nullptr) rows << vote->VoteTitle + QLatin1Char('|') + QString::number(vote->Status);
  }
  return rows;
}

// Null without a selection or when the vote is gone. The pointer is only good until the stored
// list changes, so callers that open a dialog copy the id first.
TVote* TVoteListFrame::SelectedVote() const {
  const QList<QTreeWidgetItem*> items = lvVotes->selectedItems();
  if (items.isEmpty()) return nullptr;
  return WindowCtx().Conf().Votes().FindByVoteID(items.first()->data(0, Qt::UserRole).toString());
}

// Returns the selected vote only in one of the given statuses. UpdateActions enables the actions
// by it and the execute methods guard themselves with it, so the two status lists of an action
// must stay the same.
TVote* TVoteListFrame::SelectedVoteIn(std::initializer_list<int> statuses) const {
  TVote* vote = SelectedVote();
  if (vote == nullptr) return nullptr;
  for (int status : statuses)
    if (vote->Status == status) return vote;
  return nullptr;
}

// Enables each action by the selected vote's status; start and publish also need that no vote is
// active. With a stopped vote selected and none active, delete, view result and publish are on,
// while edit, preview, start and stop are off. A running vote cannot be edited or deleted, only
// stopped or viewed.
void TVoteListFrame::UpdateActions() {
  const bool active = WindowCtx().Conf().Votes().HasActiveVote();
  acVoteNew->setEnabled(true);
  acVoteEdit->setEnabled(SelectedVoteIn({TVote::kStatusNew}) != nullptr);
  acVotePreview->setEnabled(SelectedVoteIn({TVote::kStatusNew}) != nullptr);
  acVoteDelete->setEnabled(
      SelectedVoteIn({TVote::kStatusNew, TVote::kStatusStopped, TVote::kStatusPublished}) != nullptr);
  acVoteStart->setEnabled(!active && SelectedVoteIn({TVote::kStatusNew}) != nullptr);
  acVoteStop->setEnabled(SelectedVoteIn({TVote::kStatusVoting}) != nullptr);
  acVoteViewResult->setEnabled(SelectedVoteIn({TVote::kStatusVoting, TVote::kStatusStopped}) != nullptr);
  acVotePublish->setEnabled(!active && SelectedVoteIn({TVote::kStatusStopped}) != nullptr);
}

// Asked after the editor has closed, because the connection or the role may have been lost while
// it was open.
bool TVoteListFrame::MayChangeVotes() const {
  WindowContext& app = WindowCtx();
  const TUser* me = app.Me();
  return app.IsOnline() && me != nullptr && me->HasControlPermission();
}

void TVoteListFrame::acVoteNewExecute() {
  QStringList lines;
  QString title;
  if (!TVoteEditForm::Execute(this, acVoteNew->text(), lines, title) || !MayChangeVotes()) return;
  WindowContext& app = WindowCtx();
  // A local vote that only turns the lines into a question list for the command; it is never added
  // to the conference's votes here.
  TVote vote;
  vote.VoteTitle = title;
  vote.QuestionList().LoadFromText(lines);
  app.CmdSenders().Vote().CreateVote(vote.VoteID, vote.VoteTitle, vote.QuestionList(), TVote::kStatusNew,
                                     app.Conf().Members().GetCount());
  lvVotes->setFocus();
}

void TVoteListFrame::acVoteEditExecute() {
  const TVote* selected = SelectedVoteIn({TVote::kStatusNew});
  if (selected == nullptr) return;
  // A copy, because the selected pointer may no longer be valid once the editor has run and
  // messages have changed the list.
  const QString voteId = selected->VoteID;
  QStringList lines;
  selected->QuestionList().SaveToText(lines);
  QString title = selected->VoteTitle;
  if (!TVoteEditForm::Execute(this, acVoteEdit->text(), lines, title) || !MayChangeVotes()) return;
  // The vote may have gone while the editor was open.
  TVote* vote = WindowCtx().Conf().Votes().FindByVoteID(voteId);
  if (vote == nullptr) return;
  vote->VoteTitle = title;
  vote->QuestionList().LoadFromText(lines);
  // Shows the new subject at once and selects the vote, without waiting for a message.
  RefreshList(voteId);
  WindowCtx().CmdSenders().Vote().ChangeContent(voteId, vote->VoteTitle, vote->QuestionList());
}

void TVoteListFrame::acVotePreviewExecute() {
  if (const TVote* vote = SelectedVoteIn({TVote::kStatusNew}))
    Q_EMIT OnShowVote(vote->VoteID, TVoteShowMode::Preview);
}

void TVoteListFrame::acVoteDeleteExecute() {
  const TVote* selected = SelectedVoteIn({TVote::kStatusNew, TVote::kStatusStopped, TVote::kStatusPublished});
  if (selected == nullptr) return;
  const QString voteId = selected->VoteID;
  if (!SkinObject().Confirm(this, ResConfirmDeleteVotes.Text())) return;
  TVoteList& votes = WindowCtx().Conf().Votes();
  // Taken only after the confirmation: votes may come or go while the box is open, and an earlier
  // index could then point at a different vote.
  const int index = votes.IndexOfVoteID(voteId);
  if (index < 0) return;
  WindowCtx().CmdSenders().Vote().DestroyVote(voteId);
  votes.Delete(index);
  RefreshList();
}

// Sends the new status and stores it in the local vote. It neither rebuilds the list nor puts a
// message on the bus; the callers refresh, and acVoteStartExecute sends its own message.
void TVoteListFrame::ChangeStatus(TVote& vote, int status) {
  WindowCtx().CmdSenders().Vote().ChangeStatus(vote.VoteID, status);
  vote.Status = status;
}

void TVoteListFrame::acVoteStartExecute() {
  TVote* vote = SelectedVoteIn({TVote::kStatusNew});
  // Checks again what UpdateActions checked, so that a second vote is not started beside an active
  // one whatever way the call came.
  if (vote == nullptr || WindowCtx().Conf().Votes().HasActiveVote()) return;
  // Copied because listeners run by the Send below may change the list; from there on the vote is
  // reached by id only.
  const QString voteId = vote->VoteID;
  ChangeStatus(*vote, TVote::kStatusVoting);
  // Every vote frame of this client shows the voting view at once.
  TVoteStatusChangedMsg changed;
  changed.VoteID = voteId;
  changed.Status = TVote::kStatusVoting;
  WindowCtx().Bus().Send(changed);
  RefreshList(voteId);
}

void TVoteListFrame::acVoteStopExecute() {
  TVote* vote = SelectedVoteIn({TVote::kStatusVoting});
  if (vote == nullptr) return;
  WindowContext& app = WindowCtx();
  // The attendance must not be smaller than the number of voters: if 10 members answered and only
  // 8 are still present, the total is 10, not 8.
  const int total =
      std::max(app.Conf().EnteredMembers().GetPersonCount(), vote->UserAnswersList().GetCount());
  // The total goes out before the status, because from the stop on the results count their shares
  // against the saved total; the other way round members would briefly count against an old one.
  app.CmdSenders().Vote().ChangeTotalUserCount(vote->VoteID, total);
  vote->TotalUserCount = total;
  ChangeStatus(*vote, TVote::kStatusStopped);
  RefreshList(vote->VoteID);
}

void TVoteListFrame::acVoteViewResultExecute() {
  if (const TVote* vote = SelectedVoteIn({TVote::kStatusVoting, TVote::kStatusStopped}))
    Q_EMIT OnShowVote(vote->VoteID, TVoteShowMode::ViewResult);
}

void TVoteListFrame::acVotePublishExecute() {
  TVote* vote = SelectedVoteIn({TVote::kStatusStopped});
  // The same guard as for the start: no publication while another vote is active.
  if (vote == nullptr || WindowCtx().Conf().Votes().HasActiveVote()) return;
  ChangeStatus(*vote, TVote::kStatusPublished);
  RefreshList(vote->VoteID);
}

// Opens the view that suits the status: preview for a new vote, the voting view for a running one,
// the results for a stopped one.
void TVoteListFrame::OnItemActivated(QTreeWidgetItem* item) {
  const TVote* vote = WindowCtx().Conf().Votes().FindByVoteID(item->data(0, Qt::UserRole).toString());
  if (vote == nullptr) return;
  switch (vote->Status) {
    case TVote::kStatusNew:
      Q_EMIT OnShowVote(vote->VoteID, TVoteShowMode::Preview);
      break;
    case TVote::kStatusVoting:
      Q_EMIT OnShowVote(vote->VoteID, TVoteShowMode::Vote);
      break;
    case TVote::kStatusStopped:
      Q_EMIT OnShowVote(vote->VoteID, TVoteShowMode::ViewResult);
      break;
    // A published vote opens nothing from here; TConfVoteFrame shows it through its status.
    default:
      break;
  }
}

void TVoteListFrame::PopupMenu(const QPoint& at) {
  // Votes may have changed without a change of the selection, so the menu's actions are brought up
  // to date before it opens.
  UpdateActions();
  // For a scrolling widget Qt gives the position in viewport coordinates; mapping from the list
  // itself would be off by the header's height.
  const QPoint global = lvVotes->viewport()->mapToGlobal(at);
  // When this hook is set it runs the menu in place of the blocking exec().
  if (GuiServices().RunPopupMenu) {
    GuiServices().RunPopupMenu(ppVotes, global);
  } else {
    ppVotes->exec(global);
  }
}

void TVoteListFrame::OnVoteCreated(TVoteCreatedMsg& msg) {
  TVoteList& votes = WindowCtx().Conf().Votes();
  // A message for an id that is already known changes nothing, so a repeated one makes no second
  // row.
  if (votes.FindByVoteID(msg.VoteID) != nullptr) return;
  TVote* vote = votes.Add(New<TVote>());
  vote->VoteID = msg.VoteID;
  vote->VoteTitle = msg.VoteTitle;
  vote->Status = msg.Status;
  vote->TotalUserCount = msg.TotalUserCount;
  // A refused text leaves the question list empty, but the vote is still listed with its subject
  // and status.
  TVoteTexts::LoadReceivedQuestions(vote->QuestionList(), msg.Data());
  RefreshList(vote->VoteID);
}

void TVoteListFrame::OnVoteContentChanged(TVoteContentChangedMsg& msg) {
  TVote* vote = WindowCtx().Conf().Votes().FindByVoteID(msg.VoteID);
  if (vote == nullptr) return;
  vote->VoteTitle = msg.VoteTitle;
  // The received questions replace the old ones completely, and a refused text leaves none. The
  // refresh below passes no id, so the user's selection and focus stay.
  TVoteTexts::LoadReceivedQuestions(vote->QuestionList(), msg.Data());
  RefreshList();
}

// Also receives the message acVoteStartExecute sends itself; the status is then merely set to the
// same value again.
void TVoteListFrame::OnVoteStatusChanged(TVoteStatusChangedMsg& msg) {
  TVote* vote = WindowCtx().Conf().Votes().FindByVoteID(msg.VoteID);
  if (vote == nullptr) return;
  vote->Status = msg.Status;
  RefreshList();
}

// No refresh here, since the rows show only subject and status.
void TVoteListFrame::OnVoteTotalUserCountChanged(TVoteTotalUserCountChangedMsg& msg) {
  if (TVote* vote = WindowCtx().Conf().Votes().FindByVoteID(msg.VoteID))
    vote->TotalUserCount = msg.TotalUserCount;
}

// Answers are checked against the vote's questions before they are stored, and a member's later
// answers replace the earlier ones. The rows show nothing of them, so the list is not rebuilt.
void TVoteListFrame::OnVoteRecvAnswer(TVoteRecvAnswerMsg& msg) {
  if (TVote* vote = WindowCtx().Conf().Votes().FindByVoteID(msg.VoteID))
    TVoteTexts::StoreReceivedAnswers(*vote, msg.UserID, msg.Data());
}

void TVoteListFrame::OnVoteDestroyed(TVoteDestroyedMsg& msg) {
  TVoteList& votes = WindowCtx().Conf().Votes();
  const int index = votes.IndexOfVoteID(msg.VoteID);
  // A vote deleted by acVoteDeleteExecute has already left the list, so a message about it ends
  // here.
  if (index < 0) return;
  votes.Delete(index);
  RefreshList();
}

void TVoteListFrame::OnImServerDisconnected(TImServerDisconnectedMsg&) {
  // After this, lookups by id find nothing, and the refresh leaves an empty list in which only the
  // action for a new vote is enabled by a status check that needs no selection.
  WindowCtx().Conf().Votes().Clear();
  RefreshList();
}

}  // namespace quarv
