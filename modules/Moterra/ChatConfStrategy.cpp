/*
 * Opens a conference's chat channel on entry, closes it on exit and passes the GUI's texts to the
 * chat module in between. These paths get the channel name from GetChatMediaID, so a text meets
 * the channel that onEnterConf opened. SendTextMessage filters the requests and vSendChatMessage
 * packs and posts them. Initialize has to come first, since without a core nothing is sent.
 */
#include "ChatConfStrategy.h"

#include "Moterra.h"
#include "hubrix/BusHandler.h"
#include "hubrix/CoreInterface.h"
#include "hubrix/MessageIds.h"
#include "palvo/Log.h"
#include "util/MediaRules.h"
#include "util/ParamXml.h"

namespace {

namespace msg = hubrix::msg;

constexpr int kChatMediaType = 6;  // EMEDIATYPE_CHAT
constexpr int kTextDataType = 1;   // CHATDATATYPE_TEXT

}  // namespace

CChatConfStrategy::CChatConfStrategy() = default;

CChatConfStrategy::~CChatConfStrategy() = default;

void CChatConfStrategy::Initialize(CoreInterface* core) {
  using hubrix::MakeHandler;
  m_core = core;
  CGlobalController::Initialize(core);
  // A null core still initializes the base, but no handler is registered.
  if (core == nullptr) return;
  const int pool = hubrix::pool::kCore;
  const Fundara::HandlerEntry rows[] = {
      {msg::kChatSendTextMessage, MakeHandler<&CChatConfStrategy::SendTextMessage>(pool),
       "CChatConfStrategy::SendTextMessage", pool},
  };
  m_handlers.Register(core, this, rows);
}

void CChatConfStrategy::Uninitialize() {
  // Taken off before the base shuts down, the reverse of Initialize.
  m_handlers.Unregister();
  CGlobalController::Uninitialize();
}

// The naming rule lives in the shared utility: (42, 7, 9) gives "42", while (0, 7, 9) gives "9_7".
std::string CChatConfStrategy::GetChatMediaID(std::int64_t nGroupID, std::int64_t userA, std::int64_t userB) {
  return palvo::util::MakeChatMediaID(nGroupID, userA, userB);
}

void CChatConfStrategy::onEnterConf() {
  std::string ip;
  int port = 0;
  GetMediaServerAddr(kChatMediaType, ip, port);
  if (ip.empty() || port <= 0) {
    // A channel to nowhere would only fail later, per conference.
    if (!m_bNoServerLogged) {
      PALVO_LOG_ERROR(
          "CChatConfStrategy::onEnterConf: no chat server configured, conference %lld has no chat",
          static_cast<long long>(m_nConfGroupID));
      m_bNoServerLogged = true;
    }
    return;
  }
  ParamXml list;
  // Both user ids are 0 because a conference channel is named by the conference alone.
  list.AddString(GetChatMediaID(m_nConfGroupID, 0, 0)).AddString(ip).AddInt(port);
  if (m_core) m_core->Invoke(msg::kCreateChatChannel, list.ToString());
}

// Does not check whether a channel was opened, so the close request goes out even after an entry
// without a chat server.
void CChatConfStrategy::onExitConf(std::int64_t nConfGroupID) {
  ParamXml list;
  list.AddString(GetChatMediaID(nConfGroupID, 0, 0));
  if (m_core) m_core->Invoke(msg::kCloseChatChannel, list.ToString());
}

int CChatConfStrategy::SendTextMessage(std::int32_t nGroupType, std::int64_t nGroupID, std::int64_t nToUserID,
                                       const char* szTextID, hubrix::Bytes text) {
  // The result is 0 whether the text was sent or dropped, so the caller cannot tell from it.
  if (nGroupType != moterra::kConfGroupType) return 0;
  // An empty text is allowed, even with a null pointer; a negative size, or a size with no data
  // behind it, is dropped.
  if (text.size < 0 || (text.size > 0 && text.data == nullptr)) return 0;
  vSendChatMessage(nGroupID, nToUserID, szTextID, text);
  return 0;
}

void CChatConfStrategy::vSendChatMessage(std::int64_t nGroupID, std::int64_t nToUserID, const char* szTextID,
                                         hubrix::Bytes text) {
  PALVO_LOG_DETAIL(
      "CChatConfStrategy::vSendChatMessage eChatDataType = %s nGroupID = %lld nDstUserID = %lld ",
      "CHATDATATYPE_TEXT", static_cast<long long>(nGroupID), static_cast<long long>(nToUserID));
  const std::int64_t own = GetUserID();
  ParamXml list;
  list.AddInt(moterra::kConfGroupType)
      .AddLongLong(nGroupID)
      .AddInt(kTextDataType)
      .AddString(GetChatMediaID(nGroupID, own, nToUserID))
      .AddLongLong(own)
      .AddLongLong(nToUserID)
      .AddCString(szTextID)
      .AddBytes(text.data, text.size);
  // Posted to the core pool, so the call returns without an outcome from the chat module.
  if (m_core) m_core->Post(msg::kSendChatData, list.ToString(), false, hubrix::pool::kCore);
}
