#pragma once

// A stand-in for the private chat window's side panels in the chat area's
// tests: a top-level window for one user that does what the chat window
// does with its file panel (creates it on the user's first offer or file,
// hands further files to it, writes one line per panel event and frees the
// panel when its last row went) and with its audio panel (creates it for my
// call or on the user's invitation, writes its end as "audio closed
// <reason>" and frees it then), with its video panel (likewise, "video
// closed <reason>"; while it lives, the user's audio invitation is the
// call's sound and is accepted at once) and with its remote-assistance
// frame (the same for my invitation or the user's, "appshare closed
// <reason>"), so that the panels, the toasts and the
// form helpers find it as the user's chat window. Register() makes the
// window openers find it.
//
// GUI thread only.

#include <QPointer>
#include <QStringList>
#include <QUuid>
#include <QVBoxLayout>
#include <QWidget>

#include "quarv/AppShareCmdSender.h"
#include "quarv/AppShareMsgs.h"
#include "quarv/AudioCmdSender.h"
#include "quarv/AudioMsgs.h"
#include "quarv/CmdSenders.h"
#include "quarv/DockLayout.h"
#include "quarv/FileTransMsgs.h"
#include "quarv/FormOpeners.h"
#include "quarv/GuiServices.h"
#include "quarv/IMAppShareChatFram.h"
#include "quarv/IMAudioChatFram.h"
#include "quarv/IMFileTransFram.h"
#include "quarv/IMVideoChatFram.h"
#include "quarv/QuarvStrfn.h"
#include "quarv/UIType.h"
#include "quarv/User.h"
#include "quarv/VideoCmdSender.h"
#include "quarv/VideoMsgs.h"
#include "quarv/WindowContext.h"

namespace quarv::chattest {

class TChatPanelHost : public QWidget {
 public:
  static constexpr int kSideWidth = TIMFileTransFrame::kPreferredWidth;
  static constexpr int kHeight = 420;

  explicit TChatPanelHost(TUser* user) : m_user(user) {
    setObjectName(QStringLiteral("ChatPanelHost"));
    setWindowTitle(user->GetDisplayName());
    // Painted as a window of the skin in force, as the chat window is.
    setProperty("SkinSection", QStringLiteral("FORM"));
    setAttribute(Qt::WA_StyledBackground);
    m_side = new QWidget(this);
    new TDockLayout(m_side);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_side);
    resize(kSideWidth, kHeight);
    WindowCtx().Bus().AddListener<TFileTransIMFileInviteMsg>(this, [this](TFileTransIMFileInviteMsg& msg) {
      if (msg.FromUserID != m_user->GetUserID() || m_files != nullptr) return;
      EnsureFilePanel()->AddIncomingFile(msg);
    });
    WindowCtx().Bus().AddListener<TAudioImChatInviteMsg>(this, [this](TAudioImChatInviteMsg& msg) {
      if (msg.FromUserID != m_user->GetUserID() || m_audio != nullptr) return;
      if (m_video != nullptr) {
        WindowCtx().CmdSenders().Audio().AcceptChat(msg.SessionID, m_user->GetUserID());
        return;
      }
      NewAudioPanel(msg.SessionID)->SetChatStatus(TRequestStatus::rseWaitForYesNo);
    });
    WindowCtx().Bus().AddListener<TVideoImChatInviteMsg>(this, [this](TVideoImChatInviteMsg& msg) {
      if (msg.FromUserID != m_user->GetUserID() || m_video != nullptr) return;
      NewVideoPanel(msg.SessionID, TRequestStatus::rseWaitForYesNo, msg.DeviceID);
    });
    WindowCtx().Bus().AddListener<TAppShareImChatInviteMsg>(this, [this](TAppShareImChatInviteMsg& msg) {
      if (msg.FromUserID != m_user->GetUserID() || m_appShare != nullptr) return;
      NewAppShareFrame(msg.SessionID, false, msg.HostUserID)->SetChatStatus(TRequestStatus::rseWaitForYesNo);
    });
  }
  ~TChatPanelHost() override { WindowCtx().Bus().RemoveListener(this); }

  // The window openers find hosts as the users' chat windows.
  static void Register(TGuiServices& services, QStringList& shown) {
    TFormOpeners& openers = FormOpenersIn(services);
    openers.PrivateChatObject = [](const QWidget* form) -> TDrawObject* {
      const auto* host = dynamic_cast<const TChatPanelHost*>(form);
      return host != nullptr ? host->m_user : nullptr;
    };
    openers.ShowPrivateChatForm = [&shown](QWidget* form) {
      if (auto* host = dynamic_cast<TChatPanelHost*>(form))
        shown << QStringLiteral("show ") + host->windowTitle();
    };
    openers.SendFiles = [](QWidget* form, const QStringList& files) {
      if (auto* host = dynamic_cast<TChatPanelHost*>(form)) host->SendFiles(files, TIMFile::kOfflineLineType);
    };
  }

  TUser* User() const { return m_user; }
  TIMFileTransFrame* FilePanel() const { return m_files; }
  TIMAudioChatFrame* AudioPanel() const { return m_audio; }
  TIMVideoChatFrame* VideoPanel() const { return m_video; }
  TIMAppShareChatFrame* AppShareFrame() const { return m_appShare; }

  // My remote-assistance invitation: the user hosts (asking to control his
  // computer) or I host (inviting him to watch mine).
  TIMAppShareChatFrame* StartAppShare(bool iHost) {
    if (m_appShare != nullptr) return m_appShare;
    const int64_t host = iHost ? WindowCtx().MyUserID() : m_user->GetUserID();
    TIMAppShareChatFrame* frame = NewAppShareFrame(QUuid::createUuid().toString(), true, host);
    frame->SetChatStatus(TRequestStatus::rseRequestSent);
    WindowCtx().CmdSenders().AppShare().InviteChat(frame->SessionID(), m_user->GetUserID(), host, frame);
    return frame;
  }

  // My call: a new audio session and its invitation.
  TIMAudioChatFrame* StartAudioChat() {
    if (m_audio != nullptr) return m_audio;
    TIMAudioChatFrame* panel = NewAudioPanel(MakeMediaSessionId(kMediaSessionAudio));
    WindowCtx().CmdSenders().Audio().InviteChat(panel->AudioChatID(), m_user->GetUserID());
    return panel;
  }

  // My video call: a new session to the user's default camera.
  TIMVideoChatFrame* StartVideoChat() {
    if (m_video != nullptr) return m_video;
    const QString device = m_user->VideoDeviceIn().defaultid;
    TIMVideoChatFrame* panel =
        NewVideoPanel(TQuarvStrfn::NewGuidNoBraces(), TRequestStatus::rseRequestSent, device);
    WindowCtx().CmdSenders().Video().InviteChat(panel->VideoChatID(), m_user->GetUserID(), device);
    return panel;
  }

  void SendFiles(const QStringList& files, int lineType) {
    for (const QString& file : files) EnsureFilePanel()->SendFile(file, lineType);
  }

  TIMFileTransFrame* EnsureFilePanel() {
    if (m_files != nullptr) return m_files;
    m_files = CreateFrame<TIMFileTransFrame>(m_side, m_user);
    connect(m_files, &TIMFileTransFrame::FileTransCanceled, this, [this](TIMFile* file, bool self) {
      events << QStringLiteral("canceled %1 %2")
                    .arg(file->FileID, self ? QStringLiteral("self") : QStringLiteral("peer"));
    });
    connect(m_files, &TIMFileTransFrame::FileTransIMFileRefused, this, [this](TIMFile* file, bool self) {
      events << QStringLiteral("refused %1 %2")
                    .arg(file->FileID, self ? QStringLiteral("self") : QStringLiteral("peer"));
    });
    connect(m_files, &TIMFileTransFrame::FileTransEnded, this, [this](TIMFile* file) {
      events << QStringLiteral("ended %1 %2").arg(file->FileID).arg(file->FileSize);
    });
    connect(m_files, &TIMFileTransFrame::FileTransTransFailure, this, [this](TIMFile* file, int code) {
      events << QStringLiteral("failure %1 %2").arg(file->FileID).arg(code);
    });
    connect(m_files, &TIMFileTransFrame::FileDelete, this, [this] {
      events << QStringLiteral("delete");
      // The signal comes from the panel's own event: it goes once that returned.
      if (m_files != nullptr && m_files->ListBox()->RowCount() == 0) {
        m_files->deleteLater();
        m_files = nullptr;
      }
    });
    m_files->show();
    return m_files;
  }

  // One line per panel event, in order.
  QStringList events;

 private:
  TIMAppShareChatFrame* NewAppShareFrame(const QString& sessionId, bool inviter, int64_t host) {
    m_appShare = CreateFrame<TIMAppShareChatFrame>(m_side, m_user, sessionId, inviter, host);
    m_appShare->OnChatClose = [this](TBaseIMChatFrame* sender, TIMChatCloseReason reason) {
      events << QStringLiteral("appshare closed ") + QuarvEnumInfo(reason).Name(reason);
      sender->deleteLater();
      m_appShare = nullptr;
    };
    m_appShare->OnStatusChange = [this] {
      if (m_appShare != nullptr) resize(std::max(width(), m_appShare->GetPreferredWidth()), height());
    };
    m_appShare->show();
    m_appShare->raise();
    return m_appShare;
  }

  TIMAudioChatFrame* NewAudioPanel(const QString& sessionId) {
    m_audio = CreateFrame<TIMAudioChatFrame>(m_side, m_user);
    m_audio->SetChatStatus(TRequestStatus::rseRequestSent);
    m_audio->OnChatClose = [this](TBaseIMChatFrame* sender, TIMChatCloseReason reason) {
      events << QStringLiteral("audio closed ") + QuarvEnumInfo(reason).Name(reason);
      sender->deleteLater();
      m_audio = nullptr;
    };
    m_audio->SetAudioChatID(sessionId);
    resize(std::max(width(), m_audio->GetPreferredWidth()), height());
    m_audio->show();
    m_audio->raise();
    return m_audio;
  }

  TIMVideoChatFrame* NewVideoPanel(const QString& sessionId, TRequestStatus status, const QString& deviceId) {
    m_video = CreateFrame<TIMVideoChatFrame>(m_side, m_user);
    m_video->OnChatClose = [this](TBaseIMChatFrame* sender, TIMChatCloseReason reason) {
      events << QStringLiteral("video closed ") + QuarvEnumInfo(reason).Name(reason);
      sender->deleteLater();
      m_video = nullptr;
    };
    m_video->OnStatusChange = [this](TBaseCallFrame* sender) { FitTo(sender); };
    m_video->SetVideoChatID(sessionId);
    m_video->SetChatStatus(status);
    m_video->SetRemoteDeviceID(deviceId);
    FitTo(m_video);
    m_video->show();
    m_video->raise();
    return m_video;
  }

  // The side area takes the widest panel's preferred width.
  void FitTo(TBaseIMChatFrame* panel) { resize(std::max(kSideWidth, panel->GetPreferredWidth()), height()); }

  TUser* m_user;
  QWidget* m_side = nullptr;
  QPointer<TIMFileTransFrame> m_files;
  QPointer<TIMAudioChatFrame> m_audio;
  QPointer<TIMVideoChatFrame> m_video;
  QPointer<TIMAppShareChatFrame> m_appShare;
};

}  // namespace quarv::chattest
