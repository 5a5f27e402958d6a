/*
 * Reads a JSON dataset into the directory's accounts, groups and conferences, and looks them up
 * and changes them afterwards. Load builds a complete new state beside the current one and swaps
 * it in only when every part was read, with the helpers above it reporting the first error as
 * text. Accounts are found through two indexes, while crowds, discussions and conferences are
 * searched in order. The lookups hand out pointers into the stored lists, so a pointer must not be
 * kept across a change to its list or a new Load. DefaultDataset supplies a ready dataset in the
 * same JSON form.
 */
#include "Directory.h"

#include <google/protobuf/descriptor.h>

#include <algorithm>

namespace standin {

namespace {

using json::Array;
using json::Object;
using json::Value;

// Appends to the list and stops at the first entry that is not a number. Ids read before that stay
// in it, which does no harm because Load then discards everything it was building.
bool ReadIds(const Value& list, std::vector<std::int64_t>& out, std::string& error) {
  for (const Value& id : list.Items()) {
    if (!id.IsNumber()) {
      error = "member ids must be numbers";
      return false;
    }
    out.push_back(id.Int());
  }
  return true;
}

// Reads a group and, by calling itself, the groups below it to any depth. An error at any level
// ends the whole read.
bool ReadPubGroup(const Value& in, PubGroup& out, std::string& error) {
  if (!in["id"].IsNumber()) {
    error = "every public group needs an id";
    return false;
  }
  out.id = in["id"].Int();
  out.name = in["name"].Str();
  if (!ReadIds(in["members"], out.members, error)) return false;
  for (const Value& sub : in["groups"].Items()) {
    // The subgroup is added empty and then filled in place. The reference stays valid because the
    // inner call grows only the subgroup's own lists, not this one.
    out.groups.emplace_back();
    if (!ReadPubGroup(sub, out.groups.back(), error)) return false;
  }
  return true;
}

// Serves crowds and discussions alike. A discussion also gets an authentication type, though only
// crowds make use of it.
bool ReadTeams(const Value& list, std::vector<TeamGroup>& out, std::string& error) {
  for (const Value& in : list.Items()) {
    if (!in["id"].IsNumber()) {
      error = "every crowd and discussion needs an id";
      return false;
    }
    TeamGroup team;
    team.id = in["id"].Int();
    team.name = in["name"].Str();
    team.creator = in["creator"].Int();
    const std::int64_t auth = in["authtype"].Int(EAUTHTYPE_NEEDAUTH);
    // The number is checked before it is stored because it is later cast back to the enum when a
    // crowd is written into a message.
    if (!EAUTHTYPE_IsValid(static_cast<int>(auth))) {
      error = "authtype must be 0, 1 or 2";
      return false;
    }
    team.authType = static_cast<int>(auth);
    if (!ReadIds(in["members"], team.members, error)) return false;
    out.push_back(std::move(team));
  }
  return true;
}

bool ReadConferences(const Value& list, std::vector<Conference>& out, std::string& error) {
  for (const Value& in : list.Items()) {
    if (!in["id"].IsNumber()) {
      error = "every conference needs an id";
      return false;
    }
    Conference conference;
    conference.id = in["id"].Int();
    conference.subject = in["subject"].Str();
    conference.creator = in["creator"].Int();
    // The creator is the chair unless the dataset names another, so the creator has to be read
    // first.
    conference.chair = in["chair"].Int(conference.creator);
    conference.startTime = in["starttime"].Int();
    conference.delay = in["delay"].Int();
    conference.layout = in["layout"].Int();
    if (!ReadIds(in["members"], conference.members, error)) return false;
    out.push_back(std::move(conference));
  }
  return true;
}

// "<user id>" keys of a JSON object.
bool ReadUserKey(const std::string& key, std::int64_t& id, std::string& error) {
  // stoll accepts a number followed by other text, so the length it used is compared with the
  // whole key: "12ab" gives 12 with 2 of 4 characters used and is rejected. Text that is no
  // number, or one out of range, throws and ends in the same error.
  try {
    std::size_t used = 0;
    id = std::stoll(key, &used);
    if (used == key.size()) return true;
  } catch (...) {
  }
  error = "bad user id key \"" + key + "\"";
  return false;
}

// The flags named (bConf, bFileBox, bSip, bSMS, ...) set, the others left out.
bool ReadPermissions(const Value& names, MPermissionMessage& out, std::string& error) {
  // The names are looked up in the message's own description, so a flag added to
  // MPermissionMessage can be named in a dataset without a change here.
  const google::protobuf::Descriptor* type = out.GetDescriptor();
  for (const Value& name : names.Items()) {
    const google::protobuf::FieldDescriptor* flag =
        name.IsString() ? type->FindFieldByName(name.Str()) : nullptr;
    // The type has to be checked before SetBool, which protobuf allows only on bool fields. An
    // entry that is not a string arrives here as null and gives the same error.
    if (flag == nullptr || flag->type() != google::protobuf::FieldDescriptor::TYPE_BOOL) {
      error = "permissions are names of MPermissionMessage's flags";
      return false;
    }
    out.GetReflection()->SetBool(&out, flag, true);
  }
  return true;
}

// Looks through the group itself and everything below it. In the built-in dataset group 100 has no
// direct members, yet it holds user 5000000104 through group 120.
bool HoldsMember(const PubGroup& group, std::int64_t user) {
  for (std::int64_t member : group.members)
    if (member == user) return true;
  for (const PubGroup& sub : group.groups)
    if (HoldsMember(sub, user)) return true;
  return false;
}

// Tests a group before the groups below it and returns the first match, so if an id appears twice
// the earlier one in this order wins.
const PubGroup* FindIn(const std::vector<PubGroup>& groups, std::int64_t id) {
  for (const PubGroup& g : groups) {
    if (g.id == id) return &g;
    if (const PubGroup* found = FindIn(g.groups, id)) return found;
  }
  return nullptr;
}

}  // namespace

bool Directory::Load(const json::Value& dataset, std::string& error) {
  // Working on a copy keeps the current dataset whole if anything below fails. The dataset's lists
  // are cleared, but the logged-in sessions and the id counters carry over, so fresh ids go on
  // counting after a reload. A new member that comes from the dataset must be cleared here too, or
  // the old entries would mix with the new.
  Directory next(*this);
  next.m_users.clear();
  next.m_userById.clear();
  next.m_userByAccount.clear();
  next.m_publicGroups.clear();
  next.m_friendGroups.clear();
  next.m_crowds.clear();
  next.m_discussions.clear();
  next.m_offline.clear();
  next.m_conferences.clear();
  next.m_confRecords.clear();
  for (const Value& in : dataset["users"].Items()) {
    if (!in["id"].IsNumber() || !in["account"].IsString()) {
      error = "every user needs an account and an id";
      return false;
    }
    Account user;
    user.account = in["account"].Str();
    user.password = in["password"].Str();
    // Without a dbid in the dataset, user 5000000101 gets "db-5000000101".
    user.dbid = in["dbid"].Str("db-" + std::to_string(in["id"].Int()));
    MUserBaseMessage& r = user.record;
    r.set_nuserid(in["id"].Int());
    r.set_saccount(user.account);
    r.set_snickname(in["nickname"].Str(user.account));
    r.set_eaccounttype(EACCOUNTTYPE_REGISTER);
    r.set_euetype(EUETYPE_PC);
    r.set_nserverid(kServerId);
    const std::int64_t auth = in["authtype"].Int(EAUTHTYPE_NEEDAUTH);
    if (!EAUTHTYPE_IsValid(static_cast<int>(auth))) {
      error = "authtype must be 0, 1 or 2";
      return false;
    }
    r.set_eauthtype(static_cast<EAUTHTYPE>(auth));
    // The optional profile fields are set only when the dataset has them, so that a missing one
    // stays unset in the message instead of being sent as empty.
    if (in["email"].IsString()) r.set_semail(in["email"].Str());
    if (in["sign"].IsString()) r.set_ssign(in["sign"].Str());
    if (in["mobile"].IsString()) r.set_smobile(in["mobile"].Str());
    if (in["tel"].IsString()) r.set_stel(in["tel"].Str());
    if (in["sms_id"].IsNumber()) r.set_nsmsid(in["sms_id"].Int());
    if (in["sms_no"].IsNumber()) r.set_nsmsno(static_cast<std::int32_t>(in["sms_no"].Int()));
    // The permissions are read before the rights below, so an "email" right has the last word on
    // that flag.
    if (in["permissions"].IsArray() &&
        !ReadPermissions(in["permissions"], *r.mutable_mpermissionmsg(), error))
      return false;
    // Rights the service grants the user; "email": e-mail detection.
    if (in["rights"]["email"].IsBool()) r.mutable_mpermissionmsg()->set_bemail(in["rights"]["email"].Bool());
    // This is the position the user takes when pushed below. The indexes hold positions and not
    // pointers because the vector moves its elements as it grows.
    const std::size_t index = next.m_users.size();
    // emplace reports whether the key was new, so a repeated id or account stops the load.
    if (!next.m_userById.emplace(r.nuserid(), index).second ||
        !next.m_userByAccount.emplace(user.account, index).second) {
      error = "user ids and accounts must be unique";
      return false;
    }
    next.m_users.push_back(std::move(user));
  }
  for (const Value& in : dataset["public_groups"].Items()) {
    next.m_publicGroups.emplace_back();
    if (!ReadPubGroup(in, next.m_publicGroups.back(), error)) return false;
  }
  // The file boxes as the box store numbers them: the user's own by the
  // user's id, the company's by the first top-level public group holding him.
  for (Account& user : next.m_users) {
    // This runs as a separate pass because it needs both the users and the public groups. User
    // 5000000102 sits in group 110 under 100, so the company box is 100. A user in no public group
    // gets no company box.
    user.record.set_nuserboxid(user.record.nuserid());
    for (const PubGroup& top : next.m_publicGroups) {
      if (!HoldsMember(top, user.record.nuserid())) continue;
      user.record.set_norgboxid(top.id);
      break;
    }
  }
  for (const auto& [key, list] : dataset["friend_groups"].Members()) {
    std::int64_t user = 0;
    if (!ReadUserKey(key, user, error)) return false;
    // A user listed here gets an entry even if the list is empty. The ids are not checked against
    // the users read above.
    std::vector<FriendGroup>& groups = next.m_friendGroups[user];
    for (const Value& in : list.Items()) {
      FriendGroup group;
      group.id = in["id"].Int();
      group.name = in["name"].Str();
      // The values are matched to the fields of FriendEntry, and below of PhoneEntry, by position.
      // Swapping two of the texts would still compile but fill the wrong fields.
      for (const Value& f : in["friends"].Items())
        group.friends.push_back({f["id"].Int(), f["comment"].Str()});
      for (const Value& p : in["phones"].Items())
        group.phones.push_back({p["id"].Int(), p["nickname"].Str(), p["tel"].Str(), p["mobile"].Str()});
      groups.push_back(std::move(group));
    }
  }
  if (!ReadTeams(dataset["crowds"], next.m_crowds, error)) return false;
  if (!ReadTeams(dataset["discussions"], next.m_discussions, error)) return false;
  if (!ReadConferences(dataset["conferences"], next.m_conferences, error)) return false;
  for (const auto& [key, list] : dataset["offline"].Members()) {
    std::int64_t user = 0;
    if (!ReadUserKey(key, user, error)) return false;
    // The last value is left empty to mark a plain text from the dataset, as opposed to a chat
    // message stored whole.
    for (const Value& m : list.Items())
      next.m_offline[user].push_back({m["from"].Int(), m["text"].Str(), std::string()});
  }
  *this = std::move(next);
  return true;
}

// Returns null for an unknown account. The pointer is good until the next Load.
const Account* Directory::FindAccount(const std::string& account) const {
  const auto it = m_userByAccount.find(account);
  return it == m_userByAccount.end() ? nullptr : &m_users[it->second];
}

// The caller may edit the account, but must leave the user id alone: the index would still list
// the account under the old one.
Account* Directory::FindUser(std::int64_t id) {
  const auto it = m_userById.find(id);
  return it == m_userById.end() ? nullptr : &m_users[it->second];
}

const PubGroup* Directory::FindPublicGroup(std::int64_t id) const { return FindIn(m_publicGroups, id); }

// The one place that ties a group type to its list. Callers must allow for null, which any other
// type gives.
std::vector<TeamGroup>* Directory::Teams(int groupType) {
  if (groupType == EGROUPTYPE_CROWDGROUP) return &m_crowds;
  if (groupType == EGROUPTYPE_DISCUSSION) return &m_discussions;
  return nullptr;
}

// The pointer stays valid only until a group of the same type is added or removed, since either
// can move the elements.
TeamGroup* Directory::FindTeam(int groupType, std::int64_t id) {
  std::vector<TeamGroup>* teams = Teams(groupType);
  if (!teams) return nullptr;
  for (TeamGroup& team : *teams)
    if (team.id == id) return &team;
  return nullptr;
}

void Directory::AddTeam(int groupType, TeamGroup team) {
  if (std::vector<TeamGroup>* teams = Teams(groupType)) teams->push_back(std::move(team));
}

// An unknown id or type leaves everything as it was.
void Directory::RemoveTeam(int groupType, std::int64_t id) {
  std::vector<TeamGroup>* teams = Teams(groupType);
  if (!teams) return;
  teams->erase(std::remove_if(teams->begin(), teams->end(), [&](const TeamGroup& t) { return t.id == id; }),
               teams->end());
}

// Also finds conferences marked as deleted, so callers that should not serve those must test the
// flag themselves.
Conference* Directory::FindConference(std::int64_t id) {
  for (Conference& conference : m_conferences)
    if (conference.id == id) return &conference;
  return nullptr;
}

std::int64_t Directory::AddConference(Conference conference) {
  // Replaces any id the caller had set.
  conference.id = NextId();
  m_conferences.push_back(std::move(conference));
  return m_conferences.back().id;
}

// Hands the messages over once: the entry is removed, so a second call returns an empty list until
// something new is kept.
std::vector<OfflineChat> Directory::TakeOffline(std::int64_t user) {
  auto it = m_offline.find(user);
  if (it == m_offline.end()) return {};
  // The messages are moved out before the entry that holds them is erased.
  std::vector<OfflineChat> out = std::move(it->second);
  m_offline.erase(it);
  return out;
}

// Changes only the list of the first user. For a friendship on both sides the caller has to call
// it again with the users swapped.
void Directory::AddFriend(std::int64_t user, std::int64_t group, std::int64_t friendId,
                          const std::string& comment) {
  // Removing the friend first keeps each friend in a single group. Adding 5000000102 to group 202
  // for a user who has him in 201 therefore moves him there, with the new comment.
  RemoveFriend(user, friendId);
  std::vector<FriendGroup>& groups = FriendGroups(user);
  // A user without any group gets one here, which also guarantees that the fallback to the first
  // group below has something to point to.
  if (groups.empty()) groups.push_back(FriendGroup{NextId(), "Default", {}, {}});
  auto target =
      std::find_if(groups.begin(), groups.end(), [&](const FriendGroup& g) { return g.id == group; });
  if (target == groups.end()) target = groups.begin();
  target->friends.push_back({friendId, comment});
}

// Searches all of the user's groups, and a friend who is in none of them changes nothing. The
// other user's list is not touched.
void Directory::RemoveFriend(std::int64_t user, std::int64_t friendId) {
  for (FriendGroup& group : FriendGroups(user)) {
    auto& list = group.friends;
    list.erase(
        std::remove_if(list.begin(), list.end(), [&](const FriendEntry& f) { return f.id == friendId; }),
        list.end());
  }
}

// The result goes through Load like any other dataset, so fields left out here take the defaults
// set there.
json::Value DefaultDataset() {
  // These ids do not fit in 32 bits, so they must stay 64-bit wherever they are passed on.
  constexpr std::int64_t kAlice = 5000000101;
  constexpr std::int64_t kBob = 5000000102;
  constexpr std::int64_t kCarol = 5000000103;
  constexpr std::int64_t kDave = 5000000104;
  auto user = [](const char* account, std::int64_t id, const char* nickname, int auth) {
    return Value(Object{{"account", account},
                        {"password", std::string(account) + "-pw"},
                        {"id", id},
                        {"nickname", nickname},
                        {"authtype", auth}});
  };
  // An SMS account: its id and the user's number on it.
  auto smsUser = [&](const char* account, std::int64_t id, const char* nickname, int auth, std::int64_t smsId,
                     int smsNo) {
    // Starts from a plain user and adds the two SMS keys to a copy of its members, so both kinds
    // of user share the same basic fields.
    Object record = user(account, id, nickname, auth).Members();
    record["sms_id"] = smsId;
    record["sms_no"] = smsNo;
    return Value(std::move(record));
  };
  auto group = [](std::int64_t id, const char* name, Array members, Array groups) {
    return Value(
        Object{{"id", id}, {"name", name}, {"members", std::move(members)}, {"groups", std::move(groups)}});
  };
  auto defaultGroup = [](std::int64_t id, Array friends) {
    return Value(Object{{"id", id}, {"name", "Default"}, {"friends", std::move(friends)}});
  };
  // The users cover all three authentication types. Where a user id serves as a key it is written
  // as text, because JSON keys are strings, and ReadUserKey turns it back into a number.
  return Object{
      {"users", Array{smsUser("alice", kAlice, "Alice", EAUTHTYPE_NEEDAUTH, 7001, 1),
                      smsUser("bob", kBob, "Bob", EAUTHTYPE_NEEDAUTH, 7002, 2),
                      user("carol", kCarol, "Carol", EAUTHTYPE_NOAUTH),
                      user("dave", kDave, "Dave", EAUTHTYPE_REFUSE)}},
      {"public_groups", Array{group(100, "Palvo Org", {},
                                    Array{group(110, "Engineering", Array{kAlice, kBob},
                                                Array{group(111, "Platform", Array{kCarol}, {})}),
                                          group(120, "Sales", Array{kDave}, {})})}},
      {"friend_groups", Object{{std::to_string(kAlice),
                                Array{Object{{"id", 201},
                                             {"name", "Default"},
                                             {"friends", Array{Object{{"id", kBob}, {"comment", "Bobby"}}}},
                                             {"phones", Array{Object{{"id", 9001},
                                                                     {"nickname", "Plumber"},
                                                                     {"tel", "555-0101"},
                                                                     {"mobile", "555-0199"}}}}},
                                      Object{{"id", 202}, {"name", "Work"}}}},
                               {std::to_string(kBob),
                                Array{defaultGroup(301, Array{Object{{"id", kAlice}, {"comment", ""}}})}},
                               {std::to_string(kCarol), Array{defaultGroup(401, {})}},
                               {std::to_string(kDave), Array{defaultGroup(501, {})}}}},
      {"crowds", Array{Object{{"id", 600},
                              {"name", "Lunch"},
                              {"creator", kAlice},
                              {"authtype", EAUTHTYPE_NEEDAUTH},
                              {"members", Array{kAlice, kBob}}}}},
      {"discussions",
       Array{Object{
           {"id", 700}, {"name", "Standup"}, {"creator", kBob}, {"members", Array{kAlice, kBob, kCarol}}}}},
      {"offline",
       Object{{std::to_string(kAlice), Array{Object{{"from", kBob}, {"text", "see you at ten"}}}}}},
      {"conferences", Array{Object{{"id", 800},
                                   {"subject", "Weekly review"},
                                   {"creator", kAlice},
                                   {"chair", kAlice},
                                   {"members", Array{kAlice, kBob, kCarol}},
                                   {"starttime", 1767600000},
                                   {"delay", 0}}}},
  };
}

}  // namespace standin
