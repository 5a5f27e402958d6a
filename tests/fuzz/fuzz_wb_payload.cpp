// Fuzz target for the whiteboard's drawing payload (gui/sharing/whiteboard):
// any bytes as a payload received from another member, made as the canvas
// makes it (within the limits), drawn into a small page's cache and painted
// at a zoom, its region taken, written again and read back equal. An input
// whose first byte is 1 is, after that byte, a place text instead; one whose
// first byte is 2 is a sequence of received items for an offscreen canvas
// (adds, appends, changes, removals and places for a few page ids, each
// record: operation, page, a 16-bit big-endian length, the bytes), which is
// then painted. Besides
// "no crash, no leak": what is read stays within the limits, so no geometry
// that is not finite reaches the painter.

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>
#include <cmath>
#include <cstdint>

#include "FuzzCheck.h"
#include "quarv/MetaPayload.h"
#include "quarv/QuarvErrors.h"
#include "quarv/QuarvPaths.h"
#include "quarv/WBCanvas.h"
#include "quarv/WBPage.h"
#include "quarv/WBPlace.h"

namespace {

using palvo::fuzz::Check;

// The first byte that makes the rest a place text.
constexpr std::uint8_t kPlaceInput = 1;
// The first byte that makes the rest received items for a canvas.
constexpr std::uint8_t kCanvasInput = 2;
// A handful of pages: enough for lasers that move between them.
constexpr int kCanvasPages = 4;

// Fonts need a GUI application, hands the shipped picture: made once.
void EnsureApp() {
  if (QCoreApplication::instance()) return;
  qputenv("QT_QPA_PLATFORM", "offscreen");
  static int argc = 1;
  static char name[] = "fuzz_wb_payload";
  static char* argv[] = {name, nullptr};
  new QApplication(argc, argv);
  // The log of objects that cannot be drawn goes to a data folder of its own.
  static QTemporaryDir data;
  qputenv("XDG_DATA_HOME", data.path().toLocal8Bit());
  quarv::paths::SetShippedDataDir(QStringLiteral(PALVO_FUZZ_BIN_DIR));
}

bool IsFinite(const QRectF& r) {
  return std::isfinite(r.x()) && std::isfinite(r.y()) && std::isfinite(r.width()) &&
         std::isfinite(r.height());
}

void FuzzPlace(const QByteArray& text) {
  const std::unique_ptr<quarv::TWBPlace> place = quarv::TWBPlace::Read(text);
  if (!place) return;
  Check(std::isfinite(place->ZoomValue) && place->ZoomValue > 0, "a place read has a zoom a view can show");
  const std::unique_ptr<quarv::TWBPlace> back = quarv::TWBPlace::Read(place->SaveToXmlUtf8(true));
  Check(back && back->Equal(place.get()), "a place reads back equal");
}

void FuzzPayload(const char* data, qsizetype size) {
  const std::unique_ptr<quarv::TBaseMeta> meta = quarv::TMetaPayload::Read(data, size);
  if (!meta) return;
  Check(quarv::TMetaPayload::WithinLimits(*meta), "an object read is within the limits");
  Check(IsFinite(meta->GetBounds()), "its bounds are finite");
  try {
    Check(IsFinite(meta->GetRegion().boundingRect()), "its region is finite");
  } catch (const quarv::EQuarvError&) {
    palvo::fuzz::Fail("an object within the limits has a region");
  }

  // Added, appended to and changed on a small page, then painted at a zoom
  // with its lasers and hands.
  quarv::TWBPage page(1, 64, 48);
  page.EnsureBackground();
  page.AddMeta(meta->CloneAs<quarv::TBaseMeta>());
  page.AppendMeta(*meta);
  page.ChangeMeta(*meta);
  QImage screen(96, 72, QImage::Format_ARGB32);
  screen.fill(Qt::white);
  QPainter g(&screen);
  page.PaintTo(g, QRectF(0, 0, 96, 72), 1.5);
  g.end();

  const QByteArray again = quarv::TMetaPayload::Write(*meta);
  Check(!again.isEmpty(), "an object read is written again");
  const std::unique_ptr<quarv::TBaseMeta> back = quarv::TMetaPayload::Read(again);
  Check(back && back->Equal(meta.get()), "it reads back equal");
}

// Records: operation (0 add, 1 append, 2 change, 3 removal of the data id
// in the bytes, 4 a place, followed when the page byte is odd), the page
// byte, the length, the bytes; a record cut short ends the sequence.
void FuzzCanvas(const std::uint8_t* data, std::size_t size) {
  quarv::TWBCanvas canvas(nullptr, 320, 240);
  canvas.resize(200, 160);
  canvas.LoadPageList(QByteArrayLiteral("<pagelist><page id=\"0\"/><page id=\"1\"/></pagelist>"), 0);
  canvas.SetZoomMode(quarv::zmeAutoFitWidth);
  std::size_t at = 0;
  while (at + 4 <= size) {
    const int operation = data[at] % 5;
    const int page = data[at + 1] % kCanvasPages;
    const bool follow = (data[at + 1] & 1) != 0;
    const std::size_t length = (std::size_t(data[at + 2]) << 8) | data[at + 3];
    at += 4;
    if (at + length > size) break;
    const QByteArray bytes(reinterpret_cast<const char*>(data) + at, static_cast<qsizetype>(length));
    at += length;
    if (operation <= 2) {
      canvas.ApplyData(page, bytes, operation);
    } else if (operation == 3) {
      canvas.RemoveData(page, QString::fromUtf8(bytes));
    } else if (const std::unique_ptr<quarv::TWBPlace> place = quarv::TWBPlace::Read(bytes)) {
      canvas.ApplyWBPlace(*place, follow);
    }
    Check(std::isfinite(canvas.ZoomValue()) && canvas.ZoomValue() > 0, "the canvas keeps a zoom it can show");
  }
  for (int i = 0; i < canvas.PageCount(); ++i) {
    canvas.ActivatePage(canvas.PageIDAt(i));
    const QImage shown = canvas.grab().toImage();
    Check(!shown.isNull(), "the canvas paints");
  }
  Check(canvas.PageCount() <= 2 + kCanvasPages, "only the pages named make pages");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  EnsureApp();
  if (size > 0 && data[0] == kCanvasInput) {
    FuzzCanvas(data + 1, size - 1);
    return 0;
  }
  if (size > 0 && data[0] == kPlaceInput) {
    FuzzPlace(QByteArray(reinterpret_cast<const char*>(data) + 1, static_cast<qsizetype>(size - 1)));
    return 0;
  }
  FuzzPayload(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
  return 0;
}
