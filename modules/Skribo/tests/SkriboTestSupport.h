#pragma once

// The whiteboard module on a recording core: a module logged in as the
// signalling module would report it, a proxy that records what is sent
// through it, and the core's messages in a short form.

#include <gtest/gtest.h>

#include <cstring>
#include <mutex>
#include <regex>
#include <string>
#include <vector>

#include "FakeCore.h"
#include "LoadedBus.h"
#include "MediaProxy.h"
#include "Skribo.h"

namespace skribo_test {

inline constexpr std::int64_t kOwn = 5000000101;

// Records every send instead of opening a connection.
class RecordingProxy : public CMediaProxy {
 public:
  explicit RecordingProxy(CMediaController* controller) : CMediaProxy(controller, false) {}
  void vSendData(const char* data, int length) override {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_sent.emplace_back(data, static_cast<std::size_t>(length));
  }
  std::vector<std::string> Sent() {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_sent;
  }

 private:
  std::mutex m_mutex;
  std::vector<std::string> m_sent;
};

inline std::string Unescape(std::string text) {
  static const std::pair<const char*, const char*> kEntities[] = {
      {"&lt;", "<"}, {"&gt;", ">"}, {"&apos;", "'"}, {"&quot;", "\""}, {"&amp;", "&"}};
  for (const auto& [entity, plain] : kEntities)
    for (std::size_t at = text.find(entity); at != std::string::npos; at = text.find(entity, at + 1))
      text.replace(at, std::strlen(entity), plain);
  return text;
}

// A message of the core as "id\tkind:value..." (i int, l longlong, b bool,
// s string, y the length of a buffer, whose bytes have gone by now).
inline std::string Short(const fundara_test::FakeCore::Message& message) {
  static const std::regex item(
      "<(int|longlong|bool|string|bytes|pointer)(?: length='(\\d+)')? value='([^']*)'>");
  std::string out = std::to_string(message.msgId);
  for (auto it = std::sregex_iterator(message.params.begin(), message.params.end(), item);
       it != std::sregex_iterator(); ++it) {
    const std::string kind = (*it)[1];
    out += "\t";
    if (kind == "bytes") {
      out += "y:" + (*it)[2].str();
      continue;
    }
    out += std::string(1, kind == "longlong" ? 'l' : kind[0]) + ":" + Unescape((*it)[3].str());
  }
  return out;
}

class SkriboOnFakeCore : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(skribo.Initialize(&core));
    const QuarvMessage login = testbus::SuccessfulLogin(kOwn);
    skribo.OnRecvMessageLogin(&login);
    proxy = new RecordingProxy(&skribo);
  }
  void TearDown() override {
    skribo.Uninitialize();
    proxy->ReleaseUnstarted();
  }

  // A whiteboard as 154 makes it, registered on the recording proxy.
  void Open(const std::string& mediaId, bool creator, int type = skribo::kBlankWhiteBoard) {
    skribo.AddWhiteBoardObj(type, mediaId, creator, "Users\\1\\2\\DocShare\\" + mediaId + "\\");
    skribo.OnOpenOK(mediaId, proxy);
  }
  // The messages of the core from index `from` on, in short form, without
  // the acknowledgements and the configuration queries.
  std::vector<std::string> Events(std::size_t from = 0) {
    std::vector<std::string> out;
    const auto messages = core.Messages();
    for (std::size_t i = from; i < messages.size(); ++i) out.push_back(Short(messages[i]));
    return out;
  }
  std::size_t Mark() { return core.Messages().size(); }
  void Receive(const std::string& bytes) {
    skribo.vOnRecvNetData(proxy, bytes.data(), static_cast<int>(bytes.size()));
  }

  fundara_test::FakeCore core;
  CSkribo skribo;
  RecordingProxy* proxy = nullptr;
};

}  // namespace skribo_test
