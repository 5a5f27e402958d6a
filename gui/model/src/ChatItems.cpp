/*
 * Defines the class info of the chat item types and the behaviour of picture items. Each type
 * lists only its own fields and names its parent's class info for the rest. A picture item may own
 * its graphic or merely borrow it, and can work out where its received file belongs in a folder.
 */
#include "quarv/ChatItems.h"

#include "quarv/Graphic.h"
#include "util/SafeName.h"

namespace quarv {

#define QUARV_CHAT_ITEM_INFO(Class, Parent, FIELDS)                                                  \
  const TClassInfo& Class::StaticClassInfo() {                                                       \
    static const TClassInfo info =                                                                   \
        TClassInfoBuilder<Class>(QStringLiteral(#Class), &Parent::StaticClassInfo()) FIELDS.Build(); \
    return info;                                                                                     \
  }

QUARV_CHAT_ITEM_INFO(TBaseChatItem, TQuarvPersistent,
                     .Field(QStringLiteral("NewLine"), &TBaseChatItem::NewLine))
QUARV_CHAT_ITEM_INFO(TTextChatItem, TBaseChatItem,
                     .Field(QStringLiteral("FontIndex"), &TTextChatItem::FontIndex)
                         .Field(QStringLiteral("Text"), &TTextChatItem::Text))
QUARV_CHAT_ITEM_INFO(TLinkTextChatItem, TTextChatItem,
                     .Field(QStringLiteral("GroupGUID"), &TLinkTextChatItem::GroupGUID)
                         .Field(QStringLiteral("LinkType"), &TLinkTextChatItem::LinkType)
                         .Field(QStringLiteral("URL"), &TLinkTextChatItem::URL))
QUARV_CHAT_ITEM_INFO(TPictureChatItem, TBaseChatItem,
                     .Field(QStringLiteral("AutoResize"), &TPictureChatItem::AutoResize)
                         .Field(QStringLiteral("FileExt"), &TPictureChatItem::FileExt)
                         .Field(QStringLiteral("GUID"), &TPictureChatItem::GUID)
                         .Field(QStringLiteral("Height"), &TPictureChatItem::Height)
                         .Field(QStringLiteral("ShowHint"), &TPictureChatItem::ShowHint)
                         .Field(QStringLiteral("Width"), &TPictureChatItem::Width))
QUARV_CHAT_ITEM_INFO(TFileExtPictureChatItem, TPictureChatItem, )
QUARV_CHAT_ITEM_INFO(TLinkPictureChatItem, TPictureChatItem,
                     .Field(QStringLiteral("LinkType"), &TLinkPictureChatItem::LinkType)
                         .Field(QStringLiteral("URL"), &TLinkPictureChatItem::URL))
QUARV_CHAT_ITEM_INFO(TFileExtLinkPictureChatItem, TLinkPictureChatItem, )
QUARV_CHAT_ITEM_INFO(TSysFaceChatItem, TBaseChatItem,
                     .Field(QStringLiteral("FileName"), &TSysFaceChatItem::FileName)
                         .Field(QStringLiteral("ShortCut"), &TSysFaceChatItem::ShortCut))
QUARV_CHAT_ITEM_INFO(TAudioChatItem, TBaseChatItem,
                     .Field(QStringLiteral("FileExt"), &TAudioChatItem::FileExt)
                         .Field(QStringLiteral("FileID"), &TAudioChatItem::FileID)
                         .Field(QStringLiteral("RecvUserID"), &TAudioChatItem::RecvUserID)
                         .Field(QStringLiteral("Seconds"), &TAudioChatItem::Seconds)
                         .Field(QStringLiteral("SendUserID"), &TAudioChatItem::SendUserID))
QUARV_CHAT_ITEM_INFO(TTabChatItem, TBaseChatItem, )
QUARV_CHAT_ITEM_INFO(TDitherChatItem, TBaseChatItem, )
QUARV_CHAT_ITEM_INFO(TFileRecvResultChatItem, TBaseChatItem,
                     .Field(QStringLiteral("FileID"), &TFileRecvResultChatItem::FileID)
                         .Field(QStringLiteral("RecvResult"), &TFileRecvResultChatItem::RecvResult))

#undef QUARV_CHAT_ITEM_INFO

TPictureChatItem::TPictureChatItem() = default;

// A borrowed graphic is left to its owner, which has to keep it alive as long as the item uses it.
TPictureChatItem::~TPictureChatItem() {
  if (m_owned) delete m_picture;
}

// The old graphic is deleted only if it was owned and is not the one being set, so setting the
// same pointer again does not destroy it. Passing that pointer with owned false gives the
// ownership back to the caller.
void TPictureChatItem::SetPicture(const TGraphic* picture, bool owned) {
  if (m_owned && m_picture != picture) delete m_picture;
  m_picture = picture;
  // A null picture is never marked as owned.
  m_owned = owned && picture != nullptr;
}

// release hands the graphic over to the item, which deletes it later.
void TPictureChatItem::SetPicture(std::unique_ptr<TGraphic> picture) { SetPicture(picture.release(), true); }

// GUID and extension come from the message, so the file name is left to ReceivedBinaryFileName,
// which may refuse them. An empty result means there is no usable name, and callers have to test
// for it before opening a file.
QString TPictureChatItem::PictureFileIn(const QString& folder) const {
  const std::optional<std::string> name =
      palvo::util::ReceivedBinaryFileName(GUID.toStdString(), FileExt.toStdString());
  if (!name) return QString();
  QString dir = folder;
  // "pics" and "pics/" lead to the same path. An empty folder gets no slash, as that would turn
  // the name into a path from the root.
  if (!dir.isEmpty() && !dir.endsWith(QLatin1Char('/'))) dir += QLatin1Char('/');
  return dir + QString::fromStdString(*name);
}

}  // namespace quarv
