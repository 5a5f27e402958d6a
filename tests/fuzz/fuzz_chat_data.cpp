// Fuzz target for the chat-message XML (gui/model): any bytes loaded as a
// received message's payload, written back and loaded again. Besides "no
// crash, no leak": only a payload of blanks is refused, one that is no chat
// message keeps its text, and the second load must write exactly what the
// first one wrote.

#include <QGuiApplication>
#include <cstdint>

#include "FuzzCheck.h"
#include "quarv/ChatData.h"
#include "quarv/ChatItemList.h"

namespace {

// The fonts of a message start as the menu font: a GUI application on the
// offscreen platform, made once.
void EnsureApp() {
  if (QCoreApplication::instance()) return;
  qputenv("QT_QPA_PLATFORM", "offscreen");
  static int argc = 1;
  static char name[] = "fuzz_chat_data";
  static char* argv[] = {name, nullptr};
  new QGuiApplication(argc, argv);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  EnsureApp();
  const QByteArray input(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
  quarv::TChatData first;
  const bool kept = first.LoadReceivedPayload(input, QStringLiteral("fuzz-id"));
  const bool blank = QString::fromUtf8(input).trimmed().isEmpty();
  palvo::fuzz::Check(kept || blank, "only an empty payload is refused");
  if (kept && !quarv::TChatData().LoadFromReceived(input)) {
    palvo::fuzz::Check(first.ItemList()->GetCount() == 1 && first.MessageID == QStringLiteral("fuzz-id"),
                       "a payload that is no chat message is one text item with the message's id");
  }
  const QByteArray written = first.SaveToXmlUtf8(true);
  quarv::TChatData second;
  palvo::fuzz::Check(second.LoadFromReceived(written), "the written message loads");
  palvo::fuzz::Check(second.SaveToXmlUtf8(true) == written, "the second load equals the first");
  palvo::fuzz::Check(second.Origin() == quarv::TChatOrigin::Remote, "received content is remote");
  return 0;
}
