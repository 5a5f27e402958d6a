// The chat window's sessions: audio and video calls and remote assistance
// with the other user. What a start checks first, the frames it makes (one
// of each kind), the requests it sends, the invitations it answers, the
// remote-control notices, and what the window says when a session ends.
// Every start and every invitation leaves a recent-conversation row.

#include <QAction>
#include <QCheckBox>
#include <QMenu>
#include <QToolButton>

#include "quarv/AppShareCmdSender.h"
#include "quarv/AppShareMsgs.h"
#include "quarv/AudioCmdSender.h"
#include "quarv/AudioMsgs.h"
#include "quarv/ChatData.h"
#include "quarv/ChatItemList.h"
#include "quarv/ChatItems.h"
#include "quarv/CmdSenders.h"
#include "quarv/FormOpeners.h"
#include "quarv/GuiServices.h"
#include "quarv/IMAppShareChatFram.h"
#include "quarv/IMAudioChatFram.h"
#include "quarv/IMCrowdShareFram.h"
#include "quarv/IMFileTransFram.h"
#include "quarv/IMPrivateChatFrm.h"
#include "quarv/IMVideoChatFram.h"
#include "quarv/IconButton.h"
#include "quarv/MyConfig.h"
#include "quarv/NamedActions.h"
#include "quarv/PalvoConsts.h"
#include "quarv/PalvoIdle.h"
#include "quarv/PalvoUtils.h"
#include "quarv/PerformanceTest.h"
#include "quarv/QuarvStrfn.h"
#include "quarv/QuarvSystem.h"
#include "quarv/RecentsTable.h"
#include "quarv/User.h"
#include "quarv/UserDB.h"
#include "quarv/VideoCmdSender.h"
#include "quarv/VideoMsgs.h"
#include "quarv/WindowContext.h"

namespace quarv {

// ---- creation ----

void TIMPrivateChatForm::CreateSessions() {
  aAppShareApplyControlHim = NewAction("aAppShareApplyControlHim", QStringLiteral("请求控制对方电脑"), false);
  acAppShareInviteControlMe =
      NewAction("acAppShareInviteControlMe", QStringLiteral("邀请对方控制我的电脑"), false);
  ppAppShare = NewNamedMenu(this, "ppAppShare");
  ppAppShare->addActions({aAppShareApplyControlHim, acAppShareInviteControlMe});

  // The buttons, the menu entries and ExecuteChatAction all go through StartSession, so the checks
  // and the refusal prompt are the same whichever way the user starts a session.
  connect(acBigAudioChat, &QAction::triggered, this, [this] { StartSession(TChatSessionStart::AudioChat); });
  connect(acBigVideoChat, &QAction::triggered, this, [this] { StartSession(TChatSessionStart::VideoChat); });
  connect(acBigAppShareChat, &QAction::triggered, this, [this] {
    // The menu opens below its button, where the keyboard reaches it too.
    const QPoint below = btnBigAppShare->mapToGlobal(QPoint(0, btnBigAppShare->height()));
    // The services may supply their own way to run a menu; without one, popup() shows it and
    // returns at once. Nothing is read back from either call, because the two menu actions carry
    // their own connections.
    if (const auto& run = GuiServices().RunPopupMenu) {
      run(ppAppShare, below);
    } else {
      ppAppShare->popup(below);
    }
  });
  connect(aAppShareApplyControlHim, &QAction::triggered, this,
          [this] { StartSession(TChatSessionStart::ApplyControl); });
  connect(acAppShareInviteControlMe, &QAction::triggered, this,
          [this] { StartSession(TChatSessionStart::InviteControlMe); });

  // The bus brings these messages whoever they come from, so each invitation handler compares the
  // sender with m_toUserId and each control handler compares the session ID with the open frame. A
  // new listener needs such a filter as well.
  TQMsgMonitor& bus = WindowCtx().Bus();
  bus.AddListener<TAudioImChatInviteMsg>(this, &TIMPrivateChatForm::OnAudioInvite);
  bus.AddListener<TVideoImChatInviteMsg>(this, &TIMPrivateChatForm::OnVideoInvite);
  bus.AddListener<TAppShareImChatInviteMsg>(this, &TIMPrivateChatForm::OnAppShareInvite);
  bus.AddListener<TAppShareImControlAcceptedMsg>(this, &TIMPrivateChatForm::OnControlAccepted);
  bus.AddListener<TAppShareImControlRefusedMsg>(this, &TIMPrivateChatForm::OnControlRefused);
  bus.AddListener<TAppShareImControlReleasedMsg>(this, &TIMPrivateChatForm::OnControlReleased);
  // The invitations that made the main window create this one hidden.
  SetEventHandler(TAudioImChatInviteMsg::StaticClassInfo(), [this](TQMsg& event) {
    // The event handlers lead to the same methods as the bus, so one invitation can arrive twice.
    // The invitation handlers have to stay harmless on a repeat: the second delivery finds the
    // frame that the first one made.
    if (auto* invite = dynamic_cast<TAudioImChatInviteMsg*>(&event)) OnAudioInvite(*invite);
  });
  SetEventHandler(TVideoImChatInviteMsg::StaticClassInfo(), [this](TQMsg& event) {
    if (auto* invite = dynamic_cast<TVideoImChatInviteMsg*>(&event)) OnVideoInvite(*invite);
  });
  SetEventHandler(TAppShareImChatInviteMsg::StaticClassInfo(), [this](TQMsg& event) {
    if (auto* invite = dynamic_cast<TAppShareImChatInviteMsg*>(&event)) OnAppShareInvite(*invite);
  });
}

// Only tabs that exist now are renamed. A frame pointer is null while no session of its kind is
// open, and a tab made later gets its caption from ShowTab.
void TIMPrivateChatForm::TranslateSessionTabs() {
  const std::pair<TBaseIMChatFrame*, QString> captions[] = {{m_audioFrame, ResAudioChatTab.Text()},
                                                            {m_videoFrame, ResVideoChatTab.Text()},
                                                            {m_appShareFrame, ResRemoteControlTab.Text()},
                                                            {m_fileTransFrame, ResFileTransTab.Text()},
                                                            {m_crowdShareFrame, ResCrowdShareTab.Text()}};
  for (const auto& [frame, caption] : captions)
    if (TIconButton* tab = frame != nullptr ? TabOf(frame) : nullptr) tab->setText(caption);
}

// These return null while no session of the kind is open. SessionEnded resets the pointer and
// deletes the frame soon after, so a caller should ask again instead of keeping the result.
TIMAudioChatFrame* TIMPrivateChatForm::AudioFrame() const { return m_audioFrame; }
TIMVideoChatFrame* TIMPrivateChatForm::VideoFrame() const { return m_videoFrame; }
TIMAppShareChatFrame* TIMPrivateChatForm::AppShareFrame() const { return m_appShareFrame; }

QString TIMPrivateChatForm::PeerDisplayName() const {
  const TUser* user = PeerUser();
  return user != nullptr ? user->GetDisplayName() : QString();
}

// ---- starting ----

QString TIMPrivateChatForm::StartCheckText(TChatSessionStart kind, bool& blocked) const {
  // There are three outcomes: blocked set means refuse without a word, a text means refuse and
  // show it, and an empty text with blocked unset means go ahead. The order decides which reason
  // is told when several apply: offline comes before open media settings, and those before missing
  // devices.
  blocked = false;
  const bool call = kind == TChatSessionStart::AudioChat || kind == TChatSessionStart::VideoChat;
  // Audio and video calls exclude each other. A frame counts from the moment it exists, so an
  // invitation that is still waiting for its answer blocks a new call too. Remote assistance is
  // not looked at here; StartAppShare guards that itself.
  if (call && (m_audioFrame != nullptr || m_videoFrame != nullptr)) {
    blocked = true;
    return {};
  }
  WindowContext& app = WindowCtx();
  if (!app.IsOnline()) return AppStr().CannotSendCmdWhenOffline;
  // Inviting the other to control my computer needs neither settings nor devices here.
  if (kind == TChatSessionStart::InviteControlMe) return {};
  const TFormOpeners& openers = FormOpenersIn(GuiServices());
  // The opener is optional, and when it is not set the settings count as closed.
  if (openers.IsMediaSettingsOpen && openers.IsMediaSettingsOpen()) {
    switch (kind) {
      case TChatSessionStart::AudioChat:
        return AppStr().CannotAudioChatWhenMediaSettings;
      case TChatSessionStart::VideoChat:
        return AppStr().CannotVideoChatWhenMediaSettings;
      // Of the remote assistance starts only ApplyControl gets this far, because InviteControlMe
      // has already returned.
      default:
        return AppStr().CannotAppSharingWhenMediaSettings;
    }
  }
  const TUser* me = app.Me();
  // Without a logged-in user there is no device list, which is treated like a missing microphone.
  // The microphone is checked before the speaker, so someone with neither is told about the
  // microphone. No camera is asked for, even for a video call.
  if (me == nullptr || !me->HasAudioInDevice()) return AppStr().OpenAudioDeviceInFailure;
  if (!me->HasAudioOutDevice()) return AppStr().OpenAudioDeviceOutFailure;
  return {};
}

// True tells that the checks passed and the start method was called. It does not promise a new
// request, since StartAppShare returns quietly when remote assistance is already open.
bool TIMPrivateChatForm::StartSession(TChatSessionStart kind) {
  // Sessions exist only with a single user. StartVideoChat uses PeerUser() without a null check
  // and relies on this line for it.
  if (m_groupType != gtNone || PeerUser() == nullptr || m_destroying) return false;
  bool blocked = false;
  const QString refusal = StartCheckText(kind, blocked);
  // This has to be tested before the text, because a blocked start and a permitted one both come
  // back with an empty text.
  if (blocked) return false;
  if (!refusal.isEmpty()) {
    ShowPrompt(refusal);
    return false;
  }
  switch (kind) {
    case TChatSessionStart::AudioChat:
      StartAudioChat();
      break;
    case TChatSessionStart::VideoChat:
      StartVideoChat();
      break;
    case TChatSessionStart::ApplyControl:
      StartAppShare(false);
      break;
    case TChatSessionStart::InviteControlMe:
      StartAppShare(true);
      break;
  }
  return true;
}

void TIMPrivateChatForm::StartAudioChat() {
  WindowContext& app = WindowCtx();
  // Audio takes its ID from MakeMediaSessionId with the audio kind, while video and remote
  // assistance use a plain new GUID. The same ID goes to the frame and into the invitation, which
  // is what ties the two together.
  const QString sessionId = MakeMediaSessionId(kMediaSessionAudio);
  TIMAudioChatFrame* frame = ShowAudioFrame(sessionId);
  frame->SetChatStatus(TRequestStatus::rseRequestSent);
  UpdateActions();
  app.CmdSenders().Audio().InviteChat(sessionId, m_toUserId);
  AddRecentNotice(ImStr().DestObjectButtonHintAudioChat, app.MyUserID(), m_toUserId);
}

void TIMPrivateChatForm::StartVideoChat() {
  WindowContext& app = WindowCtx();
  // The peer's default camera is read once and given to both the frame and the invitation, so both
  // name the same device.
  const QString deviceId = PeerUser()->VideoDeviceIn().defaultid;
  const QString sessionId = TQuarvStrfn::NewGuidNoBraces();
  TIMVideoChatFrame* frame = ShowVideoFrame(sessionId);
  frame->SetChatStatus(TRequestStatus::rseRequestSent);
  frame->SetRemoteDeviceID(deviceId);
  UpdateActions();
  // ShowVideoFrame does not arrange the side panel itself, unlike ShowAudioFrame, so the callers
  // do it after they have set the status.
  ArrangeSidePanel(false);
  app.CmdSenders().Video().InviteChat(sessionId, m_toUserId, deviceId);
  AddRecentNotice(ImStr().DestObjectButtonHintVideoChat, app.MyUserID(), m_toUserId);
}

void TIMPrivateChatForm::StartAppShare(bool iHost) {
  // StartCheckText does not cover this case. Going on would send an invitation with a new session
  // ID while ShowAppShareFrame returned the open frame, which keeps the ID it was created with.
  if (m_appShareFrame != nullptr) return;
  WindowContext& app = WindowCtx();
  const int64_t host = iHost ? app.MyUserID() : m_toUserId;
  const QString sessionId = TQuarvStrfn::NewGuidNoBraces();
  TIMAppShareChatFrame* frame = ShowAppShareFrame(sessionId, true, host);
  frame->SetChatStatus(TRequestStatus::rseRequestSent);
  UpdateActions();
  ArrangeSidePanel(false);
  // The request takes the frame as well, so the frame must be made before the invitation is sent.
  app.CmdSenders().AppShare().InviteChat(sessionId, m_toUserId, host, frame);
  AddRecentNotice(acBigAppShareChat->toolTip(), app.MyUserID(), m_toUserId);
}

// The result of StartSession can be dropped here because it has already shown its refusal, if
// there was one to show.
void TIMPrivateChatForm::ExecuteChatAction(TPrivateChatAction action) {
  switch (action) {
    case TPrivateChatAction::AudioChat:
      StartSession(TChatSessionStart::AudioChat);
      return;
    case TPrivateChatAction::VideoChat:
      StartSession(TChatSessionStart::VideoChat);
      return;
    case TPrivateChatAction::SendFile:
      ChooseFilesToSend(1);
      return;
  }
}

// ---- the frames ----

TIMAudioChatFrame* TIMPrivateChatForm::ShowAudioFrame(const QString& sessionId) {
  // The frame and its close hook are made once for a session. A later call with the frame still
  // open only gives it the new ID and brings its tab up.
  if (m_audioFrame == nullptr) {
    m_audioFrame = CreateFrame<TIMAudioChatFrame>(pnlFrames, dynamic_cast<TQuarvPersistent*>(m_chatObject));
    AddSideFrame(m_audioFrame);
    m_audioFrame->SetChatStatus(TRequestStatus::rseRequestSent);
    // The frame reports its end through this hook and leaves the removal of tab, pointer and
    // object to SessionEnded.
    m_audioFrame->OnChatClose = [this](TBaseIMChatFrame* sender, TIMChatCloseReason reason) {
      SessionEnded(TChatSessionKind::Audio, sender, reason);
    };
  }
  // This stands outside the creation branch so that a reused frame follows the new session.
  // OnAudioInvite compares against this ID to recognise an invitation it has already handled.
  m_audioFrame->SetAudioChatID(sessionId);
  ShowTab(ResAudioChatTab.Text(), m_audioFrame, true);
  UpdateActions();
  ArrangeSidePanel(false);
  return m_audioFrame;
}

TIMVideoChatFrame* TIMPrivateChatForm::ShowVideoFrame(const QString& sessionId) {
  if (m_videoFrame == nullptr) {
    m_videoFrame = CreateFrame<TIMVideoChatFrame>(pnlFrames, dynamic_cast<TQuarvPersistent*>(m_chatObject));
    AddSideFrame(m_videoFrame);
    m_videoFrame->OnChatClose = [this](TBaseIMChatFrame* sender, TIMChatCloseReason reason) {
      SessionEnded(TChatSessionKind::Video, sender, reason);
    };
    // The picture needs the wider panel once the call runs, here as in the combined window.
    m_videoFrame->OnStatusChange = [this](TBaseCallFrame*) { ArrangeSidePanel(false); };
  }
  ShowTab(ResVideoChatTab.Text(), m_videoFrame, true);
  m_videoFrame->SetVideoChatID(sessionId);
  UpdateActions();
  // A hidden window stays hidden here. Whether an invitation may bring it up is left to AutoShow,
  // which asks the user's setting.
  if (isVisible()) ShowChat();
  return m_videoFrame;
}

TIMAppShareChatFrame* TIMPrivateChatForm::ShowAppShareFrame(const QString& sessionId, bool inviter,
                                                            int64_t hostUserId) {
  // Session ID, inviter and host are fixed when the frame is created, and for an existing frame
  // the arguments are ignored. Both callers therefore return early while a frame is open.
  if (m_appShareFrame == nullptr) {
    m_appShareFrame = CreateFrame<TIMAppShareChatFrame>(
        pnlFrames, dynamic_cast<TQuarvPersistent*>(m_chatObject), sessionId, inviter, hostUserId);
    AddSideFrame(m_appShareFrame);
    m_appShareFrame->OnChatClose = [this](TBaseIMChatFrame* sender, TIMChatCloseReason reason) {
      SessionEnded(TChatSessionKind::AppShare, sender, reason);
    };
    m_appShareFrame->OnStatusChange = [this] { ArrangeSidePanel(false); };
    m_appShareFrame->OnAcceptRefuseControl = [this] {
      // After SessionEnded the pointer is null although the frame lives until its deferred
      // deletion, so a late call of this hook must not reach through it.
      if (m_appShareFrame == nullptr) return;
      // The check box is read when the hook runs, so its state at that moment decides which text
      // appears: checked means control was accepted.
      const QString format = m_appShareFrame->cbAllowControl->isChecked()
                                 ? ResAppShareYouAcceptControlFmt.Text()
                                 : ResAppShareYouRefuseControlFmt.Text();
      ShowPrompt(WideFormat(format, PeerDisplayName()));
    };
  }
  ShowTab(ResRemoteControlTab.Text(), m_appShareFrame, true);
  UpdateActions();
  if (isVisible()) ShowChat();
  return m_appShareFrame;
}

// ---- the end ----

TIMChatCloseReason TIMPrivateChatForm::TabCloseReason(const TBaseIMChatFrame* frame) const {
  // The status tells what closing the tab means. My own unanswered invitation is cancelled, one
  // waiting for my yes or no is refused, and a running session is closed. A frame that is none of
  // the three sessions, such as the file tab, keeps rseUnknown and ends as csrOther.
  TRequestStatus status = TRequestStatus::rseUnknown;
  if (const auto* call = qobject_cast<const TBaseCallFrame*>(frame);
      call != nullptr && (frame == m_audioFrame || frame == m_videoFrame))
    status = call->ChatStatus();
  else if (frame != nullptr && frame == m_appShareFrame)
    status = m_appShareFrame->ChatStatus();
  switch (status) {
    case TRequestStatus::rseRequestSent:
    case TRequestStatus::rseWaitForChat:
      return csrSelfCancel;
    case TRequestStatus::rseWaitForYesNo:
      return csrSelfRefuse;
    case TRequestStatus::rseProcessing:
      return csrSelfClose;
    default:
      return csrOther;
  }
}

QString TIMPrivateChatForm::SessionEndText(TChatSessionKind kind, TIMChatCloseReason reason, bool started,
                                           int64_t elapsedMs, bool& conflict) const {
  const bool audio = kind == TChatSessionKind::Audio;
  // The duration is used only in the texts of a call that really started; the other reasons ignore
  // it.
  const QString duration = TPalvofn::FormatDuration(elapsedMs);
  // Remote assistance has texts of its own, without a duration. It neither reads nor changes the
  // conflict flag, and a conflict gives no text here.
  if (kind == TChatSessionKind::AppShare) {
    switch (reason) {
      case csrSelfCancel:
        return ResAppShareYouCancelChat.Text();
      case csrSelfClose:
        return ResAppShareYouCloseChat.Text();
      case csrSelfRefuse:
        return ResAppShareYouRefuseChat.Text();
      case csrRemoteRefuse:
        return ResAppShareXXXRefuseChat.Text();
      case csrRemoteClose:
        return ResAppShareXXXCloseChat.Text();
      case csrMeDisconnect:
        return ResNetErrorSessionStop.Text();
      default:
        return {};
    }
  }
  switch (reason) {
    case csrSelfCancel:
      return audio ? ImStr().AudioChatSelfCancel : ImStr().VideoChatSelfCancel;
    case csrSelfClose:
      // A call closed before it began has no duration to tell, so it gets the cancel text instead.
      // A started call of 65000 ms has that time formatted into the text.
      if (started)
        return WideFormat(audio ? ImStr().AudioChatSelfCloseFmt : ImStr().VideoChatSelfCloseFmt, duration);
      return audio ? ResYouCancelAudioChat.Text() : ResYouCancelVideoChat.Text();
    case csrSelfRefuse:
      return audio ? ImStr().AudioChatSelfRefuse : ImStr().VideoChatSelfRefuse;
    case csrRemoteRefuse:
      return audio ? ImStr().AudioChatRemoteRefuse : ImStr().VideoChatRemoteRefuse;
    case csrRemoteClose: {
      // The conflict was told already: the other side's end says nothing more.
      const bool told = conflict;
      // The flag is cleared before it is tested, so it silences one remote close and no more.
      // After a conflict the next remote close returns an empty text, and the one after that is
      // told as usual.
      conflict = false;
      if (told) return {};
      if (started)
        return WideFormat(audio ? ImStr().AudioChatRemoteCloseFmt : ImStr().VideoChatRemoteCloseFmt,
                          duration);
      return audio ? ResHeCancelAudioChat.Text() : ResHeCancelVideoChat.Text();
    }
    case csrConflict:
      // The caller passes in m_mediaConflict, so the flag outlives this call and the frame, and is
      // still there when the remote close arrives.
      conflict = true;
      return ResMediaChatConflict.Text();
    case csrMeDisconnect:
      return ResNetErrorSessionStop.Text();
    default:
      return {};
  }
}

void TIMPrivateChatForm::SessionEnded(TChatSessionKind kind, TBaseIMChatFrame* frame,
                                      TIMChatCloseReason reason) {
  // While the window is being destroyed nothing is shown or rearranged any more.
  if (frame == nullptr || m_destroying) return;
  int64_t startTick = 0;
  if (const auto* call = qobject_cast<const TBaseCallFrame*>(frame)) startTick = call->ChatStartTick();
  // A start tick of 0 stands for a session that never ran, which gives an elapsed time of 0 and
  // started as false. With a start at 5000 and the clock at 68000 the result is 63000 ms; a clock
  // behind the start gives 0, not a negative time.
  const int64_t elapsed = startTick != 0 ? std::max<int64_t>(WindowCtx().TickMs() - startTick, 0) : 0;
  const QString text = SessionEndText(kind, reason, startTick != 0, elapsed, m_mediaConflict);
  if (!text.isEmpty()) ShowPrompt(text);
  RemoveTab(frame);
  frame->hide();
  // The frame calls from its own handlers: it goes once they returned.
  frame->deleteLater();
  // The pointers are reset now, not when the object is deleted, so that UpdateActions sees no
  // session and a new start makes a fresh frame instead of reusing the dying one.
  if (frame == m_audioFrame) m_audioFrame = nullptr;
  if (frame == m_videoFrame) m_videoFrame = nullptr;
  if (frame == m_appShareFrame) m_appShareFrame = nullptr;
  UpdateActions();
  ArrangeSidePanel(false);
  // The close is posted, not called directly, because this method runs inside a handler of the
  // frame that is just ending.
  if (IsPerformanceTest()) PostWindowMessage(this, kWmClose);
}

// ---- recent notices ----

void TIMPrivateChatForm::AddRecentNotice(const QString& text, int64_t fromUserId, int64_t) {
  // The row's from and to follow the sender: from me to the user, or from the user to me.
  TChatData chatData;
  // The notice is wrapped as chat data with a single text item, the form RecordRecent works with.
  // The list takes over ownership of the item.
  auto item = std::make_unique<TTextChatItem>();
  item->NewLine = true;
  item->Text = text;
  chatData.ItemList()->Add(std::move(item));
  RecordRecent(chatData, WindowCtx().GetServerTimeUtc(), isVisible(), fromUserId);
}

// ---- invitations ----

void TIMPrivateChatForm::PlayMediaInviteSound() {
  const TMyConfig* config = CurrentMyConfig();
  if (config == nullptr) return;
  const TSysSoundInfo& sound = config->SysSoundInfo();
  // The general mute wins over the switch for invitations; both have to allow the sound.
  if (sound.DisableAllSounds || !sound.MediaInviteSoundEnabled) return;
  PalvoIdle().PlaySoundLoop(sound.MediaInviteSoundFile);
}

void TIMPrivateChatForm::AutoShow() {
  const TMyConfig* config = CurrentMyConfig();
  // Without a configuration the window is left as it is, the same as with the setting turned off.
  if (config != nullptr && config->IMChatFormInfo().AutoShowForm) ShowChat();
}

void TIMPrivateChatForm::OnAudioInvite(TAudioImChatInviteMsg& msg) {
  if (m_destroying || m_groupType != gtNone || msg.FromUserID != m_toUserId) return;
  // Handed over by the main window and heard on the bus: once is enough.
  if (m_audioFrame != nullptr && m_audioFrame->AudioChatID() == msg.SessionID) return;
  WindowContext& app = WindowCtx();
  // A voice invitation during a running video call or remote assistance is accepted at once, with
  // no question, sound, frame or recent row. Only an invitation that stands alone asks the user.
  if (m_videoFrame != nullptr || m_appShareFrame != nullptr) {
    // The voice of the running video call or remote assistance.
    app.CmdSenders().Audio().AcceptChat(msg.SessionID, m_toUserId);
  } else {
    PlayMediaInviteSound();
    // ShowAudioFrame gives a new frame the status of a sent request, so the waiting status must be
    // set after it. Otherwise TabCloseReason would take the closing of the tab for a cancel
    // instead of a refusal.
    ShowAudioFrame(msg.SessionID)->SetChatStatus(TRequestStatus::rseWaitForYesNo);
    PostWindowMessage(this, kWmMarkOnline);
    AddRecentNotice(ImStr().DestObjectButtonHintAudioChat, m_toUserId, app.MyUserID());
  }
  ArrangeSidePanel(false);
  AutoShow();
}

void TIMPrivateChatForm::OnVideoInvite(TVideoImChatInviteMsg& msg) {
  if (m_destroying || m_groupType != gtNone || msg.FromUserID != m_toUserId) return;
  if (m_videoFrame != nullptr && m_videoFrame->VideoChatID() == msg.SessionID) return;
  WindowContext& app = WindowCtx();
  // During remote assistance the video is part of that session, so it is accepted without asking
  // and no video frame appears.
  if (m_appShareFrame != nullptr) {
    app.CmdSenders().Video().AcceptChat(msg.SessionID, m_toUserId, msg.DeviceID);
    return;
  }
  PlayMediaInviteSound();
  TIMVideoChatFrame* frame = ShowVideoFrame(msg.SessionID);
  frame->SetChatStatus(TRequestStatus::rseWaitForYesNo);
  // Here the device comes from the invitation, whereas StartVideoChat uses the peer's default one.
  frame->SetRemoteDeviceID(msg.DeviceID);
  ArrangeSidePanel(false);
  AutoShow();
  PostWindowMessage(this, kWmMarkOnline);
  AddRecentNotice(ImStr().DestObjectButtonHintVideoChat, m_toUserId, app.MyUserID());
}

void TIMPrivateChatForm::OnAppShareInvite(TAppShareImChatInviteMsg& msg) {
  if (m_destroying || m_groupType != gtNone || msg.FromUserID != m_toUserId) return;
  // The session ID is not compared: while a frame is open every further invitation is dropped,
  // which also takes care of the same one arriving twice.
  if (m_appShareFrame != nullptr) return;
  PlayMediaInviteSound();
  ShowAppShareFrame(msg.SessionID, false, msg.HostUserID)->SetChatStatus(TRequestStatus::rseWaitForYesNo);
  ArrangeSidePanel(false);
  AutoShow();
  PostWindowMessage(this, kWmMarkOnline);
  AddRecentNotice(acBigAppShareChat->toolTip(), m_toUserId, WindowCtx().MyUserID());
}

// ---- remote control ----

void TIMPrivateChatForm::OnControlAccepted(TAppShareImControlAcceptedMsg& msg) {
  // A notice for another session, or one that comes after the frame has gone, shows nothing. The
  // two handlers below keep the same rule.
  if (m_appShareFrame != nullptr && m_appShareFrame->SessionID() == msg.SessionID)
    ShowPrompt(WideFormat(ResAppShareXXXAcceptControlFmt.Text(), PeerDisplayName()));
}

void TIMPrivateChatForm::OnControlRefused(TAppShareImControlRefusedMsg& msg) {
  if (m_appShareFrame != nullptr && m_appShareFrame->SessionID() == msg.SessionID)
    ShowPrompt(WideFormat(ResAppShareXXXRefuseControlFmt.Text(), PeerDisplayName()));
}

void TIMPrivateChatForm::OnControlReleased(TAppShareImControlReleasedMsg& msg) {
  if (m_appShareFrame != nullptr && m_appShareFrame->SessionID() == msg.SessionID)
    ShowPrompt(WideFormat(ResAppShareXXXReleaseControlFmt.Text(), PeerDisplayName()));
}

}  // namespace quarv
