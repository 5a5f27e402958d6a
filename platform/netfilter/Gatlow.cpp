/*
 * Offers two receive filters behind one factory: one forwards events untouched, the other buffers
 * bytes and gives out one event per complete frame.
 */
#include "netfilter/Gatlow.h"

#include <string>

#include "FileBlocks.h"
#include "palvo/Log.h"

namespace gatlow {

namespace {

class PassThrough final : public INetFilter {
 public:
  void OnReceive(int event, const char* data, int length, Output& out) override {
    out.Deliver(event, data, length);
  }
};

class FileBlocks final : public INetFilter {
 public:
  void OnReceive(int event, const char* data, int length, Output& out) override {
    if (m_broken || length <= 0) return;
    m_pending.append(data, static_cast<std::size_t>(length));
    std::size_t at = 0;
    while (m_pending.size() - at >= fileblocks::kFrameHeaderSize) {
      const auto size =
          fileblocks::ReadFrameHeader(reinterpret_cast<const unsigned char*>(m_pending.data() + at));
      // Checked before waiting for the body, so an oversized length never makes the buffer grow
      // towards it.
      if (!size || *size > fileblocks::kMaxCipherText) {
        PALVO_LOG(3, "gatlow: refused block frame header; the stream ends here");
        m_broken = true;
        m_pending.clear();
        out.Deliver(event, "", 0);
        return;
      }
      if (m_pending.size() - at - fileblocks::kFrameHeaderSize < *size) break;
      // The pointer leads into m_pending and holds only for the call. The event code is that of
      // the read that completed the frame.
      out.Deliver(event, m_pending.data() + at + fileblocks::kFrameHeaderSize, static_cast<int>(*size));
      at += fileblocks::kFrameHeaderSize + *size;
    }
    // Finished frames are removed in one go, leaving only the incomplete rest.
    m_pending.erase(0, at);
  }

 private:
  std::string m_pending;  // the start of the next frame
  bool m_broken = false;
};

}  // namespace

}  // namespace gatlow

INetFilter* CreateGatlow(int mode) {
  if (mode == kGatlowPassThrough) return new gatlow::PassThrough;
  if (mode == kGatlowFileBlocks) return new gatlow::FileBlocks;
  PALVO_LOG(3, "gatlow: unknown filter mode %d", mode);
  return nullptr;
}
