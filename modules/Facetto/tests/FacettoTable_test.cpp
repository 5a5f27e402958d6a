// The avatars module on a recording core: what it registers, in order, and
// that uninitialising removes all of it; its two records as the schema's
// own compiler reads them; the user documents it reads.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "AvatarUsers.h"
#include "Facetto.h"
#include "FakeCore.h"
#include "ProtocDecode.h"
#include "RegistrationRows.h"
#include "hubrix/MessageIds.h"

namespace {

namespace msg = hubrix::msg;

// Order is part of the check: the base's subscriptions come first, then the module's table as it
// stands.
TEST(FacettoOnFakeCore, RegistersTheBaseThenItsTableAndUninitialiseRemovesAll) {
  fundara_test::FakeCore core;
  CFacetto facetto;
  ASSERT_TRUE(facetto.Initialize(&core));
  // After the message id and the handler's name come the three filters: business type, message
  // type and media type. The rows without a name are the base's own: login, media configuration
  // and loss of the connection. The transfer end has only the first filter, so ends of other IM
  // transfers reach the handler too and it must tell them apart itself.
  const fundara_test::RegistrationRow expected[] = {
      {msg::kRecvQuarvMessage, nullptr, BT_IM, EMESSAGETYPE_LOGIN, 0},
      {msg::kRecvQuarvMessage, nullptr, BT_IM, EMESSAGETYPE_GETMEDIACONFIG, 0},
      {msg::kOnImDisconnected, nullptr, 0, 0, 0},
      {msg::kImChangeSystemAvatar, "CFacetto::ChangeSystemAvatar", 0, 0, 0},
      {msg::kImChangeCustomAvatar, "CFacetto::ChangeCustomAvatar", 0, 0, 0},
      {msg::kEndTransFile, "CFacetto::EndTransAvatar", BT_IM, 0, 0},
      {msg::kGetFriendAvatar, "CFacetto::OnGetFriendAvatar", 0, 0, 0},
      {msg::kGetAvatars, "CFacetto::GetAvatars", 0, 0, 0},
      {msg::kUpdateFriendAvatar, "CFacetto::OnUpdateAvatar", 0, 0, 0},
      {msg::kRecvQuarvMessage, "CFacetto::OnRecvMessage", BT_IM, EMESSAGETYPE_DATAOPER, EMEDIATYPE_FILE},
  };
  fundara_test::ExpectRegistrations(core, expected);
  facetto.Uninitialize();
  EXPECT_TRUE(core.Registrations().empty());
}

// The id is above 2^32, so a narrowed field would show in the decoded text. The group id is
// printed although it is 0, because a proto2 field that is set is written whatever its value.
TEST(FacettoMessages, TheUploadRequestAndTheAvatarRecord) {
  EXPECT_EQ(
      palvo::test::ProtocDecode("QuarvMessage", {"def.proto", "mediamessage.proto", "message.proto"},
                                CFacetto::BuildUploadRequest(9000000000123, 7, "/data/Users/x/a.png")),
      "eType: EMESSAGETYPE_DATAOPER\n"
      "mDataOperMsg {\n"
      "  eMediaOperType: EMEDIAOPER_OPEN\n"
      "  eMediaType: EMEDIATYPE_FILE\n"
      "  sMediaIDList: \"AVATAR_9000000000123\"\n"
      "  mSrcUserMediaMsg {\n    nUserID: 9000000000123\n    nServerID: 7\n  }\n"
      "  mFileMsgList {\n    sFileName: \"/data/Users/x/a.png\"\n    sFileID: \"AVATAR_9000000000123\"\n  }\n"
      "  eFileType: FILETYPE_AVATAR\n"
      "  nGroupID: 0\n"
      "}\n"
      "eBusinessType: BT_IM\n");
  // The empty location is set rather than left out, so a reader finds the field present for a
  // system avatar too.
  EXPECT_EQ(
      palvo::test::ProtocDecode("MDBMediaMessage", {"def.proto", "mediamessage.proto"},
                                CFacetto::BuildSetAvatar("Face3.png", "", true)),
      "eDBMessageType: EDBMSGTYPE_SETAVATAR\n"
      "mAvatarDescMsg {\n  sAvatarname: \"Face3.png\"\n  sAvatarlocation: \"\"\n  bSystemavatar: true\n}\n");
  EXPECT_EQ(
      palvo::test::ProtocDecode("MDBMediaMessage", {"def.proto", "mediamessage.proto"},
                                CFacetto::BuildSetAvatar("u.png", "http://127.0.0.1/AVATAR_1.png", false)),
      "eDBMessageType: EDBMSGTYPE_SETAVATAR\n"
      "mAvatarDescMsg {\n  sAvatarname: \"u.png\"\n  sAvatarlocation: \"http://127.0.0.1/AVATAR_1.png\"\n"
      "  bSystemavatar: false\n}\n");
}

// The bounds are tried from both sides: ".jpeg2000" has 8 characters after the dot and passes,
// ".jpeg20000" has 9 and does not.
TEST(FacettoMessages, ExtensionsAreADotAndOneToEightLettersOrDigits) {
  for (const char* good : {".png", ".J", ".jpeg2000"})
    EXPECT_TRUE(facetto::IsAcceptedExtension(good)) << good;
  // The last one is a letter outside ASCII, two bytes in UTF-8, and is refused like the separators
  // and the space.
  for (const char* bad : {"", ".", "png", ".jpeg20000", "/../x", "./x", ".p g", ".png/", "..", ".\xc3\xa9"})
    EXPECT_FALSE(facetto::IsAcceptedExtension(bad)) << bad;
}

// The users of a document: its root when that is a user, else every user
// below it that is not inside another user, at any depth, in order.
TEST(AvatarUsers, TheRootUserOrEveryUserBelowOutsideOtherUsers) {
  // ok is false for a document that cannot be read, which differs from a readable one without
  // users.
  struct Case {
    const char* xml;
    bool ok;
    bool rootIsUser;
    std::vector<std::int64_t> ids;
  };
  // With a user as root, only that user counts: 5, not 6. Below another root, 4 is skipped because
  // it is inside 3, and the largest 64-bit id comes through whole. An id that is not entirely a
  // number, such as "12 ", or is missing reads as 0, and the user stays in the list. An unclosed
  // root, a DOCTYPE and empty text are refused with no users.
  const Case cases[] = {
      {"<user id='5' bsystemavatar='0' avatarname='a.png'><user id='6'/></user>", true, true, {5}},
      {"<xml><user id='1'/><group><group><user id='2'/></group><user id='3'><user id='4'/></user></group>"
       "<user id='9223372036854775807'/></xml>",
       true,
       false,
       {1, 2, 3, 9223372036854775807}},
      {"<xml><user id='x'/><user id='12 '/><user/></xml>", true, false, {0, 0, 0}},
      {"<xml><user id='1'/>", false, false, {}},
      {"<!DOCTYPE xml><xml><user id='1'/></xml>", false, false, {}},
      {"", false, false, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.xml);
    const facetto::AvatarUserList list = facetto::ReadAvatarUsers(c.xml);
    EXPECT_EQ(list.ok, c.ok);
    EXPECT_EQ(list.rootIsUser, c.rootIsUser);
    std::vector<std::int64_t> ids;
    for (const facetto::AvatarUser& user : list.users) ids.push_back(user.id);
    EXPECT_EQ(ids, c.ids);
  }
  // Entities are decoded, so a name can hold characters such as "<" and a location gets its plain
  // "&" back. Callers see this decoded text, and any check of a name has to work on it.
  const facetto::AvatarUserList one = facetto::ReadAvatarUsers(
      "<xml><user id='7' bsystemavatar='1' avatarname='Face1.png' avatarlocation=''/>"
      "<user id='8' bsystemavatar='0' avatarname='&lt;b&gt;.png' "
      "avatarlocation='http://h/x?a=1&amp;b=2'/></xml>");
  ASSERT_EQ(one.users.size(), 2u);
  EXPECT_TRUE(one.users[0].systemAvatar);
  EXPECT_EQ(one.users[0].name, "Face1.png");
  EXPECT_FALSE(one.users[1].systemAvatar);
  EXPECT_EQ(one.users[1].name, "<b>.png");
  EXPECT_EQ(one.users[1].location, "http://h/x?a=1&b=2");
  // Deeper than the project's XML reader goes is refused.
  std::string deep;
  // The 300 elements are all closed again, so the document is well formed and only its depth can
  // make the reader refuse it.
  for (int i = 0; i < 300; ++i) deep += "<g>";
  deep += "<user id='1'/>";
  for (int i = 0; i < 300; ++i) deep += "</g>";
  EXPECT_FALSE(facetto::ReadAvatarUsers(deep).ok);
}

}  // namespace
