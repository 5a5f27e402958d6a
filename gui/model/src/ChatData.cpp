#include "quarv/ChatData.h"

#include "quarv/ModelContext.h"
#include "quarv/PalvoLog.h"
#include "quarv/QuarvErrors.h"
#include "quarv/QuarvStrfn.h"

namespace quarv {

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
  copy->m_origin = m_origin;
  return copy;
}

bool TChatData::LoadFromReceived(const QByteArray& utf8) {
  m_origin = TChatOrigin::Remote;
  try {
    LoadFromXmlBuffer(utf8.constData(), utf8.size());
    return true;
  } catch (const EQuarvError& e) {
    PalvoLog().Log(this, QStringLiteral("LoadFromReceived"), lmtWarning, e.Message());
    return false;
  }
}

const TChatFont& TChatData::FontOf(const TTextChatItem& item) const {
  const int count = m_fontList->GetCount();
  if (count == 0) {
    static const TChatFont* const kDefault = new TChatFont();
    return *kDefault;
  }
  const int index = item.FontIndex >= 0 && item.FontIndex < count ? item.FontIndex : 0;
  return *m_fontList->GetItem(index);
}

int TChatData::AddFont(std::unique_ptr<TChatFont> font) {
  m_fontList->Add(std::move(font));
  return m_fontList->GetCount() - 1;
}

void TChatData::ForEachRecvBinary(const std::function<void(int, const QString&)>& visit) const {
  for (int i = 0; i < m_itemList->GetCount(); ++i) {
    const TBaseChatItem* item = m_itemList->GetItem(i);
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
