/*
 * Allocates the store's six reference lists in the constructor, so they exist as empty lists
 * before anything is loaded.
 */
#include "quarv/ModelStore.h"

namespace quarv {

TModelStore::TModelStore()
    : m_myFriendGroups(New<TRefFriendGroupList>()),
      m_myCrowds(New<TRefCrowdList>()),
      m_myDiscussions(New<TRefDiscussionList>()),
      m_myPubGroups(New<TRefPubGroupList>()),
      m_myOrgServers(New<TRefOrgServerList>()),
      m_myConfs(New<TRefConfList>()) {}

TModelStore::~TModelStore() = default;

}  // namespace quarv
