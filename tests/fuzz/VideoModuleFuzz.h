#pragma once

// The video module of the video fuzz targets: the module object on the
// core's recording fake, logged in as user 1001, with two connections that
// never connect: one of another member's device ("2002:cam#1001", shown in
// view 7, so that its packets reach a remote playout of the engine) and one
// of an own device ("1001:A#2002", whose frames are control messages).
// Made once per run and never freed: the engine's set-up is not what the
// targets measure, and the connections never started have nothing to end.
//
// An input is cut into frames, each a big-endian u16 length and that many
// bytes (a last frame cut short takes what is left).

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "FakeCore.h"
#include "MediaProxy.h"
#include "Optrel.h"
#include "ProtoUtil.h"
#include "message.pb.h"

namespace palvo::fuzz {

inline constexpr std::int64_t kVideoOwnUser = 1001;
inline const char* const kVideoRemoteMedia = "2002:cam#1001";
inline const char* const kVideoOwnMedia = "1001:A#2002";
inline constexpr int kVideoView = 7;

class VideoModule {
 public:
  VideoModule() {
    m_optrel.SetDocumentsFolderForTest(
        (std::filesystem::temp_directory_path() / "palvo-fuzz-video").string());
    m_optrel.Initialize(&m_core);
    QuarvMessage login = palvo::proto::MakeEnvelope(EMESSAGETYPE_LOGIN, BT_IM);
    login.set_eresult(QUARV_SUCCESS);
    login.mutable_mloginmsg()->set_eloginopertype(ELOGINOPERTYPE_LOGIN);
    login.mutable_mloginmsg()->mutable_muserbasemsg()->set_nuserid(kVideoOwnUser);
    m_optrel.OnRecvMessageLogin(&login);
    remote = Connection(kVideoRemoteMedia);
    own = Connection(kVideoOwnMedia);
    m_optrel.SetVideoHwnd(2002, "2002:cam", kVideoView, true);
    Flush();
  }
  COptrel& Module() { return m_optrel; }
  fundara_test::FakeCore& Core() { return m_core; }
  void Flush() {
    optrel::VideoTask nothing;
    nothing.type = -1;
    m_optrel.Thread().PushAndWait(nothing);
  }

  CMediaProxy* remote = nullptr;
  CMediaProxy* own = nullptr;

 private:
  CMediaProxy* Connection(const std::string& mediaId) {
    CBaseNetController::MediaProxyMap* map = nullptr;
    std::unique_ptr<CMutexProxy> hold(m_optrel.LockMediaProxyMap(map));
    CMediaProxy* proxy = m_optrel.CreateMediaProxy(false);
    m_optrel.AddMediaProxy(mediaId, proxy);
    hold.reset();
    m_optrel.vOnOpenOK(mediaId, proxy);
    return proxy;
  }

  fundara_test::FakeCore m_core;
  COptrel m_optrel;
};

inline std::vector<std::string> CutFrames(const std::uint8_t* data, std::size_t size) {
  std::vector<std::string> frames;
  std::size_t at = 0;
  while (size - at >= 2) {
    const std::size_t length = (std::size_t{data[at]} << 8) | data[at + 1];
    at += 2;
    const std::size_t take = std::min(length, size - at);
    frames.emplace_back(reinterpret_cast<const char*>(data + at), take);
    at += take;
  }
  return frames;
}

inline std::string Framed(const std::vector<std::string>& frames) {
  std::string bytes;
  for (const std::string& frame : frames) {
    bytes += static_cast<char>((frame.size() >> 8) & 0xff);
    bytes += static_cast<char>(frame.size() & 0xff);
    bytes += frame;
  }
  return bytes;
}

}  // namespace palvo::fuzz
