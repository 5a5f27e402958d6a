// The editor's copy and paste: what it copies carries its pictures inside
// this process; a paste fills a buffer document from a copy of the data,
// makes all its text the editor's font, cuts it where the limits end and
// only then inserts it. The system clipboard is never written.

#include <QClipboard>
#include <QGuiApplication>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextDocumentFragment>
#include <QUrl>
#include <QUuid>

#include "ChatEditorPictures.h"
#include "quarv/ChatAnimations.h"
#include "quarv/ChatSendEditor.h"
#include "quarv/PalvoConsts.h"
#include "quarv/QuarvPicfn.h"
#include "quarv/QuarvStrfn.h"
#include "quarv/QuarvSystem.h"
#include "quarv/RVStyleEx.h"
#include "quarv/SkinObject.h"

namespace quarv {

namespace {

// Addresses that are not local files are skipped, so a copied web link gives an empty list and is
// pasted as text.
QStringList LocalFilesOf(const QMimeData& data) {
  QStringList files;
  if (!data.hasUrls()) return files;
  for (const QUrl& url : data.urls()) {
    if (url.isLocalFile()) files << url.toLocalFile();
  }
  return files;
}

// The copied fragment when the data is the editor's own copy of this process.
const chateditor::TCopiedFragment* OwnFragmentOf(const QMimeData& data) {
  if (!data.hasFormat(QLatin1String(TChatSendEditor::kFragmentMime))) return nullptr;
  const chateditor::TCopiedFragment& copied = chateditor::CopiedFragment();
  const QString token = QString::fromUtf8(data.data(QLatin1String(TChatSendEditor::kFragmentMime)));
  // An empty token means nothing has been copied in this process yet. A token of an older copy or
  // of another process does not match, and the paste then falls back to plain text or an image.
  return !copied.token.isEmpty() && token == copied.token ? &copied : nullptr;
}

// Text of its own, not the addresses of files that text() would give.
bool HasOwnText(const QMimeData& data) { return data.hasFormat(QStringLiteral("text/plain")); }

// The pictures a paste brings that the editor does not hold yet, by key.
using TPendingPictures = std::map<QString, chateditor::TPictureCopy>;
// PasteFrom points this at its own map for the length of one paste. FillPasteBuffer dereferences
// it without a test, so it must not be called from elsewhere.
thread_local TPendingPictures* t_pendingPictures = nullptr;

}  // namespace

// Qt asks this while something is dragged over the editor, and a refusal would keep dropEvent from
// being reached. That is why files are accepted here even when CanPasteFiles is off.
bool TChatSendEditor::canInsertFromMimeData(const QMimeData* source) const {
  if (source == nullptr) return false;
  // Files are taken in a drop (the window's, GetDroppedFiles) and in a
  // paste when they go to PasteFiles; elsewhere they paste as nothing.
  if (!LocalFilesOf(*source).isEmpty()) return true;
  return OwnFragmentOf(*source) != nullptr || HasOwnText(*source) || source->hasImage();
}

bool TChatSendEditor::CanPaste() const {
  const QMimeData* data = QGuiApplication::clipboard()->mimeData();
  if (data == nullptr) return false;
  // Stricter than canInsertFromMimeData: files alone enable Paste only when PasteFiles will be
  // emitted for them.
  if (CanPasteFiles && !LocalFilesOf(*data).isEmpty()) return true;
  return OwnFragmentOf(*data) != nullptr || HasOwnText(*data) || data->hasImage();
}

// Fills the process-wide record and puts only its token into the data, beside the plain text. The
// caller owns the result, which is empty when nothing is selected.
QMimeData* TChatSendEditor::createMimeDataFromSelection() const {
  const QTextCursor cursor = textCursor();
  auto* data = new QMimeData();
  if (!cursor.hasSelection()) return data;
  chateditor::TCopiedFragment& copied = chateditor::CopiedFragment();
  // A new token for each copy, so data from an earlier copy no longer matches the record that is
  // overwritten here.
  copied.token = QUuid::createUuid().toString(QUuid::WithoutBraces);
  copied.fragment = cursor.selection();
  copied.pictures.clear();
  QTextCursor walk(document());
  for (int position = cursor.selectionStart(); position < cursor.selectionEnd(); ++position) {
    // The cursor stands behind the character to read its format, so the loop runs over the
    // characters from the selection's start up to its end.
    walk.setPosition(position + 1);
    const QTextCharFormat format = walk.charFormat();
    if (!format.isImageFormat()) continue;
    const QString key = format.toImageFormat().name();
    const auto picture = m_pictures.find(key);
    // A picture that occurs several times under one key is cloned once.
    if (picture == m_pictures.end() || copied.pictures.count(key) > 0) continue;
    chateditor::TPictureCopy copy;
    copy.name = picture->second->name;
    // A clone, so that the copy can still be pasted after this editor has gone.
    copy.graphic = TQuarvPicfn::CloneGraphic(picture->second->graphic.get());
    copy.animation = picture->second->animation;
    if (copy.graphic != nullptr) copied.pictures[key] = std::move(copy);
  }
  data->setData(QLatin1String(kFragmentMime), copied.token.toUtf8());
  QString plain = copied.fragment.toPlainText();
  // Other programs get only the words; each picture would otherwise leave a placeholder character
  // in their text.
  plain.remove(QChar::ObjectReplacementCharacter);
  data->setText(plain);
  return data;
}

void TChatSendEditor::insertFromMimeData(const QMimeData* source) {
  if (source == nullptr) return;
  // A drop of files is the window's (GetDroppedFiles); nothing is inserted.
  if (m_inDrop && !LocalFilesOf(*source).isEmpty()) return;
  if (CanPasteFiles && !m_inDrop) {
    const QStringList files = LocalFilesOf(*source);
    if (!files.isEmpty()) {
      // No insertion happens here; the receiver of the signal decides what becomes of the files.
      Q_EMIT PasteFiles(files);
      return;
    }
  }
  // A copy of what is used: the clipboard may change while the paste runs.
  QMimeData copy;
  if (source->hasFormat(QLatin1String(kFragmentMime)))
    copy.setData(QLatin1String(kFragmentMime), source->data(QLatin1String(kFragmentMime)));
  if (HasOwnText(*source)) copy.setText(source->text());
  if (source->hasImage()) copy.setImageData(source->imageData());
  PasteFrom(copy);
}

// Tries the editor's own fragment, then plain text, then an image, and takes the first that gives
// content. New pictures go to the pending map and not to m_pictures, because CutToLimits may still
// drop them.
bool TChatSendEditor::FillPasteBuffer(const QMimeData& source, QTextDocument& buffer) {
  QTextCursor cursor(&buffer);
  if (const chateditor::TCopiedFragment* own = OwnFragmentOf(source)) {
    cursor.insertFragment(own->fragment);
    for (const auto& [key, picture] : own->pictures) {
      // A key the editor already holds needs no second graphic; the pasted character simply refers
      // to the same entry.
      if (m_pictures.count(key) > 0 || t_pendingPictures->count(key) > 0) continue;
      chateditor::TPictureCopy pending;
      pending.name = picture.name;
      pending.graphic = TQuarvPicfn::CloneGraphic(picture.graphic.get());
      pending.animation = picture.animation;
      if (pending.graphic != nullptr) (*t_pendingPictures)[key] = std::move(pending);
    }
    if (!buffer.isEmpty()) return true;
  }
  // Rich text and HTML come as their plain text: the editor's font, never the source's.
  if (HasOwnText(source) && !source.text().isEmpty()) {
    QString text = source.text();
    // This character is the document's mark for an embedded picture. In foreign text it has no
    // picture behind it, so it is swapped for the ordinary replacement sign.
    text.replace(QChar::ObjectReplacementCharacter, QChar::ReplacementCharacter);
    cursor.insertText(text);
    return true;
  }
  if (source.hasImage()) {
    const QImage image = qvariant_cast<QImage>(source.imageData());
    if (image.isNull()) return false;
    auto graphic = std::make_unique<TGraphic>(TGraphicKind::Bitmap);
    // The Bitmap kind chosen above makes GetChatData send this picture as PNG.
    graphic->SetImage(image.convertToFormat(QImage::Format_ARGB32));
    const QString key = chateditor::NewPictureKey();
    chateditor::TPictureCopy pending;
    pending.name = TQuarvStrfn::NewGuidNoBraces();
    pending.graphic = std::move(graphic);
    QTextImageFormat format;
    format.setName(key);
    format.setProperty(kPictureNameProperty, pending.name);
    (*t_pendingPictures)[key] = std::move(pending);
    cursor.insertImage(format);
    return true;
  }
  return false;
}

// Starts from the editor's present counts and finds the first position that no longer fits. False
// refuses the whole paste; true means the buffer, possibly shortened, may go in.
bool TChatSendEditor::CutToLimits(QTextDocument& buffer) {
  int text = 0;
  int pictures = 0;
  GetTextCounts(text, pictures);
  bool firstText = true;
  bool firstPicture = true;
  int cutAt = -1;
  for (QTextBlock block = buffer.begin(); block.isValid() && cutAt < 0; block = block.next()) {
    for (auto it = block.begin(); !it.atEnd() && cutAt < 0; ++it) {
      const QTextFragment fragment = it.fragment();
      if (!fragment.isValid()) continue;
      if (fragment.charFormat().isImageFormat()) {
        for (int i = 0; i < fragment.length(); ++i) {
          if (pictures >= kMaxPictures) {
            // If even the first pasted picture has no place, the whole paste is refused with a
            // message, including text before it. Otherwise the cut falls in front of the first
            // surplus one: two free places and three pictures keep two.
            if (firstPicture) {
              SkinObject().ShowInfo(this, WideFormat(AppStr().MsgPicCountTooManyFmt, kMaxPictures));
              return false;
            }
            cutAt = fragment.position() + i;
            break;
          }
          firstPicture = false;
          ++pictures;
        }
        continue;
      }
      // With the text already full, a paste that contains text is refused without a message.
      if (firstText && text >= m_maxTextLength) return false;
      firstText = false;
      if (text + fragment.length() >= m_maxTextLength) {
        // With 5 characters left and a fragment of 8, the cut lies 5 characters into it. A
        // fragment of exactly 5 also ends the paste, and what follows it is dropped, pictures too.
        cutAt = fragment.position() + (m_maxTextLength - text);
        break;
      }
      text += fragment.length();
    }
  }
  if (cutAt >= 0) {
    // Removes everything from the cut to the end of the buffer, later paragraphs included.
    QTextCursor cut(&buffer);
    cut.setPosition(cutAt);
    cut.movePosition(QTextCursor::End, QTextCursor::KeepAnchor);
    cut.removeSelectedText();
  }
  return true;
}

// Works in a fixed order: fill the buffer, restyle it, remove the selection, cut to the limits,
// register the pictures, insert. A failure before the last steps leaves no new pictures in
// m_pictures.
void TChatSendEditor::PasteFrom(const QMimeData& source) {
  TPendingPictures pending;
  TPendingPictures* outer = t_pendingPictures;
  t_pendingPictures = &pending;
  // Resets the pointer on each way out, early returns and exceptions included. Keeping the outer
  // value lets a paste that starts within another one give the map back.
  struct TRestore {
    TPendingPictures* outer;
    ~TRestore() { t_pendingPictures = outer; }
  } restore{outer};

  QTextDocument buffer;
  if (!FillPasteBuffer(source, buffer) || buffer.isEmpty()) return;
  // All text in the editor's font and paragraph, pictures as they are.
  const TRVStyleEx& sheet = RVStyleEx();
  const QTextCharFormat textFormat = sheet.CharFormat(m_styleNo);
  const QTextBlockFormat blockFormat = textCursor().blockFormat();
  for (QTextBlock block = buffer.begin(); block.isValid(); block = block.next()) {
    QTextCursor blockCursor(block);
    blockCursor.setBlockFormat(blockFormat);
    blockCursor.setBlockCharFormat(textFormat);
    for (auto it = block.begin(); !it.atEnd(); ++it) {
      const QTextFragment fragment = it.fragment();
      // Image formats are left alone because they carry the key and name needed below.
      if (!fragment.isValid() || fragment.charFormat().isImageFormat()) continue;
      QTextCursor run(&buffer);
      run.setPosition(fragment.position());
      run.setPosition(fragment.position() + fragment.length(), QTextCursor::KeepAnchor);
      run.setCharFormat(textFormat);
    }
  }
  QTextCursor cursor = textCursor();
  cursor.beginEditBlock();
  // Done before CutToLimits so that the replaced text and pictures no longer count and their room
  // goes to the paste.
  cursor.removeSelectedText();
  cursor.endEditBlock();
  setTextCursor(cursor);
  if (!CutToLimits(buffer) || buffer.isEmpty()) return;

  // The pictures the accepted part names, held before they show.
  QTextCursor walk(&buffer);
  for (int position = 0; position + 1 < buffer.characterCount(); ++position) {
    walk.setPosition(position + 1);
    const QTextCharFormat format = walk.charFormat();
    if (!format.isImageFormat()) continue;
    const QString key = format.toImageFormat().name();
    const auto it = pending.find(key);
    // A key met a second time is in m_pictures by then and is passed over. Pictures that were cut
    // away are not met at all and vanish with the pending map.
    if (m_pictures.count(key) > 0 || it == pending.end()) continue;
    // The resource must be in the document before insertFragment, so that the layout finds an
    // image with a size for the key.
    AddPictureResource(key, std::move(it->second.graphic), it->second.animation);
    m_pictures[key]->name = it->second.name;
    if (!it->second.animation.isEmpty()) m_animations->Start(key, it->second.animation);
    pending.erase(it);
  }
  cursor = textCursor();
  cursor.insertFragment(QTextDocumentFragment(&buffer));
  setTextCursor(cursor);
  // After a pasted picture the caret would otherwise take on the image's format.
  setCurrentCharFormat(textFormat);
  // The new pictures were registered at natural size, so they are fitted to the width only now
  // that they have positions.
  if (FitAllPictures()) viewport()->update();
  ensureCursorVisible();
}

}  // namespace quarv
