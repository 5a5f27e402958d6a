// The whiteboard's two hot paths beside Qt doing the same work in the same
// run (rates; the goals are on time, ours/peer at most 2 and 1.3, so a rate
// ratio of at least 1/2 and 1/1.3):
//  1. the payload of a 30-point freehand batch written and read back
//     (TMetaPayload), against the same XML written with QXmlStreamWriter and
//     read with QXmlStreamReader into the same values;
//  2. a page's cache rebuilt whole (TWBPage::RebuildCache) on a 1240 x 1754
//     page with a JPEG background and 500 objects, against plain QPainter
//     drawing the same picture and the same 500 outlines with the same pens
//     and brushes into a QImage.
// --tiny runs one batch and 10 objects.

#include <QGuiApplication>
#include <QLinearGradient>
#include <QPainter>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>
#include <cstdio>
#include <vector>

#include "PairedBench.h"
#include "quarv/BaseShapeMeta.h"
#include "quarv/EllipseMeta.h"
#include "quarv/FreedomLineMeta.h"
#include "quarv/HighlightLineMeta.h"
#include "quarv/MetaPayload.h"
#include "quarv/RectangleMeta.h"
#include "quarv/RoundRectMeta.h"
#include "quarv/WBPage.h"

using namespace palvo::bench;
using namespace quarv;

namespace {

// Time ours/peer at most 2 and 1.3: rate ratios of at least these.
constexpr double kPayloadGoal = 1 / 2.0;
constexpr double kCacheGoal = 1 / 1.3;
// An A4 page scanned at 150 dots per inch.
constexpr int kPageWidth = 1240;
constexpr int kPageHeight = 1754;
// A stroke is sent in batches of this many points.
constexpr int kBatchPoints = 30;

std::unique_ptr<TFreedomLineMeta> Batch(QRandomGenerator& random) {
  auto line = New<TFreedomLineMeta>();
  line->Pen().SetColor(0xFFFF0000u);
  line->Pen().SetWidth(4);
  double x = random.bounded(kPageWidth);
  double y = random.bounded(kPageHeight);
  for (int i = 0; i < kBatchPoints; ++i) {
    x += random.bounded(9) - 4;
    y += random.bounded(9) - 4;
    line->Points().AddPoint(static_cast<float>(x), static_cast<float>(y));
  }
  return line;
}

// The same element, written and read by the XML stream classes.
struct TPeerBatch {
  QString id;
  std::vector<float> coordinates;
  QString align, dashStyle, endCap, lineJoin, startCap;
  qint64 colour = 0;
  float width = 0;
};

QByteArray PeerWrite(const TPeerBatch& batch) {
  QByteArray out;
  QXmlStreamWriter writer(&out);
  writer.setAutoFormatting(true);
  writer.setAutoFormattingIndent(4);
  writer.writeStartDocument(QStringLiteral("1.0"));
  writer.writeStartElement(QStringLiteral("TFreedomLineMeta"));
  writer.writeAttribute(QStringLiteral("ID"), batch.id);
  QString points;
  for (size_t i = 0; i < batch.coordinates.size(); ++i) {
    if (i) points += QLatin1Char(' ');
    points += QString::number(batch.coordinates[i], 'g', 15);
  }
  writer.writeTextElement(QStringLiteral("Points"), points);
  writer.writeStartElement(QStringLiteral("Pen"));
  writer.writeAttribute(QStringLiteral("Align"), batch.align);
  writer.writeAttribute(QStringLiteral("Color"), QString::number(batch.colour));
  writer.writeAttribute(QStringLiteral("DashStyle"), batch.dashStyle);
  writer.writeAttribute(QStringLiteral("EndCap"), batch.endCap);
  writer.writeAttribute(QStringLiteral("LineJoin"), batch.lineJoin);
  writer.writeAttribute(QStringLiteral("StartCap"), batch.startCap);
  writer.writeAttribute(QStringLiteral("Width"), QString::number(batch.width, 'g', 15));
  writer.writeEndElement();
  writer.writeEndElement();
  writer.writeEndDocument();
  return out;
}

bool PeerRead(const QByteArray& xml, TPeerBatch& batch) {
  // One root element; reading on past its end would report the document
  // as cut short.
  QXmlStreamReader reader(xml);
  if (!reader.readNextStartElement() || reader.name() != QLatin1String("TFreedomLineMeta")) return false;
  batch.id = reader.attributes().value(QLatin1String("ID")).toString();
  while (reader.readNextStartElement()) {
    if (reader.name() == QLatin1String("Points")) {
      batch.coordinates.clear();
      const QString text = reader.readElementText();
      for (const QStringView part : QStringView(text).split(QLatin1Char(' '), Qt::SkipEmptyParts))
        batch.coordinates.push_back(part.toFloat());
    } else if (reader.name() == QLatin1String("Pen")) {
      const QXmlStreamAttributes a = reader.attributes();
      batch.align = a.value(QLatin1String("Align")).toString();
      batch.colour = a.value(QLatin1String("Color")).toLongLong();
      batch.dashStyle = a.value(QLatin1String("DashStyle")).toString();
      batch.endCap = a.value(QLatin1String("EndCap")).toString();
      batch.lineJoin = a.value(QLatin1String("LineJoin")).toString();
      batch.startCap = a.value(QLatin1String("StartCap")).toString();
      batch.width = a.value(QLatin1String("Width")).toFloat();
      reader.skipCurrentElement();
    } else {
      reader.skipCurrentElement();
    }
  }

  return !reader.hasError();
}

TPeerBatch PeerBatchOf(const TFreedomLineMeta& line) {
  TPeerBatch batch;
  batch.id = line.ID;
  for (int i = 0; i < line.Points().GetCount(); ++i) {
    batch.coordinates.push_back(line.Points().GetItem(i)->X());
    batch.coordinates.push_back(line.Points().GetItem(i)->Y());
  }
  batch.align = QStringLiteral("PenAlignmentCenter");
  batch.colour = static_cast<int32_t>(line.Pen().Color());
  batch.dashStyle = QStringLiteral("DashStyleSolid");
  batch.endCap = QStringLiteral("lcdRound");
  batch.lineJoin = QStringLiteral("LineJoinRound");
  batch.startCap = QStringLiteral("lcdRound");
  batch.width = line.Pen().Width();
  return batch;
}

// A page picture: paper with ruled lines and a chart, as a JPEG file.
QString MakeBackground(const QTemporaryDir& dir) {
  QImage picture(kPageWidth, kPageHeight, QImage::Format_RGB32);
  QPainter g(&picture);
  g.fillRect(picture.rect(), QColor(0xFB, 0xFA, 0xF4));
  g.setPen(QPen(QColor(0xB8, 0xC8, 0xD8), 2));
  for (int y = 120; y < kPageHeight; y += 48) g.drawLine(80, y, kPageWidth - 80, y);
  QLinearGradient bars(0, 400, 0, 900);
  bars.setColorAt(0, QColor(0x2F, 0x80, 0xED));
  bars.setColorAt(1, QColor(0x9B, 0x51, 0xE0));
  for (int i = 0; i < 8; ++i) g.fillRect(QRect(200 + i * 100, 900 - i * 60, 60, i * 60 + 20), bars);
  g.end();
  const QString file = dir.filePath(QStringLiteral("page.jpg"));
  picture.save(file, "JPEG", 85);
  return file;
}

// A page's mix: freehand strokes, highlighter strokes, hatched rectangles,
// translucent ellipses and rounded rectangles.
std::unique_ptr<TBaseMeta> PageObject(int index, QRandomGenerator& random) {
  const double x = random.bounded(kPageWidth - 200);
  const double y = random.bounded(kPageHeight - 200);
  auto corners = [&](TBaseMeta& meta) {
    meta.Points().AddPoint(static_cast<float>(x), static_cast<float>(y));
    meta.Points().AddPoint(static_cast<float>(x + 40 + random.bounded(160)),
                           static_cast<float>(y + 40 + random.bounded(160)));
  };
  switch (index % 10) {
    case 0:
    case 1:
    case 2:
    case 3:
    case 4:
      return Batch(random);
    case 5:
    case 6: {
      auto line = New<THighlightLineMeta>();
      line->Pen().SetColor(0x80FFFF00u);
      line->Pen().SetWidth(16);
      for (int i = 0; i < kBatchPoints; ++i)
        line->Points().AddPoint(static_cast<float>(x + i * 6), static_cast<float>(y + random.bounded(6)));
      return line;
    }
    case 7: {
      auto shape = New<TRectangleMeta>();
      corners(*shape);
      shape->Pen().SetColor(0xFF008000u);
      shape->Pen().SetWidth(4);
      shape->Pen().SetLineJoin(LineJoinMiter);
      shape->Brush().SetBrushType(bteHatch);
      shape->Brush().SetHatchStyle(HatchStyleDiagonalCross);
      shape->Brush().SetHatchForeColor(0xFF008000u);
      shape->Brush().SetHatchBackColor(0x00000000u);
      return shape;
    }
    case 8: {
      auto shape = New<TEllipseMeta>();
      corners(*shape);
      shape->Pen().SetColor(0xFFFF8000u);
      shape->Pen().SetWidth(5);
      shape->Brush().SetSolidColor(0x40FF8000u);
      return shape;
    }
    default: {
      auto shape = New<TRoundRectMeta>();
      corners(*shape);
      shape->Pen().SetColor(0xFF7030A0u);
      shape->Pen().SetWidth(4);
      shape->Brush().SetSolidColor(0x00000000u);
      return shape;
    }
  }
}

// What the peer draws of one object: its outline, pen and brush.
struct TPeerShape {
  QPainterPath path;
  QPen pen;
  QBrush brush;
  bool filled = false;
};

}  // namespace

int main(int argc, char** argv) {
  ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
  QGuiApplication qt(argc, argv);
  const Options options = ParseOptions(argc, argv);
  Table table(options);
  QRandomGenerator random(7);

  // 1. The payload of one batch, written and read back.
  {
    const long rounds = Count(options, 20000, 1);
    const std::unique_ptr<TFreedomLineMeta> batch = Batch(random);
    const TPeerBatch peerBatch = PeerBatchOf(*batch);
    table.Compare(
        "wb: 30-point batch written+read", "QXmlStreamWriter/Reader", "batches/s",
        [&] {
          bool ok = true;
          const double seconds = Seconds([&] {
            for (long i = 0; i < rounds; ++i) {
              const std::unique_ptr<TBaseMeta> back = TMetaPayload::Read(TMetaPayload::Write(*batch));
              ok = ok && back && back->Points().GetCount() == kBatchPoints;
            }
          });
          return ok ? rounds / seconds : -1;
        },
        [&] {
          bool ok = true;
          const double seconds = Seconds([&] {
            for (long i = 0; i < rounds; ++i) {
              TPeerBatch back;
              ok = PeerRead(PeerWrite(peerBatch), back) && ok &&
                   back.coordinates.size() == static_cast<size_t>(2 * kBatchPoints);
            }
          });
          return ok ? rounds / seconds : -1;
        },
        kPayloadGoal);
  }

  // 2. The cache of a page with a picture and its objects, rebuilt whole.
  {
    const int objects = static_cast<int>(Count(options, 500, 10));
    const long rounds = Count(options, 5, 1);
    QTemporaryDir dir;
    const QString background = MakeBackground(dir);
    TWBPage page(1, kPageWidth, kPageHeight);
    page.SetBackgroundFile(background);
    page.EnsureBackground();
    std::vector<TPeerShape> peerShapes;
    for (int i = 0; i < objects; ++i) {
      std::unique_ptr<TBaseMeta> meta = PageObject(i, random);
      auto& pathMeta = dynamic_cast<TBasePenMeta&>(*meta);
      TPeerShape shape{pathMeta.GetPath(), pathMeta.Pen().GetGPPen(), QBrush(), false};
      if (auto* filled = dynamic_cast<TBaseShapeMeta*>(meta.get())) {
        shape.brush = filled->Brush().GetGPBrush();
        shape.filled = true;
      }
      peerShapes.push_back(shape);
      page.AddMeta(std::move(meta));
    }
    const QImage picture = QImage(background).convertToFormat(QImage::Format_ARGB32);
    page.RebuildCache();
    const QRgb probe = page.Cache().pixel(kPageWidth / 2, kPageHeight / 2);
    table.Compare(
        "wb: page cache, 500 objects", "QPainter on a QImage", "rebuilds/s",
        [&] {
          const double seconds = Seconds([&] {
            for (long i = 0; i < rounds; ++i) page.RebuildCache();
          });
          return page.Cache().pixel(kPageWidth / 2, kPageHeight / 2) == probe ? rounds / seconds : -1;
        },
        [&] {
          QImage cache;
          const double seconds = Seconds([&] {
            for (long i = 0; i < rounds; ++i) {
              cache = QImage(picture.size(), QImage::Format_ARGB32);
              cache.fill(Qt::transparent);
              QPainter g(&cache);
              g.setRenderHint(QPainter::SmoothPixmapTransform);
              g.drawImage(QRectF(cache.rect()), picture, QRectF(picture.rect()));
              g.setRenderHint(QPainter::Antialiasing);
              g.setRenderHint(QPainter::TextAntialiasing);
              for (const TPeerShape& shape : peerShapes) {
                if (shape.filled) g.fillPath(shape.path, shape.brush);
                g.strokePath(shape.path, shape.pen);
              }
            }
          });
          return cache.size() == page.Cache().size() ? rounds / seconds : -1;
        },
        kCacheGoal);
  }
  return table.Finish("bench_wb_drawing");
}
