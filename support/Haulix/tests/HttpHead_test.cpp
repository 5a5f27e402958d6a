/*
 * Checks the request heads byte for byte and runs answer heads through both the download and the
 * upload class. Most tests are tables of named cases walked by one loop, with SCOPED_TRACE or a
 * streamed message telling which row failed. Expected texts are spelled out here instead of being
 * taken from the code under test, so a changed header line, boundary or length shows up as a
 * failure. Nothing is sent: the answers are strings held in memory.
 */
#include "HttpHead.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>

#include "HttpDownloadFile.h"
#include "HttpUploadFile.h"

namespace {

// A macro, not a constant, so that it can be joined with the string literals next to it at compile
// time. It repeats the uploader's own boundary on purpose: a change on one side alone fails the
// tests.
#define BOUNDARY "---------------------------3494842801609615879887559982"
// The lines both requests share. Connection is left out because its value is spelled "keep-alive"
// in the download and "Keep-Alive" in the upload.
#define BROWSER_LINES                                                                    \
  "User-Agent: Mozilla/5.0 (X11; Linux i686; rv:2.0.1) Gecko/20100101 Firefox/4.0.1\r\n" \
  "Accept: text/html,application/xhtml+xml,application/xml;q=0.9,*/*;q=0.8\r\n"          \
  "Accept-Language: en-us,en;q=0.5\r\n"                                                  \
  "Accept-Encoding: identity\r\n"                                                        \
  "Accept-Charset: ISO-8859-1,utf-8;q=0.7,*;q=0.7\r\n"                                   \
  "Keep-Alive: 115\r\n"

const char kTail[] =
    "\r\n--" BOUNDARY "\r\nContent-Disposition: form-data; name=\"submit\"\r\n\r\nSubmit\r\n--" BOUNDARY
    "--\r\n";

// One request to build and the exact text it must give. build runs inside the loop and returns a
// pointer into the object it captured, which has to outlive the table.
struct HeadCase {
  const char* name;
  std::function<const char*()> build;
  const char* expected;
};

TEST(HttpRequestHead, ByteForByte) {
  CHttpDownloadFile download;
  CHttpUploadFile upload;
  // The second row covers the escape rule from both sides: "%41" stays, while "%4g" is no escape
  // and becomes "%254g". Its offset, 5000000000, does not fit in 32 bits. In the last row the
  // cleaned name has 12 characters, so the parts take 104 + 55 + 12 + 179 = 350 bytes, and
  // 5368709120 + 350 gives the 5368709470 expected.
  const HeadCase cases[] = {
      {"download from 0 still asks for a range; space, % and ~ escaped, : and / kept",
       [&] {
         return download.GetHttpHeader("http://files.example:8080/d/a b%~.bin", "files.example:8080", 0);
       },
       "GET http://files.example:8080/d/a%20b%25%7E.bin HTTP/1.1\r\n"
       "Host: files.example:8080\r\n"
       "Range: bytes=0-\r\n" BROWSER_LINES "Connection: keep-alive\r\n"
       "\r\n"},
      {"download resumed past 4 GiB keeps a valid %XX escape",
       [&] { return download.GetHttpHeader("http://h/x%41y%4g#1?a=\"b\"", "h", 5000000000LL); },
       "GET http://h/x%41y%254g%231?a=%22b%22 HTTP/1.1\r\n"
       "Host: h\r\n"
       "Range: bytes=5000000000-\r\n" BROWSER_LINES "Connection: keep-alive\r\n"
       "\r\n"},
      {"upload of F.jpg",
       [&] {
         return upload.GetHttpHeader("F.jpg", "http://up.example:8080/upload/save.php", "up.example:8080",
                                     1234);
       },
       "POST http://up.example:8080/upload/save.php HTTP/1.1\r\n"
       "Host: up.example:8080\r\n" BROWSER_LINES "Connection: Keep-Alive\r\n"
       "Referer: http://up.example:8080/\r\n"
       "Content-Type: multipart/form-data; boundary=" BOUNDARY "\r\n"
       "Content-Length: 1577\r\n"
       "\r\n"
       "--" BOUNDARY "\r\n"
       "Content-Disposition: form-data; name=\"file\"; filename=\"F.jpg\"\r\n"
       "Content-Type: application/octet-stream\r\n"
       "\r\n"},
      {"upload of a name with a path, quote, CR, LF and a refused extension, 5 GiB",
       [&] { return upload.GetHttpHeader("C:\\dir\\we\"ird\r\n.php", "http://u/s", "u", 5368709120ULL); },
       "POST http://u/s HTTP/1.1\r\n"
       "Host: u\r\n" BROWSER_LINES "Connection: Keep-Alive\r\n"
       "Referer: http://u/\r\n"
       "Content-Type: multipart/form-data; boundary=" BOUNDARY "\r\n"
       "Content-Length: 5368709470\r\n"
       "\r\n"
       "--" BOUNDARY "\r\n"
       "Content-Disposition: form-data; name=\"file\"; filename=\"we_ird___php\"\r\n"
       "Content-Type: application/octet-stream\r\n"
       "\r\n"},
  };
  for (const HeadCase& c : cases) {
    SCOPED_TRACE(c.name);
    const char* head = c.build();
    // Must stop the test here: building a std::string from a null pointer is undefined.
    ASSERT_NE(head, nullptr);
    // Compared before the next row runs, since that call may overwrite the text head points to.
    EXPECT_EQ(std::string(head), c.expected);
  }
}

TEST(HttpRequestHead, UploadPartsAddUpToContentLength) {
  CHttpUploadFile upload;
  ASSERT_NE(upload.GetHttpHeader("F.jpg", "http://u/s", "u", 1234), nullptr);
  EXPECT_STREQ(upload.GetHttpEnd(), kTail);
  // 179 is 61 bytes for the first boundary line with its breaks, 49 for the disposition line and
  // the empty line, 8 for "Submit" and its break, and 61 for the closing boundary line.
  EXPECT_EQ(std::string(upload.GetHttpEnd()).size(), 179u);
  // Fixed text, boundary and "F.jpg", in that order.
  EXPECT_EQ(upload.PartHead().size(), 104u + 55u + 5u);
  EXPECT_EQ(upload.PartHead().size() + 1234 + 179, 1577u);

  // A copy keeps its own texts.
  CHttpUploadFile copy(upload);
  // Building another request on the source must not disturb the copy made before it.
  ASSERT_NE(upload.GetHttpHeader("G.png", "http://u/t", "u", 1), nullptr);
  EXPECT_STREQ(copy.GetHttpEnd(), kTail);
  // Compares addresses, not texts: the two tails read the same but must lie in separate storage.
  EXPECT_NE(copy.GetHttpEnd(), upload.GetHttpEnd());
  CHttpUploadFile assigned;
  assigned = copy;
  EXPECT_EQ(assigned.PartHead(), copy.PartHead());
}

TEST(HttpRequestHead, RefusesWhatCannotBeSentSafely) {
  CHttpDownloadFile download;
  CHttpUploadFile upload;
  // The URL alone is longer than the 8191 bytes a head may have.
  const std::string longUrl = "http://h/" + std::string(9000, 'a');
  // 8104 characters plus 159 of fixed text and boundary make 8263, so the file part's head is
  // already too long before the POST head is tried.
  const std::string longName = std::string(8100, 'n') + ".txt";
  // Each row breaks one rule while its other arguments are valid, so a null result can be put down
  // to the rule in the row's name. UINT64_MAX fails because the multipart text still has to be
  // added to it.
  const struct {
    const char* name;
    std::function<const char*()> build;
  } cases[] = {
      {"null url", [&] { return download.GetHttpHeader(nullptr, "h", 0); }},
      {"empty url", [&] { return download.GetHttpHeader("", "h", 0); }},
      {"empty host", [&] { return download.GetHttpHeader("http://h/", "", 0); }},
      {"host with a blank", [&] { return download.GetHttpHeader("http://h/", "h x", 0); }},
      {"host that would add a header line",
       [&] { return download.GetHttpHeader("http://h/", "h\r\nX-Evil: 1", 0); }},
      {"negative offset", [&] { return download.GetHttpHeader("http://h/", "h", -1); }},
      {"head longer than the buffer", [&] { return download.GetHttpHeader(longUrl.c_str(), "h", 0); }},
      {"null file name", [&] { return upload.GetHttpHeader(nullptr, "http://u/s", "u", 1); }},
      {"nothing left of the name", [&] { return upload.GetHttpHeader("dir/", "http://u/s", "u", 1); }},
      {"name longer than the buffer",
       [&] { return upload.GetHttpHeader(longName.c_str(), "http://u/s", "u", 1); }},
      {"size that overflows Content-Length",
       [&] { return upload.GetHttpHeader("F.jpg", "http://u/s", "u", UINT64_MAX); }},
      {"upload host with LF", [&] { return upload.GetHttpHeader("F.jpg", "http://u/s", "u\n", 1); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.build(), nullptr);
  }
  EXPECT_STREQ(upload.GetHttpEnd(), "") << "no tail after a failed head";
}

TEST(HttpHead, UploadNamesAreCleaned) {
  // Apart from the cut at the last separator, cleaning replaces byte for byte, so names keep their
  // length. In the row with "\xff\xc3" the second byte would need a continuation; a dot follows
  // instead, so just the lead byte is replaced and the dot still starts the extension. The
  // overlong pair gives two underscores, one per byte.
  const struct {
    const char* in;
    const char* out;
  } cases[] = {
      {"F.jpg", "F.jpg"},
      {"F.JPG", "F.JPG"},
      {"report.final.PDF", "report_final.PDF"},
      {"a.php.jpg", "a_php.jpg"},
      {"run.sh", "run_sh"},
      {"page.html", "page_html"},
      {"noext", "noext"},
      {"trailing.", "trailing_"},
      {".jpg", "_jpg"},
      {"../../etc/passwd", "passwd"},
      {"a/b\\c.zip", "c.zip"},
      {"q\"uote.txt", "q_uote.txt"},
      {"q\"uote\\x.txt", "x.txt"},  // a backslash is a path separator too
      {"tab\there\x7f.txt", "tab_here_.txt"},
      {"\xe4\xbd\xa0\xe5\xa5\xbd.docx", "\xe4\xbd\xa0\xe5\xa5\xbd.docx"},  // UTF-8 stays
      {"bad\xff\xc3.txt", "bad__.txt"},                                    // not UTF-8
      {"over\xc0\xaflong.txt", "over__long.txt"},                          // overlong '/'
  };
  for (const auto& c : cases) {
    EXPECT_EQ(haulix::SanitizeUploadName(c.in), c.out) << c.in;
  }
}

TEST(HttpHead, UrlEncoding) {
  // "100%" and "%2" end before two hex digits can follow, so their '%' is escaped. "%2f%2F" shows
  // that a valid escape keeps the case of its digits, although new escapes are written in upper
  // case.
  const struct {
    const char* in;
    const char* out;
  } cases[] = {
      {"http://h:80/a/b?c=d&e=f;g@h", "http://h:80/a/b?c=d&e=f;g@h"},
      {"$-_.+!*'(),", "$-_.+!*'(),"},
      {"a b", "a%20b"},
      {"100%", "100%25"},
      {"%2", "%252"},
      {"%2f%2F", "%2f%2F"},
      {"~#<>[]^`{|}\\\"", "%7E%23%3C%3E%5B%5D%5E%60%7B%7C%7D%5C%22"},
      {"\x01\x7f\xe4\xbd\xa0", "%01%7F%E4%BD%A0"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(haulix::EncodeUrl(c.in), c.out) << c.in;
  }
}

// One answer and what HasDownloadInfo must make of it. data is a std::string so that rows can be
// put together from pieces.
struct AnswerCase {
  const char* name;
  std::string data;
  int status;
  // 77 is the value the loop puts in beforehand, so a row expecting 77 says that the call must not
  // write it.
  std::uint64_t contentLength;
  // Bytes after the head, or -1 when body and body length must stay as they were.
  long long bodyLength;
};

// A complete head of 85 bytes with no body byte.
const std::string kPartial =
    "HTTP/1.1 206 Partial Content\r\nContent-Range: bytes 0-99/1000\r\nContent-Length: 100\r\n\r\n";

TEST(HttpAnswerHead, Cases) {
  // The first row lacks just the final "\n". The last two differ in size alone: 20 bytes of text
  // plus 10000 stay under the 16388 bytes searched and mean waiting, while 20020 go past them and
  // mean refusal. The 404 and 416 rows set contentLength to 0 but must leave body and bodyLength
  // as they were.
  const AnswerCase cases[] = {
      {"head split before its end", kPartial.substr(0, kPartial.size() - 1), 0, 77, -1},
      {"206 with 30 body bytes", kPartial + std::string(30, 'b'), 206, 100, 30},
      {"HTTP/1.0 answer", "HTTP/1.0 200 OK\r\nContent-Length: 5\r\n\r\nhello", 200, 5, 5},
      {"lower-case header name", "HTTP/1.1 200 OK\r\ncontent-length: 7\r\n\r\n", 200, 7, 0},
      {"blanks trimmed, the same length twice",
       "HTTP/1.1 206 X\r\nContent-Length:  \t 42 \t\r\nCONTENT-LENGTH: 42\r\n\r\n", 206, 42, 0},
      {"two different lengths", "HTTP/1.1 200 OK\r\nContent-Length: 5\r\ncontent-length: 7\r\n\r\n", -1, 77,
       -1},
      {"no Content-Length", "HTTP/1.1 200 OK\r\nServer: x\r\n\r\nabc", 200, 0, 3},
      {"length past 4 GiB", "HTTP/1.1 200 OK\r\nContent-Length: 6000000000\r\n\r\n", 200, 6000000000ULL, 0},
      {"404 keeps body and length", "HTTP/1.1 404 Not Found\r\nContent-Length: 9\r\n\r\nnot found", 404, 0,
       -1},
      {"416 after the end of the file", "HTTP/1.1 416 Requested Range Not Satisfiable\r\n\r\n", 416, 0, -1},
      {"bad Content-Length", "HTTP/1.1 200 OK\r\nContent-Length: 12abc\r\n\r\n", -1, 77, -1},
      {"negative Content-Length", "HTTP/1.1 200 OK\r\nContent-Length: -1\r\n\r\n", -1, 77, -1},
      {"no status line", "Server: x\r\n\r\n", -1, 77, -1},
      {"status line not first", "Server: x\r\nHTTP/1.1 200 OK\r\n\r\n", -1, 77, -1},
      {"HTTP/2 status line", "HTTP/2 200\r\n\r\n", -1, 77, -1},
      {"four-digit status", "HTTP/1.1 2000 OK\r\n\r\n", -1, 77, -1},
      {"head end only", "\r\n\r\n", -1, 77, -1},
      {"long head still coming", "HTTP/1.1 200 OK\r\nX: " + std::string(10000, 'a'), 0, 77, -1},
      {"endless head", "HTTP/1.1 200 OK\r\nX: " + std::string(20000, 'a'), -1, 77, -1},
  };
  for (const AnswerCase& c : cases) {
    SCOPED_TRACE(c.name);
    // A new object for each row, so no header lines carry over from the row before.
    CHttpDownloadFile download;
    // Serves as an address: body must still point here when the call is not meant to set it.
    const char kUntouched[] = "untouched";
    const char* body = kUntouched;
    std::uint64_t bodyLength = 77;
    std::uint64_t contentLength = 77;
    EXPECT_EQ(download.HasDownloadInfo(c.data.data(), c.data.size(), body, bodyLength, contentLength),
              c.status);
    EXPECT_EQ(contentLength, c.contentLength);
    if (c.bodyLength < 0) {
      EXPECT_EQ(body, kUntouched);
      EXPECT_EQ(bodyLength, 77u);
    } else {
      EXPECT_EQ(bodyLength, static_cast<std::uint64_t>(c.bodyLength));
      // Counted back from the end of data, which ties the pointer and the length to each other.
      EXPECT_EQ(body, c.data.data() + (c.data.size() - bodyLength));
    }
    // The upload reads its answer head the same way.
    CHttpUploadFile upload;
    // The same code is expected because no row has a Transfer-Encoding line, where the two classes
    // part ways.
    EXPECT_EQ(upload.IsUploadOk(c.data.data(), c.data.size()), c.status);
  }
}

// A download body in chunks would reach the file with its chunk lines: the
// download refuses it; an upload's answer is read as text and keeps it.
TEST(HttpAnswerHead, ChunkedBodyIsRefusedForDownloadsOnly) {
  // "gzip, chunked" is refused because the whole value has to equal "identity"; the code does not
  // look for the word chunked.
  for (const std::string coding : {"chunked", "Chunked", "gzip, chunked"}) {
    SCOPED_TRACE(coding);
    const std::string data =
        "HTTP/1.1 200 OK\r\ntransfer-encoding: " + coding + "\r\n\r\n5\r\nhello\r\n0\r\n\r\n";
    CHttpDownloadFile download;
    const char* body = nullptr;
    std::uint64_t bodyLength = 0;
    std::uint64_t contentLength = 0;
    EXPECT_EQ(download.HasDownloadInfo(data.data(), data.size(), body, bodyLength, contentLength), -1);
    CHttpUploadFile upload;
    EXPECT_EQ(upload.IsUploadOk(data.data(), data.size()), 200);
  }
  // The one coding accepted, since it leaves the bytes as they are. There is no Content-Length
  // either, so the two bytes are known from bodyLength alone.
  const std::string identity = "HTTP/1.1 200 OK\r\nTransfer-Encoding: identity\r\n\r\nab";
  CHttpDownloadFile download;
  const char* body = nullptr;
  std::uint64_t bodyLength = 0;
  std::uint64_t contentLength = 0;
  EXPECT_EQ(download.HasDownloadInfo(identity.data(), identity.size(), body, bodyLength, contentLength), 200);
  EXPECT_EQ(bodyLength, 2u);
}

TEST(HttpAnswerHead, ArrivesInPieces) {
  const std::string answer = kPartial + "0123456789";
  CHttpDownloadFile download;
  const char* body = nullptr;
  std::uint64_t bodyLength = 0;
  std::uint64_t contentLength = 0;
  // Each length from 0 to one byte short of the head's end has to ask for more.
  for (std::size_t length = 0; length < kPartial.size(); ++length) {
    ASSERT_EQ(download.HasDownloadInfo(answer.data(), length, body, bodyLength, contentLength), 0) << length;
  }
  // From 85 bytes on, the same object reads the full head again as the body grows. body stays put,
  // bodyLength climbs from 0 to 10, and contentLength keeps the announced 100.
  for (std::size_t length = kPartial.size(); length <= answer.size(); ++length) {
    ASSERT_EQ(download.HasDownloadInfo(answer.data(), length, body, bodyLength, contentLength), 206);
    EXPECT_EQ(body, answer.data() + kPartial.size());
    EXPECT_EQ(bodyLength, length - kPartial.size());
    EXPECT_EQ(contentLength, 100u);
  }
  EXPECT_EQ(download.Headers().at("content-range"), "bytes 0-99/1000");
  // Eleven complete reads still leave two entries, because each read clears the map first. The
  // status line is not an entry.
  EXPECT_EQ(download.Headers().size(), 2u);
}

TEST(HttpHead, ProxyAuthorizationNeverReachesALogLine) {
  // One name is in lower case and the other is not, so matching must ignore case. "Host:u" has no
  // blank after its colon, to show that a line without credentials keeps its exact form.
  const std::string head =
      "CONNECT u:80 HTTP/1.1\r\nHost:u\r\nproxy-authorization: Basic dXNlcjpzZWNyZXQ=\r\n"
      "Authorization: Bearer tok3n\r\n\r\n";
  const std::string masked = haulix::MaskHeadForLog(head);
  EXPECT_EQ(masked.find("dXNlcjpzZWNyZXQ="), std::string::npos) << masked;
  EXPECT_EQ(masked.find("tok3n"), std::string::npos) << masked;
  // The name keeps its spelling and the line its break; just the value is replaced.
  EXPECT_NE(masked.find("proxy-authorization: ******\r\n"), std::string::npos) << masked;
  EXPECT_NE(masked.find("Host:u\r\n"), std::string::npos) << masked;
}

}  // namespace
