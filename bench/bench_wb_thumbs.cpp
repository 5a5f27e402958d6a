// The thumbnail column of a shared document beside a plain loop doing the
// same reading (rates; the goal is on time, ours/peer at most 1.3, so a
// rate ratio of at least 1/1.3): a 50-page document of 1240 x 1754 JPEG
// pages, from the page list to the last thumbnail shown (the list's worker
// reading each page at the thumbnail's size, the list painting them),
// against one thread reading the same files with QImageReader at the
// thumbnail's size and drawing each centred into a 118 x 166 image.
// --tiny uses 3 pages.

#include <QApplication>
#include <QImageReader>
#include <QPainter>
#include <QTemporaryDir>
#include <vector>

#include "PairedBench.h"
#include "QtTestLoop.h"
#include "quarv/GuiServices.h"
#include "quarv/ThumbThread.h"
#include "quarv/WBPageThumbListBox.h"

using namespace palvo::bench;
using namespace quarv;

namespace {

constexpr double kGoal = 1 / 1.3;
constexpr int kPageWidth = 1240;
constexpr int kPageHeight = 1754;

QString MakePage(const QTemporaryDir& dir, int number) {
  QImage picture(kPageWidth, kPageHeight, QImage::Format_RGB32);
  QPainter g(&picture);
  g.fillRect(picture.rect(), QColor(0xF8, 0xF8, 0xF4));
  g.setPen(QPen(QColor(0x40, 0x50, 0x60), 3));
  for (int y = 160; y < kPageHeight - 120; y += 44)
    g.drawLine(100, y, kPageWidth - 100 - (y * number) % 300, y);
  g.setFont(QFont(QStringLiteral("DejaVu Sans"), 60));
  g.drawText(QRect(0, 20, kPageWidth, 120), Qt::AlignCenter, QString::number(number));
  g.end();
  const QString file = dir.filePath(QStringLiteral("page%1.jpg").arg(number));
  picture.save(file, "JPEG", 85);
  return file;
}

}  // namespace

int main(int argc, char** argv) {
  ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
  QApplication qt(argc, argv);
  const Options options = ParseOptions(argc, argv);
  Table table(options);
  QTemporaryDir dir;
  TGuiServicesScope services;
  const int pages = static_cast<int>(Count(options, 50, 3));
  std::vector<QString> files;
  for (int i = 1; i <= pages; ++i) files.push_back(MakePage(dir, i));

  table.Compare(
      "wb thumbs: 50 pages of 1240 x 1754 JPEG, page list to the last thumbnail",
      "QImageReader at the size, drawn centred, one thread", "documents/s",
      [&] {
        bool ok = false;
        const double seconds = Seconds([&] {
          TWBPageThumbListBox box;
          // Every row on screen, as a column that shows them all.
          box.resize(200, pages * TWBPageThumbListBox::kRowHeight + 4);
          for (int i = 0; i < pages; ++i) box.AddPage(i + 1, false);
          box.UpdateRowCount();
          for (int i = 0; i < pages; ++i) box.SetPageFile(i + 1, files[static_cast<size_t>(i)], true);
          QImage screen(box.size(), QImage::Format_ARGB32_Premultiplied);
          box.render(&screen);
          ok = palvotest::ProcessUntil([&] { return !box.Thumbs().HasPending(); });
          box.render(&screen);
        });
        return ok ? 1 / seconds : -1;
      },
      [&] {
        int made = 0;
        const double seconds = Seconds([&] {
          for (const QString& file : files) {
            QImageReader reader(file);
            reader.setAutoTransform(true);
            constexpr int kWidth = TThumbThread::kThumbWidth;
            constexpr int kHeight = TThumbThread::kThumbHeight;
            const QSize fitSize = reader.size().scaled(kWidth, kHeight, Qt::KeepAspectRatio);
            const QRect fit(QPoint((kWidth - fitSize.width()) / 2, (kHeight - fitSize.height()) / 2),
                            fitSize);
            reader.setScaledSize(fit.size());
            QImage picture;
            if (!reader.read(&picture)) continue;
            QImage thumbnail(kWidth, kHeight, QImage::Format_RGB32);
            thumbnail.fill(Qt::white);
            QPainter g(&thumbnail);
            g.setRenderHint(QPainter::SmoothPixmapTransform);
            g.drawImage(fit, picture);
            ++made;
          }
        });
        return made == pages ? 1 / seconds : -1;
      },
      kGoal);
  return table.Finish("bench_wb_thumbs");
}
