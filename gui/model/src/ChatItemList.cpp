/*
 * Holds the items of a chat message and creates them by class name while a message is loaded.
 * CreateItem looks the node name up in a fixed table of item classes, and a name that is not in it
 * yields no item.
 */
#include "quarv/ChatItemList.h"

#include "quarv/PalvoLog.h"

namespace quarv {

const TClassInfo& TChatItemList::StaticClassInfo() {
  static const TClassInfo info =
      TClassInfoBuilder<TChatItemList>(QStringLiteral("TChatItemList"), &TQuarvObjectList::StaticClassInfo())
          .Build();
  return info;
}

// A new item class has to be entered here, or messages that contain it lose that item on loading.
// TBaseChatItem itself is left out, so it cannot be created from a message. The table is built
// once, on first use.
const TSortedClassList& ChatItemClassList() {
  static const TSortedClassList list = [] {
    TSortedClassList classes;
    for (const TClassInfo* info :
         {&TTextChatItem::StaticClassInfo(), &TLinkTextChatItem::StaticClassInfo(),
          &TTabChatItem::StaticClassInfo(), &TPictureChatItem::StaticClassInfo(),
          &TLinkPictureChatItem::StaticClassInfo(), &TDitherChatItem::StaticClassInfo(),
          &TAudioChatItem::StaticClassInfo(), &TSysFaceChatItem::StaticClassInfo(),
          &TFileRecvResultChatItem::StaticClassInfo(), &TFileExtPictureChatItem::StaticClassInfo(),
          &TFileExtLinkPictureChatItem::StaticClassInfo()}) {
      classes.Add(*info);
    }
    return classes;
  }();
  return list;
}

std::unique_ptr<TQuarvBase> TChatItemList::CreateItem(const QString& nodeName) const {
  const TClassInfo* info = ChatItemClassList().FindClass(nodeName);
  if (!info) {
    // The name comes from the message, so the log takes 64 characters of it at most.
    PalvoLog().Log(this, QStringLiteral("CreateItem"), lmtWarning,
                   QStringLiteral("unknown chat item \"%1\" skipped").arg(nodeName.left(64)));
    return nullptr;
  }
  std::unique_ptr<TRttiObject> created = info->Create();
  // The cast is unchecked and holds because each class in the table derives from TQuarvBase.
  return std::unique_ptr<TQuarvBase>(static_cast<TQuarvBase*>(created.release()));
}

TBaseChatItem* TChatItemList::GetItem(int index) const {
  return static_cast<TBaseChatItem*>(TQuarvObjectList::GetItem(index));
}

int TChatItemList::GetPictureCount() const {
  int count = 0;
  for (int i = 0; i < GetCount(); ++i) {
    // Derived picture classes count too, whether or not they have image data.
    if (dynamic_cast<const TPictureChatItem*>(GetItem(i))) ++count;
  }
  return count;
}

}  // namespace quarv
