// The whiteboard canvas's hot paths beside Qt doing the same work in the
// same run (rates; the goals are on time, ours/peer at most 1.5 and 1.3, so
// rate ratios of at least 1/1.5 and 1/1.3), and one absolute figure:
//  1. a 2,000-point stroke arriving as 30-point appends (ApplyData), the
//     canvas repainted at fit-width on a 1240 x 1754 page after each,
//     against plain QPainter drawing each batch's segments with the same
//     pen into a QImage and painting it scaled into a widget;
//  2. switching between two 1240 x 1754 JPEG pages with 300 objects each as
//     the view frame does it (ReleasePicture, EnsureBackground,
//     ActivatePage, the first paint), against QImageReader loading the JPEG
//     and QPainter drawing the same 300 outlines with their own pens and the
//     scaled page;
//  3. the stroke worker's latency from the 30th point of a batch to
//     OnGenerateData, in milliseconds (no other program does this step).
// --tiny uses 60 points and 10 objects.

#include <QApplication>
#include <QImageReader>
#include <QMouseEvent>
#include <QPainter>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <atomic>
#include <chrono>
#include <cmath>
#include <vector>

#include "PairedBench.h"
#include "quarv/EllipseMeta.h"
#include "quarv/FreedomLineMeta.h"
#include "quarv/GuiServices.h"
#include "quarv/MetaPayload.h"
#include "quarv/RectangleMeta.h"
#include "quarv/WBCanvas.h"

using namespace palvo::bench;
using namespace quarv;

namespace {

constexpr double kStrokeGoal = 1 / 1.5;
constexpr double kSwitchGoal = 1 / 1.3;
constexpr double kLatencyGoalMs = 2;
constexpr int kPageWidth = 1240;
constexpr int kPageHeight = 1754;
constexpr int kBatchPoints = 30;
// The conference window's data area.
constexpr int kViewWidth = 800;
constexpr int kViewHeight = 600;

QString MakePage(const QTemporaryDir& dir, const QString& name, QColor tint) {
  QImage picture(kPageWidth, kPageHeight, QImage::Format_RGB32);
  QPainter g(&picture);
  g.fillRect(picture.rect(), tint);
  g.setPen(QPen(QColor(0xB8, 0xC8, 0xD8), 2));
  for (int y = 120; y < kPageHeight; y += 48) g.drawLine(80, y, kPageWidth - 80, y);
  g.end();
  const QString file = dir.filePath(name);
  picture.save(file, "JPEG", 85);
  return file;
}

std::vector<QPointF> StrokePoints(int count) {
  std::vector<QPointF> points;
  for (int i = 0; i < count; ++i)
    points.emplace_back(100 + (i % 500) * 2, 200 + i / 2.0 + 40 * std::sin(i / 15.0));
  return points;
}

// The stroke's batches as payloads, as the other member's worker wrote them.
std::vector<QByteArray> StrokePayloads(const std::vector<QPointF>& points, const QString& id) {
  std::vector<QByteArray> payloads;
  for (size_t from = 0; from < points.size(); from += kBatchPoints) {
    auto batch = New<TFreedomLineMeta>();
    batch->ID = id;
    batch->Pen().SetColor(0xFFE53935u);
    batch->Pen().SetWidth(4);
    for (size_t i = from; i < std::min(points.size(), from + kBatchPoints); ++i)
      batch->Points().AddPoint(static_cast<float>(points[i].x()), static_cast<float>(points[i].y()));
    payloads.push_back(TMetaPayload::Write(*batch));
  }
  return payloads;
}

// A widget that paints a page picture scaled into itself, as a plain view would.
class TPeerView : public QWidget {
 public:
  QImage page;
  QRectF target;

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter g(this);
    g.fillRect(rect(), QColor(0x80, 0x80, 0x80));
    g.setRenderHint(QPainter::SmoothPixmapTransform);
    g.drawImage(target, page);
  }
};

std::unique_ptr<TBaseMeta> PageObject(int index, QRandomGenerator& random) {
  const float x = static_cast<float>(random.bounded(kPageWidth - 200));
  const float y = static_cast<float>(random.bounded(kPageHeight - 200));
  if (index % 3 == 0) {
    auto line = New<TFreedomLineMeta>();
    line->Pen().SetWidth(4);
    for (int i = 0; i < kBatchPoints; ++i)
      line->Points().AddPoint(x + i * 5, y + static_cast<float>(random.bounded(20)));
    return line;
  }
  std::unique_ptr<TBasePenMeta> shape;
  if (index % 3 == 1) {
    shape = New<TRectangleMeta>();
  } else {
    shape = New<TEllipseMeta>();
  }
  shape->Pen().SetWidth(3);
  shape->Points().AddPoint(x, y);
  shape->Points().AddPoint(x + 40 + static_cast<float>(random.bounded(150)), y + 40);
  return shape;
}

}  // namespace

int main(int argc, char** argv) {
  ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
  QApplication qt(argc, argv);
  const Options options = ParseOptions(argc, argv);
  Table table(options);
  QRandomGenerator random(11);
  QTemporaryDir dir;
  TGuiServicesScope services;
  (*services).MyUserId = [] { return int64_t(1); };
  QObject owner;
  TWBDataRecall recall;

  // 1. A stroke arriving in batches, each one painted.
  {
    const int pointCount = static_cast<int>(Count(options, 2000, 60));
    const std::vector<QPointF> points = StrokePoints(pointCount);
    const std::vector<QByteArray> payloads = StrokePayloads(points, QStringLiteral("stroke"));
    TWBCanvas canvas(nullptr, kPageWidth, kPageHeight);
    canvas.resize(kViewWidth, kViewHeight);
    canvas.AddPage(1);
    canvas.SetZoomMode(zmeAutoFitWidth);
    QImage screen(canvas.size(), QImage::Format_ARGB32_Premultiplied);
    TPeerView peer;
    peer.resize(kViewWidth, kViewHeight);
    peer.target = QRectF(canvas.DisplayRect());
    QPen pen(QColor(0xE5, 0x39, 0x35), 4, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    int round = 0;
    table.Compare(
        "wb canvas: 2000-point stroke in 30-point appends", "QPainter into a QImage, scaled", "strokes/s",
        [&] {
          canvas.ClearAllPages();
          const std::vector<QByteArray> fresh =
              StrokePayloads(points, QStringLiteral("stroke%1").arg(++round));
          const double seconds = Seconds([&] {
            for (const QByteArray& payload : fresh) {
              canvas.ApplyData(1, payload, 1);
              canvas.render(&screen);
            }
          });
          return canvas.MetaCount() == 1 ? 1 / seconds : -1;
        },
        [&] {
          const double seconds = Seconds([&] {
            peer.page = QImage(kPageWidth, kPageHeight, QImage::Format_ARGB32_Premultiplied);
            peer.page.fill(Qt::white);
            QPainter g(&peer.page);
            g.setRenderHint(QPainter::Antialiasing);
            g.setPen(pen);
            for (size_t from = 0; from < points.size(); from += kBatchPoints) {
              // Each batch joins the last point of the one before.
              const size_t start = from == 0 ? 0 : from - 1;
              const size_t end = std::min(points.size(), from + kBatchPoints);
              g.drawPolyline(points.data() + start, static_cast<int>(end - start));
              peer.render(&screen);
            }
          });
          return 1 / seconds;
        },
        kStrokeGoal);
  }

  // 2. Page switching between two document pages with their objects.
  {
    const int objects = static_cast<int>(Count(options, 300, 10));
    const QString files[2] = {MakePage(dir, QStringLiteral("a.jpg"), QColor(0xFB, 0xFA, 0xF4)),
                              MakePage(dir, QStringLiteral("b.jpg"), QColor(0xF4, 0xF8, 0xFB))};
    TWBCanvas canvas(nullptr, kPageWidth, kPageHeight);
    canvas.resize(kViewWidth, kViewHeight);
    canvas.AddPage(1);
    canvas.AddPage(2);
    canvas.SetZoomMode(zmeAutoFitWidth);
    // The peer draws each object's outline with the object's own pen (width,
    // round caps and joins), so that both sides draw the same strokes.
    std::vector<std::pair<QPainterPath, QPen>> peerPaths[2];
    for (int p = 0; p < 2; ++p) {
      canvas.SetPageBackground(p + 1, files[p], true);
      for (int i = 0; i < objects; ++i) {
        std::unique_ptr<TBaseMeta> meta = PageObject(i, random);
        auto& shape = dynamic_cast<TBasePenMeta&>(*meta);
        peerPaths[p].emplace_back(shape.GetPath(), shape.Pen().GetGPPen());
        canvas.ApplyData(p + 1, TMetaPayload::Write(*meta), 0);
      }
    }
    QImage screen(canvas.size(), QImage::Format_ARGB32_Premultiplied);
    TPeerView peer;
    peer.resize(kViewWidth, kViewHeight);
    peer.target = QRectF(canvas.DisplayRect());
    const long rounds = Count(options, 10, 1);
    table.Compare(
        "wb canvas: page switch, 300 objects", "QImageReader + QPainter", "switches/s",
        [&] {
          const double seconds = Seconds([&] {
            for (long i = 0; i < rounds; ++i) {
              const int next = canvas.CurrPageID() == 1 ? 2 : 1;
              canvas.CurrPage()->ReleasePicture();
              canvas.FindPage(next)->EnsureBackground();
              canvas.ActivatePage(next);
              canvas.render(&screen);
            }
          });
          return canvas.CurrPage()->Cache().isNull() ? -1 : rounds / seconds;
        },
        [&] {
          int shown = 0;
          const double seconds = Seconds([&] {
            for (long i = 0; i < rounds; ++i) {
              const int next = static_cast<int>(i % 2);
              QImageReader reader(files[next]);
              QImage page = reader.read().convertToFormat(QImage::Format_ARGB32_Premultiplied);
              QPainter g(&page);
              g.setRenderHint(QPainter::Antialiasing);
              for (const auto& [path, pen] : peerPaths[next]) {
                g.setPen(pen);
                g.drawPath(path);
              }
              g.end();
              peer.page = page;
              peer.render(&screen);
              shown += page.isNull() ? 0 : 1;
            }
          });
          return shown == rounds ? rounds / seconds : -1;
        },
        kSwitchGoal);
  }

  // 3. The worker's latency from the 30th point to OnGenerateData.
  {
    const int batches = static_cast<int>(Count(options, 200, 2));
    // Before the canvas: its worker notes into them until the canvas goes.
    using Clock = std::chrono::steady_clock;
    std::atomic<int64_t> sentAt{0};
    std::atomic<int> sent{0};
    TWBCanvas canvas(nullptr, kPageWidth, kPageHeight);
    canvas.resize(kViewWidth, kViewHeight);
    canvas.AddPage(1);
    canvas.SetOnQueryWBDataRecall(&owner, [&recall](TWBCanvas*, TWBDataRecall*& r) { r = &recall; });
    QObject::connect(
        &canvas, &TWBCanvas::OnGenerateData, &canvas,
        [&](int, const QString&, const QByteArray&, TMetaOpType, bool) {
          sentAt = Clock::now().time_since_epoch().count();
          ++sent;
        },
        Qt::DirectConnection);
    auto send = [&canvas](QEvent::Type type, QPoint at, Qt::MouseButtons buttons) {
      QMouseEvent event(type, QPointF(at), QPointF(at),
                        type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton, buttons, Qt::NoModifier);
      QApplication::sendEvent(&canvas, &event);
    };
    std::vector<double> latencies;
    send(QEvent::MouseButtonPress, QPoint(10, 10), Qt::LeftButton);
    for (int b = 0; b < batches; ++b) {
      // The press point starts the first batch.
      const int moves = b == 0 ? kBatchPoints - 1 : kBatchPoints;
      for (int i = 1; i < moves; ++i) send(QEvent::MouseMove, QPoint(10 + i, 10 + b % 300), Qt::LeftButton);
      const int before = sent;
      const Clock::time_point start = Clock::now();
      // The 30th point of the batch: it leaves through the worker.
      send(QEvent::MouseMove, QPoint(10 + kBatchPoints, 10 + b % 300), Qt::LeftButton);
      canvas.WaitStrokeWorker();
      if (sent == before + 1)
        latencies.push_back(std::chrono::duration<double, std::milli>(
                                Clock::time_point(Clock::duration(sentAt.load())) - start)
                                .count());
    }
    send(QEvent::MouseButtonRelease, QPoint(10, 10), Qt::NoButton);
    canvas.StopStrokeWorker();
    table.Figure("wb canvas: worker latency, 30th point to OnGenerateData", "ms", latencies, Goal::AtMost,
                 kLatencyGoalMs, static_cast<int>(latencies.size()) != batches);
  }
  return table.Finish("bench_wb_canvas");
}
