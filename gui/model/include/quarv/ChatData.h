#pragma once

// One chat message: its fonts and its items. Its XML (UTF-8, declaration,
// four spaces, CR LF, every property written) is the payload of every chat
// message and the stored history content; it is written exactly and read
// tolerantly, since it comes from other clients.
//
// A message carries its origin (not published): Local for what this program
// builds, Remote for what was loaded from a received message. The views and
// form helpers refuse local-action links (IsLocalActionLink) in Remote
// content.
//
// GUI thread only.

#include <functional>
#include <memory>

#include "quarv/ChatFontList.h"
#include "quarv/ChatItemList.h"

namespace quarv {

enum class TChatOrigin { Local, Remote };

class TChatData : public TQuarvPersistent {
  QUARV_RTTI_CLASS()

 public:
  // Empty lists and a new MessageID (a GUID without braces).
  TChatData();

  // A copy of the fonts and items (pictures re-created by class, their
  // graphics not copied) with the same origin.
  std::unique_ptr<TQuarvBase> Clone() const override;
  // Loads a received message's bytes; the message is Remote afterwards. False
  // (and a log line) when the bytes are no chat message: no well-formed XML
  // (what was read before the fault stays), a document without a root
  // element, or a root that is not TChatData (nothing is read then).
  bool LoadFromReceived(const QByteArray& utf8);
  // A received message's payload as the message it stands for, so that
  // nothing a peer sends is lost: chat XML as LoadFromReceived reads it; any
  // other payload that holds more than blanks (a plain text, a fragment of
  // XML) as one text item holding that text, with messageID. False (and a
  // log line) for a payload of blanks only. Remote afterwards either way.
  bool LoadReceivedPayload(const QByteArray& payload, const QString& messageID);

  TChatOrigin Origin() const { return m_origin; }
  void SetOrigin(TChatOrigin origin) { m_origin = origin; }

  // The font of a text item: the list's font at FontIndex, the first font
  // when the index is outside the list, a default chat font for an empty list.
  const TChatFont& FontOf(const TTextChatItem& item) const;
  // Appends a font and answers its index.
  int AddFont(std::unique_ptr<TChatFont> font);

  // The binaries a received message announces, in item order: the picture
  // items that carry one (type kPictureBinary, by GUID) and the voice items
  // (kAudioBinary, by FileID).
  static constexpr int kPictureBinary = 2;
  static constexpr int kAudioBinary = 3;
  void ForEachRecvBinary(const std::function<void(int binaryType, const QString& id)>& visit) const;
  // Asks the chat requests (ModelRequests) to watch for those binaries.
  void MonitorRecvBinaries() const;

  TChatFontList* FontList() const { return m_fontList.get(); }
  TChatItemList* ItemList() const { return m_itemList.get(); }
  bool IsAutoReply = false;
  QString MessageID;

 private:
  std::unique_ptr<TChatFontList> m_fontList;
  std::unique_ptr<TChatItemList> m_itemList;
  TChatOrigin m_origin = TChatOrigin::Local;
};

}  // namespace quarv
