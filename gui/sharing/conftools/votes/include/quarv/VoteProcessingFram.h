#pragma once

// The voting view: a vote as a questionnaire, the subject over one panel
// per question (radio buttons for a single choice, check boxes for a
// multiple choice), submit and reset under them. The current user ticks
// and submits the answers (11406); an answered vote shows the own ticks,
// disabled. In preview mode the presenter sees the same questionnaire and
// nothing is sent.
//
// GUI thread only.

#include <QList>

#include "quarv/PublishedText.h"
#include "quarv/VoteViewFram.h"

namespace quarv {

class TConfPermissionGrantedMsg;
class TImServerDisconnectedMsg;
class TVoteButton;
class TVoteDestroyedMsg;
class TVoteLabel;
class TVotePanel;
class TVoteRecvAnswerMsg;

class TVoteProcessingFrame : public TVoteViewFrame {
  Q_OBJECT

 public:
  static constexpr int kButtonWidth = 120;
  // The subject is this much larger than the frame's font.
  static constexpr int kTitleSizeIncrease = 8;

  TVoteProcessingFrame(QWidget* owner, bool preview);
  TVoteProcessingFrame(QWidget* owner = nullptr) : TVoteProcessingFrame(owner, false) {}

  void Translate() override;
  bool Preview() const { return m_preview; }
  // Takes the vote (by id, empty for none) and builds the questionnaire, in
  // preview mode always, otherwise only when it is another vote.
  void SetVote(const QString& voteId);

  void btnSubmitClick();
  void btnResetClick();
  void btnCloseClick();

  // The current build's controls; null when no vote is shown.
  TVoteButton* btnSubmit = nullptr;
  TVoteButton* btnReset = nullptr;
  // The question panels in question order.
  QList<TVotePanel*> QuestionPanels() const { return m_questionPanels; }
  TVoteLabel* QuestionTitle(const TVotePanel* panel) const;

  QUARV_PUBLISHED_TEXT(ResSubmitBtnCaption, QStringLiteral("提交"));
  QUARV_PUBLISHED_TEXT(ResResetBtnCaption, QStringLiteral("重置"));
  QUARV_PUBLISHED_TEXT(ResExitPreviewCaption, QStringLiteral("退出预览"));
  QUARV_PUBLISHED_TEXT(ResCloseCaption, QStringLiteral("关闭"));
  QUARV_PUBLISHED_TEXT(ResHasQuestionNotVote, QStringLiteral("尚有题目未答完，不能提交。"));
  QUARV_PUBLISHED_TEXT(ResConfirmSubmitVote, QStringLiteral("您确定要提交投票吗？"));
  QUARV_PUBLISHED_TEXT(ResVotedAlreadyCapiton, QStringLiteral("您已经投过票了"));
  QUARV_PUBLISHED_TEXT(ResThanksForVote, QStringLiteral("投票成功，谢谢您的参与。"));
  QUARV_PUBLISHED_TEXT(ResVoteFailureByFinished, QStringLiteral("投票已结束，本次投票失败。"));

 private:
  void Rebuild();
  void ShowAnswered();
  void UpdateToolBar();
  // The letters ticked in the panel: the checked radio button's, or every
  // checked check box's in choice order.
  static QString TickedLetters(const TVotePanel* panel);
  void OnImServerDisconnected(TImServerDisconnectedMsg& msg);
  void OnPermissionGranted(TConfPermissionGrantedMsg& msg);
  void OnVoteRecvAnswer(TVoteRecvAnswerMsg& msg);
  void OnVoteDestroyed(TVoteDestroyedMsg& msg);

  const bool m_preview;
  QList<TVotePanel*> m_questionPanels;
};

}  // namespace quarv
