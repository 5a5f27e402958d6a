#pragma once

// Discussions: ad-hoc group chats, owned by the discussion registry
// (AllDataList.h). MsgType and SkipPicMsg as for crowds (Crowd.h).
//
// GUI thread only.

#include <memory>

#include "quarv/BaseAvatarObject.h"
#include "quarv/DrawObject.h"
#include "quarv/UserList.h"

namespace quarv {

struct TTextNodeDrawStruct;
class TFadexDiscussion;

class TDiscussion : public TBaseAvatarObject, public TDrawObject {
  QUARV_RTTI_CLASS()

 public:
  // Longest generated name before "..." is appended.
  static constexpr int kMaxNameLength = 100;

  TDiscussion();
  ~TDiscussion() override;

  int64_t CreateUserID = 0;
  int64_t GetDiscussionID() const { return m_discussionID; }
  void SetDiscussionID(int64_t value);
  int64_t JoinTimeUTC = 0;
  TRefUserList& RefUserList() const { return *m_refUserList; }
  QString Subject;

  uint8_t MsgType() const { return m_msgType; }
  void SetMsgType(uint8_t value);
  bool SkipPicMsg() const { return m_skipPicMsg; }
  void SetSkipPicMsg(bool value);
  bool FlashOn = false;
  bool Destroyed = false;

  void Assign(const TRttiObject* source) override;
  void AssignFromFadexDiscussion(const TFadexDiscussion& payload);
  void AssignToFadexDiscussion(TFadexDiscussion& payload) const;
  // The subject; without one the creator, then the members by name.
  QString GetDisplayName() const;
  TDestObjectButtons GetDestObjectButtons() const override {
    return ButtonBit(ubeSMS) | ButtonBit(ubeTextChat);
  }
  bool MatchKeyword(const QString& keyword) const;
  // The discussion's row (no secondary text), the muted badge while MsgType
  // is 1; where the avatar and the buttons went.
  TRowHits Draw(QPainter& g, const TTextNodeDrawStruct& ds);

 protected:
  void GetDefaultAvatar(TQuarvBitmap& bitmap) const override;

 private:
  void LoadSettings();

  int64_t m_discussionID = 0;
  std::unique_ptr<TRefUserList> m_refUserList;
  uint8_t m_msgType = 0;
  bool m_skipPicMsg = false;
};

class TDiscussionList : public TQuarvObjectList {
  QUARV_RTTI_CLASS()

 public:
  std::unique_ptr<TQuarvBase> CreateItem(const QString& nodeName) const override;
  TDiscussion* GetItem(int index) const {
    return static_cast<TDiscussion*>(TQuarvObjectList::GetItem(index));
  }
  int IndexOfID(int64_t id) const;
  TDiscussion* FindByID(int64_t id) const;
  int GetFilteredCount(const QString& keyword) const;
  TDiscussion* GetFilteredItem(int n, const QString& keyword) const;
};

class TRefDiscussionList : public TDiscussionList {
  QUARV_RTTI_CLASS()

 public:
  TRefDiscussionList();
  void Assign(const TRttiObject* source) override;
};

}  // namespace quarv
