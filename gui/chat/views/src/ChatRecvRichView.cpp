/*
 * Shows a chat history inside a QTextBrowser, appending messages at the end of one QTextDocument.
 * AddMessage turns the items of a message into paragraphs, text runs, images and voice players.
 * Pictures and players live in maps beside the document, tied to it by a number in the character
 * format and a QTextCursor that follows their place through edits. Links carry just an item number
 * that is looked up in m_links when clicked. Picture changes go through a resource key that stays
 * the same, and player widgets are moved over their places from a queued call after layout,
 * scrolling or resizing. ClearAll has to empty the maps, the links and the document together,
 * since each refers to the others.
 */
#include "quarv/ChatRecvRichView.h"

#include <QAbstractTextDocumentLayout>
#include <QContextMenuEvent>
#include <QMenu>
#include <QMimeData>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextLayout>
#include <QToolTip>
#include <QUrl>
#include <algorithm>
#include <cmath>

#include "quarv/BaseFrm.h"
#include "quarv/ChatAnimations.h"
#include "quarv/ChatData.h"
#include "quarv/ChatEventGuard.h"
#include "quarv/ChatItemList.h"
#include "quarv/ChatItems.h"
#include "quarv/ChatLinkRunner.h"
#include "quarv/ChatMessageInfo.h"
#include "quarv/ChatPopupMenu.h"
#include "quarv/Face.h"
#include "quarv/FaceList.h"
#include "quarv/GuiServices.h"
#include "quarv/IMAudioMsgPlayerFram.h"
#include "quarv/PalvoConsts.h"
#include "quarv/PalvoUtils.h"
#include "quarv/QuarvPicfn.h"
#include "quarv/QuarvSysfn.h"
#include "quarv/QuarvSystem.h"
#include "quarv/QuarvTranslator.h"
#include "quarv/QuarvWinfn.h"
#include "quarv/RVStyleEx.h"
#include "quarv/SkinHooks.h"
#include "quarv/SkinPopupMenu.h"
#include "quarv/User.h"
#include "quarv/UserDB.h"
#include "quarv/WindowContext.h"

namespace quarv {

namespace {

// The inline object that keeps a voice player's place, and its number.
constexpr int kPlayerObjectType = QTextFormat::UserObject + 1;
constexpr int kPlayerIdProperty = QTextFormat::UserProperty + 10;
// Every item of a message carries its sender's id (0 for notices).
constexpr int kSenderTagProperty = QTextFormat::UserProperty + 11;

// Picture keys and link targets use separate schemes, so neither can be taken for the other or for
// an address that came with a message.
const QLatin1String kViewPictureScheme("chat-view");
const QLatin1String kLinkScheme("palvo-link");

// Builds the resource name of a picture, for example "chat-view:12" for number 12.
// ViewPictureNumber is its inverse, so the two must change together.
QString ViewPictureKey(qint64 number) {
  return kViewPictureScheme + QLatin1Char(':') + QString::number(number);
}

// Returns -1 for a name that is not a picture key: "chat-view:12" gives 12, while "chat-view:x"
// and an empty string give -1. Numbers are handed out from 1 upwards, so -1 finds nothing in
// m_pictures and callers can look it up without a check.
qint64 ViewPictureNumber(const QString& key) {
  if (!key.startsWith(kViewPictureScheme + QLatin1Char(':'))) return -1;
  bool ok = false;
  const qint64 number = key.mid(kViewPictureScheme.size() + 1).toLongLong(&ok);
  return ok ? number : -1;
}

// Only the item number goes into the document, as in "palvo-link:7". The real target stays in
// m_links, together with its type and origin.
QString LinkHref(int rvItem) { return kLinkScheme + QLatin1Char(':') + QString::number(rvItem); }

// Text from a peer is text: the characters a document gives a meaning of
// its own (objects, frames) become the replacement character.
QString PlainText(QString text) {
  // One character replaces one, so the length does not change. Left as it is, an object
  // replacement character in a message would stand where the view expects a picture or a player,
  // and createMimeDataFromSelection would drop it from copied text.
  for (QChar& c : text) {
    const char16_t u = c.unicode();
    if (u == QChar::ObjectReplacementCharacter || u == 0xFDD0 || u == 0xFDD1 || u == 0xFDD2 || u == 0xFDEF)
      c = QChar::ReplacementCharacter;
  }
  // The parameter is taken by value, so the caller's string keeps its original characters.
  return text;
}

// A header names the sender on one line.
QString OneLine(QString text) {
  // Tabs and line breaks count as control characters here, so "Ann", a line break and "Lee" become
  // "Ann Lee". A break left in the name would split the header into two paragraphs.
  for (QChar& c : text) {
    if (c.category() == QChar::Other_Control || c == QChar::LineSeparator || c == QChar::ParagraphSeparator)
      c = QLatin1Char(' ');
  }
  return PlainText(text);
}

// Works on its own copy of the format, so the style sheet's format does not pick up the tag of one
// sender.
QTextCharFormat Tagged(QTextCharFormat format, int64_t senderTag) {
  format.setProperty(kSenderTagProperty, static_cast<qlonglong>(senderTag));
  return format;
}

}  // namespace

// Sets up the browser, the animation and player hooks, the styles and the built-in menu. The menu
// actions must exist before Translate is called at the end, because it sets their texts.
TChatRecvRichView::TChatRecvRichView(QWidget* owner) : QTextBrowser(owner) {
  setObjectName(QStringLiteral("ChatRecvRichView"));
  // With this off, a click only emits anchorClicked and the browser does not try to navigate to
  // the target, which would replace the history.
  setOpenLinks(false);
  setOpenExternalLinks(false);
  // Without this the document would keep an undo record of every message appended to it.
  setUndoRedoEnabled(false);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  setTextInteractionFlags(Qt::TextBrowserInteraction);
  skinseam::Attach(this, QStringLiteral("CHATVIEW"));
  m_animations = new TChatAnimations(document(), viewport(), this);
  // Makes this view answer for the size of player objects through intrinsicSize. The handler and
  // the documentSizeChanged connection below belong to the present layout object; a different
  // document or layout would need both set up again.
  document()->documentLayout()->registerHandler(kPlayerObjectType, this);

  // The indexes returned by the sheet are kept in members, as StartParagraph and AddMessage ask
  // for these styles by index.
  TRVStyleEx& sheet = RVStyleEx();
  TRVTextStyle header;
  header.StyleName = QStringLiteral("Nickname");
  header.Font.Font = formfn::DefaultFont();
  header.Font.Font.setPointSize(TRVStyleEx::kDefaultFontSize);
  header.Font.Color = kHeaderColor;
  m_headerStyle = sheet.AddTextStyle(header);
  TRVParaStyle nickname;
  nickname.StyleName = QStringLiteral("Nickname");
  nickname.SpaceBefore = kHeaderSpacing;
  nickname.SpaceAfter = kHeaderSpacing;
  m_nicknamePara = sheet.AddParaStyle(nickname);
  TRVParaStyle message;
  message.StyleName = QStringLiteral("Message");
  message.LeftIndent = kMessageIndent;
  m_messagePara = sheet.AddParaStyle(message);
  TRVParaStyle combine;
  combine.StyleName = QStringLiteral("Combine");
  combine.LeftIndent = kMessageIndent;
  m_combinePara = sheet.AddParaStyle(combine);

  // A false result from the guard is reported as EventFailed, so a failure while running a link
  // reaches the owner as a signal.
  connect(this, &QTextBrowser::anchorClicked, this, [this](const QUrl& url) {
    if (!chatguard::RunGuarded(this, 0, [&] { OnAnchorClicked(url); })) Q_EMIT EventFailed();
  });
  // A change in document size or scroll position moves the places kept for players, but the
  // widgets are children of the viewport and do not follow by themselves.
  connect(document()->documentLayout(), &QAbstractTextDocumentLayout::documentSizeChanged, this,
          &TChatRecvRichView::SchedulePlacePlayers);
  connect(verticalScrollBar(), &QScrollBar::valueChanged, this, &TChatRecvRichView::SchedulePlacePlayers);

  ppView = new TSkinPopupMenu(this);
  ppView->setObjectName(QStringLiteral("ppView"));
  acCopy = ppView->addAction(QString());
  acCopy->setObjectName(QStringLiteral("acCopy"));
  acCopy->setShortcut(QKeySequence::Copy);
  acSelectAll = ppView->addAction(QString());
  acSelectAll->setObjectName(QStringLiteral("acSelectAll"));
  acSelectAll->setShortcut(QKeySequence::SelectAll);
  connect(acCopy, &QAction::triggered, this, &QTextBrowser::copy);
  connect(acSelectAll, &QAction::triggered, this, &QTextBrowser::selectAll);
  Translate();
}

// The maps hold QTextCursor objects into the document, so they are emptied here, before the base
// class takes the document down.
TChatRecvRichView::~TChatRecvRichView() {
  // The players go before the document that keeps their places.
  for (auto& [number, player] : m_players) delete player.frame.data();
  m_players.clear();
  m_pictures.clear();
}

// The built-in texts are set first so that TranslateForm runs over them, and the accessible name
// is read last so that it matches whatever ResViewName holds by then.
void TChatRecvRichView::Translate() {
  acCopy->setText(QStringLiteral("复制"));
  acSelectAll->setText(QStringLiteral("全选"));
  ResViewName.SetText(QStringLiteral("聊天记录"));
  Translator().TranslateForm(this);
  setAccessibleName(ResViewName.Text());
}

// Turning this on fits the pictures at once; turning it off leaves them at the size they have. It
// governs later resizes only, since AddPicture fits a picture on arrival whatever the setting.
void TChatRecvRichView::SetAutoFitPictures(bool value) {
  m_autoFitPictures = value;
  if (value) {
    for (const int position : PicturePositions()) FitPicture(position);
  }
}

void TChatRecvRichView::SetPopupMenu(QMenu* menu) { m_popupMenu = menu; }

// A block's length includes its paragraph separator, so an empty block has length 1 and anything
// longer has content.
bool TChatRecvRichView::IsEmpty() const {
  for (QTextBlock block = document()->begin(); block.isValid(); block = block.next()) {
    if (block.length() > 1) return false;
  }
  return true;
}

// ---- adding messages ----

void TChatRecvRichView::StartParagraph(QTextCursor& cursor, int paraNo, int64_t senderTag) {
  const TRVStyleEx& sheet = RVStyleEx();
  const QTextCharFormat format = Tagged(sheet.CharFormat(0), senderTag);
  // A document always has one block, even when empty. The first paragraph reuses it, because
  // inserting another would leave a blank line at the top.
  if (m_documentEmpty) {
    cursor.setBlockFormat(sheet.BlockFormat(paraNo));
    cursor.setBlockCharFormat(format);
    m_documentEmpty = false;
  } else {
    cursor.insertBlock(sheet.BlockFormat(paraNo), format);
  }
}

// An item whose font index is outside the message's font list falls back to style 0.
int TChatRecvRichView::TextStyleOf(const TChatData& chatData, const TTextChatItem& item, bool link) {
  const TChatFontList& fonts = *chatData.FontList();
  if (item.FontIndex < 0 || item.FontIndex >= fonts.GetCount()) return 0;
  TVclFont font;
  font.Font = formfn::DefaultFont();
  const TChatFont& chatFont = *fonts.GetItem(item.FontIndex);
  chatFont.AssignTo(font);
  // A size of zero or less becomes the default, then the result is held between kMinFontSize and
  // kMaxFontSize, so a message cannot set its text unreadably small or huge.
  font.Font.setPointSize(std::clamp(chatFont.Size > 0 ? chatFont.Size : TRVStyleEx::kDefaultFontSize,
                                    kMinFontSize, kMaxFontSize));
  return RVStyleEx().TextStyleOfFont(font, link);
}

// Inserts one run of text and adds exactly what was inserted to rowText, so the row text matches
// what the document shows.
void TChatRecvRichView::AddText(QTextCursor& cursor, const TChatData& chatData, const TTextChatItem& item,
                                const QString& text, TChatOrigin origin, int64_t senderTag,
                                QString& rowText) {
  const auto* link = dynamic_cast<const TLinkTextChatItem*>(&item);
  // A local action in another client's message is shown as what it says, not as a link.
  const bool plainLink =
      link != nullptr && origin == TChatOrigin::Remote && IsLocalActionLink(link->LinkType);
  int styleNo = TextStyleOf(chatData, item, link != nullptr && !plainLink);
  const bool validFont = item.FontIndex >= 0 && item.FontIndex < chatData.FontList()->GetCount();
  // The message's own font may be underlined or coloured like a link, so both are reset for a link
  // that is shown as plain text.
  if (plainLink && validFont) {
    TVclFont font = RVStyleEx().TextStyle(styleNo).Font;
    font.Font.setUnderline(false);
    font.Color = clWindowText;
    styleNo = RVStyleEx().TextStyleOfFont(font, false);
  }
  QTextCharFormat format = Tagged(RVStyleEx().CharFormat(styleNo), senderTag);
  if (link != nullptr && !plainLink && validFont) {
    // Registered before insertion, because the anchor needs the item number that m_links assigns.
    const TLinkInfo& info = m_links.Add(link->URL, link->LinkType, link->GroupGUID, origin);
    format.setAnchor(true);
    format.setAnchorHref(LinkHref(info.RVItem));
  }
  const QString shown = PlainText(text);
  cursor.insertText(shown, format);
  rowText += shown;
}

// Puts a picture at the cursor and records it under a fresh number. The image is stored as a
// document resource before the insertion, so the layout finds it under its key; loadResource would
// not supply it.
void TChatRecvRichView::AddPicture(QTextCursor& cursor, TChatPicture picture, const QString& name, bool fit,
                                   const QString& linkHref, int64_t senderTag) {
  // The counter is shared by all views and not reset by ClearAll, so a key is not used again for
  // another picture while the program runs.
  static qint64 lastPicture = 0;
  const qint64 number = ++lastPicture;
  const QString key = ViewPictureKey(number);
  auto entry = std::make_unique<TViewPicture>();
  entry->name = name;
  entry->fit = fit;
  entry->hot = !linkHref.isEmpty();
  entry->shown = picture.Size();
  document()->addResource(QTextDocument::ImageResource, QUrl(key), picture.Image());
  QTextImageFormat format;
  format.setName(key);
  format.setProperty(kSenderTagProperty, static_cast<qlonglong>(senderTag));
  if (entry->hot) {
    format.setAnchor(true);
    format.setAnchorHref(linkHref);
  }
  const int position = cursor.position();
  // Taken before the picture is moved into the entry, since the moved-from object can no longer be
  // relied on for its bytes.
  const QByteArray animation = picture.AnimationBytes();
  entry->picture = std::move(picture);
  cursor.insertImage(format);
  // Made after the insertion: a cursor at an insertion point moves past it.
  entry->at = QTextCursor(document());
  entry->at.setPosition(position);
  m_pictures[number] = std::move(entry);
  // Needs the entry in m_pictures and its image in the document, because FitPicture finds the
  // picture through the key at this position.
  if (fit) FitPicture(position);
  if (!animation.isEmpty()) m_animations->Start(key, animation);
}

void TChatRecvRichView::AddPlayer(QTextCursor& cursor, const QString& fileId, const QString& fileExt,
                                  int seconds, int64_t recvUserId, int64_t sendUserId, int64_t senderTag) {
  const int number = ++m_lastPlayer;
  auto* frame = CreateFrame<TIMAudioMsgPlayerFrame>(viewport());
  frame->setObjectName(QStringLiteral("TIMAudioMsgPlayerFrame%1").arg(number));
  TUserDB* db = WindowCtx().MyUserDB();
  // Without a user database the read state is passed as 0.
  const int readState = db != nullptr ? db->ChatAudiosTable().GetReadState(fileId) : 0;
  frame->SetAudio(fileId, fileExt, readState, seconds, recvUserId, sendUserId);
  TViewPlayer player;
  player.frame = frame;
  const int position = cursor.position();
  // Stored before the object goes into the document, so intrinsicSize can find the frame as soon
  // as the layout asks for its size.
  m_players[number] = player;
  QTextCharFormat format;
  format.setObjectType(kPlayerObjectType);
  format.setProperty(kPlayerIdProperty, number);
  format.setProperty(kSenderTagProperty, static_cast<qlonglong>(senderTag));
  cursor.insertText(QString(QChar::ObjectReplacementCharacter), format);
  m_players[number].at = QTextCursor(document());
  m_players[number].at.setPosition(position);
  frame->show();
}

// Appends one message: an optional header line, then its items in order, all in one edit block. A
// null ChatData is ignored and does not count towards the limit.
void TChatRecvRichView::AddMessage(const TChatMessageInfo& info, int /*state*/, bool showPictures,
                                   bool scrollToEnd, bool header) {
  if (info.ChatData == nullptr) return;
  TChatData& chatData = *info.ChatData;
  // At the limit the whole history goes, not just the oldest message, and the new message becomes
  // the first of an empty view.
  if (m_messageCount >= MaxMessages) ClearAll();
  ++m_messageCount;
  const int64_t senderTag = info.Sender != nullptr ? info.Sender->GetUserID() : 0;
  int paraNo = m_messagePara;
  if (info.Combine) {
    paraNo = m_combinePara;
    // Consecutive messages of one sender share one header.
    if (!m_documentEmpty && m_lastSenderTag == senderTag) header = false;
  }
  const TChatOrigin origin = chatData.Origin();
  const QString sender = info.Sender != nullptr ? OneLine(info.Sender->GetDisplayName()) : QString();
  TRVStyleEx& sheet = RVStyleEx();

  QTextCursor cursor(document());
  cursor.movePosition(QTextCursor::End);
  // Groups the insertions into one change, so the layout is brought up to date once at
  // endEditBlock and not after every item.
  cursor.beginEditBlock();
  if (header) {
    const QDateTime time = DateTimeToQDateTime(info.Time);
    // Today is judged by the server's time, not the local clock. A message of the current day
    // shows hours, minutes and seconds; an older one has its date in front.
    const bool today = time.date() == DateTimeToQDateTime(WindowCtx().ServerNow()).date();
    const QString timeText =
        time.toString(today ? QStringLiteral("hh:mm:ss") : QStringLiteral("yyyy-MM-dd hh:mm:ss"));
    StartParagraph(cursor, m_nicknamePara, senderTag);
    cursor.insertText(sender.isEmpty() ? timeText : WideFormat(QStringLiteral("%s %s"), sender, timeText),
                      Tagged(sheet.CharFormat(m_headerStyle), senderTag));
  }
  // Collects the message as one line of plain text: paragraphs are joined by a space, so "ab" and
  // "cd" in two paragraphs become "ab cd".
  QString rowText;
  int players = 0;
  const QString userFolder = showPictures ? TPalvofn::GetUserFolder() : QString();
  TChatItemList& items = *chatData.ItemList();
  for (int i = 0; i < items.GetCount(); ++i) {
    TBaseChatItem* item = items.GetItem(i);
    if (item == nullptr) continue;
    // Forces the first item to open a paragraph, so the body does not run on behind the header or
    // the message before it. The flag is written into the caller's item.
    if (i == 0) item->NewLine = true;
    if (item->NewLine) {
      StartParagraph(cursor, paraNo, senderTag);
      if (!rowText.isEmpty()) rowText += QLatin1Char(' ');
    }
    if (auto* text = dynamic_cast<TTextChatItem*>(item)) {
      const QString shown =
          i == 0 && chatData.IsAutoReply ? WideFormat(AppStr().AutoReplyFmt, text->Text) : text->Text;
      AddText(cursor, chatData, *text, shown, origin, senderTag, rowText);
    } else if (dynamic_cast<TDitherChatItem*>(item) != nullptr) {
      TVclFont font;
      font.Font = window()->font();
      cursor.insertText(ImStr().SendADither,
                        Tagged(sheet.CharFormat(sheet.TextStyleOfFont(font)), senderTag));
      rowText += ImStr().SendADither;
    } else if (auto* picture = dynamic_cast<TPictureChatItem*>(item)) {
      if (!showPictures) continue;
      // Sources are tried in turn until one gives an image: the graphic inside the item, the file
      // in the user's Images folder, the message's default picture, and last the localized "not
      // found" image.
      TChatPicture shown;
      if (picture->Picture() != nullptr && !picture->Picture()->IsEmpty()) {
        shown = TChatPicture::FromGraphic(*picture->Picture());
      } else if (!userFolder.isEmpty()) {
        // The one rule for received file names; a refused name is not looked up.
        shown = TChatPicture::FromFile(picture->PictureFileIn(userFolder + QStringLiteral("Images")));
      }
      if (shown.IsNull() && info.DefaultPicture != nullptr)
        shown = TChatPicture::FromGraphic(*info.DefaultPicture);
      if (shown.IsNull())
        shown = TChatPicture::FromFile(
            TPalvofn::GetLocalizedImageFile(QStringLiteral("Chat/PicMsgNotFound.png")));
      QString href;
      if (auto* link = dynamic_cast<TLinkPictureChatItem*>(picture)) {
        // A picture link follows the same rule as a text link: a local action in a remote message
        // gets no href, so the picture is shown as an ordinary one.
        if (origin == TChatOrigin::Local || !IsLocalActionLink(link->LinkType))
          href = LinkHref(m_links.Add(link->URL, link->LinkType, QString(), origin).RVItem);
      }
      // This four-part name is what FindPicture and PictureSizes split again at "@", for example
      // "id@ext@640@480". The width and height are those stated by the item, not those of the
      // image shown, which may be a placeholder.
      const QString name = QStringLiteral("%1@%2@%3@%4")
                               .arg(picture->GUID, picture->FileExt)
                               .arg(picture->Width)
                               .arg(picture->Height);
      AddPicture(cursor, std::move(shown), name, picture->AutoResize, href, senderTag);
    } else if (auto* audio = dynamic_cast<TAudioChatItem*>(item)) {
      // Only the first kMaxPlayersPerMessage voice items get a player widget; the rest of the
      // message is still added.
      if (++players > kMaxPlayersPerMessage) continue;
      AddPlayer(cursor, audio->FileID, audio->FileExt, audio->Seconds, audio->RecvUserID, audio->SendUserID,
                senderTag);
    } else if (auto* sysFace = dynamic_cast<TSysFaceChatItem*>(item)) {
      TFace* face = FaceList().FindByFileName(sysFace->FileName);
      if (face == nullptr || face->Picture() == nullptr) continue;
      TChatPicture shown = TChatPicture::FromGraphic(*face->Picture());
      // The stored graphic is the fallback. The file is read again for a GIF to get its animation,
      // and used only if it really is animated.
      if (face->Picture()->Kind() == TGraphicKind::Gif) {
        const TChatPicture animated = TChatPicture::FromFile(face->Folder() + face->FileName());
        if (animated.Animated()) shown = animated;
      }
      // The name is the face's token, which is how PictureSizes and FindPicture tell an emoticon
      // from a picture with a four-part name.
      AddPicture(cursor, std::move(shown), face->GetToken(), false, QString(), senderTag);
      rowText += face->ShortCut;
    } else if (dynamic_cast<TTabChatItem*>(item) != nullptr) {
      cursor.insertText(QStringLiteral("\t"), Tagged(sheet.CharFormat(0), senderTag));
      rowText += QLatin1Char('\t');
    }
  }
  cursor.endEditBlock();
  m_lastSenderTag = senderTag;
  m_rowTexts << (sender.isEmpty() ? rowText : sender + QStringLiteral(": ") + rowText);
  // Asking for the size makes the layout finish now, where it could otherwise be completed later
  // in steps.
  if (info.FormatNow) document()->documentLayout()->documentSize();
  if (scrollToEnd) ScrollToEnd();
  SchedulePlacePlayers();
  viewport()->update();
}

void TChatRecvRichView::ScrollToEnd() {
  // The scroll bar's maximum is only right once the whole document is laid out; without this call
  // the view could stop short of the new message.
  document()->documentLayout()->documentSize();
  verticalScrollBar()->setValue(verticalScrollBar()->maximum());
}

// Empties the view for reuse. Animations and players go first, while the document they refer to
// still has its content, and the document is cleared last.
void TChatRecvRichView::ClearAll() {
  m_animations->Clear();
  for (auto& [number, player] : m_players) delete player.frame.data();
  m_players.clear();
  m_pictures.clear();
  m_links.Clear();
  document()->clear();
  m_documentEmpty = true;
  m_messageCount = 0;
  // The value -1 differs from the 0 used for notices, so a notice after clearing does not look
  // like a continuation.
  m_lastSenderTag = -1;
  m_pressedPicture = -1;
  m_rowTexts.clear();
}

// ---- pictures ----

QString TChatRecvRichView::KeyAt(int position) const {
  // The last character of a document is its closing paragraph separator, which is never a picture,
  // so that position is refused along with negative ones.
  if (position < 0 || position + 1 >= document()->characterCount()) return QString();
  QTextCursor cursor(document());
  // Inside a block, charFormat describes the character to the left of the cursor, so the cursor
  // goes one past the character being asked about.
  cursor.setPosition(position + 1);
  const QTextCharFormat format = cursor.charFormat();
  return format.isImageFormat() ? format.toImageFormat().name() : QString();
}

// Goes from position to resource key, to number, to entry. A position without a picture ends as
// number -1 and gives null, so callers may pass the -1 of PictureAtPoint straight in.
TChatRecvRichView::TViewPicture* TChatRecvRichView::ViewPictureAt(int position) {
  const auto it = m_pictures.find(ViewPictureNumber(KeyAt(position)));
  return it == m_pictures.end() ? nullptr : it->second.get();
}

const TChatRecvRichView::TViewPicture* TChatRecvRichView::ViewPictureAt(int position) const {
  const auto it = m_pictures.find(ViewPictureNumber(KeyAt(position)));
  return it == m_pictures.end() ? nullptr : it->second.get();
}

// Returns a separate list, so callers can change the pictures while walking over it.
std::vector<int> TChatRecvRichView::PicturePositions() const {
  std::vector<int> positions;
  positions.reserve(m_pictures.size());
  for (const auto& [number, picture] : m_pictures) positions.push_back(picture->at.position());
  return positions;
}

QString TChatRecvRichView::PictureNameAt(int position) const {
  const TViewPicture* picture = ViewPictureAt(position);
  return picture != nullptr ? picture->name : QString();
}

QSize TChatRecvRichView::PictureSizeAt(int position) const {
  const TViewPicture* picture = ViewPictureAt(position);
  return picture != nullptr ? picture->shown : QSize();
}

const TChatPicture* TChatRecvRichView::PictureAt(int position) const {
  const TViewPicture* picture = ViewPictureAt(position);
  return picture != nullptr ? &picture->picture : nullptr;
}

// Shrinks a picture that is wider than the viewport less the margin and never enlarges one. With a
// limit of 300, a 600 by 400 picture becomes 300 by 200. Returns false if there is no picture, it
// may not be fitted, or it has no width.
bool TChatRecvRichView::FitPicture(int position) {
  TViewPicture* picture = ViewPictureAt(position);
  if (picture == nullptr || !picture->fit || picture->picture.Size().width() <= 0) return false;
  const QSize natural = picture->picture.Size();
  const int limit = viewport()->width() - kPictureFitMargin;
  QSize wanted = natural;
  if (limit > 0 && natural.width() > limit)
    wanted =
        QSize(limit,
              std::max(1, static_cast<int>(std::lround(double(limit) * natural.height() / natural.width()))));
  // Skips the scaling and the new layout when the size is already right, which matters because
  // this runs for every picture on each resize.
  if (wanted != picture->shown) {
    picture->shown = wanted;
    const QImage& image = picture->picture.Image();
    // Always scaled from the stored original, not from the last shown version, so quality is not
    // lost over repeated resizes. The new image replaces the old one under the same key, and
    // marking the position dirty makes the layout measure it again.
    document()->addResource(
        QTextDocument::ImageResource, QUrl(KeyAt(position)),
        wanted == natural ? image : image.scaled(wanted, Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
    document()->markContentsDirty(position, 1);
  }
  return true;
}

QStringList TChatRecvRichView::PictureSizes() const {
  QStringList sizes;
  for (const auto& [number, picture] : m_pictures) {
    const QStringList parts = picture->name.split(QLatin1Char('@'));
    if (parts.size() != 4) continue;  // an emoticon
    const QSize size = picture->picture.Size();
    sizes << QStringLiteral("%1 %2x%3").arg(parts[0]).arg(size.width()).arg(size.height());
  }
  return sizes;
}

// Searches from the newest picture back, so if a guid appears more than once the latest one is
// found. Returns -1 and leaves fileExt alone when there is no match.
int TChatRecvRichView::FindPicture(const QString& guid, QString& fileExt) const {
  for (auto it = m_pictures.rbegin(); it != m_pictures.rend(); ++it) {
    const QStringList parts = it->second->name.split(QLatin1Char('@'));
    if (parts.size() != 4 || parts[0] != guid) continue;
    bool widthOk = false;
    bool heightOk = false;
    parts[2].toInt(&widthOk);
    parts[3].toInt(&heightOk);
    if (!widthOk || !heightOk) continue;
    fileExt = parts[1];
    return it->second->at.position();
  }
  return -1;
}

// Swaps the image behind an existing key, so the name, link and place in the document remain. A
// null picture changes nothing.
void TChatRecvRichView::ReplacePicture(int position, TChatPicture picture) {
  TViewPicture* entry = ViewPictureAt(position);
  if (entry == nullptr || picture.IsNull()) return;
  const QString key = KeyAt(position);
  // The old animation is stopped before the new image is set under the same key, otherwise its
  // next frame could overwrite it.
  m_animations->Stop(key);
  const QByteArray animation = picture.AnimationBytes();
  entry->picture = std::move(picture);
  // Reset to the natural size first, because FitPicture compares with this value to decide whether
  // scaling is needed.
  entry->shown = entry->picture.Size();
  document()->addResource(QTextDocument::ImageResource, QUrl(key), entry->picture.Image());
  document()->markContentsDirty(position, 1);
  FitPicture(position);
  if (!animation.isEmpty()) m_animations->Start(key, animation);
  viewport()->update();
}

// A result of 0 means no failure and leaves the picture as it is; any other value puts the "not
// found" image in its place.
void TChatRecvRichView::PictureFailed(const QString& guid, int result) {
  if (result == 0) return;
  QString fileExt;
  const int position = FindPicture(guid, fileExt);
  if (position < 0) return;
  ReplacePicture(position, TChatPicture::FromFile(
                               TPalvofn::GetLocalizedImageFile(QStringLiteral("Chat/PicMsgNotFound.png"))));
}

void TChatRecvRichView::PictureArrived(const QString& guid, const QString& fileName) {
  QString fileExt;
  const int position = FindPicture(guid, fileExt);
  if (position < 0) return;
  TChatPicture picture = TChatPicture::FromFile(fileName);
  // If the file cannot be read as a picture, the placeholder stays.
  if (picture.IsNull()) return;
  ReplacePicture(position, std::move(picture));
  // The picture takes one character and the closing separator another, so with 50 characters a
  // last picture is at position 48. Only then does the view scroll, to keep the end visible after
  // the picture has grown.
  const bool last = position + 2 == document()->characterCount();
  if (last) ScrollToEnd();
}

// Returns the document position of the picture under a viewport point, or -1.
int TChatRecvRichView::PictureAtPoint(const QPoint& viewportPos) const {
  const QPointF documentPos(viewportPos.x() + horizontalScrollBar()->value(),
                            viewportPos.y() + verticalScrollBar()->value());
  const int hit = document()->documentLayout()->hitTest(documentPos, Qt::FuzzyHit);
  // The hit test gives a cursor position between characters: a point in the right half of a
  // picture at 10 may give 11. Both neighbours are tried, and the rectangle check rejects points
  // that are merely near a picture.
  for (const int candidate : {hit - 1, hit}) {
    const TViewPicture* picture = ViewPictureAt(candidate);
    if (picture != nullptr && ObjectRect(candidate, picture->shown).contains(viewportPos)) return candidate;
  }
  return -1;
}

int TChatRecvRichView::PressedPicture() const { return m_pressedPicture; }

// Opens the picture in the system's viewer through a temporary file. Linked pictures are left out,
// as a click on them runs the link.
void TChatRecvRichView::OpenPicture(int position) {
  const TViewPicture* picture = ViewPictureAt(position);
  const QString folder = TPalvofn::GetUserFolder();
  if (picture == nullptr || picture->hot || picture->picture.IsNull() || folder.isEmpty()) return;
  std::unique_ptr<TGraphic> graphic = picture->picture.ToGraphic();
  // The name is the same for every picture with that extension, so opening another one uses the
  // file again.
  const QString file = folder + QStringLiteral("temp") + picture->picture.Extension();
  try {
    TQuarvPicfn::SaveGraphicFile(*graphic, file);
  } catch (const EQuarvError& error) {
    chatguard::LogEventError(this, 0, error);
    // The file may be missing or incomplete after a failed save, so it is not opened.
    return;
  }
  TQuarvWinfn::ShellOpen(file);
}

// ---- links ----

void TChatRecvRichView::OnAnchorClicked(const QUrl& url) {
  // Only targets made by LinkHref are acted on, and the number must still be known to m_links.
  if (url.scheme() != kLinkScheme) return;
  bool ok = false;
  const int rvItem = url.path().toInt(&ok);
  TLinkInfo* link = ok ? m_links.FindByItem(rvItem) : nullptr;
  if (link == nullptr) return;
  viewport()->update();
  // Running the link may change m_links, for instance through RemoveLink, which would leave the
  // pointer dangling. The copy stays valid.
  const TLinkInfo copy = *link;
  ExecuteChatLink(copy.LinkType, copy.URL, this, copy.Origin);
}

// Removes every link to this address. Link text disappears from the document, while a linked
// picture stays and becomes an ordinary one.
void TChatRecvRichView::RemoveLink(const QString& url) {
  // Counting down keeps the indexes still to be visited valid after a deletion.
  for (int i = m_links.Count() - 1; i >= 0; --i) {
    const TLinkInfo& link = m_links.GetItem(i);
    if (link.URL != url) continue;
    // Taken before Delete, because the reference to the entry is no longer valid after it.
    const QString href = LinkHref(link.RVItem);
    m_links.Delete(i);
    // The runs of that link, from the end so that positions stay valid.
    std::vector<std::pair<int, int>> runs;
    // The runs are gathered before anything is edited, since changing the document would upset the
    // iteration over its fragments.
    for (QTextBlock block = document()->begin(); block.isValid(); block = block.next()) {
      for (auto it = block.begin(); !it.atEnd(); ++it) {
        const QTextFragment fragment = it.fragment();
        if (fragment.isValid() && fragment.charFormat().anchorHref() == href)
          runs.emplace_back(fragment.position(), fragment.length());
      }
    }
    // With runs at 5 and 12, removing the one at 12 first leaves 5 correct; the other way round,
    // 12 would have shifted.
    for (auto run = runs.rbegin(); run != runs.rend(); ++run) {
      QTextCursor cursor(document());
      cursor.setPosition(run->first);
      cursor.setPosition(run->first + run->second, QTextCursor::KeepAnchor);
      if (cursor.charFormat().isImageFormat()) {
        QTextImageFormat format = cursor.charFormat().toImageFormat();
        format.setAnchor(false);
        format.clearProperty(QTextFormat::AnchorHref);
        cursor.setCharFormat(format);
        // Clears the mark that suppresses the hint and the opening by double click, so both work
        // for this picture from now on.
        if (TViewPicture* picture = ViewPictureAt(run->first)) picture->hot = false;
      } else {
        cursor.removeSelectedText();
      }
    }
  }
  // Removed text shifts the positions behind it, so a remembered pressed position may no longer be
  // the same picture.
  m_pressedPicture = -1;
  viewport()->update();
}

// ---- voice players ----

QSizeF TChatRecvRichView::intrinsicSize(QTextDocument*, int, const QTextFormat& format) {
  const auto it = m_players.find(format.intProperty(kPlayerIdProperty));
  if (it == m_players.end() || it->second.frame == nullptr) return QSizeF(0, 0);
  return QSizeF(it->second.frame->size());
}

void TChatRecvRichView::drawObject(QPainter*, const QRectF&, QTextDocument*, int, const QTextFormat&) {
  // The player draws itself over the place the object keeps.
}

// Computes where an inline object of the given size appears, in viewport coordinates. An empty
// rectangle means that the position has no laid-out line.
QRect TChatRecvRichView::ObjectRect(int position, const QSize& size) const {
  const QTextBlock block = document()->findBlock(position);
  if (!block.isValid()) return {};
  // Lays the block out when it is not yet.
  document()->documentLayout()->blockBoundingRect(block);
  const QTextLayout* layout = block.layout();
  if (layout == nullptr) return {};
  const int inBlock = position - block.position();
  const QTextLine line = layout->lineForTextPosition(inBlock);
  if (!line.isValid()) return {};
  const QPointF origin = layout->position();
  const qreal left = origin.x() + line.cursorToX(inBlock) - horizontalScrollBar()->value();
  // Objects stand on the baseline, so the top is the baseline less the height. With a block at
  // 200, line at 40, ascent 60, height 48 and scroll 30, this gives 200 + 40 + 60 - 48 - 30 = 222.
  const qreal top = origin.y() + line.y() + line.ascent() - size.height() - verticalScrollBar()->value();
  return QRect(QPoint(qRound(left), qRound(top)), size);
}

// Many signals can arrive during one change, and the flag folds them into a single pass. The pass
// is queued because placing may itself lay out blocks, which should not happen inside a signal
// from the layout.
void TChatRecvRichView::SchedulePlacePlayers() {
  if (m_players.empty() || m_placeScheduled) return;
  m_placeScheduled = true;
  QMetaObject::invokeMethod(
      this,
      [this] {
        // Cleared before the work, so a layout change caused by the placing can schedule another
        // pass.
        m_placeScheduled = false;
        chatguard::RunGuarded(this, 0, [this] { PlacePlayers(); });
      },
      Qt::QueuedConnection);
}

void TChatRecvRichView::PlacePlayers() {
  for (auto& [number, player] : m_players) {
    if (player.frame == nullptr) continue;
    const QRect rect = ObjectRect(player.at.position(), player.frame->size());
    if (rect.isValid()) player.frame->move(rect.topLeft());
    // A player without a valid place is hidden, so it does not stay over unrelated text.
    player.frame->setVisible(rect.isValid());
  }
}

std::vector<TIMAudioMsgPlayerFrame*> TChatRecvRichView::Players() const {
  std::vector<TIMAudioMsgPlayerFrame*> frames;
  for (const auto& [number, player] : m_players) {
    if (player.frame != nullptr) frames.push_back(player.frame.data());
  }
  return frames;
}

// ---- events ----

bool TChatRecvRichView::event(QEvent* event) {
  return chatguard::HandleGuarded(
      this, event, [&] { return QTextBrowser::event(event); }, [this] { Q_EMIT EventFailed(); });
}

bool TChatRecvRichView::viewportEvent(QEvent* event) {
  return chatguard::HandleGuarded(
      this, event,
      [&] {
        if (event->type() == QEvent::ToolTip) {
          // A picture's hint: a hot picture has none, any other says how to see it whole.
          const auto* help = static_cast<QHelpEvent*>(event);
          // Tooltip positions reach this handler in viewport coordinates, which is what
          // PictureAtPoint expects.
          if (const TViewPicture* picture = ViewPictureAt(PictureAtPoint(help->pos()))) {
            if (picture->hot) {
              QToolTip::hideText();
            } else {
              QToolTip::showText(help->globalPos(), AppStr().DblClickViewPicture, viewport());
            }
            return true;
          }
        }
        return QTextBrowser::viewportEvent(event);
      },
      [this] { Q_EMIT EventFailed(); });
}

void TChatRecvRichView::mousePressEvent(QMouseEvent* event) {
  // Remembered so that release and double click can tell whether they concern the picture that was
  // pressed.
  m_pressedPicture = PictureAtPoint(event->position().toPoint());
  QTextBrowser::mousePressEvent(event);
}

void TChatRecvRichView::mouseReleaseEvent(QMouseEvent* event) {
  // The base class goes first because it finishes text selection and may run a clicked link. If
  // that link removes itself, m_pressedPicture is -1 afterwards and nothing is selected below.
  QTextBrowser::mouseReleaseEvent(event);
  const int picture = PictureAtPoint(event->position().toPoint());
  if (m_pressedPicture >= 0 && picture == m_pressedPicture && !textCursor().hasSelection()) {
    // The picture itself selected, so that copying takes it.
    QTextCursor cursor(document());
    cursor.setPosition(picture);
    cursor.setPosition(picture + 1, QTextCursor::KeepAnchor);
    setTextCursor(cursor);
  }
}

void TChatRecvRichView::mouseDoubleClickEvent(QMouseEvent* event) {
  const int picture = PictureAtPoint(event->position().toPoint());
  // The second press of a double click arrives as this event and not as a press, so
  // m_pressedPicture still comes from the first one.
  if (picture >= 0 && picture == m_pressedPicture) {
    const TViewPicture* shown = ViewPictureAt(picture);
    if (shown != nullptr && !shown->hot) {
      OpenPicture(picture);
      event->accept();
      return;
    }
  }
  QTextBrowser::mouseDoubleClickEvent(event);
}

void TChatRecvRichView::resizeEvent(QResizeEvent* event) {
  // The base class handles the new size before the pictures are fitted to the viewport's width and
  // the players are moved.
  QTextBrowser::resizeEvent(event);
  if (m_autoFitPictures) {
    for (const int position : PicturePositions()) FitPicture(position);
  }
  SchedulePlacePlayers();
}

// A menu set through SetPopupMenu takes the place of the built-in one.
void TChatRecvRichView::contextMenuEvent(QContextMenuEvent* event) {
  acCopy->setEnabled(textCursor().hasSelection());
  acSelectAll->setEnabled(!IsEmpty());
  PopupChatMenu(m_popupMenu != nullptr ? m_popupMenu : ppView, *event,
                viewport()->mapToGlobal(cursorRect().bottomLeft()));
  event->accept();
}

QVariant TChatRecvRichView::loadResource(int, const QUrl&) {
  // Every picture the view shows is a resource it added itself: nothing is
  // ever fetched by a name that came with a message.
  return QVariant();
}

// The caller owns the returned object. Without a selection it is empty but not null.
QMimeData* TChatRecvRichView::createMimeDataFromSelection() const {
  auto* data = new QMimeData();
  const QTextCursor cursor = textCursor();
  if (!cursor.hasSelection()) return data;
  QString text = cursor.selection().toPlainText();
  // Pictures and players are single object characters in the text and would appear as stray
  // symbols when pasted.
  text.remove(QChar::ObjectReplacementCharacter);
  data->setText(text);
  // The first picture of the selection goes with the text (a copied
  // message keeps its picture).
  for (const auto& [number, picture] : m_pictures) {
    const int position = picture->at.position();
    if (position >= cursor.selectionStart() && position < cursor.selectionEnd()) {
      // The stored image is used, so a picture shrunk to fit the window is copied at its natural
      // size.
      data->setImageData(picture->picture.Image());
      break;
    }
  }
  return data;
}

}  // namespace quarv
