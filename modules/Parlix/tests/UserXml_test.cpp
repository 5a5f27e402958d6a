/*
 * Checks how CUserCmdSerializer turns user, phone, group and server records into XML elements and
 * reads user XML back into a record. The writers are run through Root, which gives them a fresh
 * element and returns its text for comparison with a golden string. The later tests cover the
 * reading side: which fields ReadUserXml sets, whether a written user survives the round trip, and
 * that refused text changes nothing. The last one covers CopyUserSummary, which copies between two
 * records without any XML.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "UserCmdSerializer.h"
#include "xml/Element.h"

namespace {

using S = CUserCmdSerializer;

// One golden row: build returns the complete document text, and the comparison is exact.
// Attributes stand in alphabetical order within a tag, so a new attribute has to be put in its
// sorted place in the expected text.
struct DocumentCase {
  const char* what;
  std::function<std::string()> build;
  const char* expected;
};

// A document whose root is the element the writer fills.
template <typename Write>
std::string Root(const char* name, Write write) {
  judo::Element root(name);
  write(root);
  return root.ToString();
}

// Sets the name even when it is empty, so the field is present. Group(4, "") relies on this: the
// tree writer leaves the name attribute out for an empty name, not just for a missing one.
MGroupMessage Group(int64_t id, const char* name) {
  MGroupMessage group;
  group.mutable_mgroupbasemsg()->set_ngroupid(id);
  group.mutable_mgroupbasemsg()->set_sname(name);
  return group;
}

TEST(UserXml, DocumentsMatchTheGoldenTexts) {
  const DocumentCase cases[] = {
      {"empty user record: id 0 only",
       [] { return Root("user", [](judo::Element& e) { S::WriteUser(MUserBaseMessage(), e); }); },
       "<user id='0'/>"},
      {"avatar record alone gives bsystemavatar 1",
       [] {
         // Asking for the mutable submessage is enough to make it present, with none of its own
         // fields set. The writer then gives bsystemavatar='1' and no avatar name or location.
         MUserBaseMessage user;
         user.mutable_mavatardescmsg();
         return Root("user", [&](judo::Element& e) { S::WriteUser(user, e); });
       },
       "<user bsystemavatar='1' id='0'/>"},
      {"no password of any kind, SIP fields without sippwd",
       [] {
         // Besides the two passwords, the server id 3 is missing from the output too. In the SIP
         // part sserverid is written as sipdomain and nnum as sipnum.
         MUserBaseMessage user;
         user.set_nuserid(7);
         user.set_spassword("hunter2");
         user.set_nserverid(3);
         MUserSipMessage* sip = user.mutable_musersipmsg();
         sip->set_sip("10.0.0.1");
         sip->set_nport(5060);
         sip->set_sserverid("sip.example");
         sip->set_nnum(801);
         sip->set_spwd("sipsecret");
         return Root("user", [&](judo::Element& e) { S::WriteUser(user, e); });
       },
       "<user id='7' sipdomain='sip.example' sipip='10.0.0.1' sipnum='801' sipport='5060'/>"},
      {"brief form",
       [] {
         // The brief form leaves out the account although it is set, and it writes no id, whereas
         // WriteUser gives id='0' even for an empty record. The nickname holds all five characters
         // that XML escapes.
         MUserBaseMessage user;
         user.set_eaccounttype(EACCOUNTTYPE_ANONYMOUS);
         user.set_snickname("A&B <'\">");
         user.set_saccount("not brief");
         return Root("user", [&](judo::Element& e) { S::WriteUserBrief(user, e); });
       },
       "<user accounttype='2' nickname='A&amp;B &lt;&apos;&quot;&gt;'/>"},
      {"phone user: accounttype always 3, group id left out",
       [] {
         MPhoneMessage phone;
         phone.set_nuserid(55);
         phone.set_stel("010");
         phone.set_ngroupid(9);
         return Root("user", [&](judo::Element& e) { S::WritePhoneUser(phone, e); });
       },
       "<user accounttype='3' id='55' telephone='010'/>"},
      {"phone element: all five always",
       [] { return Root("phone", [](judo::Element& e) { S::WritePhone(MPhoneMessage(), e); }); },
       "<phone groupid='0' mobilephone='' telephone='' userid='0' username=''/>"},
      {"discussion with a present empty name",
       [] {
         // Here a name that is present but empty is written as name='', in contrast to the group
         // tree, where an empty name is left out.
         MGroupBaseMessage group;
         group.set_sname("");
         group.set_ngroupid(4);
         group.mutable_mcreateuserbasemsg()->set_snickname("Bo");
         return Root("discussion", [&](judo::Element& e) { S::WriteGroupBase(group, e); });
       },
       "<discussion creatornickname='Bo' id='4' name=''/>"},
      {"crowd",
       [] {
         MCrowdGroupMessage crowd;
         crowd.mutable_mgroupbasemsg()->set_ngroupid(12);
         crowd.mutable_mgroupbasemsg()->set_sname("Crowd");
         crowd.mutable_mgroupbasemsg()->mutable_mcreateuserbasemsg()->set_nuserid(1);
         crowd.set_eauthtype(EAUTHTYPE_NEEDAUTH);
         crowd.set_nmaxusersize(200);
         crowd.set_sannouncement("");
         return Root("crowd", [&](judo::Element& e) { S::WriteCrowd(crowd, e); });
       },
       "<crowd announcement='' authtype='1' creatoruserid='1' id='12' name='Crowd' size='200'/>"},
      {"server of an unset record",
       [] { return Root("server", [](judo::Element& e) { S::WriteServer(MServerMessage(), e); }); },
       "<server id='0' name=''/>"},
      {"empty group list", [] { return Root("xml", [](judo::Element&) {}); }, "<xml/>"},
      {"friend groups nested two levels, unnamed public group",
       [] {
         // Assigning to a list entry copies the group, so the tree is built from the inside out:
         // Team has to be in middle before middle is copied into top. In the output group 3 lies
         // within 2, and 4 is a sibling of 2.
         MGroupMessage top = Group(1, "Default");
         MGroupMessage middle = Group(2, "Work");
         *middle.add_mgroupmsglist() = Group(3, "Team");
         *top.add_mgroupmsglist() = middle;
         *top.add_mgroupmsglist() = Group(4, "");
         return Root("xml", [&](judo::Element& e) { S::WriteGroupTree(top, e, "friendgroup"); });
       },
       "<xml><friendgroup id='1' name='Default'><friendgroup id='2' name='Work'>"
       "<friendgroup id='3' name='Team'/></friendgroup><friendgroup id='4'/></friendgroup></xml>"},
      {"friend group created",
       [] { return Root("friendgroup", [](judo::Element& e) { S::WriteGroupIdName("", 9000000001LL, e); }); },
       "<friendgroup id='9000000001'/>"},
  };
  for (const DocumentCase& c : cases) {
    EXPECT_EQ(c.build(), c.expected) << c.what;
  }
}

// Tells apart fields that are set to a default from fields that are not set. An element without
// attributes still yields a present id of 0 and a present empty account, while the account type
// stays unset.
TEST(UserXml, ReadUserXmlSetsEveryFieldItCarries) {
  MUserBaseMessage empty;
  ASSERT_TRUE(S::ReadUserXml("<user/>", empty));
  EXPECT_TRUE(empty.has_nuserid());
  EXPECT_EQ(empty.nuserid(), 0);
  EXPECT_TRUE(empty.has_saccount());
  EXPECT_EQ(empty.saccount(), "");
  EXPECT_EQ(empty.eauthtype(), EAUTHTYPE_NOAUTH);
  EXPECT_EQ(empty.nprivacy(), 0);
  EXPECT_EQ(empty.nsex(), 0);
  ASSERT_TRUE(empty.has_mavatardescmsg());
  // A missing bsystemavatar reads as false, although WriteUser gives '1' for an avatar record in
  // which the flag is unset. Such a record does not come back the same.
  EXPECT_FALSE(empty.mavatardescmsg().bsystemavatar());
  EXPECT_FALSE(empty.has_eaccounttype());

  MUserBaseMessage leading;
  // The name of the root element does not matter, and id '12a' is read as 12. The sippwd attribute
  // is ignored, so no SIP record is created from it.
  ASSERT_TRUE(S::ReadUserXml("<x id='12a' authtype='1' bsystemavatar='1' sippwd='s'/>", leading));
  EXPECT_EQ(leading.nuserid(), 12);
  EXPECT_EQ(leading.eauthtype(), EAUTHTYPE_NEEDAUTH);
  EXPECT_TRUE(leading.mavatardescmsg().bsystemavatar());
  EXPECT_FALSE(leading.has_musersipmsg());
}

TEST(UserXml, WrittenUserReadsBackUnchanged) {
  // ReadUserXml also sets fields whose attributes are missing, so the record must have them filled
  // for the round trip to be exact. That is why bsystemavatar is set to false explicitly: left
  // unset, it would differ.
  MUserBaseMessage user;
  user.set_nuserid(9000000000LL);
  user.set_saccount("ann");
  user.set_snickname("A&B <'\">");
  user.set_ssign("caf\xC3\xA9");
  user.set_eauthtype(EAUTHTYPE_REFUSE);
  user.set_nprivacy(2);
  user.set_nsex(1);
  user.set_smobile("139");
  user.set_stel("010");
  user.set_semail("a@x");
  user.set_saddress("a");
  user.set_sbirthday("b");
  user.set_shomepage("h");
  user.set_sjob("j");
  user.set_sfax("f");
  user.mutable_mavatardescmsg()->set_savatarname("a.png");
  user.mutable_mavatardescmsg()->set_savatarlocation("/av");
  user.mutable_mavatardescmsg()->set_bsystemavatar(false);
  judo::Element root("user");
  S::WriteUser(user, root);

  MUserBaseMessage back;
  ASSERT_TRUE(S::ReadUserXml(root.ToString(), back));
  // Comparing the serialized bytes covers presence as well as values, which comparing the getters
  // one by one would not.
  EXPECT_EQ(back.SerializeAsString(), user.SerializeAsString()) << back.ShortDebugString();
}

// The first four texts are not well-formed XML. The last two are, but carry an authtype of 7 or
// -1, which is refused as a value.
TEST(UserXml, DamagedUserTextLeavesTheRecordAlone) {
  for (const char* text : {"", "<user id='1'", "<user id='1'></other>", "not xml", "<user authtype='7'/>",
                           "<user authtype='-1'/>"}) {
    MUserBaseMessage user;
    user.set_snickname("kept");
    EXPECT_FALSE(S::ReadUserXml(text, user)) << text;
    // The nickname must be the only field in the record. A reader that stored the id before it
    // reached the bad authtype would fail here.
    EXPECT_EQ(user.ShortDebugString(), "sNickName: \"kept\"") << text;
  }
}

// The account and the authentication type turn up in the target with their defaults although the
// source never set them. The signature stays the target's own, and neither the password nor the
// SIP record is taken over.
TEST(UserXml, CopyUserSummaryTakesTheSummaryOnly) {
  MUserBaseMessage source;
  source.set_nuserid(5);
  source.set_snickname("Ann");
  source.set_spassword("hunter2");
  source.set_ssign("not copied");
  source.mutable_mavatardescmsg()->set_savatarname("a.png");
  source.mutable_musersipmsg()->set_spwd("sipsecret");
  source.set_nserverid(2);

  MUserBaseMessage target;
  target.set_ssign("target's own");
  S::CopyUserSummary(source, target);
  EXPECT_EQ(target.ShortDebugString(),
            "nUserID: 5 sAccount: \"\" sSign: \"target\\'s own\" sNickName: \"Ann\" "
            "mAvatarDescMsg { sAvatarname: \"a.png\" } eAuthType: EAUTHTYPE_NOAUTH nServerID: 2");

  // Source and target may be the same record. Clearing the target's avatar before reading the
  // source's would lose it here.
  S::CopyUserSummary(target, target);
  EXPECT_EQ(target.mavatardescmsg().savatarname(), "a.png");
}

}  // namespace
