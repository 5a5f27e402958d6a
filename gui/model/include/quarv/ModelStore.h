#pragma once

// The registries and my own lists in one place, owned by the application
// object (which shows them under their own names). The registries are
// created in the order conferences, users, crowds, discussions, friend
// groups, public groups, organisation servers, and freed in reverse; my
// lists only refer to registered objects and go first.
//
// GUI thread only.

#include <memory>

#include "quarv/AllDataList.h"
#include "quarv/Conf.h"
#include "quarv/Crowd.h"
#include "quarv/Discussion.h"
#include "quarv/FriendGroup.h"
#include "quarv/PubGroup.h"

namespace quarv {

class TModelStore {
 public:
  TModelStore();
  ~TModelStore();
  TModelStore(const TModelStore&) = delete;
  TModelStore& operator=(const TModelStore&) = delete;

  TAllConfList& AllConfs() { return m_allConfs; }
  TAllUserList& AllUsers() { return m_allUsers; }
  TAllCrowdList& AllCrowds() { return m_allCrowds; }
  TAllDiscussionList& AllDiscussions() { return m_allDiscussions; }
  TAllFriendGroupList& AllFriendGroups() { return m_allFriendGroups; }
  TAllPubGroupList& AllPubGroups() { return m_allPubGroups; }
  TAllOrgServerList& AllOrgServers() { return m_allOrgServers; }

  // My friend groups (references into the friend-group registry).
  TRefFriendGroupList& MyFriendGroups() { return *m_myFriendGroups; }
  TRefCrowdList& MyCrowds() { return *m_myCrowds; }
  TRefDiscussionList& MyDiscussions() { return *m_myDiscussions; }
  TRefPubGroupList& MyPubGroups() { return *m_myPubGroups; }
  TRefOrgServerList& MyOrgServers() { return *m_myOrgServers; }
  TRefConfList& MyConfs() { return *m_myConfs; }

 private:
  TAllConfList m_allConfs;
  TAllUserList m_allUsers;
  TAllCrowdList m_allCrowds;
  TAllDiscussionList m_allDiscussions;
  TAllFriendGroupList m_allFriendGroups;
  TAllPubGroupList m_allPubGroups;
  TAllOrgServerList m_allOrgServers;
  std::unique_ptr<TRefFriendGroupList> m_myFriendGroups;
  std::unique_ptr<TRefCrowdList> m_myCrowds;
  std::unique_ptr<TRefDiscussionList> m_myDiscussions;
  std::unique_ptr<TRefPubGroupList> m_myPubGroups;
  std::unique_ptr<TRefOrgServerList> m_myOrgServers;
  std::unique_ptr<TRefConfList> m_myConfs;
};

}  // namespace quarv
