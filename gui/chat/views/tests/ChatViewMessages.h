#pragma once

// Messages the receive views' tests show: texts another client sent
// (Remote) or the program built (Local), links, pictures and voice
// messages.
//
// GUI thread only.

#include <memory>

#include "ChatTest.h"
#include "quarv/ChatFont.h"
#include "quarv/ChatSendEditor.h"

namespace quarv::chattest {

inline TVclFont MessageFont() {
  TVclFont font;
  font.Font = QFont(QStringLiteral("DejaVu Sans"), 10);
  font.Color = clBlack;
  return font;
}

// A message another client sent (Remote), or one of the program's (Local).
inline std::unique_ptr<TChatData> TextMessage(const QString& text, TChatOrigin origin = TChatOrigin::Remote) {
  auto chatData = std::make_unique<TChatData>();
  TChatSendEditor::BuildChatData(*chatData, text, MessageFont());
  chatData->SetOrigin(origin);
  return chatData;
}

// One link item in the link font.
inline std::unique_ptr<TChatData> LinkMessage(const QString& text, const QString& url, TLinkTypeEnum type,
                                              TChatOrigin origin) {
  auto chatData = TextMessage(QStringLiteral("open "), origin);
  auto link = std::make_unique<TLinkTextChatItem>();
  link->Text = text;
  link->URL = url;
  link->LinkType = type;
  auto font = std::make_unique<TChatFont>();
  font->Assign(MessageFont());
  font->Color = kChatLinkColor;
  font->Style.Include(fsUnderline);
  link->FontIndex = chatData->AddFont(std::move(font));
  chatData->ItemList()->Add(std::move(link));
  return chatData;
}

inline std::unique_ptr<TPictureChatItem> PictureItem(const QString& guid, const QString& ext,
                                                     std::unique_ptr<TGraphic> graphic = nullptr) {
  auto item = std::make_unique<TPictureChatItem>();
  item->GUID = guid;
  item->FileExt = ext;
  if (graphic != nullptr) {
    item->Width = graphic->Width();
    item->Height = graphic->Height();
    item->SetPicture(std::move(graphic));
  }
  return item;
}

// A voice message of Bob's to me.
inline std::unique_ptr<TChatData> VoiceMessage(const QString& fileId, int seconds) {
  auto chatData = std::make_unique<TChatData>();
  chatData->SetOrigin(TChatOrigin::Remote);
  auto audio = std::make_unique<TAudioChatItem>();
  audio->FileID = fileId;
  audio->FileExt = QStringLiteral(".mp3");
  audio->Seconds = seconds;
  audio->SendUserID = kBobId;
  audio->RecvUserID = kMyId;
  chatData->ItemList()->Add(std::move(audio));
  return chatData;
}

}  // namespace quarv::chattest
