/*
 * Keeps a discussion's data, exchanges it with payloads, and finds and paints discussions in
 * lists. A discussion without a subject is named after its members, and search and drawing both
 * use that name. As with crowds, the message type and picture setting live in the group settings
 * under the ID, are loaded when the ID is set and are written back by their setters.
 */
#include "quarv/Discussion.h"

#include "ModelListHelpers.h"
#include "RowPaint.h"
#include "quarv/AllDataList.h"
#include "quarv/FadexGroup.h"
#include "quarv/ModelContext.h"
#include "quarv/ModelStore.h"
#include "quarv/PalvoPictures.h"
#include "quarv/TextNodeDrawStruct.h"
#include "quarv/User.h"

namespace quarv {

const TClassInfo& TDiscussion::StaticClassInfo() {
  static const TClassInfo info =
      TClassInfoBuilder<TDiscussion>(QStringLiteral("TDiscussion"), &TBaseAvatarObject::StaticClassInfo())
          .Field(QStringLiteral("CreateUserID"), &TDiscussion::CreateUserID)
          .Prop(QStringLiteral("DiscussionID"), &TDiscussion::GetDiscussionID, &TDiscussion::SetDiscussionID)
          .Field(QStringLiteral("JoinTimeUTC"), &TDiscussion::JoinTimeUTC)
          .Field(QStringLiteral("RefUserList"), &TDiscussion::m_refUserList)
          .Field(QStringLiteral("Subject"), &TDiscussion::Subject)
          .Build();
  return info;
}

TDiscussion::TDiscussion() : m_refUserList(New<TRefUserList>()) {}
TDiscussion::~TDiscussion() = default;

void TDiscussion::LoadSettings() {
  ModelCtx().GroupSettings().LoadSettings(TGroupKind::Discussion, m_discussionID, m_msgType, m_skipPicMsg);
}

// An equal ID returns early and so keeps the settings already loaded.
void TDiscussion::SetDiscussionID(int64_t value) {
  if (value == m_discussionID) return;
  m_discussionID = value;
  LoadSettings();
}

// Changes the field first and then stores it under the current ID; an equal value causes no write.
void TDiscussion::SetMsgType(uint8_t value) {
  if (value == m_msgType) return;
  m_msgType = value;
  ModelCtx().GroupSettings().SetMsgType(TGroupKind::Discussion, m_discussionID, value);
}

void TDiscussion::SetSkipPicMsg(bool value) {
  if (value == m_skipPicMsg) return;
  m_skipPicMsg = value;
  ModelCtx().GroupSettings().SetSkipPicMsg(TGroupKind::Discussion, m_discussionID, value);
}

void TDiscussion::Assign(const TRttiObject* source) {
  if (const auto* payload = dynamic_cast<const TFadexDiscussion*>(source)) {
    AssignFromFadexDiscussion(*payload);
    return;
  }
  TBaseAvatarObject::Assign(source);
}

void TDiscussion::AssignFromFadexDiscussion(const TFadexDiscussion& p) {
  m_discussionID = p.id;
  // A name made up of blanks becomes empty here, which makes GetDisplayName build one from the
  // members.
  Subject = p.name.trimmed();
  JoinTimeUTC = p.jointime;
  CreateUserID = p.creatoruserid;
  if (CreateUserID != 0) ModelCtx().Store().AllUsers().GetOrCreateUser(CreateUserID);
  // Must come after the ID is set, as the settings are looked up by it.
  LoadSettings();
}

void TDiscussion::AssignToFadexDiscussion(TFadexDiscussion& p) const {
  p.id = m_discussionID;
  p.name = Subject;
  p.jointime = JoinTimeUTC;
  p.creatoruserid = CreateUserID;
}

// Builds the name from the creator first and then the others by name: creator Zoe with Bob and Ann
// gives "Zoe Ann Bob". With a limit of 10, "Zoe Ann" has 7 characters and goes on, while "Zoe Ann
// Bob" has 11 and becomes "Zoe Ann Bo...". The dots come on top of the limit.
QString TDiscussion::GetDisplayName() const {
  if (!Subject.isEmpty()) return Subject;
  // A separate reference list, so taking out the creator and sorting change neither the
  // discussion's own list nor the users.
  TRefUserList others;
  others.Assign(m_refUserList.get());
  QString text;
  // A creator who has left the list is skipped, and the name starts with the first of the others.
  if (const int creator = others.IndexOfID(CreateUserID); creator >= 0) {
    text = others.GetItem(creator)->GetDisplayName();
    // Removed so that the loop below doesn't add the creator a second time.
    others.Delete(creator);
  }
  others.SortByName();
  for (int i = 0; i < others.GetCount(); ++i) {
    if (!text.isEmpty()) text += QLatin1Char(' ');
    text += others.GetItem(i)->GetDisplayName();
    if (text.size() > kMaxNameLength) return text.left(kMaxNameLength) + QStringLiteral("...");
  }
  return text;
}

// Compares with the displayed name, so a discussion without a subject is found by its members'
// names, but only by the part that isn't cut off.
bool TDiscussion::MatchKeyword(const QString& keyword) const {
  return MatchKeywordText(GetDisplayName(), keyword);
}

void TDiscussion::GetDefaultAvatar(TQuarvBitmap& bitmap) const {
  bitmap.CopyFrom(Pictures().IMMainForm().DiscussionAvatar().GetBitmap());
}

// ---- lists ----

const TClassInfo& TDiscussionList::StaticClassInfo() {
  static const TClassInfo info = TClassInfoBuilder<TDiscussionList>(QStringLiteral("TDiscussionList"),
                                                                    &TQuarvObjectList::StaticClassInfo())
                                     .Build();
  return info;
}

std::unique_ptr<TQuarvBase> TDiscussionList::CreateItem(const QString&) const { return New<TDiscussion>(); }

int TDiscussionList::IndexOfID(int64_t id) const {
  for (int i = 0; i < GetCount(); ++i)
    if (GetItem(i)->GetDiscussionID() == id) return i;
  return -1;
}

// Returns null when IndexOfID finds nothing.
TDiscussion* TDiscussionList::FindByID(int64_t id) const {
  const int i = IndexOfID(id);
  return i < 0 ? nullptr : GetItem(i);
}

int TDiscussionList::GetFilteredCount(const QString& keyword) const {
  return modellists::CountMatching(*this, keyword);
}

TDiscussion* TDiscussionList::GetFilteredItem(int n, const QString& keyword) const {
  return modellists::NthMatching(*this, n, keyword);
}

const TClassInfo& TRefDiscussionList::StaticClassInfo() {
  static const TClassInfo info = TClassInfoBuilder<TRefDiscussionList>(QStringLiteral("TRefDiscussionList"),
                                                                       &TDiscussionList::StaticClassInfo())
                                     .Build();
  return info;
}

// Discussions in this list are owned elsewhere, so dropping an entry must not destroy one.
TRefDiscussionList::TRefDiscussionList() { SetOwnsObjects(false); }

void TRefDiscussionList::Assign(const TRttiObject* source) {
  if (!modellists::AssignReferences(*this, source)) TDiscussionList::Assign(source);
}

TRowHits TDiscussion::Draw(QPainter& g, const TTextNodeDrawStruct& ds) {
  QuarvAssert(ds.DrawOptions != nullptr, QStringLiteral("TDiscussion.Draw: DrawOptions <> nil"));
  // The empty text takes the place where a crowd passes its announcement or summary.
  return rowpaint::DrawGroupChatRow(g, *this, ds, GetDisplayName(), QString(), m_msgType == 1, FlashOn);
}

}  // namespace quarv
