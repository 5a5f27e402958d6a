/*
 * Checks how protobuf messages for users, files, groups, crowds and servers become XML attributes,
 * and how a file document becomes a message again. Each writer fills an element that the caller
 * has already named, and the result is compared as exact text, so escaping, attribute order and
 * left-out fields are all covered. Only the file message is read back into a message, so it has
 * the round trip and the tests for partial, odd and broken documents.
 */
#include "util/PayloadXml.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

#include "xml/BufferParser.h"

namespace {

struct WriterCase {
  const char* what;
  std::function<void(judo::Element&)> write;
  const char* expected;
};

// Sets just these two fields. The others stay absent and not merely zero, which lets the cases
// show that absent fields are left out.
MUserBaseMessage IdAndNick(int64_t id, const std::string& nick) {
  MUserBaseMessage m;
  m.set_nuserid(id);
  m.set_snickname(nick);
  return m;
}

// A record with every field set, secrets included.
MUserBaseMessage FullUser() {
  MUserBaseMessage m;
  m.set_euetype(EUETYPE_ANDROID);
  m.set_eaccounttype(EACCOUNTTYPE_PHONE);
  // Larger than 32 bits can hold, so an id that was narrowed on the way would show up in the text.
  m.set_nuserid(9000000000LL);
  m.set_saccount("ann");
  // Filled in only to show that it stays out: neither this, the SIP password nor the server id has
  // an attribute in the expected text of the full user.
  m.set_spassword("hunter2");
  m.set_semail("a@x");
  m.set_ssign("hi");
  m.set_snickname("Ann");
  m.mutable_mavatardescmsg()->set_savatarname("a.png");
  m.mutable_mavatardescmsg()->set_savatarlocation("/av");
  m.mutable_mavatardescmsg()->set_bsystemavatar(false);
  m.set_eauthtype(EAUTHTYPE_REFUSE);
  m.set_nprivacy(3);
  m.set_smobile("139");
  m.set_stel("010");
  m.set_nsex(1);
  m.set_saddress("street");
  m.set_sbirthday("19800101");
  m.set_shomepage("h");
  m.set_sjob("j");
  m.set_sfax("f");
  m.set_nsmsid(11);
  m.set_nsmsno(12);
  MPermissionMessage* p = m.mutable_mpermissionmsg();
  p->set_bconf(true);
  // The one false among the permissions, so that mixing up bfilebox with another flag changes the
  // expected text.
  p->set_bfilebox(false);
  p->set_bsip(true);
  p->set_bsms(true);
  p->set_bemail(true);
  p->set_bvod(true);
  p->set_blive(true);
  p->set_bmix(true);
  m.set_norgboxid(21);
  m.set_nuserboxid(22);
  m.set_nsortnum(23);
  MUserSipMessage* sip = m.mutable_musersipmsg();
  sip->set_sip("10.1.1.1");
  sip->set_nport(5060);
  sip->set_sserverid("sip.example");
  sip->set_nnum(800);
  sip->set_spwd("sip-secret");
  m.set_nserverid(77);
  return m;
}

MFileDescMessage FullFile() {
  MFileDescMessage f;
  f.set_sfilename("plan.doc");
  f.set_sfileid("F1");
  f.set_nfilesize(123456789012LL);
  f.set_nfilepage(4);
  // The ampersand in the address has to come out as &amp; and be turned back when the document is
  // read.
  f.set_sdownurl("http://h/f?a=1&b=2");
  f.set_nuploadtime(1700000000);
  f.set_nuploaduserid(42);
  f.set_eencrypttype(EENCRYPTTYPE_AES);
  return f;
}

TEST(PayloadXml, WritersFollowTheAttributeTables) {
  // Attributes are expected in alphabetical order, whatever order the writer sets them in, and
  // enums as their numbers, so EUETYPE_IOS becomes uetype='3'.
  const WriterCase cases[] = {
      {"short user, id and nickname", [](judo::Element& e) { UserBaseMessageToXml(IdAndNick(5, "Bo"), e); },
       "<user id='5' nickname='Bo'/>"},
      {"short user, types",
       [](judo::Element& e) {
         // No id is set, and the short form leaves it out; the full form writes id='0' for the
         // same absence.
         MUserBaseMessage m;
         m.set_eaccounttype(EACCOUNTTYPE_SIP);
         m.set_euetype(EUETYPE_IOS);
         UserBaseMessageToXml(m, e);
       },
       "<user accounttype='4' uetype='3'/>"},
      {"full user adds nothing absent",
       [](judo::Element& e) { UserBaseMessageToFullXml(IdAndNick(5, "Bo"), e); },
       "<user id='5' nickname='Bo'/>"},
      {"full user without id", [](judo::Element& e) { UserBaseMessageToFullXml(MUserBaseMessage(), e); },
       "<user id='0'/>"},
      {"full user, everything but secrets and server id",
       [](judo::Element& e) { UserBaseMessageToFullXml(FullUser(), e); },
       "<user account='ann' accounttype='3' address='street' authtype='2' avatarlocation='/av' "
       "avatarname='a.png' "
       "bconf='1' bemail='1' bfilebox='0' birthday='19800101' blive='1' bmix='1' bsip='1' bsms='1' "
       "bsystemavatar='0' bvod='1' email='a@x' fax='f' homepage='h' id='9000000000' job='j' mobile='139' "
       "nickname='Ann' orgboxid='21' privacy='3' sex='1' sign='hi' sipdomain='sip.example' sipip='10.1.1.1' "
       "sipnum='800' sipport='5060' smsid='11' smsno='12' sortnum='23' telephone='010' uetype='2' "
       "userboxid='22'/>"},
      {"avatar with only a name",
       [](judo::Element& e) {
         MUserBaseMessage m;
         // Once the avatar part exists, its system flag is written even though it was not set, as
         // 1, while the missing location is left out.
         m.mutable_mavatardescmsg()->set_savatarname("x");
         UserBaseMessageToFullXml(m, e);
       },
       "<user avatarname='x' bsystemavatar='1' id='0'/>"},
      {"permission with only bConf false",
       [](judo::Element& e) {
         MUserBaseMessage m;
         // Unlike the avatar flag, permissions that were not set are left out; the one set to
         // false is written as 0.
         m.mutable_mpermissionmsg()->set_bconf(false);
         UserBaseMessageToFullXml(m, e);
       },
       "<user bconf='0' id='0'/>"},
      {"markup in a nickname",
       [](judo::Element& e) { UserBaseMessageToXml(IdAndNick(1, "Tom & 'Jerry'"), e); },
       "<user id='1' nickname='Tom &amp; &apos;Jerry&apos;'/>"},
      {"id only", [](judo::Element& e) { SetIdAttribute(e, -7); }, "<user id='-7'/>"},
      {"file, all eight fields", [](judo::Element& e) { FileDescMessageToXml(FullFile(), e); },
       "<user encrypttype='2' id='F1' name='plan.doc' page='4' size='123456789012' time='1700000000' "
       "uploader='42' url='http://h/f?a=1&amp;b=2'/>"},
      {"file without page",
       [](judo::Element& e) {
         MFileDescMessage f = FullFile();
         f.clear_nfilepage();
         FileDescMessageToXml(f, e);
       },
       "<user encrypttype='2' id='F1' name='plan.doc' size='123456789012' time='1700000000' uploader='42' "
       "url='http://h/f?a=1&amp;b=2'/>"},
      {"group with creator",
       [](judo::Element& e) {
         MGroupBaseMessage g;
         g.set_ngroupid(12);
         // An empty name that was set still gives name='', because presence decides and not
         // content.
         g.set_sname("");
         *g.mutable_mcreateuserbasemsg() = IdAndNick(3, "Cy");
         GroupBaseMessageToXml(g, e);
       },
       "<user creatornickname='Cy' creatoruserid='3' id='12' name=''/>"},
      {"group, creator without fields",
       [](judo::Element& e) {
         MGroupBaseMessage g;
         // The mutable call alone makes the creator part present, but without fields it adds no
         // attribute.
         g.mutable_mcreateuserbasemsg();
         GroupBaseMessageToXml(g, e);
       },
       "<user/>"},
      {"crowd with every field",
       [](judo::Element& e) {
         MCrowdGroupMessage c;
         // The id and name sit in a nested group message and end up on the same element as the
         // crowd's own fields.
         c.mutable_mgroupbasemsg()->set_ngroupid(600);
         c.mutable_mgroupbasemsg()->set_sname("Team");
         c.set_eauthtype(EAUTHTYPE_NEEDAUTH);
         c.set_nmaxusersize(200);
         c.set_sannouncement("a<b");
         c.set_ssummary("");
         CrowdGroupMessageToXml(c, e);
       },
       "<user announcement='a&lt;b' authtype='1' id='600' name='Team' size='200' summary=''/>"},
      {"crowd with only its auth type",
       [](judo::Element& e) {
         MCrowdGroupMessage c;
         // This value is written as 0, so a writer that skipped zeros would lose the setting.
         c.set_eauthtype(EAUTHTYPE_NOAUTH);
         CrowdGroupMessageToXml(c, e);
       },
       "<user authtype='0'/>"},
      {"server without name",
       [](judo::Element& e) {
         MServerMessage s;
         // The name is written even when absent, as an empty attribute, unlike in the group and
         // crowd forms.
         s.set_ndomainid(8);
         ServerMessageToXml(s, e);
       },
       "<user id='8' name=''/>"},
  };
  for (const WriterCase& c : cases) {
    // Every case starts from an element called user, since the writers add attributes and leave
    // the tag name alone.
    judo::Element element("user");
    c.write(element);
    EXPECT_EQ(element.ToString(), c.expected) << c.what;
  }
}

TEST(PayloadXml, EscapedValuesReadBackUnchanged) {
  judo::Element element("user");
  UserBaseMessageToXml(IdAndNick(1, "<a & 'b' \"c\">"), element);
  std::unique_ptr<judo::Element> back = BufferParser::Parse(element.ToString().c_str());
  EXPECT_EQ(back->GetAttrib("nickname"), "<a & 'b' \"c\">");
}

TEST(PayloadXml, FileDocumentRoundTrips) {
  judo::Element element("file");
  MFileDescMessage original = FullFile();
  FileDescMessageToXml(original, element);
  MFileDescMessage back;
  ASSERT_TRUE(XmlToFileDescMessage(element.ToString().c_str(), back));
  // The page is written but not read, so it has to be removed from the original before the
  // serialized bytes can match.
  original.clear_nfilepage();  // page is not read back
  EXPECT_EQ(back.SerializeAsString(), original.SerializeAsString());
}

TEST(PayloadXml, FileDocumentSetsOnlyWhatIsPresent) {
  MFileDescMessage m;
  ASSERT_TRUE(XmlToFileDescMessage("<file id='F9' name='a b'/>", m));
  EXPECT_EQ(m.sfileid(), "F9");
  EXPECT_EQ(m.sfilename(), "a b");
  // The encryption type is set even when the document does not mention it, here to
  // EENCRYPTTYPE_NULL; the other missing attributes leave their fields unset.
  EXPECT_TRUE(m.has_eencrypttype());
  EXPECT_EQ(m.eencrypttype(), EENCRYPTTYPE_NULL);
  EXPECT_FALSE(m.has_nfilesize());
  EXPECT_FALSE(m.has_sdownurl());
  EXPECT_FALSE(m.has_nuploaduserid());
  EXPECT_FALSE(m.has_nuploadtime());
  EXPECT_FALSE(m.has_nfilepage());
}

TEST(PayloadXml, FileDocumentNumbersAndEncryption) {
  struct Case {
    const char* xml;
    int64_t size;
    EENCRYPTTYPE encryption;
  };
  // Sizes use the leading number: 12x gives 12, x gives 0, and a value too large stops at
  // INT64_MAX. Among these rows only encrypttype 2 gives AES; 1, 7, text and an empty value all
  // fall back to EENCRYPTTYPE_NULL.
  const Case cases[] = {
      {"<f size='12x' encrypttype='2'/>", 12, EENCRYPTTYPE_AES},
      {"<f size='x' encrypttype='1'/>", 0, EENCRYPTTYPE_NULL},
      {"<f size=' -3' encrypttype='7'/>", -3, EENCRYPTTYPE_NULL},
      {"<f size='99999999999999999999' encrypttype='aes'/>", INT64_MAX, EENCRYPTTYPE_NULL},
      {"<f size='' encrypttype=''/>", 0, EENCRYPTTYPE_NULL},
  };
  for (const Case& c : cases) {
    MFileDescMessage m;
    ASSERT_TRUE(XmlToFileDescMessage(c.xml, m)) << c.xml;
    // The attribute's presence sets the field, even if its text is no number and the size becomes
    // 0.
    EXPECT_TRUE(m.has_nfilesize()) << c.xml;
    EXPECT_EQ(m.nfilesize(), c.size) << c.xml;
    EXPECT_EQ(m.eencrypttype(), c.encryption) << c.xml;
  }
}

TEST(PayloadXml, BrokenFileDocumentChangesNothing) {
  for (const char* text : {"", "<file id='1'", "<file id='1'></other>", "not xml"}) {
    MFileDescMessage m;
    // Filled beforehand to show that a failed read leaves the message as it was. The encryption
    // type, which a successful read sets in any case, must stay unset too.
    m.set_sfileid("kept");
    EXPECT_FALSE(XmlToFileDescMessage(text, m)) << text;
    EXPECT_EQ(m.sfileid(), "kept");
    EXPECT_FALSE(m.has_eencrypttype());
  }
  MFileDescMessage m;
  EXPECT_FALSE(XmlToFileDescMessage(nullptr, m));
}

}  // namespace
