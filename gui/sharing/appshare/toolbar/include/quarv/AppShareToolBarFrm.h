#pragma once

// TAppShareToolBarForm: the presenter's floating bar while the conference
// shares the screen. A frameless, stay-on-top tool window (no taskbar
// entry) centred at the top of the monitor it was made on; a second after
// the mouse left it, it slides up 3 pixels every 100 ms until 3 pixels
// stay visible, and the mouse entering brings it back. It switches the
// shared program, chooses a clear or a fluent picture, hands remote
// control to one member who asked for it (a red dot blinks while members
// wait), annotates the frozen desktop on a canvas of the whiteboard area,
// and ends the share. There is at most one; destroying it while a
// conference is current destroys the share for everybody.
//
// Remote control here is the conference's permission of type 4: the bar
// grants it with status 3 and takes it back with status 1; requests for
// members who left are never sent. The share's replay follows the grant
// (TAppShareObject::SetControlGranted).
//
// Closing asks first, unless forced: a lost presenter role, the conference
// window going, CloseToolBar, or kWmClose with 100, 100.
//
// Keyboard: the bar's buttons are in the Tab order; the menu key opens the
// menu of the focused menu button; Esc leaves mark mode.
//
// GUI thread only.

#include <QImage>
#include <QList>
#include <QPointer>
#include <QStringList>
#include <QToolButton>
#include <cstdint>

#include "quarv/BaseFrm.h"
#include "quarv/ImageList.h"
#include "quarv/PublishedText.h"
#include "quarv/WBDataRecall.h"

class QAction;
class QLabel;
class QMenu;
class QScreen;
class QSlider;

namespace quarv {

class IAnnotationCanvas;
class TConfApplyPermissionMsg;
class TConfMemberExitMsg;
class TConfPermissionGrantedMsg;
class TGuiTimer;
class TMvsPanel;
class TUIConfMainFormDestroyedMsg;
class TUIIMUserBaseInfoChangedMsg;
class TUser;
class TWBoardDocShareCreatedMsg;
class TWBoardPageBackgroundMsg;

// The remote-control button: its menu of applicants, and the red dot while
// they wait.
class TAppShareRemoteButton : public QToolButton {
  Q_OBJECT

 public:
  using QToolButton::QToolButton;
  static constexpr int kDotSize = 8;
  static constexpr int kDotRight = 12;
  static constexpr int kDotTop = 4;

  bool DotShown = false;

 protected:
  void paintEvent(QPaintEvent* event) override;
};

class TAppShareToolBarForm : public TBaseForm {
  Q_OBJECT
  Q_PROPERTY(bool MarkMode READ MarkMode)
  Q_PROPERTY(bool HiddenAtTop READ HiddenAtTop)
  Q_PROPERTY(int Level READ Level)
  Q_CLASSINFO("ProbeProperties", "MarkMode,HiddenAtTop,Level")

 public:
  static constexpr int kBarWidth = 800;
  static constexpr int kBarHeight = 37;
  static constexpr int kPermRemoteControl = 4;
  static constexpr int kStatusNone = 1;
  static constexpr int kStatusGranted = 3;
  // Sliding out of sight.
  static constexpr int kFirstSlideMs = 1000;
  static constexpr int kSlideMs = 100;
  static constexpr int kSlideStep = 3;
  static constexpr int kVisibleRest = 3;
  static constexpr int kCheckMs = 200;
  static constexpr int kDelayActiveMs = 2000;
  static constexpr int kRedPointMs = 500;
  // kWmClose with these parameters closes without asking.
  static constexpr int kNoConfirmParam = 100;
  // The local document share of the frozen picture.
  static constexpr int kLocalDocShare = 2;

  // The open bar, or one made (owned by the application) and shown; a new
  // one offers annotation when allowed.
  static TAppShareToolBarForm* ShowToolBar(bool annotationAllowed);
  // Closes the open bar without asking.
  static void CloseToolBar();
  static TAppShareToolBarForm* Find();

  explicit TAppShareToolBarForm(QWidget* owner = nullptr);
  ~TAppShareToolBarForm() override;

  void Translate() override;
  void RefreshTitle();
  void UpdateActions();

  // One step of the slide for a bar at top of that height on a monitor
  // whose top is monitorTop: the new top, and whether it is hidden now.
  static int SlideTop(int top, int height, int monitorTop, bool& hidden);

  bool MarkMode() const { return m_markMode; }
  bool HiddenAtTop() const { return m_hidden; }
  int Level() const { return m_level; }
  bool MouseHasBeenOver() const { return m_mouseOver; }
  QList<int64_t> Applicants() const { return m_applicants; }
  int64_t ControllerID() const { return m_controllerId; }
  const QStringList& SnapshotFiles() const { return m_snapshotFiles; }
  IAnnotationCanvas* Canvas() const { return m_canvas; }
  const QImage& FrozenPicture() const { return m_frozen; }
  QScreen* Monitor() const;
  QString Title() const;

  // The mouse came onto the bar: it slides in and waits for the mouse.
  void SlideIn();
  void EnterMarkMode();
  void LeaveMarkMode();
  void CancelRemoteControl();
  void AcceptUserRemoteControl(int64_t userId);
  void SetLevel(int level);
  void ChangeApp();
  // Rebuilds the remote-control menu and runs it under its button.
  void PopupRemoteControl();
  void PopupLevels();
  void SelectTool(TWBCmdTypeEnum tool);
  void SelectColor(const QColor& color);

  TMvsPanel* pnlToolBar = nullptr;
  QLabel* pbLogo = nullptr;
  QLabel* lblAppShare = nullptr;
  QToolButton* btnChangeApp = nullptr;
  QToolButton* btnDrawMark = nullptr;
  TAppShareRemoteButton* btnRemoteControl = nullptr;
  QToolButton* btnLevels = nullptr;
  QToolButton* btnStopAppShare = nullptr;
  TMvsPanel* pnlMarkBar = nullptr;
  TMvsPanel* pnlToolsBar = nullptr;
  TMvsPanel* pnlPenWidthBar = nullptr;
  TMvsPanel* pnlColorBar = nullptr;
  TMvsPanel* pnlSaveBar = nullptr;
  QSlider* trbPenWidth = nullptr;
  QMenu* ppRemoteControl = nullptr;
  QMenu* ppLevels = nullptr;
  QAction* acChangeApp = nullptr;
  QAction* acDrawMark = nullptr;
  QAction* acStopAppShare = nullptr;
  QAction* acLevelClear = nullptr;
  QAction* acLevelFluent = nullptr;
  QAction* acNormalPen = nullptr;
  QAction* acAlphaPen = nullptr;
  QAction* acLaserPen = nullptr;
  QAction* acErasePen = nullptr;
  QAction* acNone = nullptr;
  QAction* acColorRed = nullptr;
  QAction* acColorLime = nullptr;
  QAction* acColorBlue = nullptr;
  QAction* acColorYellow = nullptr;
  QAction* acColorMore = nullptr;
  QAction* acSave = nullptr;
  // The bar's pictures, replaceable by the strip file
  // "ImageList/TAppShareToolBarForm_pilAppShare.png".
  enum TPicture {
    piChangeApp,
    piDrawMark,
    piRemoteControl,
    piStopAppShare,
    piNormalPen,
    piAlphaPen,
    piLaserPen,
    piErasePen,
    piNone,
    piColorMore,
    piSave,
    piCount
  };
  static constexpr int kPictureSize = 20;
  TImageList pilAppShare{kPictureSize, kPictureSize};
  TGuiTimer* tmHide = nullptr;
  TGuiTimer* tmCheck = nullptr;
  TGuiTimer* tmDelayActive = nullptr;
  TGuiTimer* tmRedPoint = nullptr;

  QUARV_PUBLISHED_TEXT(ResAcceptUserRemoteControlFmt, QStringLiteral("同意 %s 远程控制"));
  QUARV_PUBLISHED_TEXT(ResAppShareTitle, QStringLiteral("分享屏幕"));
  QUARV_PUBLISHED_TEXT(ResCancelRemoteControl, QStringLiteral("取消远程控制"));
  QUARV_PUBLISHED_TEXT(ResConfirmStopAppShare, QStringLiteral("您确定要停止分享屏幕吗？"));
  QUARV_PUBLISHED_TEXT(ResEnterMarkMode, QStringLiteral("开始标注"));
  QUARV_PUBLISHED_TEXT(ResLeaveMarkMode, QStringLiteral("退出标注"));
  QUARV_PUBLISHED_TEXT(ResRefuseAllRemoteControlApply, QStringLiteral("拒绝所有远程控制申请"));
  QUARV_PUBLISHED_TEXT(ResUserApplyRemoteControlFmt, QStringLiteral("%s 申请远程控制"));
  QUARV_PUBLISHED_TEXT(ResUserHadExitConfFmt, QStringLiteral("%s 已经离开会议"));

 protected:
  bool CloseQuery() override;
  void DoClose(TCloseAction& action) override;
  void DoShow() override;
  void WndMessage(TWindowMessageEvent& message) override;
  bool eventFilter(QObject* watched, QEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void paintEvent(QPaintEvent* event) override;

 private:
  void BuildToolBar();
  void BuildMarkBar();
  void Layout();
  void LayoutMarkBar();
  void MakeTopMost();
  void SetCaption(const QString& text);
  void ForceClose();
  // Remote control follows the grants: on while a member other than me holds it.
  void ApplyControlGrant();
  void EnableRemoteButton(bool resetCaption);
  void RemoveApplicant(int64_t userId);
  bool InConf(int64_t userId) const;
  TUser* FindUser(int64_t userId) const;
  QString NameOf(int64_t userId) const;
  void RunMenu(QMenu* menu, QWidget* under);
  void DeleteSnapshotFiles();

  void tmHideTimer();
  void tmCheckTimer();
  void tmDelayActiveTimer();
  void tmRedPointTimer();

  void OnApplyPermission(TConfApplyPermissionMsg& msg);
  void OnPermissionGranted(TConfPermissionGrantedMsg& msg);
  void OnMemberExit(TConfMemberExitMsg& msg);
  void OnUserBaseInfoChanged(TUIIMUserBaseInfoChangedMsg& msg);
  void OnConfMainFormDestroyed(TUIConfMainFormDestroyedMsg& msg);
  void OnDocShareCreated(TWBoardDocShareCreatedMsg& msg);
  void OnPageBackground(TWBoardPageBackgroundMsg& msg);

  QPointer<QScreen> m_monitor;
  QList<int64_t> m_applicants;
  int64_t m_controllerId = 0;
  int m_level = 0;
  bool m_markMode = false;
  bool m_hidden = false;
  bool m_mouseOver = false;
  bool m_menuOpen = false;
  bool m_forcedClose = false;
  bool m_redPointTag = false;
  QImage m_frozen;
  IAnnotationCanvas* m_canvas = nullptr;
  QStringList m_snapshotFiles;
};

}  // namespace quarv
