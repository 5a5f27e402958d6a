#pragma once

// TConfUserListFrame: the member area of the conference window: a title
// with the member counts and the close button, the search box and the
// member list box. It keeps the conference's member lists (Members and
// EnteredMembers of TConfObject) in step with the bus events about members,
// permissions, devices and mixed videos; it offers the chair the grants and
// withdrawals of the speak, presenter and annotate rights, the removal of
// members and mixed videos and the hand-over of the chair, and me the
// enabling and disabling of my own cameras; a click on a device line opens
// or closes its video. Which actions show comes from the conference member
// rows' rules (RowActionStates, TRowKind::ConfMember).
//
// Requests are sent and forgotten: the list changes when the events come.
// Mixed videos are members of account type 6 made here, with temporary
// user ids of the registry that never reach the server.
//
// GUI thread only.

#include <QAction>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QToolButton>

#include "quarv/BaseConfMainFram.h"
#include "quarv/MovableCtrls.h"
#include "quarv/PublishedText.h"
#include "quarv/RowActionRules.h"

namespace quarv {

class TConfUserListBox;
class TFadexVideoDevice;
class TGroupUserDeletedMsg;
class TGroupUserListReportMsg;
class TMixerCreateResultMsg;
class TMixerDestroyResultMsg;
class TMixerVideoDeviceAddResultMsg;
class TMixerVideoDeviceRemoveResultMsg;
class TUser;

class TConfUserListFrame : public TBaseConfMainFrame {
  Q_OBJECT

 public:
  // The title and search panels' height.
  static constexpr int kBarHeight = 24;

  explicit TConfUserListFrame(QWidget* owner = nullptr);
  ~TConfUserListFrame() override;

  void Translate() override;

  TConfUserListBox* ListBox() const { return m_listBox; }

  // The menu for a point of the list (after the press hit it); null: none.
  QMenu* QueryPopupMenu(int x, int y);
  bool QueryVideoOpen(const QString& deviceId) const;
  void ListBoxClick();
  // Closes the device's video when a cell shows it, else opens it.
  void ToggleUserVideo(TUser* user, TFadexVideoDevice* device);
  void AddMember(TUser* user);
  // A member left or was removed.
  void RemoveMember(TUser* user);
  void RefreshDevices();
  // Kick, hang-up or mixed-video removal by the member's account type.
  void ChairRemoveUser(TUser* user);
  void UpdateTitle();
  void UpdateCloseButton();
  // The conference member rows' rules for the pressed member and line.
  TRowActionStates ActionStates() const;

  QUARV_PUBLISHED_TEXT(ResConfirmChangeChairFmt, QStringLiteral("您确定要将 %s 置换为主持人吗？"));
  QUARV_PUBLISHED_TEXT(ResConfUserCountFmt, QStringLiteral("参会人数：%d / %d 人"));
  QUARV_PUBLISHED_TEXT(ResMixerUserNicknameFmt, QStringLiteral("混合视频 (%d x %d)"));
  QUARV_PUBLISHED_TEXT(ResMixerVideoCreatedFmt, QStringLiteral("主持人创建了 %s"));
  QUARV_PUBLISHED_TEXT(ResMixerVIdeoDestroyedFmt, QStringLiteral("主持人移除了 %s"));
  QUARV_PUBLISHED_TEXT(ResNeedStopLiveBroadcastToChangeChair,
                       QStringLiteral("请先停止直播，然后再置换主持人。"));
  QUARV_PUBLISHED_TEXT(ResNeedStopServerRecordToChangeChair,
                       QStringLiteral("请先停止录制点播视频，然后再置换主持人。"));
  QUARV_PUBLISHED_TEXT(ResSearchText, QStringLiteral("搜索"));
  QUARV_PUBLISHED_TEXT(ResSearchUsersFmt, QStringLiteral("找到用户：%d 人"));

  TMvsPanel* pnlTitleNew = nullptr;
  QLabel* lblTitle = nullptr;
  QToolButton* btnClose = nullptr;
  TMvsPanel* pnlSearch = nullptr;
  QToolButton* btnSearchIcon = nullptr;
  QLineEdit* edtSearch = nullptr;
  QToolButton* btnClear = nullptr;

  QAction* acChairGrantUserControl = nullptr;
  QAction* acChairCancelUserControl = nullptr;
  QAction* acChairGrantUserSpeak = nullptr;
  QAction* acChairCancelUserSpeak = nullptr;
  QAction* acChairGrantUserOperate = nullptr;
  QAction* acChairCancelUserOperate = nullptr;
  QAction* acChairSetUserAsChair = nullptr;
  QAction* acChairKickUser = nullptr;
  QAction* acChairDestroyMixer = nullptr;
  QAction* acMeEnableDevice = nullptr;
  QAction* acMeDisableDevice = nullptr;
  QMenu* ppChair = nullptr;
  QMenu* ppMe = nullptr;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void BuildControls();
  void BuildActions();
  void SubscribeBusMsgs();
  bool IsCurrentConf(int64_t confId) const;
  bool IsCurrentGroup(int groupType, int64_t groupId) const;
  bool IAmChair() const;
  bool SyncModeNone() const;
  bool VoiceActivation() const;
  // The pressed member when the chair may act on him: online, not me.
  TUser* ChairTarget() const;
  void ppChairPopup();
  void ppMePopup();
  void GrantPermission(int type, int status);
  void acChairSetUserAsChairExecute();
  void SwitchMyDevice(bool enable);
  void EndDeviceSwitching();
  // Closes the cells of the member's videos, the newest first.
  void CloseUserVideos(int64_t userId);

  void OnGroupUserListReport(TGroupUserListReportMsg& msg);
  void OnGroupUserDeleted(TGroupUserDeletedMsg& msg);
  void OnMixerCreateResult(TMixerCreateResultMsg& msg);
  void OnMixerDestroyResult(TMixerDestroyResultMsg& msg);
  void OnMixerVideoDeviceAddResult(TMixerVideoDeviceAddResultMsg& msg);
  void OnMixerVideoDeviceRemoveResult(TMixerVideoDeviceRemoveResultMsg& msg);

  TConfUserListBox* m_listBox = nullptr;
  // Set while a video is opened or closed: the open runs other listeners.
  bool m_busy = false;
  bool m_waitCursor = false;
};

}  // namespace quarv
