#pragma once

// CConfDescObj: what the conference module knows of one conference: the
// server's description (subject, layout, chair, members, recordings, server
// id) and an index of its members by user id, from which it answers the
// GUI's member-list and recording-list requests.
//
// The first description it is given is copied whole; later ones change only
// the server id. mAvailableUserBaseMsgList is the member list in the order
// the GUI shows it: users added later are appended, and a removal rebuilds
// the list from the index in ascending user id. It owns copies of all it
// holds.
//
// Pool 0, like the map of CMoterra that holds it: no lock.

#include <cstdint>
#include <map>
#include <string>

#include "def.pb.h"

class CConfDescObj {
 public:
  // Takes a received description: all of it when this object holds none
  // yet (its members go into the index, a repeated id keeping its first
  // entry), else only its nServerID.
  void MergeConfDesc(const MConfDescMessage& desc);
  // The destination users of member in list order, then its source user
  // when it has one, each through AddConfUser.
  void AddConfMembers(const MConfMemberMessage& member);
  // Appends a user whose id is not a member yet; a member is left as it is.
  void AddConfUser(const MUserBaseMessage& user);
  // Removes a member; the member list is then rebuilt in ascending user id.
  // An id that is no member changes nothing.
  void DelConfUser(std::int64_t nUserID);
  bool HasConfUser(std::int64_t nUserID) const;
  // <xml> with one <user id='…'/> per member in list order; <xml/> without.
  std::string GetConfUserListXml() const;

  // Appends a recording unless one with the same sVodID is there.
  void AddVod(const MVodMessage& vod);
  // Removes the first recording with vod's sVodID; the last recording takes
  // its place.
  void DelVod(const MVodMessage& vod);
  // <xml> with one <vod …/> per recording in list order; the empty text
  // when there is none.
  std::string GetVodListXml() const;

  const MConfDescMessage& Desc() const { return m_desc; }
  MConfDescMessage& Desc() { return m_desc; }

  // Set by the module once the whole member list is known; until then it
  // asks the server rather than answering from this object.
  bool m_bMemberListReady = false;

 private:
  MConfDescMessage m_desc;
  std::map<std::int64_t, MUserBaseMessage> m_ConfUserMap;
};
