// Fuzz target for the rich receive view (gui/chat): any bytes loaded as a
// received message (TChatData::LoadFromReceived), added to a view of its
// own and laid out at 500 and at 120 pixels, scrolled to its end, its links
// and pictures looked up. The application object stands behind the view as
// it does in the program, not logged in (no user folder: received files are
// looked up nowhere). Besides "no crash, no leak": the view holds the one
// message, its layout is finite, and nothing it shows is a link it did not
// record.

#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextDocument>
#include <cmath>
#include <cstdint>
#include <memory>

#include "FuzzCheck.h"
#include "quarv/ChatData.h"
#include "quarv/ChatMessageInfo.h"
#include "quarv/ChatRecvRichView.h"
#include "quarv/FaceList.h"
#include "quarv/Graphic.h"
#include "quarv/PalvoApp.h"
#include "quarv/QuarvPaths.h"
#include "quarv/WindowContext.h"

namespace {

// Widgets need an application: the offscreen platform, made once, with the
// application object and the shipped data (faces, pictures) of the build.
void EnsureApp() {
  if (QCoreApplication::instance()) return;
  qputenv("QT_QPA_PLATFORM", "offscreen");
  static int argc = 1;
  static char name[] = "fuzz_chat_view";
  static char* argv[] = {name, nullptr};
  new QApplication(argc, argv);
  quarv::paths::SetShippedDataDir(QStringLiteral(PALVO_FUZZ_BIN_DIR));
  static quarv::TPalvoApp* const app = new quarv::TPalvoApp();
  (void)app;
  quarv::FaceList();
}

void LayOut(quarv::TChatRecvRichView& view, int width) {
  view.resize(width, 300);
  QCoreApplication::processEvents();
  const QSizeF size = view.document()->documentLayout()->documentSize();
  palvo::fuzz::Check(std::isfinite(size.width()) && std::isfinite(size.height()), "the layout is finite");
  view.verticalScrollBar()->setValue(view.verticalScrollBar()->maximum());
  QCoreApplication::processEvents();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  EnsureApp();
  quarv::TChatData chatData;
  if (!chatData.LoadFromReceived(
          QByteArray(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size))))
    return 0;
  quarv::TGraphic waiting(quarv::TGraphicKind::Png);
  waiting.SetImage(QImage(20, 20, QImage::Format_ARGB32));
  quarv::TChatMessageInfo info;
  info.ChatData = &chatData;
  info.Time = quarv::WindowCtx().ServerNow();
  info.DefaultPicture = &waiting;
  info.Combine = size % 2 == 0;
  {
    quarv::TChatRecvRichView view;
    view.show();
    view.AddMessage(info, 0, true, true, true);
    palvo::fuzz::Check(view.MessageCount() == 1 && view.RowTexts().size() == 1, "the view holds the message");
    LayOut(view, 500);
    LayOut(view, 120);
    // Every anchor the document shows is one of the view's links.
    for (QTextBlock block = view.document()->begin(); block.isValid(); block = block.next()) {
      for (auto it = block.begin(); !it.atEnd(); ++it) {
        const QTextCharFormat format = it.fragment().charFormat();
        if (!format.isAnchor()) continue;
        const QString href = format.anchorHref();
        palvo::fuzz::Check(href.startsWith(QLatin1String("palvo-link:")) &&
                               view.Links().FindByItem(href.mid(11).toInt()) != nullptr,
                           "an anchor is a link of the view");
      }
    }
    for (const int position : view.PicturePositions()) {
      palvo::fuzz::Check(!view.PictureSizeAt(position).isEmpty(), "a picture shows with a size");
      QString ext;
      view.FindPicture(view.PictureNameAt(position).section(QLatin1Char('@'), 0, 0), ext);
    }
    view.RemoveLink(QStringLiteral("http://palvo.example/"));
  }
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  return 0;
}
