/*
 * Reports the outcome of a file transfer as items in a chat. Cancelled, failed and refused
 * transfers each add one gray line, with the wording chosen from the flags and, for a
 * cancellation, from the user's own status. A finished upload also gets one gray line, while a
 * finished download gets a block with icon, file name and links. The methods are const: they read
 * the file's fields and add to the TChatData passed in.
 */
#include "quarv/IMFile.h"

#include "quarv/ChatData.h"
#include "quarv/ModelContext.h"
#include "quarv/PalvoConsts.h"
#include "quarv/PalvoUtils.h"
#include "quarv/QuarvFilefn.h"
#include "quarv/QuarvSystem.h"
#include "quarv/User.h"

namespace quarv {

const TClassInfo& TIMFile::StaticClassInfo() {
  static const TClassInfo info =
      TClassInfoBuilder<TIMFile>(QStringLiteral("TIMFile"), &TBaseFile::StaticClassInfo())
          .Field(QStringLiteral("BeginTime"), &TIMFile::BeginTime)
          .Build();
  return info;
}

TIMFile::TIMFile() { FileIconIndex = -1; }

// The cases overlap, so their order decides: the user's own offline status beats both flags, and
// remoteOffline beats canceledByMe. With both flags true and the user online, the text speaks of
// the remote side being offline.
void TIMFile::AppendCanceledNotice(TChatData& data, bool canceledByMe, bool remoteOffline) const {
  const TUser* me = ModelCtx().Me();
  QString format;
  if (me && me->IMUserInfo().GetStatus() == usOffline) {
    format = ImStr().FileTransErrorByMeOfflineFmt;
  } else if (remoteOffline) {
    format = ImStr().FileTransErrorByRemoteOfflineFmt;
  } else if (canceledByMe) {
    format = ImStr().MeCancelFileTransFmt;
  } else {
    format = ImStr().RemoteCancleFileTransFmt;
  }
  AppendGrayLine(data, WideFormat(format, GetShortName(), TQuarvFilefn::FormatFileSize(FileSize)));
}

void TIMFile::AppendErrorNotice(TChatData& data, int errorCode) const {
  AppendGrayLine(data, WideFormat(AppStr().FileTransErrorFmt, GetShortName(),
                                  TPalvofn::GetErrorText(errorCode), errorCode));
}

void TIMFile::AppendRefusedNotice(TChatData& data, bool refusedByMe) const {
  AppendGrayLine(data,
                 WideFormat(refusedByMe ? ImStr().MeRefuseFileTransFmt : ImStr().RemoteRefuseFileTransFmt,
                            GetShortName(), TQuarvFilefn::FormatFileSize(FileSize)));
}

void TIMFile::AppendFinishedNotice(TChatData& data, const QImage& icon) const {
  const QString size = TQuarvFilefn::FormatFileSize(FileSize);
  if (TransType == FILETRANSTYPE_UP) {
    const QString& format =
        LineType == kOfflineLineType ? AppStr().TransFileSuccessFmt : ImStr().SendFileOkFmt;
    AppendGrayLine(data, WideFormat(format, GetShortName(), size));
    return;
  }
  AppendGrayLine(data, ImStr().RecvFileOk);
  const QString& target = SaveFileName;
  AppendIcon(data, icon, target, lteFile);
  // The font index returned here is reused for the links below, so that they match the file name.
  const int linkFont = AppendNameLink(data, FileName, lteFile);
  auto text = [&](const QString& value, bool newLine, int font) {
    auto item = New<TTextChatItem>();
    item->NewLine = newLine;
    item->FontIndex = font;
    item->Text = value;
    data.ItemList()->Add(std::move(item));
  };
  auto link = [&](const QString& value, bool newLine, TLinkTypeEnum type) {
    auto item = New<TLinkTextChatItem>();
    item->NewLine = newLine;
    item->FontIndex = linkFont;
    item->Text = value;
    // The three links carry the same saved path; only LinkType tells a click what to do with it.
    item->URL = target;
    item->LinkType = type;
    data.ItemList()->Add(std::move(item));
  };
  const QString fourSpaces(4, QLatin1Char(' '));
  // A line holding one space sets the links apart from the name. OpenFile then starts a new line,
  // and the other two links follow on it behind four spaces.
  text(QStringLiteral(" "), true, linkFont);
  link(AppStr().OpenFile, true, lteFile);
  text(fourSpaces, false, 0);
  link(AppStr().OpenFileDir, false, lteFileLocation);
  text(fourSpaces, false, 0);
  link(AppStr().ForwardFile, false, lteFileForward);
}

}  // namespace quarv
