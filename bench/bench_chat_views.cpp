// The rich receive view appending a long conversation: 10,000 messages of
// 200 characters, a picture in every tenth, each laid out as it arrives;
// the view starts again every 500 messages as in the chat windows. The peer
// is a plain QTextBrowser appending the same content as HTML (the header,
// the text, the picture as an image resource) and dropping its first block
// once it holds more than 500. Interleaved pairs; the ratio is our rate over
// the peer's, and the goal is at most 1.5 times the peer's time (a ratio of
// at least 0.67). Offscreen.

#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QImage>
#include <QTextBlock>
#include <QTextBrowser>
#include <QTextCursor>
#include <QTextDocument>
#include <QUrl>
#include <memory>
#include <vector>

#include "PairedBench.h"
#include "quarv/ChatData.h"
#include "quarv/ChatItemList.h"
#include "quarv/ChatMessageInfo.h"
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
    if (i % kPictureEvery == kPictureEvery - 1) {
      auto item = std::make_unique<quarv::TPictureChatItem>();
      item->GUID = QStringLiteral("picture-%1").arg(i);
      item->FileExt = QStringLiteral(".png");
      item->Width = 120;
      item->Height = 80;
      item->SetPicture(&conversation->picture, false);
      chatData->ItemList()->Add(std::move(item));
      html += QStringLiteral("<img src=\"picture\" width=\"120\" height=\"80\">");
    }
    html += QStringLiteral("</p>");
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
  return table.Finish("bench_chat_views");
}
