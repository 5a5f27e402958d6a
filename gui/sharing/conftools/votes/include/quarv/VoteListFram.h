#pragma once

// The presenter's list of the conference's votes with the eight vote
// actions (tool bar and popup menu). Every action that changes a vote sends
// its request through the vote command sender; the list follows the vote
// events, and it is the only writer of the conference's vote list: a new
// vote enters it only with its 21401, Delete, 21402 and a lost connection
// free votes at once. It looks its votes up by id whenever it acts.
//
// GUI thread only.

#include <QList>
#include <QString>
#include <QStringList>
#include <initializer_list>

#include "quarv/BaseFram.h"
#include "quarv/ImageList.h"
#include "quarv/PublishedText.h"

class QAction;
class QMenu;
class QToolButton;
class QTreeWidgetItem;

namespace quarv {

class TConfPermissionGrantedMsg;
class TImServerDisconnectedMsg;
class TTntListViewFix;
class TVote;
class TVoteContentChangedMsg;
class TVoteCreatedMsg;
class TVoteDestroyedMsg;
class TVoteRecvAnswerMsg;
class TVoteStatusChangedMsg;
class TVoteTotalUserCountChangedMsg;

// How a view shows a vote.
enum class TVoteShowMode { Preview = 0, Vote = 1, ViewResult = 2 };

class TVoteListFrame : public TBaseFrame {
  Q_OBJECT
  // The listed votes as "<subject>|<status>", for the GUI probe.
  Q_PROPERTY(QStringList RowTexts READ RowTexts)

 public:
  // The tool bar's and the list's pictures.
  static constexpr int kPictureSize = 16;
  static constexpr int kStatusColumnWidth = 200;

  explicit TVoteListFrame(QWidget* owner = nullptr);
  ~TVoteListFrame() override;

  void Translate() override;
  // One item per vote of the conference; selects, focuses and shows the
  // vote's item when the id is in the list, else keeps the selection.
  void RefreshList(const QString& voteId = QString());
  // Recomputes the actions' enabled states.
  void UpdateActions();
  // The selected vote; null when none.
  TVote* SelectedVote() const;
  QString StatusText(int status) const;
  QStringList RowTexts() const;

  void acVoteNewExecute();
  void acVoteEditExecute();
  void acVotePreviewExecute();
  void acVoteDeleteExecute();
  void acVoteStartExecute();
  void acVoteStopExecute();
  void acVoteViewResultExecute();
  void acVotePublishExecute();

  TTntListViewFix* lvVotes;
  QWidget* pnlButtons;
  QMenu* ppVotes;
  QList<QAction*> acVotes;
  QAction* acVoteNew;
  QAction* acVoteEdit;
  QAction* acVotePreview;
  QAction* acVoteDelete;
  QAction* acVoteStart;
  QAction* acVoteStop;
  QAction* acVoteViewResult;
  QAction* acVotePublish;
  TImageList ilVotes{kPictureSize, kPictureSize};
  TImageList ilVoteItems{kPictureSize, kPictureSize};

  QUARV_PUBLISHED_TEXT(ResConfirmDeleteVotes, QStringLiteral("您确定要删除当前选定的投票吗？"));
  QUARV_PUBLISHED_TEXT(ResVoteStatusUnStart, QStringLiteral("未开始"));
  QUARV_PUBLISHED_TEXT(ResVoteStatusProcessing, QStringLiteral("投票中"));
  QUARV_PUBLISHED_TEXT(ResVoteStatusUnPublish, QStringLiteral("已结束"));
  QUARV_PUBLISHED_TEXT(ResVoteStatusPublishing, QStringLiteral("已发布"));

 Q_SIGNALS:
  // A view is to show the vote.
  void OnShowVote(const QString& voteId, TVoteShowMode mode);

 private:
  void OnVoteCreated(TVoteCreatedMsg& msg);
  void OnVoteContentChanged(TVoteContentChangedMsg& msg);
  void OnVoteStatusChanged(TVoteStatusChangedMsg& msg);
  void OnVoteTotalUserCountChanged(TVoteTotalUserCountChangedMsg& msg);
  void OnVoteRecvAnswer(TVoteRecvAnswerMsg& msg);
  void OnVoteDestroyed(TVoteDestroyedMsg& msg);
  void OnImServerDisconnected(TImServerDisconnectedMsg& msg);
  void OnItemActivated(QTreeWidgetItem* item);
  void PopupMenu(const QPoint& at);
  // The selected vote when its status is one of those given.
  TVote* SelectedVoteIn(std::initializer_list<int> statuses) const;
  // Confirmed, online and still presenter: what New and Edit need to go on.
  bool MayChangeVotes() const;
  void ChangeStatus(TVote& vote, int status);

  QList<QToolButton*> m_buttons;
};

}  // namespace quarv
