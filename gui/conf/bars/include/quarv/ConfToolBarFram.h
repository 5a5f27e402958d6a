#pragma once

// TConfToolBarFrame: the button bar down the left of the conference window.
// Its buttons invite members, show or hide the member list and the chat,
// choose what the data area shows (screen sharing, document, whiteboard,
// vote), open the conference file manager, the layout picker and the
// double-screen menu, and open help. It writes the conference layout and
// sends a few commands; the frames behind the data area do the rest.
//
// The buttons stack from the top, 46 pixels apart; a hidden one takes no
// place (a guest has no invite button, no whiteboard module no document
// or whiteboard button, no video module no screen sharing, one monitor no
// double screen). The check states of the data-area buttons follow the
// layout record; while the sync mode is on, only the chair (for the
// panels and the layout) or the presenter (for the data area) may change
// them. A data-area choice in double-screen mode keeps the main layout:
// the data area is on the second monitor.
//
// Actions whose dialog belongs to a library that is not registered (the
// document chooser, the file manager) are disabled until it is.
//
// Keyboard: Tab walks the buttons top to bottom; Enter or Space presses
// one; each button's hint is its accessible name.
//
// GUI thread only.

#include <QImage>
#include <QPointer>
#include <QString>
#include <QToolButton>

#include "quarv/BaseConfMainFram.h"
#include "quarv/PublishedText.h"

class QAction;
class QMenu;

namespace quarv {

class TConfChairChangedMsg;
class TConfPermissionGrantedMsg;
class TConfSelectLayoutPopupForm;
class TGuiTimer;
class TMvsPanel;
class TUIConfBaseInfoCanInviteReportMsg;
class TUIConfBaseInfoSyncModeReportMsg;
class TUIConfDataShareChangedMsg;
class TUIConfLayoutChangedMsg;
class TUIConfObjectPropsChangedMsg;
class TUIConfOpenFileMgrFormMsg;

// The file manager's button: it draws the turning transfer mark over its
// lower-left corner while Tag is 0 or more.
class TConfFileMgrButton : public QToolButton {
  Q_OBJECT

 public:
  using QToolButton::QToolButton;

  int Tag = -1;
  QImage Picture;

 protected:
  void paintEvent(QPaintEvent* event) override;
};

class TConfToolBarFrame : public TBaseConfMainFrame {
  Q_OBJECT

 public:
  static constexpr int kButtonWidth = 44;
  static constexpr int kButtonHeight = 35;
  static constexpr int kHelpSize = 35;
  // The first button's top and the step from one button to the next (35
  // high, 11 apart).
  static constexpr int kFirstTop = 12;
  static constexpr int kButtonStep = 46;
  static constexpr int kHelpPanelHeight = 60;
  // The help panel's grey, RGB(241, 241, 241).
  static constexpr unsigned kHelpPanelColor = 0xFFF1F1F1u;
  static constexpr int kFileTransCheckMs = 100;
  // The transfer mark turns this far per check.
  static constexpr int kFileTransStepDegrees = 60;
  static constexpr int kLayoutPopupWidth = 180;

  explicit TConfToolBarFrame(QWidget* owner = nullptr);
  ~TConfToolBarFrame() override;

  void Translate() override;
  // Visibility, stacking and the invite right.
  void UpdateButtons();
  // Enabled and checked states by the chair, presenter and sync mode.
  void UpdateActions();
  void UpdateShareHints();
  // The file manager's "transfer started": the mark starts turning.
  void StartFileTransAnimation();
  // The document chooser, after the click that asked for it.
  void SelectDocShare();
  TConfSelectLayoutPopupForm* LayoutPopup() const;

  TMvsPanel* pnlHelp = nullptr;
  QToolButton* btnInvite = nullptr;
  QToolButton* btnUserList = nullptr;
  QToolButton* btnChat = nullptr;
  QToolButton* btnAppShare = nullptr;
  QToolButton* btnDocShare = nullptr;
  QToolButton* btnWBoard = nullptr;
  QToolButton* btnVote = nullptr;
  TConfFileMgrButton* btnFileMgr = nullptr;
  QToolButton* btnLayouts = nullptr;
  QToolButton* btnDoubleScreenMode = nullptr;
  QToolButton* btnHelp = nullptr;
  QAction* acInvite = nullptr;
  QAction* acUserList = nullptr;
  QAction* acChat = nullptr;
  QAction* acAppShare = nullptr;
  QAction* acDocShare = nullptr;
  QAction* acWBoard = nullptr;
  QAction* acVote = nullptr;
  QAction* acFileMgr = nullptr;
  QAction* acLayout = nullptr;
  QAction* acDoubleScreenMode = nullptr;
  QAction* acHelp = nullptr;
  QMenu* ppDobuleScreenMode = nullptr;
  QAction* pmDoubleScreenSingle = nullptr;
  QAction* pmDoubleScreenLeft = nullptr;
  QAction* pmDoubleScreenRight = nullptr;
  TGuiTimer* tmCheckFileTrans = nullptr;

  QUARV_PUBLISHED_TEXT(ResInviteUser, QStringLiteral("邀请用户"));
  QUARV_PUBLISHED_TEXT(ResInviteUserDisabled, QStringLiteral("主持人禁止使用此功能"));
  QUARV_PUBLISHED_TEXT(ResNeedControlPermission, QStringLiteral("请先申请主讲，然后再试。"));
  QUARV_PUBLISHED_TEXT(ResAppShare, QStringLiteral("分享屏幕"));
  QUARV_PUBLISHED_TEXT(ResNotHaveAppShare, QStringLiteral("当前没有分享屏幕"));
  QUARV_PUBLISHED_TEXT(ResDocShare, QStringLiteral("文档共享"));
  QUARV_PUBLISHED_TEXT(ResNotHaveSharingDoc, QStringLiteral("当前没有共享的文档"));
  QUARV_PUBLISHED_TEXT(ResWBoardShare, QStringLiteral("白板共享"));
  QUARV_PUBLISHED_TEXT(ResNotHaveSharingWBoard, QStringLiteral("当前没有共享的白板"));

 protected:
  bool event(QEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  QToolButton* NewButton(const char* name, QAction* action, const QString& icon);
  void SubscribeBusMsgs();
  bool IsCurrentConf(int64_t confId) const;
  // The rule of the four data-area buttons' check states.
  void CheckDataOpActions();
  // Chooses a data-area kind: checks its action, switches the layout.
  void ChooseDataOp(QAction* action, int kind);
  void acInviteExecute();
  void acAppShareExecute();
  void acWBoardExecute();
  void acVoteExecute();
  void acFileMgrExecute();
  void acLayoutExecute();
  void acDoubleScreenModeExecute();
  void SetDoubleScreen(bool on, int position);
  void CheckFileTrans();

  void OnPermissionGranted(TConfPermissionGrantedMsg& msg);
  void OnChairChanged(TConfChairChangedMsg& msg);
  void OnCanInviteReport(TUIConfBaseInfoCanInviteReportMsg& msg);
  void OnPropsChanged(TUIConfObjectPropsChangedMsg& msg);
  void OnLayoutChanged(TUIConfLayoutChangedMsg& msg);
  void OnDataShareChanged(TUIConfDataShareChangedMsg& msg);
  void OnOpenFileMgr(TUIConfOpenFileMgrFormMsg& msg);
  void OnSyncModeReport(TUIConfBaseInfoSyncModeReportMsg& msg);

  // A top-level window of its own, made on first use.
  QPointer<TConfSelectLayoutPopupForm> FLayoutPopup;
  // Re-entry guard of the data-area actions (a chooser may be open).
  bool FBusy = false;
};

}  // namespace quarv
