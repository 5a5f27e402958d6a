/*
 * Carries user profiles between XML and the model store. Loading a TFadexUser starts from the
 * stored user if there is one, reads the element over it, and registers a new TUser if there was
 * none, in some cases asking for its base data at once. The birthday goes through text accessors,
 * and the video list gets extra steps on load, save and diff. TFadexUserList drops entries left
 * without an id, while TFadexSimpleUser is a plain record of an id and two names.
 */
#include "quarv/FadexUser.h"

#include "ModelDates.h"
#include "quarv/AllDataList.h"
#include "quarv/FadexGroup.h"
#include "quarv/ModelContext.h"
#include "quarv/ModelStore.h"
#include "quarv/User.h"

namespace quarv {

const TClassInfo& TFadexUser::StaticClassInfo() {
  static const TClassInfo info =
      TClassInfoBuilder<TFadexUser>(QStringLiteral("TFadexUser"), &TQuarvPersistent::StaticClassInfo())
          .Field(QStringLiteral("account"), &TFadexUser::account)
          .Field(QStringLiteral("accounttype"), &TFadexUser::accounttype)
          .Field(QStringLiteral("address"), &TFadexUser::address)
          .Field(QStringLiteral("authtype"), &TFadexUser::authtype)
          .Field(QStringLiteral("avatarlocation"), &TFadexUser::avatarlocation)
          .Field(QStringLiteral("avatarname"), &TFadexUser::avatarname)
          .Field(QStringLiteral("bconf"), &TFadexUser::bconf)
          .Field(QStringLiteral("bemail"), &TFadexUser::bemail)
          .Field(QStringLiteral("bfilebox"), &TFadexUser::bfilebox)
          .Prop(QStringLiteral("birthday"), &TFadexUser::GetBirthday, &TFadexUser::SetBirthday)
          .Field(QStringLiteral("blive"), &TFadexUser::blive)
          .Field(QStringLiteral("bmix"), &TFadexUser::bmix)
          .Field(QStringLiteral("bsip"), &TFadexUser::bsip)
          .Field(QStringLiteral("bsms"), &TFadexUser::bsms)
          .Field(QStringLiteral("bsystemavatar"), &TFadexUser::bsystemavatar)
          .Field(QStringLiteral("bvod"), &TFadexUser::bvod)
          .Field(QStringLiteral("commentname"), &TFadexUser::commentname)
          .Field(QStringLiteral("email"), &TFadexUser::email)
          .Field(QStringLiteral("fax"), &TFadexUser::fax)
          .Field(QStringLiteral("homepage"), &TFadexUser::homepage)
          .Field(QStringLiteral("id"), &TFadexUser::id)
          .Field(QStringLiteral("job"), &TFadexUser::job)
          .Field(QStringLiteral("mobile"), &TFadexUser::mobile)
          .Field(QStringLiteral("nickname"), &TFadexUser::nickname)
          .Field(QStringLiteral("orgboxid"), &TFadexUser::orgboxid)
          .Field(QStringLiteral("privacy"), &TFadexUser::privacy)
          .Field(QStringLiteral("sex"), &TFadexUser::sex)
          .Field(QStringLiteral("sign"), &TFadexUser::sign)
          .Field(QStringLiteral("sipnum"), &TFadexUser::sipnum)
          .Field(QStringLiteral("smsid"), &TFadexUser::smsid)
          .Field(QStringLiteral("smsno"), &TFadexUser::smsno)
          .Field(QStringLiteral("telephone"), &TFadexUser::telephone)
          .Field(QStringLiteral("userboxid"), &TFadexUser::userboxid)
          .Field(QStringLiteral("videolist"), &TFadexUser::m_videolist)
          .Field(QStringLiteral("uetype"), &TFadexUser::uetype)
          .Build();
  return info;
}

// A birthday never set reads as 2000-01-01, and the video list exists from the start, so the
// methods here use it without a null check.
TFadexUser::TFadexUser()
    : m_birthday(modeldates::FromDate(QDate(2000, 1, 1))), m_videolist(New<TFadexVideoIn>()) {}
TFadexUser::~TFadexUser() = default;

QString TFadexUser::GetBirthday() const {
  return modeldates::ToDate(m_birthday).toString(QStringLiteral("yyyy-MM-dd"));
}

// Anything but a valid year-month-day text is ignored and the previous birthday stays. "1999-2-5"
// is accepted and reads back as "1999-02-05"; "2001-2-30" is no real date and changes nothing. A
// leading minus makes a fourth part and is refused by the count.
void TFadexUser::SetBirthday(const QString& text) {
  const QStringList parts = text.split(QLatin1Char('-'));
  if (parts.size() != 3) return;
  bool okYear = false;
  bool okMonth = false;
  bool okDay = false;
  const int year = parts[0].toInt(&okYear);
  const int month = parts[1].toInt(&okMonth);
  const int day = parts[2].toInt(&okDay);
  if (!okYear || !okMonth || !okDay) return;
  // Day numbers of years 1 to 9999 only, as the date-times hold them.
  if (year < 1 || year > 9999) return;
  const QDate date(year, month, day);
  if (!date.isValid()) return;
  m_birthday = modeldates::FromDate(date);
}

void TFadexUser::LoadFromXmlNode(const TXmlNode* node) {
  if (!node) return;
  // Without an id attribute the object's own id counts. An id of 0 or one that cannot be parsed
  // stops here, leaving this object and the store as they were.
  const int64_t userId = ElementID(node, id);
  if (userId == 0) return;
  TAllUserList& users = ModelCtx().Store().AllUsers();
  TUser* known = users.FindUser(userId);
  // Has to come before the XML is read: the stored profile fills the object, then the attributes
  // present override it. The other way round, old values would replace new ones.
  if (known) known->AssignToFadexUser(*this);
  TQuarvPersistent::LoadFromXmlNode(node);
  // An element without a videolist child skips this step.
  if (const TXmlNode* videos = node->FindChild(QStringLiteral("videolist")))
    m_videolist->LoadFromXmlNode(videos);
  // A user already in the store is not updated from here; only unknown ones are registered below.
  if (known) return;
  auto user = New<TUser>();
  user->SetUserID(userId);
  user->AssignFromFadexUser(*this);
  std::unique_ptr<TQuarvBase> base = std::move(user);
  // The new user has been moved away, so it is reached again through the index that Insert
  // returns.
  TUser* registered = users.GetItem(users.Insert(base));
  // An element without a nickname is an incomplete profile, so the base data is queried, but only
  // for account types 1 and 3. A nickname attribute that is present but empty does not trigger the
  // query.
  if (!node->HasAttribute(QStringLiteral("nickname")) &&
      (registered->BaseInfo().AccountType == 1 || registered->BaseInfo().AccountType == 3))
    registered->QueryBaseInfo();
}

void TFadexUser::SaveToXmlNode(TXmlNode* node) const {
  TQuarvPersistent::SaveToXmlNode(node);
  // Adds the devices to the videolist child if the base call has left one; otherwise no devices
  // are written.
  if (TXmlNode* videos = node->FindChild(QStringLiteral("videolist")))
    m_videolist->DeviceList().SaveToXmlNode(videos);
}

// A profile change is read attribute by attribute: an unchanged device list
// leaves no empty element behind.
void TFadexUser::SaveDiffToXmlNode(const TQuarvBase* base, TXmlNode* node) const {
  const int childrenBefore = node->Nodes().Count();
  TQuarvPersistent::SaveDiffToXmlNode(base, node);
  const TXmlNode* videos = node->FindChild(QStringLiteral("videolist"));
  // Clear removes every child, so all conditions must hold: the node was empty before the call, it
  // has exactly one child now, and that child is a videolist without attributes, children or text.
  // A node that already had one child keeps everything, even an empty videolist.
  if (childrenBefore == 0 && node->Nodes().Count() == 1 && videos != nullptr &&
      videos->Attributes().Count() == 0 && videos->Nodes().Count() == 0 && videos->RawValue().isEmpty())
    node->Nodes().Clear();
}

const TClassInfo& TFadexUserList::StaticClassInfo() {
  static const TClassInfo info = TClassInfoBuilder<TFadexUserList>(QStringLiteral("TFadexUserList"),
                                                                   &TQuarvObjectList::StaticClassInfo())
                                     .Build();
  return info;
}

std::unique_ptr<TQuarvBase> TFadexUserList::CreateItem(const QString& nodeName) const {
  if (nodeName != QLatin1String("user")) return nullptr;
  return New<TFadexUser>();
}

void TFadexUserList::LoadFromXmlNode(const TXmlNode* node) {
  TQuarvObjectList::LoadFromXmlNode(node);
  // TFadexUser leaves early on an unusable id, so such items are still in the list with id 0.
  // Walking from the end keeps the indexes of the items not yet visited valid after a Delete.
  for (int i = GetCount() - 1; i >= 0; --i)
    if (GetItem(i)->id == 0) Delete(i);
}

const TClassInfo& TFadexSimpleUser::StaticClassInfo() {
  static const TClassInfo info = TClassInfoBuilder<TFadexSimpleUser>(QStringLiteral("TFadexSimpleUser"),
                                                                     &TQuarvPersistent::StaticClassInfo())
                                     .Field(QStringLiteral("id"), &TFadexSimpleUser::id)
                                     .Field(QStringLiteral("nickname"), &TFadexSimpleUser::nickname)
                                     .Field(QStringLiteral("commentname"), &TFadexSimpleUser::commentname)
                                     .Build();
  return info;
}

const TClassInfo& TFadexSimpleUserList::StaticClassInfo() {
  static const TClassInfo info =
      TClassInfoBuilder<TFadexSimpleUserList>(QStringLiteral("TFadexSimpleUserList"),
                                              &TQuarvObjectList::StaticClassInfo())
          .Build();
  return info;
}

// Takes any element name, whereas TFadexUserList accepts only "user".
std::unique_ptr<TQuarvBase> TFadexSimpleUserList::CreateItem(const QString&) const {
  return New<TFadexSimpleUser>();
}

}  // namespace quarv
