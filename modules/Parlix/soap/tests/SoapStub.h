#pragma once

// The web-management service's side generated from the same definition as
// the client, served on a loopback thread: records each request (raw bytes
// included) and answers with what the test set. For the client's tests and
// for ImUser's SOAP requests.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cstdint>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "soapH.h"
#include "soapWebManagementService.h"

namespace parlix::soap::stub {

// What the stub saw of one request, raw bytes included.
struct SeenRequest {
  std::string method;
  std::vector<std::string> params;
  std::string raw;
};

// The service side generated from the same definition, on a loopback thread.
class StubService : public WebManagementService {
 public:
  StubService() : WebManagementService(SOAP_C_UTFSTRING, SOAP_C_UTFSTRING) {}

  // What the next answers carry; a fault when m_fault is set.
  int m_code = 0;
  bool m_ret = true;
  bool m_fault = false;

  int CreateValidationCode(const std::string& phonenumber, int& code) override {
    Record("CreateValidationCode", {phonenumber});
    code = m_code;
    return Answer();
  }
  int PhoneUserRegister(const std::string& phonenumber, const std::string& code, int& Ret) override {
    Record("PhoneUserRegister", {phonenumber, code});
    Ret = m_code;
    return Answer();
  }
  int UpdateUserPwdWithOldPwd(LONG64 param_1, const std::string& oldpwd, const std::string& newpwd,
                              bool& ret) override {
    Record("UpdateUserPwdWithOldPwd", {std::to_string(param_1), oldpwd, newpwd});
    ret = m_ret;
    return Answer();
  }

  std::string m_raw;
  std::mutex m_mutex;
  std::vector<SeenRequest> m_seen;

 private:
  void Record(std::string method, std::vector<std::string> params) {
    std::lock_guard lock(m_mutex);
    m_seen.push_back({std::move(method), std::move(params), m_raw});
  }
  int Answer() { return m_fault ? soap_receiverfault("database down", "<why>maintenance</why>") : SOAP_OK; }
};

class StubServer {
 public:
  StubServer() {
    m_service.soap->bind_flags = SO_REUSEADDR;
    // Short accept waits so the thread notices the stop flag.
    m_service.soap->accept_timeout = -20000;
    m_service.soap->recv_timeout = 2;
    m_service.soap->send_timeout = 2;
    m_service.soap->user = &m_service;
    s_frecv = m_service.soap->frecv;
    m_service.soap->frecv = &StubServer::RecordingRecv;
    if (!soap_valid_socket(m_service.bind("127.0.0.1", 0, 8))) throw std::runtime_error("bind failed");
    sockaddr_in addr{};
    socklen_t len = sizeof(addr);
    getsockname(m_service.soap->master, reinterpret_cast<sockaddr*>(&addr), &len);
    m_port = ntohs(addr.sin_port);
    m_thread = std::thread([this] {
      while (!m_stop) {
        if (!soap_valid_socket(m_service.accept())) continue;
        m_service.m_raw.clear();
        m_service.serve();
        m_service.destroy();
      }
    });
  }
  ~StubServer() {
    m_stop = true;
    m_thread.join();
  }

  uint16_t Port() const { return m_port; }
  StubService& Service() { return m_service; }
  std::vector<SeenRequest> Seen() {
    std::lock_guard lock(m_service.m_mutex);
    return m_service.m_seen;
  }

 private:
  static size_t RecordingRecv(struct soap* soap, char* buf, size_t len) {
    const size_t n = s_frecv(soap, buf, len);
    static_cast<StubService*>(soap->user)->m_raw.append(buf, n);
    return n;
  }
  static inline size_t (*s_frecv)(struct soap*, char*, size_t) = nullptr;

  StubService m_service;
  uint16_t m_port = 0;
  std::atomic<bool> m_stop{false};
  std::thread m_thread;
};

// A listener that takes connections into its backlog and never answers.
class SilentListener {
 public:
  SilentListener() {
    m_fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(m_fd, reinterpret_cast<sockaddr*>(&addr), sizeof(addr));
    listen(m_fd, 4);
    socklen_t len = sizeof(addr);
    getsockname(m_fd, reinterpret_cast<sockaddr*>(&addr), &len);
    m_port = ntohs(addr.sin_port);
  }
  ~SilentListener() { close(m_fd); }
  uint16_t Port() const { return m_port; }

 private:
  int m_fd = -1;
  uint16_t m_port = 0;
};

}  // namespace parlix::soap::stub
