// Qt can show a surface as it is: a QImage wraps a decoded frame without a
// copy, a widget paints it, and the grabbed pixels are the frame's. A
// snapshot is a 24-bit BMP of the surface's size that Qt reads back. Both
// pictures go to <build>/screenshots/video/.

#include <gtest/gtest.h>

#include <QBuffer>
#include <QImage>
#include <QImageReader>
#include <QPainter>
#include <QWidget>
#include <fstream>

#include "LumoraTestSupport.h"
#include "QtTestLoop.h"

namespace {

using namespace lumora::test;

// Paints one image at its own size.
class FrameView : public QWidget {
 public:
  explicit FrameView(const QImage& image) : m_image(image) { setFixedSize(image.size()); }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.drawImage(0, 0, m_image);
  }

 private:
  QImage m_image;
};

// The frame as a QImage over its own pixels; the image keeps the frame.
QImage Wrap(const vidsurface::FramePtr& frame) {
  auto* held = new vidsurface::FramePtr(frame);
  return QImage(
      reinterpret_cast<const uchar*>(frame->Pixels()), frame->Width(), frame->Height(), frame->Stride(),
      QImage::Format_RGB32, [](void* info) { delete static_cast<vidsurface::FramePtr*>(info); }, held);
}

TEST(LumoraDisplay, QtShowsASurfaceFrameAndReadsItsSnapshot) {
  palvotest::EnsureQtApp();
  // The transport outlives the engine, whose threads call it.
  RecordingTransport transport;
  TestEngine e;
  TestPatternCamera camera("Display");
  const int sender = e.StartCamera(camera.Name(), 640, 480, 15, &transport, 512);
  ASSERT_GE(sender, 0);
  ASSERT_TRUE(RunClock(std::chrono::milliseconds(500)));

  int remote = -1;
  const vidsurface::SurfaceId surface = vidsurface::CreateSurface();
  ASSERT_EQ(e.base->Lumo_CreateRemoteChannel(remote), 0);
  ASSERT_EQ(e.base->Lumo_ConstructRemotePlayout(remote, LumoFormatWord(640, 480, kLumoCodecH264), true, 0),
            0);
  ASSERT_EQ(e.base->Lumo_StartRemotePlayout(remote, surface), 0);
  ASSERT_EQ(e.window->Lumo_SetRemoteWindowRect(remote, LumoRect{0, 0, 480, 360}), 0);
  std::uint64_t ready = 0;
  ASSERT_TRUE(vidsurface::SetFrameReady(
      surface, [&](vidsurface::SurfaceId, std::uint64_t counter) { ready = counter; }));
  for (const SentPacket& packet : transport.Packets()) e.Receive(remote, packet.bytes);
  const vidsurface::Frame latest = vidsurface::LatestFrame(surface);
  ASSERT_TRUE(latest.buffer);
  EXPECT_EQ(ready, latest.counter);
  ASSERT_EQ(latest.buffer->Width(), 480);
  ASSERT_EQ(latest.buffer->Height(), 360);
  const std::optional<lumora::testhooks::Stamp> stamp = lumora::testhooks::ReadStamp(*latest.buffer);
  ASSERT_TRUE(stamp.has_value());
  EXPECT_EQ(stamp->counter + 1, latest.counter) << "the last frame sent is the one shown";

  const QImage image = Wrap(latest.buffer);
  EXPECT_EQ(image.constBits(), reinterpret_cast<const uchar*>(latest.buffer->Pixels())) << "no copy";
  FrameView view(image);
  view.show();
  ASSERT_TRUE(palvotest::ProcessUntil([&] { return view.isVisible(); }));
  const QImage grabbed = view.grab().toImage().convertToFormat(QImage::Format_RGB32);
  ASSERT_EQ(grabbed.size(), image.size());
  int differing = 0;
  for (int y = 0; y < image.height(); ++y) {
    for (int x = 0; x < image.width(); ++x) differing += grabbed.pixel(x, y) != latest.buffer->Pixel(x, y);
  }
  EXPECT_EQ(differing, 0);
  EXPECT_TRUE(grabbed.save(QString::fromStdString((ScreenshotFolder() / "decoded-frame.png").string())));

  const unsigned char* bytes = nullptr;
  int length = 0;
  ASSERT_EQ(e.snapshot->Lumo_GetRemoteSnapshot(remote, bytes, length), 0);
  const QByteArray bmp(reinterpret_cast<const char*>(bytes), length);
  QBuffer buffer;
  buffer.setData(bmp);
  QImageReader reader(&buffer, "bmp");
  const QImage snapshot = reader.read();
  ASSERT_FALSE(snapshot.isNull()) << reader.errorString().toStdString();
  EXPECT_EQ(snapshot.size(), QSize(480, 360));
  EXPECT_EQ(static_cast<unsigned char>(bmp[28]), 24) << "24 bits a pixel in the file";
  EXPECT_EQ(snapshot.convertToFormat(QImage::Format_RGB32), image.convertToFormat(QImage::Format_RGB32));
  std::ofstream(ScreenshotFolder() / "snapshot.bmp", std::ios::binary).write(bmp.constData(), bmp.size());

  // A local snapshot without a playout is the captured picture's own size.
  ASSERT_EQ(e.snapshot->Lumo_GetLocalSnapshot(sender, bytes, length, 0), 0);
  EXPECT_EQ(QImage::fromData(QByteArray(reinterpret_cast<const char*>(bytes), length), "BMP").size(),
            QSize(640, 480));

  ASSERT_TRUE(vidsurface::SetFrameReady(surface, nullptr));
  EXPECT_EQ(e.base->Lumo_DeleteRemoteChannel(remote), 0);
  vidsurface::DestroySurface(surface);
}

}  // namespace
