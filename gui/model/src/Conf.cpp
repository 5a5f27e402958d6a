/*
 * Keeps a conference record, its packed screen layout and the lists that hold such records, and
 * paints a record as a list row. Payload data comes in through Assign or UpdateFromXml, both of
 * which end in AssignFromFadexConf, and goes out through AssignToFadexConf. Chair and creator are
 * stored as user IDs and looked up in the shared user store, so taking over a payload first makes
 * sure that these users exist there.
 */
#include "quarv/Conf.h"

#include <algorithm>
#include <cmath>

#include "ModelListHelpers.h"
#include "ModelLogging.h"
#include "RowPaint.h"
#include "quarv/AllDataList.h"
#include "quarv/ConfDrawOptions.h"
#include "quarv/FadexGroup.h"
#include "quarv/ModelContext.h"
#include "quarv/ModelStore.h"
#include "quarv/PalvoConsts.h"
#include "quarv/PalvoPictures.h"
#include "quarv/PalvoUtils.h"
#include "quarv/QuarvSysfn.h"
#include "quarv/QuarvSystem.h"
#include "quarv/TextNodeDrawStruct.h"
#include "quarv/User.h"
#include "quarv/Vod.h"

namespace quarv {

namespace {

// Start times closer than this (one millisecond, in days) count as equal.
constexpr double kStartTimeTolerance = 1.0 / (24.0 * 60 * 60 * 1000);
// Characters of one group of a conference number.
constexpr int kConfIDGroup = 4;

// An ordinal of a document, checked against its enumeration.
template <class E>
E OrdinalOrFirst(int value, const char* what) {
  // E{} serves only to select the right enumeration info. The test against Count() assumes
  // ordinals that run from 0 without gaps. With three values, 2 passes, while 3 and -1 are logged
  // and become the first value, so one unknown ordinal doesn't stop the rest of a document from
  // loading.
  if (value >= 0 && value < QuarvEnumInfo(E{}).Count()) return static_cast<E>(value);
  qCWarning(lcModel) << "unknown" << what << value << "taken as" << QuarvEnumInfo(E{}).Name(0);
  return static_cast<E>(0);
}

// Folds only A to Z, as the subjects of the conference list sort.
QString FoldAsciiUpper(const QString& text) {
  QString folded = text;
  // Works on a copy, so the caller's text stays as it is. Letters outside A to Z keep their case:
  // "abcé" becomes "ABCé".
  for (QChar& c : folded)
    if (c >= QLatin1Char('a') && c <= QLatin1Char('z')) c = QChar(c.unicode() - 'a' + 'A');
  return folded;
}

}  // namespace

// ---- TConfLayout ----

const TClassInfo& TConfLayout::StaticClassInfo() {
  static const TClassInfo info =
      TClassInfoBuilder<TConfLayout>(QStringLiteral("TConfLayout"), &TQuarvPersistent::StaticClassInfo())
          .Field(QStringLiteral("DataOpLayout"), &TConfLayout::DataOpLayout)
          .Field(QStringLiteral("DoubleScreenMode"), &TConfLayout::DoubleScreenMode)
          .Field(QStringLiteral("DoubleScreenPosition"), &TConfLayout::DoubleScreenPosition)
          .Field(QStringLiteral("MainLayout"), &TConfLayout::MainLayout)
          .Field(QStringLiteral("ShowChat"), &TConfLayout::ShowChat)
          .Field(QStringLiteral("ShowUserList"), &TConfLayout::ShowUserList)
          .Field(QStringLiteral("ShowVideoList"), &TConfLayout::ShowVideoList)
          .Build();
  return info;
}

void TConfLayout::Reset() {
  MainLayout = cmleStandard;
  DataOpLayout = cdleWBoard;
  ShowUserList = true;
  ShowChat = true;
  ShowVideoList = true;
  DoubleScreenMode = false;
}

// Packs the layout into one number: bits 0 to 3 hold the four flags, bits 16 to 23 the data page
// layout and bits 24 to 31 the main layout. The three lists shown without double screen give 2 + 4
// + 8 = 14, and a data page ordinal of 1 makes that 0x1000E. DoubleScreenPosition isn't part of
// the value. SetLayoutValue must use the same bit positions.
int32_t TConfLayout::GetLayoutValue() const {
  uint32_t value = 0;
  if (DoubleScreenMode) value |= 1u;
  if (ShowUserList) value |= 2u;
  if (ShowChat) value |= 4u;
  if (ShowVideoList) value |= 8u;
  // The shifts are done unsigned, so a value reaching the top bit can't overflow a signed integer;
  // only the finished number is cast.
  value |= static_cast<uint32_t>(DataOpLayout) << 16;
  value |= static_cast<uint32_t>(MainLayout) << 24;
  return static_cast<int32_t>(value);
}

void TConfLayout::SetLayoutValue(int32_t value) {
  // Bits 4 to 15 have no meaning here and are dropped: 0x1E sets the same flags as 0x0E, and
  // GetLayoutValue then returns them without the extra bit.
  if (value == GetLayoutValue()) return;
  const auto bits = static_cast<uint32_t>(value);
  DoubleScreenMode = (bits & 1u) != 0;
  ShowUserList = (bits & 2u) != 0;
  ShowChat = (bits & 4u) != 0;
  ShowVideoList = (bits & 8u) != 0;
  // The masks limit each ordinal to 0 to 255, and an ordinal outside the enumeration falls back to
  // its first value.
  DataOpLayout =
      OrdinalOrFirst<TConfDataOpLayoutEnum>(static_cast<int>((bits >> 16) & 0xFFu), "data page layout");
  MainLayout = OrdinalOrFirst<TConfMainLayoutEnum>(static_cast<int>((bits >> 24) & 0xFFu), "main layout");
}

// ---- TConf ----

const TClassInfo& TConf::StaticClassInfo() {
  // Built once, on the first call, with the base class's info as parent. The vod list isn't
  // registered among the fields.
  static const TClassInfo info =
      TClassInfoBuilder<TConf>(QStringLiteral("TConf"), &TBaseAvatarObject::StaticClassInfo())
          .Field(QStringLiteral("CanInvite"), &TConf::CanInvite)
          .Field(QStringLiteral("CanOperate"), &TConf::CanOperate)
          .Field(QStringLiteral("ChairUserID"), &TConf::ChairUserID)
          .Field(QStringLiteral("ConfID"), &TConf::ConfID)
          .Field(QStringLiteral("CreateUserID"), &TConf::CreateUserID)
          .Field(QStringLiteral("Layout"), &TConf::m_layout)
          .Field(QStringLiteral("StartTime"), &TConf::StartTime)
          .Field(QStringLiteral("Subject"), &TConf::Subject)
          .Field(QStringLiteral("SyncMode"), &TConf::SyncMode)
          .Field(QStringLiteral("VoiceActivation"), &TConf::VoiceActivation)
          .Build();
  return info;
}

// The layout must exist from the start, because AssignFromFadexConf writes through Layout()
// without checking for null.
TConf::TConf() : m_layout(New<TConfLayout>()), m_vodList(New<TVodList>()) {}
TConf::~TConf() = default;

// The cast also yields null for a null source, so null and any type other than the payload are
// left to the base class.
void TConf::Assign(const TRttiObject* source) {
  if (const auto* payload = dynamic_cast<const TFadexConf*>(source)) {
    AssignFromFadexConf(*payload);
    return;
  }
  TBaseAvatarObject::Assign(source);
}

void TConf::AssignFromFadexConf(const TFadexConf& p) {
  ConfID = p.id;
  Layout().SetLayoutValue(p.layout);
  Subject = p.subject;
  // Only the low byte counts: 0x0101 is read as 1.
  SyncMode = OrdinalOrFirst<TSyncModeEnum>(p.syncdesktop & 0xFF, "syncdesktop");
  CanOperate = p.canoper != 0;
  CanInvite = p.inviteuser != 0;
  VoiceActivation = p.voiceactivation != 0;
  // The payload carries UTC Unix time while StartTime is local; AssignToFadexConf converts back.
  StartTime = TQuarvSysfn::UtcUnixToLocal(p.starttime);
  TAllUserList& users = ModelCtx().Store().AllUsers();
  ChairUserID = p.chairuserid;
  // An ID of 0 stands for no user. Any other ID gets an entry in the store, so that GetChairUser
  // and GetCreateUser can find it later.
  if (ChairUserID != 0) users.GetOrCreateUser(ChairUserID);
  CreateUserID = p.createuserid;
  if (CreateUserID != 0) users.GetOrCreateUser(CreateUserID);
}

void TConf::AssignToFadexConf(TFadexConf& p) const {
  p.id = ConfID;
  p.layout = Layout().GetLayoutValue();
  const TUser* chair = GetChairUser();
  // The ID is taken from the user found in the store, not from ChairUserID itself, so an ID
  // without an entry there goes out as 0. The creator is handled the same way.
  p.chairuserid = chair ? chair->GetUserID() : 0;
  const TUser* creator = GetCreateUser();
  p.createuserid = creator ? creator->GetUserID() : 0;
  p.subject = Subject;
  p.syncdesktop = SyncMode;
  p.canoper = CanOperate ? 1 : 0;
  p.inviteuser = CanInvite ? 1 : 0;
  p.voiceactivation = VoiceActivation ? 1 : 0;
  p.starttime = TQuarvSysfn::LocalToUtcUnix(StartTime);
}

// The payload is first filled with the current values, so whatever the XML leaves untouched keeps
// its value when the payload is taken over. If parsing throws, the function returns false before
// this object has been changed.
bool TConf::UpdateFromXml(const QString& xml) {
  auto payload = New<TFadexConf>();
  AssignToFadexConf(*payload);
  try {
    payload->LoadFromXmlText(xml);
  } catch (const EXmlException& e) {
    qCWarning(lcModel) << "conference document skipped:" << e.Message();
    return false;
  }
  AssignFromFadexConf(*payload);
  return true;
}

bool TConf::MatchKeyword(const QString& keyword) const { return MatchKeywordText(Subject, keyword); }

TUser* TConf::GetChairUser() const { return ModelCtx().Store().AllUsers().FindUser(ChairUserID); }
TUser* TConf::GetCreateUser() const { return ModelCtx().Store().AllUsers().FindUser(CreateUserID); }

// Splits the digits into groups of four from the left. A single leftover digit joins the last
// group instead of standing alone: 1234567890 gives "1234 5678 90", but 123456789 gives "1234
// 56789". With fewer than four digits there is no full group, so 12 stays "12" without a leading
// space.
QString TConf::FormatConfID(int64_t id) {
  const QString digits = QString::number(id);
  QStringList groups;
  qsizetype at = 0;
  for (; at + kConfIDGroup <= digits.size(); at += kConfIDGroup) groups << digits.mid(at, kConfIDGroup);
  const QString rest = digits.mid(at);
  QString text = groups.join(QLatin1Char(' '));
  if (rest.size() == 1)
    text += rest;
  else if (!rest.isEmpty())
    text += (text.isEmpty() ? QString() : QStringLiteral(" ")) + rest;
  return text;
}

void TConf::GetDefaultAvatar(TQuarvBitmap& bitmap) const {
  const TUser* me = ModelCtx().Me();
  TIMMainFormPictures& pictures = Pictures().IMMainForm();
  // As long as there is no current user, the conference gets the picture for other people's
  // conferences.
  const bool mine = me != nullptr && me->GetUserID() == CreateUserID;
  bitmap.CopyFrom((mine ? pictures.ConfAvatarMine() : pictures.ConfAvatarThere()).GetBitmap());
}

// ---- TConfList ----

const TClassInfo& TConfList::StaticClassInfo() {
  static const TClassInfo info =
      TClassInfoBuilder<TConfList>(QStringLiteral("TConfList"), &TQuarvObjectList::StaticClassInfo()).Build();
  return info;
}

std::unique_ptr<TQuarvBase> TConfList::CreateItem(const QString&) const { return New<TConf>(); }

// Searches from the front, so the first of several equal IDs wins; -1 means none was found.
int TConfList::IndexOfID(int64_t confId) const {
  for (int i = 0; i < GetCount(); ++i)
    if (GetItem(i)->ConfID == confId) return i;
  return -1;
}

// Asks each conference's own vod list in turn and returns the position of the conference, not that
// of the vod.
int TConfList::IndexOfVodID(const QString& vodId) const {
  for (int i = 0; i < GetCount(); ++i)
    if (GetItem(i)->VodList().IndexOfVodID(vodId) >= 0) return i;
  return -1;
}

TConf* TConfList::FindByVodID(const QString& vodId) const {
  const int i = IndexOfVodID(vodId);
  return i < 0 ? nullptr : GetItem(i);
}

// Use the same keyword here and in GetFilteredItem, or the count and the position n refer to
// different selections.
int TConfList::GetFilteredCount(const QString& keyword) const {
  return modellists::CountMatching(*this, keyword);
}

TConf* TConfList::GetFilteredItem(int n, const QString& keyword) const {
  return modellists::NthMatching(*this, n, keyword);
}

// Puts the latest start first. Times are fractions of days, so a start of 45000.5 comes six hours
// after 45000.25 and is listed before it. Starts within the tolerance are ordered by subject,
// ignoring the case of A to Z. The casts need a list that holds nothing but TConf items.
void TConfList::SortByStartTime() {
  Sort([](const TQuarvBase* x, const TQuarvBase* y) {
    const auto* a = static_cast<const TConf*>(x);
    const auto* b = static_cast<const TConf*>(y);
    if (std::fabs(a->StartTime - b->StartTime) >= kStartTimeTolerance)
      return a->StartTime > b->StartTime ? -1 : 1;
    return FoldAsciiUpper(a->Subject).compare(FoldAsciiUpper(b->Subject));
  });
}

const TClassInfo& TRefConfList::StaticClassInfo() {
  static const TClassInfo info =
      TClassInfoBuilder<TRefConfList>(QStringLiteral("TRefConfList"), &TConfList::StaticClassInfo()).Build();
  return info;
}

// The items belong to someone else, so this list must not destroy them when they are removed.
TRefConfList::TRefConfList() { SetOwnsObjects(false); }

// The normal assignment of the base list runs only when the helper reports that it didn't take the
// source.
void TRefConfList::Assign(const TRttiObject* source) {
  if (!modellists::AssignReferences(*this, source)) TConfList::Assign(source);
}

// Paints the row and returns the areas that react to the mouse. A big row has the subject in its
// upper third, creator and time in the middle and the buttons at the bottom; a small row has
// subject and time on one line and reports just the avatar. The clip is set between save and
// restore, so an early return added in between would leave it on the painter.
TRowHits TConf::Draw(QPainter& g, const TTextNodeDrawStruct& ds) {
  QuarvAssert(ds.DrawOptions != nullptr, QStringLiteral("TConf.Draw: DrawOptions <> nil"));
  TBaseDrawOptions& options = *ds.DrawOptions;
  const bool big = rowpaint::IsBigMode(options, ds.Selected);
  g.save();
  g.setClipRect(ds.Rect, Qt::IntersectClip);
  rowpaint::FillBackground(g, ds.Rect, options, ds.Selected, ds.Hot);
  const int size = big ? kNormalSize : kSmallSize;
  const QRect avatar =
      rowpaint::DrawAvatarPicture(g, (big ? GetNormalAvatar() : GetSmallAvatar()).GetGPImage(),
                                  ds.TextLeft + rowpaint::kGap, ds.Rect, size, false);
  TRowHits hits;
  hits.Avatar = avatar;
  const int left = avatar.right() + 1 + rowpaint::kGap;
  // QRect::right() is the last pixel inside, so one is added to get the edge after it: a row from
  // 0 with width 200 gives 200.
  const int right = ds.Rect.right() + 1;
  const QFont font = options.Font().GetGPFont();
  const QColor color = rowpaint::TextColor(options, ds.Selected);
  // Declared out here because the reference gray may point to it until the end of the drawing.
  TQuarvFont fallbackGray;
  auto* confOptions = dynamic_cast<TConfDrawOptions*>(&options);
  if (!confOptions) options.AssignGrayFont(fallbackGray);
  const TQuarvFont& gray = confOptions ? confOptions->GrayFont() : fallbackGray;
  const QString time = TPalvofn::FormatChatTime(StartTime);
  // Measured with the same gray font that draws it. With a right edge of 200, a gap of 8 and a
  // width of 60 the box starts at 132, which is where the text to its left has to stop. The box's
  // top and height stay 0, as each mode sets its own.
  const int timeWidth = rowpaint::TextWidth(g, time, gray.GetGPFont());
  // The start time ends 8 pixels before the row's right edge.
  const QRect timeBox(right - rowpaint::kGap - timeWidth, 0, timeWidth, 0);
  if (big) {
    const QRect subject = rowpaint::UpperThird(ds.Rect);
    // The subject may use the full width here, because the time stands one line lower.
    rowpaint::DrawTextLine(g, Subject, font, color,
                           QRect(left, subject.top(), right - left, subject.height()), right);
    const QRect middle = rowpaint::MiddleThird(ds.Rect);
    rowpaint::DrawTextLine(g, time, gray.GetGPFont(), gray.GetBrush().color(),
                           QRect(timeBox.left(), middle.top(), timeWidth, middle.height()), right,
                           Qt::AlignRight);
    const TUser* creator = GetCreateUser();
    // Without a creator in the store the line is left out, while the time is still drawn.
    if (creator) {
      const QString line = WideFormat(ConfStr().CreatePersonFmt, creator->GetDisplayName());
      rowpaint::DrawTextLine(g, line, gray.GetGPFont(), gray.GetBrush().color(),
                             QRect(left, middle.top(), timeBox.left() - left, middle.height()),
                             timeBox.left());
    }
    // The button areas are added to hits only here, so both the button set and its pictures are
    // needed for a click to find one.
    if (ds.Buttons != 0 && ds.ButtonPictures) {
      rowpaint::DrawActionButtons(g, ds.Buttons, *ds.ButtonPictures, left, rowpaint::LowerThird(ds.Rect),
                                  ds.CursorPos, hits);
    }
  } else {
    rowpaint::DrawTextLine(g, Subject, font, color,
                           QRect(left, ds.Rect.top(), timeBox.left() - left, ds.Rect.height()),
                           timeBox.left());
    rowpaint::DrawTextLine(g, time, gray.GetGPFont(), gray.GetBrush().color(),
                           QRect(timeBox.left(), ds.Rect.top(), timeWidth, ds.Rect.height()), right,
                           Qt::AlignRight);
  }
  g.restore();
  return hits;
}

}  // namespace quarv
