#pragma once

// The results view: the subject, the statistic (attendance and voters) and
// one table per question. In view-results mode it is the presenter's own
// look while voting runs or after the stop; in published mode it is what
// every member sees while the vote is published, and the presenter's close
// ends the publication for everybody (11404 with status 3). The results
// follow incoming answers live.
//
// GUI thread only.

#include <QList>
#include <QStringList>

#include "quarv/PublishedText.h"
#include "quarv/VoteViewFram.h"

namespace quarv {

class TImServerDisconnectedMsg;
class TVoteDestroyedMsg;
class TVoteLabel;
class TVoteRecvAnswerMsg;
class TVoteReportPanel;

class TVotePublishingFrame : public TVoteViewFrame {
  Q_OBJECT
  // The statistic line of the shown vote, for the GUI probe.
  Q_PROPERTY(QStringList RowTexts READ RowTexts)

 public:
  TVotePublishingFrame(QWidget* owner, bool viewResults);
  TVotePublishingFrame(QWidget* owner = nullptr) : TVotePublishingFrame(owner, false) {}

  void Translate() override;
  bool ViewResults() const { return m_viewResults; }
  // Takes the vote (by id, empty for none) and builds the results when it is
  // another vote; the close caption follows in every case.
  void SetVote(const QString& voteId);
  // "会议实到 %d 人，%d 人参与投票" of the shown vote.
  QString StatisticText() const;
  QStringList RowTexts() const;

  void btnCloseClick();

  // The current build's statistic label; null when no vote is shown.
  TVoteLabel* lblStatistic = nullptr;
  QList<TVoteReportPanel*> ReportPanels() const { return m_reportPanels; }

  QUARV_PUBLISHED_TEXT(ResCloseCaption, QStringLiteral("关闭"));
  QUARV_PUBLISHED_TEXT(ResExitViewResultCaption, QStringLiteral("退出查看结果"));
  QUARV_PUBLISHED_TEXT(ResExitPublishCaption, QStringLiteral("结束公布结果"));
  QUARV_PUBLISHED_TEXT(ResVoteStatisticFmt, QStringLiteral("会议实到 %d 人，%d 人参与投票"));
  QUARV_PUBLISHED_TEXT(ResTableColChoiceText, QStringLiteral("选择项"));
  QUARV_PUBLISHED_TEXT(ResTableColPercent, QStringLiteral("比例"));
  QUARV_PUBLISHED_TEXT(ResTableColUserCount, QStringLiteral("人数"));

 private:
  void Rebuild();
  void UpdateCloseCaption();
  void OnVoteDestroyed(TVoteDestroyedMsg& msg);
  void OnVoteRecvAnswer(TVoteRecvAnswerMsg& msg);
  void OnImServerDisconnected(TImServerDisconnectedMsg& msg);

  const bool m_viewResults;
  QList<TVoteReportPanel*> m_reportPanels;
};

}  // namespace quarv
