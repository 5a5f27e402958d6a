#pragma once

// The links of every file channel of the module: one peer-to-peer
// controller that listens on the module's port, dials the peers' candidates
// and falls back to the file relay, and hands each link's events to the
// channel object (CFileTrans) of its media id.
//
// One controller for all channels keeps the runtime's rule that only a
// channel this module opened, and only from its announced peer, may
// handshake: an accepted link is checked against the channels of this same
// controller, so a handshake for a media id without a channel is refused and
// closed, never entered as a new channel.
//
// A link belongs to the channel that was registered under its media id when
// the link was made (relay) or taken (peer-to-peer), and keeps that channel
// alive until the link's end (vReleaseConnection), even when a newer channel
// takes the media id.
//
// Threads: module threads open and close; the network library's I/O
// threads run the hooks. m_regMutex guards the registry and the owners and
// is taken inside the media-map lock, never around a channel call.

#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>

#include "P2PNetController.h"

class CFileTrans;

class CFileNet : public CP2PNetController {
 public:
  CFileNet();
  ~CFileNet() override;

  // The user id that the connect data applies the media ids for.
  void SetOwnUserID(std::int64_t userId) { m_ownUserID = userId; }

  // The channel that links of the media id made from now on belong to.
  // (The registry holds no reference: a channel that has gone simply expires.)
  void RegisterChannel(const std::string& mediaId, const std::shared_ptr<CFileTrans>& channel);

  // Any thread: one message on the link (under the media-map lock).
  void SendOn(CMediaProxy* proxy, const std::string& bytes);
  // Closes the media id's link, its candidates and its records.
  void CloseChannel(const std::string& mediaId);

  void vGetConnectData(const std::string& sMediaID, std::string& out) override;
  void vOnOpenOK(const std::string& sMediaID, CMediaProxy* pProxy) override;
  void vOnCloseConnect(CMediaProxy* pProxy) override;
  void vOnRecvNetData(CMediaProxy* pProxy, const char* data, int length) override;
  void vReleaseConnection(CMediaProxy* pProxy) override;

 private:
  std::shared_ptr<CFileTrans> OwnerOf(CMediaProxy* proxy);
  // m_regMutex held.
  std::shared_ptr<CFileTrans> ChannelOf(const std::string& mediaId);

  std::atomic<std::int64_t> m_ownUserID{0};
  std::mutex m_regMutex;
  std::map<std::string, std::weak_ptr<CFileTrans>> m_channels;
  std::map<CMediaProxy*, std::shared_ptr<CFileTrans>> m_owners;
};
