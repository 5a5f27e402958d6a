/*
 * Gathers the command senders behind one object, so that code holding a CmdSenderContext reaches
 * any of them through CmdSenders(). Each accessor hands out a reference to a sender that stays
 * owned here. The senders in turn work through the context given to the constructor, which lets
 * one of them reach another by the same path.
 */
#pragma once

// The twenty command senders, one per feature (BaseCoreCmdSender.h
// describes them), owned by the application object for its whole life.
//
// GUI thread only.

#include <memory>

#include "quarv/AppShareCmdSender.h"
#include "quarv/AudioCmdSender.h"
#include "quarv/ChatCmdSender.h"
#include "quarv/ConfCmdSender.h"
#include "quarv/ConfigCmdSender.h"
#include "quarv/CrowdSender.h"
#include "quarv/DiscussionSender.h"
#include "quarv/EmailSender.h"
#include "quarv/FileCabCmdSender.h"
#include "quarv/FileTransCmdSender.h"
#include "quarv/GroupSender.h"
#include "quarv/MixerCmdSender.h"
#include "quarv/RecordCmdSender.h"
#include "quarv/SMSCmdSender.h"
#include "quarv/SipCmdSender.h"
#include "quarv/UpdateSender.h"
#include "quarv/UserCmdSender.h"
#include "quarv/VideoCmdSender.h"
#include "quarv/VoteCmdSender.h"
#include "quarv/WBoardCmdSender.h"

namespace quarv {

// A further sender needs its include, an accessor, a member and its creation in the constructor.
class TCmdSenders {
 public:
  // TBaseCoreCmdSender keeps app as a plain reference, so the context must outlive this object.
  explicit TCmdSenders(CmdSenderContext& app);
  ~TCmdSenders();
  // Not copyable, as each sender has a single owner and callers may hold references to it.
  TCmdSenders(const TCmdSenders&) = delete;
  TCmdSenders& operator=(const TCmdSenders&) = delete;

  // The accessors dereference without a null check, so the constructor must have filled the
  // members before one is called. The references stay valid no longer than this object.
  TAppShareCmdSender& AppShare() { return *m_appShare; }
  TAudioCmdSender& Audio() { return *m_audio; }
  TChatCmdSender& Chat() { return *m_chat; }
  TConfCmdSender& Conf() { return *m_conf; }
  TConfigCmdSender& Config() { return *m_config; }
  TCrowdSender& Crowd() { return *m_crowd; }
  TDiscussionSender& Discussion() { return *m_discussion; }
  TEmailSender& Email() { return *m_email; }
  TFileCabCmdSender& FileCab() { return *m_fileCab; }
  TFileTransCmdSender& FileTrans() { return *m_fileTrans; }
  TGroupSender& Group() { return *m_group; }
  TMixerCmdSender& Mixer() { return *m_mixer; }
  TRecordCmdSender& Record() { return *m_record; }
  TSipCmdSender& Sip() { return *m_sip; }
  TSMSCmdSender& SMS() { return *m_sms; }
  TUpdateSender& Update() { return *m_update; }
  TUserCmdSender& User() { return *m_user; }
  TVideoCmdSender& Video() { return *m_video; }
  TVoteCmdSender& Vote() { return *m_vote; }
  TWBoardCmdSender& WBoard() { return *m_wBoard; }

 private:
  // Members are destroyed in reverse order of declaration, m_wBoard first and m_appShare last, so
  // a sender's destructor must not use one declared after it.
  std::unique_ptr<TAppShareCmdSender> m_appShare;
  std::unique_ptr<TAudioCmdSender> m_audio;
  std::unique_ptr<TChatCmdSender> m_chat;
  std::unique_ptr<TConfCmdSender> m_conf;
  std::unique_ptr<TConfigCmdSender> m_config;
  std::unique_ptr<TCrowdSender> m_crowd;
  std::unique_ptr<TDiscussionSender> m_discussion;
  std::unique_ptr<TEmailSender> m_email;
  std::unique_ptr<TFileCabCmdSender> m_fileCab;
  std::unique_ptr<TFileTransCmdSender> m_fileTrans;
  std::unique_ptr<TGroupSender> m_group;
  std::unique_ptr<TMixerCmdSender> m_mixer;
  std::unique_ptr<TRecordCmdSender> m_record;
  std::unique_ptr<TSipCmdSender> m_sip;
  std::unique_ptr<TSMSCmdSender> m_sms;
  std::unique_ptr<TUpdateSender> m_update;
  std::unique_ptr<TUserCmdSender> m_user;
  std::unique_ptr<TVideoCmdSender> m_video;
  std::unique_ptr<TVoteCmdSender> m_vote;
  std::unique_ptr<TWBoardCmdSender> m_wBoard;
};

}  // namespace quarv
