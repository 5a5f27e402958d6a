// Remote assistance:
//  - the viewer painting 1920 x 1080 frames of its render surface at their
//    own size inside its scroll box, each frame published and painted
//    through the event loop, beside a plain QWidget in the same scroll box
//    painting the same pictures with QPainter::drawImage on update();
//    goal: at most 1.2 times its time;
//  - the host replaying 10,000 mouse-move records (the XML payload parsed,
//    the application's gate, the mapping into the shared area, XTest) on
//    the benchmark's own Xvfb, beside a bare loop of XTestFakeMotionEvent
//    and XFlush for the same points; goal: at most 3 times its time.
// The figures belong to a Release build.

#include <QApplication>
#include <QPainter>
#include <QScrollArea>
#include <cstring>
#include <memory>
#include <vector>

#include "PairedBench.h"
#include "XSession.h"
#include "quarv/AppShareMsgs.h"
#include "quarv/AppShareObject.h"
#include "quarv/AppShareReplay.h"
#include "quarv/AppShareView.h"
#include "quarv/CustomDataRegistry.h"
#include "quarv/GuiServices.h"
#include "quarv/PalvoApp.h"
#include "quarv/QuarvPaths.h"
#include "quarv/VideoMsgs.h"
#include "quarv/WindowContext.h"
#include "vidsurface/VidSurface.h"
// Xlib last: its macros (None, Bool, Status) would break the headers above.
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>

namespace {

using palvo::bench::Options;
using palvo::bench::Seconds;

constexpr int kFrameWidth = 1920;
constexpr int kFrameHeight = 1080;
constexpr int kBoxWidth = 1024;
constexpr int kBoxHeight = 768;
const QString kDevice = QStringLiteral("7001_screencapture");

// Two pictures that differ, so that each frame is a new one.
std::vector<QImage> Pictures() {
  std::vector<QImage> pictures;
  for (const QRgb colour : {qRgb(0x20, 0x80, 0xc0), qRgb(0xc0, 0x80, 0x20)}) {
    QImage image(kFrameWidth, kFrameHeight, QImage::Format_RGB32);
    image.fill(colour);
    QPainter p(&image);
    p.fillRect(QRect(100, 100, 600, 400), Qt::white);
    pictures.push_back(image);
  }
  return pictures;
}

double ViewerRate(const std::vector<QImage>& pictures, long frames) {
  QObject owner;
  QScrollArea box;
  box.resize(kBoxWidth, kBoxHeight);
  auto* view = new quarv::TAppShareView(&box);
  box.setWidget(view);
  view->StartView(quarv::gtNone, 0, 7002, kDevice, &owner);
  const vidsurface::SurfaceId surface = vidsurface::CreateSurface();
  quarv::TVideoCreateWindowEndMsg window;
  window.CustomData = quarv::CustomDataRegistry::Instance().IdOf(&owner);
  window.VideoWindow = static_cast<int32_t>(surface);
  quarv::WindowCtx().Bus().Send(window);
  view->resize(kFrameWidth, kFrameHeight);
  box.show();
  QCoreApplication::processEvents();
  auto pool = vidsurface::FramePool::Create();
  const double seconds = Seconds([&] {
    for (long i = 0; i < frames; ++i) {
      const QImage& picture = pictures[static_cast<size_t>(i % 2)];
      std::unique_ptr<vidsurface::FrameBuffer> buffer = pool->Take(kFrameWidth, kFrameHeight);
      for (int y = 0; y < kFrameHeight; ++y)
        std::memcpy(buffer->Pixels() + static_cast<size_t>(y) * kFrameWidth, picture.constScanLine(y),
                    kFrameWidth * 4);
      vidsurface::Publish(surface, pool->Share(std::move(buffer)));
      // The queued repaint, then the paint it asks for.
      while (view->PaintedFrames() <= i) QCoreApplication::processEvents();
    }
  });
  const bool painted = view->PaintedFrames() == frames;
  vidsurface::DestroySurface(surface);
  return painted ? static_cast<double>(frames) / seconds : -1;
}

class TPlainPicture : public QWidget {
 public:
  QImage picture;
  long painted = 0;

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.drawImage(QPoint(0, 0), picture);
    ++painted;
  }
};

double PlainRate(const std::vector<QImage>& pictures, long frames) {
  QScrollArea box;
  box.resize(kBoxWidth, kBoxHeight);
  auto* plain = new TPlainPicture();
  box.setWidget(plain);
  plain->resize(kFrameWidth, kFrameHeight);
  box.show();
  QCoreApplication::processEvents();
  plain->painted = 0;
  QImage copy(kFrameWidth, kFrameHeight, QImage::Format_RGB32);
  const double seconds = Seconds([&] {
    for (long i = 0; i < frames; ++i) {
      // The same copy of each picture as the surface's frame takes.
      const QImage& picture = pictures[static_cast<size_t>(i % 2)];
      for (int y = 0; y < kFrameHeight; ++y)
        std::memcpy(copy.scanLine(y), picture.constScanLine(y), kFrameWidth * 4);
      plain->picture = copy;
      plain->update();
      while (plain->painted <= i) QCoreApplication::processEvents();
    }
  });
  return plain->painted >= frames ? static_cast<double>(frames) / seconds : -1;
}

QPoint PointOf(long i) { return QPoint(static_cast<int>(i * 7 % 1200), static_cast<int>(i * 13 % 900)); }

double ReplayRate(quarv::TPalvoApp& app, long records) {
  std::vector<QByteArray> payloads;
  payloads.reserve(static_cast<size_t>(records));
  for (long i = 0; i < records; ++i) {
    const QPoint p = PointOf(i);
    payloads.push_back(QStringLiteral("<TFadexAppShareControlData Msg=\"512\" WParam=\"0\" LParam=\"%1\"/>")
                           .arg((p.y() << 16) | p.x())
                           .toUtf8());
  }
  quarv::TAppShareObject& share = app.AppShare();
  share.SetDeviceID(kDevice);
  share.SetSharing(true);
  share.SetControlGranted(true);
  const double seconds = Seconds([&] {
    for (const QByteArray& payload : payloads) {
      quarv::TAppShareRecvControlDataMsg msg;
      msg.DeviceID = kDevice;
      msg.SetData(payload.constData(), payload.size());
      app.Bus().Send(msg);
    }
  });
  share.SetControlGranted(false);
  return static_cast<double>(records) / seconds;
}

double BareRate(Display* display, long records) {
  const double seconds = Seconds([&] {
    for (long i = 0; i < records; ++i) {
      const QPoint p = PointOf(i);
      XTestFakeMotionEvent(display, DefaultScreen(display), p.x(), p.y(), CurrentTime);
      XFlush(display);
    }
  });
  XSync(display, False);
  return static_cast<double>(records) / seconds;
}

}  // namespace

int main(int argc, char** argv) {
  const Options options = palvo::bench::ParseOptions(argc, argv);
  palvotest::XSession x(1280, 1024);
  if (!x.Ready()) {
    std::printf("no X server: %s\n", x.Error().c_str());
    return 1;
  }
  setenv("DISPLAY", x.Display().c_str(), 1);
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication application(argc, argv);
  quarv::paths::SetShippedDataDir(QStringLiteral(PALVO_BENCH_BIN_DIR));
  quarv::TPalvoApp app;
  quarv::GuiServices().Provide<quarv::IAppShareReplay>(std::make_shared<quarv::TAppShareReplay>());
  Display* display = XOpenDisplay(x.Display().c_str());
  const std::vector<QImage> pictures = Pictures();
  const long frames = palvo::bench::Count(options, 200, 3);
  const long records = palvo::bench::Count(options, 10000, 100);
  palvo::bench::Table table(options);
  table.Compare(
      "viewer: 1920 x 1080 surface frames painted at their own size in the scroll box",
      "QWidget painting the QImage with drawImage", "frames/s", [&] { return ViewerRate(pictures, frames); },
      [&] { return PlainRate(pictures, frames); }, 1 / 1.2);
  table.Compare(
      "host: 10,000 mouse-move records parsed, gated, mapped and injected",
      "bare XTestFakeMotionEvent and XFlush loop", "records/s", [&] { return ReplayRate(app, records); },
      [&] { return BareRate(display, records); }, 1 / 3.0);
  XCloseDisplay(display);
  return table.Finish("bench_appshare");
}
