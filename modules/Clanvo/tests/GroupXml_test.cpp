// The group payload documents: what the reader takes from the GUI's group
// and user texts, and what the writers give.
#include "GroupXml.h"

#include <gtest/gtest.h>

#include "ClanvoTestSupport.h"

namespace {

using clanvotest::FromText;
using clanvotest::SameMessage;

// Table test: each text is parsed, read into a fresh message and compared with a message written
// in protobuf text form. A field the reader should leave alone is simply missing from the expected
// text, so presence is tested as well as value.
TEST(GroupXml, ReaderTakesWhatTheTextGives) {
  struct Case {
    const char* what;
    const char* text;
    bool crowd;
    const char* expected;  // MCrowdGroupMessage (the base alone for a discussion)
  };
  const Case cases[] = {
      {"every crowd attribute",
       "<crowd id='600' name='Team' creatoruserid='-5' creatornickname='Al' authtype='1' size='50' "
       "announcement='hi' summary='s'/>",
       true,
       "mGroupBaseMsg { nGroupID: 600 sName: 'Team' mCreateUserBaseMsg { nUserID: -5 sNickName: 'Al' } } "
       "eAuthType: EAUTHTYPE_NEEDAUTH nMaxUserSize: 50 sAnnouncement: 'hi' sSummary: 's'"},
      {"any root name; empty name and texts kept, empty id and numbers left out",
       "<group id='' name='' authtype='' size='' announcement='' summary='' creatoruserid=''/>", true,
       "mGroupBaseMsg { sName: '' } sAnnouncement: '' sSummary: ''"},
      {"a discussion takes no crowd field", "<discussion id='700' name='D' authtype='1' size='9'/>", false,
       "mGroupBaseMsg { nGroupID: 700 sName: 'D' }"},
      {"an auth type the schema does not list is left out", "<crowd authtype='7'/>", true,
       "mGroupBaseMsg {}"},
      {"escaped text", "<crowd name='a &amp; &lt;b&gt;'/>", true, "mGroupBaseMsg { sName: 'a & <b>' }"},
  };
  for (const Case& c : cases) {
    std::unique_ptr<judo::Element> root = clanvo::ParseXml(c.text, "test");
    // The root is dereferenced below, so a failed parse has to end the test here.
    ASSERT_TRUE(root) << c.what;
    MCrowdGroupMessage read;
    // The base message lives inside the crowd message, so one comparison covers both. With a null
    // crowd pointer the discussion's authtype and size have nowhere to go.
    clanvo::ReadGroupElement(*root, *read.mutable_mgroupbasemsg(), c.crowd ? &read : nullptr);
    EXPECT_TRUE(SameMessage(FromText<MCrowdGroupMessage>(c.expected), read)) << c.what;
  }
  // Cut-off text and a null pointer both give an empty result.
  EXPECT_FALSE(clanvo::ParseXml("<crowd id='1'", "test"));
  EXPECT_FALSE(clanvo::ParseXml(nullptr, "test"));
}

// Ids may be negative or wider than 32 bits. A user element without an id still takes a place in
// the list, as 0, while other elements and bare text take none.
TEST(GroupXml, UserIdsInDocumentOrder) {
  struct Case {
    const char* text;
    bool ok;
    std::vector<std::int64_t> ids;
  };
  const Case cases[] = {
      {"<xml><user id='3'/>text<user id='-1'/><other/><user id='9000000000'/></xml>",
       true,
       {3, -1, 0, 9000000000}},
      {"<xml/>", true, {}},
      {"<xml><user id='1'>", false, {}},
  };
  for (const Case& c : cases) {
    std::vector<std::int64_t> ids;
    // For the unclosed text the list must stay empty, although a user with id 1 stands before the
    // cut.
    EXPECT_EQ(clanvo::ReadUserIds(c.text, ids), c.ok) << c.text;
    EXPECT_EQ(ids, c.ids) << c.text;
  }
}

// The expected texts fix the attribute order, which is alphabetical and not the order of the
// message fields. The apostrophe is escaped because values stand in single quotes, and the account
// is not written.
TEST(GroupXml, Writers) {
  MGroupBaseMessage base = FromText<MGroupBaseMessage>(
      "nGroupID: 700 sName: \"D'x\" mCreateUserBaseMsg { nUserID: 5 sNickName: 'A' sAccount: 'a' }");
  EXPECT_EQ(clanvo::DiscussionXml(base),
            "<discussion creatornickname='A' creatoruserid='5' id='700' name='D&apos;x'/>");
  EXPECT_EQ(clanvo::DiscussionXml(MGroupBaseMessage()), "<discussion/>");
  EXPECT_EQ(clanvo::UserIdXml(-3), "<user id='-3'/>");
  google::protobuf::RepeatedPtrField<MCrowdGroupMessage> crowds;
  EXPECT_EQ(clanvo::CrowdListXml(crowds), "<crowdlist/>");
  *crowds.Add() = FromText<MCrowdGroupMessage>("mGroupBaseMsg { nGroupID: 1 } eAuthType: EAUTHTYPE_NOAUTH");
  *crowds.Add() = FromText<MCrowdGroupMessage>("mGroupBaseMsg { nGroupID: 2 sName: 'b' }");
  // A set enum of value 0 is written as authtype='0'; the second crowd never set it, so the
  // attribute is missing.
  EXPECT_EQ(clanvo::CrowdListXml(crowds),
            "<crowdlist><crowd authtype='0' id='1'/><crowd id='2' name='b'/></crowdlist>");
  google::protobuf::RepeatedPtrField<MFileDescMessage> files;
  EXPECT_EQ(clanvo::FileListXml(files), "<filelist/>");
  *files.Add() = FromText<MFileDescMessage>("sFileID: 'f1' sFileName: 'a.txt' nFileSize: 3 nUpLoadUserID: 5");
  EXPECT_EQ(clanvo::FileListXml(files),
            "<filelist><file id='f1' name='a.txt' size='3' uploader='5'/></filelist>");
}

}  // namespace
