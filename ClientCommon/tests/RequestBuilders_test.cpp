/*
 * Checks the functions that build group-file requests, group-file notices and video envelopes by
 * decoding their serialized bytes to text and comparing whole messages. Each table row pairs a
 * builder call with a message type, a schema and the exact text expected, so a field that is
 * missing, extra or changed fails its row. One wrapper serves builders that write a string, the
 * other those that fill an envelope. A second test passes input that must be refused and checks
 * that the output string keeps its old content.
 */
#include "util/RequestBuilders.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "ProtocDecode.h"

namespace {

// One row of the table: build makes the bytes, type and schema tell the decoder how to read them,
// and expected is the full decoded text. The text fields are plain pointers, so the strings behind
// them must outlive the row.
struct BuilderCase {
  const char* what;
  std::function<std::string()> build;
  const char* type;
  const char* schema;
  const char* expected;
};

// The string starts non-empty so that a builder which appends instead of replacing leaves "stale"
// in front of its bytes, and the decoded text no longer matches.
std::string Built(const std::function<void(std::string&)>& build) {
  std::string out = "stale";
  build(out);
  return out;
}

// Serializes only after build returns, so one callback can apply several builders to the same
// envelope.
std::string Envelope(const std::function<void(QuarvMessage&)>& build) {
  QuarvMessage envelope;
  build(envelope);
  return envelope.SerializeAsString();
}

// Common head of the expected group-file requests. It leaves mGroupOperMsg open, so each text that
// continues it must end with one more closing brace at the left margin.
constexpr const char* kFileFrame =
    "eDBMessageType: EDBMSGTYPE_GROUPOPER\n"
    "mGroupOperMsg {\n"
    "  eGroupOperType: EGROUPOPERTYPE_FILE\n";

TEST(RequestBuilders, DecodeToTheExpectedMessages) {
  // The group id is above 4294967295, so a cut to 32 bits would show. The decoder prints non-ASCII
  // bytes as octal escapes: 303 251 is the pair C3 A9 given to the builder, one é in UTF-8.
  const std::string add = std::string(kFileFrame) +
                          "  eGroupType: EGROUPTYPE_CONFGROUP\n"
                          "  mGroupFileMsg {\n"
                          "    eMgrOperType: EMGROPERTYPE_ADD\n"
                          "    nGroupID: 9000000001\n"
                          "    mGroupAddFileMsg {\n"
                          "      mFileDescMsg {\n"
                          "        sFileName: \"r\\303\\251sum\\303\\251.pdf\"\n"
                          "        sFileID: \"F1\"\n"
                          "        nFileSize: 4096\n"
                          "        sDownURL: \"http://h/d\"\n"
                          "        nUpLoadUserID: 42\n"
                          "        eEncrypttype: EENCRYPTTYPE_AES\n"
                          "      }\n"
                          "    }\n"
                          "  }\n"
                          "}\n";
  // Shows which source wins: the id argument ARG replaces the document's DOC, and the uploader is
  // the argument 7, not the document's 1. Name and size come from the document. It gives no
  // download URL, so sDownURL is absent rather than empty, while the encryption type is written
  // out as EENCRYPTTYPE_NULL.
  const std::string fromXml = std::string(kFileFrame) +
                              "  eGroupType: EGROUPTYPE_CONFGROUP\n"
                              "  mGroupFileMsg {\n"
                              "    eMgrOperType: EMGROPERTYPE_ADD\n"
                              "    nGroupID: 5\n"
                              "    mGroupAddFileMsg {\n"
                              "      mFileDescMsg {\n"
                              "        sFileName: \"a.txt\"\n"
                              "        sFileID: \"ARG\"\n"
                              "        nFileSize: 10\n"
                              "        nUpLoadUserID: 7\n"
                              "        eEncrypttype: EENCRYPTTYPE_NULL\n"
                              "      }\n"
                              "    }\n"
                              "  }\n"
                              "}\n";
  const std::string del = std::string(kFileFrame) +
                          "  eGroupType: EGROUPTYPE_CROWDGROUP\n"
                          "  mGroupFileMsg {\n"
                          "    eMgrOperType: EMGROPERTYPE_DEL\n"
                          "    nGroupID: 3\n"
                          "    mGroupDelFileMsg {\n"
                          "      sFileID: \"F2\"\n"
                          "    }\n"
                          "  }\n"
                          "}\n";
  const std::string rename = std::string(kFileFrame) +
                             "  eGroupType: EGROUPTYPE_DISCUSSION\n"
                             "  mGroupFileMsg {\n"
                             "    eMgrOperType: EMGROPERTYPE_RENAME\n"
                             "    nGroupID: 4\n"
                             "    mGroupRenameFileMsg {\n"
                             "      sFileID: \"F3\"\n"
                             "      sFileName: \"new\"\n"
                             "    }\n"
                             "  }\n"
                             "}\n";
  // A list request has no parameters beyond the group, yet the empty mGroupGetFileMsg must be set:
  // its braces are printed only for a field that is present.
  const std::string list = std::string(kFileFrame) +
                           "  eGroupType: EGROUPTYPE_CROWDGROUP\n"
                           "  mGroupFileMsg {\n"
                           "    eMgrOperType: EMGROPERTYPE_GET\n"
                           "    nGroupID: 77\n"
                           "    mGroupGetFileMsg {\n"
                           "    }\n"
                           "  }\n"
                           "}\n";

  // The rows hold c_str() pointers into the strings above, so those must stay alive and unchanged
  // until the loop has run. The video rows differ on a zero user id: open with destination user 0
  // on server 9 writes no destination entry, whereas close writes both source and destination with
  // user 0.
  const BuilderCase cases[] = {
      {"add",
       [] {
         return Built([](std::string& out) {
           BuildAddGroupFileRequest(EGROUPTYPE_CONFGROUP, 9000000001LL, 42, "F1", "r\xC3\xA9sum\xC3\xA9.pdf",
                                    4096, "http://h/d", EENCRYPTTYPE_AES, out);
         });
       },
       "MDBMediaMessage", "mediamessage.proto", add.c_str()},
      {"add from a file document",
       [] {
         return Built([](std::string& out) {
           EXPECT_TRUE(BuildAddGroupFileFromXmlRequest(EGROUPTYPE_CONFGROUP, 5, 7, "ARG",
                                                       "<file id='DOC' name='a.txt' size='10' uploader='1'/>",
                                                       out));
         });
       },
       "MDBMediaMessage", "mediamessage.proto", fromXml.c_str()},
      {"delete",
       [] {
         return Built(
             [](std::string& out) { BuildDeleteGroupFileRequest("F2", EGROUPTYPE_CROWDGROUP, 3, out); });
       },
       "MDBMediaMessage", "mediamessage.proto", del.c_str()},
      {"rename",
       [] {
         return Built([](std::string& out) {
           BuildRenameGroupFileRequest("F3", EGROUPTYPE_DISCUSSION, 4, "new", out);
         });
       },
       "MDBMediaMessage", "mediamessage.proto", rename.c_str()},
      {"list",
       [] {
         return Built([](std::string& out) { BuildGetGroupFilesRequest(EGROUPTYPE_CROWDGROUP, 77, out); });
       },
       "MDBMediaMessage", "mediamessage.proto", list.c_str()},
      {"notice from a request",
       [] {
         // Feeds one builder's output to another: the request's mGroupFileMsg reappears in the
         // notice without the frame around it, and the id 12 is also written as text in sMediaID.
         return Built([](std::string& out) {
           std::string request;
           BuildDeleteGroupFileRequest("F2", EGROUPTYPE_CROWDGROUP, 12, request);
           EXPECT_TRUE(BuildGroupFileNoticeFromRequest(request, 12, out));
         });
       },
       "MGroupTransMessage", "mediamessage.proto",
       "sMediaID: \"12\"\n"
       "eGroupTransType: EGROUPTRANSOPERTYPE_FILE\n"
       "mGroupFileMsg {\n"
       "  eMgrOperType: EMGROPERTYPE_DEL\n"
       "  nGroupID: 12\n"
       "  mGroupDelFileMsg {\n"
       "    sFileID: \"F2\"\n"
       "  }\n"
       "}\n"},
      {"open video, no destination",
       [] { return Envelope([](QuarvMessage& e) { BuildOpenVideoEnvelope("m1", 42, 7, 0, 9, 3, e); }); },
       "QuarvMessage", "message.proto",
       "eType: EMESSAGETYPE_DATAOPER\n"
       "mDataOperMsg {\n"
       "  eMediaOperType: EMEDIAOPER_INVITE\n"
       "  eMediaType: EMEDIATYPE_VIDEO\n"
       "  sMediaIDList: \"m1\"\n"
       "  mSrcUserMediaMsg {\n"
       "    nUserID: 42\n"
       "    nServerID: 7\n"
       "  }\n"
       "  nGroupID: 3\n"
       "}\n"
       "eBusinessType: BT_CONF\n"},
      {"close video, zero ids",
       [] { return Envelope([](QuarvMessage& e) { BuildCloseVideoEnvelope("m1", 0, 7, 0, 9, 3, e); }); },
       "QuarvMessage", "message.proto",
       "eType: EMESSAGETYPE_DATAOPER\n"
       "mDataOperMsg {\n"
       "  eMediaOperType: EMEDIAOPER_CLOSE\n"
       "  eMediaType: EMEDIATYPE_VIDEO\n"
       "  sMediaIDList: \"m1\"\n"
       "  mSrcUserMediaMsg {\n"
       "    nUserID: 0\n"
       "    nServerID: 7\n"
       "  }\n"
       "  mDstUserMediaMsgList {\n"
       "    nUserID: 0\n"
       "    nServerID: 9\n"
       "  }\n"
       "  nGroupID: 3\n"
       "}\n"
       "eBusinessType: BT_CONF\n"},
      {"open video appends to a present list",
       [] {
         // The first call has source 0, 0 and destination 5, 6, so it writes one destination entry
         // and no source part. The second has zeros for both: it adds m2 to the media list, and
         // the destination from the first call stays. Group 0 is still written.
         return Envelope([](QuarvMessage& e) {
           BuildOpenVideoEnvelope("m1", 0, 0, 5, 6, 0, e);
           BuildOpenVideoEnvelope("m2", 0, 0, 0, 0, 0, e);
           // The new list element belongs to the envelope, so the pair is filled in place and
           // nothing has to be put back or freed.
           SetExtendPair(*e.mutable_mdataopermsg()->add_mextendlist(), "k", "v");
         });
       },
       "QuarvMessage", "message.proto",
       "eType: EMESSAGETYPE_DATAOPER\n"
       "mDataOperMsg {\n"
       "  eMediaOperType: EMEDIAOPER_INVITE\n"
       "  eMediaType: EMEDIATYPE_VIDEO\n"
       "  sMediaIDList: \"m1\"\n"
       "  sMediaIDList: \"m2\"\n"
       "  mDstUserMediaMsgList {\n"
       "    nUserID: 5\n"
       "    nServerID: 6\n"
       "  }\n"
       "  mExtendList {\n"
       "    sKey: \"k\"\n"
       "    sValue: \"v\"\n"
       "  }\n"
       "  nGroupID: 0\n"
       "}\n"
       "eBusinessType: BT_CONF\n"},
  };
  // A mismatch is reported under the row's name and the loop goes on, so one run shows all failing
  // rows.
  for (const BuilderCase& c : cases) {
    EXPECT_EQ(palvo::test::ProtocDecode(c.type, {c.schema}, c.build()), c.expected) << c.what;
  }
}

// The refused calls share one out, checked once at the end, so a call that clears or partly fills
// it fails the test even though it returns false.
TEST(RequestBuilders, RefusedInputWritesNothing) {
  std::string out = "stale";
  EXPECT_FALSE(BuildAddGroupFileFromXmlRequest(EGROUPTYPE_CONFGROUP, 5, 7, "ARG", "<file id='x'", out));
  EXPECT_FALSE(BuildAddGroupFileFromXmlRequest(EGROUPTYPE_CONFGROUP, 5, 7, "ARG", nullptr, out));

  std::string valid;
  BuildGetGroupFilesRequest(EGROUPTYPE_CROWDGROUP, 1, valid);
  MDBMediaMessage noFilePart;
  noFilePart.set_edbmessagetype(EDBMSGTYPE_GROUPOPER);
  noFilePart.mutable_mgroupopermsg()->set_egroupopertype(EGROUPOPERTYPE_FILE);
  // Three ways to be unusable: bytes that do not parse, a real request cut one byte short so that
  // a nested length runs past the end, and a group-file request frame without its mGroupFileMsg.
  for (const std::string& bytes :
       {std::string("\xFF\xFF\xFF", 3), valid.substr(0, valid.size() - 1), noFilePart.SerializeAsString()}) {
    EXPECT_FALSE(BuildGroupFileNoticeFromRequest(bytes, 1, out));
  }
  // Only the group id is set, with no operation type and no operation's submessage.
  MGroupFileMessage incomplete;
  incomplete.set_ngroupid(1);
  EXPECT_FALSE(BuildGroupFileNotice(1, incomplete, out));
  EXPECT_EQ(out, "stale");
}

}  // namespace
