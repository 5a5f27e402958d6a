// The editor's content as a chat message, and the class functions that
// build messages from text: the link splitter and the item makers.

#include <QFileInfo>
#include <QTextBlock>
#include <QTextDocument>

#include "ChatEditorPictures.h"
#include "quarv/ChatData.h"
#include "quarv/ChatItemList.h"
#include "quarv/ChatItems.h"
#include "quarv/ChatSendEditor.h"
#include "quarv/FaceList.h"
#include "quarv/Graphic.h"
#include "quarv/QuarvPicfn.h"
#include "quarv/QuarvStrfn.h"
#include "quarv/RVStyleEx.h"

namespace quarv {

namespace {

// The beginnings that make a word an address, as other clients detect them.
const QLatin1String kUrlPrefixes[] = {
    QLatin1String("http://"), QLatin1String("ftp://"),   QLatin1String("file://"), QLatin1String("gopher://"),
    QLatin1String("mailto:"), QLatin1String("https://"), QLatin1String("news:"),   QLatin1String("telnet:"),
    QLatin1String("wais:"),   QLatin1String("www."),     QLatin1String("ftp."),
};

// A tab does not end a word here; GetChatData has already cut its text at tabs before it calls
// SplitLinks.
bool IsWordBreak(QChar c) {
  return c == QLatin1Char(' ') || c == QLatin1Char('\r') || c == QLatin1Char('\n');
}

TSplitKind KindOf(QStringView candidate, bool detectFiles) {
  if (candidate.isEmpty()) return skPlain;
  const QString text = candidate.toString();
  if (TChatSendEditor::IsUrlText(text)) return skUrl;
  if (TChatSendEditor::IsEmailText(text)) return skEmail;
  if (detectFiles) {
    const QFileInfo info(text);
    if (info.isFile()) return skFile;
    if (info.isDir()) return skFolder;
  }
  return skPlain;
}

// The message's chat font equal to the font; appended when none is.
int FontIndexOf(TChatData& chatData, const TChatFont& font) {
  const int found = chatData.FontList()->IndexOfFont(font);
  // A negative index means not found. Reusing an equal font lets many items share one entry in the
  // list.
  if (found >= 0) return found;
  auto copy = std::make_unique<TChatFont>();
  copy->Assign(&font);
  return chatData.AddFont(std::move(copy));
}

// Keeps the plain font's other settings and changes only the colour and the underline, so a link
// matches the text around it.
TChatFont LinkFontOf(const TChatFont& plain) {
  TChatFont link;
  link.Assign(&plain);
  link.Color = kChatLinkColor;
  link.Style.Include(fsUnderline);
  return link;
}

QString MailtoUrl(const QString& text) {
  return text.toLower().contains(QLatin1String("mailto:")) ? text : QStringLiteral("mailto:") + text;
}

}  // namespace

bool TChatSendEditor::IsUrlText(const QString& candidate) {
  for (const QLatin1String& prefix : kUrlPrefixes) {
    if (candidate.size() > prefix.size() && candidate.startsWith(prefix, Qt::CaseInsensitive)) return true;
  }
  return false;
}

bool TChatSendEditor::IsEmailText(const QString& candidate) {
  const qsizetype at = candidate.indexOf(QLatin1Char('@'));
  return at >= 0 && candidate.indexOf(QLatin1Char('.'), at + 1) >= 0;
}

void TChatSendEditor::SplitLinks(const QString& text, TSplitSegments& list, bool detectFiles) {
  list.clear();
  QString pending;
  qsizetype pos = 0;
  qsizetype wordEnd = -1;  // the first break at or after pos
  while (pos < text.size()) {
    // The word's end is searched again only once pos has passed it. On a break itself wordEnd
    // equals pos, so the candidate is empty, counts as plain, and the break character joins
    // pending.
    if (wordEnd < pos) {
      wordEnd = pos;
      while (wordEnd < text.size() && !IsWordBreak(text.at(wordEnd))) ++wordEnd;
    }
    const QStringView candidate = QStringView(text).mid(pos, wordEnd - pos);
    const TSplitKind kind = KindOf(candidate, detectFiles);
    if (kind != skPlain) {
      if (!pending.isEmpty()) {
        list.push_back({pending, skPlain});
        pending.clear();
      }
      list.push_back({candidate.toString(), kind});
      pos = wordEnd;
    } else {
      // A link glued to what comes before it is still found.
      pending += text.at(pos);
      ++pos;
    }
  }
  if (!pending.isEmpty()) list.push_back({pending, skPlain});
}

// The list takes ownership of the item; the returned pointer is only for further changes by the
// caller.
TTextChatItem* TChatSendEditor::MakeTextItem(TChatData& chatData, const QString& text, bool newLine,
                                             int styleNo) {
  TChatFont font;
  font.Assign(RVStyleEx().TextStyle(styleNo).Font);
  auto item = std::make_unique<TTextChatItem>();
  item->Text = text;
  item->NewLine = newLine;
  item->FontIndex = FontIndexOf(chatData, font);
  return chatData.ItemList()->Add(std::move(item));
}

TLinkTextChatItem* TChatSendEditor::MakeLinkTextItem(TChatData& chatData, const QString& text,
                                                     TLinkTypeEnum linkType, bool newLine, int styleNo) {
  TChatFont plain;
  plain.Assign(RVStyleEx().TextStyle(styleNo).Font);
  auto item = std::make_unique<TLinkTextChatItem>();
  item->Text = text;
  item->NewLine = newLine;
  item->FontIndex = FontIndexOf(chatData, LinkFontOf(plain));
  item->LinkType = linkType;
  // Text keeps what the user wrote; only the target gets the mailto prefix.
  item->URL = linkType == lteMailto ? MailtoUrl(text) : text;
  return chatData.ItemList()->Add(std::move(item));
}

void TChatSendEditor::BuildChatData(TChatData& chatData, const QString& text, const TVclFont& font) {
  auto plain = std::make_unique<TChatFont>();
  plain->Assign(font);
  // Derived before the next line moves the plain font away.
  const TChatFont link = LinkFontOf(*plain);
  const int plainIndex = chatData.AddFont(std::move(plain));
  const int linkIndex = FontIndexOf(chatData, link);
  TSplitSegments segments;
  // File detection is off, so the kinds are URL, email or plain, and the else branch below handles
  // only plain text.
  SplitLinks(text, segments, false);
  for (std::size_t i = 0; i < segments.size(); ++i) {
    const TSplitSegment& segment = segments[i];
    if (segment.Kind == skUrl || segment.Kind == skEmail) {
      auto item = std::make_unique<TLinkTextChatItem>();
      item->Text = segment.Text;
      item->FontIndex = linkIndex;
      item->LinkType = segment.Kind == skUrl ? lteHttp : lteMailto;
      item->URL = segment.Kind == skUrl ? segment.Text : MailtoUrl(segment.Text);
      // Only the first segment starts a line. Line breaks inside the text are not cut out: "a\nb"
      // becomes one item that contains the break.
      item->NewLine = i == 0;
      chatData.ItemList()->Add(std::move(item));
    } else {
      auto item = std::make_unique<TTextChatItem>();
      item->Text = segment.Text;
      item->FontIndex = plainIndex;
      item->NewLine = i == 0;
      chatData.ItemList()->Add(std::move(item));
    }
  }
}

// Appends to the list without clearing it, so pass a chatData whose items may be followed by
// these. In each paragraph newLine stays true until the first item is added, whatever its kind,
// and that item carries the line start. Pieces that yield no item leave the flag for the next one.
void TChatSendEditor::GetChatData(TChatData& chatData) const {
  TChatItemList& items = *chatData.ItemList();
  for (QTextBlock block = document()->begin(); block.isValid(); block = block.next()) {
    bool newLine = true;
    bool any = false;
    // One run of text: split at its links, only the first piece on a new line.
    const auto addText = [&](const QString& text, int styleNo) {
      // Empty runs arise at a leading tab or between two tabs. Returning here leaves newLine set,
      // so the tab item itself begins the line.
      if (text.isEmpty()) return;
      TSplitSegments segments;
      SplitLinks(text, segments, false);
      for (const TSplitSegment& segment : segments) {
        if (segment.Kind == skUrl) {
          MakeLinkTextItem(chatData, segment.Text, lteHttp, newLine, styleNo);
        } else if (segment.Kind == skEmail) {
          MakeLinkTextItem(chatData, segment.Text, lteMailto, newLine, styleNo);
        } else {
          MakeTextItem(chatData, segment.Text, newLine, styleNo);
        }
        newLine = false;
        any = true;
      }
    };
    for (auto it = block.begin(); !it.atEnd(); ++it) {
      const QTextFragment fragment = it.fragment();
      if (!fragment.isValid()) continue;
      const QTextCharFormat format = fragment.charFormat();
      if (format.isImageFormat()) {
        const QString key = format.toImageFormat().name();
        const QString name = format.stringProperty(kPictureNameProperty);
        // Equal neighbouring pictures form one fragment, so each character in it gives its own
        // item.
        for (int i = 0; i < fragment.length(); ++i) {
          const auto picture = m_pictures.find(key);
          // A key without an entry or with an empty graphic gives no item.
          if (picture == m_pictures.end() || picture->second->graphic->IsEmpty()) continue;
          const TEditorPicture& shown = *picture->second;
          // The name tells the two kinds apart: system faces carry their token, other pictures a
          // GUID.
          if (name.startsWith(QLatin1String("TFace"))) {
            // An emoticon whose token matches no face gives nothing.
            const TFace* face = FaceList().FindByToken(name);
            if (face == nullptr) continue;
            auto item = std::make_unique<TSysFaceChatItem>();
            item->FileName = face->FileName();
            item->ShortCut = face->ShortCut;
            item->NewLine = newLine;
            items.Add(std::move(item));
          } else {
            auto item = std::make_unique<TPictureChatItem>();
            // A new GUID for each item, not the picture's name, so the same picture placed twice
            // gives two different ids.
            item->GUID = TQuarvStrfn::NewGuidNoBraces();
            // The size sent is the shown one, after FitPicture, while the graphic passed on is the
            // stored original.
            item->Width = shown.shown.width();
            item->Height = shown.shown.height();
            item->NewLine = newLine;
            // A pasted clipboard image is held as a Bitmap, so it leaves as PNG; other kinds keep
            // their own format and extension.
            if (shown.graphic->Kind() == TGraphicKind::Bitmap) {
              auto png = std::make_unique<TGraphic>(TGraphicKind::Png);
              png->SetImage(shown.graphic->Image());
              item->FileExt = TQuarvPicfn::GetGraphicExt(png.get());
              item->SetPicture(std::move(png));
            } else {
              item->FileExt = TQuarvPicfn::GetGraphicExt(shown.graphic.get());
              item->SetPicture(shown.graphic.get(), false);
            }
            items.Add(std::move(item));
          }
          newLine = false;
          any = true;
        }
        continue;
      }
      // Tabs are tab items; a line separator (from elsewhere) a new line.
      const int styleNo = TRVStyleEx::StyleNoOf(format);
      const QString text = fragment.text();
      QString run;
      // "a", tab, "b" gives the text "a" on a new line, a tab item and the text "b". With a line
      // separator in place of the tab there is no item between, and "b" starts a new line.
      for (const QChar c : text) {
        if (c == QLatin1Char('\t')) {
          addText(run, styleNo);
          run.clear();
          auto tab = std::make_unique<TTabChatItem>();
          tab->NewLine = newLine;
          items.Add(std::move(tab));
          newLine = false;
          any = true;
        } else if (c == QChar::LineSeparator) {
          addText(run, styleNo);
          run.clear();
          newLine = true;
        } else {
          run += c;
        }
      }
      // Flushes what follows the last tab or separator, before the next fragment, which may have
      // another style.
      addText(run, styleNo);
    }
    // An empty line keeps its place as an empty text on a new line.
    if (!any) MakeTextItem(chatData, QString(), true, TRVStyleEx::StyleNoOf(block.charFormat()));
  }
}

}  // namespace quarv
