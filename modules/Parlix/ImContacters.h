#pragma once

// ImContacters: the IM module's table of contact presence.
//
// The status channels' receive path hands it every status and leave notice
// about other users (UpdateContacterStatus). It keeps the last status of each
// user, posts 20007 to the GUI for every notice it takes, posts 106 to the
// subscribers of a user when that user goes online or offline, and answers
// the synchronous questions 103 (one user), 104 (a map of users) and the
// subscriptions 105 of the strategies.
//
// Only notices about users whose status channel has been applied are taken:
// the channel code reports each apply and release (OnStatusChannelApplied,
// OnStatusChannelReleased), so a notice about a user we never asked for cannot
// plant a presence. The receive path asks IsStatusChannelApplied for the
// profile notices it handles itself.
//
// 20001 (signalling lost; the status channels are closed with it) empties the
// status table, the subscriptions and the applied channels.
//
// Threads: UpdateContacterStatus and the channel hooks run on the network
// threads of the status channels; 103, 104 and 105 on their sender's thread;
// 20001 on pool 0. m_tableMutex guards the three tables and is held only to
// read or change them, never while posting. m_updateMutex keeps whole updates
// in order, so the posts of two notices leave in the order the table saw them.

#include <cstdint>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <utility>

#include "GlobalController.h"
#include "HandlerTable.h"
#include "util/ContacterStatusMap.h"

class CoreInterface;

class ImContacters : public CGlobalController {
 public:
  // The 104 question, owned by the sender.
  using StatusMap = palvo::ContacterStatusMap;

  ImContacters();
  ~ImContacters() override;

  // Start-up thread, once: runs CGlobalController::Initialize with core and
  // registers 105, 103 and 104 (posts go to pool 0; sent, they are answered
  // on the sender's thread).
  void RegisterMessages(CoreInterface* core);
  // Removes every handler that RegisterMessages added.
  void UnregisterMessages();

  // Any thread: the status channel of userId has been applied (its route
  // table apply is handed to the connection) or released.
  void OnStatusChannelApplied(std::int64_t userId);
  void OnStatusChannelReleased(std::int64_t userId);
  bool IsStatusChannelApplied(std::int64_t userId) const;

  // Status channel's network thread: a status notice, or a leave notice
  // (empty server id, status 0, empty text). Returns false when the notice
  // was ignored because the user's channel is not applied.
  bool UpdateContacterStatus(std::int64_t userId, int ueType, const std::string& serverId, int status,
                             const std::string& statusText);

  // Bus handlers, run on the sender's thread.
  // 103: with a non-null online flag, writes whether the user is online and
  // the server id (empty when not online). A null flag writes nothing.
  int GetContacterStatus(std::int64_t userId, std::string* serverId, bool* online);
  // 104: sets the entries of online users; the others stay as sent.
  int GetContacterStatusMap(StatusMap* users);
  // 105: adds (userId, subscriber) unless present, or removes the first such pair.
  int SubscribeContacterStatus(std::int64_t userId, bool subscribe, void* subscriber);

  // Pool 0, after the shared 20001 handler cleared the login data.
  void onSignalDisConnect() override;

 private:
  struct StatusRecord {
    std::int64_t userId = 0;
    // 0 offline; any other value online, as the server gave it.
    std::int32_t status = 0;
    std::string statusText;
    // Decimal id of the user's server; empty after a leave notice.
    std::string serverId;
  };

  mutable std::mutex m_tableMutex;
  std::map<std::int64_t, StatusRecord> m_mapStatus;
  std::multimap<std::int64_t, void*> m_mapSubscribers;
  std::set<std::int64_t> m_setAppliedUsers;

  std::mutex m_updateMutex;
  Fundara::HandlerTable m_handlers;
};
