/*
 * Holds the published data of a file transfer and writes that transfer into a chat message.
 * AppendToChatData adds three items in order: a gray notice, the file's icon and a link with name
 * and size. Each helper first puts what it needs into the message's font list, then hands its
 * finished item to the item list, which takes ownership.
 */
#include "quarv/BaseFile.h"

#include <QFileInfo>
#include <QRegularExpression>

#include "quarv/ChatData.h"
#include "quarv/Graphic.h"
#include "quarv/PalvoLog.h"
#include "quarv/PalvoUtils.h"
#include "quarv/QuarvFilefn.h"
#include "quarv/QuarvPicfn.h"
#include "quarv/QuarvSystem.h"

namespace quarv {

const TClassInfo& TBaseFile::StaticClassInfo() {
  static const TClassInfo info =
      TClassInfoBuilder<TBaseFile>(QStringLiteral("TBaseFile"), &TQuarvPersistent::StaticClassInfo())
          .Field(QStringLiteral("BytesTransed"), &TBaseFile::BytesTransed)
          .Field(QStringLiteral("DownloadURL"), &TBaseFile::DownloadURL)
          .Field(QStringLiteral("ErrorCode"), &TBaseFile::ErrorCode)
          .Field(QStringLiteral("FileIconIndex"), &TBaseFile::FileIconIndex)
          .Field(QStringLiteral("FileID"), &TBaseFile::FileID)
          .Field(QStringLiteral("FileName"), &TBaseFile::FileName)
          .Field(QStringLiteral("FileSize"), &TBaseFile::FileSize)
          .Field(QStringLiteral("FromUserID"), &TBaseFile::FromUserID)
          .Field(QStringLiteral("SaveFileName"), &TBaseFile::SaveFileName)
          .Field(QStringLiteral("Status"), &TBaseFile::Status)
          .Field(QStringLiteral("TransType"), &TBaseFile::TransType)
          .Build();
  return info;
}

// Both separators count, whatever the platform, and the later one wins: "C:\docs\a.txt" has its
// last one at index 7, so the name starts at 8 and is "a.txt". Without a separator cut is -1 and
// the whole name is returned.
QString TBaseFile::GetShortName() const {
  const qsizetype cut =
      std::max(FileName.lastIndexOf(QLatin1Char('/')), FileName.lastIndexOf(QLatin1Char('\\')));
  return FileName.mid(cut + 1);
}

// Every call adds a font of its own, since AddFont does not look for an equal one. The index is
// taken before the text item joins the list.
void TBaseFile::AppendGrayLine(TChatData& data, const QString& text) {
  auto font = New<TChatFont>();
  font->Color = kChatGrayColor;
  auto item = New<TTextChatItem>();
  item->NewLine = true;
  item->FontIndex = data.AddFont(std::move(font));
  item->Text = text;
  data.ItemList()->Add(std::move(item));
}

namespace {

// The extension of a file's name with its dot when it is 1 to 8 letters or
// digits (the names come from the sender), else empty.
QString PlainExtension(const QString& name) {
  const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
  if (dot < 0) return QString();
  // Only the part from the last dot counts: "a.tar.gz" gives ".gz", while a name that ends in a
  // dot gives "." and is refused below.
  const QString extension = name.mid(dot);
  static const QRegularExpression kPlain(QStringLiteral("^\\.[A-Za-z0-9]{1,8}$"));
  return kPlain.match(extension).hasMatch() ? extension : QString();
}

}  // namespace

void TBaseFile::AppendIcon(TChatData& data, const QImage& icon, const QString& url, int linkType) const {
  auto item = New<TFileExtLinkPictureChatItem>();
  item->NewLine = true;
  item->AutoResize = false;
  item->ShowHint = false;
  item->FileExt = QStringLiteral(".png");
  const QString extension = PlainExtension(GetShortName());
  // The icon is shared by all files of one extension: for "report.pdf" the GUID is "Icons/.pdf"
  // and the image goes to "Images/Icons/.pdf.png" in the user folder. Without a plain extension
  // the GUID is just "Icons/" and nothing is written.
  item->GUID = QStringLiteral("Icons/") + extension;
  item->Width = icon.width();
  item->Height = icon.height();
  item->URL = url;
  item->LinkType = static_cast<TLinkTypeEnum>(linkType);
  if (!icon.isNull()) {
    auto graphic = std::make_unique<TGraphic>(TGraphicKind::Png);
    graphic->SetImage(icon);
    const QString folder = TPalvofn::GetUserFolder();
    if (!folder.isEmpty() && !extension.isEmpty()) {
      // Saving is optional: a failure is logged and the message still gets its picture from
      // memory.
      try {
        TQuarvPicfn::SaveGraphicFile(
            *graphic, folder + QStringLiteral("Images/") + item->GUID + QStringLiteral(".png"));
      } catch (const std::exception& e) {
        PalvoLog().Log(this, QStringLiteral("AppendIcon"), lmtError, QString::fromUtf8(e.what()));
      }
    }
    // Has to follow the save, because the item takes the graphic over here. A null icon skips
    // this, and the item is added without a picture and with zero size.
    item->SetPicture(std::move(graphic));
  }
  data.ItemList()->Add(std::move(item));
}

// Returns the index of the link font, so that a caller can put further links in the same font.
int TBaseFile::AppendNameLink(TChatData& data, const QString& url, int linkType) const {
  auto font = New<TChatFont>();
  font->Color = kChatLinkColor;
  const int linkFont = data.AddFont(std::move(font));
  auto link = New<TLinkTextChatItem>();
  link->NewLine = true;
  link->FontIndex = linkFont;
  link->Text = WideFormat(QStringLiteral("%s (%s)"), GetShortName(), TQuarvFilefn::FormatFileSize(FileSize));
  link->URL = url;
  link->LinkType = static_cast<TLinkTypeEnum>(linkType);
  data.ItemList()->Add(std::move(link));
  return linkFont;
}

void TBaseFile::AppendToChatData(TChatData& data, const QImage& icon, const QString& url, int linkType,
                                 const QString& notice) const {
  AppendGrayLine(data, notice);
  AppendIcon(data, icon, url, linkType);
  AppendNameLink(data, url, linkType);
}

}  // namespace quarv
