// Heads built by Haulix against a real nginx on 127.0.0.1, started by the test.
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
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "HttpDownloadFile.h"
#include "HttpUploadFile.h"

namespace {

namespace fs = std::filesystem;

constexpr char kNginx[] = "/usr/sbin/nginx";
constexpr std::size_t kFileSize = 100000;

int FreePort() {
  const int fd = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof(addr));
  socklen_t len = sizeof(addr);
  getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len);
  close(fd);
  return ntohs(addr.sin_port);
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

// nginx serving a folder of files on a free loopback port, as a child of the test.
class Nginx {
 public:
  Nginx() {
    char pattern[] = "/tmp/haulix-nginx-XXXXXX";
    m_dir = mkdtemp(pattern);
    fs::create_directories(m_dir / "www" / "files");
  }
  ~Nginx() {
    if (m_pid > 0) {
      kill(m_pid, SIGTERM);
      int status = 0;
      for (int i = 0; i < 200 && waitpid(m_pid, &status, WNOHANG) == 0; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
      }
      if (waitpid(m_pid, &status, WNOHANG) == 0) {
        kill(m_pid, SIGKILL);
        waitpid(m_pid, &status, 0);
      }
    }
    std::error_code ignored;
    fs::remove_all(m_dir, ignored);
  }

  fs::path Www() const { return m_dir / "www"; }
  int Port() const { return m_port; }

  // Starts nginx; retries on another port when the one picked was taken meanwhile.
  ::testing::AssertionResult Start() {
    for (int attempt = 0; attempt < 3; ++attempt) {
      m_port = FreePort();
      WriteConfig();
      m_pid = fork();
      if (m_pid == 0) {
        const std::string conf = (m_dir / "nginx.conf").string();
        const std::string prefix = m_dir.string() + "/";
        const std::string errors = (m_dir / "error.log").string();
        execl(kNginx, "nginx", "-c", conf.c_str(), "-p", prefix.c_str(), "-e", errors.c_str(), nullptr);
        _exit(127);
      }
      for (int i = 0; i < 250; ++i) {
        int status = 0;
        if (waitpid(m_pid, &status, WNOHANG) == m_pid) {
          m_pid = -1;
          break;
        }
        const int fd = Connect(m_port);
        if (fd >= 0) {
          close(fd);
          return ::testing::AssertionSuccess();
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
      }
    }
    std::ifstream log(m_dir / "error.log");
    std::stringstream text;
    text << log.rdbuf();
    return ::testing::AssertionFailure() << "nginx did not start: " << text.str();
  }

 private:
  void WriteConfig() {
    const std::string dir = m_dir.string();
    std::ofstream conf(m_dir / "nginx.conf");
    conf << "daemon off;\n"
            "master_process off;\n"
            "worker_processes 1;\n"
            "pid "
         << dir << "/nginx.pid;\n"
         << "error_log " << dir << "/error.log info;\n"
         << "events { worker_connections 32; }\n"
            "http {\n"
            "  access_log "
         << dir << "/access.log;\n"
         << "  client_body_temp_path " << dir << "/body;\n"
         << "  proxy_temp_path " << dir << "/proxy;\n"
         << "  fastcgi_temp_path " << dir << "/fastcgi;\n"
         << "  uwsgi_temp_path " << dir << "/uwsgi;\n"
         << "  scgi_temp_path " << dir << "/scgi;\n"
         << "  default_type application/octet-stream;\n"
            "  server {\n"
            "    listen 127.0.0.1:"
         << m_port << ";\n"
         << "    root " << dir << "/www;\n"
         << "    location = /upload/save { return 200 \"Stored in: F.jpg\\r\\n\"; }\n"
            "  }\n"
            "}\n";
  }

  fs::path m_dir;
  int m_port = 0;
  pid_t m_pid = -1;
};

class NginxTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (access(kNginx, X_OK) != 0) GTEST_SKIP() << kNginx << " is not installed";
    m_content.resize(kFileSize);
    std::uint32_t seed = 12345;
    for (char& c : m_content) {
      seed = seed * 1103515245u + 12345u;
      c = static_cast<char>(seed >> 24);
    }
    std::ofstream(m_nginx.Www() / "files" / "data one.bin", std::ios::binary) << m_content;
    ASSERT_TRUE(m_nginx.Start());
    m_url = "http://127.0.0.1:" + std::to_string(m_nginx.Port()) + "/files/data one.bin";
    m_host = "127.0.0.1:" + std::to_string(m_nginx.Port());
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
    while ((answer.status = download.HasDownloadInfo(data.data(), data.size(), body, bodyLength,
                                                     answer.contentLength)) == 0) {
      if (!ReceiveMore(fd, data)) return answer;
    }
    answer.headers = download.Headers();
    if (answer.status != 200 && answer.status != 206) return answer;
    answer.body.assign(body, bodyLength);
    while (answer.body.size() < answer.contentLength && ReceiveMore(fd, answer.body)) {
    }
    return answer;
  }

  Nginx m_nginx;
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
    const int fd = Connect(m_nginx.Port());
    ASSERT_GE(fd, 0);
    const Answer answer = Fetch(fd, c.offset);
    close(fd);
    ASSERT_EQ(answer.status, c.status);
    if (c.status != 206) {
      EXPECT_EQ(answer.contentLength, 0u);
      continue;
    }
    const std::uint64_t rest = kFileSize - static_cast<std::uint64_t>(c.offset);
    EXPECT_EQ(answer.contentLength, rest);
    EXPECT_EQ(answer.headers.at("content-range"), "bytes " + std::to_string(c.offset) + "-" +
                                                      std::to_string(kFileSize - 1) + "/" +
                                                      std::to_string(kFileSize));
    ASSERT_EQ(answer.body.size(), rest);
    EXPECT_TRUE(answer.body == m_content.substr(static_cast<std::size_t>(c.offset))) << "body differs";
  }
}

// nginx reads exactly Content-Length bytes of the upload before it answers and
// takes the next request on the same connection: the head's length is right.
TEST_F(NginxTest, UploadIsFramedByItsContentLength) {
  const int fd = Connect(m_nginx.Port());
  ASSERT_GE(fd, 0);
  CHttpUploadFile upload;
  const std::string url = "http://127.0.0.1:" + std::to_string(m_nginx.Port()) + "/upload/save";
  const char* head = upload.GetHttpHeader("F.jpg", url.c_str(), m_host.c_str(), m_content.size());
  ASSERT_NE(head, nullptr);
  ASSERT_TRUE(SendAll(fd, head, std::strlen(head)));
  ASSERT_TRUE(SendAll(fd, m_content.data(), m_content.size()));
  ASSERT_TRUE(SendAll(fd, upload.GetHttpEnd(), std::strlen(upload.GetHttpEnd())));

  std::string data;
  int status = 0;
  while ((status = upload.IsUploadOk(data.data(), data.size())) == 0) ASSERT_TRUE(ReceiveMore(fd, data));
  EXPECT_EQ(status, 200);
  const std::uint64_t length = std::stoull(upload.Headers().at("Content-Length"));
  const std::size_t headEnd = data.find("\r\n\r\n") + 4;
  while (data.size() < headEnd + length) ASSERT_TRUE(ReceiveMore(fd, data));
  EXPECT_EQ(data.substr(headEnd), "Stored in: F.jpg\r\n");

  const Answer next = Fetch(fd, 99990);
  close(fd);
  EXPECT_EQ(next.status, 206);
  EXPECT_EQ(next.body, m_content.substr(99990));
}

}  // namespace
