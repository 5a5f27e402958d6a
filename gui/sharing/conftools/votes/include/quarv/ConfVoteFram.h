#pragma once

// The conference window's data-area frame for votes: the presenter's vote
// list and the four vote views (preview, voting, results, published) over
// the window's background, all filling the client panel. Which of them
// shows follows the votes' statuses and the current user's presenter role.
// Its children are made first and its own listeners after theirs, so that
// for one event the list has updated the votes before this frame looks.
// It realigns its children itself, also on a layout change of the window.
//
// GUI thread only.

#include "quarv/BaseConfMainFram.h"

namespace quarv {

class TConfPermissionGrantedMsg;
class TConfWelcomeControl;
class TImServerDisconnectedMsg;
class TUIConfLayoutChangedMsg;
class TVoteCreatedMsg;
class TVoteListFrame;
class TVoteProcessingFrame;
class TVotePublishingFrame;
class TVoteStatusChangedMsg;
class TVoteViewFrame;
enum class TVoteShowMode;

class TConfVoteFrame : public TBaseConfMainFrame {
  Q_OBJECT

 public:
  explicit TConfVoteFrame(QWidget* owner = nullptr);
  ~TConfVoteFrame() override;

  // Every child to the client panel's rectangle.
  void RealignViews();

  TVoteListFrame* ListFrame() const { return m_list; }
  TVoteProcessingFrame* PreviewFrame() const { return m_preview; }
  TVoteProcessingFrame* VotingFrame() const { return m_voting; }
  TVotePublishingFrame* ResultsFrame() const { return m_results; }
  TVotePublishingFrame* PublishedFrame() const { return m_published; }

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  template <class T>
  void ShowView(T* view, const QString& voteId);
  void OnShowVote(const QString& voteId, TVoteShowMode mode);
  void ShowByStatus(const QString& voteId);
  // The views as the current user's role says.
  void ApplyPresenterRole();
  void OnVoteCreated(TVoteCreatedMsg& msg);
  void OnVoteStatusChanged(TVoteStatusChangedMsg& msg);
  void OnPermissionGranted(TConfPermissionGrantedMsg& msg);
  void OnImServerDisconnected(TImServerDisconnectedMsg& msg);
  void OnLayoutChanged(TUIConfLayoutChangedMsg& msg);

  TConfWelcomeControl* m_welcome;
  TVoteListFrame* m_list;
  TVoteProcessingFrame* m_preview;
  TVoteProcessingFrame* m_voting;
  TVotePublishingFrame* m_results;
  TVotePublishingFrame* m_published;
};

}  // namespace quarv
