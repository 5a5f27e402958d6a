// Heads built by Haulix against a real nginx on 127.0.0.1, started by the test
// (standin::NginxProcess).
// Linked with the shipped library: only its exports are used.

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "HttpDownloadFile.h"
#include "HttpUploadFile.h"
#include "Nginx.h"

namespace {

namespace fs = std::filesystem;

// Valid offsets run from 0 to 99999; 100000 is the first one past the end, which the range test
// expects to be answered with 416.
constexpr std::size_t kFileSize = 100000;

// mkdtemp replaces the X characters in place, so it needs the string's own writable buffer. An
// empty result means failure, which SetUp turns into a failed assertion.
std::string MakeTempDir() {
  std::string pattern = (fs::temp_directory_path() / "haulix-www-XXXXXX").string();
  return ::mkdtemp(pattern.data()) ? pattern : std::string();
}

int Connect(int port) {
  const int fd = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_port = htons(static_cast<std::uint16_t>(port));
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof(addr)) != 0) {
    close(fd);
    return -1;
  }
  // A wrong Content-Length would leave nginx waiting: fail instead of hanging.
  timeval timeout{5, 0};
  setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof(timeout));
  return fd;
}

// send may take only part of the data, so the loop moves on by what was accepted until nothing is
// left. MSG_NOSIGNAL makes a closed connection show up as a false return; without it SIGPIPE could
// end the whole test process.
bool SendAll(int fd, const void* data, std::size_t length) {
  const auto* bytes = static_cast<const char*>(data);
  while (length > 0) {
    const ssize_t n = send(fd, bytes, length, MSG_NOSIGNAL);
    if (n <= 0) return false;
    bytes += n;
    length -= static_cast<std::size_t>(n);
  }
  return true;
}

// Appends what one recv gives; false on close or time-out.
bool ReceiveMore(int fd, std::string& into) {
  char chunk[16384];
  const ssize_t n = recv(fd, chunk, sizeof(chunk), 0);
  if (n <= 0) return false;
  into.append(chunk, static_cast<std::size_t>(n));
  return true;
}

// Gives each test its own directory and nginx. The directory is made when the fixture is
// constructed, and gtest calls TearDown even when SetUp skips or fails, so TearDown has to cope
// with an empty m_www and a null m_nginx.
class NginxTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!standin::NginxProcess::Available()) GTEST_SKIP() << "nginx is not installed";
    ASSERT_FALSE(m_www.empty());
    fs::create_directories(fs::path(m_www) / "files");
    m_content.resize(kFileSize);
    std::uint32_t seed = 12345;
    for (char& c : m_content) {
      // Unsigned arithmetic wraps modulo 2^32, and the fixed seed gives the same content on every
      // run. The first step yields 3554416254, whose top byte is 211. The top byte is used because
      // the low bits of such a generator repeat after short periods.
      seed = seed * 1103515245u + 12345u;
      c = static_cast<char>(seed >> 24);
    }
    // The temporary stream is destroyed at the end of the statement, which flushes and closes the
    // file before the server object is made.
    std::ofstream(fs::path(m_www) / "files" / "data one.bin", std::ios::binary) << m_content;
    m_nginx = std::make_unique<standin::NginxProcess>(standin::NginxProcess::Options{
        m_www, "location = /upload/save { return 200 \"Stored in: F.jpg\\r\\n\"; }", ""});
    ASSERT_TRUE(m_nginx->Ready()) << m_nginx->ErrorLog();
    m_url = m_nginx->Url("/files/data one.bin");
    m_host = "127.0.0.1:" + std::to_string(m_nginx->Port());
  }

  struct Answer {
    int status = 0;
    std::uint64_t contentLength = 0;
    std::string body;
    haulix::HeaderMap headers;
  };

  // Sends a range GET built by Haulix on fd and reads its whole answer.
  Answer Fetch(int fd, std::int64_t offset) {
    Answer answer;
    CHttpDownloadFile download;
    const char* head = download.GetHttpHeader(m_url.c_str(), m_host.c_str(), offset);
    EXPECT_NE(head, nullptr);
    if (head == nullptr || !SendAll(fd, head, std::strlen(head))) return answer;
    std::string data;
    const char* body = nullptr;
    std::uint64_t bodyLength = 0;
    // Zero means that the head is not complete yet: one more recv is appended and the whole buffer
    // is passed in again.
    while ((answer.status = download.HasDownloadInfo(data.data(), data.size(), body, bodyLength,
                                                     answer.contentLength)) == 0) {
      // Status is still 0 here, so a closed or timed-out connection fails the caller's status
      // check.
      if (!ReceiveMore(fd, data)) return answer;
    }
    answer.headers = download.Headers();
    // The body of another status, such as 416, is left unread on the socket, so that connection
    // must not carry a further request.
    if (answer.status != 200 && answer.status != 206) return answer;
    // The recv that completed the head may already have brought part of the body; the loop below
    // fetches only the remainder.
    answer.body.assign(body, bodyLength);
    while (answer.body.size() < answer.contentLength && ReceiveMore(fd, answer.body)) {
    }
    return answer;
  }

  void TearDown() override {
    // The server goes first, since it serves files from the directory that is removed next.
    m_nginx.reset();
    std::error_code ignored;
    if (!m_www.empty()) fs::remove_all(m_www, ignored);
  }

  std::string m_www = MakeTempDir();
  std::unique_ptr<standin::NginxProcess> m_nginx;
  std::string m_content;
  std::string m_url;
  std::string m_host;
};

TEST_F(NginxTest, RangeGetFetchesTheRestOfTheFile) {
  const struct {
    std::int64_t offset;
    int status;
  } cases[] = {{12345, 206}, {0, 206}, {static_cast<std::int64_t>(kFileSize) - 1, 206}, {kFileSize, 416}};
  for (const auto& c : cases) {
    SCOPED_TRACE("offset " + std::to_string(c.offset));
    const int fd = Connect(m_nginx->Port());
    ASSERT_GE(fd, 0);
    const Answer answer = Fetch(fd, c.offset);
    close(fd);
    ASSERT_EQ(answer.status, c.status);
    if (c.status != 206) {
      EXPECT_EQ(answer.contentLength, 0u);
      continue;
    }
    // Offset 12345 leaves 87655 bytes and the range 12345-99999/100000; offset 99999 leaves a
    // single byte.
    const std::uint64_t rest = kFileSize - static_cast<std::uint64_t>(c.offset);
    EXPECT_EQ(answer.contentLength, rest);
    EXPECT_EQ(answer.headers.at("content-range"), "bytes " + std::to_string(c.offset) + "-" +
                                                      std::to_string(kFileSize - 1) + "/" +
                                                      std::to_string(kFileSize));
    ASSERT_EQ(answer.body.size(), rest);
    // Comparing inside EXPECT_TRUE keeps a mismatch from printing up to 100000 bytes of binary
    // data.
    EXPECT_TRUE(answer.body == m_content.substr(static_cast<std::size_t>(c.offset))) << "body differs";
  }
}

// nginx reads exactly Content-Length bytes of the upload before it answers and
// takes the next request on the same connection: the head's length is right.
TEST_F(NginxTest, UploadIsFramedByItsContentLength) {
  const int fd = Connect(m_nginx->Port());
  ASSERT_GE(fd, 0);
  CHttpUploadFile upload;
  const std::string url = "http://127.0.0.1:" + std::to_string(m_nginx->Port()) + "/upload/save";
  const char* head = upload.GetHttpHeader("F.jpg", url.c_str(), m_host.c_str(), m_content.size());
  ASSERT_NE(head, nullptr);
  ASSERT_TRUE(SendAll(fd, head, std::strlen(head)));
  ASSERT_TRUE(SendAll(fd, m_content.data(), m_content.size()));
  // This part closes the request body. If the head's length did not count it, nginx would take
  // these bytes for the start of the next request.
  ASSERT_TRUE(SendAll(fd, upload.GetHttpEnd(), std::strlen(upload.GetHttpEnd())));

  std::string data;
  int status = 0;
  while ((status = upload.IsUploadOk(data.data(), data.size())) == 0) ASSERT_TRUE(ReceiveMore(fd, data));
  EXPECT_EQ(status, 200);
  const std::uint64_t length = std::stoull(upload.Headers().at("Content-Length"));
  const std::size_t headEnd = data.find("\r\n\r\n") + 4;
  while (data.size() < headEnd + length) ASSERT_TRUE(ReceiveMore(fd, data));
  // Everything received after the head is compared, so surplus bytes, such as a second answer,
  // would fail here too.
  EXPECT_EQ(data.substr(headEnd), "Stored in: F.jpg\r\n");

  // Reuses the same connection: offset 99990 asks for the last 10 bytes, and a wrongly framed
  // upload would spoil this answer.
  const Answer next = Fetch(fd, 99990);
  close(fd);
  EXPECT_EQ(next.status, 206);
  EXPECT_EQ(next.body, m_content.substr(99990));
}

}  // namespace
