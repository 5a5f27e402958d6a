#pragma once

// Conferences known to the client: TConf (owned by the conference registry,
// AllDataList.h), its window layout and the lists that refer to them.
//
// GUI thread only.

#include <memory>

#include "quarv/BaseAvatarObject.h"
#include "quarv/DrawObject.h"

namespace quarv {

struct TTextNodeDrawStruct;
class TFadexConf;
class TUser;
class TVodList;

QUARV_ENUM(TConfDataOpLayoutEnum, cdleWBoard, cdleDocShare, cdleVote, cdleAppShare)
QUARV_ENUM(TDoubleScreenPosition, dspMainAtLeft, dspMainAtRight)
QUARV_ENUM(TConfMainLayoutEnum, cmleStandard, cmleStandardFullScreen, cmleVideoTile, cmleVideoTileFullScreen,
           cmleDataOp, cmleDataOpFullScreen)
QUARV_ENUM(TSyncModeEnum, smeNone, smeManualSync)

class TConfLayout : public TQuarvPersistent {
  QUARV_RTTI_CLASS()

 public:
  TConfLayout() { Reset(); }

  TConfDataOpLayoutEnum DataOpLayout = cdleWBoard;
  bool DoubleScreenMode = false;
  TDoubleScreenPosition DoubleScreenPosition = dspMainAtLeft;
  TConfMainLayoutEnum MainLayout = cmleStandard;
  bool ShowChat = true;
  bool ShowUserList = true;
  bool ShowVideoList = true;

  // DoubleScreenPosition stays.
  void Reset();
  // The value exchanged with the server: bit 0 double screen, 1 user list,
  // 2 chat, 3 video list, bits 16-23 the data page, 24-31 the main layout.
  int32_t GetLayoutValue() const;
  // An ordinal outside its enumeration gives the first value (a warning).
  void SetLayoutValue(int32_t value);
};

class TConf : public TBaseAvatarObject, public TDrawObject {
  QUARV_RTTI_CLASS()

 public:
  TConf();
  ~TConf() override;

  bool CanInvite = true;
  bool CanOperate = false;
  int64_t ChairUserID = 0;
  int64_t ConfID = 0;
  int64_t CreateUserID = 0;
  TConfLayout& Layout() const { return *m_layout; }
  // Local date-time.
  TDateTime StartTime = 0;
  QString Subject;
  TSyncModeEnum SyncMode = smeNone;
  bool VoiceActivation = false;
  TVodList& VodList() const { return *m_vodList; }

  void Assign(const TRttiObject* source) override;
  void AssignFromFadexConf(const TFadexConf& payload);
  void AssignToFadexConf(TFadexConf& payload) const;
  // Merges a document over the current state; false when it does not parse.
  bool UpdateFromXml(const QString& xml);
  TDestObjectButtons GetDestObjectButtons() const override { return ButtonBit(ubeJoinConf); }
  bool MatchKeyword(const QString& keyword) const;
  TUser* GetChairUser() const;
  TUser* GetCreateUser() const;
  // Groups of four characters; a last group of 2 or 3 after a space, a last
  // single character without one.
  static QString FormatConfID(int64_t id);
  // The conference's row: subject, start time right-aligned and the creator
  // line in the grey font, the join button; where the avatar and the button
  // went.
  TRowHits Draw(QPainter& g, const TTextNodeDrawStruct& ds);

 protected:
  void GetDefaultAvatar(TQuarvBitmap& bitmap) const override;

 private:
  std::unique_ptr<TConfLayout> m_layout;
  std::unique_ptr<TVodList> m_vodList;
};

class TConfList : public TQuarvObjectList {
  QUARV_RTTI_CLASS()

 public:
  std::unique_ptr<TQuarvBase> CreateItem(const QString& nodeName) const override;
  TConf* GetItem(int index) const { return static_cast<TConf*>(TQuarvObjectList::GetItem(index)); }
  int IndexOfID(int64_t confId) const;
  int IndexOfVodID(const QString& vodId) const;
  TConf* FindByVodID(const QString& vodId) const;
  int GetFilteredCount(const QString& keyword) const;
  TConf* GetFilteredItem(int n, const QString& keyword) const;
  // Later start first (within a millisecond equal), then subject folding A
  // to Z only. Stable.
  void SortByStartTime();
};

class TRefConfList : public TConfList {
  QUARV_RTTI_CLASS()

 public:
  TRefConfList();
  void Assign(const TRttiObject* source) override;
};

}  // namespace quarv
