#pragma once

// Crowds: standing groups with members, announcement and summary, owned by
// the crowd registry (AllDataList.h); the lists here refer to them. MsgType
// (0 normal, 1 muted: received without a reminder) and SkipPicMsg live in
// the crowd and discussion settings store (ModelContext.h).
//
// GUI thread only.

#include <memory>

#include "quarv/AuthType.h"
#include "quarv/BaseAvatarObject.h"
#include "quarv/DrawObject.h"
#include "quarv/UserList.h"

namespace quarv {

struct TTextNodeDrawStruct;
class TFadexCrowd;

class TCrowd : public TBaseAvatarObject, public TDrawObject {
  QUARV_RTTI_CLASS()

 public:
  TCrowd();
  ~TCrowd() override;

  const QString& Announcement() const { return m_announcement; }
  void SetAnnouncement(const QString& value) { m_announcement = value; }
  TAuthTypeEnum AuthType = ateAllowAll;
  int64_t CreateUserID = 0;
  int64_t GetCrowdID() const { return m_crowdID; }
  // A new id reloads MsgType and SkipPicMsg from the settings store.
  void SetCrowdID(int64_t value);
  QString CrowdName;
  int64_t JoinTimeUTC = 0;
  TRefUserList& RefUserList() const { return *m_refUserList; }
  int Size = 0;
  QString Summary;

  uint8_t MsgType() const { return m_msgType; }
  // A different value is stored and written to the settings store.
  void SetMsgType(uint8_t value);
  bool SkipPicMsg() const { return m_skipPicMsg; }
  void SetSkipPicMsg(bool value);
  bool FlashOn = false;
  // Set by the windows once the group is dissolved.
  bool Destroyed = false;

  void Assign(const TRttiObject* source) override;
  void AssignFromFadexCrowd(const TFadexCrowd& payload);
  void AssignToFadexCrowd(TFadexCrowd& payload) const;
  TDestObjectButtons GetDestObjectButtons() const override {
    return ButtonBit(ubeSMS) | ButtonBit(ubeTextChat);
  }
  bool MatchKeyword(const QString& keyword) const;
  bool IsMyCrowd() const;
  QString GetCrowdIDText() const { return QString::number(m_crowdID); }
  // The crowd's row: its announcement (one of my crowds) or summary as the
  // secondary text, the muted badge while MsgType is 1; where the avatar
  // and the buttons went, for the painting view to keep.
  TRowHits Draw(QPainter& g, const TTextNodeDrawStruct& ds);

 protected:
  void GetDefaultAvatar(TQuarvBitmap& bitmap) const override;

 private:
  void LoadSettings();

  QString m_announcement;
  int64_t m_crowdID = 0;
  std::unique_ptr<TRefUserList> m_refUserList;
  uint8_t m_msgType = 0;
  bool m_skipPicMsg = false;
};

class TCrowdList : public TQuarvObjectList {
  QUARV_RTTI_CLASS()

 public:
  std::unique_ptr<TQuarvBase> CreateItem(const QString& nodeName) const override;
  TCrowd* GetItem(int index) const { return static_cast<TCrowd*>(TQuarvObjectList::GetItem(index)); }
  int IndexOfID(int64_t id) const;
  TCrowd* FindByID(int64_t id) const;
  int GetFilteredCount(const QString& keyword) const;
  TCrowd* GetFilteredItem(int n, const QString& keyword) const;
};

class TRefCrowdList : public TCrowdList {
  QUARV_RTTI_CLASS()

 public:
  TRefCrowdList();
  void Assign(const TRttiObject* source) override;
};

}  // namespace quarv
