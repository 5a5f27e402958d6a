#pragma once

// CStunProxy: the connection of one STUN query, a datagram socket connected
// to the STUN server (so the kernel hands it only datagrams from that
// server's address and port). It works like a CMediaProxy without the
// network filter, except that every datagram reaches the owner (no first-data
// hook) and the owner hears of the close whoever closed the connection (a
// close of this side once the library reports it done).
//
// Threads: the network library's I/O thread of the connection runs
// OnIOEvent; one connection's events come one at a time, so the transaction
// id, set in the open event and read in the data events, needs no lock.

#include <array>
#include <cstdint>
#include <string>

#include "MediaProxy.h"
#include "StunUtil.h"

class CStunProxy final : public CMediaProxy {
 public:
  explicit CStunProxy(CMediaController* owner);

  int OnIOEvent(IOHandle* handle, int event, const char* data, int length) override;

  // I/O thread of this connection.
  void SetTransactionId(const std::array<std::uint8_t, duplet::kStunTransactionIdSize>& id);
  // Whether a request went out with exactly this id.
  bool MatchesTransactionId(const std::array<std::uint8_t, duplet::kStunTransactionIdSize>& id) const;

  // Any thread. The local address and port of the connection; "" and 0
  // without one.
  void GetLocalAddress(std::string& ip, int& port);

 protected:
  void EndAfterOwnClose() override;

 private:
  bool m_bHasId = false;
  std::array<std::uint8_t, duplet::kStunTransactionIdSize> m_id{};
};
