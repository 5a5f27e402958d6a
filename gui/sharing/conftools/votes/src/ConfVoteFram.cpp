/*
 * Lays the welcome page, the vote list and four vote views over each other in one grid cell and
 * decides which of them are visible. A view opens in two ways: by the list's OnShowVote signal, or
 * by a bus message about a vote or the user's role. ShowByStatus shows nothing for a vote that is
 * not in the conference's list yet, so TVoteListFrame's handler must have stored it before; m_list
 * is created, and so registers its listeners, ahead of the AddListener calls here. Views get the
 * vote by id.
 */
#include "quarv/ConfVoteFram.h"

#include <QGridLayout>

#include "quarv/ConfMsgs.h"
#include "quarv/ConfObject.h"
#include "quarv/ConfWelcomeControl.h"
#include "quarv/ImMsgs.h"
#include "quarv/UIQMsgs.h"
#include "quarv/User.h"
#include "quarv/Vote.h"
#include "quarv/VoteListFram.h"
#include "quarv/VoteMsgs.h"
#include "quarv/VoteProcessingFram.h"
#include "quarv/VotePublishingFram.h"
#include "quarv/WindowContext.h"

namespace quarv {

TConfVoteFrame::TConfVoteFrame(QWidget* owner) : TBaseConfMainFrame(owner) {
  setObjectName(QStringLiteral("ConfVoteFrame"));
  // One cell: the children lie over each other, the later above.
  auto* layout = new QGridLayout(pnlFrameClient);
  layout->setContentsMargins(0, 0, 0, 0);
  m_welcome = new TConfWelcomeControl(pnlFrameClient);
  m_welcome->setObjectName(QStringLiteral("ConfWelcome"));
  m_list = CreateFrame<TVoteListFrame>(pnlFrameClient);
  m_preview = CreateFrame<TVoteProcessingFrame>(pnlFrameClient, true);
  m_voting = CreateFrame<TVoteProcessingFrame>(pnlFrameClient, false);
  m_results = CreateFrame<TVotePublishingFrame>(pnlFrameClient, true);
  m_published = CreateFrame<TVotePublishingFrame>(pnlFrameClient, false);
  layout->addWidget(m_welcome, 0, 0);
  for (QWidget* child :
       std::initializer_list<QWidget*>{m_list, m_preview, m_voting, m_results, m_published}) {
    child->setVisible(false);
    layout->addWidget(child, 0, 0);
  }
  connect(m_list, &TVoteListFrame::OnShowVote, this, &TConfVoteFrame::OnShowVote);

  TQMsgMonitor& bus = WindowCtx().Bus();
  bus.AddListener<TVoteCreatedMsg>(this, &TConfVoteFrame::OnVoteCreated);
  bus.AddListener<TVoteStatusChangedMsg>(this, &TConfVoteFrame::OnVoteStatusChanged);
  bus.AddListener<TConfPermissionGrantedMsg>(this, &TConfVoteFrame::OnPermissionGranted);
  bus.AddListener<TImServerDisconnectedMsg>(this, &TConfVoteFrame::OnImServerDisconnected);
  bus.AddListener<TUIConfLayoutChangedMsg>(this, &TConfVoteFrame::OnLayoutChanged);
  // A window made while the user already holds the role, or while a vote
  // runs, shows what it would have shown.
  ApplyPresenterRole();
}

TConfVoteFrame::~TConfVoteFrame() { WindowCtx().Bus().RemoveListener(this); }

void TConfVoteFrame::RealignViews() {
  // The grid layout passes over hidden widgets, which would keep an old size; setting all six by
  // hand gives a hidden view the right size before it is shown.
  pnlFrameClient->layout()->activate();
  for (QWidget* child :
       std::initializer_list<QWidget*>{m_welcome, m_list, m_preview, m_voting, m_results, m_published})
    child->setGeometry(pnlFrameClient->contentsRect());
}

void TConfVoteFrame::resizeEvent(QResizeEvent* event) {
  TBaseConfMainFrame::resizeEvent(event);
  RealignViews();
}

// A template because SetVote is declared in both view classes but not in their common base
// TVoteViewFrame. The vote is set before the view becomes visible, and raise() puts the view above
// others that are still open.
template <class T>
void TConfVoteFrame::ShowView(T* view, const QString& voteId) {
  view->SetVote(voteId);
  view->setGeometry(pnlFrameClient->contentsRect());
  view->setVisible(true);
  view->raise();
}

void TConfVoteFrame::OnShowVote(const QString& voteId, TVoteShowMode mode) {
  switch (mode) {
    case TVoteShowMode::Preview:
      ShowView(m_preview, voteId);
      break;
    case TVoteShowMode::Vote:
      ShowView(m_voting, voteId);
      break;
    case TVoteShowMode::ViewResult:
      ShowView(m_results, voteId);
      break;
  }
}

void TConfVoteFrame::ShowByStatus(const QString& voteId) {
  const TVote* vote = WindowCtx().Conf().Votes().FindByVoteID(voteId);
  if (vote == nullptr) return;
  switch (vote->Status) {
    case TVote::kStatusVoting:
      ShowView(m_voting, voteId);
      break;
    // The stop closes the voting and the published view but leaves an open results view alone,
    // since a stopped vote may still be looked at there.
    case TVote::kStatusStopped:
      m_voting->hide();
      m_published->hide();
      break;
    case TVote::kStatusPublished:
      ShowView(m_published, voteId);
      break;
    default:
      break;
  }
}

void TConfVoteFrame::ApplyPresenterRole() {
  const TUser* me = WindowCtx().Me();
  const TVoteList& votes = WindowCtx().Conf().Votes();
  const TVote* voting = votes.FindVotingVote();
  const TVote* published = votes.FindPublishedVote();
  // With the role the list appears, and the voting and published views are only closed when no
  // such vote exists; neither is opened here.
  if (me != nullptr && me->HasControlPermission()) {
    m_list->setVisible(true);
    if (voting == nullptr) m_voting->hide();
    if (published == nullptr) m_published->hide();
    return;
  }
  // Without the role the list, preview and results go, and the running and the published vote are
  // shown directly. The published one comes second and so lies on top if both exist.
  m_list->hide();
  m_preview->hide();
  m_results->hide();
  if (voting != nullptr) {
    ShowView(m_voting, voting->VoteID);
  } else {
    m_voting->hide();
  }
  if (published != nullptr) {
    ShowView(m_published, published->VoteID);
  } else {
    m_published->hide();
  }
}

void TConfVoteFrame::OnVoteCreated(TVoteCreatedMsg& msg) { ShowByStatus(msg.VoteID); }

void TConfVoteFrame::OnVoteStatusChanged(TVoteStatusChangedMsg& msg) { ShowByStatus(msg.VoteID); }

void TConfVoteFrame::OnPermissionGranted(TConfPermissionGrantedMsg& msg) {
  const TUser* me = WindowCtx().Me();
  // The message only triggers the update; whether the role was won or lost is read from Me() in
  // ApplyPresenterRole.
  if (me == nullptr || msg.UserID != me->GetUserID() || msg.PermissionType != 1) return;
  ApplyPresenterRole();
}

void TConfVoteFrame::OnImServerDisconnected(TImServerDisconnectedMsg&) {
  // The list stays visible; its own handler empties it on the same message.
  for (QWidget* view : std::initializer_list<QWidget*>{m_preview, m_voting, m_results, m_published})
    view->hide();
}

void TConfVoteFrame::OnLayoutChanged(TUIConfLayoutChangedMsg&) { RealignViews(); }

}  // namespace quarv
