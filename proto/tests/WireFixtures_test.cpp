// Wire-level facts that the peers rely on: the exact bytes of heartbeats, router-table applies and
// other fixed messages, cross-checked with protoc's own reading of the bytes (--decode_raw), and
// which messages parse when a required field is missing.

#include <google/protobuf/util/message_differencer.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <sstream>
#include <string>

#include "ProtoUtil.h"
#include "mediamessage.pb.h"
#include "message.pb.h"

namespace {

using google::protobuf::Message;
using palvo::proto::Parse;
using palvo::proto::ParseStatus;

// Splits the text at whitespace and reads each piece in base 16, so "e9 07" gives the bytes 0xe9
// and 0x07. Empty text gives no bytes, which the required-field table uses for an empty message.
std::string FromHex(const std::string& hex) {
  std::string bytes;
  std::istringstream in(hex);
  std::string pair;
  while (in >> pair) bytes.push_back(static_cast<char>(std::stoi(pair, nullptr, 16)));
  return bytes;
}

std::string ToHex(const std::string& bytes) {
  std::string hex;
  char buffer[4];
  // Taken as unsigned char, because a plain char above 0x7f may be negative and would print
  // widened, as ffffffe9 for e9.
  for (unsigned char c : bytes) {
    std::snprintf(buffer, sizeof buffer, hex.empty() ? "%02x" : " %02x", c);
    hex += buffer;
  }
  return hex;
}

// protoc's schema-free reading of the bytes, as an independent check of the encoding.
std::string DecodeRaw(const std::string& bytes) {
  // A writable array, since mkstemp replaces the six X characters in place.
  char inPath[] = "/tmp/palvo-proto-XXXXXX";
  const int fd = mkstemp(inPath);
  if (fd < 0) return "<mkstemp failed>";
  close(fd);
  const std::string outPath = std::string(inPath) + ".txt";
  // The unnamed stream is destroyed at the end of this statement, which flushes and closes the
  // file before protoc reads it.
  std::ofstream(inPath, std::ios::binary) << bytes;
  const std::string command =
      std::string(PALVO_PROTOC) + " --decode_raw < " + inPath + " > " + outPath + " 2>&1";
  const int status = std::system(command.c_str());
  std::ifstream in(outPath);
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::remove(inPath);
  std::remove(outPath.c_str());
  // The marker keeps a failed run from matching an expected text. The command sends standard error
  // to the same file, so protoc's complaint shows in the test's message.
  return status == 0 ? text : "<protoc failed> " + text;
}

// build returns the base class so that one table can hold messages of different types; hex is in
// the form ToHex writes, lower case with single spaces.
struct Fixture {
  const char* what;
  std::function<std::unique_ptr<Message>()> build;
  const char* hex;
  const char* raw;  // protoc --decode_raw output
};

// The caller has to name T, because a lambda is not a std::function and T cannot be deduced from
// it.
template <typename T>
std::unique_ptr<Message> Make(const std::function<void(T&)>& fill) {
  auto message = std::make_unique<T>();
  fill(*message);
  return message;
}

// A tag is the field number times 8 plus the wire type, 0 for a varint and 2 for length-prefixed
// data: 08 is field 1 as a varint, 12 is field 2 with a length. Fields are written in number
// order, whatever order the setters run in.
const Fixture kFixtures[] = {
    {"signalling heartbeat",
     [] { return std::unique_ptr<Message>(new QuarvMessage(palvo::proto::MakeHeartbeat())); }, "08 03",
     "1: 3\n"},
    {"handshake with sVersion marked present",
     [] {
       // The inner length 22 is 34 bytes: 4 for "id", 3 for "S", 16 for the version text and 11
       // for "localhost", tags and lengths included.
       return Make<QuarvMessage>([](QuarvMessage& m) {
         m.set_etype(EMESSAGETYPE_PROTOCOL);
         m.set_ebusinesstype(BT_IM);
         MProtocolMessage* p = m.mutable_mprotocolmsg();
         p->set_sidentify("id");
         p->set_ssecret("S");
         // Assigning the default to itself changes no text but marks the field present, and a
         // present field is written even when it equals its default.
         p->set_sversion(p->sversion());
         p->set_sserverip("localhost");
       });
     },
     "08 01 12 22 0a 02 69 64 12 01 53 1a 0e 54 65 73 74 5f 34 2e 30 2e 30 2e 35 34 38 "
     "2a 09 6c 6f 63 61 6c 68 6f 73 74 78 02",
     "1: 1\n2 {\n  1: \"id\"\n  2: \"S\"\n  3: \"Test_4.0.0.548\"\n  5: \"localhost\"\n}\n15: 2\n"},
    {"IM channel router-table apply",
     [] {
       return Make<MIMTransMessage>([](MIMTransMessage& m) {
         MRouterTableMessage* r = m.mutable_mroutertablemsg();
         r->set_eroutertype(EROUTERTYPE_APPLY);
         // 1001 is 7 * 128 + 105, so the varint is e9 (105 with the continuation bit) and then 07.
         r->set_nuserid(1001);
         r->add_smediaidlist("m1");
         r->set_bserver(false);
       });
     },
     "0a 0b 08 02 10 e9 07 2a 02 6d 31 30 00", "1 {\n  1: 2\n  2: 1001\n  5: \"m1\"\n  6: 0\n}\n"},
    {"DB relay heartbeat",
     [] {
       return Make<MDBMediaMessage>([](MDBMediaMessage& m) { m.set_edbmessagetype(EDBMSGTYPE_HEARTBEAT); });
     },
     "10 01", "2: 1\n"},
    {"conference channel heartbeat",
     [] {
       return Make<MConfTransMessage>([](MConfTransMessage& m) { m.set_econftype(CONFMSGTYPE_HEARTBEAT); });
     },
     "10 02", "2: 2\n"},
    {"vote heartbeat",
     [] { return Make<MVoteTransMessage>([](MVoteTransMessage& m) { m.set_bheartbeat(true); }); }, "18 01",
     "3: 1\n"},
    {"SMS heartbeat", [] { return Make<MSMSMessage>([](MSMSMessage& m) { m.set_bheartbeat(true); }); },
     "08 01", "1: 1\n"},
    {"member leave of user 7 uses field 2",
     [] { return Make<MMemberLeaveMessage>([](MMemberLeaveMessage& m) { m.set_nuserid(7); }); }, "10 07",
     "2: 7\n"},
    {"video payload type -1 is a ten-byte varint",
     [] {
       // A negative enum value is sign-extended to 64 bits, which at seven bits a byte takes ten
       // bytes. protoc has no schema here and prints the same bits as unsigned, 2^64 - 1.
       return Make<MCallTypeMessage>([](MCallTypeMessage& m) {
         m.set_emediatype(EMEDIATYPE_VIDEO);
         m.set_smediaid("v");
         m.add_evideopayloadtypelist(EVIDEOPAYLOADTYPE_NULL);
       });
     },
     "08 01 12 01 76 20 ff ff ff ff ff ff ff ff ff 01", "1: 1\n2: \"v\"\n4: 18446744073709551615\n"},
    {"video mixer add goes under field 6",
     [] {
       // 32 is field 6 with a length, and 0c counts 12 bytes: 3 for the media id, 7 for the nested
       // open-video message and 2 for the position.
       return Make<MVideoMixerMessage>([](MVideoMixerMessage& m) {
         m.set_emgropertype(EMGROPERTYPE_ADD);
         MAddVideoMixerDevMessage* add = m.mutable_maddvideomixerdevmsg();
         add->set_smediaid("x");
         add->mutable_mopenvideomsg()->set_ndstuserid(5);
         add->mutable_mopenvideomsg()->set_sdstmediaid("y");
         add->set_npos(2);
       });
     },
     "08 03 32 0c 0a 01 78 12 05 08 05 12 01 79 18 02",
     "1: 3\n6 {\n  1: \"x\"\n  2 {\n    1: 5\n    2: \"y\"\n  }\n  3: 2\n}\n"},
    {"DB server registration goes under field 19",
     [] {
       // The tag is 19 * 8 + 2 = 154, too large for seven bits, so it becomes 9a 01. The message
       // type's value, 21, is independent of the field number.
       return Make<MDBMediaMessage>([](MDBMediaMessage& m) {
         m.set_edbmessagetype(EDBMSGTYPE_SERVERREGISTER);
         m.mutable_mserverregistermsg()->set_emediatype(EMEDIATYPE_VIDEO);
       });
     },
     "10 15 9a 01 02 08 01", "2: 21\n19 {\n  1: 1\n}\n"},
    {"DB refresh of another server goes under field 20",
     [] {
       return Make<MDBMediaMessage>([](MDBMediaMessage& m) {
         m.set_edbmessagetype(EDBMSGTYPE_REFRESHOTHERSERVER);
         m.mutable_mrefrehotherserver()->set_ndomainid(3);
       });
     },
     "10 14 a2 01 02 08 03", "2: 20\n20 {\n  1: 3\n}\n"},
    {"DB avatar goes under field 10",
     [] {
       return Make<MDBMediaMessage>([](MDBMediaMessage& m) {
         m.set_edbmessagetype(EDBMSGTYPE_SETAVATAR);
         // Set explicitly, so false still goes out as 18 00; left unset, the sub-message would be
         // empty.
         m.mutable_mavatardescmsg()->set_bsystemavatar(false);
       });
     },
     "10 0b 52 02 18 00", "2: 11\n10 {\n  3: 0\n}\n"},
};

// Parsing starts from the table's hex, not from the bytes just produced, so a mistake made alike
// in both directions cannot cancel out.
TEST(ProtoWire, EncodeParseAndMatchProtocsReading) {
  for (const Fixture& fixture : kFixtures) {
    SCOPED_TRACE(fixture.what);
    const std::unique_ptr<Message> built = fixture.build();
    const std::optional<std::string> bytes = palvo::proto::Serialize(*built);
    ASSERT_TRUE(bytes.has_value());
    EXPECT_EQ(ToHex(*bytes), fixture.hex);

    std::unique_ptr<Message> parsed(built->New());
    ASSERT_TRUE(Parse(FromHex(fixture.hex), *parsed));
    EXPECT_TRUE(google::protobuf::util::MessageDifferencer::Equals(*parsed, *built)) << parsed->DebugString();

    EXPECT_EQ(DecodeRaw(FromHex(fixture.hex)), fixture.raw);
  }
}

TEST(ProtoWire, HeartbeatAndHandshakeReadBack) {
  QuarvMessage heartbeat;
  ASSERT_TRUE(Parse(FromHex("08 03"), heartbeat));
  EXPECT_EQ(heartbeat.etype(), EMESSAGETYPE_HEARTBEAT);
  EXPECT_FALSE(heartbeat.has_ebusinesstype());
  EXPECT_FALSE(heartbeat.has_mprotocolmsg());
  EXPECT_FALSE(heartbeat.has_mloginmsg());
  EXPECT_FALSE(heartbeat.has_eresult());

  // A handshake that leaves sVersion out still reads the version text at the receiver.
  QuarvMessage handshake;
  ASSERT_TRUE(Parse(FromHex("08 01 12 0d 0a 01 61 12 01 62 2a 05 68 6f 73 74 31"), handshake));
  EXPECT_FALSE(handshake.mprotocolmsg().has_sversion());
  EXPECT_EQ(handshake.mprotocolmsg().sversion(), "Test_4.0.0.548");
}

TEST(ProtoWire, UnknownNumbersAndValuesGoToUnknownFields) {
  // Sub-messages sent under the mixer's missing numbers 4 and 5 are not read as anything.
  MVideoMixerMessage mixer;
  // 22 and 2a are the tags of fields 4 and 5, each with a two-byte body. The parser keeps them as
  // unknown fields, hence the count of 2.
  ASSERT_TRUE(Parse(FromHex("08 03 22 02 0a 00 2a 02 0a 00"), mixer));
  EXPECT_FALSE(mixer.has_maddvideomixerdevmsg());
  EXPECT_FALSE(mixer.has_mdelvideomixerdevmsg());
  EXPECT_EQ(mixer.GetReflection()->GetUnknownFields(mixer).field_count(), 2);

  // An unlisted business type reads as absent; an unlisted eType leaves the required field unset.
  QuarvMessage envelope;
  // 78 09 is field 15 with the value 9, which the enum does not list.
  ASSERT_TRUE(Parse(FromHex("08 03 78 09"), envelope));
  EXPECT_FALSE(envelope.has_ebusinesstype());
  EXPECT_EQ(envelope.GetReflection()->GetUnknownFields(envelope).field_count(), 1);
  // 63 is 99. The envelope held eType 3 after the parse above, so this result also relies on Parse
  // not keeping old contents.
  EXPECT_EQ(Parse(FromHex("08 63"), envelope).status, ParseStatus::kMissingRequired);
}

// prototype refers to a type's default instance, which lives until the program ends; the test
// calls New() on it for an empty message to parse into.
struct RequiredCase {
  const char* what;
  const Message& prototype;
  const char* hex;
  bool parses;
};

TEST(ProtoWire, RequiredFieldsDecideWhatParses) {
  // The group-list row shows that the check reaches into sub-messages: 1a 02 wraps the same 10 01
  // that the crowd row refuses on its own. The two box-file rows share their bytes and differ only
  // in the message type.
  const RequiredCase kCases[] = {
      {"conference member op without eConfOperType", MConfMemberMessage::default_instance(), "40 00", false},
      {"conference member op with eConfOperType", MConfMemberMessage::default_instance(), "08 01", true},
      {"get-group without eGetGroupType", MGetGroupMessage::default_instance(), "", false},
      {"group manager without its type", MGroupManagerMessage::default_instance(), "", true},
      {"crowd without its head", MCrowdGroupMessage::default_instance(), "10 01", false},
      {"group list holding a crowd without its head", MGetGroupListMessage::default_instance(), "1a 02 10 01",
       false},
      {"group operation without eGroupOperType", MGroupOperMessage::default_instance(), "10 03", false},
      {"group members of kind BEGIN", MGetGroupMemberMessage::default_instance(), "08 07", true},
      {"group members of kind END", MGetGroupMemberMessage::default_instance(), "08 08", true},
      {"box file add without nFolderID", MAddBoxFileMessage::default_instance(), "0a 00 1a 00", true},
      {"box file delete without nFolderID", MDelBoxFileMessage::default_instance(), "0a 00 1a 00", false},
      {"received SMS without sRecvTel", MRecvSMSMessage::default_instance(), "12 01 61", false},
      {"SMS to send without numbers", MSendSMSMessage::default_instance(), "", true},
      {"organisation relogin", MOrgMessage::default_instance(), "08 07", true},
      {"organisation refresh", MOrgMessage::default_instance(), "08 05", true},
      {"organisation disabled", MOrgMessage::default_instance(), "08 08", true},
      {"router apply without bServer", MRouterTableMessage::default_instance(), "08 02 10 e9 07 2a 02 6d 31",
       false},
      {"member leave with the user under field 1", MMemberLeaveMessage::default_instance(), "08 07", false},
      {"login envelope without the user record", QuarvMessage::default_instance(), "08 02 1a 02 08 01",
       false},
  };
  for (const RequiredCase& c : kCases) {
    SCOPED_TRACE(c.what);
    std::unique_ptr<Message> message(c.prototype.New());
    const auto result = Parse(FromHex(c.hex), *message);
    EXPECT_EQ(static_cast<bool>(result), c.parses) << result.detail;
    if (!c.parses) {
      // The refusal has to come from a missing field, so a typing error in the hex that merely
      // breaks the encoding does not pass for one.
      EXPECT_EQ(result.status, ParseStatus::kMissingRequired);
    }
  }
}

// Every field of an announcement is required, and a broken announcement breaks the channel
// message that carries it.
TEST(ProtoWire, AnnouncementNeedsAllSixFields) {
  MAnnouncementMessage whole;
  whole.set_nannouncementid(1);
  whole.set_nannouncementtype(2);
  whole.set_sannouncementname("n");
  whole.set_sannouncementurl("u");
  whole.set_nissuetime(3);
  whole.set_ndelaytime(4);
  ASSERT_TRUE(whole.IsInitialized());

  const auto* descriptor = MAnnouncementMessage::descriptor();
  // Walks the fields through the descriptor, so a field added to the message later is tried too
  // and fails here unless it is required.
  for (int i = 0; i < descriptor->field_count(); ++i) {
    SCOPED_TRACE(descriptor->field(i)->name());
    // A fresh copy each time keeps the gap to one field.
    MAnnouncementMessage broken = whole;
    broken.GetReflection()->ClearField(&broken, descriptor->field(i));

    MAnnouncementMessage announcement;
    // The partial form writes a message although a required field is unset, which lets the
    // incomplete bytes reach the parser.
    EXPECT_EQ(Parse(palvo::proto::SerializePartial(broken), announcement).status,
              ParseStatus::kMissingRequired);

    MWebManagerTransMessage web;
    // Here the gap sits two levels down, inside the manager message; the DB message below carries
    // the announcement directly.
    web.set_ewebmanageropertype(EWEBMANAGEROPERTYPE_ANNOUNCEMENT);
    *web.mutable_mannouncementmanagermsg()->mutable_mannouncementmsg() = broken;
    MWebManagerTransMessage webParsed;
    EXPECT_EQ(Parse(palvo::proto::SerializePartial(web), webParsed).status, ParseStatus::kMissingRequired);

    MDBMediaMessage db;
    db.set_edbmessagetype(EDBMSGTYPE_ANNOUNCEMENT);
    *db.mutable_mannouncementmsg() = broken;
    MDBMediaMessage dbParsed;
    EXPECT_EQ(Parse(palvo::proto::SerializePartial(db), dbParsed).status, ParseStatus::kMissingRequired);
  }
}

}  // namespace
