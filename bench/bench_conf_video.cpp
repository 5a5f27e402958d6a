// The video view at work: 16 views in a 4 x 4 grid on Qt's offscreen
// platform, each attached to the local playout of its own test-pattern
// camera (320 x 240 at 25 fps, engine and render surfaces in process, the
// real clock). Measured over a run: the GUI thread's processor time
// (CLOCK_THREAD_CPUTIME_ID) per frame painted. The peer is 16 plain
// QWidgets painting the same surfaces' latest frames with
// QPainter::drawImage, repainted from the same kind of queued frame-ready
// callback; the two sides take turns on the same cameras (PairedBench.h).
// Goal: at most 1.2 times the peer's processor time per frame (a ratio of
// at least 0.83), and every view painting at least 24 frames a second; it
// prints the GUI thread's share of one core. --tiny: 2 views for 1 s.
// Then the conference window in tile mode with 16 cells on the same cameras,
// resized once a second, against the 16 plain widgets in their grid resized
// alike: the GUI thread's processor time per second (goal at most 1.3 times
// the peer's) and the slowest tile's frames a second (at least 24). Then the
// conference window's video list arranging 100 cells, the strip
// paged and the tiles resized: time per arrangement against one 16 ms frame
// (no other program arranges these cells). --tiny: 10 cells.

#include <QApplication>
#include <QGridLayout>
#include <QPainter>
#include <QWidget>
#include <algorithm>
#include <atomic>
#include <cstdio>
#include <ctime>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "EngineHandles.h"
#include "PairedBench.h"
#include "lumora/LumoraTestHooks.h"
#include "quarv/Conf.h"
#include "quarv/ConfMainFrm.h"
#include "quarv/ConfObject.h"
#include "quarv/ConfVideoFram.h"
#include "quarv/ConfVideoFrameList.h"
#include "quarv/ConfVideoListFram.h"
#include "quarv/FadexDevice.h"
#include "quarv/GuiServices.h"
#include "quarv/PalvoApp.h"
#include "quarv/QuarvPaths.h"
#include "quarv/User.h"
#include "quarv/VideoMsgs.h"
#include "quarv/VideoView.h"
#include "vidsurface/VidSurface.h"

namespace {

using palvo::bench::Goal;
using palvo::bench::Options;
using palvo::bench::Seconds;

constexpr int kWidth = 320;
constexpr int kHeight = 240;
constexpr int kFrameRate = 25;

double ThreadCpuSeconds() {
  timespec now{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
  return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

// The peer: a widget that paints its surface's latest frame fitted into
// itself, repainted once per burst of frames from a queued call.
class TPlainView : public QWidget {
 public:
  explicit TPlainView(vidsurface::SurfaceId surface) : m_surface(surface) {
    setAttribute(Qt::WA_OpaquePaintEvent);
  }
  void Attach() {
    vidsurface::SetFrameReady(m_surface, [this](vidsurface::SurfaceId, std::uint64_t) {
      if (m_pending.exchange(true)) return;
      QMetaObject::invokeMethod(
          this,
          [this] {
            m_pending = false;
            update();
          },
          Qt::QueuedConnection);
    });
  }
  void Detach() {
    vidsurface::SetFrameReady(m_surface, nullptr);
    m_pending = false;
  }
  std::uint64_t painted = 0;

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    const vidsurface::Frame frame = vidsurface::LatestFrame(m_surface);
    if (!frame.buffer) {
      painter.fillRect(rect(), Qt::black);
      return;
    }
    const vidsurface::FrameBuffer& buffer = *frame.buffer;
    const QImage image(reinterpret_cast<const uchar*>(buffer.Pixels()), buffer.Width(), buffer.Height(),
                       buffer.Stride(), QImage::Format_RGB32);
    const QSize fitted = image.size().scaled(size(), Qt::KeepAspectRatio);
    const QRect target(QPoint((width() - fitted.width()) / 2, (height() - fitted.height()) / 2), fitted);
    painter.fillRect(rect(), Qt::black);
    painter.drawImage(target, image);
    ++painted;
  }

 private:
  vidsurface::SurfaceId m_surface;
  std::atomic<bool> m_pending{false};
};

// What one run measured.
struct Run {
  double cpuPerFrame = 0;  // GUI-thread processor seconds per painted frame
  double coreShare = 0;    // GUI-thread processor seconds per second
  double slowestFps = 0;   // frames a second of the view that painted least
  bool ok = false;
};

template <typename Painted>
Run Measure(double seconds, int views, const Painted& painted,
            const std::function<void()>& everySecond = {}) {
  std::vector<std::uint64_t> before(static_cast<std::size_t>(views));
  for (int i = 0; i < views; ++i) before[static_cast<std::size_t>(i)] = painted(i);
  const double cpuStart = ThreadCpuSeconds();
  const auto start = std::chrono::steady_clock::now();
  const auto end = start + std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                               std::chrono::duration<double>(seconds));
  auto nextSecond = start + std::chrono::seconds(1);
  while (std::chrono::steady_clock::now() < end) {
    QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
    if (everySecond && std::chrono::steady_clock::now() >= nextSecond) {
      everySecond();
      nextSecond += std::chrono::seconds(1);
    }
  }
  const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  const double cpu = ThreadCpuSeconds() - cpuStart;
  std::uint64_t total = 0;
  double slowest = 1e9;
  for (int i = 0; i < views; ++i) {
    const std::uint64_t frames = painted(i) - before[static_cast<std::size_t>(i)];
    total += frames;
    slowest = std::min(slowest, static_cast<double>(frames) / wall);
  }
  Run run;
  run.ok = total > 0;
  run.cpuPerFrame = total > 0 ? cpu / static_cast<double>(total) : 0;
  run.coreShare = cpu / wall;
  run.slowestFps = slowest;
  return run;
}

// The program's stop is not the benchmark's.
class TNoStop : public quarv::IConfProgramStop {
 public:
  void Stop() override {}
};

constexpr int64_t kConfId = 990002;
constexpr int kArrangementsPerRun = 50;

// Milliseconds per arrangement of the conference window's video list with
// that many member cameras in the main layout: the strip paged by one cell
// back and forth, the tiles after the list's width changed by a cell's.
// The conference window in that main layout with one member camera per
// cell in its video list.
std::unique_ptr<quarv::TConfMainForm> OpenCells(quarv::TPalvoApp& app, quarv::TConfMainLayoutEnum layout,
                                                int cells) {
  std::unique_ptr<quarv::TConfMainForm> form(quarv::CreateForm<quarv::TConfMainForm>(
      nullptr, 1700000000,
      QStringLiteral("<conf id='%1' subject='Benchmark' chairuserid='1' createuserid='1' layout='0'/>")
          .arg(kConfId),
      kConfId, nullptr));
  form->resize(1280, 800);
  form->show();
  quarv::TConf* conf = app.Conf().CurrentConf();
  conf->Layout().MainLayout = layout;
  app.Conf().LayoutChanged(false);
  QCoreApplication::processEvents();
  quarv::TConfVideoListFrame* list = form->VideoListFrame();
  for (int i = 0; i < cells; ++i) {
    const int64_t userId = 200000 + i;
    quarv::TUser* user = app.AllUsers().FindUser(userId);
    if (user == nullptr) {
      auto created = std::make_unique<quarv::TUser>();
      created->SetUserID(userId);
      created->BaseInfo().Nickname = QStringLiteral("Member %1").arg(i);
      created->BaseInfo().AccountType = 1;
      auto device = std::make_unique<quarv::TFadexVideoDevice>();
      device->id = QStringLiteral("%1:camera").arg(userId);
      device->videotype = 1;
      created->VideoDeviceIn().DeviceList().Add(std::move(device));
      std::unique_ptr<quarv::TQuarvBase> base = std::move(created);
      user = app.AllUsers().GetItem(app.AllUsers().Insert(base));
    }
    list->AddVideo(*user->VideoDeviceIn().DeviceList().GetItem(0), false, userId);
  }
  QCoreApplication::processEvents();
  return form;
}

std::vector<double> Arrangements(quarv::TPalvoApp& app, quarv::TConfMainLayoutEnum layout, int cells,
                                 int runs) {
  std::unique_ptr<quarv::TConfMainForm> form = OpenCells(app, layout, cells);
  quarv::TConfVideoListFrame* list = form->VideoListFrame();
  const QSize size = list->size();
  std::vector<double> ms;
  for (int run = 0; run < runs; ++run) {
    ms.push_back(1000 * Seconds([&] {
                   for (int i = 0; i < kArrangementsPerRun; ++i) {
                     if (layout == quarv::cmleStandard) {
                       // The strip pages by one cell, back and forth.
                       if (i % 2 == 0)
                         list->PrevPage();
                       else
                         list->NextPage();
                     } else {
                       list->resize(size.width() - quarv::TConfVideoListFrame::kCellWidth * (i % 2),
                                    size.height());
                       list->DoAdjustVideoPosition();
                     }
                   }
                 }) /
                 kArrangementsPerRun);
  }
  form.reset();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  return ms;
}

}  // namespace

int main(int argc, char** argv) {
  const Options options = palvo::bench::ParseOptions(argc, argv);
  const int views = static_cast<int>(palvo::bench::Count(options, 16, 2));
  const double seconds = options.tiny ? 1.0 : 10.0;
  const int columns = views >= 16 ? 4 : views;

  std::string cameras;
  for (int i = 0; i < views; ++i)
    cameras += (i ? "," : "") + std::string("bench camera ") + std::to_string(i);
  setenv("PALVO_SYNTHETIC_CAMERAS", cameras.c_str(), 1);
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication application(argc, argv);
  quarv::paths::SetShippedDataDir(QStringLiteral(PALVO_BENCH_BIN_DIR));
  quarv::TGuiServicesScope services;
  services->Provide<quarv::IConfProgramStop>(std::make_shared<TNoStop>());
  quarv::TPalvoApp app;

  lumora::test::EngineHandles engine;
  if (!engine.initialised) {
    std::printf("bench_conf_video: the video engine did not start\n");
    return 1;
  }

  // Our views and the peer's widgets, side by side in two windows.
  QWidget oursWindow;
  QWidget peerWindow;
  auto* oursGrid = new QGridLayout(&oursWindow);
  auto* peerGrid = new QGridLayout(&peerWindow);
  for (QGridLayout* grid : {oursGrid, peerGrid}) {
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setSpacing(0);
  }
  std::vector<quarv::TVideoView*> ours;
  std::vector<TPlainView*> peers;
  std::vector<vidsurface::SurfaceId> surfaces;
  std::vector<int> channels;
  for (int i = 0; i < views; ++i) {
    auto* view = new quarv::TVideoView(&oursWindow, quarv::gtConf, 1, quarv::TVideoView::kCaptureDevice);
    view->setMinimumSize(kWidth, kHeight);
    oursGrid->addWidget(view, i / columns, i % columns);
    ours.push_back(view);
    const vidsurface::SurfaceId surface =
        vidsurface::CreateSurface(static_cast<vidsurface::ViewId>(view->ViewID()));
    vidsurface::SetVisible(surface, true);
    surfaces.push_back(surface);
    auto* peer = new TPlainView(surface);
    peer->setMinimumSize(kWidth, kHeight);
    peerGrid->addWidget(peer, i / columns, i % columns);
    peers.push_back(peer);
    const int channel = engine.Camera("bench camera " + std::to_string(i), kWidth, kHeight, kFrameRate);
    if (channel < 0 || engine.base->Lumo_ConstructLocalPlayout(channel, false, 0) != 0 ||
        engine.base->Lumo_StartLocalPlayout(channel, surface) != 0 ||
        engine.base->Lumo_StartDeviceCapturing(channel) != 0) {
      std::printf("bench_conf_video: camera %d did not start\n", i);
      return 1;
    }
    channels.push_back(channel);
  }
  oursWindow.show();
  peerWindow.show();
  QCoreApplication::processEvents();

  // The view takes its surface as the module's reports give it.
  const auto attachOurs = [&] {
    for (std::size_t i = 0; i < ours.size(); ++i) {
      peers[i]->Detach();
      quarv::TVideoCreateWindowEndMsg window;
      window.CustomData = ours[i]->ViewID();
      window.VideoWindow = static_cast<int32_t>(surfaces[i]);
      app.Bus().Send(window);
      quarv::TVideoRenderTypeReportMsg type;
      type.CustomData = ours[i]->ViewID();
      app.Bus().Send(type);
      quarv::TVideoRenderSizeReportMsg size;
      size.CustomData = ours[i]->ViewID();
      size.VideoWidth = kWidth;
      size.VideoHeight = kHeight;
      app.Bus().Send(size);
    }
  };
  const auto attachPeers = [&] {
    for (std::size_t i = 0; i < ours.size(); ++i) {
      // A window report without a window lets the view's surface go.
      quarv::TVideoCreateWindowEndMsg none;
      none.CustomData = ours[i]->ViewID();
      app.Bus().Send(none);
      peers[i]->Attach();
    }
  };

  std::vector<double> shares, slowest;
  palvo::bench::Table table(options);
  const std::string what = std::to_string(views) + " views of " + std::to_string(kWidth) + "x" +
                           std::to_string(kHeight) + " cameras at " + std::to_string(kFrameRate) + " fps";
  table.Compare(
      "GUI-thread processor time per frame, " + what, "plain QWidgets with QPainter::drawImage",
      "frames/cpu-s",
      [&]() -> double {
        attachOurs();
        const Run run = Measure(seconds, views,
                                [&](int i) { return ours[static_cast<std::size_t>(i)]->PaintedFrames(); });
        shares.push_back(run.coreShare);
        slowest.push_back(run.slowestFps);
        return run.ok ? 1 / run.cpuPerFrame : -1;
      },
      [&]() -> double {
        attachPeers();
        const Run run =
            Measure(seconds, views, [&](int i) { return peers[static_cast<std::size_t>(i)]->painted; });
        return run.ok ? 1 / run.cpuPerFrame : -1;
      },
      1 / 1.2);
  table.Figure("frames a second of the slowest view", "fps", slowest, Goal::AtLeast, 24);
  table.Figure("the GUI thread's share of one core", "share", shares, Goal::AtMost, 1);

  // The conference window's tiles on the same cameras, resized once a
  // second (each resize arranges them again), beside the peer's grid
  // resized alike.
  {
    std::unique_ptr<quarv::TConfMainForm> form = OpenCells(app, quarv::cmleVideoTile, views);
    std::vector<quarv::TVideoView*> cells;
    const quarv::TConfVideoFrameList& frames = quarv::ConfVideoFrames();
    for (int i = 0; i < frames.GetCount() && i < views; ++i) cells.push_back(frames.GetItem(i)->VideoView());
    const auto report = [&](quarv::TVideoView* view, vidsurface::SurfaceId surface) {
      quarv::TVideoCreateWindowEndMsg window;
      window.CustomData = view->ViewID();
      window.VideoWindow = static_cast<int32_t>(surface);
      app.Bus().Send(window);
      quarv::TVideoRenderTypeReportMsg type;
      type.CustomData = view->ViewID();
      app.Bus().Send(type);
      quarv::TVideoRenderSizeReportMsg size;
      size.CustomData = view->ViewID();
      size.VideoWidth = kWidth;
      size.VideoHeight = kHeight;
      app.Bus().Send(size);
    };
    attachPeers();
    for (TPlainView* peer : peers) peer->Detach();
    const QSize big = form->size();
    const QSize small = big - QSize(160, 120);
    peerWindow.resize(big);
    const auto toggle = [&](QWidget* window) { window->resize(window->size() == big ? small : big); };
    std::vector<double> cellFps;
    table.Compare(
        "GUI-thread processor time per second, the conference window's tiles of " + what +
            ", resized once a second",
        "plain QWidgets in a QGridLayout resized alike", "1/cpu-s",
        [&]() -> double {
          for (TPlainView* peer : peers) peer->Detach();
          for (std::size_t i = 0; i < cells.size(); ++i) report(cells[i], surfaces[i]);
          const Run run = Measure(
              seconds, static_cast<int>(cells.size()),
              [&](int i) { return cells[static_cast<std::size_t>(i)]->PaintedFrames(); },
              [&] { toggle(form.get()); });
          cellFps.push_back(run.slowestFps);
          return run.ok && run.coreShare > 0 ? 1 / run.coreShare : -1;
        },
        [&]() -> double {
          for (std::size_t i = 0; i < cells.size(); ++i) report(cells[i], 0);
          for (TPlainView* peer : peers) peer->Attach();
          const Run run = Measure(
              seconds, views, [&](int i) { return peers[static_cast<std::size_t>(i)]->painted; },
              [&] { toggle(&peerWindow); });
          return run.ok && run.coreShare > 0 ? 1 / run.coreShare : -1;
        },
        1 / 1.3);
    table.Figure("frames a second of the slowest tile", "fps", cellFps, Goal::AtLeast, 24);
    for (std::size_t i = 0; i < cells.size(); ++i) report(cells[i], 0);
    form.reset();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }

  attachPeers();
  for (TPlainView* peer : peers) peer->Detach();
  for (int channel : channels) engine.base->Lumo_DeleteChannel(channel);
  for (vidsurface::SurfaceId surface : surfaces) vidsurface::DestroySurface(surface);

  const int cells = static_cast<int>(palvo::bench::Count(options, 100, 10));
  const int runs = static_cast<int>(palvo::bench::Count(options, 7, 2));
  for (const auto& [layout, name] :
       {std::pair{quarv::cmleStandard, "strip"}, std::pair{quarv::cmleVideoTile, "tiles"}})
    table.Figure("the video list arranging " + std::to_string(cells) + " cells in " + name, "ms",
                 Arrangements(app, layout, cells, runs), Goal::AtMost, 16);
  return table.Finish("bench_conf_video");
}
