// The conference channel: the route of each conference's media id over the
// shared connection to the conference-status service, what is sent on it
// or waits for it, the user's entry announcement and the heartbeat.
#include <set>

#include "ConfCmdSerializer.h"
#include "DroppableProxy.h"
#include "Moterra.h"
#include "ProtoUtil.h"
#include "hubrix/CoreInterface.h"
#include "hubrix/MessageIds.h"
#include "palvo/Log.h"
#include "util/ParamXml.h"
#include "util/Utility.h"

namespace {

// A route-table message of this user for one media id.
std::string RouteRecord(ERouterType type, std::int64_t userId, int ueType, const std::string& mediaId) {
  MConfTransMessage message;
  MRouterTableMessage* table = message.mutable_mroutertablemsg();
  table->set_eroutertype(type);
  table->set_nuserid(userId);
  if (type == EROUTERTYPE_APPLY && EUETYPE_IsValid(ueType)) table->set_euetype(static_cast<EUETYPE>(ueType));
  table->add_smediaidlist(mediaId);
  table->set_bserver(false);
  return palvo::proto::SerializePartial(message);
}

}  // namespace

// ---- Opening and closing (pool 0 unless said otherwise) ----

void CMoterra::OpenConfChannel(std::int64_t nGroupID) {
  if (nGroupID == 0) return;
  // An empty address when the service has none: the open fails and the
  // media runtime tries again; messages wait in the pending store.
  std::string ip;
  int port = 0;
  GetMediaServerAddr(moterra::kConfStatusMediaType, ip, port);
  const std::string mediaId = Int64ToString(nGroupID);
  CMutexProxy hold(m_MediaProxyMutex);
  m_confChannels.insert(mediaId);
  createMediaChannel(mediaId, ip, port);
}

bool CMoterra::HasConfChannel(std::int64_t nGroupID) {
  CMutexProxy hold(m_MediaProxyMutex);
  return FindProxyOfMediaID(Int64ToString(nGroupID)) != nullptr;
}

void CMoterra::reCreateMediaChannel(const std::string& sMediaID, const std::string& sIP, int nPort) {
  PALVO_LOG_DETAIL("CMoterra::reCreateMediaChannel sMediaID = %s sIP = %s nPort = %d", sMediaID.c_str(),
                   sIP.c_str(), nPort);
  ParamXml reopen;
  reopen.AddString(sMediaID).AddString(sIP).AddInt(nPort);
  PostParams(hubrix::msg::kConfChannelReopen, reopen.ToString());
}

int CMoterra::OnConfChannelReopen(const char* szMediaID, const char* szIP, std::int32_t nPort) {
  m_pool0.Check();
  const std::string mediaId = szMediaID ? szMediaID : "";
  CMutexProxy hold(m_MediaProxyMutex);
  if (m_confChannels.count(mediaId) == 0 || !IsReconnectOn()) return 0;
  createMediaChannel(mediaId, szIP ? szIP : "", nPort);
  return 0;
}

void CMoterra::vGetConnectData(const std::string& sMediaID, std::string& out) {
  out = RouteRecord(EROUTERTYPE_APPLY, GetUserID(), GetUEType(), sMediaID);
}

void CMoterra::vGetReleaseData(const std::string& sMediaID, std::string& out) {
  out = RouteRecord(EROUTERTYPE_RELEASE, GetUserID(), 0, sMediaID);
}

CMediaProxy* CMoterra::CreateMediaProxy(bool bUseFilter) {
  if (IsProxyOn()) return new palvo::media::DroppableProxy<CHttpTunnelMediaProxy>(this, bUseFilter);
  return new palvo::media::DroppableProxy<CMediaProxy>(this, bUseFilter);
}

// ---- Connection events (I/O threads) ----

void CMoterra::vOnOpenOK(const std::string& sMediaID, CMediaProxy*) {
  PALVO_LOG_DETAIL("CMoterra::vOnOpenOK sMediaID = %s", sMediaID.c_str());
  ParamXml start;
  start.AddInt(moterra::kConfStatusMediaType)
      .AddInt(moterra::kHeartBeatPeriod)
      .AddInt(moterra::kHeartBeatMisses)
      .AddPointer(nullptr);
  PostParams(hubrix::msg::kHeartBeatStart, start.ToString());
  PALVO_LOG_DETAIL("CLIENT-->UI MSG_UI_CONF_CONNECT_RESPONSE");
  PostParams(hubrix::msg::kOnConfServerConnected, "");
}

void CMoterra::vOnCloseConnect(CMediaProxy* pProxy) {
  InvokeHeartBeat(hubrix::msg::kHeartBeatStop);
  PALVO_LOG_DETAIL("CLIENT-->UI MSG_UI_CONF_DISCONNECT_RESPONSE");
  PostParams(hubrix::msg::kOnConfServerDisconnected, "");
  // The conference state is pool 0's: each conference of the connection is
  // exited there, which leaves the current one and does nothing for the
  // others. The media runtime reopens the channels afterwards.
  std::vector<std::string> mediaIds;
  {
    CMutexProxy hold(m_MediaProxyMutex);
    for (const auto& [id, proxy] : m_MediaProxyMap)
      if (proxy.get() == pProxy) mediaIds.push_back(id);
  }
  for (const std::string& id : mediaIds) {
    const std::int64_t groupId = StringToInt64(id);
    if (groupId == 0) continue;
    ParamXml exit;
    exit.AddLongLong(groupId);
    PostParams(hubrix::msg::kConfExit, exit.ToString());
  }
}

void CMoterra::vOnRecvNetData(CMediaProxy*, const char* data, int length) {
  // Whatever arrives shows that the link is alive.
  InvokeHeartBeat(hubrix::msg::kHeartBeatRecv);
  if (length < 0 || (length > 0 && data == nullptr)) return;
  // One received block is one message; the notices are handled in order on
  // pool 0.
  ParamXml list;
  list.AddBytes(data, length);
  PostParams(hubrix::msg::kRecvConfMediaMsg, list.ToString());
}

void CMoterra::vOnWriteDataOK(CMediaProxy*, const char* data, int length) {
  if (length < 0 || (length > 0 && data == nullptr)) return;
  MConfTransMessage message;
  if (!palvo::proto::Parse(data, static_cast<std::size_t>(length), message)) return;
  if (message.has_mroutertablemsg()) {
    const MRouterTableMessage& table = message.mroutertablemsg();
    if (table.eroutertype() != EROUTERTYPE_APPLY) return;
    for (const std::string& mediaId : table.smediaidlist()) {
      const std::int64_t groupId = StringToInt64(mediaId);
      if (groupId == 0) continue;
      ParamXml applied;
      applied.AddLongLong(groupId);
      PostParams(hubrix::msg::kConfRouteApplied, applied.ToString());
    }
    return;
  }
  if (message.econftype() != CONFMSGTYPE_HEARTBEAT)
    PALVO_LOG_DETAIL("CMoterra::vOnWriteDataOK mConfTransMsg.DebugString() = %s",
                     palvo::proto::RedactedShortDebugString(message).c_str());
  // The module's own deletion and recording notices are handled as if they
  // had come back from the server.
  const bool deleted = message.econftype() == CONFMSGTYPE_MEMBER &&
                       message.mconfmembermsg().econfopertype() == ECONFOPERTYPE_DEL;
  if (deleted || message.econftype() == CONFMSGTYPE_RTMP) {
    ParamXml list;
    list.AddBytes(data, length);
    PostParams(hubrix::msg::kRecvConfMediaMsg, list.ToString());
  }
}

// ---- Pool 0 ----

int CMoterra::OnConfRouteApplied(std::int64_t nGroupID) {
  m_pool0.Check();
  if (nGroupID != 0 && nGroupID == m_nGroupID) OnConfChannelReady();
  return 0;
}

void CMoterra::OnConfChannelReady() {
  // Announced once per entry, and only once the server has answered it.
  if (m_seat != moterra::kSeatEntered || m_bEnterNotified) return;
  m_bEnterNotified = true;
  MUserBaseMessage own;
  RequestIMUserBaseMessage(own);
  std::string bytes;
  const ConfBuildStatus status = ConfCmdSerializer::BuildEnterTransMsg(
      own.snickname(), m_nGroupID, m_nConfServerID, m_nEnterTime, m_eUserRole, GetUserID(), GetServerID(),
      GetUEType(), GetAccountType(), bytes);
  if (status == ConfBuildStatus::kOk) {
    SendOnChannel(m_nGroupID, bytes);
  } else {
    PALVO_LOG_ERROR("CMoterra::OnConfChannelReady nGroupID = %lld no announcement: %s",
                    static_cast<long long>(m_nGroupID), ConfBuildStatusText(status));
  }
  ParamXml tag;
  tag.AddInt(moterra::kVideoRequesterTag);
  PostParams(hubrix::msg::kVideoEnumDevices, tag.ToString());
  sendPendGroupIDConfTransMsg_r(m_nGroupID);
}

int CMoterra::sendGroupMediaMsg(std::int64_t nGroupID, hubrix::Bytes data) {
  if (data.size < 0 || (data.size > 0 && data.data == nullptr)) return 0;
  SendOnChannel(nGroupID,
                std::string(reinterpret_cast<const char*>(data.data), static_cast<std::size_t>(data.size)));
  return 0;
}

void CMoterra::SendOnChannel(std::int64_t nGroupID, const std::string& bytes) {
  CMediaProxy* proxy = nullptr;
  std::unique_ptr<CMutexProxy> hold(LockMediaProxy(Int64ToString(nGroupID), proxy));
  // A connection not up yet keeps the bytes in order with its route apply.
  if (proxy != nullptr) {
    proxy->vSendData(bytes.data(), static_cast<int>(bytes.size()));
    return;
  }
  MConfTransMessage message;
  if (!palvo::proto::Parse(bytes, message)) {
    PALVO_LOG_ERROR("CMoterra::sendGroupMediaMsg nGroupID = %lld: %zu bytes that are no channel message",
                    static_cast<long long>(nGroupID), bytes.size());
    return;
  }
  addPendGroupIDConfTransMsgMap_r(nGroupID, message);
}

void CMoterra::addPendGroupIDConfTransMsgMap_r(std::int64_t nGroupID, const MConfTransMessage& message) {
  m_mapPendGroupIDConfTransMsg.Add(nGroupID, message);
}

void CMoterra::sendPendGroupIDConfTransMsg_r(std::int64_t nGroupID) {
  // Taken out under the store's lock alone, sent without it: a message
  // that again finds no channel goes back in.
  for (const MConfTransMessage& message : m_mapPendGroupIDConfTransMsg.Take(nGroupID))
    SendOnChannel(nGroupID, palvo::proto::SerializePartial(message));
}

void CMoterra::delPendGroupIDConfTransMsg_r(std::int64_t nGroupID) {
  m_mapPendGroupIDConfTransMsg.Drop(nGroupID);
}

// ---- Heartbeat ----

void CMoterra::InvokeHeartBeat(int msgId) {
  ParamXml list;
  list.AddString(moterra::kHeartBeatName);
  m_core->Invoke(msgId, list.ToString());
}

int CMoterra::SendHeartBeat(const char*) {
  std::string beat;
  ConfCmdSerializer::BuildHeartBeatTransMsg(beat);
  SendDataToAllProxies(beat.data(), static_cast<int>(beat.size()));
  return 0;
}

int CMoterra::OnHeartBeatOverTime(const char*) {
  m_pool0.Check();
  PALVO_LOG(3, "CMoterra::OnHeartBeatOverTime: the conference connections are dropped and reopened");
  InvokeHeartBeat(hubrix::msg::kHeartBeatStop);
  m_bEnterNotified = false;
  // Dropped as if the server had closed them: the lost-connection path
  // exits the current conference and the media runtime reopens them.
  CMutexProxy hold(m_MediaProxyMutex);
  std::set<CMediaProxy*> dropped;
  for (const auto& [mediaId, proxy] : m_MediaProxyMap)
    if (proxy && dropped.insert(proxy.get()).second) palvo::media::DropConnection(proxy.get());
  return 0;
}

// ---- Requests sent on the channel ----

int CMoterra::onGetVideoMsg(const char* szVideosXml, std::int32_t nCustomData) {
  m_pool0.Check();
  // Another requester's answer.
  if (nCustomData != 0 && nCustomData != moterra::kVideoRequesterTag) return 0;
  const std::string xml = szVideosXml ? szVideosXml : "";
  PALVO_LOG_DETAIL("CMoterra::onGetVideoMsg sXml = %s", xml.c_str());
  // Outside a conference nobody is told.
  if (m_seat != moterra::kSeatEntered) return 0;
  std::string bytes;
  ConfCmdSerializer::BuildUserVideoTransMsg(xml, m_nGroupID, GetUserID(), bytes);
  SendOnChannel(m_nGroupID, bytes);
  return 0;
}

int CMoterra::NotifyConfAllMessage(std::int64_t nGroupID) {
  std::string bytes;
  ConfCmdSerializer::BuildNotifyAllTransMsg(nGroupID, bytes);
  SendOnChannel(nGroupID, bytes);
  return 0;
}

int CMoterra::SetRemoteVideoSetting(const char* szDeviceID, std::int32_t nVideoWidth,
                                    std::int32_t nVideoHeight, std::int32_t nFrameRate,
                                    std::int32_t nBitRate) {
  m_pool0.Check();
  std::string bytes;
  ConfCmdSerializer::BuildVideoSettingTransMsg(szDeviceID ? szDeviceID : "", m_nGroupID, nVideoWidth,
                                               nVideoHeight, nFrameRate, nBitRate, bytes);
  SendOnChannel(m_nGroupID, bytes);
  return 0;
}
