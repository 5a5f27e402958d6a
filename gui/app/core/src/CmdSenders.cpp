/*
 * Creates and owns one command sender for each area of the client, all built on the same context.
 * The senders receive that context by reference, so it has to stay alive for as long as they use
 * it.
 */
#include "quarv/CmdSenders.h"

namespace quarv {

TCmdSenders::TCmdSenders(CmdSenderContext& app)
    : m_appShare(std::make_unique<TAppShareCmdSender>(app)),
      m_audio(std::make_unique<TAudioCmdSender>(app)),
      m_chat(std::make_unique<TChatCmdSender>(app)),
      m_conf(std::make_unique<TConfCmdSender>(app)),
      m_config(std::make_unique<TConfigCmdSender>(app)),
      m_crowd(std::make_unique<TCrowdSender>(app)),
      m_discussion(std::make_unique<TDiscussionSender>(app)),
      m_email(std::make_unique<TEmailSender>(app)),
      m_fileCab(std::make_unique<TFileCabCmdSender>(app)),
      m_fileTrans(std::make_unique<TFileTransCmdSender>(app)),
      m_group(std::make_unique<TGroupSender>(app)),
      m_mixer(std::make_unique<TMixerCmdSender>(app)),
      m_record(std::make_unique<TRecordCmdSender>(app)),
      m_sip(std::make_unique<TSipCmdSender>(app)),
      m_sms(std::make_unique<TSMSCmdSender>(app)),
      m_update(std::make_unique<TUpdateSender>(app)),
      m_user(std::make_unique<TUserCmdSender>(app)),
      m_video(std::make_unique<TVideoCmdSender>(app)),
      m_vote(std::make_unique<TVoteCmdSender>(app)),
      m_wBoard(std::make_unique<TWBoardCmdSender>(app)) {}

// Deleting through unique_ptr needs the complete sender types, so the destructor is defined here,
// where the constructor needs them as well.
TCmdSenders::~TCmdSenders() = default;

}  // namespace quarv
