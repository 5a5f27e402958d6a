#pragma once

// CChatIMStrategy: one-to-one and group chat texts of the GUI (10601). The
// texts themselves travel on the chat module's channels (157 opens one, 159
// sends a text); this strategy picks the channel of a conversation, asks the
// chat module once per signalling session to open it, and invites the peer
// of a one-to-one conversation through the server (101) so that the peer
// opens the same channel: at the first text while the peer is online, and
// again every time the peer comes online later (106).
//
// A peer's invitation opens only the channel of the local user and that peer
// (MakeChatMediaID(0, own, sender)); any other media id it names is ignored.
//
// Threads: the handlers and OnRecvMessage run on core pool 0 (one worker), so
// the list of opened media ids needs no lock. OpenChatChannels is also called
// from the web-management controller's network threads; it does not touch the
// list.

#include <cstdint>
#include <string>
#include <vector>

#include "GlobalController.h"
#include "HandlerTable.h"
#include "hubrix/BusArgs.h"
#include "message.pb.h"

class CoreInterface;

namespace parlix::chat {
inline constexpr int kConfGroupType = 4;  // EGROUPTYPE_CONFGROUP: the conference module's
inline constexpr int kTextDataType = 1;   // CHATDATATYPE_TEXT
inline constexpr int kMediaType = 6;      // EMEDIATYPE_CHAT
}  // namespace parlix::chat

class CChatIMStrategy : public CGlobalController {
 public:
  CChatIMStrategy();
  ~CChatIMStrategy() override;

  // Start-up thread, once: registers 10601 and 106 on pool 0 after the
  // login-data handlers; UnregisterMessages undoes it.
  void RegisterMessages(CoreInterface* core);
  void UnregisterMessages();

  // Bus handlers, pool 0.
  int SendTextMessage(std::int32_t nGroupType, std::int64_t nGroupID, std::int64_t nToUserID,
                      const char* szTextID, hubrix::Bytes text);
  int NotifyIMUserStatus(std::int64_t nUserID, std::int32_t nStatus, const char* sServerID, void* subscriber);

  // Pool 0: an IM data operation of media type 6 (the receive dispatch).
  void OnRecvMessage(const QuarvMessage& envelope);
  // Any thread: asks the chat module for the channel of each media id on the
  // chat server of the media configuration.
  void OpenChatChannels(const std::vector<std::string>& mediaIds);
  void OpenChatChannel(const std::string& mediaId);

  // Pool 0, after the login data was cleared: every channel is asked for again.
  void onSignalDisConnect() override;

  // Pool 0; for tests.
  const std::vector<std::string>& OpenedMediaIDs() const { return m_ChatMediaIDList; }

 private:
  void vSendChatMessage(std::int32_t groupType, std::int32_t dataType, std::int64_t groupId,
                        std::int64_t peer, const std::string& seqId, const std::uint8_t* text,
                        std::int32_t length);
  void SendChatInvite(std::int64_t peer, const std::string& serverId);
  bool IsListed(const std::string& mediaId) const;
  void Subscribe(std::int64_t userId);

  // The media ids asked for since the last loss of the signalling connection,
  // each once, in the order of asking. Pool 0.
  std::vector<std::string> m_ChatMediaIDList;
  bool m_bRegistered = false;
  Fundara::HandlerTable m_handlers;
};
