// Fuzz target for the whiteboard's rich text (gui/model): any bytes loaded
// as a TWBRichText in its XML form, laid out and drawn. Besides "no crash,
// no leak", the layout's sizes must be finite.

#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <cmath>
#include <cstdint>

#include "FuzzCheck.h"
#include "quarv/QuarvErrors.h"
#include "quarv/WBRichText.h"

namespace {

// Fonts need a GUI application: the offscreen platform, made once.
void EnsureApp() {
  if (QCoreApplication::instance()) return;
  qputenv("QT_QPA_PLATFORM", "offscreen");
  static int argc = 1;
  static char name[] = "fuzz_wb_rich_text";
  static char* argv[] = {name, nullptr};
  new QGuiApplication(argc, argv);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  EnsureApp();
  quarv::TWBRichText text;
  try {
    text.LoadFromXmlUtf8(QByteArray(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size)));
  } catch (const quarv::EQuarvError&) {
    // A document that does not parse is refused; what loaded before stays.
  }
  const QSizeF layout = text.GetSize();
  palvo::fuzz::Check(std::isfinite(layout.width()) && std::isfinite(layout.height()), "the layout is finite");
  palvo::fuzz::Check(layout.width() >= 0 && layout.height() >= 0, "the layout is not negative");
  QImage canvas(64, 64, QImage::Format_ARGB32);
  QPainter g(&canvas);
  text.Draw(g, 0, 0);
  return 0;
}
