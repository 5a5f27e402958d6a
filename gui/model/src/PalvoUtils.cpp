/*
 * Gathers helpers shared by the windows: folders and file names, texts for times and durations,
 * avatar and QR code painting, image list files, layout fixes, web pages and saved passwords. The
 * current user, server time and group lists come from ModelCtx(). The user's sub-folders are built
 * on GetUserFolder, so its empty result for a missing user travels through them and has to be
 * tested. The changing state kept here between calls is the update lock, which BeginUpdate and
 * EndUpdate raise and lower in pairs.
 */
#include "quarv/PalvoUtils.h"

#include <qrencode.h>

#include <QApplication>
#include <QComboBox>
#include <QDate>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFontDatabase>
#include <QHash>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QRegularExpression>
#include <QSaveFile>
#include <QScreen>
#include <QToolButton>
#include <QUrl>
#include <QUrlQuery>
#include <QWidget>
#include <cmath>
#include <memory>

#include "quarv/AddressNotOpenedFrm.h"
#include "quarv/Conf.h"
#include "quarv/DockLayout.h"
#include "quarv/FadexDevice.h"
#include "quarv/FadexGroup.h"
#include "quarv/FadexUser.h"
#include "quarv/Graphic.h"
#include "quarv/IconSet.h"
#include "quarv/ImageList.h"
#include "quarv/IniImage.h"
#include "quarv/ModelContext.h"
#include "quarv/ModelStore.h"
#include "quarv/PalvoConsts.h"
#include "quarv/PalvoIdle.h"
#include "quarv/PalvoLog.h"
#include "quarv/PubGroup.h"
#include "quarv/QuarvBitmap.h"
#include "quarv/QuarvErrors.h"
#include "quarv/QuarvFileDialog.h"
#include "quarv/QuarvFilefn.h"
#include "quarv/QuarvPaths.h"
#include "quarv/QuarvPicfn.h"
#include "quarv/QuarvStrfn.h"
#include "quarv/QuarvSysfn.h"
#include "quarv/QuarvSystem.h"
#include "quarv/QuarvTranslator.h"
#include "quarv/QuarvWinfn.h"
#include "quarv/SkinHooks.h"
#include "quarv/State4Picture.h"
#include "quarv/UIType.h"
#include "quarv/User.h"
#include "quarv/WindowMessage.h"
#include "util/SafeName.h"
#include "util/SecretBox.h"

namespace quarv {

namespace {

// Guarantees the trailing slash, so callers can append a file name directly.
QString ShippedFolder(const QString& name) {
  QString folder = paths::ShippedPath(name);
  if (!folder.endsWith(QLatin1Char('/'))) folder += QLatin1Char('/');
  return folder;
}

QString TwoDigits(int value) { return QStringLiteral("%1").arg(value, 2, 10, QLatin1Char('0')); }

// The window-update lock: the counter and the window it stopped.
struct TUpdateLock {
  int count = 0;
  // A QPointer turns null when the window is destroyed during the lock, and EndUpdate then leaves
  // it alone.
  QPointer<QWidget> window;
};

TUpdateLock& UpdateLock() {
  static TUpdateLock lock;
  return lock;
}

}  // namespace

// ---- folders and files ----

QString TPalvofn::GetUserFolder() {
  // Returns an empty string without a user; otherwise the path ends in a slash.
  const TUser* me = ModelCtx().Me();
  if (!me) return QString();
  // The IM module's rule for names of folders taken from the server.
  static const QRegularExpression kPlainName(QStringLiteral("^[A-Za-z0-9_-]{1,64}$"));
  QString folder = GetAppDataPath();
  // A DBID that breaks the rule is left out rather than repaired. For user 7, the DBID "ab-1"
  // gives ab-1/Users/7/ below the data folder, while "a/b" gives just Users/7/.
  if (kPlainName.match(me->DBID).hasMatch()) folder += me->DBID + QLatin1Char('/');
  folder += QStringLiteral("Users/%1/").arg(me->GetUserID());
  // In login mode 1 the path is still returned, but the folder is not created, so callers cannot
  // take its existence for granted.
  if (ModelCtx().LoginMode() != 1) QDir().mkpath(folder);
  return folder;
}

QString TPalvofn::GetUserConfigFile() {
  const QString folder = GetUserFolder();
  // Passing the empty result on keeps the name from becoming a bare Config.ini in the working
  // folder. The two folder methods below do the same.
  return folder.isEmpty() ? QString() : folder + QStringLiteral("Config.ini");
}

QString TPalvofn::GetUserAvatarsFolder() {
  const QString folder = GetUserFolder();
  return folder.isEmpty() ? QString() : folder + QStringLiteral("Avatars/");
}

QString TPalvofn::GetUserCacheFolder() {
  const QString folder = GetUserFolder();
  return folder.isEmpty() ? QString() : folder + QStringLiteral("Cache/");
}

QString TPalvofn::GetAudioFileName(const QString& id, const QString& extension) {
  const std::optional<std::string> name =
      palvo::util::ReceivedBinaryFileName(id.toStdString(), extension.toStdString());
  const QString folder = GetUserFolder();
  // Empty when the id and extension do not form an acceptable name or nobody is logged in. The
  // Audios folder itself is not created here.
  if (!name || folder.isEmpty()) return QString();
  return folder + QStringLiteral("Audios/") + QString::fromStdString(*name);
}

void TPalvofn::ClearUserCache() {
  QString folder = GetUserCacheFolder();
  if (folder.isEmpty()) return;
  // With the trailing slash the system would look through a link at its target, and the link test
  // below would miss it.
  folder.chop(1);
  const QFileInfo info(folder);
  // Must come before isDir, which follows links and would be true for a link to a folder.
  if (info.isSymLink()) {
    // The link goes, never what it points to.
    QFile::remove(folder);
  } else if (info.isDir()) {
    // Links inside are removed as entries, never followed.
    QDir(folder).removeRecursively();
  }
}

QString TPalvofn::GetLoginAccountsFile() { return GetAppDataPath() + QStringLiteral("LoginAccounts.ini"); }
QString TPalvofn::GetFacesFolder() { return ShippedFolder(QStringLiteral("Face")); }
QString TPalvofn::GetImagesFolder() { return ShippedFolder(QStringLiteral("Images")); }
QString TPalvofn::GetAvatarsFolder() { return ShippedFolder(QStringLiteral("Avatars")); }
QString TPalvofn::GetLocalizedImageFile(const QString& name) { return quarv::GetLocalizedImageFile(name); }

QString TPalvofn::GetUniqueFileName(const QString& folder, const QString& fileName) {
  return GetUniqueFileName(folder, fileName, QSet<QString>());
}

QString TPalvofn::GetUniqueFileName(const QString& folder, const QString& fileName,
                                    const QSet<QString>& taken) {
  QString dir = folder;
  if (!dir.isEmpty() && !dir.endsWith(QLatin1Char('/'))) dir += QLatin1Char('/');
  QDir().mkpath(dir);
  // A name counts as used if it is on disk or in taken. Nothing is created here, so a caller
  // choosing several names in a row has to add each result to taken to avoid getting it twice.
  auto used = [&taken](const QString& path) { return taken.contains(path) || QFileInfo::exists(path); };
  // Drops any folder part of the given name, so the result lies directly in the chosen folder.
  const QString name = QFileInfo(fileName).fileName();
  if (!used(dir + name)) return dir + name;
  // The number goes before the last extension: a.tar.gz becomes a.tar(1).gz, then a.tar(2).gz. A
  // dot in first place does not start an extension, so .profile becomes .profile(1).
  const int dot = name.lastIndexOf(QLatin1Char('.'));
  const QString base = dot > 0 ? name.left(dot) : name;
  const QString extension = dot > 0 ? name.mid(dot) : QString();
  for (int i = 1;; ++i) {
    const QString candidate = dir + base + QStringLiteral("(%1)").arg(i) + extension;
    if (!used(candidate)) return candidate;
  }
}

QPixmap TPalvofn::LocalizedPictureOrIcon(const QString& fileName, const QString& iconName, int size) {
  const QString file = GetLocalizedImageFile(fileName);
  if (QFileInfo::exists(file)) {
    // A file that exists but cannot be read as a picture gives a null pixmap and falls through to
    // the icon.
    const QPixmap picture(file);
    if (!picture.isNull()) return picture.scaled(size, size, Qt::KeepAspectRatio, Qt::SmoothTransformation);
  }
  return TIconSet::Icon(iconName).pixmap(size, size);
}

// Tests by creating a file, as permission bits alone do not tell whether a write will succeed. The
// folder is created if missing and stays afterwards.
bool TPalvofn::IsFolderWritable(const QString& folder) {
  if (folder.isEmpty()) return false;
  QDir().mkpath(folder);
  if (!QFileInfo(folder).isDir()) return false;
  const QString probe = QDir(folder).filePath(QStringLiteral("%1").arg(TQuarvStrfn::NewGuidNoBraces()));
  bool written = false;
  {
    QFile f(probe);
    // NewOnly makes the open fail rather than touch a file that already has this name. The scope
    // closes the probe before it is looked for and removed.
    written = f.open(QIODevice::WriteOnly | QIODevice::NewOnly);
  }
  written = written && QFileInfo::exists(probe);
  QFile::remove(probe);
  return written;
}

bool TPalvofn::IsGraphicOfExt(const TGraphic* graphic, const QString& extension) {
  if (!graphic) return false;
  // The extension is expected with its dot, in any case: ".JPG" and ".jpeg" both fit a JPEG, while
  // "jpg" fits nothing.
  const QString ext = extension.toLower();
  switch (graphic->Kind()) {
    case TGraphicKind::Gif:
      return ext == QLatin1String(".gif");
    case TGraphicKind::Png:
      return ext == QLatin1String(".png");
    case TGraphicKind::Jpeg:
      return ext == QLatin1String(".jpg") || ext == QLatin1String(".jpeg");
    case TGraphicKind::Bitmap:
      return ext == QLatin1String(".bmp");
    case TGraphicKind::Icon:
      return ext == QLatin1String(".ico");
    case TGraphicKind::Metafile:
      return ext == QLatin1String(".wmf") || ext == QLatin1String(".emf");
    case TGraphicKind::None:
      break;
  }
  return false;
}

void TPalvofn::SaveGraphicToFile(const TGraphic* graphic, const QString& fileName) {
  QuarvAssert(graphic != nullptr, QStringLiteral("SaveGraphicToFile: no graphic"));
  const QString extension = QLatin1Char('.') + QFileInfo(fileName).suffix().toLower();
  // Checked before the folder is made, so a refused metafile leaves nothing behind on disk.
  if (extension == QLatin1String(".wmf") || extension == QLatin1String(".emf")) {
    throw EQuarvError(QStringLiteral("Metafiles cannot be written: %1").arg(fileName));
  }
  TQuarvFilefn::ForceFileDir(fileName);
  // A picture already of the wanted kind is saved as it is: a GIF to a .gif name goes this way. A
  // PNG to a .jpg name is first drawn into a bitmap below.
  if (IsGraphicOfExt(graphic, extension)) {
    TQuarvPicfn::SaveGraphicFile(*graphic, fileName);
    return;
  }
  TQuarvBitmap bitmap;
  bitmap.Assign(graphic);
  bitmap.SaveToFile(fileName);
}

void TPalvofn::SetupFileDialog(TQuarvFileDialog& dialog, const QString& fileName) {
  const QString extension = QFileInfo(fileName).suffix();
  if (extension.isEmpty()) {
    dialog.Filter = AppStr().AllFile;
    dialog.DefaultExt.clear();
  } else {
    const QString upper = extension.toUpper();
    dialog.Filter = WideFormat(AppStr().AllFileFmt, upper, upper, upper);
    dialog.DefaultExt = upper;
  }
  dialog.FileName = QFileInfo(fileName).fileName();
}

// ---- dates, durations and texts ----

bool TPalvofn::IsServerToday(TDateTime date) {
  // Compares calendar days, not a span of 24 hours: 23:59 and 00:01 two minutes later are
  // different days.
  return DateTimeToQDateTime(date).date() == DateTimeToQDateTime(ModelCtx().ServerNow()).date();
}

// A TDateTime counts in days, so this is the same time of day one day earlier, not midnight.
TDateTime TPalvofn::GetServerYesterday() { return ModelCtx().ServerNow() - 1; }
TDateTime TPalvofn::GetServerTomorrow() { return ModelCtx().ServerNow() + 1; }

QString TPalvofn::FormatChatTime(TDateTime date) { return FormatChatTimeAt(date, ModelCtx().ServerNow()); }

QString TPalvofn::MakeUserTitle(const QString& text, bool addExtra, const QString& extra) {
  const TUser* me = ModelCtx().Me();
  // With the text "SMS", the nickname Ann and the extra "2" the title starts "SMS Ann(2) ",
  // followed by the reply text. Without a user the nickname is empty and the text for no reply is
  // used, as for an SMSNO of 0.
  QString title = text + QLatin1Char(' ') + (me ? me->BaseInfo().Nickname : QString());
  if (addExtra && !extra.isEmpty()) title += QStringLiteral("(%1)").arg(extra);
  title += QLatin1Char(' ') + (me && me->BaseInfo().SMSNO != 0 ? SMSStr().CanReply : SMSStr().CannotReply);
  return title;
}

QString TPalvofn::FormatChatTimeAt(TDateTime date, TDateTime serverNow) {
  const QDateTime when = DateTimeToQDateTime(date);
  const QDateTime now = DateTimeToQDateTime(serverNow);
  const QDate day = when.date();
  const QString hhnn = TwoDigits(when.time().hour()) + QLatin1Char(':') + TwoDigits(when.time().minute());
  QString text;
  // Seen on 10 March 2024 at noon, 09:05 that day gives 09:05, 2 March gives 3-2, 15 March at
  // 08:30 gives 3-15 08:30, and 31 December 2023 gives 2023-12-31.
  if (day == now.date()) {
    text = hhnn;
  } else if (day == now.date().addDays(-1)) {
    text = AppStr().Yesterday;
  } else if (day == now.date().addDays(1)) {
    text = AppStr().Tomorrow + QLatin1Char(' ') + hhnn;
  } else if (day.year() == now.date().year()) {
    text = QStringLiteral("%1-%2").arg(day.month()).arg(day.day());
    if (when > now) text += QLatin1Char(' ') + hhnn;
  } else {
    text = QStringLiteral("%1-%2-%3").arg(day.year()).arg(day.month()).arg(day.day());
    if (when > now) text += QLatin1Char(' ') + hhnn;
  }
  // Only the Yesterday branch can trip this, when its table text is empty; the other branches put
  // digits into the text.
  QuarvAssert(!text.isEmpty(), QStringLiteral("FormatChatTime: empty text"));
  return text;
}

QString TPalvofn::FormatDuration(int64_t milliseconds) {
  const int64_t hours = milliseconds / 3600000;
  // The seconds left after the whole hours: 3725000 ms gives 1 hour and 125 seconds, shown as 1, 2
  // and 5. Parts of a second are dropped, so 999 ms shows as 0 seconds.
  const int64_t seconds = milliseconds / 1000 - hours * 3600;
  if (hours > 0) {
    return WideFormat(AppStr().DateHHMMSSFmt, static_cast<int>(hours), static_cast<int>(seconds / 60),
                      static_cast<int>(seconds % 60));
  }
  if (seconds / 60 > 0) {
    return WideFormat(AppStr().DateMMSSFmt, static_cast<int>(seconds / 60), static_cast<int>(seconds % 60));
  }
  return WideFormat(AppStr().DateSSFmt, static_cast<int>(seconds % 60));
}

QString TPalvofn::FormatHHMMSS(int64_t seconds) {
  // Hours do not wrap at a day: 3725 gives 01:02:05 and 90000 gives 25:00:00.
  return WideFormat(QStringLiteral("%.2d:%.2d:%.2d"), static_cast<int>(seconds / 3600),
                    static_cast<int>(seconds / 60 % 60), static_cast<int>(seconds % 60));
}

QString TPalvofn::MakeHint(const QString& text, int) { return text; }

QString TPalvofn::GetErrorText(int resultCode) {
  const std::optional<TFadexErrorTypeEnum> kind = ApiResultToErrorType(resultCode);
  // A code without a known error type is shown as its number, so that the user still has something
  // to report.
  if (!kind) return QString::number(resultCode);
  return Translator().ReadEnumName(QuarvEnumInfo(TFadexErrorTypeEnum{}), *kind);
}

// ---- checks ----

bool TPalvofn::IsAudioChatting() { return ModelCtx().Store().AllUsers().IsAnyAudioChatting(); }
bool TPalvofn::IsVideoChatting() { return ModelCtx().Store().AllUsers().IsAnyVideoChatting(); }

bool TPalvofn::CanOpenMediaSettings(QWidget* owner) {
  QString refusal;
  // The first match decides the message: a video chat is named before an audio chat, and both
  // before application sharing. Only a refusal shows a window.
  if (IsVideoChatting()) {
    refusal = AppStr().VideoChattingCannotAudioVideoSet;
  } else if (IsAudioChatting()) {
    refusal = AppStr().AudioChattingCannotAudioVideoSet;
  } else if (ModelCtx().IsAppSharing()) {
    refusal = AppStr().AppSharingCannotAudioVideoSet;
  }
  if (refusal.isEmpty()) return true;
  TQuarvWinfn::ShowInfo(owner, refusal, false, AppStr().AppTitle);
  return false;
}

bool TPalvofn::IsValidEmail(const QString& text) {
  if (text.isEmpty()) return false;
  for (QChar c : text) {
    if (c == QLatin1Char(' ') || c.unicode() > 255) return false;
  }
  static const QRegularExpression kEmail(QStringLiteral(R"(\w+([-+.]\w+)*@\w+([-.]\w+)*\.\w+([-.]\w+)*)"));
  return kEmail.match(text).hasMatch();
}

// ---- language ----

QString TPalvofn::GetDefaultLanguage() {
  TIniImage ini;
  ini.LoadFromFile(paths::ShippedPath(QStringLiteral("UIConfig.ini")));
  const QString value =
      ini.ReadString(QStringLiteral("Settings"), QStringLiteral("DefaultLanguage"), QString())
          .trimmed()
          .toLower();
  // Either of the first two names selects the code in the third column, so CHS and zh_CN both give
  // zh_cn, the value having been lowered above. An unlisted or missing value gives an empty
  // string.
  static const struct {
    const char* a;
    const char* b;
    const char* code;
  } kCodes[] = {{"chs", "zh_cn", "zh_cn"},
                {"cht", "zh_tw", "zh_tw"},
                {"eng", "en_us", "en_us"},
                {"jpn", "ja_jp", "ja_jp"},
                {"kor", "ko_kr", "ko_kr"}};
  for (const auto& c : kCodes) {
    if (value == QLatin1String(c.a) || value == QLatin1String(c.b)) return QString::fromLatin1(c.code);
  }
  return QString();
}

// ---- payloads ----

std::unique_ptr<TQuarvObjectList> TPalvofn::CreateFadexGroupList(TGroupType groupType,
                                                                 const QByteArray& utf8) {
  std::unique_ptr<TQuarvObjectList> list;
  switch (groupType) {
    case gtPubGroup:
      list = New<TFadexPubGroupList>();
      break;
    case gtFriendGroup:
      list = New<TFadexFriendGroupList>();
      break;
    case gtCrowd:
      list = New<TFadexCrowdList>();
      break;
    case gtConf:
      list = New<TFadexConfList>();
      break;
    case gtDiscussion:
      list = New<TFadexDiscussionList>();
      break;
    default:
      PalvoLog().Log(QStringLiteral("TPalvofn"), QStringLiteral("CreateFadexGroupList"), lmtWarning,
                     QStringLiteral("unknown group type %1").arg(groupType));
      return nullptr;
  }
  // Bad XML is logged, but the list is still returned with whatever it holds by then. Null means
  // an unknown group type only, so a non-null result does not prove that the payload was read.
  try {
    list->LoadFromXmlBuffer(utf8.constData(), utf8.size());
  } catch (const EQuarvError& e) {
    PalvoLog().Log(QStringLiteral("TPalvofn"), QStringLiteral("CreateFadexGroupList"), lmtWarning,
                   e.Message());
  }
  return list;
}

// ---- public groups of a user ----

namespace {

// Leaf means without subgroups. The two walks below pass over such groups, even when the user is
// in one.
bool IsLeafGroup(const TPubGroup* group) { return group->RefSubGroupList().GetCount() == 0; }

QString GroupNames(const QList<TPubGroup*>& groups) {
  QStringList names;
  for (const TPubGroup* g : groups) names << g->Name;
  return names.join(QLatin1Char(' '));
}

}  // namespace

QList<TPubGroup*> TPalvofn::CollectTopPubGroupsOf(const TUser* user) {
  QList<TPubGroup*> list;
  const TRefPubGroupList& top = ModelCtx().Store().MyPubGroups();
  for (int i = 0; i < top.GetCount(); ++i) {
    TPubGroup* group = top.GetItem(i);
    // The flag is true here, whereas the recursive walk passes false because it visits the
    // subgroups itself.
    if (!IsLeafGroup(group) && group->ContainsUser(user, true)) list << group;
  }
  return list;
}

QString TPalvofn::GetUserPubGroupsText(const TUser* user) { return GroupNames(CollectTopPubGroupsOf(user)); }

void TPalvofn::CollectPubGroupsOfRecursive(TPubGroup* group, const TUser* user, QList<TPubGroup*>& list) {
  // The group is tested before its subgroups, so parents come before their children in the list
  // and in the text made from it.
  if (group->ContainsUser(user, false)) list << group;
  const TRefPubGroupList& subGroups = group->RefSubGroupList();
  for (int i = 0; i < subGroups.GetCount(); ++i) {
    if (!IsLeafGroup(subGroups.GetItem(i))) CollectPubGroupsOfRecursive(subGroups.GetItem(i), user, list);
  }
}

QList<TPubGroup*> TPalvofn::CollectPubGroupsOf(const TUser* user) {
  QList<TPubGroup*> list;
  const TRefPubGroupList& top = ModelCtx().Store().MyPubGroups();
  for (int i = 0; i < top.GetCount(); ++i) {
    if (!IsLeafGroup(top.GetItem(i))) CollectPubGroupsOfRecursive(top.GetItem(i), user, list);
  }
  // Takes the top groups out again, leaving only nested ones. Going backwards keeps the positions
  // still to be visited valid after each removal.
  for (qsizetype i = list.size() - 1; i >= 0; --i) {
    if (top.IndexOf(list[i]) >= 0) list.removeAt(i);
  }
  return list;
}

QString TPalvofn::GetPubGroupPathText(const TUser* user) { return GroupNames(CollectPubGroupsOf(user)); }

// ---- sounds ----

void TPalvofn::PlaySound(const QString& fileName, bool loop) {
  // A missing file is ignored without a word. Otherwise the sound is only noted here and starts at
  // the next idle pass; a second request of the same kind made before then replaces the first.
  if (!QFileInfo(fileName).isFile()) return;
  if (loop) {
    PalvoIdle().PlaySoundLoop(fileName);
  } else {
    PalvoIdle().PlaySoundOnce(fileName);
  }
}

// ---- painting ----

double TPalvofn::GetDpiFactor() { return 1.0; }

QFont TPalvofn::CreateDefaultFont() { return QFontDatabase::systemFont(QFontDatabase::GeneralFont); }

void TPalvofn::SetFontBold(QFont& font) { font.setBold(true); }

void TPalvofn::DrawAvatar(QPainter& g, const QImage& picture, const QRectF& rect) {
  // Round, on whatever is behind: a square picture (a photo) is cut to the
  // circle, a round one (the system avatars) shows as it is.
  if (picture.isNull()) return;
  QPainterPath circle;
  circle.addEllipse(rect);
  // The saved state keeps the round clip and the hints from leaking into the caller's painting.
  // The picture is stretched to fill the rectangle, so callers that want its proportions kept must
  // fit the rectangle first, as DrawAvatarEx does.
  g.save();
  g.setRenderHint(QPainter::Antialiasing, true);
  g.setRenderHint(QPainter::SmoothPixmapTransform, true);
  g.setClipPath(circle);
  g.drawImage(rect, picture);
  g.restore();
}

void TPalvofn::DrawAvatarEx(const QImage& picture, const QImage& statusPicture, bool cleanCorners, int margin,
                            const QRect& rect, QPainter& g) {
  if (picture.isNull()) return;
  const QRect inner = rect.adjusted(margin, margin, -margin, -margin);
  // Fits the picture inside the margins and centres it. With a 44 by 44 rectangle and margin 2 the
  // inner area is 40 by 40; an 80 by 40 picture becomes 40 by 20 and starts 10 pixels below the
  // inner top.
  QSize fitted = picture.size().scaled(inner.size(), Qt::KeepAspectRatio);
  const QRect target(inner.left() + (inner.width() - fitted.width()) / 2,
                     inner.top() + (inner.height() - fitted.height()) / 2, fitted.width(), fitted.height());
  DrawAvatar(g, picture, target);
  if (!statusPicture.isNull()) {
    // Sits in the bottom right corner of the outer rectangle, not of the inner one, and is not
    // scaled. QRect::right() is the last pixel inside, hence the added 1.
    g.drawImage(QPoint(rect.right() + 1 - statusPicture.width(), rect.bottom() + 1 - statusPicture.height()),
                statusPicture);
  }
  // The corners outside the round avatar are never painted: nothing to clean.
  Q_UNUSED(cleanCorners);
}

void TPalvofn::DrawProgressBar(QPainter& g, const QRectF& rect, const QString& text, const QFont* font,
                               double percent) {
  g.save();
  g.setRenderHint(QPainter::Antialiasing, true);
  QLinearGradient back(rect.topLeft(), rect.bottomLeft());
  back.setColorAt(0, QColor::fromRgba(0xFFFEFEFE));
  back.setColorAt(1, QColor::fromRgba(0xFFE0E0E0));
  g.setBrush(back);
  g.setPen(QColor::fromRgba(0xFFB2B2B2));
  g.drawRoundedRect(rect, 4, 4);
  // Percent runs from 0 to 100 and the bar ends on a whole pixel: 33.3 of a 200 pixel bar gives
  // 67. Zero or less draws no bar, and anything above 100 is cut to the full width below.
  const double width = std::round(percent * rect.width() / 100.0);
  if (width > 0) {
    const QRectF done(rect.left(), rect.top(), std::min(width, rect.width()), rect.height());
    QLinearGradient fill(done.topLeft(), done.bottomLeft());
    fill.setColorAt(0, QColor::fromRgba(0xFF63C6FF));
    fill.setColorAt(1, QColor::fromRgba(0xFF449FFF));
    g.setBrush(fill);
    g.setPen(QColor::fromRgba(0xFF0F87FF));
    g.drawRoundedRect(done, 4, 4);
  }
  // Passing a null font is the way to get a bar without text.
  if (font && !text.isEmpty()) {
    g.setFont(*font);
    g.setPen(Qt::black);
    g.drawText(rect, Qt::AlignCenter, text);
  }
  g.restore();
}

void TPalvofn::DrawAvatarOnCanvas(const QImage& picture, const QImage& statusPicture, bool cleanCorners,
                                  int margin, const QRect& rect, QPainter& g) {
  g.save();
  g.setRenderHint(QPainter::SmoothPixmapTransform, true);
  DrawAvatarEx(picture, statusPicture, cleanCorners, margin, rect, g);
  g.restore();
}

void TPalvofn::DrawAvatarOnBitmap(const QImage& picture, QImage& bitmap, const QMargins& margins) {
  QPainter g(&bitmap);
  g.setRenderHint(QPainter::SmoothPixmapTransform, true);
  // Paints over what the bitmap already holds. Pixels outside the circle keep their values, so the
  // caller has to prepare the background.
  DrawAvatar(g, picture, QRectF(bitmap.rect().marginsRemoved(margins)));
}

bool TPalvofn::DrawQRCode(const QString& text, QImage& bitmap, const QImage& centrePicture, int size) {
  // Version 6 at least, as the cards have always been; libqrencode grows the
  // version when the text does not fit.
  constexpr int kMinVersion = 6;
  const QByteArray utf8 = text.toUtf8();
  std::unique_ptr<QRcode, void (*)(QRcode*)> code(
      QRcode_encodeData(static_cast<int>(utf8.size()),
                        reinterpret_cast<const unsigned char*>(utf8.constData()), kMinVersion, QR_ECLEVEL_M),
      QRcode_free);
  // Null when the text cannot be encoded, for instance because it is too long. The caller's bitmap
  // is then left unchanged.
  if (!code) return false;
  // The modules with the quiet zone of four modules on each side.
  constexpr int kQuiet = 4;
  // Version 6 has 41 modules a side, so the small image measures 49 by 49.
  const int modules = code->width + 2 * kQuiet;
  QImage small(modules, modules, QImage::Format_RGB32);
  small.fill(Qt::white);
  for (int y = 0; y < code->width; ++y) {
    for (int x = 0; x < code->width; ++x) {
      // Only the lowest bit tells black from white; the library uses the other bits for notes on
      // the module's role.
      if (code->data[y * code->width + x] & 1) small.setPixel(x + kQuiet, y + kQuiet, qRgb(0, 0, 0));
    }
  }
  bitmap = QImage(size, size, QImage::Format_ARGB32);
  bitmap.fill(Qt::white);
  QPainter g(&bitmap);
  // Drawn before smoothing is switched on, so that the enlarged modules keep hard edges.
  g.drawImage(QRect(0, 0, size, size), small);
  if (!centrePicture.isNull()) {
    // For a size of 240 the picture gets 40 pixels, and the white frame makes it 44. That hides
    // about 3 percent of the area, which the error correction of the code has to make up for.
    const int side = size / 6;
    const QRect centre((size - side) / 2, (size - side) / 2, side, side);
    g.setRenderHint(QPainter::Antialiasing, true);
    g.setPen(Qt::NoPen);
    g.setBrush(Qt::white);
    g.drawRoundedRect(centre.adjusted(-2, -2, 2, 2), 4, 4);
    g.setRenderHint(QPainter::SmoothPixmapTransform, true);
    QSize fitted = centrePicture.size().scaled(centre.size(), Qt::KeepAspectRatio);
    DrawAvatar(g, centrePicture,
               QRectF(centre.left() + (side - fitted.width()) / 2.0,
                      centre.top() + (side - fitted.height()) / 2.0, fitted.width(), fitted.height()));
  }
  // Corner marks: two 10-pixel lines along the edges at each corner.
  constexpr int kMark = 10;
  // Smoothing would blur the one-pixel lines over two rows.
  g.setRenderHint(QPainter::Antialiasing, false);
  g.setPen(QPen(QColor(3, 166, 245), 1));
  // The last pixel inside the image. For a size of 240 the top right mark runs from 239 to 230,
  // which is ten pixels.
  const int e = size - 1;
  g.drawLine(0, 0, kMark - 1, 0);
  g.drawLine(0, 0, 0, kMark - 1);
  g.drawLine(e, 0, e - kMark + 1, 0);
  g.drawLine(e, 0, e, kMark - 1);
  g.drawLine(0, e, kMark - 1, e);
  g.drawLine(0, e, 0, e - kMark + 1);
  g.drawLine(e, e, e - kMark + 1, e);
  g.drawLine(e, e, e, e - kMark + 1);
  return true;
}

bool TPalvofn::DrawUserCardQRCode(const TFadexUser& user, QImage& bitmap, const QImage& centrePicture,
                                  int size) {
  // A birthday of 0 is none: the card leaves it out as any empty field.
  const QString birthday =
      user.BirthdayDate() <= 0
          ? QString()
          : DateTimeToQDateTime(user.BirthdayDate()).date().toString(QStringLiteral("yyyyMMdd"));
  return DrawQRCode(MakeUserCardText(user.nickname, user.email, user.telephone, user.mobile, birthday),
                    bitmap, centrePicture, size);
}

QString TPalvofn::MakeUserCardText(const QString& nickname, const QString& email, const QString& telephone,
                                   const QString& mobile, const QString& birthday) {
  // A value's own ";", ":", "," and backslashes are escaped, so that a name
  // holding them does not end its field or start another.
  const auto escaped = [](const QString& value) {
    QString out;
    for (const QChar c : value) {
      if (c == QLatin1Char('\\') || c == QLatin1Char(';') || c == QLatin1Char(':') || c == QLatin1Char(','))
        out += QLatin1Char('\\');
      out += c;
    }
    return out;
  };
  // The nickname A;B with the mobile number 123 gives MECARD:N:A\;B;TEL:123;; where the last
  // semicolon closes the card. Empty fields are left out.
  QString card = QStringLiteral("MECARD:");
  if (!nickname.isEmpty()) card += QStringLiteral("N:%1;").arg(escaped(nickname));
  if (!email.isEmpty()) card += QStringLiteral("EMAIL:%1;").arg(escaped(email));
  if (!telephone.isEmpty()) card += QStringLiteral("TEL:%1;").arg(escaped(telephone));
  // Uses the same TEL field as the telephone, so a card may hold it twice.
  if (!mobile.isEmpty()) card += QStringLiteral("TEL:%1;").arg(escaped(mobile));
  // Not escaped: DrawUserCardQRCode passes eight digits or nothing, and another caller has to keep
  // to plain digits as well.
  if (!birthday.isEmpty()) card += QStringLiteral("BDAY:%1;").arg(birthday);
  return card + QLatin1Char(';');
}

QImage TPalvofn::WhiteMadeTransparent(const QImage& picture) {
  // The conversion yields 32-bit pixels, which the QRgb access to the rows depends on, and leaves
  // the caller's picture untouched.
  QImage shown = picture.convertToFormat(QImage::Format_ARGB32);
  for (int y = 0; y < shown.height(); ++y) {
    auto* line = reinterpret_cast<QRgb*>(shown.scanLine(y));
    for (int x = 0; x < shown.width(); ++x) {
      // The mask ignores alpha, so only exact white is cleared; a near white such as FEFEFE stays,
      // which can leave a light rim around smoothed shapes.
      if ((line[x] & 0x00FFFFFFu) == 0x00FFFFFFu) line[x] = 0;
    }
  }
  return shown;
}

// ---- windows ----

void TPalvofn::FillDeviceComboBox(QComboBox* box, const TFadexDeviceList& devices, bool addDisabled,
                                  const QString& selectedId) {
  if (!box) return;
  // Keeps clear, addItem and setCurrentIndex from reporting a choice that the user did not make.
  const QSignalBlocker blocker(box);
  box->clear();
  int selected = -1;
  for (int i = 0; i < devices.GetCount(); ++i) {
    TFadexDevice* device = devices.GetItem(i);
    // The item holds a bare pointer into devices, so that list must outlive the entries of the
    // box. The Disable entry has no data, which tells it apart from a device.
    box->addItem(device->GetDisplayName(), QVariant::fromValue(static_cast<void*>(device)));
    if (device->id == selectedId) selected = i;
  }
  if (addDisabled) box->addItem(AppStr().Disable);
  // Without a match the last entry is chosen: Disable if it was added, otherwise the last device.
  // With three devices and Disable that is index 3; for an empty box it is -1, no selection.
  box->setCurrentIndex(selected >= 0 ? selected : box->count() - 1);
}

void TPalvofn::BeginUpdate(QWidget* control) {
  QuarvAssert(control != nullptr, QStringLiteral("BeginUpdate: no control"));
  TUpdateLock& lock = UpdateLock();
  // Only the outermost call stops a window. A nested call merely counts, even if its control
  // belongs to another window, which then keeps painting.
  if (lock.count++ == 0) {
    lock.window = GetTopParent(control);
    lock.window->setUpdatesEnabled(false);
  }
}

void TPalvofn::EndUpdate() {
  TUpdateLock& lock = UpdateLock();
  // A surplus EndUpdate is ignored, so the counter cannot go below zero and upset the next pair.
  if (lock.count == 0) return;
  if (--lock.count == 0 && lock.window) {
    lock.window->setUpdatesEnabled(true);
    lock.window->update();
    lock.window = nullptr;
  }
}

int TPalvofn::UpdateLockCount() { return UpdateLock().count; }

QWidget* TPalvofn::GetTopParent(QWidget* control) {
  if (!control) return nullptr;
  // Climbs past dialogs to the windows that own them, so a control in an owned dialog yields the
  // outermost owner and not the dialog.
  QWidget* top = control;
  while (top->parentWidget()) top = top->parentWidget();
  return top;
}

QScreen* TPalvofn::GetOtherMonitor(const QWidget* control) {
  const QScreen* own = control ? control->screen() : nullptr;
  for (QScreen* s : QGuiApplication::screens()) {
    // The first screen that is not the control's own. A null control has no own screen and gets
    // the first one in the list.
    if (s != own) return s;
  }
  return nullptr;
}

bool TPalvofn::IsDoubleScreenActive(const QWidget* control) {
  const TConf* conf = ModelCtx().CurrentConf();
  // The mode set in the conference is not enough: a second screen must be present at this moment
  // too.
  return conf && conf->Layout().DoubleScreenMode && GetOtherMonitor(control) != nullptr;
}

void TPalvofn::PostDeferred(QObject* window, int kind, intptr_t object) {
  PostWindowMessage(window, kWmDeferred, kind, object);
}

QString TPalvofn::GetImageListFile(const QString& formClass, const QString& listName) {
  // The form TMainForm with the list Icons reads ImageList/TMainForm_Icons.png.
  return GetLocalizedImageFile(QStringLiteral("ImageList/%1_%2.png").arg(formClass, listName));
}

bool TPalvofn::LoadImageListFromFile(TImageList& list, const QString& formClass, const QString& listName) {
  // The strip is cut by the size and count the list already has, so an empty list cannot be loaded
  // from a file.
  if (list.Width() <= 0 || list.Height() <= 0 || list.Count() <= 0) return false;
  const QString file = GetImageListFile(formClass, listName);
  return QFileInfo(file).isFile() && list.LoadStrip(file, list.Count());
}

void TPalvofn::LoadFormImageLists(const QString& formClass, const QList<TFormImageList>& lists) {
  for (const TFormImageList& entry : lists) {
    // The result is dropped on purpose of the loop: a list without a file does not stop the ones
    // after it.
    if (entry.List) LoadImageListFromFile(*entry.List, formClass, entry.Name);
  }
}

void TPalvofn::DumpFormImageLists(const QString& formClass, const QList<TFormImageList>& lists) {
  if (TQuarvSysfn::InDebugger()) WriteFormImageLists(formClass, lists);
}

bool TPalvofn::WriteFormImageLists(const QString& formClass, const QList<TFormImageList>& lists) {
  bool written = true;
  for (const TFormImageList& entry : lists) {
    const TImageList* list = entry.List;
    // Null and empty lists are skipped and do not count as failures.
    if (!list || list->Width() <= 0 || list->Height() <= 0 || list->Count() <= 0) continue;
    // The images stand side by side in one row: 16 images of 24 by 24 make a strip of 384 by 24,
    // with image 2 starting at x 48.
    QImage strip(list->Count() * list->Width(), list->Height(), QImage::Format_ARGB32);
    strip.fill(Qt::transparent);
    {
      QPainter g(&strip);
      // Copies each pixel with its alpha instead of blending it with what lies below. The scope
      // then ends the painter before the strip is saved.
      g.setCompositionMode(QPainter::CompositionMode_Source);
      for (int i = 0; i < list->Count(); ++i) {
        g.drawImage(QRect(i * list->Width(), 0, list->Width(), list->Height()), list->GetImage(i));
      }
    }
    const QString file = paths::ResolveCaseInsensitive(
        GetImagesFolder(), QStringLiteral("ImageList/%1_%2.png").arg(formClass, entry.Name));
    QDir().mkpath(QFileInfo(file).absolutePath());
    QSaveFile out(file);
    // Commit runs only if opening and encoding worked, so a failure leaves an older file in place.
    // The loop goes on with the other lists and the result reports that at least one failed.
    if (!out.open(QIODevice::WriteOnly) || !strip.save(&out, "PNG") || !out.commit()) {
      PalvoLog().Log(QStringLiteral("TPalvofn"), QStringLiteral("WriteFormImageLists"), lmtWarning,
                     file + QStringLiteral(": ") + out.errorString());
      written = false;
    }
  }
  return written;
}

namespace {

// Widgets of a form in creation order; forms it owns keep their own, and
// Qt's parts (named "qt_...") are passed through, not touched.
void CollectFormWidgets(const QObject* parent, QList<QWidget*>& out) {
  for (QObject* child : parent->children()) {
    auto* widget = qobject_cast<QWidget*>(child);
    // Menus are windows to Qt but belong to the form here, so they are the exception. Any other
    // window is skipped along with everything inside it.
    if (widget && widget->isWindow() && !qobject_cast<QMenu*>(widget)) continue;
    if (widget && !child->objectName().startsWith(QLatin1String("qt_"))) out.push_back(widget);
    // Descends even from children that are not widgets or were left out above, so widgets below
    // them are still found.
    CollectFormWidgets(child, out);
  }
}

}  // namespace

void TPalvofn::FixParentFonts(QWidget* form) {
  if (!form) return;
  QList<QWidget*> widgets;
  CollectFormWidgets(form, widgets);
  // Collected in a first pass, because a label may come before or after the control it is bound
  // to.
  QMultiHash<const QWidget*, QLabel*> boundLabels;
  for (QWidget* widget : widgets) {
    auto* label = qobject_cast<QLabel*>(widget);
    if (label && label->buddy()) boundLabels.insert(label->buddy(), label);
  }
  for (QWidget* widget : widgets) {
    try {
      auto* label = qobject_cast<QLabel*>(widget);
      // A bound label is part of its control and takes the control's font.
      if (!(label && label->buddy()) && widget->testAttribute(Qt::WA_SetFont)) widget->setFont(QFont());
      // Comes after the reset above, so that the labels copy the final font and not the one just
      // dropped.
      for (QLabel* bound : boundLabels.values(widget)) bound->setFont(widget->font());
    } catch (const std::exception&) {
      // One widget's failure leaves the others to be fixed.
    }
  }
}

void TPalvofn::CopyButtonLayout(const QToolButton* source, QToolButton* target) {
  QuarvAssert(source != nullptr && target != nullptr, QStringLiteral("CopyButtonLayout: no button"));
  QWidget* parent = source->parentWidget();
  if (target->parentWidget() != parent) {
    // Taking a new parent hides a widget: it keeps the visibility it had.
    const bool hidden = target->isHidden();
    target->setParent(parent);
    target->setHidden(hidden);
  }
  target->setSizePolicy(source->sizePolicy());
  // Under a dock layout the target must be docked as the source is, or the layout would not place
  // it alike. With any other parent only the geometry below applies.
  if (auto* dock = parent ? qobject_cast<TDockLayout*>(parent->layout()) : nullptr) {
    dock->Dock(target, dock->AlignOf(source));
  }
  target->setGeometry(source->geometry());
  target->setIconSize(source->iconSize());
  const QString section = skinseam::Section(source);
  // A source without a skin section strips the target of its own, so that it does not keep a look
  // the source lacks.
  if (section.isEmpty()) {
    skinseam::Detach(target);
  } else {
    skinseam::Attach(target, section);
  }
  target->setToolButtonStyle(source->toolButtonStyle());
}

void TPalvofn::RedrawWindowNow(QWidget* window) {
  // Paints before returning, unlike update(), which waits for the event loop.
  if (window) window->repaint();
}

// Any pending handler may run inside this call, so objects and state the caller relies on may have
// changed when it returns.
void TPalvofn::ProcessMessages() { QCoreApplication::processEvents(); }

// ---- shell ----

void TPalvofn::OpenHelp() {
  const QUrl url(AppStr().HelpUrl);
  const QString scheme = url.scheme().toLower();
  // The address comes from a text table; anything other than http or https is ignored silently.
  if (url.isValid() && (scheme == QLatin1String("http") || scheme == QLatin1String("https"))) {
    TQuarvWinfn::OpenUrl(url.toString());
  }
}

void TPalvofn::OpenMailTo(const QString& addresses) {
  TQuarvWinfn::OpenUrl(QStringLiteral("mailto:") + addresses);
}

QString TPalvofn::MakeChangePasswordUrl(const QString& address, const QString& account) {
  QUrl url(address);
  // Starts from the query the address already has, so existing parameters are kept.
  QUrlQuery query(url);
  // Encoded before it is added, so that the account a&b becomes account=a%26b and does not start a
  // second parameter.
  query.addQueryItem(QStringLiteral("account"), QString::fromLatin1(QUrl::toPercentEncoding(account)));
  url.setQuery(query);
  return url.toString(QUrl::FullyEncoded);
}

QString TPalvofn::GetChangePasswordUrl() {
  ModelRequests* requests = ModelReqs();
  const TUser* me = ModelCtx().Me();
  // Empty without a request service, a user or an address; OpenWebPage then returns without
  // opening anything.
  if (!requests || !me) return QString();
  const QString address = requests->GetChangePasswordUrl();
  return address.isEmpty() ? QString() : MakeChangePasswordUrl(address, me->BaseInfo().AccountName);
}

void TPalvofn::OpenWebPage(QWidget* owner, const QString& url) {
  if (url.isEmpty()) return;
  QObject* context = owner != nullptr ? static_cast<QObject*>(owner) : QCoreApplication::instance();
  // The lambda below may run later. If the owner has been destroyed by then, this is null instead
  // of a dangling pointer.
  const QPointer<QWidget> shown(owner);
  TQuarvWinfn::OpenWebAddress(url, context, [shown, url] { TAddressNotOpenedForm::Execute(shown, url); });
}

void TPalvofn::OpenChangePasswordPage(QWidget* owner) { OpenWebPage(owner, GetChangePasswordUrl()); }

void TPalvofn::OpenForgetPasswordPage(QWidget* owner) {
  ModelRequests* requests = ModelReqs();
  OpenWebPage(owner, requests ? requests->GetForgetPasswordUrl() : QString());
}

void TPalvofn::MailToUsers(const QList<TUser*>& users) {
  QStringList addresses;
  for (const TUser* user : users) {
    // Leaves out null entries, the user's own account and people without an e-mail address. If
    // nobody remains, a mail window without recipients is requested.
    if (user && !user->IsMe() && !user->BaseInfo().Email.isEmpty()) addresses << user->BaseInfo().Email;
  }
  OpenMailTo(addresses.join(QLatin1Char(';')));
}

void TPalvofn::RunSetup(QWidget* owner, const QString& setupFile) {
  const QString native = QDir::toNativeSeparators(QFileInfo(setupFile).absoluteFilePath());
  const QString text = WideFormat(AppStr().SetupDownloadedFmt, native);
  if (TQuarvWinfn::MessageBox(owner, text, mbYesNo | mbIconInformation, AppStr().AppTitle) == idYes) {
    // The setup program is not started here: on Yes its file is shown in the file manager, and the
    // user starts it.
    TQuarvWinfn::ShowInExplorer(setupFile);
  }
}

// ---- saved passwords ----

QString TPalvofn::SecretKeyFile() {
  // Encoding and decoding share this key file, so passwords saved with it depend on it staying in
  // the data folder.
  return GetAppDataPath() + QString::fromLatin1(palvo::util::SecretBox::kKeyFileName);
}

QString TPalvofn::EncodePassword(const QString& clear, const QString& context) {
  // An empty password is stored as an empty string, and DecodePassword turns that back into an
  // empty one without using the box.
  if (clear.isEmpty()) return QString();
  palvo::util::SecretBox box(SecretKeyFile().toStdString());
  // These byte arrays must be named variables: the string views passed to the box point into them.
  const QByteArray utf8 = clear.toUtf8();
  const QByteArray ctx = context.toUtf8();
  std::optional<std::string> sealed =
      box.Protect(std::string_view(utf8.constData(), static_cast<size_t>(utf8.size())),
                  std::string_view(ctx.constData(), static_cast<size_t>(ctx.size())));
  // A failed encoding also yields an empty string, so the password counts as not saved instead of
  // being stored readable.
  return sealed ? QString::fromStdString(*sealed) : QString();
}

QString TPalvofn::DecodePassword(const QString& stored, const QString& context) {
  if (stored.isEmpty()) return QString();
  palvo::util::SecretBox box(SecretKeyFile().toStdString());
  const QByteArray text = stored.toUtf8();
  const QByteArray ctx = context.toUtf8();
  std::optional<std::string> clear =
      box.Unprotect(std::string_view(text.constData(), static_cast<size_t>(text.size())),
                    std::string_view(ctx.constData(), static_cast<size_t>(ctx.size())));
  // Text that cannot be decoded gives the same empty result as no password, so the caller cannot
  // tell the two apart.
  if (!clear) return QString();
  QString result = QString::fromStdString(*clear);
  // Overwrites the intermediate clear copy before its memory is released. The returned string is
  // the caller's to look after.
  std::fill(clear->begin(), clear->end(), '\0');
  return result;
}

}  // namespace quarv
