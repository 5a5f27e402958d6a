/*
 * Models one contact: it takes its data from a server payload, answers questions about rights,
 * friendship and status, and draws itself as a row of a contact list. The display name is built on
 * demand from nickname, memo name and account name and kept with its folded text and pinyin
 * readings, which the contact filter then searches on each keystroke. Drawing runs from background
 * to avatar to name to buttons, and the avatar step moves the text start for the later ones. Who
 * "me" is, the friend groups, the dictionary and the login state come from the shared model
 * context.
 */
#include "quarv/User.h"

#include <QDir>
#include <QFileInfo>
#include <QPainter>

#include "ModelLogging.h"
#include "RowPaint.h"
#include "quarv/AllDataList.h"
#include "quarv/Conf.h"
#include "quarv/FadexUser.h"
#include "quarv/FriendGroup.h"
#include "quarv/HZPYDict.h"
#include "quarv/IconsForm.h"
#include "quarv/ModelContext.h"
#include "quarv/ModelStore.h"
#include "quarv/QuarvErrors.h"
#include "quarv/QuarvPaths.h"
#include "quarv/StockBrushes.h"
#include "quarv/UserDrawOptions.h"
#include "util/SafeName.h"

namespace quarv {

namespace {

// The shipped folder of the system avatars.
constexpr const char* kAvatarsFolder = "Avatars";
// A mobile number: this many decimal digits.
constexpr int kMobileLength = 11;

// Number of users made so far. The constructor raises it before taking it, so the first user gets
// serial 1 and SerialCounter gives the last serial handed out.
int g_userSerial = 0;

// The path of a custom avatar file when it is an existing file inside the
// data folder; empty otherwise.
QString CustomAvatarPath(const QString& name) {
  if (name.isEmpty()) return {};
  const QString dataPath = ModelCtx().DataPath();
  if (dataPath.isEmpty()) return {};
  // Both paths are compared in canonical form, so symbolic links and ".." are resolved before the
  // prefix test. A folder that does not exist has an empty canonical path.
  const QString root = QFileInfo(dataPath).canonicalFilePath();
  if (root.isEmpty()) return {};
  // An absolute name passes through filePath unchanged, which lets the full path written by
  // AssignToFadexUser be read back; the prefix test below still applies to it.
  const QFileInfo file(QDir(root).filePath(name));
  if (!file.isFile()) return {};
  const QString canonical = file.canonicalFilePath();
  // The slash keeps a sibling folder out: with root /data/u1, the file /data/u10/a.png begins with
  // the root's text but not with "/data/u1/".
  if (!canonical.startsWith(root + QLatin1Char('/'))) return {};
  return canonical;
}

// The shipped path of a system avatar; empty when the name is refused.
QString SystemAvatarPath(const QString& name) {
  const auto safe = palvo::util::SafeLocalFileName(name.toStdString());
  if (!safe) return {};
  return paths::ShippedPath(QLatin1String(kAvatarsFolder) + QLatin1Char('/') + QString::fromStdString(*safe));
}

}  // namespace

namespace {

// An empty keyword matches everything. The plain search comes first, so the dictionary is asked
// only when it fails, and without a dictionary the plain result stands.
bool MatchKeywordWith(THZPYDict* pinyin, const QString& text, const QString& keyword) {
  if (keyword.isEmpty()) return true;
  if (text.contains(keyword, Qt::CaseInsensitive)) return true;
  return pinyin != nullptr && pinyin->MatchesPinyin(text, keyword);
}

// Whether two texts are the same; at once when they share their data, as
// a kept copy of an unchanged text does.
bool SameText(const QString& a, const QString& b) {
  return (a.constData() == b.constData() && a.size() == b.size()) || a == b;
}

}  // namespace

bool MatchKeywordText(const QString& text, const QString& keyword) {
  return keyword.isEmpty() || MatchKeywordWith(ModelCtx().Pinyin(), text, keyword);
}

// Same rule as the text overload, but the keyword carries its lowered form, so a caller with many
// texts does not lower it again for each.
bool MatchKeywordText(const QString& text, const TContactKeyword& keyword) {
  if (keyword.IsEmpty()) return true;
  if (text.contains(keyword.Text(), Qt::CaseInsensitive)) return true;
  THZPYDict* pinyin = ModelCtx().Pinyin();
  return pinyin != nullptr && pinyin->MatchesPinyinLowered(text, keyword.Lowered());
}

// Built once, on the first call, on top of the base class's table. The strings are the field names
// by which the listed members are published, so they need not equal the member names.
const TClassInfo& TUser::StaticClassInfo() {
  static const TClassInfo info =
      TClassInfoBuilder<TUser>(QStringLiteral("TUser"), &TBaseAvatarObject::StaticClassInfo())
          .Field(QStringLiteral("AudioDeviceIn"), &TUser::m_audioDeviceIn)
          .Field(QStringLiteral("AudioDeviceOut"), &TUser::m_audioDeviceOut)
          .Field(QStringLiteral("BaseInfo"), &TUser::m_baseInfo)
          .Field(QStringLiteral("ConfUserInfo"), &TUser::m_confUserInfo)
          .Field(QStringLiteral("DBID"), &TUser::DBID)
          .Field(QStringLiteral("IMUserInfo"), &TUser::m_imUserInfo)
          .Field(QStringLiteral("InOtherServer"), &TUser::InOtherServer)
          .Field(QStringLiteral("MemoName"), &TUser::MemoName)
          .Field(QStringLiteral("PermissionInfo"), &TUser::m_permissionInfo)
          .Field(QStringLiteral("TelUserDeleted"), &TUser::TelUserDeleted)
          .Field(QStringLiteral("UserID"), &TUser::m_userID)
          .Field(QStringLiteral("VideoDeviceIn"), &TUser::m_videoDeviceIn)
          .Build();
  return info;
}

TUser::TUser()
    : m_baseInfo(New<TUserBaseInfo>()),
      m_audioDeviceIn(New<TFadexAudioInOut>()),
      m_audioDeviceOut(New<TFadexAudioInOut>()),
      m_confUserInfo(New<TConfUserInfo>()),
      m_imUserInfo(New<TIMUserInfo>()),
      m_permissionInfo(New<TUserPermissionInfo>()),
      m_videoDeviceIn(New<TFadexVideoIn>()),
      m_sortNumList(New<TUserSortNumList>()),
      m_serial(++g_userSerial) {}

TUser::~TUser() = default;

int TUser::SerialCounter() { return g_userSerial; }

// A server payload is converted field by field; any other source is left to the base class.
void TUser::Assign(const TRttiObject* source) {
  if (const auto* payload = dynamic_cast<const TFadexUser*>(source)) {
    AssignFromFadexUser(*payload);
    return;
  }
  TBaseAvatarObject::Assign(source);
}

std::unique_ptr<TQuarvBase> TUser::Clone() const { NotImplemented("Clone"); }

// Overwrites the user with the payload. Free texts such as nickname, job and sign are trimmed,
// while account name, memo name and the SMS and SIP fields are taken as they come. The online
// status is not part of the payload.
void TUser::AssignFromFadexUser(const TFadexUser& p) {
  TUserBaseInfo& b = BaseInfo();
  m_userID = p.id;
  b.AccountName = p.account;
  b.Nickname = p.nickname.trimmed();
  b.AccountType = static_cast<uint8_t>(p.accounttype);
  b.SMSNO = p.smsno;
  b.SMSID = p.smsid;
  b.Fax = p.fax.trimmed();
  b.Job = p.job.trimmed();
  b.Homepage = p.homepage.trimmed();
  b.Address = p.address.trimmed();
  b.Sign = p.sign.trimmed();
  b.Email = p.email.trimmed();
  b.Mobile = p.mobile.trimmed();
  b.Telephone = p.telephone.trimmed();
  b.Sex = p.sex;
  b.Birthday = p.BirthdayDate();
  // Outside values beyond the enumerations give the first value.
  b.AuthType =
      p.authtype >= 0 && p.authtype <= ateDisallowAll ? static_cast<TAuthTypeEnum>(p.authtype) : ateAllowAll;
  b.Privacy = p.privacy >= 0 && p.privacy <= ppeDisallowAll ? static_cast<TPrivacyProtectEnum>(p.privacy)
                                                            : ppeAllowAll;
  b.SipNum = p.sipnum;
  b.UserFileCabID = p.userboxid;
  b.CompanyFileCabID = p.orgboxid;
  TUserPermissionInfo& r = PermissionInfo();
  // Any nonzero number grants the right; AssignToFadexUser writes it back as 1.
  r.CanConf = p.bconf != 0;
  r.CanEmailDetect = p.bemail != 0;
  r.CanFileCab = p.bfilebox != 0;
  r.CanLiveBroadcast = p.blive != 0;
  r.CanSip = p.bsip != 0;
  r.CanSMS = p.bsms != 0;
  r.CanVod = p.bvod != 0;
  r.CanVideoMixer = p.bmix != 0;
  MemoName = p.commentname;
  m_ueType = p.uetype;
  // Accounts of type 3 are set online here, as the payload brings no status for them; SortGroup
  // and the contact filter also treat this type apart.
  if (b.AccountType == 3) IMUserInfo().SetStatus(usOnline);
  // The avatar changes only when a path is found. A refused or missing file, or a flag other than
  // 0 and 1, leaves the earlier avatar in place.
  if (p.bsystemavatar == 0) {
    const QString path = CustomAvatarPath(p.avatarname);
    if (!path.isEmpty()) {
      SetAvatarType(ateCustom);
      SetAvatarFile(path);
    }
  } else if (p.bsystemavatar == 1) {
    const QString path = SystemAvatarPath(p.avatarname);
    if (!path.isEmpty()) {
      SetAvatarType(ateSystem);
      SetAvatarFile(path);
    }
  }
}

// The reverse of AssignFromFadexUser, though not an exact mirror: texts trimmed and enumeration
// values replaced on the way in are written in their changed form.
void TUser::AssignToFadexUser(TFadexUser& p) const {
  const TUserBaseInfo& b = BaseInfo();
  p.id = m_userID;
  p.account = b.AccountName;
  p.nickname = b.Nickname;
  p.accounttype = b.AccountType;
  p.smsno = b.SMSNO;
  p.smsid = b.SMSID;
  p.fax = b.Fax;
  p.job = b.Job;
  p.homepage = b.Homepage;
  p.address = b.Address;
  p.sign = b.Sign;
  p.email = b.Email;
  p.mobile = b.Mobile;
  p.telephone = b.Telephone;
  p.sex = b.Sex;
  p.SetBirthdayDate(b.Birthday);
  p.authtype = b.AuthType;
  p.privacy = b.Privacy;
  p.sipnum = b.SipNum;
  p.userboxid = b.UserFileCabID;
  p.orgboxid = b.CompanyFileCabID;
  const TUserPermissionInfo& r = PermissionInfo();
  p.bconf = r.CanConf ? 1 : 0;
  p.bemail = r.CanEmailDetect ? 1 : 0;
  p.bfilebox = r.CanFileCab ? 1 : 0;
  p.blive = r.CanLiveBroadcast ? 1 : 0;
  p.bsip = r.CanSip ? 1 : 0;
  p.bsms = r.CanSMS ? 1 : 0;
  p.bvod = r.CanVod ? 1 : 0;
  p.bmix = r.CanVideoMixer ? 1 : 0;
  p.commentname = MemoName;
  p.uetype = m_ueType;
  if (AvatarType() == ateSystem) {
    p.bsystemavatar = 1;
    // Only the file name goes out, since SystemAvatarPath puts the Avatars folder in front again
    // when the payload is read.
    p.avatarname = QFileInfo(AvatarFile()).fileName();
  } else {
    p.bsystemavatar = 0;
    p.avatarname = AvatarFile();
  }
}

void TUser::AssignToFadexSimpleUser(TFadexSimpleUser& p) const {
  p.id = m_userID;
  p.nickname = BaseInfo().Nickname;
  p.commentname = MemoName;
}

QString TUser::GetDisplayName() const { return DisplayNameIn(ModelCtx()).Text(); }

// Gives the kept name, rebuilt first if something it is made of has changed. The reference points
// into this user, so a later rebuild changes what the caller sees; DisplayNameStamp lets a caller
// notice that.
const TUser::TDisplayName& TUser::DisplayNameIn(const ModelContext& ctx) const {
  const TUserBaseInfo& b = BaseInfo();
  TDisplayName& d = m_displayName;
  // The cheap tests stand first and IsFriend last, because it searches my friend groups and is
  // reached only for users with a memo name that the settings allow.
  const bool memoShown =
      !MemoName.isEmpty() && ctx.UserNameShowType() == unsMemoName && ctx.Me() != this && IsFriend();
  // Without the memo name shown, a nickname alone makes the name.
  const bool byNickname = !memoShown && !b.Nickname.isEmpty();
  // The kept name holds while its sources are the same. When the nickname alone makes the name,
  // changes of account name or memo name are ignored. Should the nickname become empty later, its
  // own comparison fails and the name is rebuilt.
  if (d.Made && d.MemoShown == memoShown && d.AccountType == b.AccountType &&
      SameText(d.Nickname, b.Nickname) &&
      (byNickname || (SameText(d.AccountName, b.AccountName) && SameText(d.MemoName, MemoName)))) {
    return d;
  }
  // Every keystroke over a list just loaded comes here for each user: no
  // text is copied that the name is not made of (each copy is an atomic
  // write to a line of memory the filter has not read yet).
  d.Nickname = b.Nickname;
  d.AccountName = byNickname ? QString() : b.AccountName;
  d.MemoName = byNickname ? QString() : MemoName;
  d.AccountType = b.AccountType;
  d.MemoShown = memoShown;
  // In this case the nickname kept above serves as the name and Name stays empty, which saves a
  // second copy. Accounts of type 2 are excluded as their name gets brackets.
  d.NameIsNickname = byNickname && b.AccountType != 2;
  if (d.NameIsNickname) {
    d.Name = QString();
  } else {
    // With memo name "Bob" and nickname "Robert" the name is "Bob(Robert)"; if both are "Bob" it
    // is just "Bob". The account name steps in when this gives nothing, and type 2 turns a result
    // "Bob" into "<Bob>".
    QString result = b.Nickname;
    if (memoShown)
      result = MemoName == b.Nickname ? MemoName : QStringLiteral("%1(%2)").arg(MemoName, b.Nickname);
    if (result.isEmpty()) result = b.AccountName;
    if (b.AccountType == 2) result = QStringLiteral("<%1>").arg(result);
    d.Name = std::move(result);
  }
  // When folding would not change the name, no folded copy is kept and the flag says that the name
  // itself is to be searched.
  d.MatchIsName = TContactKeyword::FoldsToItself(d.Text());
  d.Match = d.MatchIsName ? QString() : TContactKeyword::Fold(d.Text());
  d.FoldedBits = TContactKeyword::CharBits(d.Folded());
  // Marks the readings as stale, so that ReadPinyin reads the new name. This relies on no
  // dictionary having serial 0.
  d.PinyinSerial = 0;
  d.Made = true;
  // Raised on each rebuild, so an unchanged stamp means an unchanged name.
  ++d.Stamp;
  return d;
}

// The name must be this user's own from DisplayNameIn, because the readings are written to the
// kept name and not to the argument. A failed reading is remembered as well and is not tried again
// until the name or the dictionary changes.
bool TUser::ReadPinyin(const TDisplayName& name, THZPYDict& pinyin) const {
  TDisplayName& d = m_displayName;
  // The readings are pointers to dictionary entries. Comparing serials keeps those of an earlier
  // dictionary from being used with the present one.
  if (name.PinyinSerial != pinyin.Serial()) {
    d.PinyinReadable = pinyin.ReadText(name.Text(), d.Readings);
    d.PinyinLetters = 0;
    // The union of the letters of all readings, used by the filter to turn down keywords without
    // walking the readings.
    for (const THZPYChar* entry : d.Readings) d.PinyinLetters |= entry->Letters;
    d.PinyinSerial = pinyin.Serial();
  }
  return d.PinyinReadable;
}

quint32 TUser::DisplayNameStamp(const ModelContext& ctx) const { return DisplayNameIn(ctx).Stamp; }

// Does the costly part of the filter ahead of time: after this a keystroke finds name, folded text
// and readings ready, as long as the name and dictionary stay the same.
void TUser::PrepareContactFilter(const ModelContext& ctx) const {
  const TDisplayName& name = DisplayNameIn(ctx);
  if (THZPYDict* pinyin = ctx.Pinyin()) ReadPinyin(name, *pinyin);
}

// Hides the middle of account names that look like mobile numbers: "12345678901" becomes
// "123****8901". Names of another length, or that do not parse as a number, are returned whole.
QString TUser::GetMaskedAccountName() const {
  const QString& account = BaseInfo().AccountName;
  if (account.size() != kMobileLength) return account;
  bool ok = false;
  account.toLongLong(&ok);
  if (!ok) return account;
  return account.left(3) + QStringLiteral("****") + account.right(4);
}

// Window shake needs client type 1; other features count as supported for everyone.
bool TUser::SupportsChatFeature(TChatFeature feature) const {
  return feature != TChatFeature::WindowShake || m_ueType == 1;
}

// Compares the object, not the user ID: a second object with my ID is not me.
bool TUser::IsMe() const { return ModelCtx().Me() == this; }

bool TUser::IsFriend() const {
  return !IsMe() && ModelCtx().Store().MyFriendGroups().FindGroupOfUser(m_userID) != nullptr;
}

bool TUser::IsProfileVisible() const {
  switch (BaseInfo().Privacy) {
    case ppeAllowAll:
      return true;
    case ppeOnlyFriends:
      return IsMe() || IsFriend();
    case ppeDisallowAll:
      return IsMe();
  }
  // Reached for a value outside the enumeration, which hides the profile.
  return false;
}

bool TUser::IsConfChair() const {
  const TConf* conf = ModelCtx().CurrentConf();
  return conf != nullptr && conf->ChairUserID == m_userID;
}

namespace {

// The default ID alone is not enough: it must name a device that is still in the list.
bool HoldsCurrentDevice(const TFadexAudioInOut& io) {
  return io.DeviceList().GetCount() > 0 && io.DeviceList().IndexOfID(io.defaultid) >= 0;
}

}  // namespace

bool TUser::HasAudioInDevice() const { return HoldsCurrentDevice(AudioDeviceIn()); }
bool TUser::HasAudioOutDevice() const { return HoldsCurrentDevice(AudioDeviceOut()); }

// The devices stay in the list; only the mixer devices under each are dropped.
void TUser::ClearVideoDeviceLists() {
  for (int i = 0; i < VideoDeviceIn().DeviceList().GetCount(); ++i)
    VideoDeviceIn().DeviceList().GetItem(i)->MixerDevices().Clear();
}

void TUser::QueryBaseInfo() {
  QuarvAssert(m_userID != 0, QStringLiteral("TUser.QueryBaseInfo: UserID = 0"));
  if (BaseInfoRequested) return;
  // Set before the request goes out, so repeated calls, for instance from painting the same row,
  // do not ask again while the flag stands.
  BaseInfoRequested = true;
  if (ModelRequests* requests = ModelReqs()) requests->GetUserBaseInfo(m_userID);
}

// SortNum holds the number for one public group at a time, so this must run for the group in
// question before users are sorted by it. A group without an entry gives 0.
void TUser::LoadSortNum(int64_t pubGroupId) {
  const TUserSortNum* entry = SortNumList().FindByPubGroupID(pubGroupId);
  SortNum = entry ? entry->SortNum : 0;
}

// Changes only the entry of the given group. SortNum keeps its value until LoadSortNum is called.
void TUser::SetSortNum(double value, int64_t pubGroupId) {
  TUserSortNum* entry = SortNumList().FindByPubGroupID(pubGroupId);
  if (!entry) {
    entry = SortNumList().Add(New<TUserSortNum>());
    entry->PubGroupID = pubGroupId;
  }
  entry->SortNum = value;
}

// Gives 0 for me and for online users, 1 for the rest and 2 for accounts of type 3, whatever their
// status.
int TUser::SortGroup() const {
  if (BaseInfo().AccountType == 3) return 2;
  return IsMe() || IsOnlineStatus(IMUserInfo().GetStatus()) ? 0 : 1;
}

bool TUser::MatchContactFilter(TContactFilterSet filterSet, const QString& keyword) const {
  // The whole contact list is filtered on every keystroke: one look-up of the context.
  const ModelContext& ctx = ModelCtx();
  if (!PassesContactShowSet(filterSet, ctx)) return false;
  return keyword.isEmpty() || MatchesContactKeyword(TContactKeyword(keyword), ctx);
}

// For callers that filter many users: the keyword is prepared once and the context passed in. The
// text overload prepares both for a single user.
bool TUser::MatchContactFilter(TContactFilterSet filterSet, const TContactKeyword& keyword,
                               const ModelContext& ctx) const {
  return PassesContactShowSet(filterSet, ctx) && MatchesContactKeyword(keyword, ctx);
}

bool TUser::PassesContactShowSet(TContactFilterSet filterSet, const ModelContext& ctx) const {
  // Each part read only when the set asks about it: a list that shows
  // every contact reads nothing here.
  if (!(filterSet & cfeShowMe) && ctx.Me() == this) return false;
  if (!(filterSet & cfeShowOfflineContact)) {
    // Unless the login state is 1 everyone counts as offline, whatever status is stored. A list
    // that hides offline contacts is then empty, without me as well.
    const TUserStatusEnum status = ctx.LoginState() == 1 ? IMUserInfo().StoredStatus() : usOffline;
    if (!IsOnlineStatus(status)) return false;
  }
  if (!(filterSet & cfeShowPhoneFriend) && BaseInfo().AccountType == 3) return false;
  return true;
}

// Looks first in the folded name, then in its pinyin readings, each behind a quick test of bit
// sets.
bool TUser::MatchesContactKeyword(const TContactKeyword& keyword, const ModelContext& ctx) const {
  if (keyword.IsEmpty()) return true;
  const TDisplayName& name = DisplayNameIn(ctx);
  // A bit set in the keyword but not in the name proves the name cannot contain it. With keyword
  // bits 0110 and name bits 0100, 0110 & ~0100 leaves 0010 and the search is skipped. A zero
  // result proves nothing, so the text is still searched.
  if ((keyword.FoldedBits() & ~name.FoldedBits) == 0 && name.Folded().contains(keyword.Folded())) return true;
  // Read once per name and dictionary; each keystroke then walks the
  // readings kept with the name.
  THZPYDict* pinyin = ctx.Pinyin();
  return pinyin != nullptr && ReadPinyin(name, *pinyin) &&
         (keyword.LoweredLetters() & ~name.PinyinLetters) == 0 &&
         THZPYDict::ReadingsMatch(name.Readings, keyword.Lowered());
}

// Paints the row and returns where its parts were drawn, for hit testing. Avatar, name and buttons
// must be drawn in this order, because DrawAvatar moves TextLeft past the picture and the other
// two start from there.
TRowHits TUser::Draw(QPainter& g, const TUserGroupDrawStruct& ds) {
  QuarvAssert(ds.DrawOptions != nullptr, QStringLiteral("TUser.Draw: DrawOptions <> nil"));
  // A copy, so that the moved TextLeft does not reach the caller's structure.
  TUserGroupDrawStruct row = ds;
  const bool big = rowpaint::IsBigMode(*row.DrawOptions, row.Selected);
  TRowHits hits;
  g.save();
  g.setClipRect(row.Rect, Qt::IntersectClip);
  if (row.FullMode) rowpaint::FillBackground(g, row.Rect, *row.DrawOptions, row.Selected, row.Hot);
  hits.Avatar = DrawAvatar(g, row, big);
  DrawName(g, row, big);
  DrawDestObjectButtons(g, row, hits);
  g.restore();
  return hits;
}

// Offline and hidden users look the same, in grey; my own picture keeps its colours in any status.
const TQuarvBitmap& TUser::GetAvatarBitmap(bool big) {
  const TUserStatusEnum status = IMStatus();
  const bool coloured = IsMe() || (status != usOffline && status != usHidden);
  if (big) return coloured ? GetNormalAvatar() : GetNormalGrayAvatar();
  return coloured ? GetSmallAvatar() : GetSmallGrayAvatar();
}

QRect TUser::DrawAvatar(QPainter& g, TUserGroupDrawStruct& ds, bool big) {
  const int size = big ? kNormalSize : kSmallSize;
  const bool blink = rowpaint::BlinkPhaseOn(*ds.DrawOptions, FlashOn, this);
  const QRect avatar = rowpaint::DrawAvatarPicture(g, GetAvatarBitmap(big).GetGPImage(),
                                                   ds.TextLeft + rowpaint::kGap, ds.Rect, size, blink);
  DrawStatusBadge(g, ds, avatar, big);
  // QRect::right() is the last column inside the rectangle: a picture at 4 with width 32 ends at
  // 35, so the text may start at 36.
  ds.TextLeft = avatar.right() + 1;
  return avatar;
}

void TUser::DrawStatusBadge(QPainter& g, const TUserGroupDrawStruct& ds, const QRect& avatar,
                            bool big) const {
  // Pixels of a status picture that make its badge, from its top-left corner.
  constexpr int kBadgeInset = 3;
  constexpr int kBadgeSize = 11;
  if (!ds.Overlay || ds.Overlay->IsEmpty()) return;
  const TUserStatusEnum status = IMStatus();
  if (!IsMe() && (status == usOffline || status == usHidden)) return;
  const bool mobile = m_ueType == 2 || m_ueType == 3;
  // Client types 2 and 3 use the top square of the status picture, as wide as the picture itself;
  // others use the 11 pixel badge inside it.
  const QRect source = mobile ? QRect(0, 0, ds.Overlay->GetWidth(), ds.Overlay->GetWidth())
                              : QRect(kBadgeInset, kBadgeInset, kBadgeSize, kBadgeSize);
  // Small rows shrink the badge to three quarters in whole numbers: 11 * 3 / 4 gives 8.
  const int size = big ? source.width() : source.width() * 3 / 4;
  rowpaint::DrawBadge(g, ds.Overlay->GetGPImage(), source, avatar, size);
}

void TUser::DrawName(QPainter& g, const TUserGroupDrawStruct& ds, bool big) const {
  TBaseDrawOptions& options = *ds.DrawOptions;
  QString name = GetDisplayName();
  const auto* userOptions = dynamic_cast<const TUserDrawOptions*>(&options);
  if (userOptions && userOptions->ShowPhoneNumber() && !BaseInfo().Mobile.isEmpty())
    name = QStringLiteral("%1 (%2)").arg(name, BaseInfo().Mobile);
  QFont font = options.Font().GetGPFont();
  // Copied before the bold setting, so status and sign stay in normal weight in my own row.
  QFont plain = font;
  if (IsMe()) font.setBold(true);
  const QColor color = rowpaint::TextColor(options, ds.Selected);
  const QColor grey = StockBrushes().GrayBrush().color();
  const int right = ds.Rect.right() + 1;
  const int left = ds.TextLeft + rowpaint::kGap;
  const bool showSecondary = !options.ShowFreshText();
  const QString& sign = BaseInfo().Sign;
  if (big) {
    // With a sign the big row is split in thirds, the sign between name and buttons; without one
    // it is split in halves. DrawDestObjectButtons makes the same choice, so both must change
    // together.
    const QRect band = sign.isEmpty() ? rowpaint::UpperHalf(ds.Rect) : rowpaint::UpperThird(ds.Rect);
    const int nameWidth = rowpaint::DrawTextLine(g, name, font, color,
                                                 QRect(left, band.top(), right - left, band.height()), right);
    if (!showSecondary) return;
    const QString& status = IMUserInfo().StatusDesc;
    if (!status.isEmpty()) {
      // No gap is added, because the status text brings its own leading space.
      const int statusLeft = left + nameWidth;
      rowpaint::DrawTextLine(g, QStringLiteral(" [ %1 ]").arg(status), plain, grey,
                             QRect(statusLeft, band.top(), right - statusLeft, band.height()), right);
    }
    rowpaint::DrawTextLine(g, sign, plain, grey, QRect(left, ds.Rect.top(), right - left, ds.Rect.height()),
                           right);
  } else {
    const int nameWidth = rowpaint::DrawTextLine(
        g, name, font, color, QRect(left, ds.Rect.top(), right - left, ds.Rect.height()), right);
    if (!showSecondary) return;
    const int signLeft = left + nameWidth + rowpaint::kGap;
    rowpaint::DrawTextLine(g, sign, plain, grey,
                           QRect(signLeft, ds.Rect.top(), right - signLeft, ds.Rect.height()), right);
  }
}

// Buttons appear only in a big row of someone else, and only if both buttons and their pictures
// are given.
void TUser::DrawDestObjectButtons(QPainter& g, const TUserGroupDrawStruct& ds, TRowHits& hits) const {
  if (!rowpaint::IsBigMode(*ds.DrawOptions, ds.Selected) || ds.DestObjectButtons == 0 || !ds.ButtonBitmaps ||
      ds.ButtonBitmaps->GetCount() == 0 || IsMe()) {
    return;
  }
  const QRect band = BaseInfo().Sign.isEmpty() ? rowpaint::LowerHalf(ds.Rect) : rowpaint::LowerThird(ds.Rect);
  rowpaint::DrawActionButtons(g, ds.DestObjectButtons, *ds.ButtonBitmaps, ds.TextLeft + rowpaint::kGap, band,
                              ds.CursorPos, hits);
}

// SMS and phone depend on my own rights, not on those of this user. Without a logged-in user both
// are missing, while the chat buttons can still appear.
TDestObjectButtons TUser::GetDestObjectButtons() const {
  const ModelContext& ctx = ModelCtx();
  const TUser* me = ctx.Me();
  const bool canSms = me && me->PermissionInfo().CanSMS;
  const bool canSip = me && me->PermissionInfo().CanSip;
  const TUserBaseInfo& b = BaseInfo();
  TDestObjectButtons buttons = 0;
  if (b.AccountType == 1) buttons |= ButtonBit(ubeTextChat);
  if (!b.Mobile.isEmpty()) {
    if (canSms) buttons |= ButtonBit(ubeSMS);
    // The phone bit may be set here and again for the landline; it remains one button.
    if (ctx.HasAudioModule() && canSip) buttons |= ButtonBit(ubePhone);
  }
  if (!b.Telephone.isEmpty() && ctx.HasAudioModule() && canSip) buttons |= ButtonBit(ubePhone);
  // An account of type 1 without any number, with both modules present, thus gets text, audio and
  // video chat.
  if (b.AccountType == 1 && ctx.HasAudioModule()) {
    buttons |= ButtonBit(ubeAudioChat);
    if (ctx.HasVideoModule()) buttons |= ButtonBit(ubeVideoChat);
  }
  return buttons;
}

void TUser::GetDefaultAvatar(TQuarvBitmap& bitmap) const {
  bitmap.CopyFrom(BaseInfo().AccountType == 3 ? IconsForm().GetPhoneFriendAvatar()
                                              : IconsForm().GetDefaultAvatar());
}

}  // namespace quarv
