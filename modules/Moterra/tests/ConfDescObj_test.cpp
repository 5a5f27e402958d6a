// The conference description object: its member list and recording list
// under a table of operations, and the two XML texts the GUI gets.
#include "ConfDescObj.h"

#include <gtest/gtest.h>

#include <functional>
#include <initializer_list>
#include <string>

namespace {

// An empty nick leaves the field unset rather than set to an empty string, two states that proto2
// keeps apart.
MUserBaseMessage User(std::int64_t id, const char* nick = "") {
  MUserBaseMessage user;
  user.set_nuserid(id);
  if (*nick != '\0') user.set_snickname(nick);
  return user;
}

// Ids go in as given, in the order given and with repeats kept, so a case can hand over an
// unsorted or doubled list.
MConfDescMessage Desc(std::initializer_list<std::int64_t> members, const char* subject = "S",
                      int server = 1) {
  MConfDescMessage desc;
  desc.set_ngroupid(42);
  desc.set_ssubject(subject);
  desc.set_nserverid(server);
  for (std::int64_t id : members) *desc.add_mavailableuserbasemsglist() = User(id);
  return desc;
}

// User 7, time 60, the name prefix and the URL prefix are repeated as literals in VodXml(); change
// both together. An empty snapshot leaves its field unset.
MVodMessage Vod(const char* id, const char* snapshot = "s.jpg") {
  MVodMessage vod;
  vod.set_nuserid(7);
  vod.set_svodid(id);
  vod.set_svodname(std::string("name ") + id);
  vod.set_svodurl(std::string("rtmp://h/") + id);
  if (*snapshot != '\0') vod.set_svodsnapshoturl(snapshot);
  vod.set_nvodtime(60);
  return vod;
}

// The expected element for Vod() with the same arguments, attributes in alphabetical order. An
// unset snapshot still gives snapshoturl=''. Nothing is escaped here, so ids must be free of XML
// special characters.
std::string VodXml(const char* id, const char* snapshot = "s.jpg") {
  return std::string("<vod id='") + id + "' name='name " + id + "' snapshoturl='" + snapshot +
         "' time='60' url='rtmp://h/" + id + "' userid='7'/>";
}

TEST(ConfDescObj, OperationsAndTheirLists) {
  struct Case {
    const char* what;
    std::function<void(CConfDescObj&)> operations;
    std::string members;
    std::string vods;
  };
  const Case cases[] = {
      {"a new object: the root alone, and no recording list at all", [](CConfDescObj&) {}, "<xml/>", ""},
      {"a user added twice is one member",
       [](CConfDescObj& d) {
         d.AddConfUser(User(10, "first"));
         // The second add changes nothing, not even the nickname: "first" stays.
         d.AddConfUser(User(10, "second"));
         EXPECT_TRUE(d.HasConfUser(10));
         EXPECT_EQ(d.Desc().mavailableuserbasemsglist(0).snickname(), "first");
       },
       "<xml><user id='10'/></xml>", ""},
      {"removing 20 from [30, 10, 20] leaves [10, 30]",
       [](CConfDescObj& d) {
         // The ids go in unsorted on purpose. After a removal that finds its id, the rest read in
         // ascending order, 10 then 30, not in the arrival order 30, 10.
         d.MergeConfDesc(Desc({30, 10, 20}));
         d.DelConfUser(20);
         EXPECT_FALSE(d.HasConfUser(20));
       },
       "<xml><user id='10'/><user id='30'/></xml>", ""},
      {"removing a non-member leaves the list and its order",
       [](CConfDescObj& d) {
         d.MergeConfDesc(Desc({30, 10, 20}));
         // The counterpart of the case above: with no id found, 30, 10, 20 is not reordered
         // either.
         d.DelConfUser(99);
       },
       "<xml><user id='30'/><user id='10'/><user id='20'/></xml>", ""},
      {"a repeated id of the first description stays in its list, and one removal takes both",
       [](CConfDescObj& d) {
         d.MergeConfDesc(Desc({10, 10, -5}));
         // Checked before the removal, since afterwards both 10s are gone. Merging keeps repeats,
         // whereas AddConfUser() refuses them.
         EXPECT_EQ(d.GetConfUserListXml(), "<xml><user id='10'/><user id='10'/><user id='-5'/></xml>");
         d.DelConfUser(10);
       },
       "<xml><user id='-5'/></xml>", ""},
      {"a second description takes only the server id",
       [](CConfDescObj& d) {
         d.MergeConfDesc(Desc({30}, "first", 1));
         // Subject "second" and member 40 are both ignored; only server id 2 replaces 1.
         d.MergeConfDesc(Desc({40}, "second", 2));
         EXPECT_EQ(d.Desc().ssubject(), "first");
         EXPECT_EQ(d.Desc().nserverid(), 2);
         EXPECT_FALSE(d.HasConfUser(40));
       },
       "<xml><user id='30'/></xml>", ""},
      {"a member message: its destinations in order, then its source",
       [](CConfDescObj& d) {
         MConfMemberMessage member;
         member.set_econfopertype(ECONFOPERTYPE_ENTER);
         // Destinations 5 and 3, then source 7, meet a list that already holds 3. So 5 is
         // appended, 3 is skipped as a member, and 7 comes last: 3, 5, 7.
         member.add_mdstmeetusermsglist()->mutable_muserbasemsg()->set_nuserid(5);
         member.add_mdstmeetusermsglist()->mutable_muserbasemsg()->set_nuserid(3);
         member.mutable_msrcmeetusermsg()->mutable_muserbasemsg()->set_nuserid(7);
         d.AddConfUser(User(3));
         d.AddConfMembers(member);
       },
       "<xml><user id='3'/><user id='5'/><user id='7'/></xml>", ""},
      {"deleting the first of A, B, C leaves C, B",
       [](CConfDescObj& d) {
         for (const char* id : {"A", "B", "C"}) d.AddVod(Vod(id));
         // The last recording moves into the gap: A, B, C becomes C, B. The GUI's order therefore
         // changes on a deletion.
         d.DelVod(Vod("A"));
       },
       "<xml/>", "<xml>" + VodXml("C") + VodXml("B") + "</xml>"},
      {"a recording added twice, an unknown one deleted, one without snapshot",
       [](CConfDescObj& d) {
         d.AddVod(Vod("A"));
         // Same id with another snapshot: the first entry stays, so the expected text still has
         // s.jpg.
         d.AddVod(Vod("A", "other.jpg"));
         d.AddVod(Vod("B", ""));
         d.DelVod(Vod("Z"));
       },
       "<xml/>", "<xml>" + VodXml("A") + VodXml("B", "") + "</xml>"},
      {"the last recording deleted: no list again",
       [](CConfDescObj& d) {
         d.AddVod(Vod("A"));
         // An emptied recording list gives an empty text, not the bare root that an empty member
         // list gives.
         d.DelVod(Vod("A"));
       },
       "<xml/>", ""},
  };
  // Each case gets a new object, and both texts are compared, so a member operation that touched
  // the recordings would show too, and the reverse.
  for (const Case& c : cases) {
    CConfDescObj desc;
    c.operations(desc);
    EXPECT_EQ(desc.GetConfUserListXml(), c.members) << c.what;
    EXPECT_EQ(desc.GetVodListXml(), c.vods) << c.what;
  }
}

}  // namespace
