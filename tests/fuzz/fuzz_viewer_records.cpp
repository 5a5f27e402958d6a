// Fuzz target for what the viewer channel carries from outside the process:
// the viewer's records into Slidora's message procedure (a presentation
// without threads or viewer, its pauses on a clock that never waits), the
// first packet into Kronel's block reader, and the rest also as commands
// into Kronel's logic on a fake show.
//
// Input: the first 52 bytes are the block, then one record per 20 bytes.
// Slidora's host must only ever hear the protocol's own messages, with a
// page from 1; Kronel's show never leaves its slides.

#include <sys/socket.h>

#include <cstdint>

#include "FakeSlideShow.h"
#include "FuzzCheck.h"
#include "SlidoraImpl.h"
#include "ViewerLogic.h"
#include "ViewerProtocol.h"

using palvo::fuzz::Check;
using namespace palvo::viewer;
namespace sl = palvo::slidora;
namespace mw = palvo::msgwin;

namespace {

class StillClock : public sl::Clock {
 public:
  std::chrono::steady_clock::time_point Now() const override { return {}; }
  void Sleep(std::chrono::milliseconds) override {}
};

const bool kSetUp = [] {
  sl::SetClock(std::make_shared<StillClock>());
  return true;
}();

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  (void)kSetUp;
  // Kronel's reader: the first packet as the channel delivers it.
  std::optional<ShareBlock> block;
  {
    Channel host, viewer;
    if (Channel::MakePair(host, viewer)) {
      const std::size_t first = std::min<std::size_t>(size, kBlockSize);
      if (first > 0) ::send(host.Fd(), data, first, MSG_NOSIGNAL);
      host.Close();
      block = viewer.ReadBlock();
      Check(block.has_value() == DecodeBlock(data, first).has_value(),
            "the reader takes what the decoder takes");
    }
  }
  const std::uint8_t* records = data + std::min<std::size_t>(size, kBlockSize);
  const std::size_t count = (size - std::min<std::size_t>(size, kBlockSize)) / kRecordSize;

  const mw::Handle hostWindow = mw::CreateCallbackWindow([](mw::Message& m) {
    Check(IsViewerMessage(m.message) && m.message != WM_RET_PPT_HWND, "the host hears only its own messages");
    if (m.message == WM_RET_PAGE_NUM) Check((m.wParam & 0xffff) >= 1, "a page from 1");
  });
  {
    sl::CPptData ppt(1, hostWindow);
    for (std::size_t i = 0; i < count; ++i) {
      const auto r = DecodeRecord(records + i * kRecordSize, kRecordSize);
      ppt.OnMessage(r->message, r->wParam, r->lParam);
      Check(ppt.CurrentPage() >= 1, "the current page is a page");
    }
    ppt.Stop();
  }
  mw::DestroyWindow(hostWindow);

  palvo::kronel::FakeSlideShow show({1, 2, 0});
  ShareBlock placement;
  placement.width = 640;
  placement.height = 480;
  palvo::kronel::ViewerLogic logic(show, block.value_or(placement), [](const Record& r) {
    Check(IsViewerMessage(r.message), "Kronel sends only the viewer's messages");
  });
  logic.ShowPlaced(1, 2);
  palvo::kronel::TimePoint now{};
  for (std::size_t i = 0; i < count; ++i) {
    const auto r = DecodeRecord(records + i * kRecordSize, kRecordSize);
    logic.OnCommand(*r, now);
    now += std::chrono::milliseconds(r->message & 0x3ff);
    logic.Tick(now);
    Check(show.CurrentSlide() >= 0 && show.CurrentSlide() < show.SlideCount(),
          "the show stays on its slides");
  }
  return 0;
}
