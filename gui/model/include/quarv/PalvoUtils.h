#pragma once

// TPalvofn: the helpers the GUI's forms, frames and data classes share.
// Never instantiated. Groups: the GUI's folders and files (the one paths
// unit of the GUI), dates and durations on the server clock, text checks,
// the language choice, painting of avatars, progress bars and QR codes,
// window helpers, the shell actions and the saved-password store.
//
// Folders end with "/". The data path is the per-user data folder
// (GetAppDataPath); "the program folder" of shipped files is the
// shipped-data folder (paths::ShippedPath), whose names match without
// regard to case.
//
// GUI thread only.

#include <QImage>
#include <QList>
#include <QSet>
#include <QString>
#include <cstdint>
#include <functional>
#include <memory>

#include "quarv/QuarvRtti.h"
#include "quarv/UIType.h"

class QComboBox;
class QMargins;
class QObject;
class QFont;
class QPainter;
class QRect;
class QRectF;
class QScreen;
class QToolButton;
class QWidget;

namespace quarv {

class TFadexDeviceList;
class TPubGroup;
class TQuarvObjectList;
class TFadexUser;
class TGraphic;
class TImageList;
class TQuarvFileDialog;
class TUser;

// An image list of a form or frame, by its component name (the name its
// strip file carries).
struct TFormImageList {
  QString Name;
  TImageList* List = nullptr;
};

class TPalvofn {
 public:
  TPalvofn() = delete;

  // ---- folders and files ----
  // My folder: "<data path><DBID>/Users/<user id>/", without the DBID part
  // when the DBID is empty or no plain name ([A-Za-z0-9_-]{1,64}); created
  // when missing, except in the guest join mode. Empty before login.
  static QString GetUserFolder();
  static QString GetUserConfigFile();
  static QString GetUserCacheFolder();
  // My own avatar pictures, "<user folder>Avatars/".
  static QString GetUserAvatarsFolder();
  // "<user folder>Audios/<id><extension>" of a voice message; empty when the
  // id or the extension is refused (ReceivedBinaryFileName).
  static QString GetAudioFileName(const QString& id, const QString& extension);
  // Deletes the cache folder with its content; never follows a symbolic link.
  static void ClearUserCache();
  static QString GetLoginAccountsFile();
  static QString GetFacesFolder();
  static QString GetImagesFolder();
  static QString GetAvatarsFolder();
  // "Images/<name>" of the language folder when it exists there, else of the
  // shipped data.
  static QString GetLocalizedImageFile(const QString& name);
  // The localized picture file (GetLocalizedImageFile) when there is one,
  // else the icon set's icon of the name in the skin's colours, at the size.
  static QPixmap LocalizedPictureOrIcon(const QString& fileName, const QString& iconName, int size);
  // The folder exists afterwards; folder + the name part of fileName when no
  // such file exists, else the first free "<base>(n)<extension>".
  static QString GetUniqueFileName(const QString& folder, const QString& fileName);
  // The same, a path in taken counting as an existing file: the names one
  // command gives its several downloads into one folder.
  static QString GetUniqueFileName(const QString& folder, const QString& fileName,
                                   const QSet<QString>& taken);
  // Creates the folder when missing and writes and deletes a scratch file in it.
  static bool IsFolderWritable(const QString& folder);
  // The graphic saves itself when its kind fits the extension, else through
  // a bitmap in the extension's format. Metafile extensions are refused
  // (EQuarvError); a null graphic is an assertion.
  static void SaveGraphicToFile(const TGraphic* graphic, const QString& fileName);
  static bool IsGraphicOfExt(const TGraphic* graphic, const QString& extension);
  // The filter and default extension of a file dialog for the file's
  // extension, and the file's name part as the proposed name.
  static void SetupFileDialog(TQuarvFileDialog& dialog, const QString& fileName);

  // ---- dates, durations and texts ----
  // On the server clock (ModelContext::ServerNow).
  static bool IsServerToday(TDateTime date);
  static TDateTime GetServerYesterday();
  static TDateTime GetServerTomorrow();
  static QString FormatChatTime(TDateTime date);
  // The chat-list time of a date against the server's now (both local).
  static QString FormatChatTimeAt(TDateTime date, TDateTime serverNow);
  static QString FormatDuration(int64_t milliseconds);
  static QString FormatHHMMSS(int64_t seconds);
  // The text unchanged.
  static QString MakeHint(const QString& text, int lineLength);
  // The translated name of the API result code's error kind; the code's
  // decimal text for a code outside the table.
  static QString GetErrorText(int resultCode);

  // The title of an SMS window: the text, my nickname, "(extra)" when asked
  // and not empty, then whether replies are possible.
  static QString MakeUserTitle(const QString& text, bool addExtra, const QString& extra);

  // ---- checks ----
  static bool IsAudioChatting();
  static bool IsVideoChatting();
  // False after an information box owned by the window while a video chat,
  // a voice chat or application sharing is going on.
  static bool CanOpenMediaSettings(QWidget* owner);
  static bool IsValidEmail(const QString& text);
  static bool IsMobileNumber(const QString&) { return true; }

  // ---- language ----
  // "DefaultLanguage" of [Settings] in the shipped "UIConfig.ini", as a
  // language folder code ("zh_cn", "zh_tw", "en_us", "ja_jp", "ko_kr");
  // empty for anything else.
  static QString GetDefaultLanguage();

  // ---- payloads ----
  // The group-list payload of a group type (public groups, friend groups,
  // crowds, conferences, discussions) read from the UTF-8 buffer; null (and
  // a log line) for another type. A fault in the buffer
  // keeps what was read before it.
  static std::unique_ptr<TQuarvObjectList> CreateFadexGroupList(TGroupType groupType, const QByteArray& utf8);

  // ---- public groups of a user ----
  // A leaf group is one without sub-groups.
  // My top-level groups, not leaves, holding the user in their tree.
  static QList<TPubGroup*> CollectTopPubGroupsOf(const TUser* user);
  // Their names joined by " ".
  static QString GetUserPubGroupsText(const TUser* user);
  // The group when it holds the user itself, then its sub-groups (not
  // leaves) the same way.
  static void CollectPubGroupsOfRecursive(TPubGroup* group, const TUser* user, QList<TPubGroup*>& list);
  // Below my top-level groups: the groups holding the user, top-level ones left out.
  static QList<TPubGroup*> CollectPubGroupsOf(const TUser* user);
  static QString GetPubGroupPathText(const TUser* user);

  // ---- sounds ----
  // Hands an existing file to the idle-time player, once or in a loop.
  static void PlaySound(const QString& fileName, bool loop);

  // ---- painting ----
  // 1 while Qt scales for high DPI (always in Qt 6): fonts are not scaled twice.
  static double GetDpiFactor();
  static QFont CreateDefaultFont();
  static void SetFontBold(QFont& font);
  // The picture in a circle over the rectangle (nothing behind it).
  static void DrawAvatar(QPainter& g, const QImage& picture, const QRectF& rect);
  static void DrawAvatarEx(const QImage& picture, const QImage& statusPicture, bool cleanCorners, int margin,
                           const QRect& rect, QPainter& g);
  // DrawAvatarEx with smooth scaling.
  static void DrawAvatarOnCanvas(const QImage& picture, const QImage& statusPicture, bool cleanCorners,
                                 int margin, const QRect& rect, QPainter& g);
  // DrawAvatar into the bitmap less the margins, smoothly scaled.
  static void DrawAvatarOnBitmap(const QImage& picture, QImage& bitmap, const QMargins& margins);
  static void DrawProgressBar(QPainter& g, const QRectF& rect, const QString& text, const QFont* font,
                              double percent);
  // A QR code of the text's UTF-8 bytes (level M, version 6 at least, a longer
  // text the smallest version that fits) stretched over a size x size
  // picture, with an optional centre picture and the corner marks. False
  // only when the text cannot be encoded at all (too long for any version).
  static bool DrawQRCode(const QString& text, QImage& bitmap, const QImage& centrePicture, int size);
  // The user's card as a QR code (the MECARD text of MakeUserCardText with
  // the birthday as "yyyyMMdd"; a birthday of 0 is left out).
  static bool DrawUserCardQRCode(const TFadexUser& user, QImage& bitmap, const QImage& centrePicture,
                                 int size);
  // "MECARD:" with the values that are not empty (their ";", ":", "," and
  // backslashes escaped with a backslash), then ";".
  static QString MakeUserCardText(const QString& nickname, const QString& email, const QString& telephone,
                                  const QString& mobile, const QString& birthday);
  // The picture with its white pixels transparent (a card code over a page).
  static QImage WhiteMadeTransparent(const QImage& picture);

  // ---- windows ----
  // With the box's signals blocked: one entry per device (its display name,
  // the device as data), then the "disabled" entry when asked; selects the
  // last device of the id, else the last entry (nothing in an empty box).
  static void FillDeviceComboBox(QComboBox* box, const TFadexDeviceList& devices, bool addDisabled,
                                 const QString& selectedId);
  // Nested: the first begin stops updates of the control's top-level
  // window, the last end lets it repaint. An end without a begin does
  // nothing. A null control is an assertion.
  static void BeginUpdate(QWidget* control);
  static void EndUpdate();
  static int UpdateLockCount();
  static QWidget* GetTopParent(QWidget* control);
  // The first screen that is not the control's; null with one screen.
  static QScreen* GetOtherMonitor(const QWidget* control);
  static void RedrawWindowNow(QWidget* window);
  // The current conference shows on two screens and a second screen exists.
  static bool IsDoubleScreenActive(const QWidget* control);
  // Posts the deferred-work message to the window (kind 1: click the button
  // given as object; kind 3: handle the given copied bus message).
  static void PostDeferred(QObject* window, int kind, intptr_t object);
  // "ImageList/<form class>_<list name>.png" of the localized Images folder,
  // else of the shipped one.
  static QString GetImageListFile(const QString& formClass, const QString& listName);
  // Replaces the list's pictures from its strip file when the strip is
  // exactly count x width by height pixels; false (list unchanged) otherwise.
  static bool LoadImageListFromFile(TImageList& list, const QString& formClass, const QString& listName);
  // LoadImageListFromFile for each of the form's PNG image lists, so that
  // icons can be replaced by files without a new build.
  static void LoadFormImageLists(const QString& formClass, const QList<TFormImageList>& lists);
  // WriteFormImageLists, only while a debugger is attached.
  static void DumpFormImageLists(const QString& formClass, const QList<TFormImageList>& lists);
  // Writes each list with pictures as "ImageList/<form class>_<list name>.png"
  // of the shipped Images folder: its pictures left to right, the strip
  // LoadImageListFromFile reads. Each file goes through a temporary file;
  // false when one could not be written.
  static bool WriteFormImageLists(const QString& formClass, const QList<TFormImageList>& lists);
  // For every widget of the form, in creation order (forms it owns and Qt's
  // own parts left out): a widget with a font of its own follows its parent
  // again (setFont(QFont())); then the labels bound to it (QLabel::buddy)
  // take a copy of its font. A bound label keeps its font otherwise. An
  // error of one widget is ignored.
  static void FixParentFonts(QWidget* form);
  // The target takes the source's parent, size policy, dock side (when the
  // parent is laid out by a TDockLayout), geometry, icon size, skin section
  // and button style (caption shown or not). Its visibility, icon, text and
  // action stay its own. Null buttons are an assertion.
  static void CopyButtonLayout(const QToolButton* source, QToolButton* target);
  static void ProcessMessages();

  // ---- shell ----
  // Opens AppStr().HelpUrl when it is an http or https address.
  static void OpenHelp();
  static void OpenMailTo(const QString& addresses);
  // "<address>?account=<account>", the query built by QUrlQuery.
  static QString MakeChangePasswordUrl(const QString& address, const QString& account);
  // The configuration sender's address with my account name.
  static QString GetChangePasswordUrl();
  // The pages open in the browser; when none shows them, a dialog owned by
  // the owner's window gives the address to copy.
  static void OpenChangePasswordPage(QWidget* owner);
  static void OpenForgetPasswordPage(QWidget* owner);
  // The same for any web address.
  static void OpenWebPage(QWidget* owner, const QString& url);
  // The e-mail addresses of the users, leaving out me and empty ones, joined by ";".
  static void MailToUsers(const QList<TUser*>& users);
  // Tells the user, in an information box owned by the window, where the
  // downloaded setup file is; on request opens its folder. Never starts it.
  static void RunSetup(QWidget* owner, const QString& setupFile);

  // ---- saved passwords ----
  // The sealed text of the password store (AES-256-GCM under the user's key
  // in "<data path>secret.key"), bound to the context; empty for an empty
  // password or when nothing can be sealed.
  static QString EncodePassword(const QString& clear, const QString& context);
  // The clear password; empty when the text does not open (another key,
  // another context, damaged).
  static QString DecodePassword(const QString& stored, const QString& context);
  static QString SecretKeyFile();
};

}  // namespace quarv
