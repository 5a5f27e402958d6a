/*
 * Exercises the checked parse, the serialisers, the envelope builders, the redacting printer and
 * the wire peek against messages built in code and against damaged bytes. Small builders such as
 * LoginRequest and MemberList supply known-good messages, which the tests cut, mutate, merge or
 * strip of required fields before handing them to the helpers. Fill writes marker texts through
 * reflection, so the redaction tests can count what was masked and what was kept for message types
 * they do not know by name. The peek tests take the result of a full parse as the reference. The
 * shared-library test runs in a child process, because its failure can be an abort.
 */
#include "ProtoUtil.h"

#include <dlfcn.h>
#include <google/protobuf/descriptor.pb.h>
#include <google/protobuf/dynamic_message.h>
#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>
#include <iterator>
#include <optional>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "ProtoPeek.h"
#include "mediamessage.pb.h"
#include "message.pb.h"

namespace {

using google::protobuf::Descriptor;
using google::protobuf::DescriptorPool;
using google::protobuf::FieldDescriptor;
using google::protobuf::Message;
using google::protobuf::MessageFactory;
using google::protobuf::Reflection;
using namespace palvo::proto;

// A whole request with every required field set, so Serialize gives bytes for it; tests that need
// a broken one start here and clear a part. It carries two secrets at different depths, the login
// password and the SIP password, next to the plain values "alice" and 801 that must stay readable.
QuarvMessage LoginRequest() {
  QuarvMessage envelope = MakeEnvelope(EMESSAGETYPE_LOGIN, BT_IM);
  MLoginMessage* login = envelope.mutable_mloginmsg();
  login->set_eloginopertype(ELOGINOPERTYPE_LOGIN);
  MUserBaseMessage* user = login->mutable_muserbasemsg();
  user->set_euetype(EUETYPE_PC);
  user->set_eaccounttype(EACCOUNTTYPE_REGISTER);
  user->set_saccount("alice");
  user->set_spassword("hunter2-login");
  user->mutable_musersipmsg()->set_spwd("sip-secret-9");
  user->mutable_musersipmsg()->set_nnum(801);
  envelope.set_ssignalseq("seq-1");
  return envelope;
}

// The search resumes one character after each hit, so overlapping matches would count too. The
// markers used here cannot overlap themselves, except a run of mask characters longer than the
// mask, which would raise the count and fail the comparison.
size_t Count(const std::string& text, const std::string& what) {
  size_t n = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

// ---- Parsing input from outside -------------------------------------------------------------

TEST(ProtoParse, TruncatedInputIsAnErrorAndLeavesNothingBehind) {
  // Dereferencing the optional relies on LoginRequest being whole; Serialize gives nothing for a
  // message that lacks a required field.
  const std::string bytes = *Serialize(LoginRequest());
  int malformed = 0;
  // Tries each proper prefix, from no bytes to one byte short. A cut between two top-level fields
  // can still be a whole message, so success is allowed as long as the required fields are there.
  for (size_t length = 0; length < bytes.size(); ++length) {
    QuarvMessage out = LoginRequest();  // pre-filled: a failure must clear it
    const ParseResult result = Parse(bytes.data(), length, out);
    if (result) {
      EXPECT_TRUE(out.IsInitialized());
      continue;
    }
    EXPECT_NE(result.status, ParseStatus::kOk);
    EXPECT_FALSE(result.detail.empty());
    EXPECT_EQ(out.ByteSizeLong(), 0u) << "cut at " << length;
    if (result.status == ParseStatus::kMalformed) ++malformed;
  }
  // Guards the loop itself: some cuts must fall inside a field and be reported as damage, not only
  // as missing fields.
  EXPECT_GT(malformed, 0);

  QuarvMessage out;
  // A lone tag for field 1 with no value after it. The next line has a complete heartbeat, then
  // field 3 announcing 5 bytes of which only one follows.
  EXPECT_EQ(Parse(std::string("\x08", 1), out).status, ParseStatus::kMalformed);
  EXPECT_EQ(Parse(std::string("\x08\x03\x1a\x05\x08", 5), out).status, ParseStatus::kMalformed);
}

TEST(ProtoParse, MissingRequiredFieldsAreNamed) {
  QuarvMessage out;
  // Empty input is a valid encoding of a message with no fields, so the failure is the absent
  // eType and not damage.
  ParseResult result = Parse(std::string(), out);
  EXPECT_EQ(result.status, ParseStatus::kMissingRequired);
  EXPECT_NE(result.detail.find("eType"), std::string::npos) << result.detail;

  // Only SerializePartial can produce these bytes, since Serialize refuses the message. The detail
  // must give the path from the envelope down, not just the name of the last field.
  QuarvMessage partial = LoginRequest();
  partial.mutable_mloginmsg()->clear_muserbasemsg();
  result = Parse(SerializePartial(partial), out);
  EXPECT_EQ(result.status, ParseStatus::kMissingRequired);
  EXPECT_NE(result.detail.find("mLoginMsg.mUserBaseMsg"), std::string::npos) << result.detail;
  EXPECT_EQ(out.ByteSizeLong(), 0u);
}

TEST(ProtoParse, UnlistedValueOfARequiredEnumFails) {
  QuarvMessage out;
  // 08 63 is field 1 with the varint 0x63 = 99. The value moves to the unknown fields, which
  // leaves the required eType absent, so the status is a missing field and not damage.
  EXPECT_EQ(Parse(std::string("\x08\x63", 2), out).status, ParseStatus::kMissingRequired);  // eType 99
  // A required enum inside a sub-message: eLoginOperType 7 is no operation.
  EXPECT_EQ(Parse(std::string("\x08\x02\x1a\x04\x08\x07\x12\x00", 8), out).status,
            ParseStatus::kMissingRequired);
}

TEST(ProtoParse, BadBuffersAreRefusedBeforeReading) {
  QuarvMessage out;
  const char byte = 0x08;
  // Only one byte really exists behind the pointer, so the size has to be refused before anything
  // is read. INT_MAX matters because the library takes the size of an array as an int; the cast
  // comes before the addition so that the sum does not overflow an int.
  EXPECT_EQ(Parse(&byte, static_cast<std::size_t>(INT_MAX) + 1, out).status, ParseStatus::kTooLarge);
  // A null pointer is an error only together with a size. With size 0 it stands for an empty
  // message, which then fails for its missing required field.
  EXPECT_EQ(Parse(nullptr, 4, out).status, ParseStatus::kMalformed);
  EXPECT_EQ(Parse(nullptr, 0, out).status, ParseStatus::kMissingRequired);
}

TEST(ProtoParse, NestingBeyondTheLibraryLimitIsMalformed) {
  // Builds the bytes from the innermost level outwards: each round puts the tag 0x12 (field 2,
  // length-delimited) and the length of everything so far in front. Depth 1 gives 12 00, depth 2
  // gives 12 02 12 00.
  auto nested = [](int depth) {
    std::string bytes;
    for (int i = 0; i < depth; ++i) {
      std::string wrapped = "\x12";  // MGroupMessage.mGroupMsgList
      // Writes the length as a varint, seven bits at a time from the low end, with the top bit set
      // while more follow. After 64 levels the content is 128 bytes long, so the next length is 80
      // 01.
      for (size_t n = bytes.size();; n >>= 7) {
        wrapped.push_back(static_cast<char>((n & 0x7f) | (n > 0x7f ? 0x80 : 0)));
        if (n <= 0x7f) break;
      }
      bytes = wrapped + bytes;
    }
    return bytes;
  };
  MGroupMessage out;
  // The first depth is within the library's default recursion limit of 100 and the second far
  // beyond it. The limit keeps hostile nesting from using up the stack.
  EXPECT_TRUE(Parse(nested(50), out));
  EXPECT_EQ(Parse(nested(5000), out).status, ParseStatus::kMalformed);
}

TEST(ProtoParse, RandomAndMutatedBytesNeverCrash) {
  // The fixed seed gives the same sequence in each run, so a failing round can be repeated.
  std::mt19937 random(20240611);
  const Message* prototypes[] = {&QuarvMessage::default_instance(), &MDBMediaMessage::default_instance(),
                                 &MConfTransMessage::default_instance(), &MIMTransMessage::default_instance(),
                                 &MWebManagerTransMessage::default_instance()};
  const std::string valid = *Serialize(LoginRequest());
  // Even rounds use random bytes and odd rounds a damaged login. With five prototypes and two
  // kinds of input, the two remainders meet in each of the ten combinations, 400 rounds apiece.
  for (int round = 0; round < 4000; ++round) {
    std::string bytes;
    if (round % 2 == 0) {
      bytes.resize(random() % 64);
      for (char& c : bytes) c = static_cast<char>(random());
    } else {
      bytes = valid;
      // One to three bytes are overwritten. The new byte may equal the old one, and many changes
      // only touch text, so a good share of these inputs can still parse; both outcomes are
      // checked below.
      for (int flips = 1 + random() % 3; flips > 0; --flips)
        bytes[random() % bytes.size()] = static_cast<char>(random());
    }
    const Message& prototype = *prototypes[round % std::size(prototypes)];
    std::unique_ptr<Message> out(prototype.New());
    // Whatever the bytes were, there are just two permitted end states: a whole message, or a
    // cleared one.
    const ParseResult result = Parse(bytes, *out);
    if (result) {
      EXPECT_TRUE(out->IsInitialized());
    } else {
      EXPECT_EQ(out->ByteSizeLong(), 0u);
    }
    // The text is not looked at; the call only has to return for input that may be damaged.
    RedactedDebugString(bytes.data(), bytes.size(), prototype);
  }
}

// ---- Serialising and the envelope --------------------------------------------------------------

TEST(ProtoSerialize, WholeMessagesOnlyUnlessPartialIsAskedFor) {
  EXPECT_EQ(Serialize(MakeHeartbeat()), std::string("\x08\x03", 2));

  // The same half-built login goes through both serialisers: the strict one gives nothing, the
  // partial one gives bytes that the receiver's Parse then refuses.
  QuarvMessage partial = LoginRequest();
  partial.mutable_mloginmsg()->clear_muserbasemsg();
  EXPECT_FALSE(Serialize(partial).has_value());
  // An absent sub-message is named once by its own path; the required fields inside it are not
  // listed.
  EXPECT_EQ(MissingFields(partial), "mLoginMsg.mUserBaseMsg");
  EXPECT_EQ(MissingFields(LoginRequest()), "");

  const std::string bytes = SerializePartial(partial);
  QuarvMessage back;
  EXPECT_EQ(Parse(bytes, back).status, ParseStatus::kMissingRequired);
  // For a whole message the two serialisers must agree byte for byte.
  EXPECT_EQ(SerializePartial(LoginRequest()), *Serialize(LoginRequest()));
}

TEST(ProtoEnvelope, BuildersSetOnlyWhatTheySay) {
  const QuarvMessage envelope = MakeEnvelope(EMESSAGETYPE_DATAOPER, BT_CONF);
  EXPECT_EQ(envelope.etype(), EMESSAGETYPE_DATAOPER);
  EXPECT_EQ(envelope.ebusinesstype(), BT_CONF);
  // Two fields of one tag byte and one value byte each. A further field set by the builder would
  // show up in this size, even one that is not named here.
  EXPECT_EQ(envelope.ByteSizeLong(), 4u);
  EXPECT_FALSE(envelope.has_eresult());

  const QuarvMessage heartbeat = MakeHeartbeat();
  EXPECT_FALSE(heartbeat.has_ebusinesstype());
  EXPECT_EQ(heartbeat.ByteSizeLong(), 2u);
}

TEST(ProtoEnvelope, SuccessNeedsAnExplicitResult) {
  // The builder sets no eResult, which is the case to tell apart from an explicit success.
  QuarvMessage answer = MakeEnvelope(EMESSAGETYPE_PROTOCOL, BT_IM);
  EXPECT_EQ(answer.eresult(), QUARV_SUCCESS);  // the default reads as success...
  EXPECT_FALSE(IsSuccess(answer));             // ...but is not one
  const struct {
    ERESULTCODE result;
    bool success;
  } kCases[] = {{QUARV_SUCCESS, true},
                {ERESULTCODE_FAILURE_IMLOGIN, false},
                {ERESULTCODE_FAILURE_PROTOCOL, false},
                {ERESULTCODE_FAILURE_ORGDISABLED, false}};
  for (const auto& c : kCases) {
    answer.set_eresult(c.result);
    QuarvMessage received;
    // The answer makes a trip over the wire, so the check covers an explicit QUARV_SUCCESS: it
    // equals the default, yet must still be written and arrive as present.
    ASSERT_TRUE(Parse(*Serialize(answer), received));
    EXPECT_EQ(IsSuccess(received), c.success) << c.result;
  }
}

// ---- Redaction ---------------------------------------------------------------------------------

// Fills every field to `depth` levels of sub-messages, two entries per repeated field; texts of
// secret fields carry "SECRET:", the others "plain:".
void Fill(Message& message, int depth) {
  // Works on the descriptor alone, so it serves both the generated classes and the message types
  // built at run time. Because the markers come from IsSecretField, the tests check that the
  // printer masks what the name rule selects; which names it selects is pinned separately.
  const Descriptor* descriptor = message.GetDescriptor();
  const Reflection* reflection = message.GetReflection();
  for (int i = 0; i < descriptor->field_count(); ++i) {
    const FieldDescriptor* field = descriptor->field(i);
    const int copies = field->is_repeated() ? 2 : 1;
    for (int k = 0; k < copies; ++k) {
      // Bytes fields report CPPTYPE_STRING as well, so texts of both declared types take the first
      // case.
      switch (field->cpp_type()) {
        case FieldDescriptor::CPPTYPE_STRING: {
          const std::string text = (IsSecretField(*field) ? "SECRET:" : "plain:") + field->full_name();
          if (field->is_repeated())
            reflection->AddString(&message, field, text);
          else
            reflection->SetString(&message, field, text);
          break;
        }
        case FieldDescriptor::CPPTYPE_INT32:
          if (field->is_repeated())
            reflection->AddInt32(&message, field, 7);
          else
            reflection->SetInt32(&message, field, 7);
          break;
        case FieldDescriptor::CPPTYPE_INT64:
          if (field->is_repeated())
            reflection->AddInt64(&message, field, 7);
          else
            reflection->SetInt64(&message, field, 7);
          break;
        case FieldDescriptor::CPPTYPE_BOOL:
          if (field->is_repeated())
            reflection->AddBool(&message, field, true);
          else
            reflection->SetBool(&message, field, true);
          break;
        case FieldDescriptor::CPPTYPE_ENUM: {
          // Taking a value from the enum's own list keeps the field known; an unlisted number
          // would end up among the unknown fields.
          const auto* last = field->enum_type()->value(field->enum_type()->value_count() - 1);
          if (field->is_repeated())
            reflection->AddEnum(&message, field, last);
          else
            reflection->SetEnum(&message, field, last);
          break;
        }
        case FieldDescriptor::CPPTYPE_MESSAGE:
          // The depth ends the recursion for types that contain themselves, such as MGroupMessage.
          // At depth 0 a sub-message stays unset even if it is required, so a filled message may
          // be incomplete.
          if (depth > 0) {
            Fill(field->is_repeated() ? *reflection->AddMessage(&message, field)
                                      : *reflection->MutableMessage(&message, field),
                 depth - 1);
          }
          break;
        default:
          // A field type without a case here would stay empty and weaken the redaction checks
          // unnoticed, so it is reported as a failure.
          ADD_FAILURE() << "unexpected type of " << field->full_name();
      }
    }
  }
}

// Collects top-level messages only, which covers the schema as long as it declares no nested
// types.
std::vector<const Descriptor*> AllSchemaMessages() {
  // The result is not needed; the reference makes sure the generated schema is linked and
  // registered before the pool is asked for files by name.
  QuarvMessage::descriptor();
  std::vector<const Descriptor*> all;
  for (const char* name : {"def.proto", "message.proto", "mediamessage.proto"}) {
    const auto* file = DescriptorPool::generated_pool()->FindFileByName(name);
    for (int i = 0; i < file->message_type_count(); ++i) all.push_back(file->message_type(i));
  }
  return all;
}

// Compares in both directions: a secret that the name rule stops recognising fails here, and so
// does a harmless field it starts to catch.
TEST(ProtoRedaction, TheSchemasSecretsAreExactlyTheseFields) {
  std::set<std::string> secret;
  for (const Descriptor* message : AllSchemaMessages()) {
    for (int i = 0; i < message->field_count(); ++i) {
      if (IsSecretField(*message->field(i))) secret.insert(message->field(i)->full_name());
    }
  }
  EXPECT_EQ(secret, (std::set<std::string>{"MProtocolMessage.sSecret", "MUserSipMessage.sPwd",
                                           "MUserBaseMessage.sPassword", "MIPCameraMessage.sPass"}));
}

// Every message of the schema, filled three levels deep: no secret survives in its text form, every
// other text does, and the original keeps its values.
TEST(ProtoRedaction, NoSecretSurvivesInAnyMessage) {
  const auto all = AllSchemaMessages();
  // Without this count an empty or shortened list would let the loop below pass while checking
  // less than the whole schema.
  ASSERT_EQ(all.size(), 181u);
  for (const Descriptor* descriptor : all) {
    SCOPED_TRACE(descriptor->name());
    std::unique_ptr<Message> message(MessageFactory::generated_factory()->GetPrototype(descriptor)->New());
    Fill(*message, 3);
    const std::string before = message->DebugString();

    const std::string redacted = RedactedDebugString(*message);
    const std::string shortText = RedactedShortDebugString(*message);
    // Fill leaves required sub-messages out at its lowest level, so the strict serialiser could
    // refuse this message. The byte overload of the printer has to cope with the same gap.
    const std::string bytes = SerializePartial(*message);
    const std::string fromBytes = RedactedDebugString(bytes.data(), bytes.size(), *message);

    for (const std::string* text : {&redacted, &shortText, &fromBytes}) {
      // The three counts belong together: no secret marker is left, no plain text was lost, and
      // there is one mask for each secret there was. Masking too much would pass the first check
      // but fail the second.
      EXPECT_EQ(Count(*text, "SECRET:"), 0u);
      EXPECT_EQ(Count(*text, "plain:"), Count(before, "plain:"));
      EXPECT_EQ(Count(*text, std::string(kSecretMask)), Count(before, "SECRET:"));
    }
    EXPECT_EQ(message->DebugString(), before);
  }
}

TEST(ProtoRedaction, NestedAndRepeatedSecretsInRealMessages) {
  const QuarvMessage login = LoginRequest();
  const std::string text = RedactedShortDebugString(login);
  EXPECT_EQ(text.find("hunter2"), std::string::npos) << text;
  EXPECT_EQ(text.find("sip-secret"), std::string::npos) << text;
  EXPECT_NE(text.find("alice"), std::string::npos) << text;
  EXPECT_NE(text.find("801"), std::string::npos) << text;
  // The printer masks a copy, so the request can still be sent with its real password after being
  // logged.
  EXPECT_EQ(login.mloginmsg().muserbasemsg().spassword(), "hunter2-login");

  // A crowd invitation that lists users deep inside a DB-media message.
  MDBMediaMessage db;
  db.set_edbmessagetype(EDBMSGTYPE_GROUPOPER);
  MGroupOperMessage* oper = db.mutable_mgroupopermsg();
  oper->set_egroupopertype(EGROUPOPERTYPE_MANAGER);
  MInviteGroupMessage* invite = oper->mutable_mgroupmanagermsg()->mutable_minvitegroupmsg();
  invite->set_nsrcuserid(1);
  // Each of the three users carries a password and a SIP password, which gives the six masks
  // counted at the end.
  for (int i = 0; i < 3; ++i) {
    MUserBaseMessage* user = invite->add_mdstuserbasemsglist();
    user->set_nuserid(100 + i);
    user->set_spassword("pw-" + std::to_string(i));
    user->mutable_musersipmsg()->set_spwd("sip-" + std::to_string(i));
  }
  const std::string dbText = RedactedDebugString(db);
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(dbText.find("pw-" + std::to_string(i)), std::string::npos);
    EXPECT_EQ(dbText.find("sip-" + std::to_string(i)), std::string::npos);
  }
  EXPECT_EQ(Count(dbText, std::string(kSecretMask)), 6u);

  // Damaged bytes give a note, not a crash or a half-printed secret.
  const std::string bytes = *Serialize(login);
  EXPECT_EQ(RedactedDebugString(bytes.data(), bytes.size() - 3, login).find("hunter2"), std::string::npos);
}

// A field added later is covered by its name alone, with no list to update.
TEST(ProtoRedaction, FieldsAddedLaterAreCoveredByName) {
  google::protobuf::FileDescriptorProto file;
  file.set_name("later.proto");
  file.set_syntax("proto2");
  auto* inner = file.add_message_type();
  inner->set_name("MLaterInner");
  // Describes one field of a message type made at run time. The type name is needed only for
  // fields whose type is another message.
  auto addField = [](google::protobuf::DescriptorProto* message, const char* name, int number,
                     google::protobuf::FieldDescriptorProto::Type type,
                     google::protobuf::FieldDescriptorProto::Label label, const char* typeName = nullptr) {
    auto* field = message->add_field();
    field->set_name(name);
    field->set_number(number);
    field->set_type(type);
    field->set_label(label);
    if (typeName) field->set_type_name(typeName);
  };
  using FDP = google::protobuf::FieldDescriptorProto;
  addField(inner, "sProxyPassword", 1, FDP::TYPE_BYTES, FDP::LABEL_OPTIONAL);
  addField(inner, "sTokenSecretList", 2, FDP::TYPE_BYTES, FDP::LABEL_REPEATED);
  addField(inner, "sName", 3, FDP::TYPE_BYTES, FDP::LABEL_OPTIONAL);
  auto* outer = file.add_message_type();
  outer->set_name("MLaterOuter");
  // The leading dot makes the name absolute, so it is resolved from the root and not relative to
  // the enclosing message.
  addField(outer, "mInnerList", 1, FDP::TYPE_MESSAGE, FDP::LABEL_REPEATED, ".MLaterInner");

  // A pool of its own keeps the invented file out of the generated pool. The order of declaration
  // matters: the message is destroyed first, then the factory that owns its prototype, then the
  // pool that owns the descriptors.
  DescriptorPool pool;
  const auto* built = pool.BuildFile(file);
  ASSERT_NE(built, nullptr);
  google::protobuf::DynamicMessageFactory factory(&pool);
  std::unique_ptr<Message> message(factory.GetPrototype(built->FindMessageTypeByName("MLaterOuter"))->New());
  Fill(*message, 2);
  const std::string text = RedactedDebugString(*message);
  EXPECT_EQ(Count(text, "SECRET:"), 0u) << text;
  EXPECT_EQ(Count(text, std::string(kSecretMask)), 6u) << text;  // 2 inner x (1 + 2 repeated)
  // One sName in each of the two inner messages; the name rule must leave it alone.
  EXPECT_EQ(Count(text, "plain:"), 2u) << text;
}

// ---- One copy per process ----------------------------------------------------------------------

// Modules are shared objects loaded into one process; each links the schema. They must share the
// one registered copy: a second registration of the same files aborts the process.
[[noreturn]] void LoadTwoModulesThatLinkTheSchema() {
  // The process ends with a code that tells the cases apart: 2 when a module does not load, 3 when
  // its function is missing or returns another descriptor, 0 when both modules agree with this
  // program.
  const void* mine = QuarvMessage::descriptor();
  const char* const kProbes[] = {PALVO_PROTO_PROBE_A, PALVO_PROTO_PROBE_B};
  for (const char* path : kProbes) {
    // RTLD_NOW resolves all symbols at once, so a missing one fails here and not at the first
    // call. RTLD_LOCAL keeps a module's symbols from serving modules loaded later, so sharing
    // cannot come from one module lending its copy to the next.
    void* handle = dlopen(path, RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr) std::exit(2);
    auto probe = reinterpret_cast<const void* (*)()>(dlsym(handle, "PalvoProtoProbeDescriptor"));
    // Equal addresses prove a single copy; two separate registrations would have descriptors at
    // different places.
    if (probe == nullptr || probe() != mine) std::exit(3);
  }
  std::exit(0);
}

TEST(ProtoSharedLibraryDeathTest, TwoModulesLinkingTheSchemaLoadTogether) {
  // This style runs the test binary again for the child instead of continuing from a plain fork,
  // so the modules are loaded into a freshly started process.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(LoadTwoModulesThatLinkTheSchema(), testing::ExitedWithCode(0), "");
}

}  // namespace

namespace {

// The bytes of a group-member answer. The user ids start above the 32-bit range, and zero users
// still gives a well-formed answer with its kind set.
std::string MemberList(EGETGROUPMEMBEROPERTYPE kind, int users) {
  MDBMediaMessage answer;
  answer.set_edbmessagetype(EDBMSGTYPE_GETGROUPMEMBER);
  MGetGroupMemberMessage* members = answer.mutable_mgroupmembermsg();
  members->set_egetgroupmemberopertype(kind);
  MGetPubGroupMemberMessage* pub = members->mutable_mgetpubgroupmembermsg();
  pub->set_norgid(100);
  pub->set_ngroupid(1001);
  for (int i = 0; i < users; ++i) {
    MUserBaseMessage* user = pub->add_muserbasemsglist();
    user->set_nuserid(5000000101 + i);
    user->set_snickname("User " + std::to_string(i));
  }
  return answer.SerializePartialAsString();
}

// An answer holding nothing but its type, used on its own and as a piece to join with other bytes.
std::string OfType(EDBMESSAGETYPE type) {
  MDBMediaMessage answer;
  answer.set_edbmessagetype(type);
  return answer.SerializePartialAsString();
}

// What a parse makes of the type: nothing when the bytes do not parse.
std::optional<int> ParsedType(const std::string& bytes) {
  MDBMediaMessage answer;
  if (!Parse(bytes, answer)) return std::nullopt;
  return answer.edbmessagetype();
}

}  // namespace

// The type read from the wire is the one a parse gives, however the bytes were put together;
// whatever cannot be read plainly is never called another module's.
TEST(ProtoPeek, TheTypeOnTheWireIsTheParsedOne) {
  // Joining the bytes of two messages is itself a valid encoding: the parser merges them and the
  // last value of a plain field wins. Several cases below are built that way.
  const std::string list = MemberList(EGETGROUPMEMBEROPERTYPE_PUBGROUP, 20);
  struct Case {
    const char* what;
    std::string bytes;
    std::optional<std::uint64_t> peeked;  // PeekVarint of eDBMessageType
    bool otherThanFriendDesc;
  };
  // 12 01 78 is field 2 as a one-byte text, which cannot be the enum and must not hide the type
  // read before. 10 7f is field 2 with the value 127: the peek reports the raw number, but a parse
  // keeps the earlier listed type, so the answer must not be called another's. Tag 0 and a stray
  // end of group (0c) are damage, even when a plausible type follows.
  const Case cases[] = {
      {"a member list", list, EDBMSGTYPE_GETGROUPMEMBER, true},
      {"a description", OfType(EDBMSGTYPE_FRIENDDESC), EDBMSGTYPE_FRIENDDESC, false},
      {"no type", MDBMediaMessage().SerializePartialAsString(), std::nullopt, false},
      {"two answers merged: the last type wins", OfType(EDBMSGTYPE_FRIENDDESC) + list,
       EDBMSGTYPE_GETGROUPMEMBER, true},
      {"the type again, with another wire type", list + std::string("\x12\x01x", 3),
       EDBMSGTYPE_GETGROUPMEMBER, true},
      {"an unlisted type last", list + std::string("\x10\x7f", 2), 127, false},
      {"truncated", list.substr(0, list.size() - 3), std::nullopt, false},
      {"a zero tag", std::string("\x00\x10\x05", 3), std::nullopt, false},
      {"an end of group without its start", std::string("\x0c", 1), std::nullopt, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(PeekVarint(c.bytes.data(), c.bytes.size(), {MDBMediaMessage::kEDBMessageTypeFieldNumber}),
              c.peeked);
    EXPECT_EQ(IsOtherDBType(c.bytes.data(), c.bytes.size(), {EDBMSGTYPE_FRIENDDESC, EDBMSGTYPE_SMS}),
              c.otherThanFriendDesc);
    // A positive answer lets a caller drop the bytes unparsed, so it is held to the strictest
    // standard: a parse must succeed and give the very type that was peeked.
    if (c.otherThanFriendDesc) {
      EXPECT_EQ(ParsedType(c.bytes), static_cast<int>(*c.peeked));
    }
  }
  // The list's own type is among the accepted ones here, so it is not another's. A null buffer
  // with a size cannot be read, and that too counts as not known to be another's.
  EXPECT_FALSE(IsOtherDBType(list.data(), list.size(), {EDBMSGTYPE_GROUPOPER, EDBMSGTYPE_GETGROUPMEMBER}));
  EXPECT_FALSE(IsOtherDBType(nullptr, 4, {EDBMSGTYPE_FRIENDDESC}));
  EXPECT_EQ(PeekVarint(nullptr, 0, {2}), std::nullopt);
}

TEST(ProtoPeek, NestedFieldsAcrossEveryOccurrenceOfTheirMessage) {
  const std::string pub = MemberList(EGETGROUPMEMBEROPERTYPE_PUBGROUP, 3);
  const std::string conf = MemberList(EGETGROUPMEMBEROPERTYPE_CONF, 0);
  // The path to the value: first the field number of the sub-message in the answer, then that of
  // the kind inside it.
  const std::initializer_list<int> kind = {MDBMediaMessage::kMGroupMemberMsgFieldNumber,
                                           MGetGroupMemberMessage::kEGetGroupMemberOperTypeFieldNumber};
  EXPECT_EQ(PeekVarint(pub.data(), pub.size(), kind), EGETGROUPMEMBEROPERTYPE_PUBGROUP);
  // Now the sub-message occurs twice. A parser merges both occurrences, so the kind from the
  // second one, CONF, replaces PUBGROUP; a peek that stopped at the first would give the wrong
  // kind.
  const std::string merged = pub + conf;
  MDBMediaMessage parsed;
  ASSERT_TRUE(Parse(merged, parsed));
  EXPECT_EQ(PeekVarint(merged.data(), merged.size(), kind),
            static_cast<std::uint64_t>(parsed.mgroupmembermsg().egetgroupmemberopertype()));
  const std::string none = OfType(EDBMSGTYPE_GETGROUPMEMBER);
  EXPECT_EQ(PeekVarint(none.data(), none.size(), kind), std::nullopt);
}

// Damaged and random bytes: the peek never reads past them, and an answer it calls another type's
// either does not parse or is of that other type.
TEST(ProtoPeek, MutatedBytesAreNeverMistakenForAnotherType) {
  const std::string list = MemberList(EGETGROUPMEMBEROPERTYPE_FRIENDS, 5);
  std::mt19937 random(64);
  for (int round = 0; round < 3000; ++round) {
    // Each round starts from the intact list, which is never empty, so the remainder by its size
    // is always defined. One to four bytes are then overwritten, and every third round is also cut
    // short.
    std::string bytes = list;
    for (int flips = 1 + round % 4; flips > 0; --flips)
      bytes[random() % bytes.size()] = static_cast<char>(random() % 256);
    if (round % 3 == 0) bytes.resize(random() % bytes.size());
    // The copy ends exactly at the last byte, without the terminator a string keeps behind its
    // text, so a memory checker can notice a read past the end.
    const std::vector<char> exact(bytes.begin(), bytes.end());
    const char* data = exact.empty() ? nullptr : exact.data();
    // Only a positive answer is judged. Not recognising another type merely costs a full parse,
    // while a wrong positive would lose an answer meant for this module.
    if (IsOtherDBType(data, exact.size(), {EDBMSGTYPE_FRIENDDESC})) {
      const std::optional<int> type = ParsedType(bytes);
      EXPECT_TRUE(!type || *type != EDBMSGTYPE_FRIENDDESC) << round;
    }
  }
}
