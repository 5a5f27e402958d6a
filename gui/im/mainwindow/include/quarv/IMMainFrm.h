#pragma once

// TIMMainForm: the window a signed-in user lives in. Top to bottom: my
// name, signature, status and avatar with the feature buttons (pnlTop), the
// search box (pnlSearch), the tab bar (pnlFrameButtons), the frames of the
// five tabs (pnlMainFrames) and the bottom bar with the main menu
// (pnlBottom). One per process, made by ShowIMMainForm after the first
// login and kept until the process ends.
//
// The tab frames come from the frame registry (IMMainFrames.h); every other
// window it opens is reached through the window openers (FormOpeners.h),
// and an action whose window is not registered is disabled. Placement,
// edge hiding, hot keys, closing and minimising belong to TIMMainPlacement,
// which the window owns and calls from its own events.
//
// The bus listeners (IMMainEvents.cpp) are subscribed at creation, after
// the reminder manager's, and end with the window.
//
// Window messages: kWmShowForm (show and activate), kWmConfEnterFailed (a
// failed conference entry), kWmRemoveTaskbarButton, kWmDeferred kind 3 (my
// status changed).
//
// GUI thread only.

#include <QPointer>
#include <QRect>
#include <cstdint>
#include <map>
#include <memory>
#include <vector>

#include "quarv/BaseFrm.h"
#include "quarv/BaseIMMainFrame.h"
#include "quarv/PublishedText.h"
#include "quarv/UIType.h"

class QAction;
class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
class QToolButton;
class QFrame;

namespace quarv {

class TDrawObject;
class TFormOpeners;
class TIconButton;
class TIMMainPlacement;
class TQMsg;
class TUser;

class TImMeLogoutMsg;
class TImUserDestroyedMsg;
class TConfMeEnterResultMsg;
class TUIIMUserBaseInfoChangedMsg;
class TChatRecvTextMessageMsg;
class TSmsRecvTextMsg;
class TSmsSendTextResultMsg;
class TSipImChatInviteMsg;
class TUIIMShowFileCabmainFormMsg;

class TIMMainForm : public TBaseForm {
  Q_OBJECT
  // What the test probe reports of this window (quarv/GuiProbe.h): an
  // end-to-end test waits for the quiet time to end instead of guessing.
  Q_CLASSINFO("ProbeProperties", "OnlineNoticesQuiet,StatusHint")
  Q_PROPERTY(bool OnlineNoticesQuiet READ OnlineNoticesQuiet)
  // The status button's hint.
  Q_PROPERTY(QString StatusHint READ StatusHint)

 public:
  static constexpr int kWmShowForm = 2030;
  static constexpr int kWmConfEnterFailed = 2035;
  static constexpr int kWmRemoveTaskbarButton = 2037;
  // The deferred kind that carries a copy of a base-information change.
  static constexpr int kDeferredBaseInfo = 3;
  static constexpr int kMinWidth = 289;
  static constexpr int kMinHeight = 569;
  // The signature editor takes at most this many characters.
  static constexpr int kMaxSignLength = 100;
  // Status reports this soon after the group list ended raise no online
  // notice: they are the burst that follows the login.
  static constexpr int kOnlineNoticeQuietMs = 3000;
  static constexpr int kTabCount = 5;
  // The tab arrow's size.
  static constexpr int kArrowWidth = 13;
  static constexpr int kArrowHeight = 26;

  // Finds or creates the window; a new window's status button shows the
  // status picture. Shows it when show is set.
  static TIMMainForm* ShowIMMainForm(int status, bool show);
  // The process's window, or null.
  static TIMMainForm* Instance();

  // Places count tab buttons on a bar of the width: 1-pixel gaps, the
  // first (width - count + 1) mod count one pixel wider, the last to the
  // right edge. Empty when count is 0.
  static std::vector<QRect> TabBarLayout(int width, int height, int count);
  // Places count feature buttons on a panel of the width: each
  // (width - 8) div count wide from 4 pixels in. Captions show below three.
  static std::vector<QRect> BigButtonsLayout(int width, int height, int count);
  static bool BigButtonsShowCaptions(int count) { return count < 3; }

  explicit TIMMainForm(QWidget* owner = nullptr);
  ~TIMMainForm() override;

  void Translate() override;

  // ---- tabs and frames ----
  int CurrentTab() const { return m_currentTab; }
  void SelectFrame(int index);
  // The frame of a tab (created on demand), or null for a tab out of range.
  TBaseIMMainFrame* Frame(int index);
  TBaseIMMainFrame* SearchFrame() const { return m_searchFrame; }
  void UpdateFrameMarks();
  void UpdateBigButtons();
  void UpdateActions();
  void LayoutTabButtons();
  void LayoutBigButtons();

  // ---- my own name, status, signature ----
  void UpdateStatusHint();
  void UpdateNickname();
  // "<my id> - <title>" once logged in, else the application's title.
  void UpdateTitle();
  void UpdateSignButton();
  void BeginSignEdit();
  // Sends a changed signature; hides the editor. Only while it shows.
  void CommitSign();
  void CancelSign();
  bool SignEditing() const;

  // ---- search ----
  void ApplySearch();
  void CloseSearch();
  void LocateObject(TDrawObject* object, bool inOrganisation);

  // ---- menus ----
  void PrepareMenus();
  void PopupStatusMenu();
  void PopupAvatarMenu();
  void PopupMainMenu();
  // Where the main menu opens: above the bottom bar at the menu button.
  QPoint MainMenuPosition();

  // ---- state ----
  bool NewMail() const { return m_newMail; }
  int64_t GroupListEndTime() const { return m_groupListEndTime; }
  // Whether a contact coming online now raises no notice: before the group
  // list has ended, and in the quiet time after it.
  bool OnlineNoticesQuiet() const;
  QString StatusHint() const;
  TIMMainPlacement& Placement() { return *m_placement; }
  // The millisecond tick the window reads: the services' manual clock in
  // tests, the application's tick otherwise.
  static int64_t NowMs();

  // ---- components ----
  QFrame* pnlTop;
  QToolButton* btnTitleChangeSkin;
  QLabel* lblNickname;
  QPushButton* btnSign;
  QLineEdit* edtSign;
  QToolButton* btnOnlineStatus;
  QToolButton* btnAvatar;
  QFrame* pnlBigButtons;
  QToolButton* btnCreateConf;
  QToolButton* btnPhone;
  QToolButton* btnSMS;
  QToolButton* btnEmail;
  QToolButton* btnFileCab;
  QFrame* pnlSearch;
  QLineEdit* edtSearch;
  QToolButton* btnClear;
  QFrame* pnlFrameButtons;
  QFrame* pnlMainFrames;
  QFrame* pnlBottom;
  QToolButton* btnMain;
  QToolButton* btnMediaSettings;
  QToolButton* btnSearch;
  QToolButton* btnMsgMgr;
  QToolButton* btnConfVideos;
  QToolButton* btnIPCamera;
  QLabel* sStatusBar2;
  std::vector<TIconButton*> TabButtons;

  QMenu* ppStatus;
  QMenu* ppAvatar;
  QMenu* ppMain;
  QMenu* mmSystemOptions;
  QMenu* mmHelp;

  QAction* acSearchUser;
  QAction* acMediaSettings;
  QAction* acAddUserStatusInfo;
  QAction* acUserStatusInfoMgr;
  QAction* acMyPersonalInfo;
  QAction* acChangeAvatar;
  QAction* acSystemOptions;
  QAction* acSysOpBasic;
  QAction* acSysOpStatus;
  QAction* acSysOpChat;
  QAction* acSysOpSecure;
  QAction* acDisableAllSounds;
  QAction* acDisableTrayIconFlash;
  QAction* acChangePassword;
  QAction* acHomepage;
  QAction* acMsgMgr;
  QAction* acVodMgr;
  QAction* acExportHistory;
  QAction* acImportHistory;
  QAction* acIPCamera;
  QAction* acGroupSendFileMgr;
  QAction* acHelpTopic;
  QAction* acHelpAbout;
  QAction* acChangeSkin;
  QAction* acLog;
  QAction* acLogout;
  QAction* acExitApp;
  QAction* mmPhoneSipCreateVideoCall;

  QUARV_PUBLISHED_TEXT(ResEditSignHint, QStringLiteral("编辑个性签名"));
  QUARV_PUBLISHED_TEXT(ResURICannotBeEmpty, QStringLiteral("URI 不能为空。"));
  QUARV_PUBLISHED_TEXT(ResContactTab, QStringLiteral("联系人"));
  QUARV_PUBLISHED_TEXT(ResPubGroupTab, QStringLiteral("组织架构"));
  QUARV_PUBLISHED_TEXT(ResCrowdDiscussionTab, QStringLiteral("群和讨论组"));
  QUARV_PUBLISHED_TEXT(ResConfTab, QStringLiteral("会议"));
  QUARV_PUBLISHED_TEXT(ResRecentTab, QStringLiteral("最近联系人"));
  QUARV_PUBLISHED_TEXT(ResGetMessageHotKey, QStringLiteral("【提取消息热键】"));
  QUARV_PUBLISHED_TEXT(ResDot, QStringLiteral("、"));
  QUARV_PUBLISHED_TEXT(ResCaptureScreenHotKey, QStringLiteral("【捕捉屏幕热键】"));
  QUARV_PUBLISHED_TEXT(ResStatusBtnHintFmt,
                       QStringLiteral("在线状态菜单\r\n  当前状态：%s\r\n  声音：%s\r\n  会话消息：%s"));
  QUARV_PUBLISHED_TEXT(ResConfNotExistsFmt, QStringLiteral("会议%s不存在。"));
  QUARV_PUBLISHED_TEXT(ResPasswordErrorJoinConfFailureFmt, QStringLiteral("密码错误，加入会议%s失败。"));
  QUARV_PUBLISHED_TEXT(ResConferenceLockedCannotJoinFmt, QStringLiteral("会议%s已被主持人锁定，无法加入。"));
  QUARV_PUBLISHED_TEXT(ResChangeLook, QStringLiteral("更改外观"));
  QUARV_PUBLISHED_TEXT(ResConfirmLogout, QStringLiteral("您确定要退出，更换其他帐号登录吗？"));
  QUARV_PUBLISHED_TEXT(ResSwitchStatusToQuiet,
                       QStringLiteral("切换到“请勿打扰”状态。\r\n\r\n收到未读消息将不再闪动头像提示。"));
  QUARV_PUBLISHED_TEXT(ResNeedWebEmailURL, QStringLiteral("请启用邮件感知并输入 Web 邮箱地址。"));
  QUARV_PUBLISHED_TEXT(ResCrowdTitle, QStringLiteral("群"));
  QUARV_PUBLISHED_TEXT(ResDiscussionTitle, QStringLiteral("讨论组"));
  // The status hint's first line while the connection is lost.
  QUARV_PUBLISHED_TEXT(ResConnectionLost, QStringLiteral("与服务器的连接中断，正在重新连接……"));

 protected:
  void WndMessage(TWindowMessageEvent& message) override;
  void WMAfterShow() override;
  void DoClose(TCloseAction& action) override;
  bool eventFilter(QObject* watched, QEvent* event) override;
  void changeEvent(QEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  void BuildTop();
  void BuildSearch();
  void BuildTabs();
  void BuildBottom();
  void BuildActions();
  void BuildMenus();
  void WireActions();
  void RunPopup(QMenu* menu, const QPoint& at);
  QAction* NewAction(const char* name);
  void PaintAvatar();
  void PaintEmailButton();
  void ShowTabArrowMenu(int index);

  // Feature buttons and actions.
  void btnCreateConfClick();
  void btnPhoneClick();
  void btnSMSClick();
  void btnEmailClick();
  void btnFileCabClick();
  void btnAvatarClick();
  void acSearchUserExecute();
  void acMediaSettingsExecute();
  void acAddUserStatusInfoExecute();
  void acVodMgrExecute();
  void acLogoutExecute();
  // The SIP video call window for a URI asked for in an input box.
  void mmPhoneSipCreateVideoCallClick();
  void ShowLog();

  // ---- the bus (IMMainEvents.cpp) ----
  void SubscribeBusMsgs();
  void RouteToChatWindow(int64_t fromUserId, TGroupType groupType, int64_t groupId, bool isText,
                         TQMsg& event);
  void OnUserBaseInfoChanged(TUIIMUserBaseInfoChangedMsg& msg);
  void OnMeLogout(TImMeLogoutMsg& msg);
  void OnUserDestroyed(TImUserDestroyedMsg& msg);
  void OnConfMeEnterResult(TConfMeEnterResultMsg& msg);
  void OnSmsSendTextResult(TSmsSendTextResultMsg& msg);
  void OnSmsRecvText(TSmsRecvTextMsg& msg);
  void OnSipInvite(TSipImChatInviteMsg& msg);
  void OnShowFileCab(TUIIMShowFileCabmainFormMsg& msg);
  void OnSysOptionsChanged();
  void ConfEnterFailed(const TConfMeEnterResultMsg& copy);
  void DeferredBaseInfoChange(const TUIIMUserBaseInfoChangedMsg& copy);
  // Starts the program with the arguments and ends this process.
  void RestartInto(const QStringList& args);
  // Keeps a copy until its posted message is handled; answers its key.
  intptr_t KeepCopy(std::unique_ptr<TQMsg> copy);
  std::unique_ptr<TQMsg> TakeCopy(intptr_t key);

  // The window openers in force; null when none are registered.
  static TFormOpeners* Openers();

  static TIMMainForm* s_instance;

  TIMMainPlacement* m_placement;
  std::vector<QPointer<TBaseIMMainFrame>> m_frames;
  std::vector<QToolButton*> m_tabArrows;
  QPointer<TBaseIMMainFrame> m_searchFrame;
  int m_currentTab = 0;
  bool m_newMail = false;
  // Whether my e-mail right was on when the detection was last applied.
  bool m_emailDetectAllowed = false;
  int64_t m_groupListEndTime = 0;
  bool m_framesCreated = false;
  // Copies of bus messages that travel with posted window messages.
  std::map<intptr_t, std::unique_ptr<TQMsg>> m_copies;
  intptr_t m_nextCopyKey = 1;
};

}  // namespace quarv
