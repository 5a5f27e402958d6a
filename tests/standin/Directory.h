#pragma once

// The stand-in's dataset: the accounts that can log in, the organisation's
// public groups, each user's friend groups, crowds, discussions and offline
// messages, and who is logged in where. The signalling, DB and IM status
// roles share one Directory; the server lock guards it (every role hook and
// control command runs with that lock held).
//
// A dataset is loaded from JSON with the "dataset" command (ids are numbers,
// user ids below 2^53):
//   {"users": [{"account", "password", "id", "nickname", "authtype",
//               "email", "sign", "mobile", "tel", "dbid", "sms_id", "sms_no",
//               "permissions": [names of MPermissionMessage's flags]}],
//    "public_groups": [{"id", "name", "members": [ids], "groups": [...]}],
//    "friend_groups": {"<user id>": [{"id", "name",
//                        "friends": [{"id", "comment"}],
//                        "phones": [{"id", "nickname", "tel", "mobile"}]}]},
//    "crowds": [{"id", "name", "creator", "members": [ids], "authtype"}],
//    "discussions": [{"id", "name", "creator", "members": [ids]}],
//    "offline": {"<user id>": [{"from", "text"}]},
//    "conferences": [{"id", "subject", "creator", "chair", "members": [ids],
//                     "starttime", "delay"}]}
// A user's "dbid" (the name of the user's data folder on the client) is
// "db-<id>" unless the dataset names another. The organisation is the first
// top-level public group; its IM user count is the number of users.
// A new Directory is empty; PalvoStandin loads the built-in dataset
// (DefaultDataset below) at start, whatever roles it runs.

#include <algorithm>
#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

#include "Json.h"
#include "def.pb.h"

namespace standin {

struct FriendEntry {
  std::int64_t id = 0;
  std::string comment;
};

struct PhoneEntry {
  std::int64_t id = 0;
  std::string nickname;
  std::string tel;
  std::string mobile;
};

struct FriendGroup {
  std::int64_t id = 0;
  std::string name;
  std::vector<FriendEntry> friends;
  std::vector<PhoneEntry> phones;
};

struct PubGroup {
  std::int64_t id = 0;
  std::string name;
  std::vector<std::int64_t> members;
  std::vector<PubGroup> groups;
};

// A crowd or a discussion, with what the database keeps of its exchanges.
struct TeamGroup {
  std::int64_t id = 0;
  std::string name;
  std::int64_t creator = 0;
  std::vector<std::int64_t> members;
  // Crowds only.
  int authType = EAUTHTYPE_NEEDAUTH;
  std::string announcement;
  std::string summary;
  std::map<std::int64_t, std::int64_t> invited;  // pending invitations: invitee -> inviter
  std::set<std::int64_t> applicants;             // pending applications
  std::vector<MFileDescMessage> files;           // the crowd's shared files

  bool HasMember(std::int64_t user) const {
    for (std::int64_t member : members)
      if (member == user) return true;
    return false;
  }
};

// A conference as the server keeps it: its description, its members and
// who is in it now.
struct Conference {
  std::int64_t id = 0;
  std::string subject;
  std::int64_t creator = 0;
  std::int64_t chair = 0;
  std::vector<std::int64_t> members;
  std::int64_t startTime = 0;
  std::int64_t delay = 0;
  // The window layout the members' clients start in (the GUI's packed
  // value); 0 when the dataset names none.
  std::int64_t layout = 0;
  std::set<std::int64_t> present;       // entered and not exited
  bool deleted = false;                 // by its creator: listed and entered no more
  std::vector<MFileDescMessage> files;  // the conference's shared files
  std::vector<MVodMessage> vods;        // its server recordings

  bool HasMember(std::int64_t user) const {
    return std::find(members.begin(), members.end(), user) != members.end();
  }
};

struct OfflineChat {
  std::int64_t from = 0;
  std::string text;
  // A chat message kept by the chat role: one whole serialized
  // MChatTransMessage. Empty for a text of the dataset.
  std::string chatInfo;
};

struct Account {
  std::string account;
  std::string password;
  std::string dbid;
  MUserBaseMessage record;  // id, nickname, authentication type, profile
};

class Directory {
 public:
  // The server id every user of the stand-in is logged in on.
  static constexpr int kServerId = 7;

  // Replaces the dataset; false with an error text for a malformed one
  // (the old dataset then stays).
  bool Load(const json::Value& dataset, std::string& error);

  const Account* FindAccount(const std::string& account) const;
  Account* FindUser(std::int64_t id);
  const std::vector<Account>& Users() const { return m_users; }

  // The organisation's id (0 without public groups) and its IM user count.
  std::int64_t OrgId() const { return m_publicGroups.empty() ? 0 : m_publicGroups.front().id; }
  std::int64_t OrgImUserCount() const { return static_cast<std::int64_t>(m_users.size()); }

  const std::vector<PubGroup>& PublicGroups() const { return m_publicGroups; }
  const PubGroup* FindPublicGroup(std::int64_t id) const;
  // The user's friend groups (created empty on first use).
  std::vector<FriendGroup>& FriendGroups(std::int64_t user) { return m_friendGroups[user]; }
  const std::vector<TeamGroup>& Crowds() const { return m_crowds; }
  const std::vector<TeamGroup>& Discussions() const { return m_discussions; }
  // The crowd (type 3) or discussion (type 5) with that id; null for any
  // other type or an unknown id.
  TeamGroup* FindTeam(int groupType, std::int64_t id);
  // Keeps a new crowd or discussion (types 3 and 5; others are ignored).
  void AddTeam(int groupType, TeamGroup team);
  // Forgets a crowd or discussion.
  void RemoveTeam(int groupType, std::int64_t id);
  const std::vector<Conference>& Conferences() const { return m_conferences; }
  Conference* FindConference(std::int64_t id);
  // Keeps a new conference under a fresh id, which it returns.
  std::int64_t AddConference(Conference conference);
  // What the signalling and db roles took of the conferences' changes, in
  // order: {"role", "kind", "group_id", "user_id", ...}; the control
  // command "conf_records" shows them.
  void RecordConf(json::Object record) { m_confRecords.push_back(std::move(record)); }
  const json::Array& ConfRecords() const { return m_confRecords; }
  std::vector<OfflineChat> TakeOffline(std::int64_t user);
  // Keeps a chat message for a user who is not logged in.
  void KeepOffline(std::int64_t user, OfflineChat chat) { m_offline[user].push_back(std::move(chat)); }
  // Friends-management records (serialized) for a user who is not logged
  // in: invitations and answers wait for the user's offline messages.
  void KeepOfflineFriends(std::int64_t user, std::string record) {
    m_offlineFriends[user].push_back(std::move(record));
  }
  std::vector<std::string> TakeOfflineFriends(std::int64_t user) {
    auto it = m_offlineFriends.find(user);
    if (it == m_offlineFriends.end()) return {};
    std::vector<std::string> out = std::move(it->second);
    m_offlineFriends.erase(it);
    return out;
  }

  // Makes the two users friends (each in its group; a group id that the user
  // does not have puts the friend in the user's first group), or ends it.
  void AddFriend(std::int64_t user, std::int64_t group, std::int64_t friendId, const std::string& comment);
  void RemoveFriend(std::int64_t user, std::int64_t friendId);

  // A fresh id for groups and phone friends.
  std::int64_t NextId() { return m_nextId++; }
  // A fresh user id for a guest, above every dataset user's.
  std::int64_t NextGuestId() { return m_nextGuestId++; }

  // Logged-in users: user id -> signalling connection id.
  std::map<std::int64_t, int>& Sessions() { return m_sessions; }

 private:
  std::vector<TeamGroup>* Teams(int groupType);

  std::vector<Account> m_users;
  // Indexes into m_users: a group's member list looks up every member.
  std::unordered_map<std::int64_t, std::size_t> m_userById;
  std::unordered_map<std::string, std::size_t> m_userByAccount;
  std::vector<PubGroup> m_publicGroups;
  std::map<std::int64_t, std::vector<FriendGroup>> m_friendGroups;
  std::vector<TeamGroup> m_crowds;
  std::vector<TeamGroup> m_discussions;
  std::vector<Conference> m_conferences;
  json::Array m_confRecords;
  std::map<std::int64_t, std::vector<OfflineChat>> m_offline;
  std::map<std::int64_t, std::vector<std::string>> m_offlineFriends;
  std::map<std::int64_t, int> m_sessions;
  std::int64_t m_nextId = 900000;
  std::int64_t m_nextGuestId = 8000000001;
};

// The built-in dataset, as the JSON that Load takes: alice (5000000101,
// "alice-pw", needs authentication, SMS account 7001 number 1), bob
// (5000000102, "bob-pw", needs authentication, SMS account 7002 number 2), carol (5000000103, "carol-pw", no
// authentication), dave (5000000104, "dave-pw", refuses invitations); the organisation 100 with Engineering
// 110 (alice, bob) holding Platform 111 (carol), and Sales 120 (dave); each user's first friend group is
// "Default" (alice's holds bob as "Bobby" and a phone friend; alice also has "Work"); crowd 600 "Lunch"
// (alice's, needs authentication: alice, bob), discussion 700 "Standup"
// (bob's: alice, bob, carol); one offline message from bob to alice;
// conference 800 "Weekly review" (alice's, alice the chair: alice, bob,
// carol).
json::Value DefaultDataset();

}  // namespace standin
