/*
 * Keeps the state of the running conference for the whole process and reports changes to the user
 * interface as messages sent through the context. LayoutChanged also publishes the local layout or
 * checks it against the host's. Clear returns everything to the state between two conferences; the
 * lists and info objects are emptied but stay allocated until the object is destroyed.
 */
#include "quarv/ConfObject.h"

#include "quarv/CmdSenderContext.h"
#include "quarv/CmdSenders.h"
#include "quarv/Conf.h"
#include "quarv/QuarvErrors.h"
#include "quarv/UIQMsgs.h"
#include "quarv/User.h"

namespace quarv {

namespace {

// The one conference object of the process.
int g_liveConfObjects = 0;

}  // namespace

TConfObject::TConfObject(CmdSenderContext& app)
    : m_app(app),
      m_fileList(std::make_unique<TConfFileList>()),
      m_enteredMembers(std::make_unique<TRefUserList>()),
      m_members(std::make_unique<TRefUserList>()),
      m_hostInfo(std::make_unique<TConfHostInfo>()),
      m_noDisturb(std::make_unique<TNoDisturb>()),
      m_uiProps(std::make_unique<TConfUIProps>()),
      m_votes(std::make_unique<TVoteList>()) {
  // The check comes before the increment, so the object under construction does not count itself.
  // The destructor lowers the count, which allows a new object once the old one is gone.
  QuarvAssert(g_liveConfObjects == 0, QStringLiteral("TConfObject: a conference object exists already"));
  ++g_liveConfObjects;
}

TConfObject::~TConfObject() { --g_liveConfObjects; }

void TConfObject::SetDataShareID1(int value) {
  if (value == m_dataShareID1) return;
  // The new id is stored before the message goes out, so a handler that reads it back sees the new
  // value. Setting the same value again sends nothing.
  m_dataShareID1 = value;
  TUIConfDataShareChangedMsg msg;
  m_app.SendMsg(msg);
}

void TConfObject::SetDataShareID2(int value) {
  if (value == m_dataShareID2) return;
  m_dataShareID2 = value;
  TUIConfDataShareChangedMsg msg;
  m_app.SendMsg(msg);
}

void TConfObject::SendSysInfoLog(const QString& text, const QString& chatXml) {
  TUIConfSysInfoLogMsg msg;
  msg.LogText = text;
  msg.ChatDataXml = chatXml;
  m_app.SendMsg(msg);
}

void TConfObject::LayoutChanged(bool notify) {
  TUIConfLayoutChangedMsg changed;
  // This message goes out even without a conference or a local user; the steps after it need both.
  m_app.SendMsg(changed);
  const TUser* me = m_app.Me();
  if (!m_currentConf || !me) return;
  const bool presenter = me->HasControlPermission();
  const bool chairSyncing =
      m_currentConf->ChairUserID == me->GetUserID() && m_currentConf->SyncMode == smeManualSync;
  // A chair in manual sync mode may publish the layout even without control permission. With
  // notify false the layout is not sent, but the follow-host state below is still updated.
  if (notify && (presenter || chairSyncing)) {
    m_app.CmdSenders().Conf().SetLayout(m_currentConf->Layout().GetLayoutValue(), m_currentConf->ConfID);
  }
  if (presenter) {
    // A presenter's own layout becomes the host layout, so following the host is simply true.
    // Others have their layout compared with the host layout stored earlier.
    m_hostInfo->Layout().SetLayoutValue(m_currentConf->Layout().GetLayoutValue());
    m_uiProps->SetFollowHost(true);
  } else {
    m_uiProps->CheckFollowHost(m_currentConf->Layout(), m_hostInfo->Layout());
  }
}

bool TConfObject::HasEntered(const TUser* user) const {
  return user != nullptr && m_enteredMembers->IndexOf(user) >= 0;
}

bool TConfObject::HasEnteredPresenter() const {
  for (int i = 0; i < m_enteredMembers->GetCount(); ++i) {
    if (m_enteredMembers->GetItem(i)->HasControlPermission()) return true;
  }
  return false;
}

void TConfObject::UnlockVideoFrameList() {
  // An unlock without a matching lock is ignored, so the count cannot go below zero. With two
  // locks held, the first unlock is silent and the second sends the message.
  if (m_videoFrameListLockCount == 0) return;
  if (--m_videoFrameListLockCount == 0) {
    TUIConfVideoFrameListUnlockedMsg msg;
    m_app.SendMsg(msg);
  }
}

void TConfObject::ResetWindowState() {
  Closing = false;
  Entering = false;
  DeviceSwitching = false;
  VideoTileMode = 0;
  PollingActive = false;
  UnreadViews = {};
  EnterTime = 0;
  PrintingWBoardID.clear();
  WBoardCount = 0;
  DocShareCount = 0;
  FullScreenControls.clear();
  FloatButtonPos = QPoint();
  FloatButtonPosStored = false;
}

void TConfObject::Clear() {
  m_currentConf = nullptr;
  ResetWindowState();
  // The lock count and both share ids are set directly, not through UnlockVideoFrameList or the
  // setters, so clearing sends no messages.
  m_videoFrameListLockCount = 0;
  m_dataShareID1 = 0;
  m_dataShareID2 = 0;
  // The members' conference data is reset while the list can still reach them, so this loop has to
  // run before m_members is cleared.
  for (int i = 0; i < m_members->GetCount(); ++i) {
    TUser* member = m_members->GetItem(i);
    member->ConfUserInfo().Reset();
    member->ClearVideoDeviceLists();
  }
  m_members->Clear();
  m_uiProps->Reset();
  m_fileList->Clear();
  m_hostInfo->Reset();
  VideoPanels.clear();
  m_votes->Clear();
  m_enteredMembers->Clear();
}

}  // namespace quarv
