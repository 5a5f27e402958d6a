#pragma once

// Textora: the SMS module. One media channel to the SMS server (media type
// 19) for the logged-in user, its media id the user id in decimal, opened
// when a user's base description with an SMS account (a non-zero SMS id)
// arrives from the database service, and kept for the rest of the process.
//
//   10801 SendSMS (filter 2)   190 OnRecvDBMediaMsg
//   185/186 (filter 19) the SMS heartbeat
//
// A send carries the numbers of the recipient list (the "mobileno" of
// every child element of its root, in order) and the text; the server's
// answer gives one 20801 per number. A received SMS, on the channel or
// relayed by the database service (type 16), gives one 20802 per entry.
// A recipient list that is not well-formed XML names no numbers: it is
// dropped with a log line. A send without a channel gives no event (the
// GUI shows that SMS as not sent).
//
// Every connection of the channel starts with the initialisation message
// (the user's SMS id and number from the IM module, 113) as the bytes the
// media runtime sends first, so that no SMS queued while it opens
// overtakes it. When the heartbeat times out, a connection that is up is
// replaced at once, under the media-map lock, by a new one to the same
// server: its initialisation goes first and every SMS sent from then on
// waits behind it.
//
// Threads: 10801 and the heartbeat handlers on core pool 0; 190 on the DB
// relay's receiving thread (it is sent synchronously); the connection hooks
// on the network library's I/O threads, reCreateMediaChannel also on the
// media runtime's worker. m_initData is guarded by the media-map lock.

#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

#include "BaseController.h"
#include "GlobalController.h"
#include "HandlerTable.h"
#include "MediaController.h"
#include "hubrix/BusArgs.h"

class MSMSMessage;

namespace textora {

inline constexpr int kMediaType = 19;  // EMEDIATYPE_SMS
inline constexpr char kHeartBeatKey[] = "EMEDIATYPE_SMS";
// Ticks between heartbeats, and the heartbeats missed before a time-out.
inline constexpr int kHeartBeatPeriod = 10;
inline constexpr int kHeartBeatMisses = 5;

}  // namespace textora

class CTextora : public BaseController, public CMediaController, public CGlobalController {
 public:
  CTextora();
  ~CTextora() override;

  using BaseController::Initialize;
  using BaseController::Uninitialize;

  bool RegisterMessages() override;
  // Shut-down thread: handlers removed, the channel closed, no reconnect.
  void OnUninitialize() override;

  // Bus handlers. Pool 0.
  int SendSMS(std::int64_t nSessionID, const char* szPhonesXml, const char* szText);
  int SendHeartBeat(const char* key);
  int OnHeartBeatOverTime(const char* key);
  // Any thread (the DB relay's receiving thread).
  int OnRecvDBMediaMsg(hubrix::Bytes data);

  // CMediaController hooks.
  void vGetConnectData(const std::string& sMediaID, std::string& out) override;
  void reCreateMediaChannel(const std::string& sMediaID, const std::string& sIP, int nPort) override;
  void vOnOpenOK(const std::string& sMediaID, CMediaProxy* pProxy) override;
  void vOnCloseConnect(CMediaProxy* pProxy) override;
  void vOnRecvNetData(CMediaProxy* pProxy, const char* data, int length) override;

  // The recipient list's numbers in document order; false when the text is
  // not well-formed XML.
  static bool ReadPhoneNumbers(const char* phonesXml, std::vector<std::string>& numbers);
  // The channel's messages, serialized: the heartbeat, the initialisation
  // and a send.
  static std::string BuildHeartBeat();
  static std::string BuildInit(std::int64_t userId, std::int64_t smsId, std::int32_t smsNo);
  static std::string BuildSend(const std::vector<std::string>& numbers, std::int64_t sessionId,
                               const std::string& text);

 private:
  std::string MediaID() const { return std::to_string(GetUserID()); }
  // The initialisation message of the logged-in user, from the IM module.
  std::string OwnInit();
  // Opens the channel unless it has one; no lock held.
  void OpenChannel(const std::string& ip, int port);
  // Any thread: hands the bytes to the channel under the media-map lock, or
  // drops them when there is none.
  void SendSMSMediaData(const std::string& bytes);
  void PostReceived(const MSMSMessage& message);
  void InvokeHeartBeat(int msgId);

  // Set at shut-down: late network events no longer reach the core.
  std::atomic<bool> m_bStopped{false};
  // What a new connection of the channel sends first.
  std::string m_initData;
  Fundara::HandlerTable m_handlers;
};
