// The avatars module on a real in-process bus, logged in, with a file
// server in its media configuration: the file-transfer module, the IM
// module and the database relay are a tap that records what they get (and
// answers the configuration query with the loopback address, the only file
// host). Its work folder is a fresh temporary one.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "BusTap.h"
#include "Facetto.h"
#include "HubrixImpl.h"
#include "LoadedBus.h"
#include "P2PNetController.h"
#include "PoolDrain.h"
#include "ProtoUtil.h"
#include "hubrix/MessageIds.h"
#include "mediamessage.pb.h"
#include "util/ParamXml.h"

namespace {

namespace fs = std::filesystem;
namespace msg = hubrix::msg;

// The own id is above 2^32 as well, so an id cut to 32 bits anywhere would show in the paths, the
// file ids and the reports.
constexpr std::int64_t kMe = 5000000101;
constexpr std::int64_t kBig = 9000000000123;  // above 2^31
constexpr int kFilePort = 9999;

// Each entry is a message name and the letters of its arguments, which come back as field tags in
// the recorded text: "ssi" for UpdateAvatar reads "111\ts:Face3.png\ts:\ti:1". The text after "!"
// is the answer given to the query.
constexpr char kTaps[] =
    "OnImUserAvatarReport=ils;SendDBMediaMsg=b;UpdateAvatar=ssi;SendFile=sssilpp;CloseFileChannel=s;"
    "FileTransDownloadFile=sssi;SendQuarvMessage=b;GetProperty=ssb!127.0.0.1";

// The file-transfer module's 145: it owns the connection record.
struct FileChannels {
  // Guards the list while a bus call appends to it. The tests read the list without the lock, and
  // only after a Settle.
  std::mutex mutex;
  std::vector<std::string> opened;
  // Records "<media id> <ip>:<port>", with empty text for a null id. A null info is recorded as
  // ":0" after the space.
  int Open(const char* mediaId, CONNECTIONINFO* info) {
    std::lock_guard<std::mutex> lock(mutex);
    opened.push_back(std::string(mediaId ? mediaId : "") + " " + (info ? info->sRelayIP : "") + ":" +
                     std::to_string(info ? info->nRelayport : 0));
    // The fields are copied into the text above first, because info is gone after this.
    delete info;
    return 0;
  }
};

// The host is the one the media configuration names, but the port is not: the configuration says
// 9999, the locations say 8080, and the tests expect them to be fetched. So it is the host that
// must match.
std::string Url(const std::string& path) { return "http://127.0.0.1:8080/" + path; }

// Each test gets its own bus, work folder and logged-in module. The helpers post a message and
// wait for the pool, so a test may read the tap and the disk right after a call.
class Avatars : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp replaces the X's in place, so the pattern has to be a writable string and holds the
    // real folder name afterwards.
    std::string pattern = (fs::temp_directory_path() / "palvo-facetto-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    m_root = pattern;
    bus.SetBaseDir(m_root.c_str());
    ASSERT_TRUE(bus.CreateThreadPool(hubrix::pool::kCore, 1));
    bus.Register(msg::kCreateFileChannel, hubrix::MakeHandler<&FileChannels::Open>(), &files, "test", 0);
    tap = std::make_unique<testrec::BusTap>(bus, kTaps);
    ASSERT_TRUE(facetto.Initialize(&bus));
    // The login gives the module its own id, which is part of each cache path. The configuration
    // then names the file server, without which no location would be accepted and no upload could
    // open a channel.
    testbus::PostReceivedEnvelope(bus, testbus::SuccessfulLogin(kMe));
    testbus::PostReceivedEnvelope(bus, testbus::LoopbackMediaConfig({{EMEDIATYPE_FILE, kFilePort}}));
    Settle();
    // Drops whatever the login and the configuration caused, so that the tests can compare whole
    // lists of lines.
    tap->Clear();
  }
  void TearDown() override {
    facetto.Uninitialize();
    bus.Unregister(msg::kCreateFileChannel, hubrix::MakeHandler<&FileChannels::Open>(), &files);
    tap.reset();
    bus.Uninit();
    std::error_code ignored;
    fs::remove_all(m_root, ignored);
  }

  // Two passes, so that work which a handler posts back to the pool during the first one is waited
  // for too.
  void Settle() {
    testbus::Drain(bus, hubrix::pool::kCore);
    testbus::Drain(bus, hubrix::pool::kCore);
  }
  void Post(int id, const ParamXml& list) {
    bus.Post(id, list.ToString(), false, hubrix::pool::kCore);
    Settle();
  }
  void Users(const std::string& xml) {
    ParamXml list;
    list.AddString(xml);
    Post(msg::kGetFriendAvatar, list);
  }
  void CustomAvatar(const std::string& picture, const std::string& extension) {
    ParamXml list;
    // The bytes go with their length, because the picture of the upload test contains zero bytes.
    list.AddBytes(picture.data(), static_cast<int>(picture.size())).AddString(extension);
    Post(msg::kImChangeCustomAvatar, list);
  }
  // The file id fills both the media id list and the file description, while the source user stays
  // the own one. A call with a foreign file id therefore differs from a valid grant in that id
  // alone.
  void Grant(const std::string& fileId, const std::string& fileName) {
    QuarvMessage grant = palvo::proto::MakeEnvelope(EMESSAGETYPE_DATAOPER, BT_IM);
    MDataOperMessage* op = grant.mutable_mdataopermsg();
    op->set_emediaopertype(EMEDIAOPER_OPEN);
    op->set_emediatype(EMEDIATYPE_FILE);
    op->set_efiletype(FILETYPE_AVATAR);
    op->add_smediaidlist(fileId);
    op->mutable_msrcusermediamsg()->set_nuserid(kMe);
    MFileDescMessage* file = op->add_mfilemsglist();
    file->set_sfileid(fileId);
    file->set_sfilename(fileName);
    testbus::PostReceivedEnvelope(bus, grant);
    Settle();
  }
  // The seven fields follow the parameters of EndTransAvatar in order. A transfer of 1 is an
  // upload and 2 a download; the context is null.
  void TransferEnd(const std::string& fileId, const std::string& path, int transfer, const std::string& url,
                   int fileType) {
    ParamXml list;
    list.AddString(fileId)
        .AddString(path)
        .AddLongLong(12)
        .AddInt(transfer)
        .AddString(url)
        .AddInt(fileType)
        .AddPointer(nullptr);
    Post(msg::kEndTransFile, list);
  }
  std::vector<std::string> Texts(int id) {
    std::vector<std::string> out;
    for (const testrec::Line& line : tap->Of(id)) out.push_back(line.text);
    return out;
  }
  std::string Cache(std::int64_t user) {
    return m_root.string() + "/Users/" + std::to_string(kMe) + "/avatars/" + std::to_string(user) + "/";
  }
  // A missing folder gives an empty list, since the error code overload returns the end iterator
  // instead of throwing. An empty result thus does not prove that the folder exists.
  std::vector<std::string> FilesIn(const std::string& folder) {
    std::vector<std::string> names;
    std::error_code error;
    for (const auto& entry : fs::directory_iterator(folder, error)) names.push_back(entry.path().filename());
    return names;
  }
  // The line the tap records for one expected download: the location, the file id that names the
  // owner, and the full target path in the owner's cache folder.
  std::string Download(std::int64_t user, const std::string& url, const std::string& name) {
    return "11110\ts:" + url + "\ts:AVATAR_" + std::to_string(user) + "\ts:" + Cache(user) + name + "\ti:1";
  }

  // Members are destroyed in reverse order, so the module and the tap go before the bus they use.
  fs::path m_root;
  hubrix::HubrixImpl bus;
  FileChannels files;
  std::unique_ptr<testrec::BusTap> tap;
  CFacetto facetto;
};

TEST_F(Avatars, ASystemAvatarIsShownStoredAndAnnounced) {
  ParamXml list;
  list.AddString("Face3.png");
  Post(msg::kImChangeSystemAvatar, list);
  // The first field of a report is 1 for a system avatar, whose text is the bare name, and 0 for a
  // custom one, whose text is a full path.
  EXPECT_EQ(Texts(msg::kOnImUserAvatarReport),
            (std::vector<std::string>{"20010\ti:1\tl:" + std::to_string(kMe) + "\ts:Face3.png"}));
  ASSERT_EQ(tap->Of(msg::kSendDBMediaMsg).size(), 1u);
  MDBMediaMessage record;
  ASSERT_TRUE(record.ParseFromString(tap->Of(msg::kSendDBMediaMsg)[0].Str(0)));
  EXPECT_EQ(
      record.ShortDebugString(),
      "eDBMessageType: EDBMSGTYPE_SETAVATAR mAvatarDescMsg { sAvatarname: \"Face3.png\" sAvatarlocation: "
      "\"\" bSystemavatar: true }");
  EXPECT_EQ(Texts(msg::kUpdateAvatar), (std::vector<std::string>{"111\ts:Face3.png\ts:\ti:1"}));
}

// The own picture goes into an emptied cache folder under a new name; only
// the grant of that very file uploads it, once; its end makes it the
// avatar everywhere.
TEST_F(Avatars, ACustomAvatarUploadsOnlyItsOwnPendingPictureThenShowsStoresAndAnnouncesIt) {
  fs::create_directories(Cache(kMe));
  // A picture from before; the count of one file below shows that the change removed it.
  std::ofstream(Cache(kMe) + "old.png") << "old";
  // The explicit length of 16 keeps the zero bytes, at which a plain literal would end. Comparing
  // the stored file with it shows that the picture is written byte for byte.
  const std::string picture("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16);
  CustomAvatar(picture, ".png");
  const std::vector<std::string> names = FilesIn(Cache(kMe));
  ASSERT_EQ(names.size(), 1u);
  // 36 generated characters and the 4 of ".png" make 40.
  EXPECT_EQ(names[0].size(), 36u + 4u) << names[0];
  EXPECT_EQ(names[0].substr(36), ".png");
  const std::string path = Cache(kMe) + names[0];
  std::ifstream in(path, std::ios::binary);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), picture);
  ASSERT_EQ(tap->Of(msg::kSendQuarvMessage).size(), 1u);
  QuarvMessage request;
  ASSERT_TRUE(request.ParseFromString(tap->Of(msg::kSendQuarvMessage)[0].Str(0)));
  EXPECT_EQ(request.mdataopermsg().mfilemsglist(0).sfilename(), path);
  // Nothing is shown yet: the new picture counts as the avatar only when its upload has ended.
  EXPECT_TRUE(tap->Of(msg::kOnImUserAvatarReport).empty());

  const std::string own = "AVATAR_" + std::to_string(kMe);
  // First the right id with another path, then the right path with another id: either mismatch
  // alone refuses the grant. Neither uses up the pending upload, as the valid grant after them
  // still works.
  Grant(own, Cache(kMe) + "other.png");
  Grant("AVATAR_" + std::to_string(kBig), path);
  EXPECT_TRUE(files.opened.empty());
  EXPECT_TRUE(tap->Of(msg::kSendFile).empty());
  Grant(own, path);
  // The first valid grant clears the pending path, so its repetition opens no second channel and
  // sends no second file.
  Grant(own, path);
  EXPECT_EQ(files.opened, (std::vector<std::string>{own + " 127.0.0.1:" + std::to_string(kFilePort)}));
  // The own file id serves both as the media id of the channel and as the id of the file in it.
  EXPECT_EQ(Texts(msg::kSendFile), (std::vector<std::string>{"147\ts:" + own + "\ts:" + own + "\ts:" + path +
                                                             "\ti:3\tl:0\tp:null\tp:null"}));

  // Another upload's end (file type 7) is not ours.
  TransferEnd(own, path, 1, Url("x"), 7);
  EXPECT_TRUE(tap->Of(msg::kOnImUserAvatarReport).empty());
  // The same end with file type 3, the avatar type, completes the change.
  TransferEnd(own, path, 1, Url(own + ".png"), 3);
  EXPECT_EQ(Texts(msg::kOnImUserAvatarReport),
            (std::vector<std::string>{"20010\ti:0\tl:" + std::to_string(kMe) + "\ts:" + path}));
  ASSERT_EQ(tap->Of(msg::kSendDBMediaMsg).size(), 1u);
  MDBMediaMessage record;
  ASSERT_TRUE(record.ParseFromString(tap->Of(msg::kSendDBMediaMsg)[0].Str(0)));
  // The database and the contacts get the bare file name and the server's location, while the GUI
  // got the local path.
  EXPECT_EQ(record.mavatardescmsg().savatarname(), names[0]);
  EXPECT_EQ(record.mavatardescmsg().savatarlocation(), Url(own + ".png"));
  EXPECT_FALSE(record.mavatardescmsg().bsystemavatar());
  EXPECT_EQ(Texts(msg::kUpdateAvatar),
            (std::vector<std::string>{"111\ts:" + names[0] + "\ts:" + Url(own + ".png") + "\ti:0"}));
  // One close in the whole test, so the end with file type 7 did not close the channel either.
  EXPECT_EQ(Texts(msg::kCloseFileChannel), (std::vector<std::string>{"146\ts:" + own}));
}

// The first extension has separators, the second has inner dots and is too long. The absence of
// "Users" shows that the check comes before any folder is made or emptied.
TEST_F(Avatars, AnExtensionThatWouldBeAPathRefusesTheChange) {
  CustomAvatar("picture", "/../x");
  CustomAvatar("picture", ".png.exe.toolong");
  EXPECT_FALSE(fs::exists(m_root / "Users"));
  EXPECT_TRUE(tap->Of(msg::kSendQuarvMessage).empty());
}

// Every custom avatar of a list, at any depth, is fetched once per session
// under its owner's whole 64-bit id; a new session looks each one up again.
TEST_F(Avatars, ListsFetchEachCustomAvatarOncePerSession) {
  const std::string big = std::to_string(kBig);
  // The user kBig stands in the list twice, once two groups deep and once directly under the root.
  // The user 5000000102 has a system avatar, which a list neither fetches nor reports.
  const std::string list =
      "<xml><group id='1'><group id='2'><user id='" + big +
      "' bsystemavatar='0' avatarname='a.png' avatarlocation='" + Url("a.png") +
      "'/></group><user id='5000000102' bsystemavatar='1' avatarname='Face2.png'/></group>"
      "<user id='5000000103' bsystemavatar='0' avatarname='c.png' avatarlocation='" +
      Url("c.png") + "'/><user id='" + big + "' bsystemavatar='0' avatarname='a.png' avatarlocation='" +
      Url("a.png") + "'/></xml>";
  // Two lists with two entries each are four sightings of kBig, yet one download is expected.
  Users(list);
  Users(list);
  EXPECT_EQ(Texts(msg::kFileTransDownloadFile),
            (std::vector<std::string>{Download(kBig, Url("a.png"), "a.png"),
                                      Download(5000000103, Url("c.png"), "c.png")}));
  // The user counts as fetched once the download is requested; no end of a transfer has been
  // posted so far.
  EXPECT_TRUE(facetto.Fetched(kBig));
  EXPECT_TRUE(tap->Of(msg::kOnImUserAvatarReport).empty());

  // The download's end shows the picture, for the owner the file id names.
  std::ofstream(Cache(kBig) + "a.png") << "picture";
  // The file type is 0 here and the picture is still shown: a download's end is not held to the
  // avatar type as an upload's is.
  TransferEnd("AVATAR_" + big, Cache(kBig) + "a.png", 2, Url("a.png"), 0);
  EXPECT_EQ(Texts(msg::kOnImUserAvatarReport),
            (std::vector<std::string>{"20010\ti:0\tl:" + big + "\ts:" + Cache(kBig) + "a.png"}));

  // The signalling drops and the user logs in again: the cached picture
  // shows at once, the other one is fetched again.
  bus.Post(msg::kOnImDisconnected, "", false, 0);
  testbus::PostReceivedEnvelope(bus, testbus::SuccessfulLogin(kMe));
  Settle();
  tap->Clear();
  Users(list);
  // Only a.png was ever written to disk, so it is reported from the cache while c.png is requested
  // again. The second entry of kBig adds no second report.
  EXPECT_EQ(Texts(msg::kOnImUserAvatarReport),
            (std::vector<std::string>{"20010\ti:0\tl:" + big + "\ts:" + Cache(kBig) + "a.png"}));
  EXPECT_EQ(Texts(msg::kFileTransDownloadFile),
            (std::vector<std::string>{Download(5000000103, Url("c.png"), "c.png")}));
}

// What comes from outside stays inside the owner's folder and on the
// configured file servers.
TEST_F(Avatars, NamesLandInTheOwnersFolderAndOnlyConfiguredHostsAreFetched) {
  struct Case {
    std::int64_t user;
    const char* name;
    std::string location;
    const char* fetchedAs;  // null: nothing fetched
  };
  // Names lose their folders with either separator, and ".." or an empty name leaves nothing to
  // fetch. The last three have a good name and a location that is on another host, not HTTP, or
  // empty. Each case has its own user, so the rule of one fetch per session cannot hide a result.
  const Case cases[] = {
      {101, "../x.png", Url("x.png"), "x.png"},
      {102, "..\\..\\y.png", Url("y.png"), "y.png"},
      {103, "..", Url("z.png"), nullptr},
      {104, "", Url("z.png"), nullptr},
      {105, "w.png", "http://10.0.0.1/w.png", nullptr},
      {106, "w.png", "file:///etc/passwd", nullptr},
      {107, "w.png", "", nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    tap->Clear();
    Users("<xml><user id='" + std::to_string(c.user) + "' bsystemavatar='0' avatarname='" + c.name +
          "' avatarlocation='" + c.location + "'/></xml>");
    if (c.fetchedAs) {
      EXPECT_EQ(Texts(msg::kFileTransDownloadFile),
                (std::vector<std::string>{Download(c.user, c.location, c.fetchedAs)}));
    } else {
      EXPECT_TRUE(tap->Of(msg::kFileTransDownloadFile).empty());
      // A refusal comes before the folder is made, so none is left behind.
      EXPECT_FALSE(fs::exists(Cache(c.user)));
    }
  }
  // Nothing was made outside the cache folders.
  const std::string own = "Users/" + std::to_string(kMe);
  for (const auto& entry : fs::recursive_directory_iterator(m_root)) {
    const std::string made = fs::relative(entry.path(), m_root).string();
    // rfind from position 0 tests for a prefix, so everything below the avatars folder passes.
    EXPECT_TRUE(made == "Users" || made == own || made.rfind(own + "/avatars", 0) == 0) << made;
  }
}

// A contact's new avatar: a system one is shown at once; a custom one
// replaces the cached picture, fetched whatever the session fetched before.
TEST_F(Avatars, AContactsChangeShowsASystemAvatarAndAlwaysFetchesACustomOne) {
  ParamXml system;
  system.AddLongLong(kBig).AddString("Face5.png").AddBool(true).AddString("");
  Post(msg::kUpdateFriendAvatar, system);
  EXPECT_EQ(Texts(msg::kOnImUserAvatarReport),
            (std::vector<std::string>{"20010\ti:1\tl:" + std::to_string(kBig) + "\ts:Face5.png"}));

  // Marks user 102 as fetched, so the later change has to get past the once-per-session rule.
  Users("<xml><user id='102' bsystemavatar='0' avatarname='old.png' avatarlocation='" + Url("old.png") +
        "'/></xml>");
  // ofstream makes no folders; this works because the fetch above has already made the cache
  // folder.
  std::ofstream(Cache(102) + "old.png") << "old";
  ParamXml custom;
  custom.AddLongLong(102).AddString("new.png").AddBool(false).AddString(Url("new.png"));
  Post(msg::kUpdateFriendAvatar, custom);
  EXPECT_EQ(Texts(msg::kFileTransDownloadFile),
            (std::vector<std::string>{Download(102, Url("old.png"), "old.png"),
                                      Download(102, Url("new.png"), "new.png")}));
  // The old picture was removed when the download was requested, and the tap only records the
  // request, so no new file arrives.
  EXPECT_TRUE(FilesIn(Cache(102)).empty());
}

}  // namespace
