/*
 * Models a chat message as a list of items plus the fonts that its text items refer to by index. A
 * received payload enters through LoadReceivedPayload, which tries the XML form first and
 * otherwise keeps the payload as plain text. Afterwards MonitorRecvBinaries can walk the items and
 * ask for the pictures and voice messages they name.
 */
#include "quarv/ChatData.h"

#include "quarv/ChatItems.h"
#include "quarv/ModelContext.h"
#include "quarv/PalvoLog.h"
#include "quarv/QuarvErrors.h"
#include "quarv/QuarvStrfn.h"
#include "quarv/XmlDocument.h"

namespace quarv {

namespace {

// The root element of the chat-message XML.
const QString kChatDataRootName = QStringLiteral("TChatData");

}  // namespace

const TClassInfo& TChatData::StaticClassInfo() {
  static const TClassInfo info =
      TClassInfoBuilder<TChatData>(QStringLiteral("TChatData"), &TQuarvPersistent::StaticClassInfo())
          .Prop(QStringLiteral("FontList"), &TChatData::FontList, nullptr)
          .Field(QStringLiteral("IsAutoReply"), &TChatData::IsAutoReply)
          .Prop(QStringLiteral("ItemList"), &TChatData::ItemList, nullptr)
          .Field(QStringLiteral("MessageID"), &TChatData::MessageID)
          .Build();
  return info;
}

TChatData::TChatData()
    : MessageID(TQuarvStrfn::NewGuidNoBraces()),
      m_fontList(New<TChatFontList>()),
      m_itemList(New<TChatItemList>()) {}

std::unique_ptr<TQuarvBase> TChatData::Clone() const {
  auto copy = New<TChatData>();
  copy->Assign(this);
  // The origin is not part of the class info above, so it is copied by hand.
  copy->m_origin = m_origin;
  return copy;
}

bool TChatData::LoadFromReceived(const QByteArray& utf8) {
  // Set before parsing, so the message counts as remote even when the load fails and the text
  // fallback takes over.
  m_origin = TChatOrigin::Remote;
  try {
    TXmlDocument doc;
    doc.LoadFromUtf8(utf8);
    const TXmlNode* root = doc.Root();
    // The tolerant reader gives a document without a root for plain text;
    // element names are matched without regard to case.
    if (root == nullptr || root->GetName().compare(kChatDataRootName, Qt::CaseInsensitive) != 0) {
      PalvoLog().Log(this, QStringLiteral("LoadFromReceived"), lmtWarning,
                     root == nullptr
                         ? QStringLiteral("no chat message: the payload holds no element")
                         : QStringLiteral("no chat message: its root is <%1>").arg(root->GetName()));
      return false;
    }
    LoadFromXmlNode(root);
    return true;
  } catch (const EQuarvError& e) {
    PalvoLog().Log(this, QStringLiteral("LoadFromReceived"), lmtWarning, e.Message());
    return false;
  }
}

// Plain "hello" has no root element, so it becomes a single text item holding "hello". The result
// is false only when the payload is blank as well as unreadable as XML. The text is trimmed just
// for that test and stored with its spaces.
bool TChatData::LoadReceivedPayload(const QByteArray& payload, const QString& messageID) {
  if (LoadFromReceived(payload)) return true;
  const QString text = QString::fromUtf8(payload);
  if (text.trimmed().isEmpty()) {
    PalvoLog().Log(this, QStringLiteral("LoadReceivedPayload"), lmtWarning,
                   QStringLiteral("an empty message is dropped (%1)").arg(messageID));
    return false;
  }
  // What a partial load left goes: the message is the payload's text alone.
  m_fontList->Clear();
  m_itemList->Clear();
  IsAutoReply = false;
  // With an empty argument the id stays as it is, which is the one from the constructor unless a
  // partial load replaced it.
  if (!messageID.isEmpty()) MessageID = messageID;
  auto item = New<TTextChatItem>();
  item->NewLine = true;
  item->Text = text;
  m_itemList->Add(std::move(item));
  PalvoLog().Log(this, QStringLiteral("LoadReceivedPayload"), lmtInfo,
                 QStringLiteral("a payload that is no chat message is kept as its text (%1)").arg(messageID));
  return true;
}

// Copes with any index a sender may have written: with three fonts, index 7 or -1 gives font 0.
// The reference points into the font list, so it must not outlive that font.
const TChatFont& TChatData::FontOf(const TTextChatItem& item) const {
  const int count = m_fontList->GetCount();
  if (count == 0) {
    // Made on first use and never deleted, so references to it hold until the program ends.
    static const TChatFont* const kDefault = new TChatFont();
    return *kDefault;
  }
  const int index = item.FontIndex >= 0 && item.FontIndex < count ? item.FontIndex : 0;
  return *m_fontList->GetItem(index);
}

// Appends without looking for an equal font, so the returned index is the last one. It has to be
// stored in an item of this same message.
int TChatData::AddFont(std::unique_ptr<TChatFont> font) {
  m_fontList->Add(std::move(font));
  return m_fontList->GetCount() - 1;
}

void TChatData::ForEachRecvBinary(const std::function<void(int, const QString&)>& visit) const {
  for (int i = 0; i < m_itemList->GetCount(); ++i) {
    const TBaseChatItem* item = m_itemList->GetItem(i);
    // The cast also accepts classes derived from TPictureChatItem, such as link pictures;
    // HasBinary then decides. Voice messages are reported without such a test.
    if (const auto* picture = dynamic_cast<const TPictureChatItem*>(item)) {
      if (picture->HasBinary()) visit(kPictureBinary, picture->GUID);
    } else if (const auto* audio = dynamic_cast<const TAudioChatItem*>(item)) {
      visit(kAudioBinary, audio->FileID);
    }
  }
}

void TChatData::MonitorRecvBinaries() const {
  ModelRequests* requests = ModelReqs();
  if (!requests) return;
  ForEachRecvBinary([requests](int type, const QString& id) {
    if (type == kPictureBinary) {
      requests->MonitorRecvPicture(id);
    } else {
      requests->MonitorRecvAudio(id);
    }
  });
}

}  // namespace quarv
