#pragma once

// Message ids of the bus and the numbered pools.
//   100-199       messages between modules
//   10001-11699   requests from the GUI through the facade (blocks of 100 by feature;
//                 11201-11223 are the synchronous configuration queries)
//   20001-21799   events to the GUI (blocks of 100 by feature)

namespace hubrix {

namespace pool {
inline constexpr int kCore = 0;        // every module handler and every GUI request
inline constexpr int kGui = 1;         // every GUI callback
inline constexpr int kAudioLevel = 9;  // microphone and speaker level reports
inline constexpr int kVideoRate = 10;  // video bit-rate reports
inline constexpr int kNat = 11;        // NAT address requests and results
inline constexpr int kTimer = 20;      // timer ticks (or the next free index)
}  // namespace pool

namespace msg {
// Between modules.
inline constexpr int kConnectC2S = 100;
inline constexpr int kSendQuarvMessage = 101;
inline constexpr int kRecvQuarvMessage = 102;
inline constexpr int kGetContacterStatus = 103;
inline constexpr int kGetContacterStatusMap = 104;
inline constexpr int kSubscribeContacterStatus = 105;
inline constexpr int kNotifyIMUserStatus = 106;
inline constexpr int kUseProxy = 107;
inline constexpr int kSendIMMediaData = 108;
inline constexpr int kRecvIMStatusMessage = 109;
inline constexpr int kWebManagerOperUser = 110;
inline constexpr int kUpdateAvatar = 111;
inline constexpr int kUpdateSMS = 112;
inline constexpr int kGetIMUserBaseMessage = 113;
inline constexpr int kCreateIMChannel = 114;
inline constexpr int kVideoGetAddress = 130;
inline constexpr int kCreateFileChannel = 145;
inline constexpr int kFileGetAddress = 150;
inline constexpr int kTransFileEnd = 153;
inline constexpr int kCreateChatChannel = 157;
inline constexpr int kCloseChatChannel = 158;
inline constexpr int kSendChatData = 159;
inline constexpr int kCreateAudioChannel = 161;
inline constexpr int kAudioGetAddress = 170;
inline constexpr int kTimerStart = 181;
inline constexpr int kTimerStop = 182;
inline constexpr int kTimerOverTime = 183;
inline constexpr int kHeartBeatStart = 184;
inline constexpr int kHeartBeatSend = 185;
inline constexpr int kHeartBeatOverTime = 186;
inline constexpr int kHeartBeatStop = 187;
inline constexpr int kHeartBeatRecv = 188;
inline constexpr int kSendDBMediaMsg = 189;
inline constexpr int kRecvDBMediaMsg = 190;
inline constexpr int kGetNatAddr = 191;
inline constexpr int kNatAddrResult = 192;
inline constexpr int kSipAccount = 196;

inline constexpr int kLogout = 10004;  // the GUI's logout request; the signalling module ends the session

// Configuration queries (synchronous).
inline constexpr int kConfigSetProperty = 11201;
inline constexpr int kConfigGetProperty = 11202;
inline constexpr int kConfigGetPropertyCount = 11203;
inline constexpr int kConfigHasController = 11205;

// Events to the GUI that modules also handle.
inline constexpr int kSignalDisconnect = 20001;
inline constexpr int kC2SConnectResult = 20012;
inline constexpr int kAudioMicLevel = 20406;
inline constexpr int kAudioSpeakerLevel = 20407;
}  // namespace msg

// Whether a message's parameter text carries a password (its trace line is masked).
constexpr bool CarriesPassword(int id) {
  switch (id) {
    case 107: case 196: case 10001: case 10002: case 10016: case 10017: case 11201: case 11220: case 11301: case 11303:
      return true;
    default:
      return false;
  }
}

// The two level reports come many times a second and are never traced.
constexpr bool IsUntraced(int id) { return id == msg::kAudioMicLevel || id == msg::kAudioSpeakerLevel; }

}  // namespace hubrix
