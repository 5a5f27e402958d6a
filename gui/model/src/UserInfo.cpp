/*
 * Holds the parts that make up what is known of a user: profile data, presence status, conference
 * state, permissions and a sort number for each public group. The types with registered fields
 * describe them in StaticClassInfo, so generic code can reach the values by name. Age and status
 * are not plain stored values: both are worked out against the model context when asked for, so
 * they can change without the object being written to. TUserSortNumList makes its own items and
 * looks them up by group.
 */
#include "quarv/UserInfo.h"

#include <cmath>

#include "ModelDates.h"
#include "quarv/ModelContext.h"

namespace quarv {

namespace {

// Days of an average year in the age figure.
constexpr double kDaysPerYear = 365.25;

}  // namespace

const TClassInfo& TUserBaseInfo::StaticClassInfo() {
  // Built on the first call and shared by later ones. The language makes this initialisation
  // thread-safe, and the returned reference stays valid until the program ends.
  static const TClassInfo info =
      TClassInfoBuilder<TUserBaseInfo>(QStringLiteral("TUserBaseInfo"), &TQuarvPersistent::StaticClassInfo())
          .Field(QStringLiteral("AccountName"), &TUserBaseInfo::AccountName)
          .Field(QStringLiteral("Address"), &TUserBaseInfo::Address)
          .Field(QStringLiteral("AuthType"), &TUserBaseInfo::AuthType)
          .Field(QStringLiteral("Birthday"), &TUserBaseInfo::Birthday)
          .Field(QStringLiteral("CompanyFileCabID"), &TUserBaseInfo::CompanyFileCabID)
          .Field(QStringLiteral("Email"), &TUserBaseInfo::Email)
          .Field(QStringLiteral("Fax"), &TUserBaseInfo::Fax)
          .Field(QStringLiteral("Homepage"), &TUserBaseInfo::Homepage)
          .Field(QStringLiteral("Job"), &TUserBaseInfo::Job)
          .Field(QStringLiteral("Mobile"), &TUserBaseInfo::Mobile)
          .Field(QStringLiteral("Nickname"), &TUserBaseInfo::Nickname)
          .Field(QStringLiteral("Privacy"), &TUserBaseInfo::Privacy)
          .Field(QStringLiteral("Sex"), &TUserBaseInfo::Sex)
          .Field(QStringLiteral("Sign"), &TUserBaseInfo::Sign)
          .Field(QStringLiteral("SipNum"), &TUserBaseInfo::SipNum)
          .Field(QStringLiteral("SMSID"), &TUserBaseInfo::SMSID)
          .Field(QStringLiteral("SMSNO"), &TUserBaseInfo::SMSNO)
          .Field(QStringLiteral("Telephone"), &TUserBaseInfo::Telephone)
          .Field(QStringLiteral("UserFileCabID"), &TUserBaseInfo::UserFileCabID)
          .Build();
  return info;
}

TUserBaseInfo::TUserBaseInfo() : Birthday(modeldates::FromDate(QDate(2000, 1, 1))) {}

// Gives the running year of life, not completed years: whole days since birth over 365.25, cut to
// an integer, plus one. Born 2000-01-01 and asked on 2000-12-31, 365 days give 0 + 1 = 1; a day
// later 366 days give 2.
int TUserBaseInfo::GetAge() const {
  // Day 0 stands for no birthday and gives age 0, a result the formula below cannot produce
  // because it starts at 1.
  if (std::floor(Birthday) == 0) return 0;
  // Flooring both values drops the time of day. The absolute value keeps the result positive for a
  // birthday later than the server's date.
  const double days = std::fabs(std::floor(ModelCtx().ServerNow()) - std::floor(Birthday));
  return static_cast<int>(days / kDaysPerYear) + 1;
}

const TClassInfo& TIMUserInfo::StaticClassInfo() {
  static const TClassInfo info =
      TClassInfoBuilder<TIMUserInfo>(QStringLiteral("TIMUserInfo"), &TQuarvPersistent::StaticClassInfo())
          .Prop(QStringLiteral("Status"), &TIMUserInfo::GetStatus, &TIMUserInfo::SetStatus)
          .Field(QStringLiteral("StatusDesc"), &TIMUserInfo::StatusDesc)
          .Build();
  return info;
}

// The stored status is reported just while the login state is 1; otherwise the user reads as
// offline. m_status itself is left alone, so the old value shows again once the state returns to
// 1.
TUserStatusEnum TIMUserInfo::GetStatus() const { return ModelCtx().LoginState() == 1 ? m_status : usOffline; }

// Compares with the raw m_status, not with what GetStatus reports. Going from X to Y leaves X in
// m_prevStatus; setting Y once more makes both Y, so a repeated value no longer looks like a
// change.
void TIMUserInfo::SetStatus(TUserStatusEnum value) {
  if (value != m_status) {
    m_prevStatus = m_status;
    m_status = value;
  } else {
    m_prevStatus = value;
  }
}

const TClassInfo& TConfUserInfo::StaticClassInfo() {
  static const TClassInfo info =
      TClassInfoBuilder<TConfUserInfo>(QStringLiteral("TConfUserInfo"), &TQuarvPersistent::StaticClassInfo())
          .Build();
  return info;
}

// Puts the conference state back to its starting values. The microphone level starts at 0, while
// the state members start at 1, so zeroing the object would not do the same.
void TConfUserInfo::Reset() {
  RemoteControlState = 1;
  ControlState = 1;
  MicLevel = 0;
  OperateState = 1;
  SpeakState = 1;
}

const TClassInfo& TUserPermissionInfo::StaticClassInfo() {
  static const TClassInfo info =
      TClassInfoBuilder<TUserPermissionInfo>(QStringLiteral("TUserPermissionInfo"),
                                             &TQuarvPersistent::StaticClassInfo())
          .Field(QStringLiteral("CanConf"), &TUserPermissionInfo::CanConf)
          .Field(QStringLiteral("CanEmailDetect"), &TUserPermissionInfo::CanEmailDetect)
          .Field(QStringLiteral("CanFileCab"), &TUserPermissionInfo::CanFileCab)
          .Field(QStringLiteral("CanLiveBroadcast"), &TUserPermissionInfo::CanLiveBroadcast)
          .Field(QStringLiteral("CanSip"), &TUserPermissionInfo::CanSip)
          .Field(QStringLiteral("CanSMS"), &TUserPermissionInfo::CanSMS)
          .Field(QStringLiteral("CanVideoMixer"), &TUserPermissionInfo::CanVideoMixer)
          .Field(QStringLiteral("CanVod"), &TUserPermissionInfo::CanVod)
          .Build();
  return info;
}

const TClassInfo& TUserSortNum::StaticClassInfo() {
  static const TClassInfo info =
      TClassInfoBuilder<TUserSortNum>(QStringLiteral("TUserSortNum"), &TQuarvPersistent::StaticClassInfo())
          .Field(QStringLiteral("PubGroupID"), &TUserSortNum::PubGroupID)
          .Field(QStringLiteral("SortNum"), &TUserSortNum::SortNum)
          .Build();
  return info;
}

const TClassInfo& TUserSortNumList::StaticClassInfo() {
  static const TClassInfo info = TClassInfoBuilder<TUserSortNumList>(QStringLiteral("TUserSortNumList"),
                                                                     &TQuarvObjectList::StaticClassInfo())
                                     .Build();
  return info;
}

std::unique_ptr<TQuarvBase> TUserSortNumList::CreateItem(const QString&) const { return New<TUserSortNum>(); }

// Linear search that returns the first match, or null if the group has no entry. The list keeps
// the item, so callers must not delete it.
TUserSortNum* TUserSortNumList::FindByPubGroupID(int64_t pubGroupId) const {
  for (int i = 0; i < GetCount(); ++i)
    if (GetItem(i)->PubGroupID == pubGroupId) return GetItem(i);
  return nullptr;
}

}  // namespace quarv
