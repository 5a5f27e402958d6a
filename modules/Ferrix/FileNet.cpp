/*
 * Routes the events of each network link to the file channel that owns it. RegisterChannel notes
 * the current channel of a media id by weak reference; the relay hook or the open hook turns that
 * into a strong reference per link. Open, close and data events look the owner up and call it
 * after m_regMutex is released, and the release hook drops the reference last.
 */
#include "FileNet.h"

#include "FileChannelMessage.h"
#include "FileTrans.h"
#include "palvo/Log.h"

CFileNet::CFileNet() {
  // A file channel re-creates itself only as CFileTrans decides.
  m_bReConnect = false;
}

CFileNet::~CFileNet() = default;

void CFileNet::RegisterChannel(const std::string& mediaId, const std::shared_ptr<CFileTrans>& channel) {
  std::lock_guard<std::mutex> lock(m_regMutex);
  // Channels that have gone leave expired entries; they go here.
  std::erase_if(m_channels, [](const auto& entry) { return entry.second.expired(); });
  m_channels[mediaId] = channel;
}

std::shared_ptr<CFileTrans> CFileNet::ChannelOf(const std::string& mediaId) {
  auto it = m_channels.find(mediaId);
  return it == m_channels.end() ? nullptr : it->second.lock();
}

std::shared_ptr<CFileTrans> CFileNet::OwnerOf(CMediaProxy* proxy) {
  std::lock_guard<std::mutex> lock(m_regMutex);
  auto it = m_owners.find(proxy);
  return it == m_owners.end() ? nullptr : it->second;
}

void CFileNet::SendOn(CMediaProxy* proxy, const std::string& bytes) {
  CMutexProxy hold(m_MediaProxyMutex);
  proxy->vSendData(bytes.data(), static_cast<int>(bytes.size()));
}

void CFileNet::CloseChannel(const std::string& mediaId) {
  {
    CMutexProxy hold(m_MediaProxyMutex);
    CloseCandidates(mediaId);
    ClearCandidates(mediaId);
    DelProxyInfoOfMedia(mediaId);
  }
  closeMediaChannel(mediaId);
}

void CFileNet::vGetConnectData(const std::string& sMediaID, std::string& out) {
  // Media-map lock held, right after the new relay link entered the map.
  if (CMediaProxy* proxy = FindProxyOfMediaID(sMediaID)) {
    std::lock_guard<std::mutex> lock(m_regMutex);
    // Set before the link opens, so that a relay link which fails to open still has a channel to
    // tell in vReleaseConnection.
    if (std::shared_ptr<CFileTrans> channel = ChannelOf(sMediaID)) m_owners[proxy] = channel;
  }
  out = ferrix::MakeConnectData(m_ownUserID, sMediaID);
}

void CFileNet::vOnOpenOK(const std::string& sMediaID, CMediaProxy* pProxy) {
  std::shared_ptr<CFileTrans> channel;
  {
    std::lock_guard<std::mutex> lock(m_regMutex);
    auto it = m_owners.find(pProxy);
    if (it != m_owners.end()) {
      channel = it->second;
    } else {
      // A link without an owner so far, such as an accepted peer-to-peer one, takes the channel
      // registered now.
      channel = ChannelOf(sMediaID);
      if (channel) m_owners[pProxy] = channel;
    }
  }
  if (!channel) {
    PALVO_LOG(3, "CFileNet: link %p opened for %s, which has no channel; closing", static_cast<void*>(pProxy),
              sMediaID.c_str());
    pProxy->CloseConnect();
    return;
  }
  channel->OnOpenOK(pProxy);
}

void CFileNet::vOnCloseConnect(CMediaProxy* pProxy) {
  if (std::shared_ptr<CFileTrans> channel = OwnerOf(pProxy)) channel->OnCloseConnect(pProxy);
}

void CFileNet::vOnRecvNetData(CMediaProxy* pProxy, const char* data, int length) {
  if (std::shared_ptr<CFileTrans> channel = OwnerOf(pProxy)) channel->OnRecvNetData(pProxy, data, length);
}

void CFileNet::vReleaseConnection(CMediaProxy* pProxy) {
  std::shared_ptr<CFileTrans> channel;
  {
    std::lock_guard<std::mutex> lock(m_regMutex);
    auto it = m_owners.find(pProxy);
    // A link turned away in vOnOpenOK has no owner and ends here.
    if (it == m_owners.end()) return;
    // Moved out rather than copied: if this was the last reference, the channel is destroyed when
    // the function returns, outside m_regMutex.
    channel = std::move(it->second);
    m_owners.erase(it);
  }
  channel->OnReleaseConnection(pProxy);
}
