// What the IM main window does on GUI bus events: the dispatcher of last
// resort for chat, call and file invitations that no window takes yet, the
// conference entry results, my own name, signature, status and rights, the
// restarts after a forced logout or a deleted account, and the SMS and
// phone windows while they are closed.

#include <QLineEdit>
#include <QPushButton>
#include <QScreen>

#include "quarv/AppInfo.h"
#include "quarv/AppShareMsgs.h"
#include "quarv/AudioMsgs.h"
#include "quarv/BaseIMMainFrame.h"
#include "quarv/ChatMsgs.h"
#include "quarv/Conf.h"
#include "quarv/ConfMsgs.h"
#include "quarv/ConfObject.h"
#include "quarv/Crowd.h"
#include "quarv/Discussion.h"
#include "quarv/FileTransMsgs.h"
#include "quarv/FormOpeners.h"
#include "quarv/GroupMsgs.h"
#include "quarv/GuiServices.h"
#include "quarv/IMMainFrames.h"
#include "quarv/IMMainFrm.h"
#include "quarv/IMMainPlacement.h"
#include "quarv/ImMsgs.h"
#include "quarv/MyConfig.h"
#include "quarv/PalvoConsts.h"
#include "quarv/PalvoFormfn.h"
#include "quarv/PalvoLog.h"
#include "quarv/PalvoUtils.h"
#include "quarv/PubGroup.h"
#include "quarv/QuarvPaths.h"
#include "quarv/QuarvSystem.h"
#include "quarv/QuarvWinfn.h"
#include "quarv/ReminderForms.h"
#include "quarv/ReminderMsgs.h"
#include "quarv/SipMsgs.h"
#include "quarv/SkinObject.h"
#include "quarv/SmsMsgs.h"
#include "quarv/UIQMsgs.h"
#include "quarv/User.h"
#include "quarv/VideoMsgs.h"
#include "quarv/WindowContext.h"

namespace quarv {

namespace {

// Logout reasons are result codes offset by this much.
constexpr int kLogoutReasonBase = 10000;

}  // namespace

// The constructor calls this before it sizes m_frames, so a handler must not count on the frames
// being there. UpdateFrameMarks, which most reminder handlers call, checks the vector's size for
// that reason.
void TIMMainForm::SubscribeBusMsgs() {
  TQMsgMonitor& bus = WindowCtx().Bus();
  bus.AddListener<TImServerDisconnectedMsg>(this, [this](TImServerDisconnectedMsg&) {
    UpdateStatusHint();
    PaintAvatar();
  });
  // The end of the friend list report starts the quiet period that OnlineNoticesQuiet measures, so
  // the first wave of status changes after login raises no notices.
  bus.AddListener<TGroupListReportEndMsg>(this, [this](TGroupListReportEndMsg&) {
    // Zero means "not yet": a tick of 0 is stored as 1.
    m_groupListEndTime = std::max<int64_t>(NowMs(), 1);
  });
  bus.AddListener<TUIIMSysOptionsChangedMsg>(this,
                                             [this](TUIIMSysOptionsChangedMsg&) { OnSysOptionsChanged(); });
  bus.AddListener<TUINewMsgReminderPushedMsg>(this,
                                              [this](TUINewMsgReminderPushedMsg&) { UpdateFrameMarks(); });
  bus.AddListener<TUINewMsgReminderPopedMsg>(this,
                                             [this](TUINewMsgReminderPopedMsg&) { UpdateFrameMarks(); });
  bus.AddListener(this, &TIMMainForm::OnUserBaseInfoChanged);
  bus.AddListener<TUIPrivateChatReminderMsg>(this,
                                             [this](TUIPrivateChatReminderMsg&) { UpdateFrameMarks(); });
  bus.AddListener<TUIAddCrowdReminderMsg>(this, [this](TUIAddCrowdReminderMsg&) { UpdateFrameMarks(); });
  bus.AddListener<TUIAddDiscussionReminderMsg>(this,
                                               [this](TUIAddDiscussionReminderMsg&) { UpdateFrameMarks(); });
  bus.AddListener<TUIAddFriendReminderMsg>(this, [this](TUIAddFriendReminderMsg&) { UpdateFrameMarks(); });
  bus.AddListener(this, &TIMMainForm::OnShowFileCab);
  bus.AddListener<TUIIMNewMailReminderUrlOpenedMsg>(this, [this](TUIIMNewMailReminderUrlOpenedMsg&) {
    m_newMail = false;
    PaintEmailButton();
  });
  bus.AddListener(this, &TIMMainForm::OnUserDestroyed);
  bus.AddListener(this, &TIMMainForm::OnMeLogout);
  // Text is the one kind that carries a group. The invitations below pass gtNone and 0, so their
  // destination stays the sender.
  bus.AddListener<TChatRecvTextMessageMsg>(this, [this](TChatRecvTextMessageMsg& msg) {
    RouteToChatWindow(msg.FromUserID, GroupTypeOf(msg.GroupType), msg.GroupID, true, msg);
  });
  bus.AddListener<TAudioImChatInviteMsg>(
      this, [this](TAudioImChatInviteMsg& msg) { RouteToChatWindow(msg.FromUserID, gtNone, 0, false, msg); });
  bus.AddListener<TVideoImChatInviteMsg>(
      this, [this](TVideoImChatInviteMsg& msg) { RouteToChatWindow(msg.FromUserID, gtNone, 0, false, msg); });
  bus.AddListener<TAppShareImChatInviteMsg>(this, [this](TAppShareImChatInviteMsg& msg) {
    RouteToChatWindow(msg.FromUserID, gtNone, 0, false, msg);
  });
  bus.AddListener<TFileTransIMFileInviteMsg>(this, [this](TFileTransIMFileInviteMsg& msg) {
    RouteToChatWindow(msg.FromUserID, gtNone, 0, false, msg);
  });
  bus.AddListener(this, &TIMMainForm::OnConfMeEnterResult);
  bus.AddListener(this, &TIMMainForm::OnSmsSendTextResult);
  bus.AddListener(this, &TIMMainForm::OnSmsRecvText);
  // Pairs with TUIIMNewMailReminderUrlOpenedMsg above: one sets m_newMail and the other clears it,
  // and each repaints because PaintEmailButton draws the dot from that flag.
  bus.AddListener<TUIIMRecvNewMailMsg>(this, [this](TUIIMRecvNewMailMsg&) {
    m_newMail = true;
    PaintEmailButton();
  });
  bus.AddListener(this, &TIMMainForm::OnSipInvite);
}

// ---- routing to chat windows ----

void TIMMainForm::RouteToChatWindow(int64_t fromUserId, TGroupType groupType, int64_t groupId, bool isText,
                                    TQMsg& event) {
  WindowContext& app = WindowCtx();
  TUser* sender = app.AllUsers().FindUser(fromUserId);
  // A sender who is not in AllUsers has no object to open a window for, so the event is dropped
  // here.
  if (sender == nullptr) return;
  TDrawObject* destination = sender;
  // Only text is redirected to a group, and only text is tested for being my own. Text sent to
  // crowd 7 gets the crowd with id 7 as its destination; an id that is not found gives null and
  // the message opens nothing.
  if (isText) {
    if (sender->IsMe()) return;
    switch (groupType) {
      case gtNone:
        break;
      case gtPubGroup:
        destination = app.MyPubGroups().FindByID(groupId);
        break;
      case gtCrowd:
        destination = app.AllCrowds().FindCrowd(groupId);
        break;
      case gtDiscussion:
        destination = app.AllDiscussions().FindDiscussion(groupId);
        break;
      default:
        // An unlisted group type must end as null. Left alone, destination would still be the
        // sender, and a group message would open a private chat.
        destination = nullptr;
    }
    if (destination == nullptr) return;
  }
  // An open chat window listens for itself.
  if (TPalvoFormfn::FindPrivateChatForm(destination) != nullptr) return;
  // This window did not exist when the event went over the bus, so it could not hear it. The event
  // is therefore handed over directly, or the window would open without the message that caused
  // it.
  QWidget* form = TPalvoFormfn::CreatePrivateChatForm(destination, false);
  TFormOpeners* openers = Openers();
  if (form != nullptr && openers != nullptr && openers->HandChatEvent) openers->HandChatEvent(form, event);
}

// ---- my own information and others' ----

void TIMMainForm::OnUserBaseInfoChanged(TUIIMUserBaseInfoChangedMsg& msg) {
  WindowContext& app = WindowCtx();
  TUser* user = app.AllUsers().FindUser(msg.UserID);
  if (user == nullptr) return;
  const TUserBaseInfoTypeSet& types = msg.InfoTypes;
  // My own changes refresh this window and stop at the return below. Changes of other users only
  // go on to the online notice.
  if (user->IsMe()) {
    // The comparison with the shown text catches a nickname that differs although the message does
    // not list ubiNickname. The signature below is compared through the tooltip, since the
    // button's text may be elided.
    if (types.Contains(ubiNickname) || lblNickname->text() != user->BaseInfo().Nickname) UpdateNickname();
    if (types.Contains(ubiAvatar)) PaintAvatar();
    if (types.Contains(ubiSign) || btnSign->toolTip() != user->BaseInfo().Sign) {
      UpdateSignButton();
      // While the signature is being edited, a reported signature also replaces the text in the
      // editor.
      if (types.Contains(ubiSign) && !edtSign->isHidden()) edtSign->setText(user->BaseInfo().Sign);
    }
    if (types.Contains(ubiStatus)) {
      // The quiet notice waits until the bus call is over. The message is only borrowed here, so a
      // clone is kept and its key travels as the window message's LParam to WndMessage.
      PostWindowMessage(this, kWmDeferred, kDeferredBaseInfo, KeepCopy(msg.CloneMsg()));
      UpdateStatusHint();
      PaintAvatar();
    }
    if (types.Contains(ubiPermission)) {
      UpdateBigButtons();
      // The right comes with my information, after the main window started
      // the detection: the reports of that start were dropped without it.
      // A fresh start checks the mailbox now rather than an interval later.
      const bool allowed = user->PermissionInfo().CanEmailDetect;
      if (allowed && !m_emailDetectAllowed) {
        if (TMyConfig* config = CurrentMyConfig()) config->EmailDetectInfo().ApplyDetect();
      }
      // Remembers the last known right, so that detection restarts only on a change from denied to
      // allowed. A repeated report that still allows it does nothing.
      m_emailDetectAllowed = allowed;
    }
    return;
  }
  // For others, only a status change counts, and it must come after the quiet period and outside
  // no-disturb.
  if (!types.Contains(ubiStatus) || OnlineNoticesQuiet()) return;
  if (app.IsNoDisturb()) return;
  TOnlineReminderForm::ShowFor(user);
}

// Quiet until the group list has been reported (time still 0) and for kOnlineNoticeQuietMs after
// it, the last millisecond included. With the list ended at 5000, the first notice can appear at
// 5000 + kOnlineNoticeQuietMs + 1.
bool TIMMainForm::OnlineNoticesQuiet() const {
  return m_groupListEndTime == 0 || NowMs() - m_groupListEndTime <= kOnlineNoticeQuietMs;
}

void TIMMainForm::DeferredBaseInfoChange(const TUIIMUserBaseInfoChangedMsg& copy) {
  WindowContext& app = WindowCtx();
  const TUser* me = app.Me();
  // Time has passed since the message was posted, so the user, the status and the pending flag are
  // all read afresh rather than taken from the copy.
  if (me == nullptr || copy.UserID != me->GetUserID() || !copy.InfoTypes.Contains(ubiStatus)) return;
  if (me->IMUserInfo().GetStatus() != usQuiet || !app.QuietNoticePending()) return;
  // Cleared before the notice is shown, so one pending request leads to one notice.
  app.SetQuietNoticePending(false);
  SkinObject().ShowInfo(this,
                        ResSwitchStatusToQuiet.Text().replace(QLatin1String("\r\n"), QLatin1String("\n")));
}

// Saves both settings objects first, then applies them to the running window. The parts that need
// the user's configuration are skipped while there is none.
void TIMMainForm::OnSysOptionsChanged() {
  TMyConfig* config = CurrentMyConfig();
  if (config != nullptr) config->Save();
  AppInfo().Save();
  // While the window is hidden at the screen edge, its stay-on-top state is left as it is.
  if (!m_placement->HiddenAtEdge() && config != nullptr)
    TQuarvWinfn::SetTopMost(this, config->IMMainFormInfo().StayOnTop());
  m_placement->RegisterHotKeys();
  TPalvoFormfn::SetUpdateCheck(AppInfo().CheckUpdateType == cutAutoUpdate ? 1 : 0);
  if (config != nullptr) {
    config->EmailDetectInfo().ApplyDetect();
    // With detection switched off, the dot of an earlier mail is taken away as well, together with
    // its flag.
    if (!config->EmailDetectInfo().Enabled) {
      m_newMail = false;
      PaintEmailButton();
    }
  }
  UpdateStatusHint();
}

void TIMMainForm::OnShowFileCab(TUIIMShowFileCabmainFormMsg& msg) {
  if (TFormOpeners* openers = Openers(); openers != nullptr && openers->ShowFileCab)
    openers->ShowFileCab(screen(), msg.FileCabType);
}

// ---- restarts ----

void TIMMainForm::RestartInto(const QStringList& args) {
  // The new process is started before this one stops, and a failed start is only logged.
  if (!TQuarvWinfn::StartProcess(paths::ProgramFile(), args, paths::ProgramDir()))
    PalvoLog().LogError(this, QStringLiteral("Restart"),
                        QStringLiteral("the notice program could not be started"));
  // This process ends even when the new one did not start.
  WindowCtx().Program().Stop();
}

void TIMMainForm::OnMeLogout(TImMeLogoutMsg& msg) {
  // The reason is shifted into the range of the error texts: reason 5 looks up code 10005.
  const QString reason = TPalvofn::GetErrorText(msg.Reason + kLogoutReasonBase);
  // Must be changed and saved before RestartInto, because that call stops this process.
  AppInfo().AutoLoginEnabled = false;
  AppInfo().Save();
  // The arguments are positional: the mode word, the skin name, the reason text and the address
  // for changing the password.
  RestartInto(
      {QStringLiteral("LoginAgain"), SkinObject().SkinName(), reason, TPalvofn::GetChangePasswordUrl()});
}

void TIMMainForm::OnUserDestroyed(TImUserDestroyedMsg& msg) {
  const TUser* me = WindowCtx().Me();
  // The message can name any user. Only the deletion of my own account ends the program.
  if (me == nullptr || msg.UserID != me->GetUserID()) return;
  RestartInto({QStringLiteral("UserDeleted"), SkinObject().SkinName()});
}

// ---- conference entry ----

void TIMMainForm::OnConfMeEnterResult(TConfMeEnterResultMsg& msg) {
  PalvoLog().LogEnter(this, QStringLiteral("QMsgConfMeEnterResult"));
  WindowContext& app = WindowCtx();
  // A failure is not reported from within the bus call. The copy is posted, and ConfEnterFailed
  // later shows the text and may restart the program.
  if (msg.EnterResult != 0) {
    app.Program().CloseGuestMutex();
    PostWindowMessage(this, kWmConfEnterFailed, 0, KeepCopy(msg.CloneMsg()));
    return;
  }
  TFormOpeners* openers = Openers();
  // With a conference window already open, the current conference is updated in place and the
  // caption refreshed, so no second window is created.
  if (QWidget* confForm = TPalvoFormfn::FindConfMainForm()) {
    // The open window belongs to the conference being entered.
    if (TConf* conf = app.Conf().CurrentConf()) conf->UpdateFromXml(msg.ConfXml);
    if (openers != nullptr && openers->RefreshConfCaption) openers->RefreshConfCaption(confForm);
  } else if (openers != nullptr && openers->CreateConfMainForm) {
    // The opener may return null, in which case nothing is shown.
    if (QWidget* form = openers->CreateConfMainForm(screen(), msg.ConfID, msg.ConfXml, msg.TimeUTC)) {
      form->show();
      form->repaint();
    }
  }
  PalvoLog().LogLeave(this, QStringLiteral("QMsgConfMeEnterResult"));
}

void TIMMainForm::ConfEnterFailed(const TConfMeEnterResultMsg& copy) {
  WindowContext& app = WindowCtx();
  const int64_t confId = copy.ConfID;
  // The conference may be unknown here. Its subject then counts as empty and the label falls back
  // to the id.
  const TConf* conf = app.AllConfs().FindConf(confId);
  const QString subject = conf != nullptr ? conf->Subject : QString();
  QString label;
  // Subject "Plan" with id 12 gives " [Plan(12)] ", the subject alone " [Plan] ", the id alone "
  // [12] ". With neither, the label stays empty and the sentence built from it simply names no
  // conference.
  if (!subject.isEmpty() && confId != 0) {
    label = QStringLiteral(" [%1(%2)] ").arg(subject).arg(confId);
  } else if (!subject.isEmpty()) {
    label = QStringLiteral(" [%1] ").arg(subject);
  } else if (confId != 0) {
    label = QStringLiteral(" [%1] ").arg(confId);
  }
  TFormOpeners* openers = Openers();
  QString text;
  switch (copy.EnterResult) {
    // The conference no longer exists, so its traces go too: the information window, the entry in
    // my list and the row in the conference tab. The index is tested because the conference need
    // not be in my list.
    case 200: {
      if (openers != nullptr && openers->CloseConfInfoForm) openers->CloseConfInfoForm(confId);
      TRefConfList& mine = app.MyConfs();
      const int index = mine.IndexOfID(confId);
      if (index >= 0) mine.Delete(index);
      if (TBaseIMMainFrame* frame = Frame(static_cast<int>(TIMMainTab::Conferences))) frame->RefreshList();
      text = WideFormat(ResConfNotExistsFmt.Text(), label);
      break;
    }
    case 201:
      text = WideFormat(ResPasswordErrorJoinConfFailureFmt.Text(), label);
      break;
    case 202:
      text = WideFormat(ResConferenceLockedCannotJoinFmt.Text(), label);
      break;
    default:
      text = TPalvofn::GetErrorText(copy.EnterResult);
  }
  // An open conference window is asked to close by a posted message, so it is still there while
  // the text below is being shown.
  if (QWidget* confForm = TPalvoFormfn::FindConfMainForm()) PostWindowMessage(confForm, kWmClose, 100, 100);
  SkinObject().ShowInfo(this, text);
  // Comes last, so that the user is told the reason before the restart in guest mode 1.
  if (app.GuestMode() == 1) app.Program().Restart();
}

// ---- SMS and phone while their windows are closed ----

void TIMMainForm::OnSmsSendTextResult(TSmsSendTextResultMsg& msg) {
  TFormOpeners* openers = Openers();
  // Both openers are required: a window that cannot be handed the event would open without the
  // result.
  if (openers == nullptr || !openers->ShowSMS || !openers->HandSMSEvent) return;
  // An open SMS window is left to deal with the result itself. Without a FindSMSForm opener, the
  // window counts as closed.
  if (openers->FindSMSForm && openers->FindSMSForm() != nullptr) return;
  if (QWidget* form = openers->ShowSMS(screen(), 0, QString(), false)) {
    openers->HandSMSEvent(form, msg);
    // Set only after a new window has taken the result. In every other case the flag keeps its
    // value.
    msg.Handled = true;
  }
}

void TIMMainForm::OnSmsRecvText(TSmsRecvTextMsg& msg) {
  TFormOpeners* openers = Openers();
  if (openers == nullptr || !openers->ShowSMS || !openers->HandSMSEvent) return;
  // Only a number that belongs to a known user opens the window; text from other numbers is
  // ignored here.
  if (WindowCtx().AllUsers().FindUserByMobile(msg.PhoneNumber) == nullptr) return;
  if (openers->FindSMSForm && openers->FindSMSForm() != nullptr) return;
  // Opens the window on the sender's number, where a send result opens it with an empty one. This
  // message is not marked as handled.
  if (QWidget* form = openers->ShowSMS(screen(), 1, msg.PhoneNumber, false)) openers->HandSMSEvent(form, msg);
}

void TIMMainForm::OnSipInvite(TSipImChatInviteMsg& msg) {
  TFormOpeners* openers = Openers();
  if (openers == nullptr || !openers->ShowPhone || !openers->HandPhoneEvent) return;
  // As with SMS, an open phone window is not handed the invitation from here.
  if (openers->FindPhoneForm && openers->FindPhoneForm() != nullptr) return;
  if (QWidget* form = openers->ShowPhone(nullptr, QString())) openers->HandPhoneEvent(form, msg);
}

}  // namespace quarv
