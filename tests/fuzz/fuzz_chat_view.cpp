// Fuzz target for the receive views (gui/chat): any bytes loaded as a
// received message (TChatData::LoadFromReceived), added to a rich view, a
// balloon view and a receive area of their own, laid out at 500 and at 120
// pixels, scrolled to the end and painted, their links and pictures looked
// up. The application object stands behind the views as it does in the
// program, not logged in (no user folder: received files are looked up
// nowhere). Besides "no crash, no leak": each view holds the one message,
// its layout is finite, nothing it shows is a link it did not record, and
// a balloon's content stays within its width unless one piece is wider.

#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QMouseEvent>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextDocument>
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>

#include "FuzzCheck.h"
#include "quarv/BaseRectContent.h"
#include "quarv/ChatData.h"
#include "quarv/ChatMessageInfo.h"
#include "quarv/ChatRecvBalloonView.h"
#include "quarv/ChatRecvRichView.h"
#include "quarv/ChatRecvView.h"
#include "quarv/FaceList.h"
#include "quarv/Graphic.h"
#include "quarv/PalvoApp.h"
#include "quarv/QuarvPaths.h"
#include "quarv/TextPicChatBalloon.h"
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

void LayOutBalloons(quarv::TChatRecvBalloonView& view, int width) {
  view.resize(width, 300);
  QCoreApplication::processEvents();
  palvo::fuzz::Check(view.RowCount() == view.Balloons().Count(), "a row per balloon");
  auto* balloon = dynamic_cast<quarv::TTextPicChatBalloon*>(view.Balloons().Get(view.RowCount() - 1));
  palvo::fuzz::Check(balloon != nullptr, "the message is the last row");
  const int height = balloon->GetHeight();
  palvo::fuzz::Check(height >= 48 && height < (1 << 30), "the message's row has a height");
  double widest = 0;
  for (const auto& content : balloon->Contents()) {
    const auto* piece = dynamic_cast<const quarv::TBaseRectContent*>(content);
    if (piece == nullptr) continue;
    palvo::fuzz::Check(
        std::isfinite(piece->X) && std::isfinite(piece->Y) && piece->Width >= 0 && piece->Height >= 0,
        "a piece has a finite place");
    palvo::fuzz::Check(piece->LinkIndex == -1 || balloon->Links().Get(piece->LinkIndex) != nullptr,
                       "a piece's link is one of the balloon's");
    widest = std::max(widest, piece->Width);
  }
  palvo::fuzz::Check(
      balloon->ContentWidth() <= std::max(balloon->AvailableWidth(), static_cast<int>(std::ceil(widest))) + 1,
      "the content stays within its width unless one piece is wider");
  view.ScrollToBottom();
  (void)view.grab();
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
    // Each lookup walks the pictures: the first few are looked up, so that a
    // message of a thousand pictures stays a quick input.
    constexpr int kLookedUp = 16;
    int looked = 0;
    for (const int position : view.PicturePositions()) {
      palvo::fuzz::Check(!view.PictureSizeAt(position).isEmpty(), "a picture shows with a size");
      if (looked++ >= kLookedUp) continue;
      QString ext;
      view.FindPicture(view.PictureNameAt(position).section(QLatin1Char('@'), 0, 0), ext);
    }
    view.RemoveLink(QStringLiteral("http://palvo.example/"));
  }
  {
    quarv::TChatRecvBalloonView balloons;
    balloons.SetShowNames(size % 3 == 0);
    balloons.show();
    balloons.AddMessage(info, static_cast<int>(size % 2), true, true);
    palvo::fuzz::Check(balloons.RowCount() == 2, "the balloon view holds the message and its time line");
    LayOutBalloons(balloons, 500);
    LayOutBalloons(balloons, 120);
    balloons.RemoveLink(QStringLiteral("http://palvo.example/"));
    // A press selects the balloon; copying goes through the hidden rich view.
    const QPoint at = balloons.GetRowRect(1).center();
    QMouseEvent press(QEvent::MouseButtonPress, at, balloons.viewport()->mapToGlobal(at), Qt::LeftButton,
                      Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(balloons.viewport(), &press);
    QMouseEvent release(QEvent::MouseButtonRelease, at, balloons.viewport()->mapToGlobal(at), Qt::LeftButton,
                        Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(balloons.viewport(), &release);
    palvo::fuzz::Check(balloons.HasSelection() || balloons.GetRowRect(1).isEmpty(),
                       "a press selects the balloon");
    balloons.Copy();
  }
  {
    quarv::TChatRecvView area;
    area.resize(500, 300);
    area.show();
    area.AddMessage(info, 0, true, true);
    area.resize(120, 300);
    QCoreApplication::processEvents();
    palvo::fuzz::Check(area.RichView()->MessageCount() == 1 && area.BalloonView()->RowCount() == 2,
                       "both views hold the message");
    (void)area.grab();
  }
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  return 0;
}
