/*
 * Shows the results of one vote: its title, a line with attendance and answer counts, and a report
 * panel per question. SetVote selects the vote and Rebuild creates the widgets. An incoming answer
 * does not rebuild them; it renews the statistic line and has the report panels repaint, which
 * makes them count again. Closing the frame can also stop the vote, depending on the view mode and
 * the user's control permission.
 */
#include "quarv/VotePublishingFram.h"

#include <QPushButton>
#include <QVBoxLayout>

#include "quarv/CmdSenders.h"
#include "quarv/ImMsgs.h"
#include "quarv/PalvoUtils.h"
#include "quarv/User.h"
#include "quarv/Vote.h"
#include "quarv/VoteControls.h"
#include "quarv/VoteMsgs.h"
#include "quarv/VoteProcessingFram.h"
#include "quarv/VoteReportPanel.h"
#include "quarv/WindowContext.h"

namespace quarv {

TVotePublishingFrame::TVotePublishingFrame(QWidget* owner, bool viewResults)
    : TVoteViewFrame(owner), m_viewResults(viewResults) {
  setObjectName(QStringLiteral("VotePublishingFrame"));
  SetNames(QStringLiteral("sbxReport"), QStringLiteral("pnlReport"));
  connect(btnClose, &QPushButton::clicked, this, &TVotePublishingFrame::btnCloseClick);
  TQMsgMonitor& bus = WindowCtx().Bus();
  bus.AddListener<TVoteDestroyedMsg>(this, &TVotePublishingFrame::OnVoteDestroyed);
  bus.AddListener<TVoteRecvAnswerMsg>(this, &TVotePublishingFrame::OnVoteRecvAnswer);
  bus.AddListener<TImServerDisconnectedMsg>(this, &TVotePublishingFrame::OnImServerDisconnected);
}

void TVotePublishingFrame::Translate() {
  TVoteViewFrame::Translate();
  UpdateCloseCaption();
  Rebuild();
}

// The result view takes precedence over the permission. The publish caption appears under the same
// two conditions that make btnCloseClick stop the vote, so change them together.
void TVotePublishingFrame::UpdateCloseCaption() {
  const TUser* me = WindowCtx().Me();
  const bool presenter = me != nullptr && me->HasControlPermission();
  btnClose->setText(m_viewResults ? ResExitViewResultCaption.Text()
                    : presenter   ? ResExitPublishCaption.Text()
                                  : ResCloseCaption.Text());
}

void TVotePublishingFrame::SetVote(const QString& voteId) {
  if (voteId != m_voteId) {
    m_voteId = voteId;
    Rebuild();
    ScrollToTop();
  }
  // Runs even when the ID is unchanged, because the user's permission may have changed since the
  // last call.
  UpdateCloseCaption();
}

QString TVotePublishingFrame::StatisticText() const {
  const TVote* vote = Vote();
  if (vote == nullptr) return {};
  QString text = ResVoteStatisticFmt.Text();
  // Each pass fills the first "%d" still left, so attendance goes in first and the number of
  // answers second: "%d / %d" with 12 and 5 becomes "12 / 5". A text with fewer placeholders drops
  // the values left over.
  for (int value : {TVoteReportPanel::Attendance(*vote), vote->UserAnswersList().GetCount()}) {
    const qsizetype at = text.indexOf(QStringLiteral("%d"));
    if (at >= 0) text.replace(at, 2, QString::number(value));
  }
  return text;
}

QStringList TVotePublishingFrame::RowTexts() const {
  if (lblStatistic == nullptr) return {};
  return {lblStatistic->text()};
}

void TVotePublishingFrame::Rebuild() {
  TPalvofn::BeginUpdate(this);
  ClearPanel();
  m_reportPanels.clear();
  // Null marks a frame without a report; RowTexts and OnVoteRecvAnswer test for it.
  lblStatistic = nullptr;
  const TVote* vote = Vote();
  if (vote == nullptr) {
    TPalvofn::EndUpdate();
    return;
  }
  auto* head = new TVotePanel(InnerPanel(), kBorder);
  auto* subject = new TVoteLabel(vote->VoteTitle, head);
  QFont big = font();
  big.setBold(true);
  big.setPointSize(big.pointSize() + TVoteProcessingFrame::kTitleSizeIncrease);
  subject->setFont(big);
  subject->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
  lblStatistic = new TVoteLabel(StatisticText(), head);
  head->layout()->addWidget(subject);
  head->layout()->addWidget(lblStatistic);
  InnerLayout()->addWidget(head);
  for (QWidget* widget :
       {static_cast<QWidget*>(head), static_cast<QWidget*>(subject), static_cast<QWidget*>(lblStatistic)})
    FocusBoxOnClick(widget);

  // The order must match the grid's columns: choice text, percentage, count.
  const QStringList captions = {ResTableColChoiceText.Text(), ResTableColPercent.Text(),
                                ResTableColUserCount.Text()};
  for (int i = 0; i < vote->QuestionList().GetCount(); ++i) {
    // The panel is given IDs, not pointers into the vote, and looks the vote up again at each
    // count.
    auto* panel =
        new TVoteReportPanel(InnerPanel(), m_voteId, vote->QuestionList().GetItem(i)->QuestionID, captions);
    InnerLayout()->addWidget(panel);
    FocusBoxOnClick(panel);
    FocusBoxOnClick(panel->TitleLabel());
    m_reportPanels << panel;
  }
  AddSpacer();
  TPalvofn::EndUpdate();
}

// A user with control permission ends the vote by closing, except in the result view. The status
// change must come before SetVote, which clears the ID it needs.
void TVotePublishingFrame::btnCloseClick() {
  const TUser* me = WindowCtx().Me();
  if (Vote() != nullptr && !m_viewResults && me != nullptr && me->HasControlPermission())
    WindowCtx().CmdSenders().Vote().ChangeStatus(m_voteId, TVote::kStatusStopped);
  SetVote(QString());
  hide();
}

void TVotePublishingFrame::OnVoteDestroyed(TVoteDestroyedMsg&) {
  // Acts only when the vote shown here can no longer be found. A frame that has no vote set is
  // left alone.
  if (m_voteId.isEmpty() || Vote() != nullptr) return;
  SetVote(QString());
  hide();
}

void TVotePublishingFrame::OnVoteRecvAnswer(TVoteRecvAnswerMsg& msg) {
  // Answers to other votes are ignored, as are those that arrive before a report has been built.
  if (msg.VoteID != m_voteId || lblStatistic == nullptr) return;
  lblStatistic->setText(StatisticText());
  for (TVoteReportPanel* panel : m_reportPanels) panel->RepaintGrid();
}

void TVotePublishingFrame::OnImServerDisconnected(TImServerDisconnectedMsg&) { SetVote(QString()); }

}  // namespace quarv
