// The file transfer strategy on the real in-process bus: offers, answers,
// opens, cancellations and offline-file notices, with what peers send checked
// (file names, download addresses, who may open, refuse or cancel).
#include "FileIMStrategy.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "MediaTestBus.h"
#include "ProtoUtil.h"
#include "hubrix/MessageIds.h"
#include "xml/Element.h"

namespace {

namespace fs = std::filesystem;
namespace file = parlix::file;
using namespace mediatest;

// The strategy is logged in as kOwn, and kPeer is the partner of its transfers. kOther sends
// otherwise fitting messages, so that a test fails if the strategy matches the file id without
// checking the user.
constexpr std::int64_t kOwn = 5;
constexpr std::int64_t kPeer = 7;
constexpr std::int64_t kOther = 8;

// Each entry names a bus message and gives one type letter per parameter. The letter's position is
// the index the tests read with: "sii" is read as Str(0), Int(1), Int(2). Commands the tests post
// themselves, such as kFileTransInviteImFile, are not listed and do not appear among the expected
// ids.
constexpr char kTapIds[] =
    "CreateFileChannel=sp;CloseFileChannel=s;SendFile=sssilpp;AcceptFile=sss;FileTransCloseSendFile=s;"
    "FileTransCloseRecvFile=s;OnFileTransImFileInvite=lsslsi;OnFileTransImFileRefused=s;OnFileTransCanceled="
    "s;OnFileTransFailure=sii;SubscribeContacterStatus=lip;SendIMMediaData=b;"
    "SendDBMediaMsg=b";

// Runs one logged-in strategy against the test bus and a temporary folder. The helpers stand in
// for its surroundings: Offer and Accept for the GUI, Notice for an incoming offline-file message,
// EndTransfer for the end of a transfer, while peers' envelopes go through m_bus.Deliver. The Take
// calls hand over what was gathered since the previous one, so tests also call them just to drop
// earlier traffic.
class FileStrategy : public ::testing::Test {
 protected:
  FileStrategy() : m_bus(kTapIds) {}
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "palvo-file-XXXXXX").string();
    // mkdtemp writes the unique name over the X characters in place, which is why the pattern is a
    // modifiable string. A fatal failure here keeps the test body from running.
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    m_dir = pattern;
    fs::create_directories(m_dir / "docs");
    m_file.RegisterMessages(&m_bus.Bus());
    mediatest::MediaTestBus::LogIn(m_file, kOwn);
  }
  void TearDown() override {
    // Members are destroyed in reverse order, so m_file goes before m_bus; its handlers have to
    // leave the bus while both still exist.
    m_file.UnregisterMessages();
    fs::remove_all(m_dir);
  }

  std::string MakeFile(const std::string& name, const std::string& content) {
    const fs::path path = m_dir / "docs" / name;
    // The temporary stream is closed at the end of this statement, so the content is on disk
    // before the path is returned. Binary mode keeps the file size equal to the content length,
    // which the offer test relies on.
    std::ofstream(path, std::ios::binary) << content;
    return path.string();
  }
  void Offer(std::int64_t peer, const std::string& fileId, const std::string& path, int fileType) {
    judo::Element element("file");
    element.PutAttrib("id", fileId);
    // The name attribute carries the full local path; the peer is sent only its last component.
    element.PutAttrib("name", path);
    ParamXml list;
    list.AddLongLong(peer).AddString(element.ToString()).AddInt(fileType);
    m_bus.Post(hubrix::msg::kFileTransInviteImFile, list);
  }
  void Accept(const std::string& fileId, const std::string& savePath) {
    ParamXml list;
    list.AddString(fileId).AddString(savePath);
    m_bus.Post(hubrix::msg::kFileTransAcceptImFile, list);
  }
  void Notice(const MOffLineFileMessage& notice) {
    const std::string bytes = notice.SerializeAsString();
    ParamXml list;
    // Serialized messages may contain zero bytes, so the length is passed along with the data.
    list.AddBytes(bytes.data(), static_cast<int>(bytes.size()));
    m_bus.Post(hubrix::msg::kNotifyOfflineFile, list);
  }
  void EndTransfer(const std::string& fileId, const std::string& path, int direction, const std::string& url,
                   int fileType) {
    ParamXml list;
    list.AddString(fileId)
        .AddString(path)
        .AddLongLong(3)
        .AddInt(direction)
        .AddString(url)
        .AddInt(fileType)
        .AddString("");
    // Invoke calls the handler directly where the other helpers post; Drain then lets whatever the
    // handler queued in turn run before the test looks at the results.
    m_bus.Bus().Invoke(hubrix::msg::kEndTransFile, list.ToString());
    m_bus.Drain();
  }

  fs::path m_dir;
  mediatest::MediaTestBus m_bus;
  CFileIMStrategy m_file;
};

TEST_F(FileStrategy, OfferCarriesTheBasenameAndSizeOfTheLocalFile) {
  // The server id is given as text here and comes back as the number 3 in the offer's destination
  // record.
  m_bus.SetOnline(kPeer, "3");
  const std::string path = MakeFile("report.pdf", "abc");
  Offer(kPeer, "f1", path, file::kOnlineFile);
  const auto sent = m_bus.TakeSent();
  ASSERT_EQ(sent.size(), 1u);
  const MDataOperMessage& oper = sent[0].mdataopermsg();
  EXPECT_EQ(oper.emediaopertype(), EMEDIAOPER_INVITE);
  EXPECT_EQ(oper.emediatype(), EMEDIATYPE_FILE);
  EXPECT_EQ(MediaIds(sent[0]), Texts{"f1"});
  ASSERT_EQ(oper.mfilemsglist_size(), 1);
  EXPECT_EQ(oper.mfilemsglist(0).sfilename(), "report.pdf");
  EXPECT_EQ(oper.mfilemsglist(0).sfileid(), "f1");
  EXPECT_EQ(oper.mfilemsglist(0).nfilesize(), 3);
  EXPECT_EQ(oper.efiletype(), EFILETYPE(file::kOnlineFile));
  EXPECT_EQ(oper.mdstusermediamsglist(0).nserverid(), 3);
  EXPECT_EQ(oper.msrcusermediamsg().mrouteripaddrmsg().sip(), mediatest::kRouterIP);
  EXPECT_EQ(oper.mextendlist_size(), 0);
  // The addressee is already online, so there is nothing to wait for and no status subscription is
  // made.
  EXPECT_EQ(m_bus.TakeIds(), Ids{});
}

TEST_F(FileStrategy, EmptyFilesAreOfferedUnreadableOnesFail) {
  m_bus.SetOnline(kPeer);
  Offer(kPeer, "empty", MakeFile("empty.txt", ""), file::kOnlineFile);
  auto sent = m_bus.TakeSent();
  ASSERT_EQ(sent.size(), 1u);
  // Size 0 is a valid offer; an empty file must not be mistaken for one that can't be read.
  EXPECT_EQ(sent[0].mdataopermsg().mfilemsglist(0).nfilesize(), 0);

  // The second path exists but is a directory, so a check for mere existence would not be enough.
  // Both fail before anything is sent, and the peer never hears of the file.
  for (const std::string& path : {(m_dir / "missing.txt").string(), (m_dir / "docs").string()}) {
    Offer(kPeer, "bad", path, file::kOnlineFile);
    EXPECT_TRUE(m_bus.TakeSent().empty()) << path;
    const auto lines = m_bus.TakeLines();
    ASSERT_EQ(IdsOf(lines), Ids{hubrix::msg::kOnFileTransFailure}) << path;
    EXPECT_EQ(lines[0].Str(0), "bad");
    EXPECT_EQ(lines[0].Int(1), file::kUnreadableFile);
    EXPECT_EQ(lines[0].Int(2), 1);
  }
}

TEST_F(FileStrategy, OnlineFileWaitsForItsAddresseeAnOfflineFileDoesNot) {
  const std::string path = MakeFile("a.txt", "abc");
  // kPeer has not been reported online yet, so the two online offers are held back while the
  // offline one leaves at once.
  Offer(kPeer, "online", path, file::kOnlineFile);
  Offer(kPeer, "online2", path, file::kOnlineFile);
  Offer(kPeer, "offline", path, file::kOfflineFile);
  auto sent = m_bus.TakeSent();
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(MediaIds(sent[0]), Texts{"offline"});
  EXPECT_EQ(m_bus.TakeIds(),
            Ids{hubrix::msg::kSubscribeContacterStatus});  // one subscription for two waiting offers

  // One status change releases both held offers, addressed to server 9, which was not known when
  // they were made.
  m_bus.SetOnline(kPeer, "9");
  sent = m_bus.TakeSent();
  ASSERT_EQ(sent.size(), 2u);
  for (const QuarvMessage& envelope : sent)
    EXPECT_EQ(envelope.mdataopermsg().mdstusermediamsglist(0).nserverid(), 9);
  const auto lines = m_bus.TakeLines();
  ASSERT_EQ(IdsOf(lines), Ids{hubrix::msg::kSubscribeContacterStatus});
  // Parameter 1 is the subscribe flag. With no offer left waiting, 0 ends the subscription.
  EXPECT_EQ(lines[0].Int(1), 0);
}

TEST_F(FileStrategy, ReceivedOfferNamesAreMadeSafeOrTheOfferRefused) {
  struct Case {
    const char* sent;
    const char* shown;  // null: refused
  };
  // Both slash and backslash separate folders, and only the last part is kept. The leading dot of
  // ".bashrc" becomes an underscore, so the name can't denote a hidden file. ".." leaves no usable
  // name and a control character is not repaired, so those offers are refused.
  const Case cases[] = {
      {"holiday.jpg", "holiday.jpg"},     {"../../.bashrc", "_bashrc"},
      {"C:\\Users\\ann\\a.txt", "a.txt"}, {"..", nullptr},
      {"bad\x01name", nullptr},
  };
  int n = 0;
  for (const Case& c : cases) {
    // Each offer needs its own file id, because one that arrives under an id already in use is
    // ignored.
    const std::string fileId = "in" + std::to_string(++n);
    m_bus.Deliver(FileOper(EMEDIAOPER_INVITE, kPeer, kOwn, fileId, fileId, c.sent));
    const auto lines = m_bus.TakeLines();
    const auto sent = m_bus.TakeSent();
    if (c.shown != nullptr) {
      ASSERT_EQ(IdsOf(lines), Ids{hubrix::msg::kOnFileTransImFileInvite}) << c.sent;
      EXPECT_EQ(lines[0].Int(0), kPeer);
      EXPECT_EQ(lines[0].Str(1), fileId);
      EXPECT_EQ(lines[0].Str(2), c.shown);
      EXPECT_EQ(lines[0].Int(3), 3);
      // An online offer has no download address; only offline-file notices bring one.
      EXPECT_EQ(lines[0].Str(4), "");
      EXPECT_EQ(lines[0].Int(5), file::kLineOnline);
      EXPECT_TRUE(sent.empty());
    } else {
      EXPECT_EQ(IdsOf(lines), Ids{}) << c.sent;
      // The GUI hears nothing, but the peer still gets an answer with a false result.
      ASSERT_EQ(sent.size(), 1u) << c.sent;
      EXPECT_FALSE(sent[0].mdataopermsg().binviteresult());
    }
  }
}

// Consent: nothing is received into the local folder before the GUI accepts.
TEST_F(FileStrategy, AcceptedOfferSavesWhereTheGuiSaid) {
  m_bus.Deliver(FileOper(EMEDIAOPER_INVITE, kPeer, kOwn, "f1", "f1"));
  m_bus.TakeLines();
  // The open comes before consent, so no channel is created. It does not spoil the offer either:
  // the same message takes effect below, once the GUI has accepted.
  m_bus.Deliver(FileOper(EMEDIAOPER_OPEN, kPeer, kOwn, "m77", "f1"));
  EXPECT_EQ(m_bus.TakeIds(), Ids{});

  Accept("f1", "/save/a.txt");
  auto lines = m_bus.TakeLines();
  ASSERT_EQ(IdsOf(lines), Ids{hubrix::msg::kAcceptFile});
  EXPECT_EQ(lines[0].Str(0), "f1");
  EXPECT_EQ(lines[0].Str(1), "f1");
  // The path is the one chosen in the GUI, not one derived from the name the peer sent.
  EXPECT_EQ(lines[0].Str(2), "/save/a.txt");
  const auto sent = m_bus.TakeSent();
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_TRUE(sent[0].mdataopermsg().binviteresult());
  // The answer keeps the parties of the offer, so this client is the destination and its own
  // address goes into that record.
  EXPECT_EQ(sent[0].mdataopermsg().mdstusermediamsglist(0).mlocalipaddrmsg().sip(), mediatest::kLocalIP);

  // An open of the sender's transfer by somebody else is not ours.
  m_bus.Deliver(FileOper(EMEDIAOPER_OPEN, kOther, kOwn, "m77", "f1"));
  EXPECT_EQ(m_bus.TakeIds(), Ids{});
  m_bus.Deliver(FileOper(EMEDIAOPER_OPEN, kPeer, kOwn, "m77", "f1"));
  lines = m_bus.TakeLines();
  ASSERT_EQ(IdsOf(lines), Ids{hubrix::msg::kCreateFileChannel});
  // The open brings the transfer's media id, "m77", and the channel is named after it and not
  // after file id "f1". The receiving side creates the channel without a kSendFile.
  EXPECT_EQ(lines[0].Str(0), "m77");
}

TEST_F(FileStrategy, SenderUploadsOnTheOpenOfItsAddresseeOnly) {
  m_bus.SetOnline(kPeer);
  const std::string path = MakeFile("a.txt", "abc");
  Offer(kPeer, "f1", path, file::kOnlineFile);
  m_bus.TakeSent();
  // An open lists the parties as the offer did, with the offering user first. Here the destination
  // is kOther, while "f1" was offered to kPeer, so no upload starts.
  m_bus.Deliver(FileOper(EMEDIAOPER_OPEN, kOwn, kOther, "m1", "f1"));
  EXPECT_EQ(m_bus.TakeIds(), Ids{});
  m_bus.Deliver(FileOper(EMEDIAOPER_OPEN, kOwn, kPeer, "m1", "f1"));
  const auto lines = m_bus.TakeLines();
  // The channel has to exist before the upload that names it, so the order of the two messages is
  // part of the check.
  ASSERT_EQ(IdsOf(lines), (Ids{hubrix::msg::kCreateFileChannel, hubrix::msg::kSendFile}));
  EXPECT_EQ(lines[1].Str(0), "m1");
  EXPECT_EQ(lines[1].Str(1), "f1");
  // The full local path is remembered from the offer; the open needs to carry only the ids.
  EXPECT_EQ(lines[1].Str(2), path);
  EXPECT_EQ(lines[1].Int(3), 1);
  EXPECT_EQ(lines[1].Int(4), kPeer);
}

TEST_F(FileStrategy, OfferUnderTheIdOfAnotherTransferIsIgnored) {
  m_bus.SetOnline(kPeer);
  const std::string path = MakeFile("mine.txt", "abc");
  Offer(kPeer, "f1", path, file::kOnlineFile);
  m_bus.TakeSent();
  // File ids chosen by peers and by this client share one set of transfers, so a foreign offer can
  // collide with an upload of our own.
  m_bus.Deliver(FileOper(EMEDIAOPER_INVITE, kOther, kOwn, "f1", "f1"));
  EXPECT_EQ(m_bus.TakeIds(), Ids{});
  // Had it been kept, this would save over the file being sent.
  Accept("f1", "/save/theirs.txt");
  EXPECT_EQ(m_bus.TakeIds(), Ids{});
  EXPECT_TRUE(m_bus.TakeSent().empty());
  // The original upload must still work after the collision, with its own path and addressee.
  m_bus.Deliver(FileOper(EMEDIAOPER_OPEN, kOwn, kPeer, "m1", "f1"));
  const auto lines = m_bus.TakeLines();
  ASSERT_EQ(IdsOf(lines), (Ids{hubrix::msg::kCreateFileChannel, hubrix::msg::kSendFile}));
  EXPECT_EQ(lines[1].Str(2), path);

  // Nor may an offline-file notice of another user take over a received offer.
  m_bus.Deliver(FileOper(EMEDIAOPER_INVITE, kPeer, kOwn, "f2", "f2"));
  ASSERT_EQ(m_bus.TakeIds(), Ids{hubrix::msg::kOnFileTransImFileInvite});
  MOffLineFileMessage notice;
  // The download address below is on a host that is accepted elsewhere in these tests, so what is
  // wrong with this notice is its source: "f2" belongs to kPeer's offer.
  notice.set_nsrcuserid(kOther);
  notice.set_ndstuserid(kOwn);
  notice.mutable_mfiledescmsg()->set_sfileid("f2");
  notice.mutable_mfiledescmsg()->set_sfilename("b.txt");
  notice.mutable_mfiledescmsg()->set_sdownurl("http://files.example/f2");
  Notice(notice);
  EXPECT_EQ(m_bus.TakeIds(), Ids{});
  Accept("f2", "/save/b.txt");
  // Accepting still starts the transfer kPeer offered, which shows that the notice did not replace
  // it.
  EXPECT_EQ(m_bus.TakeIds(), Ids{hubrix::msg::kAcceptFile});
}

TEST_F(FileStrategy, OnlyTheAddresseeRefusesAndOnlyThePeerCancels) {
  m_bus.SetOnline(kPeer);
  Offer(kPeer, "f1", MakeFile("a.txt", "abc"), file::kOnlineFile);
  Offer(kPeer, "f2", MakeFile("b.txt", "abc"), file::kOnlineFile);
  m_bus.TakeSent();

  // A refusal is an INVITE with a false result and the parties in the order of the offer. Only the
  // destination is changed for the second delivery, so the user alone decides whether it counts.
  QuarvMessage refusal = FileOper(EMEDIAOPER_INVITE, kOwn, kOther, "f1", "f1");
  refusal.mutable_mdataopermsg()->set_binviteresult(false);
  m_bus.Deliver(refusal);
  EXPECT_EQ(m_bus.TakeIds(), Ids{});
  refusal.mutable_mdataopermsg()->mutable_mdstusermediamsglist(0)->set_nuserid(kPeer);
  m_bus.Deliver(refusal);
  EXPECT_EQ(m_bus.TakeIds(), Ids{hubrix::msg::kOnFileTransImFileRefused});

  // An acceptance of an offer never made, or from someone else than its
  // addressee, is no offer to this client either: nothing is shown.
  for (const std::int64_t answerer : {kPeer, kOther}) {
    QuarvMessage accepted = FileOper(EMEDIAOPER_INVITE, kOwn, answerer, answerer == kPeer ? "f9" : "f2",
                                     answerer == kPeer ? "f9" : "f2");
    accepted.mutable_mdataopermsg()->set_binviteresult(true);
    m_bus.Deliver(accepted);
    EXPECT_EQ(m_bus.TakeIds(), Ids{}) << answerer;
  }

  // Unlike an open, a close names the user who closes as its source. The one from kOther leaves
  // "f2" in place, so the one from kPeer can still cancel it.
  m_bus.Deliver(FileOper(EMEDIAOPER_CLOSE, kOther, kOwn, "f2", "f2"));
  EXPECT_EQ(m_bus.TakeIds(), Ids{});
  m_bus.Deliver(FileOper(EMEDIAOPER_CLOSE, kPeer, kOwn, "f2", "f2"));
  const auto lines = m_bus.TakeLines();
  // The GUI is told of the cancellation first, then the sending side is closed.
  ASSERT_EQ(IdsOf(lines), (Ids{hubrix::msg::kOnFileTransCanceled, hubrix::msg::kFileTransCloseSendFile}));
  EXPECT_EQ(lines[1].Str(0), "f2");
}

// The sender ends its side of a transfer: a withdrawal from the GUI (11111),
// the file-transfer module's close notice (152) or its failure report
// (21108) each send the peer one close of the transfer's media id; after a
// failure the transfer is forgotten. A withdrawn offer that still waits for
// its addressee is never sent, and the wait's status subscription ends.
TEST_F(FileStrategy, WithdrawalCloseNoticeAndFailureCloseTheTransferAtThePeer) {
  struct Case {
    const char* what;
    std::function<void(const std::string&)> end;
    bool forgotten;  // a later close notice sends nothing
  };
  const Case cases[] = {
      {"withdrawal",
       [this](const std::string& id) {
         m_bus.Post(hubrix::msg::kFileTransCancelImFile, ParamXml().AddString(id));
       },
       false},
      {"close notice",
       [this](const std::string& id) {
         m_bus.Bus().Invoke(hubrix::msg::kSendCancelNotifyMsg, ParamXml().AddString(id).ToString());
         m_bus.Drain();
       },
       false},
      {"failure",
       [this](const std::string& id) {
         m_bus.Post(hubrix::msg::kOnFileTransFailure, ParamXml().AddString(id).AddInt(5).AddInt(1));
       },
       true},
  };
  m_bus.SetOnline(kPeer, "4");
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A new id for each case, since a withdrawn or closed transfer stays known and would clash
    // with the next offer.
    const std::string fileId = "f" + std::to_string(++n);
    Offer(kPeer, fileId, MakeFile(fileId + ".txt", "abc"), file::kOnlineFile);
    ASSERT_EQ(m_bus.TakeSent().size(), 1u);
    m_bus.TakeLines();
    c.end(fileId);
    auto sent = m_bus.TakeSent();
    ASSERT_EQ(sent.size(), 1u);
    const MDataOperMessage& close = sent[0].mdataopermsg();
    EXPECT_EQ(close.emediaopertype(), EMEDIAOPER_CLOSE);
    EXPECT_EQ(close.emediatype(), EMEDIATYPE_FILE);
    // No open has arrived, so the media id is still the file id used in the offer.
    EXPECT_EQ(MediaIds(sent[0]), Texts{fileId});
    EXPECT_EQ(close.msrcusermediamsg().nuserid(), kOwn);
    ASSERT_EQ(close.mdstusermediamsglist_size(), 1);
    EXPECT_EQ(close.mdstusermediamsglist(0).nuserid(), kPeer);
    EXPECT_EQ(close.mdstusermediamsglist(0).nserverid(), 4);
    // A second close notice probes whether the transfer is still known: it sends one more close
    // after a withdrawal or a close notice, and none after a failure.
    m_bus.Bus().Invoke(hubrix::msg::kSendCancelNotifyMsg, ParamXml().AddString(fileId).ToString());
    m_bus.Drain();
    EXPECT_EQ(m_bus.TakeSent().size(), c.forgotten ? 0u : 1u);
  }
  // Nothing is sent for a file id the strategy does not know.
  m_bus.Bus().Invoke(hubrix::msg::kSendCancelNotifyMsg, ParamXml().AddString("unknown").ToString());
  m_bus.Post(hubrix::msg::kFileTransCancelImFile, ParamXml().AddString("unknown"));
  EXPECT_TRUE(m_bus.TakeSent().empty());

  // An offer still waiting for its offline addressee: the withdrawal ends
  // the wait and its status subscription too.
  m_bus.SetOffline(kPeer);
  m_bus.TakeLines();
  Offer(kPeer, "waiting", MakeFile("w.txt", "abc"), file::kOnlineFile);
  EXPECT_EQ(m_bus.TakeIds(), Ids{hubrix::msg::kSubscribeContacterStatus});
  m_bus.Post(hubrix::msg::kFileTransCancelImFile, ParamXml().AddString("waiting"));
  const auto closes = m_bus.TakeSent();
  // The close goes out even though the invitation itself was never sent.
  ASSERT_EQ(closes.size(), 1u);
  EXPECT_EQ(closes[0].mdataopermsg().emediaopertype(), EMEDIAOPER_CLOSE);
  const auto lines = m_bus.TakeLines();
  ASSERT_EQ(IdsOf(lines), Ids{hubrix::msg::kSubscribeContacterStatus});
  EXPECT_EQ(lines[0].Int(1), 0);
  // Coming online would release an offer that was still waiting, so silence here proves the
  // withdrawal removed it.
  m_bus.SetOnline(kPeer);
  EXPECT_TRUE(m_bus.TakeSent().empty());  // no invitation after the withdrawal
}

TEST_F(FileStrategy, OfflineFileNoticeReachesTheGuiOnlyWithAConfiguredDownloadAddress) {
  struct Case {
    const char* url;
    bool shown;
  };
  // Both the scheme and the host count. In the last address the text before the @ is user
  // information in URL syntax and the real host follows it, so comparing only the beginning would
  // accept the wrong host.
  const Case cases[] = {
      {"http://files.example/off/1", true},           {"https://127.0.0.1:8443/off/2", true},
      {"http://evil.example/off/3", false},           {"file:///etc/passwd", false},
      {"http://files.example@evil.example/4", false},
  };
  int n = 0;
  for (const Case& c : cases) {
    MOffLineFileMessage notice;
    notice.set_nsrcuserid(kPeer);
    notice.set_ndstuserid(kOwn);
    notice.set_eofflinefileoper(EOFFLINEFILEOPER_REQUEST);
    MFileDescMessage* desc = notice.mutable_mfiledescmsg();
    desc->set_sfileid("off" + std::to_string(++n));
    desc->set_sfilename("../x.bin");
    desc->set_nfilesize(10);
    desc->set_sdownurl(c.url);
    Notice(notice);
    const auto lines = m_bus.TakeLines();
    // The answer to the uploader comes before the GUI message and is sent even when the GUI is not
    // told.
    Ids expected = c.shown ? Ids{hubrix::msg::kSendIMMediaData, hubrix::msg::kOnFileTransImFileInvite}
                           : Ids{hubrix::msg::kSendIMMediaData};
    ASSERT_EQ(IdsOf(lines), expected) << c.url;
    // Answered in every case, from us to the uploader.
    MIMTransMessage answer;
    ASSERT_TRUE(palvo::proto::Parse(lines[0].Str(0), answer));
    EXPECT_EQ(answer.eimtype(), IMDATATYPE_NOTIFYFILE);
    EXPECT_EQ(answer.mofflinefilemsg().eofflinefileoper(), EOFFLINEFILEOPER_RESPONSE);
    EXPECT_EQ(answer.mofflinefilemsg().ndstuserid(), kPeer);
    if (!c.shown) continue;
    // Names in notices are cut to their last part just like those in online offers, while the
    // accepted address is passed on unchanged.
    EXPECT_EQ(lines[1].Str(2), "x.bin");
    EXPECT_EQ(lines[1].Str(4), c.url);
    EXPECT_EQ(lines[1].Int(5), file::kLineOffline);
  }
}

TEST_F(FileStrategy, FinishedOfflineUploadIsAnnouncedOverTheImChannelThenTheDatabase) {
  m_bus.SetOnline(kPeer);
  const std::string path = MakeFile("big.iso", "abc");
  Offer(kPeer, "f1", path, file::kOfflineFile);
  m_bus.TakeSent();
  m_bus.Deliver(FileOper(EMEDIAOPER_OPEN, kOwn, kPeer, "m1", "f1", "big.iso", file::kOfflineFile));
  EXPECT_EQ(m_bus.TakeIds(), (Ids{hubrix::msg::kCreateFileChannel, hubrix::msg::kSendFile}));

  EndTransfer("f1", path, 1, "http://files.example/off/f1", file::kOfflineFile);
  auto lines = m_bus.TakeLines();
  // The notice goes to the addressee first. The subscription then lets the strategy learn if the
  // addressee leaves without answering, and the channel is closed under its media id "m1", not the
  // file id.
  ASSERT_EQ(IdsOf(lines), (Ids{hubrix::msg::kSendIMMediaData, hubrix::msg::kSubscribeContacterStatus,
                               hubrix::msg::kCloseFileChannel}));
  MIMTransMessage notice;
  ASSERT_TRUE(palvo::proto::Parse(lines[0].Str(0), notice));
  EXPECT_EQ(notice.eimtype(), IMDATATYPE_NOTIFYFILE);
  EXPECT_EQ(notice.mofflinefilemsg().ndstuserid(), kPeer);
  EXPECT_EQ(notice.mofflinefilemsg().mfiledescmsg().sfilename(), "big.iso");
  EXPECT_EQ(notice.mofflinefilemsg().mfiledescmsg().sdownurl(), "http://files.example/off/f1");
  EXPECT_EQ(lines[2].Str(0), "m1");

  // Unanswered when the addressee leaves: it goes to the database instead.
  m_bus.SetOffline(kPeer);
  lines = m_bus.TakeLines();
  // The pending notice is stored, and since nobody is left to wait for, the subscription ends.
  ASSERT_EQ(IdsOf(lines), (Ids{hubrix::msg::kSendDBMediaMsg, hubrix::msg::kSubscribeContacterStatus}));
  MDBMediaMessage stored;
  ASSERT_TRUE(palvo::proto::Parse(lines[0].Str(0), stored));
  EXPECT_EQ(stored.edbmessagetype(), EDBMSGTYPE_OFFLINEFILE);
  EXPECT_EQ(stored.mofflinefilemsg().ndstuserid(), kPeer);
  EXPECT_EQ(stored.mofflinefilemsg().mfiledescmsg().sfileid(), "f1");

  // Finished while the addressee is offline: straight to the database.
  Offer(kPeer, "f2", path, file::kOfflineFile);
  m_bus.Deliver(FileOper(EMEDIAOPER_OPEN, kOwn, kPeer, "m2", "f2", "big.iso", file::kOfflineFile));
  m_bus.TakeLines();
  EndTransfer("f2", path, 1, "http://files.example/off/f2", file::kOfflineFile);
  // There is no subscription this time, because a notice stored at once awaits no answer.
  EXPECT_EQ(m_bus.TakeIds(), (Ids{hubrix::msg::kSendDBMediaMsg, hubrix::msg::kCloseFileChannel}));
}

TEST_F(FileStrategy, AnswerOfTheAddresseeEndsTheNoticeAndItsSubscription) {
  m_bus.SetOnline(kPeer);
  const std::string path = MakeFile("a.txt", "abc");
  Offer(kPeer, "f1", path, file::kOfflineFile);
  m_bus.Deliver(FileOper(EMEDIAOPER_OPEN, kOwn, kPeer, "m1", "f1", "a.txt", file::kOfflineFile));
  EndTransfer("f1", path, 1, "http://files.example/off/f1", file::kOfflineFile);
  m_bus.TakeLines();
  MOffLineFileMessage answer;
  answer.set_nsrcuserid(kOther);  // not the addressee
  answer.set_ndstuserid(kOwn);
  answer.set_eofflinefileoper(EOFFLINEFILEOPER_RESPONSE);
  answer.mutable_mfiledescmsg()->set_sfileid("f1");
  // A response from the wrong user must leave the notice pending; the same message from kPeer then
  // ends it.
  Notice(answer);
  EXPECT_EQ(m_bus.TakeIds(), Ids{});
  answer.set_nsrcuserid(kPeer);
  Notice(answer);
  const auto lines = m_bus.TakeLines();
  ASSERT_EQ(IdsOf(lines), Ids{hubrix::msg::kSubscribeContacterStatus});
  EXPECT_EQ(lines[0].Int(1), 0);
  m_bus.SetOffline(kPeer);
  EXPECT_EQ(m_bus.TakeIds(), Ids{});  // nothing left for the database
}

TEST_F(FileStrategy, OtherFileTypesUploadWithoutInvitation) {
  const std::string path = MakeFile("avatar.png", "abc");
  // Type 4 is neither an online nor an offline file, so no peer is asked and the upload starts at
  // once.
  Offer(kPeer, "f1", path, 4);
  EXPECT_TRUE(m_bus.TakeSent().empty());
  const auto lines = m_bus.TakeLines();
  ASSERT_EQ(IdsOf(lines), (Ids{hubrix::msg::kCreateFileChannel, hubrix::msg::kSendFile}));
  // With no open to supply a media id, the file id names the channel.
  EXPECT_EQ(lines[0].Str(0), "f1");
  EXPECT_EQ(lines[1].Str(2), path);
  // The file type given by the GUI is passed through unchanged: 4 in, 4 out.
  EXPECT_EQ(lines[1].Int(3), 4);
}

}  // namespace
