// The receive views with a long conversation: 10,000 messages of 200
// characters, a picture in every tenth, each laid out as it arrives.
//  - The rich view starts again every 500 messages as in the chat windows;
//    its peer is a plain QTextBrowser appending the same content as HTML
//    (the header, the text, the picture as an image resource) and dropping
//    its first block once it holds more than 500. Goal: at most 1.5 times
//    the peer's time (a ratio of at least 0.67).
//  - The balloon view keeps every message; its peer is a QTextBrowser given
//    the same content as HTML. Appending: at most twice the peer's time (a
//    ratio of at least 0.5). Then both scroll from the top to the end page
//    by page with a repaint per page: at most the peer's time per page (a
//    ratio of at least 1). The worst repaint of the balloon view after its
//    first layout is printed against a 16 ms frame.
// Interleaved pairs; a ratio is our rate over the peer's. Offscreen.

#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QImage>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextBrowser>
#include <QTextCursor>
#include <QTextDocument>
#include <QUrl>
#include <algorithm>
#include <memory>
#include <vector>

#include "PairedBench.h"
#include "quarv/ChatData.h"
#include "quarv/ChatItemList.h"
#include "quarv/ChatMessageInfo.h"
#include "quarv/ChatRecvBalloonView.h"
#include "quarv/ChatRecvRichView.h"
#include "quarv/ChatSendEditor.h"
#include "quarv/Graphic.h"
#include "quarv/PalvoApp.h"
#include "quarv/QuarvPaths.h"
#include "quarv/QuarvSysfn.h"
#include "quarv/User.h"

namespace {

using palvo::bench::Options;
using palvo::bench::Seconds;

constexpr int kMessageLength = 200;
constexpr int kPictureEvery = 10;
constexpr int kPeerBlocks = 500;
constexpr int kViewWidth = 500;
constexpr int kViewHeight = 600;
// A repaint within one frame of a 60 Hz screen keeps scrolling smooth.
constexpr double kFrameMs = 16;

QString MessageText(int n) {
  QString text = QStringLiteral("Message %1: ").arg(n);
  static const QString words =
      QStringLiteral("the plan for the next release is on the shared drive, see you later ");
  while (text.size() < kMessageLength) text += words;
  text.truncate(kMessageLength);
  return text;
}

struct TConversation {
  std::vector<std::unique_ptr<quarv::TChatData>> messages;
  QStringList html;
  // The balloon peer's HTML: the text and the picture, no header.
  QStringList balloonHtml;
  quarv::TGraphic picture{quarv::TGraphicKind::Png};
  std::unique_ptr<quarv::TUser> sender;
};

std::unique_ptr<TConversation> MakeConversation(int count) {
  auto conversation = std::make_unique<TConversation>();
  QImage image(120, 80, QImage::Format_ARGB32);
  image.fill(QColor(0x43, 0xA0, 0x47));
  conversation->picture.SetImage(image);
  conversation->sender = std::make_unique<quarv::TUser>();
  conversation->sender->SetUserID(42);
  conversation->sender->BaseInfo().Nickname = QStringLiteral("Bob");
  quarv::TVclFont font;
  font.Font = QFont(QStringLiteral("DejaVu Sans"), 10);
  font.Color = 0;
  const QString time = quarv::DateTimeToQDateTime(quarv::TQuarvSysfn::UtcUnixToLocal(1700000000))
                           .toString(QStringLiteral("hh:mm:ss"));
  for (int i = 0; i < count; ++i) {
    auto chatData = std::make_unique<quarv::TChatData>();
    const QString text = MessageText(i);
    quarv::TChatSendEditor::BuildChatData(*chatData, text, font);
    chatData->SetOrigin(quarv::TChatOrigin::Remote);
    QString html = QStringLiteral("<p style=\"color:#008000\">Bob %1</p><p style=\"margin-left:24px\">%2")
                       .arg(time, text.toHtmlEscaped());
    QString balloon = QStringLiteral("<p>%1").arg(text.toHtmlEscaped());
    if (i % kPictureEvery == kPictureEvery - 1) {
      auto item = std::make_unique<quarv::TPictureChatItem>();
      item->GUID = QStringLiteral("picture-%1").arg(i);
      item->FileExt = QStringLiteral(".png");
      item->Width = 120;
      item->Height = 80;
      item->SetPicture(&conversation->picture, false);
      chatData->ItemList()->Add(std::move(item));
      html += QStringLiteral("<img src=\"picture\" width=\"120\" height=\"80\">");
      balloon += QStringLiteral("<img src=\"picture\" width=\"120\" height=\"80\">");
    }
    html += QStringLiteral("</p>");
    conversation->balloonHtml << balloon + QStringLiteral("</p>");
    conversation->messages.push_back(std::move(chatData));
    conversation->html << html;
  }
  return conversation;
}

double OursRate(const TConversation& conversation) {
  quarv::TChatRecvRichView view;
  view.resize(kViewWidth, kViewHeight);
  view.show();
  QCoreApplication::processEvents();
  quarv::TChatMessageInfo info;
  info.Sender = conversation.sender.get();
  info.Time = quarv::TQuarvSysfn::UtcUnixToLocal(1700000000);
  info.DefaultPicture = &conversation.picture;
  const double seconds = Seconds([&] {
    for (const auto& message : conversation.messages) {
      info.ChatData = message.get();
      view.AddMessage(info, 0, true, true, true);
    }
  });
  const int expected =
      static_cast<int>((conversation.messages.size() - 1) % quarv::TChatRecvRichView::kDefaultMaxMessages) +
      1;
  if (view.MessageCount() != expected) return -1;
  return static_cast<double>(conversation.messages.size()) / seconds;
}

double PeerRate(const TConversation& conversation) {
  QTextBrowser view;
  view.resize(kViewWidth, kViewHeight);
  view.show();
  view.document()->addResource(QTextDocument::ImageResource, QUrl(QStringLiteral("picture")),
                               conversation.picture.Image());
  QCoreApplication::processEvents();
  const double seconds = Seconds([&] {
    for (const QString& html : conversation.html) {
      view.append(html);
      while (view.document()->blockCount() > kPeerBlocks) {
        QTextCursor first(view.document()->firstBlock());
        first.movePosition(QTextCursor::NextBlock, QTextCursor::KeepAnchor);
        first.removeSelectedText();
      }
      view.document()->documentLayout()->documentSize();
      view.ensureCursorVisible();
    }
  });
  if (view.document()->blockCount() > kPeerBlocks) return -1;
  return static_cast<double>(conversation.html.size()) / seconds;
}

// One run of the balloon side or its peer: appending, then scrolling.
struct TScrollRun {
  double appendRate = -1;  // messages/s
  double scrollRate = -1;  // pages/s
  double worstRepaintMs = 0;
};

template <class View>
double ScrollPages(View& view, QScrollBar& bar, double& worstMs) {
  bar.setValue(0);
  view.viewport()->repaint();  // the first paint after the layout
  int pages = 0;
  const double seconds = Seconds([&] {
    while (bar.value() < bar.maximum()) {
      bar.setValue(bar.value() + bar.pageStep());
      const double ms = 1000 * Seconds([&] { view.viewport()->repaint(); });
      worstMs = std::max(worstMs, ms);
      ++pages;
    }
  });
  return pages > 0 ? pages / seconds : -1;
}

TScrollRun BalloonRun(const TConversation& conversation) {
  TScrollRun run;
  quarv::TChatRecvBalloonView view;
  view.resize(kViewWidth, kViewHeight);
  view.show();
  QCoreApplication::processEvents();
  quarv::TChatMessageInfo info;
  info.Sender = conversation.sender.get();
  info.Time = quarv::TQuarvSysfn::UtcUnixToLocal(1700000000);
  info.DefaultPicture = &conversation.picture;
  const double seconds = Seconds([&] {
    for (const auto& message : conversation.messages) {
      info.ChatData = message.get();
      view.AddMessage(info, 0, true, true);
    }
  });
  // One time line (every message is of the same minute) and every message.
  if (view.RowCount() != static_cast<int>(conversation.messages.size()) + 1) return run;
  run.appendRate = static_cast<double>(conversation.messages.size()) / seconds;
  run.scrollRate = ScrollPages(view, *view.verticalScrollBar(), run.worstRepaintMs);
  return run;
}

TScrollRun BalloonPeerRun(const TConversation& conversation) {
  TScrollRun run;
  QTextBrowser view;
  view.resize(kViewWidth, kViewHeight);
  view.show();
  view.document()->addResource(QTextDocument::ImageResource, QUrl(QStringLiteral("picture")),
                               conversation.picture.Image());
  QCoreApplication::processEvents();
  const double seconds = Seconds([&] {
    for (const QString& html : conversation.balloonHtml) {
      view.append(html);
      view.document()->documentLayout()->documentSize();
      view.ensureCursorVisible();
    }
  });
  if (view.document()->blockCount() < conversation.balloonHtml.size()) return run;
  run.appendRate = static_cast<double>(conversation.balloonHtml.size()) / seconds;
  run.scrollRate = ScrollPages(view, *view.verticalScrollBar(), run.worstRepaintMs);
  return run;
}

}  // namespace

int main(int argc, char** argv) {
  const Options options = palvo::bench::ParseOptions(argc, argv);
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication application(argc, argv);
  quarv::paths::SetShippedDataDir(QStringLiteral(PALVO_BENCH_BIN_DIR));
  quarv::TPalvoApp app;
  const auto conversation = MakeConversation(static_cast<int>(palvo::bench::Count(options, 10000, 200)));
  palvo::bench::Table table(options);
  table.Compare(
      "rich view: 10,000 messages appended", "QTextBrowser appending HTML", "messages/s",
      [&] { return OursRate(*conversation); }, [&] { return PeerRate(*conversation); }, 1 / 1.5);
  std::vector<double> worst;
  table.Compare(
      "balloon view: 10,000 messages appended", "QTextBrowser appending HTML", "messages/s",
      [&] { return BalloonRun(*conversation).appendRate; },
      [&] { return BalloonPeerRun(*conversation).appendRate; }, 1 / 2.0);
  table.Compare(
      "balloon view: scrolled page by page", "QTextBrowser scrolled the same way", "pages/s",
      [&] {
        const TScrollRun run = BalloonRun(*conversation);
        worst.push_back(run.worstRepaintMs);
        return run.scrollRate;
      },
      [&] { return BalloonPeerRun(*conversation).scrollRate; }, 1.0);
  table.Figure("balloon view: worst repaint after the first layout", "ms", worst, palvo::bench::Goal::AtMost,
               kFrameMs);
  return table.Finish("bench_chat_views");
}
