/*
 * Keeps a crowd's data, exchanges it with payloads, and finds and paints crowds in lists. The
 * message type and the picture setting are not part of the payload: they are kept in the group
 * settings under the crowd's ID. They are therefore loaded again when the ID is set, and their
 * setters write changes back at once.
 */
#include "quarv/Crowd.h"

#include "ModelListHelpers.h"
#include "RowPaint.h"
#include "quarv/AllDataList.h"
#include "quarv/CrowdDrawOptions.h"
#include "quarv/FadexGroup.h"
#include "quarv/ModelContext.h"
#include "quarv/ModelStore.h"
#include "quarv/PalvoPictures.h"
#include "quarv/TextNodeDrawStruct.h"
#include "quarv/User.h"

namespace quarv {

const TClassInfo& TCrowd::StaticClassInfo() {
  static const TClassInfo info =
      TClassInfoBuilder<TCrowd>(QStringLiteral("TCrowd"), &TBaseAvatarObject::StaticClassInfo())
          .Prop(QStringLiteral("Announcement"), &TCrowd::Announcement, &TCrowd::SetAnnouncement)
          .Field(QStringLiteral("AuthType"), &TCrowd::AuthType)
          .Field(QStringLiteral("CreateUserID"), &TCrowd::CreateUserID)
          .Prop(QStringLiteral("CrowdID"), &TCrowd::GetCrowdID, &TCrowd::SetCrowdID)
          .Field(QStringLiteral("CrowdName"), &TCrowd::CrowdName)
          .Field(QStringLiteral("JoinTimeUTC"), &TCrowd::JoinTimeUTC)
          .Field(QStringLiteral("RefUserList"), &TCrowd::m_refUserList)
          .Field(QStringLiteral("Size"), &TCrowd::Size)
          .Field(QStringLiteral("Summary"), &TCrowd::Summary)
          .Build();
  return info;
}

TCrowd::TCrowd() : m_refUserList(New<TRefUserList>()) {}
TCrowd::~TCrowd() = default;

// Hands over the fields themselves rather than using the setters, which would write to the
// settings again.
void TCrowd::LoadSettings() {
  ModelCtx().GroupSettings().LoadSettings(TGroupKind::Crowd, m_crowdID, m_msgType, m_skipPicMsg);
}

void TCrowd::SetCrowdID(int64_t value) {
  if (value == m_crowdID) return;
  m_crowdID = value;
  // The settings belong to the ID, so those of the previous crowd must not stay.
  LoadSettings();
}

// Stores the value under the current ID, so the ID has to be set first.
void TCrowd::SetMsgType(uint8_t value) {
  if (value == m_msgType) return;
  m_msgType = value;
  ModelCtx().GroupSettings().SetMsgType(TGroupKind::Crowd, m_crowdID, value);
}

void TCrowd::SetSkipPicMsg(bool value) {
  if (value == m_skipPicMsg) return;
  m_skipPicMsg = value;
  ModelCtx().GroupSettings().SetSkipPicMsg(TGroupKind::Crowd, m_crowdID, value);
}

void TCrowd::Assign(const TRttiObject* source) {
  if (const auto* payload = dynamic_cast<const TFadexCrowd*>(source)) {
    AssignFromFadexCrowd(*payload);
    return;
  }
  TBaseAvatarObject::Assign(source);
}

// Sets the ID directly and loads the settings at the end, even if the ID is the same as before.
void TCrowd::AssignFromFadexCrowd(const TFadexCrowd& p) {
  m_announcement = p.announcement.trimmed();
  Summary = p.summary.trimmed();
  CrowdName = p.name.trimmed();
  m_crowdID = p.id;
  Size = p.size;
  // A value outside the enumeration, such as -1, is read as ateAllowAll.
  AuthType =
      p.authtype >= 0 && p.authtype <= ateDisallowAll ? static_cast<TAuthTypeEnum>(p.authtype) : ateAllowAll;
  JoinTimeUTC = p.jointime;
  CreateUserID = p.creatoruserid;
  // Makes sure the creator has an entry in the user store; 0 stands for no creator.
  if (CreateUserID != 0) ModelCtx().Store().AllUsers().GetOrCreateUser(CreateUserID);
  LoadSettings();
}

void TCrowd::AssignToFadexCrowd(TFadexCrowd& p) const {
  p.announcement = m_announcement;
  p.summary = Summary;
  p.id = m_crowdID;
  p.name = CrowdName;
  p.size = Size;
  p.authtype = AuthType;
  p.jointime = JoinTimeUTC;
  p.creatoruserid = CreateUserID;
}

bool TCrowd::MatchKeyword(const QString& keyword) const { return MatchKeywordText(CrowdName, keyword); }

// Looks for this object itself, not for its ID.
bool TCrowd::IsMyCrowd() const { return ModelCtx().Store().MyCrowds().IndexOf(this) >= 0; }

void TCrowd::GetDefaultAvatar(TQuarvBitmap& bitmap) const {
  bitmap.CopyFrom(Pictures().IMMainForm().CrowdAvatar().GetBitmap());
}

// ---- lists ----

const TClassInfo& TCrowdList::StaticClassInfo() {
  static const TClassInfo info =
      TClassInfoBuilder<TCrowdList>(QStringLiteral("TCrowdList"), &TQuarvObjectList::StaticClassInfo())
          .Build();
  return info;
}

std::unique_ptr<TQuarvBase> TCrowdList::CreateItem(const QString&) const { return New<TCrowd>(); }

int TCrowdList::IndexOfID(int64_t id) const {
  for (int i = 0; i < GetCount(); ++i)
    if (GetItem(i)->GetCrowdID() == id) return i;
  return -1;
}

// Returns null if no crowd has the ID; the list keeps ownership of a crowd it owns.
TCrowd* TCrowdList::FindByID(int64_t id) const {
  const int i = IndexOfID(id);
  return i < 0 ? nullptr : GetItem(i);
}

int TCrowdList::GetFilteredCount(const QString& keyword) const {
  return modellists::CountMatching(*this, keyword);
}

TCrowd* TCrowdList::GetFilteredItem(int n, const QString& keyword) const {
  return modellists::NthMatching(*this, n, keyword);
}

const TClassInfo& TRefCrowdList::StaticClassInfo() {
  static const TClassInfo info =
      TClassInfoBuilder<TRefCrowdList>(QStringLiteral("TRefCrowdList"), &TCrowdList::StaticClassInfo())
          .Build();
  return info;
}

// Crowds in this list are owned elsewhere and must outlive their entries here.
TRefCrowdList::TRefCrowdList() { SetOwnsObjects(false); }

void TRefCrowdList::Assign(const TRttiObject* source) {
  if (!modellists::AssignReferences(*this, source)) TCrowdList::Assign(source);
}

TRowHits TCrowd::Draw(QPainter& g, const TTextNodeDrawStruct& ds) {
  QuarvAssert(ds.DrawOptions != nullptr, QStringLiteral("TCrowd.Draw: DrawOptions <> nil"));
  const auto* options = dynamic_cast<const TCrowdDrawOptions*>(ds.DrawOptions);
  // Both values go into a single arg call, so a "%2" inside the crowd's name is shown as it is and
  // not replaced by the ID. Options of another type give the plain name.
  const QString name =
      options && options->ShowCrowdID ? QStringLiteral("%1(%2)").arg(CrowdName, GetCrowdIDText()) : CrowdName;
  // Crowds of the user show their announcement, others their summary.
  return rowpaint::DrawGroupChatRow(g, *this, ds, name, IsMyCrowd() ? m_announcement : Summary,
                                    m_msgType == 1, FlashOn);
}

}  // namespace quarv
