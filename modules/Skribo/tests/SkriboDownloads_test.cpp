// Shared documents on a recording core: the module's download queue, the
// local names, the retries and the page fetched again; a picture of this
// client uploaded and announced. The test plays the file-transfer module
// by calling the end and failure handlers.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "P2PNetController.h"
#include "ProtoUtil.h"
#include "SkriboTestSupport.h"
#include "hubrix/MessageIds.h"
#include "mediamessage.pb.h"

namespace {

namespace msg = hubrix::msg;
namespace fs = std::filesystem;
using skribo_test::SkriboOnFakeCore;

TEST(SkriboFileIDs, FileIdsNameTheirWhiteboardAndPage) {
  struct Case {
    const char* fileId;
    bool ours;
    const char* mediaId;
    int pageId;
  };
  const Case cases[] = {
      {"WHITEBOARD_m_3", true, "m", 3},  {"WHITEBOARD_m", true, "m", 0},
      {"WHITEBOARD_m_x", true, "m", 0},  {"WHITEBOARD_m_a_12", true, "m", 12},
      {"WHITEBOARD_", true, "", 0},      {"IMFILE_m_3", false, "", 0},
      {"WHITEBOARDX_m_3", false, "", 0}, {"", false, "", 0},
      {"WHITEBOARD_m_-2", true, "m", 0}, {"WHITEBOARD_m_99999999999", true, "m", 0},
  };
  for (const Case& c : cases) {
    const std::optional<skribo::FileID> id = skribo::ParseFileID(c.fileId);
    ASSERT_EQ(id.has_value(), c.ours) << c.fileId;
    if (!id) continue;
    EXPECT_EQ(id->mediaId, c.mediaId) << c.fileId;
    EXPECT_EQ(id->pageId, c.pageId) << c.fileId;
  }
  EXPECT_EQ(skribo::PageFileID("m", 7), "WHITEBOARD_m_7");
}

TEST(SkriboFileIDs, LocalNamesComeFromTheUrlsLastSegment) {
  struct Case {
    const char* url;
    const char* name;  // nullptr: refused
  };
  const Case cases[] = {
      {"http://h/f/doc_1.jpg", "doc_1.jpg"},
      {"http://h/f/abc", "abc_4.jpg"},
      {"http://h/f/..", nullptr},
      {"http://h/f/", nullptr},
      {"", nullptr},
      {"http://h/f/a\\b.jpg", "b.jpg"},
      {"http://h/f/.x.jpg", "_x.jpg"},
      {"http://h/f/a\x01.jpg", nullptr},
      {"plain.jpg", "plain.jpg"},
  };
  for (const Case& c : cases) {
    const std::optional<std::string> name = skribo::PageFileName(c.url, 4);
    if (c.name == nullptr) {
      EXPECT_FALSE(name.has_value()) << c.url << " gave " << name.value_or("");
      continue;
    }
    ASSERT_TRUE(name.has_value()) << c.url;
    EXPECT_EQ(*name, c.name) << c.url;
  }
  EXPECT_TRUE(skribo::IsPresentation("http://h/a.pptx.PPT"));
  EXPECT_FALSE(skribo::IsPresentation("http://h/a.pptx"));
  EXPECT_FALSE(skribo::IsPresentation("http://h/ppt"));
}

class SkriboDownloads : public SkriboOnFakeCore {
 protected:
  void SetUp() override {
    SkriboOnFakeCore::SetUp();
    std::string pattern = (fs::temp_directory_path() / "skribo-down-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    root = pattern;
  }
  void TearDown() override {
    SkriboOnFakeCore::TearDown();
    std::error_code ec;
    fs::remove_all(root, ec);
  }
  // A shared document of another member; its folder is made when needed.
  std::string OpenDoc(const std::string& mediaId) {
    const std::string dir = (fs::path(root) / "DocShare" / mediaId).string() + "/";
    skribo.AddWhiteBoardObj(skribo::kSharedDocument, mediaId, false, dir);
    skribo.OnOpenOK(mediaId, proxy);
    return dir;
  }
  void Announce(const std::string& mediaId, int page, const std::string& url,
                EWHITEBOARDTYPE type = WHITEBOARDTYPE_ADDDOC) {
    MWhiteBoardMessage record;
    record.set_smediaid(mediaId);
    record.set_ewhiteboardtype(type);
    MFileDescMessage* desc = record.mutable_mdocfiledescmsg();
    desc->set_sfilename("doc.docx");
    desc->set_sfileid(page > 0 ? skribo::PageFileID(mediaId, page) : "WHITEBOARD_" + mediaId);
    desc->set_sdownurl(url);
    Receive(record.SerializeAsString());
  }
  // The download requests and document events from `from` on.
  std::vector<std::string> Docs(std::size_t from = 0) {
    std::vector<std::string> out;
    for (const std::string& line : Events(from)) {
      const int id = std::stoi(line.substr(0, line.find('\t')));
      if (id == msg::kFileTransDownloadFile || id == msg::kOnWBoardPageBackground ||
          id == msg::kOnWBoardDynPPTInfoReport)
        out.push_back(line);
    }
    return out;
  }
  // The file-transfer module's end of a download, the file written first.
  void Finish(const std::string& fileId, const std::string& path) {
    std::ofstream(path) << "jpeg";
    skribo.EndTransFile(fileId.c_str(), path.c_str(), 4, 2, "", 0, nullptr);
  }
  void Fail(const std::string& fileId, int code) { skribo.OnTransFail(fileId.c_str(), code, 2); }
  static std::string Get(const std::string& url, const std::string& fileId, const std::string& path) {
    return "11110\ts:" + url + "\ts:" + fileId + "\ts:" + path + "\ti:1";
  }
  static std::string Page(const std::string& mediaId, int page, const std::string& path, int result) {
    return "20208\ts:" + mediaId + "\ti:" + std::to_string(page) + "\ts:" + path +
           "\ti:" + std::to_string(result);
  }

  std::string root;
};

// Three pages: one download at a time, each end starts the next and
// reports its page, in order.
TEST_F(SkriboDownloads, AnnouncedPagesAreFetchedOneAtATimeInOrder) {
  const std::string dir = OpenDoc("wb1");
  const std::size_t mark = Mark();
  for (int page = 1; page <= 3; ++page)
    Announce("wb1", page, "http://h/wb1/doc_" + std::to_string(page) + ".jpg");
  EXPECT_EQ(Docs(mark),
            (std::vector<std::string>{Get("http://h/wb1/doc_1.jpg", "WHITEBOARD_wb1_1", dir + "doc_1.jpg")}));
  for (int page = 1; page <= 3; ++page)
    Finish(skribo::PageFileID("wb1", page), dir + "doc_" + std::to_string(page) + ".jpg");
  EXPECT_EQ(Docs(mark), (std::vector<std::string>{
                            Get("http://h/wb1/doc_1.jpg", "WHITEBOARD_wb1_1", dir + "doc_1.jpg"),
                            Get("http://h/wb1/doc_2.jpg", "WHITEBOARD_wb1_2", dir + "doc_2.jpg"),
                            Page("wb1", 1, dir + "doc_1.jpg", 0),
                            Get("http://h/wb1/doc_3.jpg", "WHITEBOARD_wb1_3", dir + "doc_3.jpg"),
                            Page("wb1", 2, dir + "doc_2.jpg", 0),
                            Page("wb1", 3, dir + "doc_3.jpg", 0),
                        }));
  // Page 1 again from its first URL, into a file named by its file id.
  const std::size_t again = Mark();
  EXPECT_EQ(skribo.DownLoadPageDoc("wb1", 1), 0);
  EXPECT_EQ(skribo.DownLoadPageDoc("wb1", 9), 0);
  EXPECT_EQ(Docs(again), (std::vector<std::string>{
                             Get("http://h/wb1/doc_1.jpg", "WHITEBOARD_wb1_1", dir + "WHITEBOARD_wb1_1")}));
  Finish("WHITEBOARD_wb1_1", dir + "WHITEBOARD_wb1_1");
  EXPECT_EQ(Docs(again).back(), Page("wb1", 1, dir + "WHITEBOARD_wb1_1", 0));
}

// Files already there are reported at once; a segment without a dot is
// named by its page; bad announcements are reported and passed over; a
// presentation file is reported as such.
TEST_F(SkriboDownloads, EveryAnnouncementIsReportedAndNoneStopsTheQueue) {
  const std::string dir = OpenDoc("wb1");
  fs::create_directories(dir);
  std::ofstream(dir + "here.jpg") << "jpeg";
  std::ofstream(dir + "deck.ppt") << "ppt";
  const std::size_t mark = Mark();
  Announce("wb1", 1, "http://h/wb1/here.jpg");
  Announce("wb1", 2, "");
  Announce("wb1", 3, "http://h/wb1/..");
  Announce("ghost", 1, "http://h/ghost/x.jpg");
  Announce("wb1", 0, "http://h/wb1/deck.ppt", WHITEBOARDTYPE_DYNAMIC);
  Announce("wb1", 4, "http://h/wb1/page");
  EXPECT_EQ(Docs(mark), (std::vector<std::string>{
                            Page("wb1", 1, dir + "here.jpg", 0),
                            Page("wb1", 2, "", skribo::kMissingUrl),
                            Page("wb1", 3, "", skribo::kLocalFailure),
                            "20209\ts:wb1\ts:" + dir + "deck.ppt",
                            Get("http://h/wb1/page", "WHITEBOARD_wb1_4", dir + "page_4.jpg"),
                        }));
  // Another module's transfer and a download the queue is not waiting on
  // leave it alone.
  skribo.EndTransFile("IMFILE_wb1_4", "/x", 1, 2, "", 0, nullptr);
  Fail("WHITEBOARD_wb1_7", 404);
  EXPECT_EQ(Docs(mark).size(), 5u);
  Announce("wb1", 0, "http://h/wb1/other.ppt", WHITEBOARDTYPE_DYNAMIC);
  Finish("WHITEBOARD_wb1_4", dir + "page_4.jpg");
  const std::vector<std::string> tail = Docs(mark);
  ASSERT_EQ(tail.size(), 7u);
  EXPECT_EQ(tail[5], Get("http://h/wb1/other.ppt", "WHITEBOARD_wb1", dir + "other.ppt"));
  EXPECT_EQ(tail[6], Page("wb1", 4, dir + "page_4.jpg", 0));
  Finish("WHITEBOARD_wb1", dir + "other.ppt");
  EXPECT_EQ(Docs(mark).back(), "20209\ts:wb1\ts:" + dir + "other.ppt");
}

// A page is tried three times; the third failure reports it without a
// file and the next one starts.
TEST_F(SkriboDownloads, ThreeFailuresGiveOneEmptyPageAndTheQueueGoesOn) {
  const std::string dir = OpenDoc("wb1");
  const std::size_t mark = Mark();
  Announce("wb1", 1, "http://h/wb1/gone.jpg");
  Announce("wb1", 2, "http://h/wb1/next.jpg");
  const std::string get1 = Get("http://h/wb1/gone.jpg", "WHITEBOARD_wb1_1", dir + "gone.jpg");
  for (int i = 0; i < 3; ++i) Fail("WHITEBOARD_wb1_1", 404);
  EXPECT_EQ(Docs(mark),
            (std::vector<std::string>{get1, get1, get1, Page("wb1", 1, "", 404),
                                      Get("http://h/wb1/next.jpg", "WHITEBOARD_wb1_2", dir + "next.jpg")}));
}

// Closing the whiteboard whose file is downloading lets the next
// whiteboard's file start; the late end of the old download changes nothing.
TEST_F(SkriboDownloads, ClosingTheDownloadingWhiteboardStartsTheNext) {
  const std::string dir1 = OpenDoc("wb1");
  const std::string dir2 = OpenDoc("wb2");
  const std::size_t mark = Mark();
  Announce("wb1", 1, "http://h/wb1/a.jpg");
  Announce("wb1", 2, "http://h/wb1/b.jpg");
  Announce("wb2", 1, "http://h/wb2/c.jpg");
  EXPECT_EQ(skribo.CloseWBoardChannel("wb1"), 0);
  std::ofstream(dir1 + "a.jpg") << "late";
  skribo.EndTransFile("WHITEBOARD_wb1_1", (dir1 + "a.jpg").c_str(), 4, 2, "", 0, nullptr);
  EXPECT_EQ(Docs(mark),
            (std::vector<std::string>{Get("http://h/wb1/a.jpg", "WHITEBOARD_wb1_1", dir1 + "a.jpg"),
                                      Get("http://h/wb2/c.jpg", "WHITEBOARD_wb2_1", dir2 + "c.jpg")}));
  Finish("WHITEBOARD_wb2_1", dir2 + "c.jpg");
  EXPECT_EQ(Docs(mark).back(), Page("wb2", 1, dir2 + "c.jpg", 0));
}

// A picture of this client: its one page is uploaded over the whiteboard's
// file channel and shown at once; the upload's end announces it and closes
// the channel.
TEST_F(SkriboDownloads, ASharedPictureIsUploadedAnnouncedAndItsChannelClosed) {
  const std::string picture = root + "/photo.PNG";
  std::ofstream(picture) << "png";
  const std::string dir = root + "/DocShare/wb1/";
  const std::size_t mark = Mark();
  skribo.CreateShareDocChannel(dir.c_str(), "wb1", "127.0.0.1", 9, "127.0.0.1", 7000, true, picture.c_str(),
                               "conf-file-1", 0, 0, false, "");
  skribo.OnOpenOK("wb1", proxy);
  std::vector<std::string> calls;
  for (const auto& message : core.Messages()) {
    if (message.msgId == msg::kCreateFileChannel) {
      // The file-transfer module owns the connection record it was given.
      const std::string line = skribo_test::Short(message);
      const std::string hex = line.substr(line.rfind(':') + 1);
      auto* info = reinterpret_cast<CONNECTIONINFO*>(std::strtoull(hex.c_str(), nullptr, 16));
      ASSERT_NE(info, nullptr);
      EXPECT_EQ(info->sRelayIP, "127.0.0.1");
      EXPECT_EQ(info->nRelayport, 7000);
      EXPECT_EQ(info->nRole, 1);
      EXPECT_EQ(info->nIOServiceType, 5);
      delete info;
    }
  }
  for (const std::string& line : Events(mark)) {
    const int id = std::stoi(line.substr(0, line.find('\t')));
    if (id == msg::kSendFile || id == msg::kCloseFileChannel || id == msg::kOnWBoardPageBackground ||
        id == msg::kOnWBoardPrintEnd)
      calls.push_back(line);
  }
  ASSERT_EQ(calls.size(), 2u);
  EXPECT_EQ(calls[0].rfind("147\ts:wb1\ts:WHITEBOARD_wb1_1\ts:" + picture + "\ti:6\tl:0", 0), 0u) << calls[0];
  EXPECT_EQ(calls[1], Page("wb1", 1, picture, 0));

  // Another business's upload end is not this whiteboard's.
  const std::size_t sent = proxy->Sent().size();
  const std::size_t before = Mark();
  skribo.EndTransFile("WHITEBOARD_wb1_1", picture.c_str(), 3, 1, "http://f/wb1/photo.PNG", 3, nullptr);
  EXPECT_EQ(proxy->Sent().size(), sent);
  skribo.EndTransFile("WHITEBOARD_wb1_1", picture.c_str(), 3, 1, "http://f/wb1/photo.PNG", 6, nullptr);
  const std::vector<std::string> records = proxy->Sent();
  ASSERT_EQ(records.size(), sent + 1);
  MWhiteBoardMessage announced;
  ASSERT_TRUE(announced.ParseFromString(records.back()));
  EXPECT_EQ(announced.smediaid(), "wb1");
  EXPECT_EQ(announced.ewhiteboardtype(), WHITEBOARDTYPE_ADDDOC);
  EXPECT_EQ(announced.mdocfiledescmsg().sfilename(), "photo.PNG");
  EXPECT_EQ(announced.mdocfiledescmsg().sfileid(), "WHITEBOARD_wb1_1");
  EXPECT_EQ(announced.mdocfiledescmsg().sdownurl(), "http://f/wb1/photo.PNG");
  EXPECT_EQ(Events(before), (std::vector<std::string>{"146\ts:wb1"}));
  // The channel is closed once: the object's end closes nothing more.
  EXPECT_EQ(skribo.CloseWBoardChannel("wb1"), 0);
  for (const std::string& line : Events(before + 1)) EXPECT_NE(line, "146\ts:wb1");
}

TEST(SkriboPersonalSpaceUrls, StoredDocumentsAreFoundByTheirPageStem) {
  EXPECT_EQ(skribo::PersonalSpacePageUrl("http://h/m/abc", 2), "http://h/m/abc_2.jpg");
  EXPECT_EQ(skribo::PersonalSpacePageUrl("http://h/m/one.jpg", 2), "http://h/m/one.jpg");
  EXPECT_EQ(skribo::PersonalSpacePageUrl("http://h.x/m/abc", 1), "http://h.x/m/abc_1.jpg");
  EXPECT_EQ(skribo::PersonalSpacePresentationUrl("http://h/m/abc", "deck.PPTX"), "http://h/m/deck.PPTX.ppt");
  EXPECT_EQ(skribo::PersonalSpacePresentationUrl("http://h/m/abc", "old.ppt"), "http://h/m/old.ppt");
  // The add's location by document type: a picture itself, a converted
  // document's page stem, nothing for anything else.
  struct Case {
    int docType;
    const char* url;
    const char* location;
  };
  const Case cases[] = {
      {skribo::kPictureDoc, "http://f/m/photo_x.png", "http://f/m/photo_x.png"},
      {skribo::kConvertedDoc, "http://f/m/1b2c_3.jpg", "http://f/m/1b2c"},
      {skribo::kConvertedDoc, "http://f/m/plain", "http://f/m/plain"},
      {skribo::kPersonalSpaceDoc, "http://f/m/1b2c_3.jpg", ""},
      {0, "http://f/m/1b2c_3.jpg", ""},
  };
  for (const Case& c : cases)
    EXPECT_EQ(skribo::PersonalSpaceLocation(c.docType, c.url), c.location) << c.docType << " " << c.url;
}

// Shares of stored documents: fetched page by page from their location,
// each page announced once to the other members.
class SkriboPersonalShares : public SkriboDownloads {
 protected:
  std::string Share(const std::string& mediaId, const std::string& name, int pages,
                    const std::string& location, bool open = true) {
    const std::string dir = (fs::path(root) / "DocShare" / mediaId).string() + "/";
    skribo.CreateShareDocChannel(dir.c_str(), mediaId.c_str(), "127.0.0.1", 9, "", 0, true, name.c_str(),
                                 ("stored-" + mediaId).c_str(), pages, 1234, false, location.c_str());
    if (open) skribo.OnOpenOK(mediaId, proxy);
    return dir;
  }
  // The downloads, pages and page events from `from` on.
  std::vector<std::string> Steps(std::size_t from) {
    std::vector<std::string> out;
    for (const std::string& line : Events(from)) {
      const int id = std::stoi(line.substr(0, line.find('\t')));
      if (id == msg::kFileTransDownloadFile || id == msg::kOnWBoardPageBackground ||
          id == msg::kOnWBoardDynPPTInfoReport || id == msg::kOnWBoardPageAdded ||
          id == msg::kOnWBoardPageActive)
        out.push_back(line);
    }
    return out;
  }
  // The document records sent from `from` on, as "type fileId url".
  std::vector<std::string> Records(std::size_t from) {
    std::vector<std::string> out;
    const std::vector<std::string> sent = proxy->Sent();
    for (std::size_t i = from; i < sent.size(); ++i) {
      MWhiteBoardMessage record;
      if (!record.ParseFromString(sent[i]) || !record.has_mdocfiledescmsg()) continue;
      out.push_back(std::to_string(record.ewhiteboardtype()) + " " + record.mdocfiledescmsg().sfileid() +
                    " " + record.mdocfiledescmsg().sdownurl());
    }
    return out;
  }
};

// Three stored pages fetched in turn; pages 2 and 3 added; page 1 made
// current when page 3 starts; one record per page, none for a retry.
TEST_F(SkriboPersonalShares, AStoredDocumentIsFetchedPageByPageAndAnnounced) {
  const std::size_t mark = Mark();
  const std::size_t sent = proxy->Sent().size();
  const std::string dir = Share("ps1", "report.docx", 3, "http://h/ps1/abc");
  const std::string own = std::to_string(skribo_test::kOwn);
  const std::string page1 = "20206\tl:" + own + "\ts:ps1\ti:1\ti:0";
  Finish("WHITEBOARD_ps1_1", dir + "abc_1.jpg");
  Fail("WHITEBOARD_ps1_2", 404);
  Finish("WHITEBOARD_ps1_2", dir + "abc_2.jpg");
  Finish("WHITEBOARD_ps1_3", dir + "abc_3.jpg");
  EXPECT_EQ(Steps(mark), (std::vector<std::string>{
                             "20205\ts:ps1\ti:1",
                             page1,
                             Get("http://h/ps1/abc_1.jpg", "WHITEBOARD_ps1_1", dir + "abc_1.jpg"),
                             Page("ps1", 1, dir + "abc_1.jpg", 0),
                             "20205\ts:ps1\ti:2",
                             Get("http://h/ps1/abc_2.jpg", "WHITEBOARD_ps1_2", dir + "abc_2.jpg"),
                             Get("http://h/ps1/abc_2.jpg", "WHITEBOARD_ps1_2", dir + "abc_2.jpg"),
                             Page("ps1", 2, dir + "abc_2.jpg", 0),
                             "20205\ts:ps1\ti:3",
                             page1,
                             Get("http://h/ps1/abc_3.jpg", "WHITEBOARD_ps1_3", dir + "abc_3.jpg"),
                             Page("ps1", 3, dir + "abc_3.jpg", 0),
                         }));
  EXPECT_EQ(Records(sent), (std::vector<std::string>{"10 WHITEBOARD_ps1_1 http://h/ps1/abc_1.jpg",
                                                     "10 WHITEBOARD_ps1_2 http://h/ps1/abc_2.jpg",
                                                     "10 WHITEBOARD_ps1_3 http://h/ps1/abc_3.jpg"}));
}

// A stored pptx: after its last page its slide show is fetched beside the
// pages under its name with ".ppt", announced and shown.
TEST_F(SkriboPersonalShares, AStoredPresentationAlsoFetchesItsSlideShow) {
  const std::size_t sent = proxy->Sent().size();
  const std::string dir = Share("ps1", "deck.pptx", 1, "http://h/ps1/guid");
  const std::size_t mark = Mark();
  Finish("WHITEBOARD_ps1_1", dir + "guid_1.jpg");
  Finish("WHITEBOARD_ps1", dir + "deck.pptx.ppt");
  EXPECT_EQ(Steps(mark), (std::vector<std::string>{
                             Page("ps1", 1, dir + "guid_1.jpg", 0),
                             Get("http://h/ps1/deck.pptx.ppt", "WHITEBOARD_ps1", dir + "deck.pptx.ppt"),
                             "20209\ts:ps1\ts:" + dir + "deck.pptx.ppt",
                         }));
  EXPECT_EQ(Records(sent), (std::vector<std::string>{"10 WHITEBOARD_ps1_1 http://h/ps1/guid_1.jpg",
                                                     "14 WHITEBOARD_ps1 http://h/ps1/deck.pptx.ppt"}));
}

// Shares opened together run one after the other; one whose folder cannot
// be made, or whose page is given up, lets the next one go on.
TEST_F(SkriboPersonalShares, SharesRunOneAfterTheOther) {
  fs::create_directories(fs::path(root) / "DocShare");
  std::ofstream(root + "/DocShare/bad") << "a file where the folder's parent would be";
  const std::size_t mark = Mark();
  const std::string dir1 = Share("ps1", "a.docx", 1, "http://h/ps1/a");
  Share("bad/x", "b.docx", 1, "http://h/bad/b");
  const std::string dir3 = Share("ps3", "c.docx", 1, "http://h/ps3/c");
  const std::string dir4 = Share("ps4", "d.docx", 1, "http://h/ps4/d.jpg", false);
  const std::string get1 = Get("http://h/ps1/a_1.jpg", "WHITEBOARD_ps1_1", dir1 + "a_1.jpg");
  const std::string get3 = Get("http://h/ps3/c_1.jpg", "WHITEBOARD_ps3_1", dir3 + "c_1.jpg");
  const auto downloads = [&] {
    std::vector<std::string> out;
    for (const std::string& line : Steps(mark))
      if (line.rfind("11110\t", 0) == 0) out.push_back(line);
    return out;
  };
  EXPECT_EQ(downloads(), (std::vector<std::string>{get1}));
  Finish("WHITEBOARD_ps1_1", dir1 + "a_1.jpg");
  EXPECT_EQ(downloads(), (std::vector<std::string>{get1, get3}));
  for (int i = 0; i < 3; ++i) Fail("WHITEBOARD_ps3_1", 404);
  // The last one, not yet open, starts at once; its location names its one picture.
  const std::string get4 = Get("http://h/ps4/d.jpg", "WHITEBOARD_ps4_1", dir4 + "d.jpg");
  const std::vector<std::string> all = downloads();
  ASSERT_EQ(all.size(), 5u);
  EXPECT_EQ(all.back(), get4);
  // Its close ends the run: a later share starts at once.
  EXPECT_EQ(skribo.CloseWBoardChannel("ps4"), 0);
  Share("ps5", "e.docx", 1, "http://h/ps5/e");
  EXPECT_EQ(downloads().back(), Get("http://h/ps5/e_1.jpg", "WHITEBOARD_ps5_1",
                                    (fs::path(root) / "DocShare" / "ps5").string() + "/e_1.jpg"));
}

}  // namespace
