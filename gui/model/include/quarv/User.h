#pragma once

// One person or endpoint known to the client. Every user is owned by the
// user registry (TAllUserList, AllDataList.h); every other list refers to
// it, so one update reaches every view. A user is also the foundation's
// TListUser, so the foundation's user lists and pickers show it.
//
// GUI thread only.

#include <memory>

#include "quarv/BaseAvatarObject.h"
#include "quarv/ContactKeyword.h"
#include "quarv/FadexDevice.h"
#include "quarv/HZPY.h"
#include "quarv/ListUser.h"
#include "quarv/UserInfo.h"

namespace quarv {

class ModelContext;
class THZPYDict;
class TFadexSimpleUser;
class TFadexUser;

enum class TChatFeature { VideoChat, AudioChat, SendFile, WindowShake };

class TUser : public TBaseAvatarObject, public TListUser {
  QUARV_RTTI_CLASS()

 private:
  // What the display name is made of and what the filter keeps of it: made
  // when first asked for and again when one of its parts changed, so a
  // keystroke over the whole contact list builds nothing for a user whose
  // name stayed as it was.
  struct TDisplayName {
    // In the order a keystroke reads them: whether it is made and from
    // what, then what the keyword is looked for in.
    bool Made = false;
    bool MemoShown = false;
    // The name is the nickname as it stands (kept once, in Nickname), and
    // it folds to itself (no copy in Match): the common name costs one
    // reference to its text.
    bool NameIsNickname = false;
    bool MatchIsName = false;
    // The name has been read by the dictionary with that serial (0: not
    // yet); kept while the name and the dictionary stay.
    bool PinyinReadable = false;
    int AccountType = 0;
    quint32 Stamp = 0;
    // HZPYLetters of every reading in Readings: a keyword with a letter
    // outside them is not walked.
    quint32 PinyinLetters = 0;
    // TContactKeyword::CharBits of the case folding: a keyword with a bit
    // outside them is not looked for in the text.
    quint64 FoldedBits = 0;
    quint64 PinyinSerial = 0;
    QString Nickname;
    // Its characters' readings, when it has a character above 255.
    THZPYReadings Readings;
    // Kept only while the name is made from them (no nickname, or the memo
    // name shown).
    QString AccountName;
    QString MemoName;
    // The name's case folding, when it differs from the name.
    QString Match;
    QString Name;

    const QString& Text() const { return NameIsNickname ? Nickname : Name; }
    const QString& Folded() const { return MatchIsName ? Text() : Match; }
  };

 public:
  TUser();
  ~TUser() override;
  TUser(const TUser&) = delete;
  TUser& operator=(const TUser&) = delete;

  // Published parts, owned.
  TFadexAudioInOut& AudioDeviceIn() const { return *m_audioDeviceIn; }
  TFadexAudioInOut& AudioDeviceOut() const { return *m_audioDeviceOut; }
  TUserBaseInfo& BaseInfo() const { return *m_baseInfo; }
  TConfUserInfo& ConfUserInfo() const { return *m_confUserInfo; }
  TIMUserInfo& IMUserInfo() const { return *m_imUserInfo; }
  TUserPermissionInfo& PermissionInfo() const { return *m_permissionInfo; }
  TFadexVideoIn& VideoDeviceIn() const { return *m_videoDeviceIn; }
  TUserSortNumList& SortNumList() const { return *m_sortNumList; }

  QString DBID;
  bool InOtherServer = false;
  QString MemoName;

 private:
  // Beside MemoName, in the order the contact filter reads them for every
  // user on every keystroke: the base information and what the display
  // name is made of.
  std::unique_ptr<TUserBaseInfo> m_baseInfo;
  mutable TDisplayName m_displayName;

 public:
  bool TelUserDeleted = false;
  // The sort number loaded for the group being sorted (LoadSortNum).
  double SortNum = 0;
  bool BaseInfoRequested = false;
  // Blink phase of a pending reminder.
  bool FlashOn = false;
  // Free value for the list that shows the user.
  int Tag = 0;

  int64_t GetUserID() const { return m_userID; }
  void SetUserID(int64_t value) { m_userID = value; }
  void SetUEType(int value) { m_ueType = value; }
  // Creation number: 1 for the first user made in the process.
  int Serial() const { return m_serial; }
  // The last Serial given out.
  static int SerialCounter();

  // A TFadexUser goes to AssignFromFadexUser; anything else the generic way.
  void Assign(const TRttiObject* source) override;
  // Users are only referenced, never copied: an assertion.
  std::unique_ptr<TQuarvBase> Clone() const override;
  void AssignFromFadexUser(const TFadexUser& payload);
  void AssignToFadexUser(TFadexUser& payload) const;
  void AssignToFadexSimpleUser(TFadexSimpleUser& payload) const;

  QString GetMaskedAccountName() const;
  bool SupportsChatFeature(TChatFeature feature) const;
  bool IsMe() const;
  bool IsFriend() const;
  bool IsPerson() const { return BaseInfo().AccountType == 1 || BaseInfo().AccountType == 2; }
  bool IsProfileVisible() const;
  bool IsConfChair() const;
  bool HasControlPermission() const { return ConfUserInfo().ControlState == 3; }
  bool HasOperatePermission() const { return ConfUserInfo().OperateState == 3; }
  bool HasSpeakPermission() const { return ConfUserInfo().SpeakState == 3; }
  bool HasAudioInDevice() const;
  bool HasAudioOutDevice() const;
  void ClearVideoDeviceLists();
  // Asks the server for the base information once per user object.
  void QueryBaseInfo();
  void LoadSortNum(int64_t pubGroupId);
  void SetSortNum(double value, int64_t pubGroupId);
  // The sort group: 0 me or online, 1 offline or hidden, 2 phone-only.
  int SortGroup() const;

  // TListUser
  int64_t UserID() const override { return m_userID; }
  QString GetDisplayName() const override;
  QString Sign() const override { return BaseInfo().Sign; }
  TUserStatusEnum IMStatus() const override { return IMUserInfo().GetStatus(); }
  int UEType() const override { return m_ueType; }
  int AccountType() const override { return BaseInfo().AccountType; }
  QString MobileNumber() const override { return BaseInfo().Mobile; }
  QString TelephoneNumber() const override { return BaseInfo().Telephone; }
  bool MatchContactFilter(TContactFilterSet filterSet, const QString& keyword) const override;
  // The same with a keyword prepared once for a whole list, and the
  // context looked up once for it: what filtering a list on every
  // keystroke calls, without an allocation.
  bool MatchContactFilter(TContactFilterSet filterSet, const TContactKeyword& keyword,
                          const ModelContext& ctx) const;
  // The filter set's part alone (status, phone friends, me).
  bool PassesContactShowSet(TContactFilterSet filterSet, const ModelContext& ctx) const;
  // The keyword's part alone: the display name holds it (any case), or its
  // pinyin does.
  bool MatchesContactKeyword(const TContactKeyword& keyword, const ModelContext& ctx) const;
  // Makes now what the first keystroke of a filter would make of the user
  // (its display name and its readings in the context's dictionary), for a
  // list that has the user's memory at hand while it loads or shows it.
  void PrepareContactFilter(const ModelContext& ctx) const;
  // Changes whenever the display name changes: an answer of the keyword's
  // part that was given under another stamp may be stale.
  quint32 DisplayNameStamp(const ModelContext& ctx) const;
  // For a list that filters many users in a row: where the contact filter
  // reads, so that the list can ask the processor for it a few users ahead
  // (the user's own lines, its base information). A name's text is read
  // only when the keyword's CharBits are all in the name's.
  void FilterMemory(const void* (&where)[3]) const {
    where[0] = &MemoName;
    where[1] = &m_baseInfo->Nickname;
    where[2] = &m_displayName.Readings;
  }
  // The same for a user the filter has not read yet, in two steps a few
  // users apart, the second reading only what the first asked for: the
  // user's own lines, then its base information.
  void PrefetchFilterMemory(int step) const {
    if (step == 0) {
      __builtin_prefetch(&MemoName);
      __builtin_prefetch(&m_displayName);
      __builtin_prefetch(&m_displayName.Readings);
    } else {
      __builtin_prefetch(&m_baseInfo->Nickname);
      __builtin_prefetch(&m_baseInfo->AccountType);
    }
  }
  // Paints the user's row: background (full mode), avatar with its status
  // badge, name with the secondary texts, and in big rows the action
  // buttons; where the avatar and the buttons went, for the view to keep.
  TRowHits Draw(QPainter& g, const TUserGroupDrawStruct& ds) override;
  // The 40-pixel (big) or 20-pixel avatar, coloured for me and for users
  // who are neither offline nor hidden, else grey.
  const TQuarvBitmap& GetAvatarBitmap(bool big);
  // Draws the avatar at TextLeft + 8 and moves TextLeft to its right edge.
  QRect DrawAvatar(QPainter& g, TUserGroupDrawStruct& ds, bool big);
  void DrawStatusBadge(QPainter& g, const TUserGroupDrawStruct& ds, const QRect& avatar, bool big) const;
  void DrawName(QPainter& g, const TUserGroupDrawStruct& ds, bool big) const;
  // The row's buttons (none for me or in small rows) into the row's hits.
  void DrawDestObjectButtons(QPainter& g, const TUserGroupDrawStruct& ds, TRowHits& hits) const;
  TDestObjectButtons GetDestObjectButtons() const override;

 protected:
  void GetDefaultAvatar(TQuarvBitmap& bitmap) const override;

 private:
  // The display name as it is now, made again when it changed.
  const TDisplayName& DisplayNameIn(const ModelContext& ctx) const;
  // Whether the name can match by pinyin in the context's dictionary, its
  // readings kept in it when it can.
  bool ReadPinyin(const TDisplayName& name, THZPYDict& pinyin) const;

  std::unique_ptr<TFadexAudioInOut> m_audioDeviceIn;
  std::unique_ptr<TFadexAudioInOut> m_audioDeviceOut;
  std::unique_ptr<TConfUserInfo> m_confUserInfo;
  std::unique_ptr<TIMUserInfo> m_imUserInfo;
  std::unique_ptr<TUserPermissionInfo> m_permissionInfo;
  std::unique_ptr<TFadexVideoIn> m_videoDeviceIn;
  std::unique_ptr<TUserSortNumList> m_sortNumList;
  int64_t m_userID = 0;
  int m_ueType = 1;
  int m_serial = 0;
};

// Matches a keyword in a text: upper-cased substring, else pinyin.
bool MatchKeywordText(const QString& text, const QString& keyword);
// The same with a prepared keyword.
bool MatchKeywordText(const QString& text, const TContactKeyword& keyword);

}  // namespace quarv
