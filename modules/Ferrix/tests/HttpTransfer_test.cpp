// HTTP downloads and uploads of the file-transfer module against real peers
// on loopback: nginx (ranges, a location without ranges, an upload location
// that keeps each body), tinyproxy, and the stand-in's raw role as a
// misbehaving server. Tickora's timers are played by the test (Side).

#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>

#include "FerrixTestSupport.h"
#include "FileBlocks.h"
#include "Nginx.h"
#include "Tinyproxy.h"
#include "message.pb.h"
#include "palvo/LogController.h"
#include "util/Base64.h"

namespace ferrix::test {
namespace {

namespace json = standin::json;

constexpr int kPlain = 1;
constexpr int kAes = 2;

// What nginx logs of each request: path, Range header, status, body bytes.
const char kRangeLog[] = "log_format ranges '$uri|$http_range|$status|$body_bytes_sent';";

std::string NginxLocations(const std::string& www) {
  return "access_log @DIR@/ranges.log ranges;\n"
         // Slow enough to pause in the middle of a file.
         "location /slow/ { alias " +
         www +
         "/files/; limit_rate 200k; }\n"
         // Answers a Range request with the whole file (200).
         "location /whole/ { alias " +
         www +
         "/files/; max_ranges 0; limit_rate 200k; }\n"
         // Keeps each request body whole in a file and names it.
         "location = /upload/save {\n"
         "  client_body_in_file_only on; client_max_body_size 0;\n"
         "  proxy_pass http://127.0.0.1:@PORT@/stored;\n"
         "  proxy_set_header X-Body-File $request_body_file;\n"
         "  proxy_pass_request_body off; proxy_set_header Content-Length \"\";\n"
         "}\n"
         "location = /stored {\n"
         "  if ($http_x_body_file ~ \"([^/]+)$\") { set $stored $1; }\n"
         "  return 200 \"Stored in: $stored\\r\\n\";\n"
         "}\n"
         "location = /upload/fail { return 500; }\n";
}

class HttpTransfer : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!standin::NginxProcess::Available()) GTEST_SKIP() << "nginx is not installed";
    ASSERT_FALSE(m_www.Path().empty());
    fs::create_directories(m_www / "files");
    m_content = Pattern(300000, 5);
    WriteFile(m_www / "files/plain.bin", m_content);
    m_nginx = std::make_unique<standin::NginxProcess>(
        standin::NginxProcess::Options{m_www.Path(), NginxLocations(m_www.Path()), kRangeLog});
    ASSERT_TRUE(m_nginx->Ready()) << m_nginx->ErrorLog();
  }

  static void Download(Side& side, const std::string& url, const std::string& fileId, const std::string& save,
                       int encrypt = kPlain) {
    ParamXml params;
    params.AddString(url).AddString(fileId).AddString(save).AddInt(encrypt);
    side.bus.Post(msg::kFileTransDownloadFile, params.ToString(), false, 0);
  }
  static void Upload(Side& side, const std::string& fileId, const std::string& url, const std::string& path) {
    ParamXml params;
    params.AddString(fileId).AddString(url).AddString(path);
    side.bus.Post(msg::kHttpUploadFile, params.ToString(), false, 0);
  }
  static void UseProxy(Side& side, int port, const std::string& user, const std::string& password) {
    ParamXml params;
    params.AddInt(1).AddString("127.0.0.1").AddInt(port).AddString(user).AddString(password).AddString("");
    side.bus.Post(msg::kUseProxy, params.ToString(), false, 0);
  }

  // The raw role's next answer: parts 30 ms apart, then a close or not.
  static bool SetReply(standin::StandinProcess& raw, const std::vector<std::string>& parts, bool close) {
    json::Array hex;
    for (const std::string& part : parts) hex.push_back(json::ToHex(part));
    return raw
        .Command({{"cmd", "set"},
                  {"role", "raw"},
                  {"reply_parts", hex},
                  {"gap_ms", 30},
                  {"close_after_reply", close}})["ok"]
        .Bool();
  }

  // The lines nginx logged: "uri|range|status|bytes".
  std::vector<std::string> RangeLog() {
    std::ifstream in(m_nginx->Dir() + "/ranges.log");
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
  }

  // Waits for the end (21106) or a failure (21108) of fileId.
  static bool WaitDone(Side& side, const std::string& fileId) {
    return side.reports.WaitFor([&] {
      return side.reports.Count(fileId, msg::kOnFileTransEnd) +
                 side.reports.Count(fileId, msg::kOnFileTransFailure) >
             0;
    });
  }

  static void ExpectFailure(Side& side, const std::string& fileId, int code, int trans) {
    ASSERT_TRUE(side.reports.WaitEvent(fileId, msg::kOnFileTransFailure));
    const Event failure = side.reports.First(fileId, msg::kOnFileTransFailure);
    EXPECT_EQ(failure.code, code);
    EXPECT_EQ(failure.trans, trans);
  }

  TempDir m_www;
  TempDir m_dir;
  std::string m_content;
  std::unique_ptr<standin::NginxProcess> m_nginx;
};

// ---- Downloads ----

// Plain downloads, one table: nginx, a gateway URL, and scripted answers of
// the stand-in's raw role.
TEST_F(HttpTransfer, DownloadsFinishOrFailOnce) {
  standin::StandinProcess raw({"raw"});
  ASSERT_TRUE(raw.Ready());
  const std::string rawUrl = "http://127.0.0.1:" + std::to_string(raw.Port("raw")) + "/file.bin";
  Side side;
  // A login whose gateway list names 10.9.8.7, and the file media server.
  QuarvMessage login;
  login.set_etype(EMESSAGETYPE_LOGIN);
  login.set_ebusinesstype(BT_IM);
  login.set_eresult(QUARV_SUCCESS);
  login.mutable_mloginmsg()->set_eloginopertype(ELOGINOPERTYPE_LOGIN);
  login.mutable_mloginmsg()->add_mgwipaddrmsglist()->set_sip("10.9.8.7");
  side.ctrl.OnRecvMessageLogin(&login);
  QuarvMessage config;
  config.set_etype(EMESSAGETYPE_GETMEDIACONFIG);
  MMediaConfigMessage* file = config.mutable_mgetmediaconfigmsg()->add_mmediaconfigmsglist();
  file->set_emediatype(EMEDIATYPE_FILE);
  MIpAddrMessage* address = file->add_mipaddrmsglist();
  address->set_sip("203.0.113.1");
  address->set_nport(1);
  address->set_eiptype(EIPTYPE_TCP);
  side.ctrl.OnRecvMessageGetMediaConfig(&config);

  const std::string port = std::to_string(m_nginx->Port());
  struct Case {
    const char* name;
    std::string url;
    std::vector<std::string> rawParts;  // the raw role's answer, sent 30 ms apart, then it closes
    int failure;                        // 0: finishes
    std::string content;
  };
  const std::vector<Case> cases = {
      {"plain", m_nginx->Url("/files/plain.bin"), {}, 0, m_content},
      {"missing", m_nginx->Url("/files/missing.bin"), {}, 404, ""},
      {"gateway", "http://10.9.8.7:" + port + "/files/plain.bin", {}, 0, m_content},
      {"gateway without port or path", "http://10.9.8.7", {}, 414, ""},
      {"more than announced", rawUrl, {"HTTP/1.1 200 OK\r\nContent-Length: 5\r\n\r\nabcdefgh"}, 408, ""},
      {"head and body in one read",
       rawUrl,
       {"HTTP/1.1 200 OK\r\nContent-Length: 5\r\n\r\nabcde"},
       0,
       "abcde"},
      {"split head",
       rawUrl,
       {"HTTP/1.1 206 Partial Content\r\nContent-Ra", "nge: bytes 0-4/5\r\nContent-Length: 5\r\n\r\nab",
        "cde"},
       0,
       "abcde"},
      {"206 at another offset",
       rawUrl,
       {"HTTP/1.1 206 Partial Content\r\nContent-Range: bytes 9-13/14\r\nContent-Length: 5\r\n\r\nabcde"},
       404,
       ""},
      {"empty file", rawUrl, {"HTTP/1.1 200 OK\r\nContent-Length: 0\r\n\r\n"}, 0, ""},
      {"lower-case names",
       rawUrl,
       {"HTTP/1.1 200 OK\r\ncontent-type: x\r\ncontent-length: 5\r\n\r\nabcde"},
       0,
       "abcde"},
      {"no length: read to the end", rawUrl, {"HTTP/1.1 200 OK\r\n\r\nabc", "defg"}, 0, "abcdefg"},
      {"no length and no body", rawUrl, {"HTTP/1.1 200 OK\r\nServer: x\r\n\r\n"}, 409, ""},
      {"two lengths",
       rawUrl,
       {"HTTP/1.1 200 OK\r\nContent-Length: 5\r\nContent-Length: 6\r\n\r\nabcde"},
       404,
       ""},
      {"length -1", rawUrl, {"HTTP/1.1 200 OK\r\nContent-Length: -1\r\n\r\nabcde"}, 404, ""},
      {"chunks",
       rawUrl,
       {"HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n5\r\nabcde\r\n0\r\n\r\n"},
       404,
       ""},
      {"a server that stops half-way",
       rawUrl,
       {"HTTP/1.1 200 OK\r\nContent-Length: 100\r\n\r\nabc"},
       409,
       ""},
      {"a terabyte announced",
       rawUrl,
       {"HTTP/1.1 200 OK\r\nContent-Length: 1000000000000\r\n\r\nabc"},
       400,
       ""},
  };
  int index = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string id = "dl-" + std::to_string(++index);
    if (!c.rawParts.empty()) {
      ASSERT_TRUE(SetReply(raw, c.rawParts, true));
    }
    const std::string save = m_dir / (id + ".bin");
    Download(side, c.url, id, save);
    ASSERT_TRUE(WaitDone(side, id));
    if (c.failure != 0) {
      // A lost connection is no failure of a direction.
      ExpectFailure(side, id, c.failure, c.failure == 409 ? 0 : kTransRecv);
      EXPECT_FALSE(fs::exists(save + ".bk"));
      EXPECT_FALSE(fs::exists(save));
      continue;
    }
    ASSERT_TRUE(side.reports.WaitEvent(id, msg::kEndTransFile));
    const Event end = side.reports.First(id, msg::kOnFileTransEnd);
    EXPECT_EQ(end.path, save);
    EXPECT_EQ(end.number, static_cast<std::int64_t>(c.content.size()));
    EXPECT_EQ(end.code, kTransRecv);
    EXPECT_EQ(side.reports.First(id, msg::kEndTransFile).path, save);
    EXPECT_EQ(side.reports.Count(id, msg::kOnFileTransBegin), 1);
    EXPECT_TRUE(ReadFile(save) == c.content);
    EXPECT_FALSE(fs::exists(save + ".bk"));
  }
  // Nothing came after any of them: a last download shows that the bus is
  // through, then every file had exactly one report.
  Download(side, m_nginx->Url("/files/plain.bin"), "last", m_dir / "last.bin");
  ASSERT_TRUE(side.reports.WaitEvent("last", msg::kOnFileTransEnd));
  for (int i = 1; i <= index; ++i) {
    const std::string id = "dl-" + std::to_string(i);
    SCOPED_TRACE(id);
    EXPECT_EQ(side.reports.Count(id, msg::kOnFileTransEnd) + side.reports.Count(id, msg::kOnFileTransFailure),
              1);
  }
  EXPECT_EQ(side.ctrl.DownloadCount(), 0u);
}

// The bounds of a download, one table: the configured maximum of a whole
// file, and the free space of the save folder (under a maximum that lets
// any length through). A length over a bound fails before the partial file
// is opened: no begin, no file. A body without a length stops at the
// maximum.
TEST_F(HttpTransfer, DownloadsOverABoundFail) {
  standin::StandinProcess raw({"raw"});
  ASSERT_TRUE(raw.Ready());
  const std::string rawUrl = "http://127.0.0.1:" + std::to_string(raw.Port("raw")) + "/file.bin";
  Side ten(true, {}, "10");
  Side unbounded(true, {}, "18446744073709551615");
  const struct {
    const char* name;
    Side& side;
    std::string answer;
    int failure;  // 0: finishes
  } cases[] = {
      {"length at the maximum", ten, "HTTP/1.1 200 OK\r\nContent-Length: 10\r\n\r\n0123456789", 0},
      {"length over the maximum", ten, "HTTP/1.1 200 OK\r\nContent-Length: 11\r\n\r\n0123456789x", 400},
      {"no length, at the maximum", ten, "HTTP/1.1 200 OK\r\n\r\n0123456789", 0},
      {"no length, over the maximum", ten, "HTTP/1.1 200 OK\r\n\r\n0123456789x", 408},
      {"length over the free space", unbounded,
       "HTTP/1.1 200 OK\r\nContent-Length: 1000000000000000000\r\n\r\nab", 400},
  };
  int index = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string id = "bound-" + std::to_string(++index);
    ASSERT_TRUE(SetReply(raw, {c.answer}, true));
    const std::string save = m_dir / (id + ".bin");
    Download(c.side, rawUrl, id, save);
    ASSERT_TRUE(WaitDone(c.side, id));
    if (c.failure == 0) {
      ASSERT_EQ(c.side.reports.Count(id, msg::kOnFileTransFailure), 0);
      EXPECT_TRUE(ReadFile(save) == "0123456789");
      continue;
    }
    ExpectFailure(c.side, id, c.failure, kTransRecv);
    EXPECT_EQ(c.side.reports.Count(id, msg::kOnFileTransBegin), c.failure == 400 ? 0 : 1);
    EXPECT_FALSE(fs::exists(save + ".bk"));
    EXPECT_FALSE(fs::exists(save));
  }
}

// Pause, then resume: the second GET asks for the rest. With ranges the
// server sends the rest (206); without, the whole file again (200), which
// replaces the partial file. One 21104; 21106 with the whole size.
TEST_F(HttpTransfer, PauseAndResume) {
  Side side;
  for (const char* location : {"/slow/", "/whole/"}) {
    SCOPED_TRACE(location);
    const std::string id = std::string("pause") + location[1];
    const std::string save = m_dir / (id + ".bin");
    Download(side, m_nginx->Url(std::string(location) + "plain.bin"), id, save);
    ASSERT_TRUE(
        side.reports.WaitFor([&] { return fs::exists(save + ".bk") && fs::file_size(save + ".bk") > 0; }));
    side.PostText(msg::kFileTransPauseDownloadFile, id);
    ASSERT_TRUE(side.reports.WaitFor([&] {
      const auto beats = side.Beats();
      return std::find(beats.begin(), beats.end(), "182 " + id) != beats.end();
    }));
    // The pause closed the partial file: its size stays.
    const auto paused = fs::file_size(save + ".bk");
    ASSERT_LT(paused, m_content.size());
    side.PostText(msg::kFileTransResumeDownloadFile, id);
    ASSERT_TRUE(WaitDone(side, id));
    ASSERT_EQ(side.reports.Count(id, msg::kOnFileTransFailure), 0);
    EXPECT_EQ(side.reports.Count(id, msg::kOnFileTransBegin), 1);
    EXPECT_EQ(side.reports.First(id, msg::kOnFileTransEnd).number,
              static_cast<std::int64_t>(m_content.size()));
    EXPECT_TRUE(ReadFile(save) == m_content);
    const std::vector<std::string> log = RangeLog();
    ASSERT_FALSE(log.empty());
    const std::string rest = std::to_string(m_content.size() - paused);
    const std::string expected =
        std::string(location) + "plain.bin|bytes=" + std::to_string(paused) + "-|" +
        (location == std::string("/slow/") ? "206|" + rest : "200|" + std::to_string(m_content.size()));
    EXPECT_EQ(log.back(), expected);
  }
}

// A file stored encrypted by the file role and served by nginx comes out
// decrypted; its frames count towards the Content-Length.
TEST_F(HttpTransfer, EncryptedStoredFileIsDecrypted) {
  standin::StandinProcess server({"file"});
  ASSERT_TRUE(server.Ready());
  ASSERT_TRUE(server
                  .Command({{"cmd", "set"},
                            {"role", "file"},
                            {"store_dir", m_www / "files"},
                            {"url_base", m_nginx->Url("/files")}})["ok"]
                  .Bool());
  Side alice;
  const std::string content = Pattern(65507 * 2 + 100, 9);
  WriteFile(m_dir / "secret.txt", content);
  alice.RelayChannel("up", server.Port("file"));
  alice.SendFile("up", "enc", m_dir / "secret.txt", true, 0);
  ASSERT_TRUE(alice.reports.WaitEvent("enc", msg::kOnFileTransEnd));
  const std::string url = alice.reports.First("enc", msg::kOnFileTransEnd).url;
  EXPECT_EQ(url, m_nginx->Url("/files/enc.txt"));
  // Three frames: 65528 + 65528 + 120 stored bytes.
  EXPECT_EQ(fs::file_size(m_www / "files/enc.txt"), 65528u * 2 + 120u);

  Side bob;
  const std::string save = m_dir / "secret-copy.txt";
  Download(bob, url, "enc", save, kAes);
  ASSERT_TRUE(WaitDone(bob, "enc"));
  ASSERT_EQ(bob.reports.Count("enc", msg::kOnFileTransFailure), 0);
  EXPECT_TRUE(ReadFile(save) == content);
  EXPECT_EQ(bob.reports.First("enc", msg::kOnFileTransEnd).number, 65528 * 2 + 120);

  // The same bytes with a damaged frame header fail with 405.
  std::string stored = ReadFile(m_www / "files/enc.txt");
  stored[65528] = 9;
  WriteFile(m_www / "files/broken.txt", stored);
  Download(bob, m_nginx->Url("/files/broken.txt"), "broken", m_dir / "broken.txt", kAes);
  ExpectFailure(bob, "broken", 405, kTransRecv);
  EXPECT_FALSE(fs::exists(m_dir / "broken.txt.bk"));
}

// A server that never answers: 410 at the third progress check.
TEST_F(HttpTransfer, NoProgressFailsAtTheThirdCheck) {
  standin::StandinProcess raw({"raw"});
  ASSERT_TRUE(raw.Ready());
  ASSERT_TRUE(raw.Command({{"cmd", "set"},
                           {"role", "raw"},
                           {"reply_after", std::string("never")},
                           {"reply_parts", json::Array{json::ToHex("x")}}})["ok"]
                  .Bool());
  Side side;
  Download(side, "http://127.0.0.1:" + std::to_string(raw.Port("raw")) + "/f", "idle", m_dir / "idle.bin");
  ASSERT_TRUE(side.FireTimerTimes("idle", 2));
  ASSERT_TRUE(side.reports.WaitFor([&] { return side.Running("idle"); }));
  EXPECT_EQ(side.reports.Count("idle", msg::kOnFileTransFailure), 0);
  ASSERT_TRUE(side.FireTimer("idle"));
  ExpectFailure(side, "idle", 410, kTransRecv);
  EXPECT_EQ(side.ctrl.DownloadCount(), 0u);
  EXPECT_EQ(side.reports.Count("idle", msg::kOnFileTransFailure), 1);
}

// Lost signalling ends every download: one 409 with trans type 0 each, and
// every partial file goes.
TEST_F(HttpTransfer, LostSignallingEndsEveryDownload) {
  standin::StandinProcess raw({"raw"});
  ASSERT_TRUE(raw.Ready());
  // A head and three of the hundred bytes, then silence.
  ASSERT_TRUE(raw.Command({{"cmd", "set"},
                           {"role", "raw"},
                           {"reply_parts", json::Array{json::ToHex(
                                               "HTTP/1.1 200 OK\r\nContent-Length: 100\r\n\r\nabc")}}})["ok"]
                  .Bool());
  Side side;
  const std::string url = "http://127.0.0.1:" + std::to_string(raw.Port("raw")) + "/f";
  for (const char* id : {"a", "b"}) Download(side, url, id, m_dir / id);
  ASSERT_TRUE(side.reports.WaitFor([&] {
    return side.reports.Count("a", msg::kOnFileTransBegin) +
               side.reports.Count("b", msg::kOnFileTransBegin) ==
           2;
  }));
  ASSERT_TRUE(side.reports.WaitFor([&] { return fs::exists(m_dir / "a.bk") && fs::exists(m_dir / "b.bk"); }));
  side.bus.Post(msg::kOnImDisconnected, "", false, 0);
  for (const char* id : {"a", "b"}) {
    SCOPED_TRACE(id);
    ExpectFailure(side, id, 409, 0);
    EXPECT_EQ(side.reports.Count(id, msg::kOnFileTransFailure), 1);
    EXPECT_FALSE(fs::exists(m_dir / (std::string(id) + ".bk")));
  }
  EXPECT_EQ(side.ctrl.DownloadCount(), 0u);
}

// ---- Uploads ----

// The file part that nginx stored: the bytes between the part's head and the
// closing part (its fixed text, which ends the body).
std::string StoredFilePart(const std::string& body) {
  const std::string boundary = "---------------------------3494842801609615879887559982";
  const std::string tail = "\r\n--" + boundary +
                           "\r\nContent-Disposition: form-data; name=\"submit\"\r\n\r\nSubmit\r\n--" +
                           boundary + "--\r\n";
  const std::size_t start = body.find("\r\n\r\n");
  if (start == std::string::npos || body.size() < start + 4 + tail.size() ||
      body.compare(body.size() - tail.size(), tail.size(), tail) != 0)
    return {};
  return body.substr(start + 4, body.size() - tail.size() - start - 4);
}

TEST_F(HttpTransfer, UploadStoresTheFileAndReportsItsUrl) {
  Side side;
  const std::string content = Pattern(200000, 3);
  WriteFile(m_dir / "b.jpg", content);
  const std::string url = m_nginx->Url("/upload/save");
  Upload(side, "F1", url, m_dir / "b.jpg");
  ASSERT_TRUE(WaitDone(side, "F1"));
  ASSERT_EQ(side.reports.Count("F1", msg::kOnFileTransFailure), 0);
  const Event end = side.reports.First("F1", msg::kOnFileTransEnd);
  EXPECT_EQ(end.path, "b.jpg");
  EXPECT_EQ(end.number, 200000);
  EXPECT_EQ(end.code, kTransSend);
  const std::string prefix = m_nginx->Url("/upload/");
  ASSERT_EQ(end.url.compare(0, prefix.size(), prefix), 0) << end.url;
  const std::string stored = end.url.substr(prefix.size());
  ASSERT_TRUE(side.reports.WaitEvent("F1", msg::kEndTransFile));
  EXPECT_EQ(side.reports.First("F1", msg::kEndTransFile).url, end.url);
  const std::string body = ReadFile(m_nginx->Dir() + "/body/" + stored);
  EXPECT_NE(body.find("filename=\"F1.jpg\""), std::string::npos);
  EXPECT_TRUE(StoredFilePart(body) == content);

  // The service refuses (500), the file is missing, nothing listens.
  Upload(side, "F2", m_nginx->Url("/upload/fail"), m_dir / "b.jpg");
  ExpectFailure(side, "F2", 403, kTransSend);
  Upload(side, "F3", url, m_dir / "missing.jpg");
  ExpectFailure(side, "F3", 406, kTransSend);
  Upload(side, "F4", "http://127.0.0.1:" + std::to_string(standin::FreeLoopbackPort()) + "/up",
         m_dir / "b.jpg");
  ExpectFailure(side, "F4", 301, kTransSend);
}

// Answers of the raw role: split into two segments, a 200 that names no
// stored file, a close before any answer.
TEST_F(HttpTransfer, UploadAnswers) {
  standin::StandinProcess raw({"raw"});
  ASSERT_TRUE(raw.Ready());
  const std::string url = "http://127.0.0.1:" + std::to_string(raw.Port("raw")) + "/store/up";
  WriteFile(m_dir / "a.txt", "hello");
  Side side;
  const struct {
    const char* id;
    std::vector<std::string> parts;
    int failure;
  } cases[] = {
      {"split", {"HTTP/1.1 200 OK\r\nContent-Le", "ngth: 20\r\n\r\nStored in: x7.txt\r\n"}, 0},
      {"body later", {"HTTP/1.1 200 OK\r\nContent-Length: 20\r\n\r\n", "Stored in: x7.txt\r\n"}, 0},
      {"no name", {"HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nok"}, 403},
      {"closed", {""}, 409},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.id);
    ASSERT_TRUE(SetReply(raw, c.parts, true));
    Upload(side, c.id, url, m_dir / "a.txt");
    ASSERT_TRUE(WaitDone(side, c.id));
    if (c.failure != 0) {
      ExpectFailure(side, c.id, c.failure, kTransSend);
      continue;
    }
    EXPECT_EQ(side.reports.First(c.id, msg::kOnFileTransEnd).url,
              "http://127.0.0.1:" + std::to_string(raw.Port("raw")) + "/store/x7.txt");
  }
}

// The upload's Host header carries the port whenever its URL names one: sent
// straight to the raw role on its port, and through the raw role playing an
// HTTP proxy to a URL without a port.
TEST_F(HttpTransfer, UploadHostCarriesThePortOfItsUrl) {
  standin::StandinProcess raw({"raw"});
  ASSERT_TRUE(raw.Ready());
  const std::string port = std::to_string(raw.Port("raw"));
  WriteFile(m_dir / "a.txt", "hello");
  const std::string stored = "HTTP/1.1 200 OK\r\nContent-Length: 20\r\n\r\nStored in: x7.txt\r\n";
  // What the raw role received on its latest connection.
  auto lastReceived = [&] {
    const json::Value list = raw.Command({{"cmd", "connections"}, {"role", "raw"}})["connections"];
    if (list.Items().empty()) return std::string();
    const json::Value one = raw.Command({{"cmd", "received"}, {"id", list.Items().back()["id"].Int()}});
    return json::FromHex(one["connection"]["raw_hex"].Str()).value_or("");
  };
  const struct {
    const char* name;
    std::string url;
    bool viaProxy;
    std::vector<std::string> answer;
    std::string host;
  } cases[] = {
      {"with a port", "http://127.0.0.1:" + port + "/store/up", false, {stored}, "127.0.0.1:" + port},
      {"without a port",
       "http://files.example/store/up",
       true,
       {"HTTP/1.1 200 Connection established\r\n\r\n", stored},
       "files.example"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(SetReply(raw, c.answer, false));
    Side side;
    if (c.viaProxy) UseProxy(side, raw.Port("raw"), "", "");
    Upload(side, c.name, c.url, m_dir / "a.txt");
    ASSERT_TRUE(WaitDone(side, c.name));
    ASSERT_EQ(side.reports.Count(c.name, msg::kOnFileTransFailure), 0);
    std::string received;
    ASSERT_TRUE(side.reports.WaitFor([&] {
      received = lastReceived();
      return received.find("\r\n\r\n", received.find("POST ")) != std::string::npos;
    }));
    const std::string post = received.substr(received.find("POST "));
    EXPECT_EQ(post.substr(0, post.find("\r\n")), "POST " + c.url + " HTTP/1.1");
    EXPECT_NE(post.find("\r\nHost: " + c.host + "\r\n"), std::string::npos) << post.substr(0, 300);
  }
}

// ---- Through tinyproxy ----

TEST_F(HttpTransfer, ThroughTinyproxy) {
  if (!standin::TinyproxyProcess::Available()) GTEST_SKIP() << "tinyproxy is not installed";
  standin::TinyproxyProcess proxy({"palvo", "s3cret-pw", {m_nginx->Port()}});
  ASSERT_TRUE(proxy.Ready());
  WriteFile(m_dir / "up.txt", m_content);
  // Every detail line goes to a log of this test's own.
  WriteFile(m_dir / "log_options.xml", "<log_options><level>5</level></log_options>");
  ASSERT_TRUE(CLogController::getInstance()->Initialize(m_dir / "log_options.xml", m_dir / "data"));

  Side side;
  UseProxy(side, proxy.Port(), "palvo", "s3cret-pw");
  Download(side, m_nginx->Url("/files/plain.bin"), "via", m_dir / "via.bin");
  Upload(side, "upvia", m_nginx->Url("/upload/save"), m_dir / "up.txt");
  ASSERT_TRUE(WaitDone(side, "via"));
  ASSERT_TRUE(WaitDone(side, "upvia"));
  ASSERT_EQ(side.reports.Count("via", msg::kOnFileTransFailure), 0);
  ASSERT_EQ(side.reports.Count("upvia", msg::kOnFileTransFailure), 0);
  EXPECT_TRUE(ReadFile(m_dir / "via.bin") == m_content);

  // A port the proxy does not tunnel to.
  Download(side, "http://127.0.0.1:" + std::to_string(standin::FreeLoopbackPort()) + "/x", "port",
           m_dir / "port.bin");
  ExpectFailure(side, "port", 404, kTransRecv);

  // A wrong password: the upload fails with 404, the download at the third check.
  Side wrong;
  UseProxy(wrong, proxy.Port(), "palvo", "wrong-pw");
  Upload(wrong, "upwrong", m_nginx->Url("/upload/save"), m_dir / "up.txt");
  ExpectFailure(wrong, "upwrong", 404, kTransSend);
  Download(wrong, m_nginx->Url("/files/plain.bin"), "dlwrong", m_dir / "dlwrong.bin");
  ASSERT_TRUE(wrong.FireTimerTimes("dlwrong", 3));
  ExpectFailure(wrong, "dlwrong", 410, kTransRecv);
  EXPECT_EQ(wrong.reports.Count("dlwrong", msg::kOnFileTransFailure), 1);

  // The CONNECT requests were logged, their credentials not.
  const std::string log = ReadFile(m_dir / "data/log/palvo.log");
  EXPECT_NE(log.find("CONNECT 127.0.0.1:" + std::to_string(m_nginx->Port())), std::string::npos);
  for (const std::string& secret :
       {std::string("s3cret-pw"), std::string("wrong-pw"), palvo::util::Base64Encode("palvo:s3cret-pw"),
        palvo::util::Base64Encode("palvo:wrong-pw")})
    EXPECT_EQ(log.find(secret), std::string::npos) << secret;
}

}  // namespace
}  // namespace ferrix::test
