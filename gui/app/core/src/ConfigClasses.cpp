/*
 * Defines the client's settings classes and how they are stored. Each class lists its members by
 * name in a class info table, and ObjectToXmlNode and XmlNodeToObject carry whole objects to and
 * from an XML node. Paths inside the shipped folder are written relative to it and expanded again
 * on loading, so live objects work with absolute paths. Some classes also answer questions from
 * their settings, such as which status text to show or whether a user needs a reminder, and the
 * e-mail settings start or stop mail detection.
 */
#include "quarv/ConfigClasses.h"

#include <QDir>

#include "quarv/CmdSenders.h"
#include "quarv/EmailSender.h"
#include "quarv/GuiServices.h"
#include "quarv/HotKeyMap.h"
#include "quarv/PalvoConsts.h"
#include "quarv/PalvoUtils.h"
#include "quarv/QuarvPaths.h"
#include "quarv/User.h"
#include "quarv/WindowContext.h"

namespace quarv {

namespace {

// The shipped sound of a setting: an absolute path in "Sounds/".
QString ShippedSound(const char* name) {
  return QDir::cleanPath(paths::ShippedPath(QStringLiteral("Sounds/") + QLatin1String(name)));
}

// The cleaned path has no trailing slash, which is why the two helpers below add the separator
// themselves.
QString ShippedFolder() { return QDir::cleanPath(paths::ShippedDataDir()); }

// A path relative to the shipped folder when it lies inside it.
QString RelativeToShipped(const QString& path) {
  // Empty and already relative paths are returned untouched, so converting a path twice does no
  // harm.
  if (path.isEmpty() || QDir::isRelativePath(path)) return path;
  const QString base = ShippedFolder();
  const QString clean = QDir::cleanPath(path);
  // The slash belongs to the prefix test: with the base "/opt/app", the path "/opt/app2/a.wav"
  // must not count as lying inside. A path outside the folder is returned as given, not in its
  // cleaned form.
  if (!clean.startsWith(base + QLatin1Char('/'))) return path;
  // The extra 1 skips the separator. With the base "/opt/app", 8 characters long,
  // "/opt/app/Sounds/Msg.wav" is cut at position 9 and gives "Sounds/Msg.wav".
  QString relative = clean.mid(base.size() + 1);
  // cleanPath drops a trailing slash. It is put back because folder settings such as DefSavePath
  // carry one, and the path should come back from storage in the same form.
  if (path.endsWith(QLatin1Char('/'))) relative += QLatin1Char('/');
  return relative;
}

// Reverses RelativeToShipped: with the shipped folder "/opt/app", "Sounds/Msg.wav" becomes
// "/opt/app/Sounds/Msg.wav". Empty and absolute paths pass through unchanged, so files the user
// picked elsewhere keep their place.
QString ExpandFromShipped(const QString& path) {
  if (path.isEmpty() || !QDir::isRelativePath(path)) return path;
  QString expanded = QDir::cleanPath(ShippedFolder() + QLatin1Char('/') + path);
  if (path.endsWith(QLatin1Char('/'))) expanded += QLatin1Char('/');
  return expanded;
}

// Hands f a reference to each sound path, so f can change it in place. Saving and loading both
// rely on this list: a new sound file setting has to be added here, or its path is stored and read
// without conversion.
template <class F>
void ForEachSoundFile(TSysSoundInfo& info, F f) {
  for (QString* file : {&info.FriendMsgSoundFile, &info.FriendOnlineSoundFile, &info.GroupMsgSoundFile,
                        &info.MediaInviteSoundFile, &info.PhoneKeySoundFile, &info.SysMsgSoundFile}) {
    f(*file);
  }
}

// The lists hold user ids as decimal text, so the number is converted before the search.
bool ContainsUserId(const TQuarvStrList& list, int64_t userId) {
  return list.IndexOf(QString::number(userId)) >= 0;
}

}  // namespace

// Turns a configured color into a plain 0x00BBGGRR value. A top byte of 0xFF marks an index into
// the system colors; another top byte is masked off and the lower 24 bits are the color. For
// example, 0xFF00000F has the index 15 and gives 0xF0F0F0, while 0x00123456 comes back as it is.
TColor ResolveConfigColor(TColor color) {
  if ((static_cast<uint32_t>(color) & 0xFF000000u) != 0xFF000000u) return color & 0x00FFFFFF;
  // Fixed values of the classic desktop scheme (0x00BBGGRR).
  switch (color & 0xFF) {
    case 5:   // window
    case 14:  // highlight text
      return clWhite;
    case 12:  // application workspace
      return 0xABABAB;
    case 13:  // highlight
      // In this byte order the value means blue FF, green 99 and red 33, so it is a light blue and
      // not an orange.
      return 0xFF9933;
    case 15:  // button face
    case 4:   // menu
      return 0xF0F0F0;
    case 16:  // button shadow
      return 0xA0A0A0;
    // An index without an entry above falls back to black.
    default:
      return clBlack;
  }
}

// ---- TIMMainFormInfo ----

const TClassInfo& TIMMainFormInfo::StaticClassInfo() {
  // The table is a function-local static, built on the first call and shared by later ones; the
  // other StaticClassInfo methods here follow the same pattern. StayOnTop is registered with its
  // getter and setter instead of as a bare field, so setting it through the table runs
  // SetStayOnTop.
  static const TClassInfo info =
      TClassInfoBuilder<TIMMainFormInfo>(QStringLiteral("TIMMainFormInfo"),
                                         &TQuarvPersistent::StaticClassInfo())
          .Field(QStringLiteral("AutoHide"), &TIMMainFormInfo::AutoHide)
          .Field(QStringLiteral("CloseAction"), &TIMMainFormInfo::CloseAction)
          .Field(QStringLiteral("ShowTrayIcon"), &TIMMainFormInfo::ShowTrayIcon)
          .Prop(QStringLiteral("StayOnTop"), &TIMMainFormInfo::StayOnTop, &TIMMainFormInfo::SetStayOnTop)
          .Build();
  return info;
}

// ---- TSysHotkeyInfo ----

const TClassInfo& TSysHotkeyInfo::StaticClassInfo() {
  static const TClassInfo info =
      TClassInfoBuilder<TSysHotkeyInfo>(QStringLiteral("TSysHotkeyInfo"),
                                        &TQuarvPersistent::StaticClassInfo())
          .Field(QStringLiteral("ConfHideWhenSnapshot"), &TSysHotkeyInfo::ConfHideWhenSnapshot)
          .Field(QStringLiteral("IMHideWhenSnapshot"), &TSysHotkeyInfo::IMHideWhenSnapshot)
          .Field(QStringLiteral("PickMsgHotkey"), &TSysHotkeyInfo::PickMsgHotkey)
          .Field(QStringLiteral("ReminderWhenHotkeyError"), &TSysHotkeyInfo::ReminderWhenHotkeyError)
          .Field(QStringLiteral("SendMsgMode"), &TSysHotkeyInfo::SendMsgMode)
          .Field(QStringLiteral("SnapshotHotkey"), &TSysHotkeyInfo::SnapshotHotkey)
          .Build();
  return info;
}

// The default shortcuts are written as text and converted by THotKeyMap, so the fields start with
// the same kind of value that the map produces for other shortcuts.
TSysHotkeyInfo::TSysHotkeyInfo()
    : PickMsgHotkey(THotKeyMap::TextToHotKey(QStringLiteral("Ctrl+Alt+Z"))),
      SnapshotHotkey(THotKeyMap::TextToHotKey(QStringLiteral("Ctrl+Alt+A"))) {}

// ---- TSysSoundInfo ----

const TClassInfo& TSysSoundInfo::StaticClassInfo() {
  static const TClassInfo info =
      TClassInfoBuilder<TSysSoundInfo>(QStringLiteral("TSysSoundInfo"), &TQuarvPersistent::StaticClassInfo())
          .Field(QStringLiteral("DisableAllSounds"), &TSysSoundInfo::DisableAllSounds)
          .Field(QStringLiteral("DisableTrayIconFlash"), &TSysSoundInfo::DisableTrayIconFlash)
          .Field(QStringLiteral("FriendMsgSoundEnabled"), &TSysSoundInfo::FriendMsgSoundEnabled)
          .Field(QStringLiteral("FriendMsgSoundFile"), &TSysSoundInfo::FriendMsgSoundFile)
          .Field(QStringLiteral("FriendOnlineSoundEnabled"), &TSysSoundInfo::FriendOnlineSoundEnabled)
          .Field(QStringLiteral("FriendOnlineSoundFile"), &TSysSoundInfo::FriendOnlineSoundFile)
          .Field(QStringLiteral("GroupMsgSoundEnabled"), &TSysSoundInfo::GroupMsgSoundEnabled)
          .Field(QStringLiteral("GroupMsgSoundFile"), &TSysSoundInfo::GroupMsgSoundFile)
          .Field(QStringLiteral("MediaInviteSoundEnabled"), &TSysSoundInfo::MediaInviteSoundEnabled)
          .Field(QStringLiteral("MediaInviteSoundFile"), &TSysSoundInfo::MediaInviteSoundFile)
          .Field(QStringLiteral("PhoneKeySoundEnabled"), &TSysSoundInfo::PhoneKeySoundEnabled)
          .Field(QStringLiteral("PhoneKeySoundFile"), &TSysSoundInfo::PhoneKeySoundFile)
          .Field(QStringLiteral("SysMsgSoundEnabled"), &TSysSoundInfo::SysMsgSoundEnabled)
          .Field(QStringLiteral("SysMsgSoundFile"), &TSysSoundInfo::SysMsgSoundFile)
          .Build();
  return info;
}

// The defaults are absolute paths, the form the paths also have after loading. Friend and group
// messages start with the same sound but have separate fields, so they can be changed
// independently.
TSysSoundInfo::TSysSoundInfo()
    : FriendMsgSoundFile(ShippedSound("Msg.wav")),
      FriendOnlineSoundFile(ShippedSound("Global.wav")),
      GroupMsgSoundFile(ShippedSound("Msg.wav")),
      MediaInviteSoundFile(ShippedSound("Audio.wav")),
      PhoneKeySoundFile(ShippedSound("PhoneKey.wav")),
      SysMsgSoundFile(ShippedSound("System.wav")) {}

void TSysSoundInfo::SaveToXmlNode(TXmlNode* node) const {
  // The paths are shortened in a copy, because the method is const and the live object has to keep
  // its absolute paths for playing.
  TSysSoundInfo relative;
  relative.Assign(this);
  ForEachSoundFile(relative, [](QString& file) { file = RelativeToShipped(file); });
  ObjectToXmlNode(relative, node);
}

void TSysSoundInfo::LoadFromXmlNode(const TXmlNode* node) {
  XmlNodeToObject(*this, node);
  // Expansion must follow the reading of the node, since it works on the paths just read. A
  // default that the node did not replace is already absolute and stays as it is.
  ForEachSoundFile(*this, [](QString& file) { file = ExpandFromShipped(file); });
}

// ---- TUserStatus and its list ----

const TClassInfo& TUserStatus::StaticClassInfo() {
  // Desc is registered with SetDesc as its setter, so a text assigned through the table loses its
  // line breaks just like one set from code.
  static const TClassInfo info =
      TClassInfoBuilder<TUserStatus>(QStringLiteral("TUserStatus"), &TQuarvPersistent::StaticClassInfo())
          .Prop(QStringLiteral("Desc"), &TUserStatus::Desc, &TUserStatus::SetDesc)
          .Field(QStringLiteral("Status"), &TUserStatus::Status)
          .Field(QStringLiteral("StatusType"), &TUserStatus::StatusType)
          .Build();
  return info;
}

void TUserStatus::SetDesc(const QString& value) {
  // Line breaks are removed, not replaced by a space: "Back\r\nsoon" becomes "Backsoon". The
  // stored text therefore fits on one line.
  QString text = value;
  text.remove(QLatin1Char('\r'));
  text.remove(QLatin1Char('\n'));
  m_desc = text;
}

QString TUserStatus::GetDisplayText() const {
  // A custom entry shows its own text whatever its Status is; the texts from ImStr serve the other
  // entries.
  if (StatusType == ostCustom) return m_desc;
  const TImStr& texts = ImStr();
  switch (Status) {
    case usOffline:
      return texts.UserStatusOffLine;
    case usOnline:
      return texts.UserStatusOnLine;
    case usAway:
      return texts.UserStatusAway;
    case usBuzy:
      return texts.UserStatusBuzy;
    case usQuiet:
      return texts.UserStatusQuiet;
    case usHidden:
      return texts.UserStatusHidden;
  }
  // Reached when Status holds a number outside the listed values; the text is then empty.
  return QString();
}

const TClassInfo& TUserStatusList::StaticClassInfo() {
  static const TClassInfo info = TClassInfoBuilder<TUserStatusList>(QStringLiteral("TUserStatusList"),
                                                                    &TQuarvObjectList::StaticClassInfo())
                                     .Build();
  return info;
}

// A new list already holds the system entries, so it is usable without loading anything.
TUserStatusList::TUserStatusList() { AddSystemEntries(); }

// Creates the object for a child node by its name, ignoring case. Another name gives null, so no
// entry is made for it.
std::unique_ptr<TQuarvBase> TUserStatusList::CreateItem(const QString& nodeName) const {
  if (nodeName.compare(QStringLiteral("TUserStatus"), Qt::CaseInsensitive) != 0) return nullptr;
  return New<TUserStatus>();
}

void TUserStatusList::AddSystemEntries() {
  // usOffline is left out, so the list offers no system entry for it even though GetDisplayText
  // has a text for that status.
  for (TUserStatusEnum status : {usOnline, usAway, usBuzy, usQuiet, usHidden}) {
    auto entry = New<TUserStatus>();
    entry->Status = status;
    entry->StatusType = ostSystem;
    Add(std::move(entry));
  }
}

// System entries found in the list after reading are thrown away and added afresh, so there is
// exactly one for each offered status, whatever the node contained. Custom entries are kept.
// Sorting comes last because the fresh entries are added after the custom ones.
void TUserStatusList::LoadFromXmlNode(const TXmlNode* node) {
  TQuarvObjectList::LoadFromXmlNode(node);
  // The loop runs backwards because deleting an entry shifts those behind it; going forwards would
  // skip the entry after each deleted one.
  for (int i = GetCount() - 1; i >= 0; --i) {
    if (GetItem(i)->StatusType == ostSystem) Delete(i);
  }
  AddSystemEntries();
  SortEntries();
}

// The list takes ownership of the new entry, and the caller gets a plain pointer to it. Sorting
// may move the entry away from the end, so use the returned pointer rather than assume a position.
TUserStatus* TUserStatusList::AddCustom(TUserStatusEnum status, const QString& text) {
  auto entry = New<TUserStatus>();
  entry->Status = status;
  entry->StatusType = ostCustom;
  entry->SetDesc(text);
  TUserStatus* added = Add(std::move(entry));
  SortEntries();
  return added;
}

void TUserStatusList::SortEntries() {
  // Orders by status, then by type, then by description without regard to case, so a custom entry
  // stands next to the system entry of the same status. The casts rely on the list holding nothing
  // but TUserStatus objects, which is what CreateItem makes.
  Sort([](const TQuarvBase* a, const TQuarvBase* b) {
    const auto* x = static_cast<const TUserStatus*>(a);
    const auto* y = static_cast<const TUserStatus*>(b);
    if (x->Status != y->Status) return x->Status < y->Status ? -1 : 1;
    if (x->StatusType != y->StatusType) return x->StatusType < y->StatusType ? -1 : 1;
    return x->Desc().compare(y->Desc(), Qt::CaseInsensitive);
  });
}

const TClassInfo& TUserStatusInfo::StaticClassInfo() {
  static const TClassInfo info =
      TClassInfoBuilder<TUserStatusInfo>(QStringLiteral("TUserStatusInfo"),
                                         &TQuarvPersistent::StaticClassInfo())
          .Field(QStringLiteral("UserStatusList"), &TUserStatusInfo::m_userStatusList)
          .Build();
  return info;
}

// The status list exists from construction on, complete with its system entries, even when no
// settings are ever loaded.
TUserStatusInfo::TUserStatusInfo() : m_userStatusList(New<TUserStatusList>()) {}
TUserStatusInfo::~TUserStatusInfo() = default;

// ---- replies and reminders ----

const TClassInfo& TUserReplyInfo::StaticClassInfo() {
  static const TClassInfo info =
      TClassInfoBuilder<TUserReplyInfo>(QStringLiteral("TUserReplyInfo"),
                                        &TQuarvPersistent::StaticClassInfo())
          .Field(QStringLiteral("AutoReplyChecked"), &TUserReplyInfo::AutoReplyChecked)
          .Field(QStringLiteral("AutoReplyIndex"), &TUserReplyInfo::AutoReplyIndex)
          .Field(QStringLiteral("AutoReplyList"), &TUserReplyInfo::m_autoReplyList)
          .Field(QStringLiteral("FastReplyList"), &TUserReplyInfo::m_fastReplyList)
          .Build();
  return info;
}

// Both reply lists start out empty but allocated, so GetAutoReplyText can ask for a count without
// a null check.
TUserReplyInfo::TUserReplyInfo()
    : m_autoReplyList(New<TQuarvStrList>()), m_fastReplyList(New<TQuarvStrList>()) {}
TUserReplyInfo::~TUserReplyInfo() = default;

QString TUserReplyInfo::GetAutoReplyText() const {
  const int count = m_autoReplyList->GetCount();
  // AutoReplyIndex is a stored setting and may no longer fit the list. With three replies, the
  // indexes 0 to 2 pick their own text, while -1 or 3 falls back to the first; an empty list gives
  // an empty text.
  if (AutoReplyIndex >= 0 && AutoReplyIndex < count) return m_autoReplyList->GetItem(AutoReplyIndex)->Str();
  if (count > 0) return m_autoReplyList->GetItem(0)->Str();
  return QString();
}

const TClassInfo& TUserReminderInfo::StaticClassInfo() {
  static const TClassInfo info =
      TClassInfoBuilder<TUserReminderInfo>(QStringLiteral("TUserReminderInfo"),
                                           &TQuarvPersistent::StaticClassInfo())
          .Field(QStringLiteral("AutoShowMsgReminder"), &TUserReminderInfo::AutoShowMsgReminder)
          .Field(QStringLiteral("OnlineReminderType"), &TUserReminderInfo::OnlineReminderType)
          .Field(QStringLiteral("ReminderUserCodes"), &TUserReminderInfo::m_reminderUserCodes)
          .Build();
  return info;
}

TUserReminderInfo::TUserReminderInfo() : m_reminderUserCodes(New<TQuarvStrList>()) {}
TUserReminderInfo::~TUserReminderInfo() = default;

bool TUserReminderInfo::NeedOnlineReminder(int64_t userId) const {
  // The list of user codes matters for ortReminderCustom alone. Values without a case, including
  // ones not known here, mean no reminder.
  switch (OnlineReminderType) {
    case ortReminderAll:
      return true;
    case ortReminderCustom:
      return ContainsUserId(*m_reminderUserCodes, userId);
    default:
      return false;
  }
}

bool TUserReminderInfo::NeedOnlineReminder(const TUser* user) const {
  // A null user needs no reminder, so callers can pass a failed lookup straight on.
  return user != nullptr && NeedOnlineReminder(user->GetUserID());
}

// ---- chat windows ----

const TClassInfo& TIMChatFormInfo::StaticClassInfo() {
  // CombineChatForm goes through its setter, while the other entries are written directly to their
  // members. DefChatFont is an object of its own, held by pointer and created in the constructor.
  static const TClassInfo info =
      TClassInfoBuilder<TIMChatFormInfo>(QStringLiteral("TIMChatFormInfo"),
                                         &TQuarvPersistent::StaticClassInfo())
          .Field(QStringLiteral("AcceptDither"), &TIMChatFormInfo::AcceptDither)
          .Field(QStringLiteral("AutoShowForm"), &TIMChatFormInfo::AutoShowForm)
          .Field(QStringLiteral("ChatCombineMsgMode"), &TIMChatFormInfo::ChatCombineMsgMode)
          .Field(QStringLiteral("ChatingItemListBoxWidth"), &TIMChatFormInfo::ChatingItemListBoxWidth)
          .Field(QStringLiteral("ChatMsgShowMode"), &TIMChatFormInfo::ChatMsgShowMode)
          .Field(QStringLiteral("CloseCombineChatFormMode"), &TIMChatFormInfo::CloseCombineChatFormMode)
          .Field(QStringLiteral("CloseFormWhenESC"), &TIMChatFormInfo::CloseFormWhenESC)
          .Prop(QStringLiteral("CombineChatForm"), &TIMChatFormInfo::CombineChatForm,
                &TIMChatFormInfo::SetCombineChatForm)
          .Field(QStringLiteral("ConfChatEditorHeight"), &TIMChatFormInfo::ConfChatEditorHeight)
          .Field(QStringLiteral("ConfirmWhenESC"), &TIMChatFormInfo::ConfirmWhenESC)
          .Field(QStringLiteral("DefChatFont"), &TIMChatFormInfo::m_defChatFont)
          .Field(QStringLiteral("NeedAlertWhenCloseCombinForm"),
                 &TIMChatFormInfo::NeedAlertWhenCloseCombinForm)
          .Field(QStringLiteral("ShowSideBar"), &TIMChatFormInfo::ShowSideBar)
          .Build();
  return info;
}

namespace {

// Builds a new font object on each call, so the chat windows and the conference settings can
// change their default fonts without affecting each other.
std::unique_ptr<TQuarvFont> DefaultChatFont() {
  auto font = New<TQuarvFont>();
  const QFont base = TPalvofn::CreateDefaultFont();
  font->SetName(base.family());
  // QFont reports a point size of -1 when its size was set in pixels. In that case the font keeps
  // the size it was constructed with.
  if (base.pointSizeF() > 0) font->SetSize(static_cast<float>(base.pointSizeF()));
  return font;
}

}  // namespace

TIMChatFormInfo::TIMChatFormInfo() : m_defChatFont(DefaultChatFont()) {}
TIMChatFormInfo::~TIMChatFormInfo() = default;

// ---- files, friends, history, skin, conference, pictures ----

const TClassInfo& TFileTransInfo::StaticClassInfo() {
  static const TClassInfo info = TClassInfoBuilder<TFileTransInfo>(QStringLiteral("TFileTransInfo"),
                                                                   &TQuarvPersistent::StaticClassInfo())
                                     .Field(QStringLiteral("DefSavePath"), &TFileTransInfo::DefSavePath)
                                     .Build();
  return info;
}

TFileTransInfo::TFileTransInfo() {
  // Before a login there is no user folder yet.
  const ModelContext* context = GuiServices().Get<ModelContext>();
  // Without a context or a logged-in user, DefSavePath is left at its initial value. The check
  // comes before GetUserFolder so that the folder is not asked for too early.
  if (context == nullptr || context->Me() == nullptr) return;
  const QString userFolder = TPalvofn::GetUserFolder();
  // The trailing slash marks a folder and survives both path conversions, so a file name can be
  // appended directly.
  if (!userFolder.isEmpty()) DefSavePath = userFolder + QStringLiteral("FileRecv/");
}

void TFileTransInfo::SaveToXmlNode(TXmlNode* node) const {
  TFileTransInfo relative;
  // DefSavePath is the one registered field, so copying it alone is enough. A further field would
  // have to be copied here as well, or its default would be saved in place of the user's value.
  relative.DefSavePath = RelativeToShipped(DefSavePath);
  ObjectToXmlNode(relative, node);
}

void TFileTransInfo::LoadFromXmlNode(const TXmlNode* node) {
  XmlNodeToObject(*this, node);
  // A save path outside the shipped folder was stored as an absolute path and is not changed here.
  DefSavePath = ExpandFromShipped(DefSavePath);
}

const TClassInfo& TFriendMgrInfo::StaticClassInfo() {
  static const TClassInfo info =
      TClassInfoBuilder<TFriendMgrInfo>(QStringLiteral("TFriendMgrInfo"),
                                        &TQuarvPersistent::StaticClassInfo())
          .Field(QStringLiteral("ShieldMsgUserCodes"), &TFriendMgrInfo::m_shieldMsgUserCodes)
          .Build();
  return info;
}

TFriendMgrInfo::TFriendMgrInfo() : m_shieldMsgUserCodes(New<TQuarvStrList>()) {}
TFriendMgrInfo::~TFriendMgrInfo() = default;

bool TFriendMgrInfo::IsShieldMsgUserID(int64_t userId) const {
  // Shielded users are kept as decimal id text, the same form the reminder list uses.
  return ContainsUserId(*m_shieldMsgUserCodes, userId);
}

bool TFriendMgrInfo::IsShieldMsgUser(const TUser* user) const {
  // A null user counts as not shielded.
  return user != nullptr && IsShieldMsgUserID(user->GetUserID());
}

const TClassInfo& THistorySecureInfo::StaticClassInfo() {
  static const TClassInfo info =
      TClassInfoBuilder<THistorySecureInfo>(QStringLiteral("THistorySecureInfo"),
                                            &TQuarvPersistent::StaticClassInfo())
          .Field(QStringLiteral("AutoDelHistoryWhenExitApp"), &THistorySecureInfo::AutoDelHistoryWhenExitApp)
          .Field(QStringLiteral("ConfirmWhenAutoDelete"), &THistorySecureInfo::ConfirmWhenAutoDelete)
          .Build();
  return info;
}

const TClassInfo& TUserSkinInfo::StaticClassInfo() {
  static const TClassInfo info =
      TClassInfoBuilder<TUserSkinInfo>(QStringLiteral("TUserSkinInfo"), &TQuarvPersistent::StaticClassInfo())
          .Field(QStringLiteral("SkinHueOffset"), &TUserSkinInfo::SkinHueOffset)
          .Field(QStringLiteral("SkinPathName"), &TUserSkinInfo::SkinPathName)
          .Field(QStringLiteral("SkinSaturation"), &TUserSkinInfo::SkinSaturation)
          .Build();
  return info;
}

const TClassInfo& TUserConfInfo::StaticClassInfo() {
  static const TClassInfo info =
      TClassInfoBuilder<TUserConfInfo>(QStringLiteral("TUserConfInfo"), &TQuarvPersistent::StaticClassInfo())
          .Field(QStringLiteral("DefChatFont"), &TUserConfInfo::m_defChatFont)
          .Build();
  return info;
}

// Uses the same default font as the chat windows at first, but in a separate object with its own
// stored entry.
TUserConfInfo::TUserConfInfo() : m_defChatFont(DefaultChatFont()) {}
TUserConfInfo::~TUserConfInfo() = default;

const TClassInfo& TViewPictureInfo::StaticClassInfo() {
  static const TClassInfo info = TClassInfoBuilder<TViewPictureInfo>(QStringLiteral("TViewPictureInfo"),
                                                                     &TQuarvPersistent::StaticClassInfo())
                                     .Field(QStringLiteral("BgColor"), &TViewPictureInfo::BgColor)
                                     .Build();
  return info;
}

// ---- list views ----

const TClassInfo& TBaseFrameInfo::StaticClassInfo() {
  // These two avatar settings are shared by the list views below, whose tables name this one as
  // their parent instead of repeating the entries.
  static const TClassInfo info = TClassInfoBuilder<TBaseFrameInfo>(QStringLiteral("TBaseFrameInfo"),
                                                                   &TQuarvPersistent::StaticClassInfo())
                                     .Field(QStringLiteral("AvatarSelBig"), &TBaseFrameInfo::AvatarSelBig)
                                     .Field(QStringLiteral("AvatarSize"), &TBaseFrameInfo::AvatarSize)
                                     .Build();
  return info;
}

const TClassInfo& TIMFriendsFrameInfo::StaticClassInfo() {
  static const TClassInfo info =
      TClassInfoBuilder<TIMFriendsFrameInfo>(QStringLiteral("TIMFriendsFrameInfo"),
                                             &TBaseFrameInfo::StaticClassInfo())
          .Field(QStringLiteral("FriendCount"), &TIMFriendsFrameInfo::FriendCount)
          .Field(QStringLiteral("ShowFreshText"), &TIMFriendsFrameInfo::ShowFreshText)
          .Field(QStringLiteral("ShowMe"), &TIMFriendsFrameInfo::ShowMe)
          .Field(QStringLiteral("ShowOfflineUsers"), &TIMFriendsFrameInfo::ShowOfflineUsers)
          .Build();
  return info;
}

const TClassInfo& TIMPubGroupFrameInfo::StaticClassInfo() {
  static const TClassInfo info =
      TClassInfoBuilder<TIMPubGroupFrameInfo>(QStringLiteral("TIMPubGroupFrameInfo"),
                                              &TBaseFrameInfo::StaticClassInfo())
          .Field(QStringLiteral("ShowFreshText"), &TIMPubGroupFrameInfo::ShowFreshText)
          .Field(QStringLiteral("ShowOfflineUsers"), &TIMPubGroupFrameInfo::ShowOfflineUsers)
          .Build();
  return info;
}

const TClassInfo& TIMConfListFrameInfo::StaticClassInfo() {
  // Adds no entries of its own; the table gives the class its own name on top of the avatar
  // settings of its parent. The crowd and discussion views work the same way.
  static const TClassInfo info =
      TClassInfoBuilder<TIMConfListFrameInfo>(QStringLiteral("TIMConfListFrameInfo"),
                                              &TBaseFrameInfo::StaticClassInfo())
          .Build();
  return info;
}

const TClassInfo& TIMCrowdFrameInfo::StaticClassInfo() {
  static const TClassInfo info = TClassInfoBuilder<TIMCrowdFrameInfo>(QStringLiteral("TIMCrowdFrameInfo"),
                                                                      &TBaseFrameInfo::StaticClassInfo())
                                     .Build();
  return info;
}

const TClassInfo& TIMDiscussionFrameInfo::StaticClassInfo() {
  static const TClassInfo info =
      TClassInfoBuilder<TIMDiscussionFrameInfo>(QStringLiteral("TIMDiscussionFrameInfo"),
                                                &TBaseFrameInfo::StaticClassInfo())
          .Build();
  return info;
}

const TClassInfo& TIMRecentFrameInfo::StaticClassInfo() {
  // SortType and ViewType belong to this view alone, in addition to the inherited avatar settings.
  static const TClassInfo info = TClassInfoBuilder<TIMRecentFrameInfo>(QStringLiteral("TIMRecentFrameInfo"),
                                                                       &TBaseFrameInfo::StaticClassInfo())
                                     .Field(QStringLiteral("SortType"), &TIMRecentFrameInfo::SortType)
                                     .Field(QStringLiteral("ViewType"), &TIMRecentFrameInfo::ViewType)
                                     .Build();
  return info;
}

const TClassInfo& TVideoPollingInfo::StaticClassInfo() {
  static const TClassInfo info = TClassInfoBuilder<TVideoPollingInfo>(QStringLiteral("TVideoPollingInfo"),
                                                                      &TQuarvPersistent::StaticClassInfo())
                                     .Field(QStringLiteral("AutoInterval"), &TVideoPollingInfo::AutoInterval)
                                     .Field(QStringLiteral("IncludeLocal"), &TVideoPollingInfo::IncludeLocal)
                                     .Field(QStringLiteral("PollingAll"), &TVideoPollingInfo::PollingAll)
                                     .Field(QStringLiteral("PollingCount"), &TVideoPollingInfo::PollingCount)
                                     .Field(QStringLiteral("PollingMode"), &TVideoPollingInfo::PollingMode)
                                     .Build();
  return info;
}

const TClassInfo& TUserShowInfo::StaticClassInfo() {
  static const TClassInfo info =
      TClassInfoBuilder<TUserShowInfo>(QStringLiteral("TUserShowInfo"), &TQuarvPersistent::StaticClassInfo())
          .Field(QStringLiteral("UserNameShowType"), &TUserShowInfo::UserNameShowType)
          .Build();
  return info;
}

// ---- e-mail detection ----

const TClassInfo& TEmailDetectInfo::StaticClassInfo() {
  // The password is registered in its encoded form, PasswordEn. There is no entry for the plain
  // text, so saving through this table does not write it out.
  static const TClassInfo info =
      TClassInfoBuilder<TEmailDetectInfo>(QStringLiteral("TEmailDetectInfo"),
                                          &TQuarvPersistent::StaticClassInfo())
          .Field(QStringLiteral("Email"), &TEmailDetectInfo::Email)
          .Field(QStringLiteral("Enabled"), &TEmailDetectInfo::Enabled)
          .Field(QStringLiteral("IMAPPort"), &TEmailDetectInfo::IMAPPort)
          .Field(QStringLiteral("IMAPServer"), &TEmailDetectInfo::IMAPServer)
          .Field(QStringLiteral("IntervalSeconds"), &TEmailDetectInfo::IntervalSeconds)
          .Field(QStringLiteral("LastEmailDateUTCBk"), &TEmailDetectInfo::LastEmailDateUTCBk)
          .Field(QStringLiteral("MailServerTypeInt"), &TEmailDetectInfo::MailServerTypeInt)
          .Field(QStringLiteral("PasswordEn"), &TEmailDetectInfo::PasswordEn)
          .Field(QStringLiteral("POP3Port"), &TEmailDetectInfo::POP3Port)
          .Field(QStringLiteral("POP3Server"), &TEmailDetectInfo::POP3Server)
          .Field(QStringLiteral("UseSSL"), &TEmailDetectInfo::UseSSL)
          .Field(QStringLiteral("WebEmailURL"), &TEmailDetectInfo::WebEmailURL)
          .Build();
  return info;
}

namespace {

// The mail password is sealed to the settings of its mail account.
QString MailPasswordContext(const QString& email) { return QStringLiteral("EmailDetect/") + email.toLower(); }

}  // namespace

QString TEmailDetectInfo::GetPassword() const {
  // An empty PasswordEn means that no password is set, and SetPassword stores it in that form, so
  // there is nothing to decode.
  if (PasswordEn.isEmpty()) return QString();
  return TPalvofn::DecodePassword(PasswordEn, MailPasswordContext(Email));
}

void TEmailDetectInfo::SetPassword(const QString& text) {
  // The encoding is tied to the current Email, so set the address before the password. The address
  // is lowercased for this, so a change of case does no harm, but after a change to another
  // address GetPassword decodes with a different context than was used here. Set the password
  // again in that case.
  PasswordEn = text.isEmpty() ? QString() : TPalvofn::EncodePassword(text, MailPasswordContext(Email));
}

// Brings the running mail detection in line with these settings. Changing the fields has no effect
// on the sender by itself, so call this after editing or loading them.
void TEmailDetectInfo::ApplyDetect() const {
  TEmailSender& sender = WindowCtx().CmdSenders().Email();
  if (!Enabled) {
    sender.StopDetect();
    return;
  }
  // Checks at most this many new mails per round.
  constexpr int kMaxMailsPerCheck = 5;
  // Type 0 uses the IMAP server and port, type 1 the POP3 pair; the remaining arguments are the
  // same. The password is decoded just for the call and is not kept in this object.
  if (MailServerTypeInt == 0) {
    sender.StartDetect(0, IMAPServer, IMAPPort, Email, GetPassword(), UseSSL, IntervalSeconds,
                       kMaxMailsPerCheck);
  } else if (MailServerTypeInt == 1) {
    sender.StartDetect(1, POP3Server, POP3Port, Email, GetPassword(), UseSSL, IntervalSeconds,
                       kMaxMailsPerCheck);
  }
}

}  // namespace quarv
