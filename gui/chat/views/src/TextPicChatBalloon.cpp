/*
 * Builds one chat message as a flow of characters, line breaks, pictures and voice players, and
 * paints it in a speech balloon. SetMessage turns the message's items into pieces and calls
 * Layout, which places them relative to the content's corner and joins characters into runs. Draw
 * paints the runs and moves the child widgets to the same origin. Pieces refer to fonts and links
 * by index, so m_fonts and m_links must be cleared together with them. GetHeight and Draw lay out
 * again after a width change, and hit testing uses the row of the last Draw.
 */
#include "quarv/TextPicChatBalloon.h"

#include <QPainter>
#include <algorithm>
#include <cmath>

#include "quarv/AppInfo.h"
#include "quarv/AudioPlayerContent.h"
#include "quarv/CRLFContent.h"
#include "quarv/CharContent.h"
#include "quarv/ChatData.h"
#include "quarv/ChatFont.h"
#include "quarv/ChatItemList.h"
#include "quarv/ChatItems.h"
#include "quarv/ChatRecvBalloonView.h"
#include "quarv/ContentImage.h"
#include "quarv/Face.h"
#include "quarv/FaceList.h"
#include "quarv/GraphicContent.h"
#include "quarv/IMAudioMsgPlayerFram.h"
#include "quarv/ImageContainer.h"
#include "quarv/PalvoConsts.h"
#include "quarv/PalvoPictures.h"
#include "quarv/PalvoUtils.h"
#include "quarv/QuarvBitmap.h"
#include "quarv/QuarvSystem.h"
#include "quarv/RVStyleEx.h"
#include "quarv/TabContent.h"
#include "quarv/User.h"
#include "quarv/UserDB.h"
#include "quarv/WindowContext.h"

namespace quarv {

const QColor TTextPicChatBalloon::kLinkHotColor(1, 146, 215);
const QColor TTextPicChatBalloon::kRightPlayerColor(211, 240, 255);

namespace {

// The voice players of one message, as in the rich view.
constexpr int kMaxPlayers = 10;
// The nine-grid margins of the body pictures.
constexpr int kBodyMargin = 8;

// AddText deals with carriage returns and line feeds before it asks this, so they do not end up as
// spaces, while a tab inside a text does.
bool IsShownAsSpace(QChar c) {
  return c.category() == QChar::Other_Control || c == QChar::LineSeparator ||
         c == QChar::ParagraphSeparator || c == QChar::ObjectReplacementCharacter;
}

// An empty line keeps one line of height: it gets a space.
bool LineIsEmpty(const QString& text, qsizetype from) {
  while (from < text.size() && text.at(from) == QLatin1Char('\r')) ++from;
  // The end of the text counts as an empty line too, so "a" followed by a line feed gets a second
  // line with a space on it.
  return from == text.size() || text.at(from) == QLatin1Char('\n');
}

// Characters of scripts written without spaces (CJK and wider) may break
// anywhere; other characters run together into words that wrap whole.
bool BreaksAnywhere(char32_t code) { return code >= 0x2E80; }

// True when a line may end between the two pieces.
bool MayBreakBetween(const TBaseContent* before, const TBaseContent* piece) {
  // Without a character on both sides there is no word to keep together: at a line's start, after
  // a line break, and next to a picture, player or tab.
  if (before == nullptr || before->Kind() != TContentKind::Char || piece->Kind() != TContentKind::Char)
    return true;
  const char32_t a = static_cast<const TCharContent*>(before)->Code;
  const char32_t b = static_cast<const TCharContent*>(piece)->Code;
  // A hyphen allows a break after it but not before it: "well-known" may split into "well-" and
  // "known", and the hyphen stays with "well".
  return a == U' ' || b == U' ' || a == U'-' || BreaksAnywhere(a) || BreaksAnywhere(b);
}

TState4Picture& ArrowPicture(uint8_t side) {
  return side == TBaseChatBalloon::kSideLeft ? Pictures().App().MsgBalloonLeftArrow()
                                             : Pictures().App().MsgBalloonRightArrow();
}

}  // namespace

TTextPicChatBalloon::TTextPicChatBalloon(TChatRecvBalloonView* view, uint8_t side)
    : TBaseChatBalloon(view, side) {}

TTextPicChatBalloon::~TTextPicChatBalloon() = default;

// The returned index is what the pieces store, so entries may be appended but not reordered or
// removed while pieces exist.
int TTextPicChatBalloon::AddFont(const QFont& font, const QColor& color) {
  TFont entry;
  entry.font = font;
  entry.color = color;
  entry.measureId = View()->MeasureId(font);
  m_fonts.push_back(entry);
  return static_cast<int>(m_fonts.size()) - 1;
}

// Ownership goes to m_owned and the reading order to m_contents. The raw pointer is taken before
// the move and stays good, because moving a unique_ptr does not move the object it holds.
template <class T>
T* TTextPicChatBalloon::AddOwned(std::unique_ptr<T> piece) {
  T* raw = piece.get();
  m_owned.push_back(std::move(piece));
  m_contents.push_back(raw);
  return raw;
}

// The font must already be a valid index into m_fonts; it is not checked here. m_contents keeps
// the address of the new element, so m_chars has to be a container whose elements stay in place
// when it grows at the end.
void TTextPicChatBalloon::AddChar(char32_t code, int font, int link) {
  TCharContent& piece = m_chars.emplace_back();
  piece.FontIndex = font;
  piece.Code = code;
  piece.LinkIndex = link;
  const QSizeF size = View()->MeasureChar(m_fonts[static_cast<size_t>(font)].measureId, code);
  piece.Width = size.width();
  piece.Height = size.height();
  m_contents.push_back(&piece);
}

// Walks the UTF-16 units and appends one piece for each shown character. An "a", two line feeds
// and a "b" become a, break, space, break, b: the space comes from LineIsEmpty seeing the second
// line feed right after the first.
void TTextPicChatBalloon::AddText(const QString& text, int font, int link) {
  for (qsizetype i = 0; i < text.size(); ++i) {
    const QChar c = text.at(i);
    if (c == QLatin1Char('\r')) continue;
    if (c == QLatin1Char('\n')) {
      // A line break inside a text, as the rich view shows it.
      AddOwned(std::make_unique<TCRLFContent>());
      if (LineIsEmpty(text, i + 1)) AddChar(U' ', font, link);
      continue;
    }
    if (c.isLowSurrogate()) continue;  // taken with its high surrogate, or alone: nothing
    char32_t code = c.unicode();
    if (c.isHighSurrogate()) {
      if (i + 1 < text.size() && text.at(i + 1).isLowSurrogate()) {
        code = QChar::surrogateToUcs4(c, text.at(i + 1));
        // Steps over the low half, which is now part of the code.
        ++i;
      } else {
        // A high surrogate without its partner shows as U+FFFD, whereas a low one on its own is
        // dropped above.
        code = QChar::ReplacementCharacter;
      }
    } else if (IsShownAsSpace(c)) {
      code = U' ';
    }
    AddChar(code, font, link);
  }
}

// Reads Hint, LinkIndex and IsFace once, so the caller sets them before handing the piece over.
// The handlers capture the raw piece and this balloon, and both must outlive the image's signals.
// The view is the context object, so Qt drops the connections when either the image or the view is
// destroyed.
void TTextPicChatBalloon::AddPicture(std::unique_ptr<TGraphicContent> piece) {
  TGraphicContent* raw = piece.get();
  TContentImage* image = raw->Container()->Image();
  image->setToolTip(raw->Hint);
  if (raw->LinkIndex >= 0 && !raw->IsFace) image->setCursor(Qt::PointingHandCursor);
  TChatRecvBalloonView* view = View();
  QObject::connect(image, &TContentImage::Pressed, view,
                   [view, this, raw] { view->GraphicPressed(this, raw); });
  QObject::connect(image, &TContentImage::Clicked, view,
                   [view, this, raw] { view->GraphicClicked(this, raw); });
  QObject::connect(image, &TContentImage::DoubleClicked, view,
                   [view, raw] { view->GraphicDoubleClicked(raw); });
  AddOwned(std::move(piece));
}

// Replaces the whole content, so it can be called again on the same balloon. Pointers to pieces
// handed out earlier are invalid afterwards.
void TTextPicChatBalloon::SetMessage(const TChatData& chatData, const TGraphic* defaultPicture,
                                     TDateTime time, int state, bool showPictures) {
  MessageXml = chatData.SaveToXmlText(true);
  Time = time;
  IsAutoReply = chatData.IsAutoReply;
  MessageID = chatData.MessageID;
  State = state;
  Origin = chatData.Origin();
  // m_controls and m_contents only point into m_owned and m_chars, so the pointers go before the
  // pieces they refer to.
  m_controls.clear();
  m_contents.clear();
  m_owned.clear();
  m_chars.clear();
  m_fonts.clear();
  m_links.Clear();
  m_runs.clear();
  // The piece under the mouse has just been destroyed, and Draw reads its LinkIndex.
  m_hot = nullptr;
  m_text.clear();

  const TChatFontList& fonts = *chatData.FontList();
  // The message's fonts go in first and in their own order, so a text item's FontIndex is also its
  // index in m_fonts. Fonts added later for single items come after them.
  for (int i = 0; i < fonts.GetCount(); ++i) {
    TVclFont font;
    font.Font = View()->FormFont();
    const TChatFont& chatFont = *fonts.GetItem(i);
    chatFont.AssignTo(font);
    // Set after AssignTo so that it has the last word on the size. A size of 0 or less becomes the
    // default, and the result is held between 6 and 72 points: 200 gives 72, 2 gives 6.
    font.Font.setPointSize(
        std::clamp(chatFont.Size > 0 ? chatFont.Size : TRVStyleEx::kDefaultFontSize, 6, 72));
    AddFont(font.Font, TRVStyleEx::ColorOf(font.Color));
  }
  // A message may bring no fonts at all. Index 0 is used as the fallback below, so each branch
  // that needs it calls this first.
  auto ensureFont = [&] {
    if (m_fonts.empty()) AddFont(View()->FormFont(), Qt::black);
  };

  const QString userFolder = showPictures ? TPalvofn::GetUserFolder() : QString();
  QWidget* viewport = View()->viewport();
  int players = 0;
  const TChatItemList& items = *chatData.ItemList();
  for (int i = 0; i < items.GetCount(); ++i) {
    const TBaseChatItem* item = items.GetItem(i);
    if (item == nullptr) continue;
    // The flag is ignored on the first item, which begins the first line anyway. In m_text a space
    // stands for the break, unless nothing has been collected yet.
    if (i > 0 && item->NewLine) {
      AddOwned(std::make_unique<TCRLFContent>());
      if (!m_text.isEmpty()) m_text += QLatin1Char(' ');
    }
    if (const auto* text = dynamic_cast<const TTextChatItem*>(item)) {
      // The auto-reply wording is put round the text only when the very first item is a text.
      QString shown = i == 0 && IsAutoReply ? WideFormat(AppStr().AutoReplyFmt, text->Text) : text->Text;
      if (shown.isEmpty() && item->NewLine) shown = QStringLiteral(" ");  // an empty line keeps its height
      // Judged before ensureFont can add the fallback. With an empty font list even index 0 is
      // invalid here: the text is then shown in the fallback font, and a link item becomes plain
      // text without an entry in m_links.
      const bool validFont = text->FontIndex >= 0 && text->FontIndex < static_cast<int>(m_fonts.size());
      ensureFont();
      int font = validFont ? text->FontIndex : 0;
      int link = -1;
      if (const auto* linkItem = dynamic_cast<const TLinkTextChatItem*>(text)) {
        if (Origin == TChatOrigin::Remote && IsLocalActionLink(linkItem->LinkType)) {
          // Plain text: it must not look as if it could act on this computer.
          QFont plain = m_fonts[static_cast<size_t>(font)].font;
          plain.setUnderline(false);
          // A new entry instead of a change to the existing one, because other items may use the
          // same font index. The link stays -1, so this text neither lights up under the mouse nor
          // reacts to a click.
          font = AddFont(plain, Qt::black);
        } else if (validFont) {
          link = m_links.Add(TLink{linkItem->GroupGUID, linkItem->LinkType, linkItem->URL, Origin});
        }
      }
      AddText(shown, font, link);
      // Takes the text as one string, with the line breaks that AddText turned into pieces.
      m_text += shown;
    } else if (dynamic_cast<const TDitherChatItem*>(item) != nullptr) {
      ensureFont();
      AddText(ImStr().SendADither, 0, -1);
      m_text += ImStr().SendADither;
    } else if (const auto* picture = dynamic_cast<const TPictureChatItem*>(item)) {
      // Leaves no piece and no text behind. System faces have their own branch and show regardless
      // of this setting.
      if (!showPictures) continue;
      TChatPicture shown;
      // The sources are tried in order until one gives a picture: the one carried by the item, the
      // file in the user's Images folder, the caller's default picture, and last the "not found"
      // image.
      if (picture->Picture() != nullptr && !picture->Picture()->IsEmpty()) {
        shown = TChatPicture::FromGraphic(*picture->Picture());
      } else if (!userFolder.isEmpty()) {
        // The one rule for received file names; a refused name is not looked up.
        shown = TChatPicture::FromFile(picture->PictureFileIn(userFolder + QStringLiteral("Images")));
      }
      if (shown.IsNull() && defaultPicture != nullptr) shown = TChatPicture::FromGraphic(*defaultPicture);
      if (shown.IsNull())
        shown = TChatPicture::FromFile(
            TPalvofn::GetLocalizedImageFile(QStringLiteral("Chat/PicMsgNotFound.png")));
      // The receive area always gives a default picture.
      QuarvAssert(!shown.IsNull(), QStringLiteral("a picture piece without any picture"));
      auto piece = std::make_unique<TGraphicContent>(viewport);
      piece->GUID = picture->GUID;
      piece->FileExt = picture->FileExt;
      piece->AutoResize = picture->AutoResize;
      piece->FixedWidth = picture->Width;
      piece->FixedHeight = picture->Height;
      piece->Hint = picture->ShowHint ? AppStr().DblClickViewPicture : QString();
      if (const auto* link = dynamic_cast<const TLinkPictureChatItem*>(picture)) {
        // A link that would act on this computer is registered only for a message of local origin.
        // Otherwise the picture is shown without an entry in m_links.
        if (Origin == TChatOrigin::Local || !IsLocalActionLink(link->LinkType))
          piece->LinkIndex = m_links.Add(TLink{QString(), link->LinkType, link->URL, Origin});
      }
      piece->SetPicture(std::move(shown));
      AddPicture(std::move(piece));
    } else if (const auto* audio = dynamic_cast<const TAudioChatItem*>(item)) {
      // The counter also rises for skipped items: the tenth voice still gets a player, the
      // eleventh and later ones leave no piece.
      if (++players > kMaxPlayers) continue;
      auto piece = std::make_unique<TAudioPlayerContent>();
      auto* frame = CreateFrame<TIMAudioMsgPlayerFrame>(viewport);
      // Shared by all balloons and never reset, so that players of different messages under the
      // same viewport get different object names.
      static int lastPlayer = 0;
      frame->setObjectName(QStringLiteral("TIMAudioMsgPlayerFrame%1").arg(++lastPlayer));
      frame->SetBackColor(Side() == kSideLeft ? QColor(Qt::white) : kRightPlayerColor);
      TUserDB* db = WindowCtx().MyUserDB();
      // Without a user database the voice counts as unread.
      const int readState = db != nullptr ? db->ChatAudiosTable().GetReadState(audio->FileID) : 0;
      frame->SetAudio(audio->FileID, audio->FileExt, readState, audio->Seconds, audio->RecvUserID,
                      audio->SendUserID);
      // ShowControls makes the player visible later; until Draw has placed it, it has no proper
      // position in the view.
      frame->hide();
      piece->Player = frame;
      // Read after SetAudio, because the frame's width follows the length of the voice, for
      // example 162 pixels for 23 seconds.
      piece->Width = frame->width();
      piece->Height = frame->height();
      AddOwned(std::move(piece));
    } else if (const auto* sysFace = dynamic_cast<const TSysFaceChatItem*>(item)) {
      TFace* face = FaceList().FindByFileName(sysFace->FileName);
      // A face that is unknown or has no picture is left out entirely, its shortcut in m_text
      // included.
      if (face == nullptr || face->Picture() == nullptr || face->Picture()->IsEmpty()) continue;
      auto piece = std::make_unique<TGraphicContent>(viewport);
      piece->GUID = face->FileName();
      // The extension keeps its dot: "smile.gif" gives ".gif", and a name without a dot gives an
      // empty extension.
      const int dot = face->FileName().lastIndexOf(QLatin1Char('.'));
      piece->FileExt = dot >= 0 ? face->FileName().mid(dot) : QString();
      piece->AutoResize = false;
      piece->IsFace = true;
      piece->Container()->SetOpaque(false);
      piece->Hint = face->Caption;
      TChatPicture shown = TChatPicture::FromGraphic(*face->Picture());
      // For a GIF the file itself is tried as well, and replaces the picture made above only if it
      // really is animated. A missing or still file leaves that picture in use.
      if (face->Picture()->Kind() == TGraphicKind::Gif) {
        TChatPicture animated = TChatPicture::FromFile(face->Folder() + face->FileName());
        if (animated.Animated()) shown = std::move(animated);
      }
      piece->SetPicture(std::move(shown));
      AddPicture(std::move(piece));
      m_text += face->ShortCut;
    } else if (dynamic_cast<const TTabChatItem*>(item) != nullptr) {
      ensureFont();
      // A tab is a piece of fixed width, not a jump to a tab stop. It is measured in the first
      // font whatever the text around it uses; with a space 4 wide it takes 16.
      const QSizeF space = View()->MeasureChar(m_fonts.front().measureId, U' ');
      auto piece = std::make_unique<TTabContent>();
      piece->Width = 4 * space.width();
      piece->Height = space.height();
      AddOwned(std::move(piece));
      m_text += QLatin1Char('\t');
    }
  }
  // The pieces that show a child control, for placing, showing and hiding them.
  m_controls.clear();
  for (const auto& content : m_contents) {
    if (content->Kind() == TContentKind::Graphic || content->Kind() == TContentKind::AudioPlayer)
      m_controls.push_back(static_cast<TBaseRectContent*>(content));
  }
  // Comes last because Layout finds the pictures to size through m_controls.
  Layout();
}

// Meant for the pieces in m_controls only: whatever is not a picture is cast to a voice player.
// The result can be null, so callers check it.
QWidget* TTextPicChatBalloon::ControlOf(TBaseRectContent* piece) {
  if (piece->Kind() == TContentKind::Graphic) return static_cast<TGraphicContent*>(piece)->Container();
  return static_cast<TAudioPlayerContent*>(piece)->Player.data();
}

// Takes off an arrow on both sides, measured on the left one for either side. A balloon without an
// avatar gets part of the space back.
int TTextPicChatBalloon::AvailableWidth() const {
  const int arrow = Pictures().App().MsgBalloonLeftArrow().GetBitmap().GetWidth();
  return View()->ClientWidth() - 2 * arrow - kSideSpace + (HasAvatar() ? 0 : kNoAvatarGain);
}

// The order matters: pictures are fitted to the width first, since FlowLayout needs final sizes,
// and runs are built from the positions it sets. Players keep the size of their frame.
void TTextPicChatBalloon::Layout() {
  const int width = AvailableWidth();
  for (TBaseRectContent* piece : m_controls) {
    if (piece->Kind() != TContentKind::Graphic) continue;
    auto* picture = static_cast<TGraphicContent*>(piece);
    const QSizeF size = picture->SizeFor(width);
    picture->Width = size.width();
    picture->Height = size.height();
  }
  FlowLayout(width);
  BuildRuns();
  // Stores the client width and not the narrower available width, because GetHeight and Draw
  // compare with the client width.
  m_laidOutWidth = View()->ClientWidth();
}

// Fills lines from left to right and moves whole words down. With a width of 100 and characters 30
// wide, "a bcd" puts a, space and b at 0, 30 and 60. The c would end at 120, so b moves to the
// start of the next line, c follows at 30 and d at 60.
void TTextPicChatBalloon::FlowLayout(int width) {
  double x = 0;
  double y = 0;
  double lineHeight = 0;
  // The first piece of the present line and of the word being placed.
  size_t lineStart = 0;
  size_t wordStart = 0;
  const TBaseContent* before = nullptr;
  bool first = true;
  auto newLine = [&](size_t at) {
    // A line without pieces has height 0, so two breaks in a row would collapse into one. That is
    // why empty lines are given a space when the pieces are made.
    y += lineHeight;
    x = 0;
    lineHeight = 0;
    lineStart = at;
  };
  for (size_t i = 0; i < m_contents.size(); ++i) {
    TBaseContent* content = m_contents[i];
    if (content->Kind() == TContentKind::LineBreak) {
      // A break before any other piece does not move down, as there is no line to end yet.
      if (!first) newLine(i + 1);
      lineStart = wordStart = i + 1;
      first = false;
      before = nullptr;
      continue;
    }
    first = false;
    // Everything except a line break is treated as a piece with a rectangle. A new kind without
    // one has to be handled above this cast.
    auto* piece = static_cast<TBaseRectContent*>(content);
    if (MayBreakBetween(before, piece)) wordStart = i;
    before = content;
    // A piece that does not fit starts a new line, unless it is the line's
    // first; a word that began on this line moves down whole, and a word
    // wider than the line breaks where it stops fitting.
    if (x > 0 && x + piece->Width >= width) {
      if (wordStart > lineStart) {
        // The closed line is measured again from the pieces that stay, because the word moving
        // down may have held its tallest character.
        double kept = 0;
        for (size_t k = lineStart; k < wordStart; ++k) {
          if (m_contents[k]->IsRect())
            kept = std::max(kept, static_cast<TBaseRectContent*>(m_contents[k])->Height);
        }
        lineHeight = kept;
        newLine(wordStart);
        // Holds characters only, since any other piece ends a word. When piece i itself starts the
        // word the range is empty and just the new line remains.
        for (size_t k = wordStart; k < i; ++k) {
          auto* moved = static_cast<TBaseRectContent*>(m_contents[k]);
          moved->X = x;
          moved->Y = y;
          lineHeight = std::max(lineHeight, moved->Height);
          x += moved->Width;
        }
      }
      // Reached with the word already at the start of its line, or moved there and still too wide;
      // it is then split before piece i. A piece that would end exactly at the width also goes
      // down: at 70 with 30 wide in a width of 100 it does not stay.
      if (x > 0 && x + piece->Width >= width) newLine(i);
      // After a split the word's earlier part lies on a closed line, so the start is pulled up to
      // the present line and those pieces are not moved again.
      wordStart = std::max(wordStart, lineStart);
    }
    piece->X = x;
    piece->Y = y;
    lineHeight = std::max(lineHeight, piece->Height);
    x += piece->Width;
  }
  double right = 0;
  double bottom = 0;
  for (const auto& content : m_contents) {
    if (!content->IsRect()) continue;
    const auto* piece = static_cast<const TBaseRectContent*>(content);
    right = std::max(right, piece->X + piece->Width);
    bottom = std::max(bottom, piece->Y + piece->Height);
  }
  // The extent comes from the placed pieces, so a break at the very end adds no height and a
  // message without pieces measures 0 by 0.
  m_contentWidth = static_cast<int>(std::lround(right));
  m_contentHeight = static_cast<int>(std::lround(bottom));
}

// Joins characters that stand side by side on one line with the same font and link, so that Draw
// paints a run at once instead of each character. It has to run again whenever positions, codes or
// links change.
void TTextPicChatBalloon::BuildRuns() {
  m_runs.clear();
  QString text;
  TRun run;
  const TCharContent* last = nullptr;
  auto flush = [&] {
    if (last == nullptr || text.isEmpty()) return;
    run.text.setText(text);
    run.text.setTextFormat(Qt::PlainText);
    run.text.setPerformanceHint(QStaticText::AggressiveCaching);
    // Does the text layout now and not in the first paint. The font must be the one Draw sets for
    // this run.
    run.text.prepare(QTransform(), m_fonts[static_cast<size_t>(run.font)].font);
    m_runs.push_back(run);
    text.clear();
    last = nullptr;
  };
  for (const auto& content : m_contents) {
    const auto* ch =
        content->Kind() == TContentKind::Char ? static_cast<const TCharContent*>(content) : nullptr;
    // Comparing Y exactly works because FlowLayout gives all pieces of a line the same value. X
    // gets a small tolerance for rounding.
    const bool joins = ch != nullptr && last != nullptr && ch->Y == last->Y &&
                       ch->FontIndex == last->FontIndex && ch->LinkIndex == last->LinkIndex &&
                       std::abs(ch->X - (last->X + last->Width)) < 0.01;
    if (!joins) flush();
    if (ch == nullptr) continue;
    if (last == nullptr) {
      run = TRun();
      run.at = QPointF(ch->X, ch->Y);
      run.font = ch->FontIndex;
      run.link = ch->LinkIndex;
    }
    // Codes above U+FFFF need two units in a QString: U+1F600 becomes D83D DE00.
    if (QChar::requiresSurrogates(ch->Code)) {
      text += QChar(QChar::highSurrogate(ch->Code));
      text += QChar(QChar::lowSurrogate(ch->Code));
    } else {
      text += QChar(static_cast<char16_t>(ch->Code));
    }
    last = ch;
  }
  // The last run has no following piece that would close it.
  flush();
}

// Lays out first if the width changed, so the height fits the present width. The row is never
// lower than the avatar, and the gap to the next row is added on top.
int TTextPicChatBalloon::GetHeight() {
  if (m_laidOutWidth != View()->ClientWidth()) Layout();
  const int named = HasAvatar() && ShowName ? kNameHeight : 0;
  return std::max(kAvatarSize, m_contentHeight + 2 * kPadding + named) + kRowGap;
}

// Derives every rectangle from the row and the content size alone. Painting, the error mark and
// hit testing all use it, so they agree as long as Layout has run.
TTextPicChatBalloon::TGeometry TTextPicChatBalloon::GeometryFor(const QRect& row) const {
  TGeometry g;
  const QSize arrow(ArrowPicture(Side()).GetBitmap().GetWidth(),
                    ArrowPicture(Side()).GetBitmap().GetHeight());
  const bool avatar = HasAvatar();
  const bool named = avatar && ShowName;
  const int bodyWidth = m_contentWidth + 2 * kPadding;
  const int bodyY = named ? row.y() + kNameHeight : row.y();
  // Below a name the body is just as high as its content needs. Without a name it is at least as
  // high as the avatar beside it.
  const int bodyHeight =
      named ? m_contentHeight + 2 * kPadding : std::max(kAvatarSize, m_contentHeight + 2 * kPadding);
  const int arrowY = named ? row.y() + kNameHeight + kPadding : row.y() + (kAvatarSize - arrow.height()) / 2;
  if (Side() == kSideLeft) {
    g.avatar = QRect(row.x() + kPadding, row.y(), avatar ? kAvatarSize : 0, kAvatarSize);
    if (named) g.name = QRect(row.x() + 56, row.y(), row.width() - 64, kNameHeight);
    const int arrowX = g.avatar.x() + g.avatar.width() + 4;
    g.arrow = QRect(QPoint(arrowX, arrowY), arrow);
    // The body starts on the arrow's last pixel column, so no gap shows between them.
    g.body = QRect(arrowX + arrow.width() - 1, bodyY, bodyWidth, bodyHeight);
  } else {
    // Without an avatar the rectangle has no width, yet it still marks the edge from which the
    // arrow is placed.
    g.avatar = avatar ? QRect(row.x() + row.width() - 48, row.y(), kAvatarSize, kAvatarSize)
                      : QRect(row.x() + row.width() - kPadding, row.y(), 0, kAvatarSize);
    if (named) g.name = QRect(row.x() + kPadding, row.y(), row.width() - 64, kNameHeight);
    const int arrowX = g.avatar.x() - 4 - arrow.width();
    g.arrow = QRect(QPoint(arrowX, arrowY), arrow);
    // Overlaps the arrow by two columns: with the arrow at 200 and a body 100 wide, the body
    // covers 102 to 201.
    g.body = QRect(arrowX - bodyWidth + 2, bodyY, bodyWidth, bodyHeight);
  }
  // Centres the content in a body stretched to the avatar's height. If the body is 40 high, the
  // padding 8 and the content 16, extra is 8 and the content moves down by 4.
  const double extra = g.body.height() - m_contentHeight - 2 * kPadding;
  g.contentOrigin = QPointF(g.body.x() + kPadding, g.body.y() + kPadding + (extra > 0 ? extra / 2 : 0));
  return g;
}

void TTextPicChatBalloon::Draw(QPainter& g, const QRect& row) {
  if (m_laidOutWidth != View()->ClientWidth()) Layout();
  // PieceAt and LinkAreas work out the content's position from this row.
  m_lastRow = row;
  const TGeometry geometry = GeometryFor(row);
  TChatRecvBalloonView* view = View();
  if (view->Highlight()) {
    if (view->SelectedBalloon() == this) {
      g.fillRect(row.translated(0, -4), AppInfo().GetSelectedItemBrush());
    } else if (view->HotBalloon() == this) {
      g.fillRect(row.translated(0, -4), AppInfo().GetHotItemBrush());
    }
  }
  if (Avatar != nullptr) {
    const QImage& picture = Avatar->GetNormalAvatar().GetGPImage();
    if (!picture.isNull()) g.drawImage(geometry.avatar.topLeft(), View()->RoundAvatar(picture));
    if (ShowName) {
      // The name as it fits, made again only when it or the width changed.
      const QString full = Avatar->GetDisplayName();
      if (full != m_nameFull || geometry.name.width() != m_nameWidth) {
        m_nameFont = TPalvofn::CreateDefaultFont();
        m_nameFull = full;
        m_nameWidth = geometry.name.width();
        m_nameShown = QFontMetrics(m_nameFont).elidedText(full, Qt::ElideRight, m_nameWidth);
      }
      g.setFont(m_nameFont);
      g.setPen(Qt::black);
      g.drawText(
          geometry.name,
          Qt::TextSingleLine | Qt::AlignVCenter | (Side() == kSideLeft ? Qt::AlignLeft : Qt::AlignRight),
          m_nameShown);
    }
  }
  TState4Picture& body =
      Side() == kSideLeft ? Pictures().App().MsgBalloonLeft() : Pictures().App().MsgBalloonRight();
  if (!body.GetBitmap().IsEmpty())
    body.GetBitmap().DrawNineGrid(g, QRectF(geometry.body), kBodyMargin, kBodyMargin, kBodyMargin,
                                  kBodyMargin);
  if (!ArrowPicture(Side()).GetBitmap().IsEmpty())
    ArrowPicture(Side()).GetBitmap().Draw(g, geometry.arrow.topLeft());
  // Runs after the balloon is painted and before the text, so whatever it paints lies between the
  // two.
  DrawContent(g);
  // The comparison is by link, not by piece, so all runs of a link light up together even when it
  // wraps over several lines.
  const int hotLink = m_hot != nullptr ? m_hot->LinkIndex : -1;
  // Most runs share a font and a colour: the painter's state changes only
  // between runs that differ.
  int lastFont = -1;
  QColor lastPen;
  for (const TRun& run : m_runs) {
    const TFont& font = m_fonts[static_cast<size_t>(run.font)];
    if (run.font != lastFont) {
      g.setFont(font.font);
      lastFont = run.font;
    }
    const QColor& pen = run.link >= 0 && run.link == hotLink ? kLinkHotColor : font.color;
    // The first run always sets its pen, since lastPen starts invalid and the painter may still
    // hold the pen of the name.
    if (pen != lastPen || !lastPen.isValid()) {
      g.setPen(pen);
      lastPen = pen;
    }
    // A static text is placed by its top left corner, not by its baseline, so the piece's position
    // can be used as it is.
    g.drawStaticText(geometry.contentOrigin + run.at, run.text);
  }
  // The child widgets follow a scrolled or resized row only through this call.
  PlaceControls(geometry.contentOrigin);
  const QRect mark = ErrorMarkRect(row);
  if (!mark.isEmpty()) Pictures().App().MsgError().GetBitmap().Draw(g, mark.topLeft());
}

// An empty rectangle means no mark. A message of voice alone gets none, because the player shows a
// failed transfer itself. Otherwise the mark sits at the foot of the body, on the side away from
// the arrow.
QRect TTextPicChatBalloon::ErrorMarkRect(const QRect& row) const {
  if (State == 0 || IsLoneVoice()) return QRect();
  const TQuarvBitmap& mark = Pictures().App().MsgError().GetBitmap();
  const QRect body = GeometryFor(row).body;
  const int x =
      Side() == kSideLeft ? body.x() + body.width() + kPadding : body.x() - kPadding - mark.GetWidth();
  return QRect(x, body.y() + body.height() - mark.GetHeight(), mark.GetWidth(), mark.GetHeight());
}

void TTextPicChatBalloon::PlaceControls(const QPointF& origin) {
  for (TBaseRectContent* piece : m_controls) {
    QWidget* control = ControlOf(piece);
    if (control == nullptr) continue;
    const QRect place(static_cast<int>(std::lround(origin.x() + piece->X)),
                      static_cast<int>(std::lround(origin.y() + piece->Y)),
                      static_cast<int>(std::lround(piece->Width)),
                      static_cast<int>(std::lround(piece->Height)));
    // This runs on every paint, so a widget that is already in place is left alone; moving it
    // would cause more events and painting.
    if (control->geometry() != place) control->setGeometry(place);
  }
}

void TTextPicChatBalloon::ShowControls() {
  for (TBaseRectContent* piece : m_controls) {
    QWidget* control = ControlOf(piece);
    if (control != nullptr && !control->isVisible()) control->show();
  }
}

void TTextPicChatBalloon::HideControls() {
  for (TBaseRectContent* piece : m_controls) {
    QWidget* control = ControlOf(piece);
    if (control != nullptr && control->isVisible()) control->hide();
  }
}

// Answers for the last painted row, and finds nothing before the first paint. As both edges count,
// neighbours share a border: with pieces from 0 to 10 and 10 to 20, position 10 gives the earlier
// one.
TBaseRectContent* TTextPicChatBalloon::PieceAt(const QPoint& viewPos) const {
  if (m_lastRow.isNull()) return nullptr;
  const QPointF origin = GeometryFor(m_lastRow).contentOrigin;
  for (const auto& content : m_contents) {
    if (!content->IsRect()) continue;
    auto* piece = static_cast<TBaseRectContent*>(content);
    const double left = origin.x() + piece->X;
    const double top = origin.y() + piece->Y;
    // Edges included.
    if (viewPos.x() >= left && viewPos.x() <= left + std::round(piece->Width) && viewPos.y() >= top &&
        viewPos.y() <= top + std::round(piece->Height))
      return piece;
  }
  return nullptr;
}

// The index in the result is the link's index in m_links, so a link without any pieces left keeps
// an entry with empty text and an empty rectangle. Before the first paint the list itself is
// empty.
std::vector<std::pair<QString, QRect>> TTextPicChatBalloon::LinkAreas() const {
  std::vector<std::pair<QString, QRect>> areas(static_cast<size_t>(m_links.Count()));
  if (m_lastRow.isNull()) return {};
  const QPointF origin = GeometryFor(m_lastRow).contentOrigin;
  for (const auto& content : m_contents) {
    if (!content->IsRect()) continue;
    auto* piece = static_cast<TBaseRectContent*>(content);
    if (piece->LinkIndex < 0 || piece->LinkIndex >= m_links.Count()) continue;
    auto& [text, bounds] = areas[static_cast<size_t>(piece->LinkIndex)];
    if (piece->Kind() == TContentKind::Char) text += static_cast<TCharContent*>(piece)->Text();
    // A null rectangle does not count in a union, so the first piece sets the bounds. A link on
    // two lines gets one rectangle round both parts.
    bounds |= piece->Rect().translated(origin).toAlignedRect();
  }
  return areas;
}

// Only remembers the piece; the link's colour changes with the next paint.
void TTextPicChatBalloon::MouseMove(Qt::KeyboardModifiers, int x, int y) { m_hot = PieceAt(QPoint(x, y)); }

void TTextPicChatBalloon::MouseDown(Qt::MouseButton button, Qt::KeyboardModifiers, int x, int y) {
  // Looked up afresh, since a press can come without a mouse move to that place before it.
  m_hot = PieceAt(QPoint(x, y));
  if (button == Qt::LeftButton && m_hot != nullptr && m_hot->LinkIndex >= 0)
    View()->LinkClicked(this, m_hot->LinkIndex);
}

QString TTextPicChatBalloon::RowText() const {
  return Avatar != nullptr ? Avatar->GetDisplayName() + QStringLiteral(": ") + m_text : m_text;
}

// Includes the system faces. The pieces still belong to the balloon and are gone after the next
// SetMessage.
std::vector<TGraphicContent*> TTextPicChatBalloon::GraphicPieces() const {
  std::vector<TGraphicContent*> found;
  for (TBaseRectContent* piece : m_controls) {
    if (piece->Kind() == TContentKind::Graphic) found.push_back(static_cast<TGraphicContent*>(piece));
  }
  return found;
}

std::vector<TAudioPlayerContent*> TTextPicChatBalloon::Players() const {
  std::vector<TAudioPlayerContent*> found;
  for (TBaseRectContent* piece : m_controls) {
    if (piece->Kind() == TContentKind::AudioPlayer) found.push_back(static_cast<TAudioPlayerContent*>(piece));
  }
  return found;
}

bool TTextPicChatBalloon::HasVoice() const { return !Players().empty(); }

// Several players count as well, with or without line breaks between them. A single character is
// enough to make it false, even the space of an empty line.
bool TTextPicChatBalloon::IsLoneVoice() const {
  bool voice = false;
  for (const auto& content : m_contents) {
    if (content->Kind() == TContentKind::AudioPlayer) {
      voice = true;
    } else if (content->Kind() != TContentKind::LineBreak) {
      return false;
    }
  }
  return voice;
}

// Blanks the characters of the links with this address and leaves pictures alone. The characters
// keep their width and position, as only the runs are built again, so the balloon keeps its size.
// The entry stays in m_links, because removing it would shift the indexes of the other links.
bool TTextPicChatBalloon::RemoveLink(const QString& url) {
  bool changed = false;
  for (const auto& content : m_contents) {
    if (content->Kind() != TContentKind::Char) continue;
    auto* ch = static_cast<TCharContent*>(content);
    if (ch->LinkIndex < 0) continue;
    const TLink* link = m_links.Get(ch->LinkIndex);
    if (link == nullptr || link->URL != url) continue;
    ch->LinkIndex = -1;
    ch->Code = U' ';
    changed = true;
  }
  if (changed) {
    m_hot = nullptr;
    BuildRuns();
  }
  return changed;
}

}  // namespace quarv
