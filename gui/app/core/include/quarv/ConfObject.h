#pragma once

// The state of the conference the user is in (there is at most one), owned
// by the application object: the conference, its members, what its host
// shows, its votes and files, and the state the conference window and its
// frames keep across their own lifetimes. Clear returns it to the empty
// state when the user leaves.
//
// Only one exists at a time: a second one is a programming fault.
//
// GUI thread only.

#include <QList>
#include <QPoint>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <cstdint>
#include <memory>

#include "quarv/ConfFileClasses.h"
#include "quarv/ConfUIProps.h"
#include "quarv/UIQCmds.h"
#include "quarv/UserList.h"
#include "quarv/Vote.h"

namespace quarv {

class CmdSenderContext;
class TConf;
class TUser;

using TChatRecvViewTypeSet = TSet<TChatRecvViewType>;

class TConfObject {
 public:
  explicit TConfObject(CmdSenderContext& app);
  ~TConfObject();
  TConfObject(const TConfObject&) = delete;
  TConfObject& operator=(const TConfObject&) = delete;

  // The conference the user is in; null when none (a reference into the
  // conference registry).
  TConf* CurrentConf() const { return m_currentConf; }
  void SetConf(TConf* conf) { m_currentConf = conf; }

  // Above 0 while a document (1) or a whiteboard (2) is shared; a change
  // sends TUIConfDataShareChangedMsg.
  int DataShareID1() const { return m_dataShareID1; }
  int DataShareID2() const { return m_dataShareID2; }
  void SetDataShareID1(int value);
  void SetDataShareID2(int value);

  // One system line in the conference's information and chat area
  // (TUIConfSysInfoLogMsg, sent).
  void SendSysInfoLog(const QString& text, const QString& chatXml);
  // Tells the views the layout changed; with notify, as presenter or as the
  // chair of a manually synchronised conference, also sends the layout to
  // the server. The presenter's layout becomes the host's.
  void LayoutChanged(bool notify);
  bool HasEntered(const TUser* user) const;
  // An entered member holds the presenter permission.
  bool HasEnteredPresenter() const;

  // A nested lock of the video-frame list; the last unlock sends
  // TUIConfVideoFrameListUnlockedMsg, an unlock at 0 does nothing.
  void LockVideoFrameList() { ++m_videoFrameListLockCount; }
  void UnlockVideoFrameList();
  bool IsVideoFrameListLocked() const { return m_videoFrameListLockCount > 0; }
  int VideoFrameListLockCount() const { return m_videoFrameListLockCount; }

  // Leaving the conference: every field back to its start, every member's
  // permissions to none (1) and video devices forgotten; no notification.
  void Clear();

  // ---- owned parts ----
  // The conference's shared files.
  TConfFileList& FileList() { return *m_fileList; }
  TRefUserList& EnteredMembers() { return *m_enteredMembers; }
  TRefUserList& Members() { return *m_members; }
  TConfHostInfo& HostInfo() { return *m_hostInfo; }
  TNoDisturb& NoDisturb() { return *m_noDisturb; }
  TConfUIProps& UIProps() { return *m_uiProps; }
  TVoteList& Votes() { return *m_votes; }
  // The video panels of the open conference window, not owned.
  QList<QPointer<QWidget>> VideoPanels;

  // ---- window state, written by the conference window and its frames ----
  // The window is being closed; its frames are going.
  bool Closing = false;
  // From the window's creation or a re-entry until the enter sequence ends.
  bool Entering = false;
  // A video device's enable or disable is pending.
  bool DeviceSwitching = false;
  // 0: the video list is a strip under the big video; 1: tiles fill the middle.
  int VideoTileMode = 0;
  // Video polling runs.
  bool PollingActive = false;
  // The chat views with unread lines.
  TChatRecvViewTypeSet UnreadViews;
  // UTC Unix seconds of the enter result.
  int64_t EnterTime = 0;
  // The whiteboard whose document is being printed into pages; empty when none.
  QString PrintingWBoardID;
  int WBoardCount = 0;
  int DocShareCount = 0;
  // The controls shown full screen now.
  QList<QPointer<QWidget>> FullScreenControls;
  // The floating full-screen button's screen position, once stored.
  QPoint FloatButtonPos;
  bool FloatButtonPosStored = false;

 private:
  void ResetWindowState();

  CmdSenderContext& m_app;
  TConf* m_currentConf = nullptr;
  int m_dataShareID1 = 0;
  int m_dataShareID2 = 0;
  int m_videoFrameListLockCount = 0;
  std::unique_ptr<TConfFileList> m_fileList;
  std::unique_ptr<TRefUserList> m_enteredMembers;
  std::unique_ptr<TRefUserList> m_members;
  std::unique_ptr<TConfHostInfo> m_hostInfo;
  std::unique_ptr<TNoDisturb> m_noDisturb;
  std::unique_ptr<TConfUIProps> m_uiProps;
  std::unique_ptr<TVoteList> m_votes;
};

}  // namespace quarv
