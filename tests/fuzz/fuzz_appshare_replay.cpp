// Fuzz target for the host's replay of remote control: each line of the
// input is the payload of one control-data event for the shared device
// with control granted, through the application's gate, the sharing
// replay and TAppShareView::ReplayControlData, into the fake injector. The
// first byte chooses the share: bit 0 one process (else the desktop), bit
// 1 the second monitor. Besides "no crash, no leak": every injected point
// lies in the captured area, no refused combination (Ctrl+Alt with F1 to
// F12 or Backspace) is pressed, and once the grant is withdrawn nothing
// stays pressed.

#include <X11/keysym.h>

#include <QApplication>
#include <cstdint>
#include <memory>
#include <set>

#include "FuzzCheck.h"
#include "desktop/FakeInputInjector.h"
#include "quarv/AppShareMsgs.h"
#include "quarv/AppShareObject.h"
#include "quarv/AppShareReplay.h"
#include "quarv/GuiServices.h"
#include "quarv/PalvoApp.h"

namespace {

using palvo::desktop::FakeInputInjector;

const QString kDevice = QStringLiteral("7001_screencapture");
constexpr uint32_t kSharedProcess = 4242;

struct Host {
  std::shared_ptr<FakeInputInjector> injector = std::make_shared<FakeInputInjector>();
  quarv::TPalvoApp* app = nullptr;
};

Host& TheHost() {
  static Host* const host = [] {
    static int argc = 1;
    static char name[] = "fuzz_appshare_replay";
    static char* argv[] = {name, nullptr};
    qputenv("QT_QPA_PLATFORM", "offscreen");
    new QApplication(argc, argv);
    auto* made = new Host();
    made->app = new quarv::TPalvoApp();
    made->injector->displays = {{0, QRect(0, 0, 1920, 1080)}, {1, QRect(1920, 0, 1280, 1024)}};
    // A window of the shared process over part of the first screen, one of
    // another process over the rest.
    made->injector->windows = {{QRect(100, 100, 800, 600), kSharedProcess}, {QRect(0, 0, 3200, 1080), 99}};
    quarv::GuiServices().Provide<quarv::IAppShareReplay>(
        std::make_shared<quarv::TAppShareReplay>(made->injector));
    // The path is open: a granted move reaches the injector.
    quarv::TAppShareObject& share = made->app->AppShare();
    share.SetDeviceID(kDevice);
    share.SetSharing(true);
    share.SetControlGranted(true);
    quarv::TAppShareRecvControlDataMsg probe;
    probe.DeviceID = kDevice;
    const QByteArray move("<TFadexAppShareControlData Msg=\"512\" WParam=\"0\" LParam=\"655370\"/>");
    probe.SetData(move.constData(), move.size());
    made->app->Bus().Send(probe);
    palvo::fuzz::Check(made->injector->Describe() == QStringLiteral("move 10,10"),
                       "a granted move is replayed");
    share.SetControlGranted(false);
    return made;
  }();
  return *host;
}

bool IsControl(uint32_t keysym) { return keysym == XK_Control_L || keysym == XK_Control_R; }
bool IsAlt(uint32_t keysym) { return keysym == XK_Alt_L || keysym == XK_Alt_R; }
bool Switches(uint32_t keysym) { return (keysym >= XK_F1 && keysym <= XK_F12) || keysym == XK_BackSpace; }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1) return 0;
  Host& host = TheHost();
  FakeInputInjector& fake = *host.injector;
  quarv::TAppShareObject& share = host.app->AppShare();
  share.ProcessID = (data[0] & 1) != 0 ? kSharedProcess : 0;
  share.ScreenIndex = (data[0] & 2) != 0 ? 1 : 0;
  fake.activeProcess = (data[0] & 4) != 0 ? kSharedProcess : 99;
  share.SetDeviceID(kDevice);
  share.SetSharing(true);
  share.SetControlGranted(true);
  fake.events.clear();

  const QByteArray input(reinterpret_cast<const char*>(data + 1), static_cast<qsizetype>(size - 1));
  for (const QByteArray& line : input.split('\n')) {
    quarv::TAppShareRecvControlDataMsg msg;
    msg.DeviceID = kDevice;
    msg.SetData(line.constData(), line.size());
    host.app->Bus().Send(msg);
  }

  const QRect area = fake.DisplayArea(share.ScreenIndex);
  std::set<uint32_t> held;
  for (const FakeInputInjector::Event& e : fake.events) {
    // Keys carry wherever the pointer last was; moves and buttons are the records' own points.
    if (e.kind != FakeInputInjector::Event::Kind::Key)
      palvo::fuzz::Check(area.contains(e.point), "every point in the captured area");
    if (e.kind == FakeInputInjector::Event::Kind::Motion) {
      palvo::fuzz::Check(area.contains(e.point), "every move in the captured area");
      if (share.ProcessID != 0)
        palvo::fuzz::Check(fake.ProcessAt(e.point) == kSharedProcess, "the shared window");
    }
    if (e.kind != FakeInputInjector::Event::Kind::Key) continue;
    if (!e.down) {
      held.erase(e.code);
      continue;
    }
    bool control = false;
    bool alt = false;
    for (const uint32_t k : held) {
      control = control || IsControl(k);
      alt = alt || IsAlt(k);
    }
    palvo::fuzz::Check(!(control && alt && Switches(e.code)), "no refused combination");
    palvo::fuzz::Check(share.ProcessID == 0 || fake.activeProcess == kSharedProcess,
                       "keys to the shared process");
    held.insert(e.code);
  }

  share.SetControlGranted(false);
  palvo::fuzz::Check(!fake.HoldsAnything(), "nothing held after the withdrawal");
  return 0;
}
