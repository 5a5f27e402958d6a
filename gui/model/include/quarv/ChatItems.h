#pragma once

// The items of a chat message (plain data, one family): text runs, links,
// pictures, built-in emoticons, voice messages, tabs, the window shake and
// the answer to a file offer. Each item's XML element is named after its
// class and holds its published properties in declaration order, NewLine
// first.
//
// GUI thread only.

#include <cstdint>
#include <memory>

#include "quarv/QuarvPersistent.h"

namespace quarv {

class TGraphic;

// What a link's URL holds and what a click does.
QUARV_ENUM(TLinkTypeEnum, lteNone, lteFile, lteFileLocation, lteDirectory, lteFileForward, lteHttp, lteMailto,
           ltePostCoreCmd, lteQMsgClass)

// The links whose click acts on this computer or the GUI itself (open a
// local file or folder, forward a file, post a GUI command or message):
// refused in content that came from another client.
inline bool IsLocalActionLink(TLinkTypeEnum type) {
  return (type >= lteFile && type <= lteFileForward) || type == ltePostCoreCmd || type == lteQMsgClass;
}

class TBaseChatItem : public TQuarvPersistent {
  QUARV_RTTI_CLASS()

 public:
  bool NewLine = false;
};

class TTextChatItem : public TBaseChatItem {
  QUARV_RTTI_CLASS()

 public:
  int FontIndex = 0;
  QString Text;
};

class TLinkTextChatItem : public TTextChatItem {
  QUARV_RTTI_CLASS()

 public:
  QString GroupGUID;
  TLinkTypeEnum LinkType = lteNone;
  QString URL;
};

class TPictureChatItem : public TBaseChatItem {
  QUARV_RTTI_CLASS()

 public:
  TPictureChatItem();
  ~TPictureChatItem() override;

  // True when the picture's bytes travel as a chat binary named by GUID.
  virtual bool HasBinary() const { return true; }

  // The picture itself (not published); freed with the item only when owned.
  const TGraphic* Picture() const { return m_picture; }
  void SetPicture(const TGraphic* picture, bool owned);
  void SetPicture(std::unique_ptr<TGraphic> picture);

  // Where a received picture is kept: "<folder>/<GUID><FileExt>", the GUID
  // cut to a plain name; empty (skip the file) when the name or the
  // extension is not acceptable.
  QString PictureFileIn(const QString& folder) const;

  bool AutoResize = true;
  QString FileExt;
  QString GUID;
  int Height = 0;
  bool ShowHint = true;
  int Width = 0;

 private:
  const TGraphic* m_picture = nullptr;
  bool m_owned = false;
};

// A file-type icon made locally.
class TFileExtPictureChatItem : public TPictureChatItem {
  QUARV_RTTI_CLASS()

 public:
  bool HasBinary() const override { return false; }
};

class TLinkPictureChatItem : public TPictureChatItem {
  QUARV_RTTI_CLASS()

 public:
  TLinkTypeEnum LinkType = lteNone;
  QString URL;
};

// A file-type icon that acts as a link.
class TFileExtLinkPictureChatItem : public TLinkPictureChatItem {
  QUARV_RTTI_CLASS()

 public:
  bool HasBinary() const override { return false; }
};

class TSysFaceChatItem : public TBaseChatItem {
  QUARV_RTTI_CLASS()

 public:
  QString FileName;
  QString ShortCut;
};

class TAudioChatItem : public TBaseChatItem {
  QUARV_RTTI_CLASS()

 public:
  QString FileExt;
  QString FileID;
  int64_t RecvUserID = 0;
  int Seconds = 0;
  int64_t SendUserID = 0;
};

class TTabChatItem : public TBaseChatItem {
  QUARV_RTTI_CLASS()
};

class TDitherChatItem : public TBaseChatItem {
  QUARV_RTTI_CLASS()
};

class TFileRecvResultChatItem : public TBaseChatItem {
  QUARV_RTTI_CLASS()

 public:
  QString FileID;
  int RecvResult = 0;
};

}  // namespace quarv
