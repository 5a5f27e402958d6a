#pragma once

// The windows the form helpers open or look for, reached through what those
// windows register here: the private chat window, the forward-file dialog,
// the snapshot window, the conference window and the update windows belong
// to areas above the application core. The application installs one
// instance in the services object at start (GuiServices().Get<TFormOpeners>());
// each window's area fills its own entries, tests replace the whole entry.
// An empty entry means the window does not exist yet: the helpers then find
// nothing and open nothing.
//
// GUI thread only.

#include <QImage>
#include <QList>
#include <QSize>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <functional>
#include <memory>

#include "quarv/GuiServices.h"
#include "quarv/UIType.h"

class QScreen;
class QWidget;

namespace quarv {

class IAnnotationCanvas;
class IChatHistoryPanel;
class TConf;
class TCrowd;
class TDrawObject;
class TFadexPhone;
class TPubGroup;
class TQMsg;
class TUser;

// The pages the system options dialog opens at.
enum class TSysOptionsPage { First, Basic, Status, Chat, Secure, EmailDetect, Hotkey, Reminder, AutoReply };

// The pages the crowd information dialog opens at.
enum class TCrowdInfoPage { First, Members, Settings };

// The actions of a private chat window the helpers start.
enum class TPrivateChatAction { AudioChat, VideoChat, SendFile };

class TFormOpeners {
 public:
  // ---- the private chat window ----
  // A new window for the chat object (a user, crowd or discussion), owned
  // by the application; visible or not.
  std::function<QWidget*(TDrawObject* chatObject, bool visible)> CreatePrivateChatForm;
  // The conversation partner of a private chat window; null for any other window.
  std::function<TDrawObject*(const QWidget* form)> PrivateChatObject;
  // Whether a window is a chat window (private or combined), for the snapshot.
  std::function<bool(const QWidget* form)> IsChatForm;
  // The chat window's own show: shows it and brings it to the front.
  std::function<void(QWidget* form)> ShowPrivateChatForm;
  std::function<void(QWidget* form, TPrivateChatAction action)> ExecutePrivateChatAction;
  // Hands files to the window's offline-capable file sending.
  std::function<void(QWidget* form, const QStringList& fileNames)> SendFiles;

  // ---- the forward-file dialog ----
  std::function<void(QWidget* owner, const QString& fileName)> OpenForwardFile;

  // ---- the snapshot window ----
  std::function<bool()> IsSnapshotFormOpen;
  // Runs the window modally on the monitor (null: the owner's); true when a
  // picture was taken into bitmap.
  std::function<bool(QWidget* owner, QScreen* monitor, QImage& bitmap)> RunSnapshot;

  // ---- the conference window ----
  std::function<QWidget*()> FindConfMainForm;
  // The conference file manager: the open one brought up, or one made with
  // the owner (the conference window) and the callback it runs, with
  // itself, after each transfer of a listed file begins. And whether the
  // manager exists and a listed file uploads, downloads or is paused.
  std::function<QWidget*(QWidget* owner, std::function<void(QWidget* manager)> onTransferBegin)>
      ShowConfFileMgr;
  std::function<bool()> IsConfFileTransferring;

  // ---- the IM main window ----
  // Opens the IM main window after a login with my status: shown for a
  // user, created hidden for a guest. Answers the window.
  std::function<QWidget*(int status, bool visible)> ShowIMMainForm;
  std::function<QWidget*()> FindIMMainForm;
  // Moves the chat windows of the combined chat window back into windows of
  // their own (combined chat windows stay off).
  std::function<void()> ApplyCombineChatMode;

  // ---- windows the IM main window opens or feeds ----
  // Hands a received event (a text, an audio, video, sharing or file
  // invitation) to a chat window that was created hidden for it.
  std::function<void(QWidget* form, TQMsg& event)> HandChatEvent;
  std::function<void(QWidget* owner, TSysOptionsPage page)> ShowSystemOptions;
  // The file-transfer settings dialog (the receive folder), modal.
  std::function<void(QWidget* owner)> ShowFileTransSettings;
  // A short text in a corner notice that takes no focus.
  std::function<void(const QString& text)> ShowSimpleText;

  // ---- the media settings ----
  // The media settings dialog at its audio or its video page.
  std::function<void(QWidget* owner, bool videoPage)> ShowMediaSettings;
  std::function<bool()> IsMediaSettingsOpen;
  // The camera control type dialog, modal (caption, serial port index and
  // camera type index in and out, device id); true on OK.
  std::function<bool(QWidget* owner, const QString& caption, int& portIndex, int& camTypeIndex,
                     const QString& deviceId)>
      ExecuteCamCtrlSetType;
  // A camera's capture-parameter dialog (device id, caption, local flag,
  // user id); and the one that is open closed.
  std::function<void(QWidget* owner, const QString& deviceId, const QString& caption, bool local,
                     int64_t userId)>
      ShowVideoCapParam;
  std::function<void()> CloseVideoCapParam;
  // A camera's banner and caption dialog (device id, caption, video height
  // and width, the flag kept with the dialog).
  std::function<void(QWidget* owner, const QString& deviceId, const QString& caption, int videoHeight,
                     int videoWidth, bool flag)>
      ShowVideoBannerParam;
  // The status editor run modally (caption, status preset, text preset);
  // true on OK with the chosen status and text.
  std::function<bool(QWidget* owner, const QString& caption, int& status, QString& text)> EditUserStatus;
  // A user's information dialog (mine included).
  std::function<void(TUser* user)> ShowUserInfo;
  // My avatar dialog, one at a time.
  std::function<void(QWidget* owner)> ShowAvatarDialog;
  std::function<void(QWidget* owner)> ShowSkinManager;
  // The find window on a monitor at a page (1: the user search).
  std::function<void(QScreen* monitor, int page)> ShowSearch;
  std::function<void(QScreen* monitor)> ShowMsgMgr;
  std::function<void(QWidget* owner)> ExportHistory;
  std::function<void(QWidget* owner)> ImportHistory;
  std::function<void(QWidget* owner)> ShowIPCamera;
  std::function<void()> ShowGroupSendFileMgr;
  // A new conference window (owned by the application) for an entered
  // conference; the open one refreshes its caption after a merge.
  std::function<QWidget*(QScreen* monitor, int64_t confId, const QString& confXml, int64_t timeUtc)>
      CreateConfMainForm;
  std::function<void(QWidget* form)> RefreshConfCaption;
  // Closes the information window of a conference, if one is open.
  std::function<void(int64_t confId)> CloseConfInfoForm;
  // The create-conference dialog (a department, a past conference, members
  // or none) with its caption.
  std::function<void(TPubGroup* group, TConf* pastConf, const QList<TUser*>& users, const QString& caption)>
      ShowCreateConf;
  // ---- the conference tools the conference bars open ----
  // The document chooser of a shared document, modal; true when a document
  // was chosen and its share started.
  std::function<bool(QWidget* owner)> SelectDocShareFile;
  // The SIP and H.323 call form of the conference, owned by owner.
  std::function<void(QWidget* owner)> ShowConfSipCall;
  // The recording settings dialog, owned by owner.
  std::function<void(QWidget* owner)> ShowRecordSettings;
  // The video-on-demand manager; created answers whether it was made now.
  std::function<QWidget*(bool& created)> ShowVodMgr;
  // The SMS window: the open one, and one shown or created hidden at a page
  // (0 new message, 1 history of the number, 2 drafts).
  std::function<QWidget*()> FindSMSForm;
  std::function<QWidget*(QScreen* monitor, int page, const QString& number, bool show)> ShowSMS;
  // Hands a received text or a send result to the SMS window.
  std::function<void(QWidget* form, TQMsg& event)> HandSMSEvent;
  // The phone window: the open one, one shown for a user or a number, and
  // an invitation handed to it.
  std::function<QWidget*()> FindPhoneForm;
  std::function<QWidget*(TUser* user, const QString& number)> ShowPhone;
  std::function<void(QWidget* form, TQMsg& event)> HandPhoneEvent;
  // The SIP video call window of a URI (an open one keeps its own).
  std::function<QWidget*(const QString& uri)> ShowVideoCall;
  // The file cabinet on a monitor at a page (1 mine, 3 the company's).
  std::function<void(QScreen* monitor, int fileCabType)> ShowFileCab;

  // ---- the update windows ----
  std::function<QWidget*()> FindUpdateReminderForm;
  std::function<QWidget*()> FindUpdateInfoForm;
  // Opens the update reminder for a found setup file and its notes.
  std::function<void(const QString& setupFile, const QString& infoFile)> OpenUpdateReminder;

  // ---- the user and crowd dialogs ----
  // The add-friend dialog for a user (none for me; an open one for the
  // user is brought forward).
  std::function<void(TUser* user)> ShowAddFriend;
  // The open add-friend dialog of a user id, or null.
  std::function<QWidget*(int64_t userId)> FindAddFriendForm;
  // Finds or creates the user's add-friend dialog and hands it a friend
  // event: a request (TGroupUserInviteMsg) turns it into the answer panel,
  // an acceptance, refusal or new friend (TGroupUserInviteAcceptedMsg,
  // ...RefusedMsg, TGroupUserAddedMsg) into the finish panel; answers the
  // dialog, shown and activated.
  std::function<QWidget*(TUser* user, TQMsg& invite)> HandAddFriendInvite;
  // A crowd's information dialog at a page (one per crowd).
  std::function<void(TCrowd* crowd, TCrowdInfoPage page)> ShowCrowdInfo;
  // The request to join a crowd (one per crowd).
  std::function<void(TCrowd* crowd)> ShowApplyJoin;

  // ---- the hot-key conflict dialog ----
  // Tells the user which global hot keys another program holds (the names
  // of the failed keys as one text).
  std::function<void(const QString& failedKeys)> ShowHotkeyConflict;

  // ---- the contact tabs ----
  // The SMS window at its new-message page for several recipients at once
  // (a department's, crowd's or discussion's members) on a monitor.
  std::function<void(QScreen* monitor, const QList<TUser*>& recipients)> ShowSMSToUsers;
  // The one group-file sending window, set up for a group (type, name, id),
  // the files and the receiving users, and shown.
  std::function<void(TGroupType groupType, const QString& groupName, int64_t groupId,
                     const QStringList& fileNames, const QList<TUser*>& users)>
      ShowSendGroupFile;

  // ---- the friends tab ----
  // The add-phone-friend dialog, modal, on the payload; true on OK.
  std::function<bool(QWidget* owner, const QString& caption, TFadexPhone& phone)> EditPhoneFriend;
  // A phone friend's edit dialog, modal.
  std::function<void(QWidget* owner, TUser* user)> ShowPhoneFriendInfo;

  // ---- the crowds, discussions and conferences tabs ----
  // The new-crowd dialog on a monitor (one at a time, brought forward).
  std::function<void(QScreen* monitor)> ShowNewCrowd;
  // The new-discussion dialog on a monitor with preset users (me is added);
  // one at a time, brought forward.
  std::function<void(QScreen* monitor, const QList<TUser*>& presetUsers)> ShowNewDiscussion;
  // A conference's information dialog on a monitor (one per conference).
  std::function<void(QScreen* monitor, TConf* conf)> ShowConfInfo;

  // ---- requests, notices and the message manager ----
  // The crowd answer dialog for a crowd, a user and the reason text; kind 0:
  // the user invites me into the crowd, 1: the user applies to join my
  // crowd. One per crowd, user and kind (the open one is brought forward).
  std::function<void(TCrowd* crowd, TUser* user, const QString& reason, int kind)> ShowCrowdAcceptRefuse;
  // The open crowd answer dialog of exactly that crowd, user and kind, or null.
  std::function<QWidget*(const TCrowd* crowd, const TUser* user, int kind)> FindCrowdAcceptRefuse;
  // The conference invitation notice (inviter, subject, conference id); an
  // open one of the same inviter and conference is brought forward.
  std::function<void(TUser* inviter, const QString& subject, int64_t confId)> ShowConfInvite;
  // The conference announcement notice (sender, subject, start time as
  // local "yyyy-MM-dd hh:mm:ss"); an open one of the same sender is reused.
  std::function<void(TUser* sender, const QString& subject, const QString& startTime)> ShowConfNotify;
  // The chat windows' stored-history panel, made as a child of parent (which
  // owns it), for the message manager.
  std::function<IChatHistoryPanel*(QWidget* parent)> CreateChatHistoryPanel;

  // ---- the application share's annotation ----
  // The canvas over a frozen monitor of that size for the local document
  // share's whiteboard, made as a child of parent (which owns it), hidden.
  std::function<IAnnotationCanvas*(QWidget* parent, const QString& wBoardId, const QSize& size)>
      CreateAnnotationCanvas;
};

// The registry the application installed, or null when it has none (tests
// of a single window may run without one).
inline TFormOpeners* InstalledFormOpeners() { return GuiServices().Get<TFormOpeners>(); }

// The registry in the services object, made there when it has none yet:
// each area's registration may run first.
inline TFormOpeners& FormOpenersIn(TGuiServices& services) {
  if (services.Get<TFormOpeners>() == nullptr)
    services.Provide<TFormOpeners>(std::make_shared<TFormOpeners>());
  return *services.Get<TFormOpeners>();
}

}  // namespace quarv
