// The conference's file strategy on a recording core: an upload through the
// file-transfer module to its record with the database, the uploads that
// end otherwise, deleting, renaming and listing, the database's answers and
// the channel's notices, and what is not its own (other group types, the
// crowds' transfers).
#include "FileConfStrategy.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "P2PNetController.h"
#include "StrategyCore.h"
#include "hubrix/MessageIds.h"

namespace {

using moterra::test::Calls;
using moterra::test::kConf;
using moterra::test::Start;
using moterra::test::View;
namespace msg = hubrix::msg;

// The file-transfer module as far as the strategy uses it: it takes the
// connect record of 145 and reads 147's encryption type and cookie.
class FileCore : public moterra::test::StrategyCore {
 public:
  // The base class records the call first, then the parameter text is parsed again for what the
  // record of plain items cannot give: the objects behind the addresses.
  int Invoke(int msgId, const char* params) override {
    const int result = StrategyCore::Invoke(msgId, params);
    palvo::ParamXmlResult list = palvo::ParseParamXml(params, false);
    const auto& items = list.args.items();
    // The size check comes before any index, so a call with fewer items is recorded but not read.
    if (msgId == msg::kCreateFileChannel && items.size() >= 2) {
      auto* info = static_cast<CONNECTIONINFO*>(items[1].address);
      fileChannel = info->sRelayIP + ":" + std::to_string(info->nRelayport);
      delete info;
    }
    if (msgId == msg::kSendFile && items.size() >= 7) {
      // The type is passed by address and copied at once, so nothing here depends on how long the
      // caller's variable lives.
      encryptType = *static_cast<std::int32_t*>(items[5].address);
      // Kept as an opaque pointer and never dereferenced here; Finish() hands it back to the
      // strategy.
      cookie = items[6].address;
    }
    return result;
  }
  std::string fileChannel;
  std::int32_t encryptType = 0;
  // Holds the cookie of the latest 147 only. With several uploads under way, Finish() passes that
  // one whichever id it names.
  void* cookie = nullptr;
};

// The group-file part of the database record of a 189 or a 190, after its
// heads are checked.
std::string FilePart(const std::string& bytes) {
  // EXPECT and not ASSERT: a fatal assertion returns without a value, which a function returning a
  // string cannot do. After a failed check the text is still returned and compared.
  MDBMediaMessage record;
  EXPECT_TRUE(palvo::proto::Parse(bytes, record));
  EXPECT_EQ(record.edbmessagetype(), EDBMSGTYPE_GROUPOPER);
  EXPECT_EQ(record.mgroupopermsg().egroupopertype(), EGROUPOPERTYPE_FILE);
  EXPECT_EQ(record.mgroupopermsg().egrouptype(), EGROUPTYPE_CONFGROUP);
  return record.mgroupopermsg().mgroupfilemsg().ShortDebugString();
}

// The group-file part of a channel message of 118, for that conference.
std::string ChannelPart(const std::vector<std::string>& items) {
  // The first item is the conference id as decimal text, the second the serialised message. The id
  // is checked again inside the message, as the two are filled separately.
  EXPECT_EQ(items.at(0), std::to_string(kConf));
  MConfTransMessage message;
  EXPECT_TRUE(palvo::proto::Parse(items.at(1), message));
  EXPECT_EQ(message.econftype(), CONFMSGTYPE_GROUP);
  EXPECT_EQ(message.ngroupid(), kConf);
  EXPECT_EQ(message.mgroupopermsg().egroupopertype(), EGROUPOPERTYPE_FILE);
  return message.mgroupopermsg().mgroupfilemsg().ShortDebugString();
}

// Serves both as input, in answers and notices, and as the expected channel text. Its name
// contains &, < and > to exercise the escaping in kAddedXml.
MGroupFileMessage AddedFile() {
  MGroupFileMessage file;
  file.set_emgropertype(EMGROPERTYPE_ADD);
  file.set_ngroupid(kConf);
  MFileDescMessage* desc = file.mutable_mgroupaddfilemsg()->mutable_mfiledescmsg();
  desc->set_sfileid("f-1");
  desc->set_sfilename("plan & <notes>.txt");
  desc->set_nfilesize(12);
  desc->set_sdownurl("http://127.0.0.1:1/f-1.txt");
  desc->set_nuploaduserid(9);
  desc->set_nuploadtime(1700000000);
  desc->set_eencrypttype(EENCRYPTTYPE_NULL);
  return file;
}

// The GUI's text for AddedFile(), attributes in alphabetical order; a value changed there must
// change here. EENCRYPTTYPE_NULL appears as encrypttype='1'.
const char kAddedXml[] =
    "<file encrypttype='1' id='f-1' name='plan &amp; &lt;notes&gt;.txt' size='12' time='1700000000' "
    "uploader='9' url='http://127.0.0.1:1/f-1.txt'/>";

// The group type can be overridden to build an answer that belongs to another module.
std::string Answer(const MGroupFileMessage& file, EGROUPTYPE type = EGROUPTYPE_CONFGROUP) {
  MDBMediaMessage answer;
  answer.set_edbmessagetype(EDBMSGTYPE_GROUPOPER);
  answer.mutable_mgroupopermsg()->set_egroupopertype(EGROUPOPERTYPE_FILE);
  answer.mutable_mgroupopermsg()->set_egrouptype(type);
  *answer.mutable_mgroupopermsg()->mutable_mgroupfilemsg() = file;
  // The partial form serialises without checking for required fields, so a sparsely filled record
  // can still be sent.
  return answer.SerializePartialAsString();
}

class FileConfStrategyTest : public ::testing::Test {
 protected:
  void SetUp() override { Start(m_strategy, m_core, {EMEDIATYPE_FILE}); }
  void TearDown() override { m_strategy.Uninitialize(); }

  // The whole path travels in the name attribute and is not escaped here, so test paths must not
  // contain &, < or a single quote. The leading 4 is the group type this strategy accepts.
  void Upload(const std::string& id, const std::string& path, const char* encrypt = "1") {
    const std::string xml = "<file id='" + id + "' name='" + path + "' encrypttype='" + encrypt + "'/>";
    m_strategy.GroupUploadFile(4, kConf, xml.c_str());
  }
  // File type 5 is the one the strategy itself sends with 147, so it marks the completion as its
  // own; a test passes 4 for a crowd's. The URL is built from the id, and the size 12 reappears in
  // the database record.
  void Finish(const std::string& id, const char* path, int fileType = 5) {
    m_strategy.UploadFinished(id.c_str(), path, 12, 1, ("http://127.0.0.1:1/" + id).c_str(), fileType,
                              m_core.cookie);
  }

  // Declared before the strategy and so destroyed after it: the strategy never outlives the core
  // it was started with.
  FileCore m_core;
  CFileConfStrategy m_strategy;
};

TEST_F(FileConfStrategyTest, AnUploadIsRecordedWithItsNameAloneAndItsChannelClosed) {
  struct Case {
    const char* path;
    const char* recorded;
  };
  // Both separators must be cut, whatever the platform the test runs on, and a name without a
  // directory must pass unchanged.
  const Case cases[] = {
      {"/home/bo/docs/plan.txt", "plan.txt"},
      {"C:\\Users\\bo\\plan.txt", "plan.txt"},
      {"plan.txt", "plan.txt"},
  };
  for (const Case& c : cases) {
    // Drops the previous round's calls so that the counts below are per case. The id f-1 can be
    // used again because Finish() has ended the upload before it.
    m_core.Forget();
    Upload("f-1", c.path, "2");
    EXPECT_EQ(m_core.fileChannel, "127.0.0.1:6103");
    // The text "2" in the upload XML becomes EENCRYPTTYPE_AES here, and the same type must turn up
    // in the database record after completion.
    EXPECT_EQ(m_core.encryptType, EENCRYPTTYPE_AES);
    const auto sent = m_core.CallsOf({msg::kSendFile});
    ASSERT_EQ(sent.size(), 1u);
    // Only the first five items are compared as text. The next two are addresses, which differ
    // from run to run, and FileCore reads those. The path goes out in full here; it is shortened
    // only for the record.
    EXPECT_EQ(std::vector<std::string>(sent[0].items.begin(), sent[0].items.begin() + 5),
              (std::vector<std::string>{"f-1", "f-1", c.path, "5", "0"}));
    // The upload is counted from the request until its end, not just while the request is handled.
    EXPECT_EQ(m_strategy.UploadCount(), 1u);

    Finish("f-1", c.path);
    EXPECT_EQ(m_strategy.UploadCount(), 0u);
    const auto record = m_core.CallsOf({msg::kSendDBMediaMsg});
    ASSERT_EQ(record.size(), 1u);
    EXPECT_TRUE(record[0].posted);
    // Size and URL come from the completion, the name from the path and the encryption type from
    // the request. nUpLoadTime is absent, so the record leaves the time unset.
    EXPECT_EQ(
        FilePart(record[0].items.at(0)),
        "eMgrOperType: EMGROPERTYPE_ADD nGroupID: 3000000042 mGroupAddFileMsg { mFileDescMsg { sFileName: "
        "\"" +
            std::string(c.recorded) +
            "\" sFileID: \"f-1\" nFileSize: 12 sDownURL: \"http://127.0.0.1:1/f-1\" nUpLoadUserID: 9 "
            "eEncrypttype: "
            "EENCRYPTTYPE_AES } }")
        << c.path;
    EXPECT_EQ(Calls(m_core, {msg::kCloseFileChannel}), (std::vector<std::string>{"P146 f-1"}));
  }
}

TEST_F(FileConfStrategyTest, UploadsThatEndOtherwiseFreeTheirRecordAndChannel) {
  // A failure and a cancellation each end one upload.
  Upload("f-1", "/tmp/a.txt");
  Upload("f-2", "/tmp/b.txt");
  Upload("f-2", "/tmp/b.txt");  // already in flight: nothing more
  // Three requests, two sends: the repeated f-2 started no second transfer.
  EXPECT_EQ(m_core.CallsOf({msg::kSendFile}).size(), 2u);
  m_core.Forget();
  m_strategy.UploadFailed("f-1", 3, 1);
  m_strategy.UploadCancelled("f-2");
  m_strategy.UploadCancelled("f-9");  // not an upload of the strategy's
  EXPECT_EQ(m_strategy.UploadCount(), 0u);
  // One close per upload that really ended, in order; the unknown f-9 closes nothing.
  EXPECT_EQ(Calls(m_core, {msg::kCloseFileChannel}), (std::vector<std::string>{"P146 f-1", "P146 f-2"}));
  // Their late completions are not recorded.
  Finish("f-1", "/tmp/a.txt");
  // The id f-1 was forgotten when it failed, so a completion that comes afterwards finds no upload
  // to record.
  EXPECT_TRUE(m_core.CallsOf({msg::kSendDBMediaMsg}).empty());

  // A crowd's completion is the group module's: the upload stays.
  Upload("f-3", "/tmp/c.txt");
  // Forgetting the start of f-3 lets the last check demand no calls at all: neither a database
  // record nor a closed channel.
  m_core.Forget();
  // The id matches an upload in flight, so only the file type 4 can make the strategy pass it
  // over.
  Finish("f-3", "/tmp/c.txt", 4);
  EXPECT_EQ(m_strategy.UploadCount(), 1u);
  EXPECT_TRUE(m_core.Calls().empty());
}

TEST(FileConfStrategy, WithoutAFileServerAnUploadIsRefused) {
  moterra::test::StrategyCore core;
  CFileConfStrategy strategy;
  // Started by hand with a chat server alone, because the fixture's SetUp() gives every test a
  // file server.
  Start(strategy, core, {EMEDIATYPE_CHAT});
  strategy.GroupUploadFile(4, kConf, "<file id='f-1' name='/tmp/a.txt'/>");
  // The filter also asks for the channel and the send, so a single entry proves that the refusal
  // came before either; the GUI is told through 21108.
  EXPECT_EQ(Calls(core, {msg::kCreateFileChannel, msg::kSendFile, msg::kOnFileTransFailure}),
            (std::vector<std::string>{"P21108 f-1 301 1"}));
  EXPECT_EQ(strategy.UploadCount(), 0u);
  // No TearDown() runs for a plain TEST, so the strategy is shut down here while the core still
  // exists.
  strategy.Uninitialize();
}

// Neither operation waits for the database's answer: no answer is fed in, yet the GUI notices are
// there.
TEST_F(FileConfStrategyTest, DeletingAndRenamingTellTheDatabaseTheMembersAndAtOnceTheGui) {
  m_strategy.DelGroupFile(4, kConf, "f-1");
  m_strategy.RenameFile(4, kConf, "f-2", "minutes.txt");
  const auto calls = m_core.CallsOf(
      {msg::kSendDBMediaMsg, msg::kSendGroupMediaMsg, msg::kOnGroupFileDeleted, msg::kOnGroupFileRenamed});
  // Two operations with three calls each, in the order database, members, GUI. The fatal check
  // guards the indexes up to 5 below.
  ASSERT_EQ(calls.size(), 6u);
  // One text serves two checks, as the database and the channel carry the same group-file part.
  const std::string del =
      "eMgrOperType: EMGROPERTYPE_DEL nGroupID: 3000000042 mGroupDelFileMsg { sFileID: \"f-1\" }";
  const std::string ren =
      "eMgrOperType: EMGROPERTYPE_RENAME nGroupID: 3000000042 mGroupRenameFileMsg { sFileID: \"f-2\" "
      "sFileName: \"minutes.txt\" }";
  EXPECT_EQ(FilePart(calls[0].items.at(0)), del);
  EXPECT_EQ(ChannelPart(calls[1].items), del);
  EXPECT_EQ(calls[2].items, (std::vector<std::string>{"4", "3000000042", "f-1"}));
  EXPECT_EQ(FilePart(calls[3].items.at(0)), ren);
  EXPECT_EQ(ChannelPart(calls[4].items), ren);
  EXPECT_EQ(calls[5].items, (std::vector<std::string>{"4", "3000000042", "f-2", "minutes.txt"}));
  // The items alone do not say which notice they belong to, so the message ids are checked as
  // well.
  EXPECT_EQ(calls[2].msgId, msg::kOnGroupFileDeleted);
  EXPECT_EQ(calls[5].msgId, msg::kOnGroupFileRenamed);
}

TEST_F(FileConfStrategyTest, ListsAndAdditionsFromTheFileBoxGoToTheDatabase) {
  m_strategy.GetGroupFileInfo(4, kConf);
  // The new id g-7 replaces box-1, and the recorded uploader is 9, not the 3 of the XML: whoever
  // adds the file to the conference counts as its uploader there. Without an encrypttype attribute
  // the record says EENCRYPTTYPE_NULL.
  m_strategy.GroupUploadFileFromServer(4, kConf, "g-7",
                                       "<file id='box-1' name='a.txt' size='5' url='u' uploader='3'/>");
  const auto calls = m_core.CallsOf({msg::kSendDBMediaMsg});
  ASSERT_EQ(calls.size(), 2u);
  // The empty braces matter: the request part is present though it has no fields set.
  EXPECT_EQ(FilePart(calls[0].items.at(0)),
            "eMgrOperType: EMGROPERTYPE_GET nGroupID: 3000000042 mGroupGetFileMsg { }");
  EXPECT_EQ(
      FilePart(calls[1].items.at(0)),
      "eMgrOperType: EMGROPERTYPE_ADD nGroupID: 3000000042 mGroupAddFileMsg { mFileDescMsg { sFileName: "
      "\"a.txt\" sFileID: \"g-7\" nFileSize: 5 sDownURL: \"u\" nUpLoadUserID: 9 eEncrypttype: "
      "EENCRYPTTYPE_NULL } }");
}

TEST_F(FileConfStrategyTest, DatabaseAnswers) {
  // An addition goes to the members and the GUI.
  m_strategy.OnRecvDBMediaMsg(View(Answer(AddedFile())));
  auto calls = m_core.CallsOf({msg::kSendGroupMediaMsg, msg::kOnGroupFileAdded});
  ASSERT_EQ(calls.size(), 2u);
  // The members get the database's record unchanged, including the upload time that the strategy's
  // own request lacks.
  EXPECT_EQ(ChannelPart(calls[0].items), AddedFile().ShortDebugString());
  EXPECT_EQ(calls[1].items, (std::vector<std::string>{"4", "3000000042", kAddedXml}));

  // Lists, also an empty one.
  MGroupFileMessage list;
  list.set_emgropertype(EMGROPERTYPE_GET);
  list.set_ngroupid(kConf);
  // The call is made for its side effect: it marks the list as present while leaving it empty.
  list.mutable_mgroupgetfilemsg();
  m_core.Forget();
  m_strategy.OnRecvDBMediaMsg(View(Answer(list)));
  *list.mutable_mgroupgetfilemsg()->add_mfiledescmsglist() = AddedFile().mgroupaddfilemsg().mfiledescmsg();
  m_strategy.OnRecvDBMediaMsg(View(Answer(list)));
  // Both answers are compared at once: no files gives the bare element and still a notice, one
  // file gives it wrapped in the list.
  EXPECT_EQ(
      Calls(m_core, {msg::kOnGroupFilesEnumResult}),
      (std::vector<std::string>{"P21020 4 3000000042 <filelist/>",
                                "P21020 4 3000000042 <filelist>" + std::string(kAddedXml) + "</filelist>"}));

  // The answers to deletions and renamings, other group types and bytes
  // that are no record give nothing.
  MGroupFileMessage del;
  del.set_emgropertype(EMGROPERTYPE_DEL);
  del.set_ngroupid(kConf);
  del.mutable_mgroupdelfilemsg()->set_sfileid("f-1");
  m_core.Forget();
  // The GUI was already told when the deletion was requested, so a notice here would be its
  // second.
  m_strategy.OnRecvDBMediaMsg(View(Answer(del)));
  // The same addition that was passed on above, now under the crowd type, so the group type alone
  // decides.
  m_strategy.OnRecvDBMediaMsg(View(Answer(AddedFile(), EGROUPTYPE_CROWDGROUP)));
  // Every byte has its continuation bit set, so the first field tag never ends and parsing fails.
  m_strategy.OnRecvDBMediaMsg(View("\xff\xff\xff"));
  EXPECT_TRUE(m_core.Calls().empty());
}

TEST_F(FileConfStrategyTest, ChannelNoticesReachTheGui) {
  MConfTransMessage notice;
  notice.set_econftype(CONFMSGTYPE_GROUP);
  notice.set_ngroupid(kConf);
  notice.mutable_mgroupopermsg()->set_egroupopertype(EGROUPOPERTYPE_FILE);
  // A reference into the notice: each change to file below changes what the next call delivers.
  MGroupFileMessage& file = *notice.mutable_mgroupopermsg()->mutable_mgroupfilemsg();
  file = AddedFile();
  m_strategy.OnRecvConfMediaMsg(notice);
  // Clearing removes the added file's part before the record is used for a deletion; the
  // conference id goes with it and must be set again.
  file.Clear();
  file.set_emgropertype(EMGROPERTYPE_DEL);
  file.set_ngroupid(kConf);
  file.mutable_mgroupdelfilemsg()->set_sfileid("f-1");
  m_strategy.OnRecvConfMediaMsg(notice);
  // Not cleared this time, so the conference id set for the deletion still holds; the new
  // operation type selects the renaming.
  file.set_emgropertype(EMGROPERTYPE_RENAME);
  file.mutable_mgrouprenamefilemsg()->set_sfileid("f-2");
  file.mutable_mgrouprenamefilemsg()->set_sfilename("b.txt");
  m_strategy.OnRecvConfMediaMsg(notice);
  file.set_emgropertype(EMGROPERTYPE_GET);  // a list on the channel is nobody's
  m_strategy.OnRecvConfMediaMsg(notice);
  EXPECT_EQ(Calls(m_core, {msg::kOnGroupFileAdded, msg::kOnGroupFileDeleted, msg::kOnGroupFileRenamed,
                           msg::kOnGroupFilesEnumResult}),
            (std::vector<std::string>{"P21018 4 3000000042 " + std::string(kAddedXml),
                                      "P21019 4 3000000042 f-1", "P21021 4 3000000042 f-2 b.txt"}));
  // Counts every call, not just the GUI's. A notice from the channel is not sent on to the channel
  // or the database, unlike an addition answered by the database, which does go out to the
  // members.
  EXPECT_EQ(m_core.Calls().size(), 3u);
}

TEST_F(FileConfStrategyTest, OtherGroupTypesAreNotItsOwn) {
  // The types on both sides of 4, the conference's own.
  for (const int type : {0, 1, 2, 3, 5}) {
    Upload("f-1", "/tmp/a.txt");  // group type 4: the one upload that is
    // Removes the calls of the upload just started, which would otherwise spoil the check for
    // none.
    m_core.Forget();
    // A new id, so that the refusal cannot come from f-1 being in flight already.
    m_strategy.GroupUploadFile(type, kConf, "<file id='f-5' name='/tmp/a.txt'/>");
    m_strategy.DelGroupFile(type, kConf, "f-1");
    m_strategy.RenameFile(type, kConf, "f-1", "b");
    m_strategy.GetGroupFileInfo(type, kConf);
    m_strategy.GroupUploadFileFromServer(type, kConf, "g-1", "<file id='x' name='y'/>");
    EXPECT_TRUE(m_core.Calls().empty()) << type;
    // Ends f-1, or the next round's Upload() would be ignored as a repeat.
    m_strategy.UploadFailed("f-1", 3, 1);
  }
}

}  // namespace
