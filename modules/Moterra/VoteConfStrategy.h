#pragma once

// CVoteConfStrategy: creates and destroys a conference's votes. Each vote
// has a channel of its own in the vote module, named by the vote id the GUI
// chose: the strategy opens it (193) when this user creates a vote or
// another member announces one, hands the new vote's content to the vote
// module (195), tells the GUI (21401, 21402), announces creation and
// destruction on the conference channel (118) and closes the channels
// (194), all of them when the conference is left. Everything inside a vote
// goes between the GUI and the vote module.
//
// Threads: the handlers and the strategy operations run on core pool 0.

#include <cstdint>
#include <string>
#include <vector>

#include "GlobalController.h"
#include "HandlerTable.h"
#include "IConfStrategy.h"
#include "hubrix/BusArgs.h"

class CVoteConfStrategy : public CGlobalController, public IConfStrategy {
 public:
  CVoteConfStrategy();
  ~CVoteConfStrategy() override;

  void Initialize(CoreInterface* core) override;
  void Uninitialize() override;

  void OnRecvConfMediaMsg(const MConfTransMessage& message) override;
  void onExitConf(std::int64_t nConfGroupID) override;

  // Bus handlers, pool 0.
  int CreateVote(const char* szVoteID, const char* szVoteSubject, std::int32_t nVoteStatus,
                 std::int32_t nTotalUserCount, hubrix::Bytes questions);
  int DestroyVote(const char* szVoteID);

  // The votes whose channel is open, in the order they were added.
  const std::vector<std::string>& VoteMediaIDs() const { return m_VoteMediaIDVec; }

 private:
  bool AddVoteMediaIDVec(const std::string& sMediaID);
  void DelVoteMediaIDVec(const std::string& sMediaID);
  void OpenVoteChannel(const std::string& sMediaID);
  void CloseVoteChannel(const std::string& sMediaID);
  void Invoke(int msgId, const std::string& params);
  void Post(int msgId, const std::string& params);

  CoreInterface* m_core = nullptr;
  std::vector<std::string> m_VoteMediaIDVec;
  Fundara::HandlerTable m_handlers;
};
