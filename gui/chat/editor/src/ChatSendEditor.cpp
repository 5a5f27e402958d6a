/*
 * Runs the message input box: a QTextEdit holding text in one current font plus inline pictures,
 * which it keeps ready to become a chat message. A picture is a single image character whose
 * format names a key; the key leads to the m_pictures entry that owns the graphic and to the
 * document's image resource, which may be a scaled copy. Faces, graphics and picture files end in
 * InsertPicture, which registers the resource, inserts the character, fits it to the width and
 * starts its animation. Restyling sets m_restyling so that the format-change slot ignores it. Key
 * presses and input method commits are measured against m_maxTextLength before QTextEdit sees
 * them.
 */
#include "quarv/ChatSendEditor.h"

#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QFileInfo>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QRegularExpression>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QUrl>
#include <QUuid>

#include "ChatEditorPictures.h"
#include "quarv/ChatAnimations.h"
#include "quarv/ChatEventGuard.h"
#include "quarv/ChatPicture.h"
#include "quarv/ChatPopupMenu.h"
#include "quarv/Face.h"
#include "quarv/GuiServices.h"
#include "quarv/QuarvMathfn.h"
#include "quarv/QuarvPicfn.h"
#include "quarv/QuarvStrfn.h"
#include "quarv/QuarvSysfn.h"
#include "quarv/QuarvTranslator.h"
#include "quarv/RVStyleEx.h"
#include "quarv/SkinHooks.h"
#include "quarv/SkinPopupMenu.h"

namespace quarv {

namespace chateditor {

// The first key is chat-picture:1 and the number only goes up, shared by all editors of the
// process. A picture copied from one editor into another can therefore keep its key without
// meeting a different picture there. The counter has no lock, so keep calls on the GUI thread.
QString NewPictureKey() {
  static qint64 lastKey = 0;
  return QStringLiteral("chat-picture:%1").arg(++lastKey);
}

// One record for the whole process, created on first use and not deleted, so its fragment and
// pictures are not destroyed during static destruction at exit.
TCopiedFragment& CopiedFragment() {
  static TCopiedFragment* const copied = new TCopiedFragment();
  return *copied;
}

}  // namespace chateditor

namespace {

// A character the user types counts against the limit; control keys
// (backspace, Enter, the arrows) do not.
bool IsTypedText(const QString& text) {
  if (text.isEmpty()) return false;
  for (const QChar c : text) {
    // A tab lies below 0x20 but is content, so it is let through before the control test.
    if (c == QLatin1Char('\t')) continue;
    // One control character makes the whole text count as untyped: backspace gives 0x08, Enter
    // 0x0D and Delete 0x7F.
    if (c.unicode() < 0x20 || c.unicode() == 0x7F) return false;
  }
  return true;
}

// The menu owns the action and is the only widget it is added to. With widget context the shortcut
// thus does not compete with QTextEdit's own key handling while the editor has the focus.
QAction* EditorAction(QMenu* menu, const char* name, const QKeySequence& keys) {
  auto* action = new QAction(menu);
  action->setObjectName(QString::fromLatin1(name));
  action->setShortcut(keys);
  action->setShortcutContext(Qt::WidgetShortcut);
  menu->addAction(action);
  return action;
}

}  // namespace

TChatSendEditor::TChatSendEditor(QWidget* owner) : QTextEdit(owner) {
  setObjectName(QStringLiteral("ChatSendEditor"));
  m_maxTextLength = TQuarvSysfn::InDebugger() ? kDebugMaxTextLength : kMaxTextLength;
  setAcceptRichText(false);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  setLineWrapMode(QTextEdit::WidgetWidth);
  // Tab writes a tab character instead of moving the focus; GetChatData turns it into a tab item.
  setTabChangesFocus(false);
  // Paper in every skin (its CHATEDIT section): the messages' own colours are written on it.
  skinseam::Attach(this, QStringLiteral("CHATEDIT"));
  m_animations = new TChatAnimations(document(), viewport(), this);

  TRVStyleEx& sheet = RVStyleEx();
  // The style numbers returned here are what the character formats carry, and m_styleNo must match
  // m_currTextFont from the start.
  const int normalStyle = sheet.AddTextStyle(TRVStyleEx::NormalTextStyle());
  m_normalParaNo = sheet.AddParaStyle(TRVStyleEx::NormalParaStyle());
  m_currTextFont = sheet.TextStyle(normalStyle).Font;
  m_styleNo = normalStyle;
  setCurrentCharFormat(sheet.CharFormat(normalStyle));
  QTextCursor cursor(document());
  cursor.setBlockFormat(sheet.BlockFormat(m_normalParaNo));
  // Setting the block format is itself an undoable edit; without this an untouched editor would
  // offer Undo.
  document()->clearUndoRedoStacks();
  // Connected after the first format is set, so the set-up does not run the slot or report a font
  // change.
  connect(this, &QTextEdit::currentCharFormatChanged, this, &TChatSendEditor::OnCurrentCharFormatChanged);

  ppEditor = new TSkinPopupMenu(this);
  ppEditor->setObjectName(QStringLiteral("ppEditor"));
  acUndo = EditorAction(ppEditor, "acUndo", QKeySequence::Undo);
  ppEditor->addSeparator();
  acCut = EditorAction(ppEditor, "acCut", QKeySequence::Cut);
  acCopy = EditorAction(ppEditor, "acCopy", QKeySequence::Copy);
  acPaste = EditorAction(ppEditor, "acPaste", QKeySequence::Paste);
  acDelete = EditorAction(ppEditor, "acDelete", QKeySequence());
  ppEditor->addSeparator();
  acSelectAll = EditorAction(ppEditor, "acSelectAll", QKeySequence::SelectAll);
  connect(acUndo, &QAction::triggered, this, &QTextEdit::undo);
  connect(acCut, &QAction::triggered, this, &QTextEdit::cut);
  connect(acCopy, &QAction::triggered, this, &QTextEdit::copy);
  connect(acPaste, &QAction::triggered, this, &QTextEdit::paste);
  // textCursor() returns a copy, but removing through it edits the document, and unlike cut() it
  // leaves the clipboard alone.
  connect(acDelete, &QAction::triggered, this, [this] { textCursor().removeSelectedText(); });
  connect(acSelectAll, &QAction::triggered, this, &QTextEdit::selectAll);
  // Needs all six actions to exist, because it sets a caption on each.
  Translate();
}

TChatSendEditor::~TChatSendEditor() = default;

// Sets the built-in captions before TranslateForm runs, so a repeated call starts from the same
// source texts. The accessible name is read from ResEditorName last, after that pass.
void TChatSendEditor::Translate() {
  acUndo->setText(QStringLiteral("撤销"));
  acCut->setText(QStringLiteral("剪切"));
  acCopy->setText(QStringLiteral("复制"));
  acPaste->setText(QStringLiteral("粘贴"));
  acDelete->setText(QStringLiteral("删除"));
  acSelectAll->setText(QStringLiteral("全选"));
  ResEditorName.SetText(QStringLiteral("消息输入框"));
  Translator().TranslateForm(this);
  setAccessibleName(ResEditorName.Text());
}

// ---- one font for all text ----

void TChatSendEditor::SetCurrTextFont(const TVclFont& font) {
  // CurrTextFontChanged is not emitted on this path: RestyleAll holds m_restyling, and the slot
  // returns early while it is set.
  m_currTextFont = font;
  RestyleAll();
}

// Puts m_currTextFont on all text and on the caret, leaving pictures alone. Both ways out clear
// m_restyling, repaint and emit EndLock, so a listener sees each BeginLock matched even when the
// restyling throws.
void TChatSendEditor::RestyleAll() {
  Q_EMIT BeginLock();
  m_restyling = true;
  try {
    TRVStyleEx& sheet = RVStyleEx();
    m_styleNo = sheet.TextStyleOfFont(m_currTextFont);
    const QTextCharFormat format = sheet.CharFormat(m_styleNo);
    // A cursor of its own: the user's selection stays as it was.
    QTextCursor all(document());
    // Edit blocks belong to the document, not the cursor, so the changes made through the other
    // cursors below join this one and undo as a single step.
    all.beginEditBlock();
    for (QTextBlock block = document()->begin(); block.isValid(); block = block.next()) {
      QTextCursor blockCursor(block);
      // An empty line has no fragment to restyle; its style lives in the block's character format,
      // which GetChatData reads for such lines.
      blockCursor.setBlockCharFormat(format);
      for (auto it = block.begin(); !it.atEnd(); ++it) {
        const QTextFragment fragment = it.fragment();
        // setCharFormat would replace an image format and lose the key and name that tie the
        // character to its picture.
        if (!fragment.isValid() || fragment.charFormat().isImageFormat()) continue;
        QTextCursor run(document());
        run.setPosition(fragment.position());
        run.setPosition(fragment.position() + fragment.length(), QTextCursor::KeepAnchor);
        run.setCharFormat(format);
      }
    }
    all.endEditBlock();
    setCurrentCharFormat(format);
  } catch (...) {
    m_restyling = false;
    viewport()->update();
    Q_EMIT EndLock();
    throw;
  }
  m_restyling = false;
  viewport()->update();
  Q_EMIT EndLock();
}

void TChatSendEditor::OnCurrentCharFormatChanged(const QTextCharFormat& format) {
  // setCurrentCharFormat emits the signal that leads here, so this guard also stops the correction
  // below from calling itself again.
  if (m_restyling) return;
  if (format.isImageFormat() || !format.hasProperty(TRVStyleEx::kStyleNoProperty)) {
    // Beside a picture the caret writes in the editor's font, not the picture's format.
    m_restyling = true;
    setCurrentCharFormat(RVStyleEx().CharFormat(m_styleNo));
    m_restyling = false;
    return;
  }
  const int styleNo = TRVStyleEx::StyleNoOf(format);
  // Moving the caret within text of the same style is no change and emits nothing; entering text
  // of another style makes that style and its font the current ones.
  if (styleNo == m_styleNo) return;
  m_styleNo = styleNo;
  m_currTextFont = RVStyleEx().TextStyle(styleNo).Font;
  Q_EMIT CurrTextFontChanged();
}

// ---- counts and content ----

void TChatSendEditor::GetTextCounts(int& textCount, int& pictureCount) const {
  // Counts by fragment length in UTF-16 units, so an emoji outside the basic plane counts as two.
  // Paragraph breaks belong to no fragment and are not counted: "ab", a break and "cd" give 4.
  textCount = 0;
  pictureCount = 0;
  for (QTextBlock block = document()->begin(); block.isValid(); block = block.next()) {
    for (auto it = block.begin(); !it.atEnd(); ++it) {
      const QTextFragment fragment = it.fragment();
      if (!fragment.isValid()) continue;
      if (fragment.charFormat().isImageFormat()) {
        pictureCount += fragment.length();
      } else {
        textCount += fragment.length();
      }
    }
  }
}

// Blank lines do not count as content: three empty paragraphs are still empty here, though
// QTextDocument::isEmpty would say otherwise.
bool TChatSendEditor::IsEmpty() const {
  int text = 0;
  int pictures = 0;
  GetTextCounts(text, pictures);
  return text == 0 && pictures == 0;
}

// characterCount includes the final paragraph separator, hence the minus one. Unlike GetTextCounts
// this includes pictures and line breaks: "ab", a break, "c" and one picture make 5 here, but 3
// text and 1 picture there.
bool TChatSendEditor::IsFull() const { return document()->characterCount() - 1 >= m_maxTextLength; }

bool TChatSendEditor::CanCopy() const { return textCursor().hasSelection(); }

void TChatSendEditor::ClearContent() {
  if (IsEmpty()) return;
  // Removing through a cursor keeps the undo history, which QTextEdit::clear would drop. The
  // m_pictures entries stay as well, so pictures brought back by Undo still find their graphics.
  QTextCursor cursor(document());
  cursor.select(QTextCursor::Document);
  cursor.removeSelectedText();
  setTextCursor(cursor);
  setCurrentCharFormat(RVStyleEx().CharFormat(m_styleNo));
}

void TChatSendEditor::AddTextLines(const QString& text) {
  // The pair comes first in the pattern so that "a\r\nb" splits into two lines, not three.
  static const QRegularExpression breaks(QStringLiteral("\r\n|\r|\n"));
  const QStringList lines = text.split(breaks);
  const TRVStyleEx& sheet = RVStyleEx();
  const QTextCharFormat format = sheet.CharFormat(m_styleNo);
  QTextCursor cursor(document());
  cursor.beginEditBlock();
  for (const QString& line : lines) {
    // A block's length includes its separator, so length 1 means empty. The first line then fills
    // the lone empty paragraph instead of starting a second one.
    const bool onlyEmpty = document()->blockCount() == 1 && document()->begin().length() <= 1;
    cursor.movePosition(QTextCursor::End);
    if (!onlyEmpty) cursor.insertBlock(textCursor().blockFormat(), format);
    cursor.insertText(line, format);
  }
  cursor.endEditBlock();
}

// ---- pictures ----

void TChatSendEditor::InsertFace(TFace& face) {
  if (face.Picture() == nullptr) return;
  // A face that is not a system face goes in as an ordinary picture under a fresh GUID. A system
  // face is named by its token, which GetChatData later uses to find the face again.
  if (!face.SysFace) {
    InsertGraphic(*face.Picture());
    return;
  }
  std::unique_ptr<TGraphic> copy = TQuarvPicfn::CloneGraphic(face.Picture());
  if (copy == nullptr) return;
  QByteArray animation;
  if (copy->Kind() == TGraphicKind::Gif)
    animation = TChatPicture::FromFile(face.Folder() + face.FileName()).AnimationBytes();
  InsertPicture(face.GetToken(), std::move(copy), animation);
}

void TChatSendEditor::InsertGraphic(const TGraphic& graphic) {
  std::unique_ptr<TGraphic> copy = TQuarvPicfn::CloneGraphic(&graphic);
  if (copy != nullptr) InsertGraphic(std::move(copy));
}

// Takes ownership of the graphic. Null and empty graphics stop here because AddPictureResource
// dereferences what it is given.
void TChatSendEditor::InsertGraphic(std::unique_ptr<TGraphic> graphic) {
  if (graphic == nullptr || graphic->IsEmpty()) return;
  InsertPicture(TQuarvStrfn::NewGuidNoBraces(), std::move(graphic), QByteArray());
}

// False means nothing was inserted because the file gave no usable graphic. Only a GIF is read a
// second time, for its animation bytes.
bool TChatSendEditor::InsertPictureFile(const QString& fileName) {
  std::unique_ptr<TGraphic> graphic = TQuarvPicfn::LoadGraphicFile(fileName);
  if (graphic == nullptr || graphic->IsEmpty()) return false;
  QByteArray animation;
  if (graphic->Kind() == TGraphicKind::Gif) animation = TChatPicture::FromFile(fileName).AnimationBytes();
  InsertPicture(TQuarvStrfn::NewGuidNoBraces(), std::move(graphic), animation);
  return true;
}

void TChatSendEditor::AddPictureResource(const QString& key, std::unique_ptr<TGraphic> graphic,
                                         const QByteArray& animation) {
  auto picture = std::make_unique<TEditorPicture>();
  // Read before the move below, which leaves the parameter null. A new picture starts at its
  // natural size until FitPicture changes it.
  picture->shown = graphic->Image().size();
  picture->graphic = std::move(graphic);
  picture->animation = animation;
  document()->addResource(QTextDocument::ImageResource, QUrl(key), picture->graphic->Image());
  m_pictures[key] = std::move(picture);
}

void TChatSendEditor::InsertPicture(const QString& name, std::unique_ptr<TGraphic> graphic,
                                    const QByteArray& animation) {
  const QString key = chateditor::NewPictureKey();
  AddPictureResource(key, std::move(graphic), animation);
  m_pictures[key]->name = name;
  QTextImageFormat format;
  format.setName(key);
  // The name is kept in the format as well as in m_pictures, so it travels with the character
  // through copies of the fragment.
  format.setProperty(kPictureNameProperty, name);
  QTextCursor cursor = textCursor();
  // insertImage replaces a selection, if there is one, and leaves the caret behind the picture.
  cursor.insertImage(format);
  setTextCursor(cursor);
  // The picture is the character before the caret: inserted at 5, the caret stands at 6 and the
  // picture is at 5.
  FitPicture(cursor.position() - 1);
  if (!animation.isEmpty()) m_animations->Start(key, animation);
  horizontalScrollBar()->setValue(0);
}

// The scroll bar's width is taken off even while the bar is hidden, so its appearing does not
// change the limit. In a very narrow editor the result can be zero or less, which FitPicture
// treats as no limit.
int TChatSendEditor::FitLimit() const {
  return width() - verticalScrollBar()->sizeHint().width() - kPictureFitMargin;
}

bool TChatSendEditor::IsPictureAt(int position) const {
  QTextCursor cursor(document());
  // The final separator counts as a character but cannot be a picture. For "ab" the count is 3, so
  // positions 0 and 1 pass and 2 does not.
  if (position < 0 || position + 1 >= document()->characterCount()) return false;
  // A cursor reports the format of the character before it, hence the position plus one.
  cursor.setPosition(position + 1);
  return cursor.charFormat().isImageFormat();
}

// Returns true only when the shown size changed, which tells callers whether a repaint is needed.
// Scaling starts from the stored graphic each time, so repeated resizing does not add up losses in
// quality.
bool TChatSendEditor::FitPicture(int position) {
  if (!IsPictureAt(position)) return false;
  QTextCursor cursor(document());
  cursor.setPosition(position + 1);
  const QString key = cursor.charFormat().toImageFormat().name();
  const auto it = m_pictures.find(key);
  if (it == m_pictures.end()) return false;
  TEditorPicture& picture = *it->second;
  const QSize natural = picture.graphic->Image().size();
  const int limit = FitLimit();
  // A picture that fits shows at its natural size again (the editor may
  // have grown since it was fitted).
  const QSize wanted = natural.width() <= limit || limit <= 0
                           ? natural
                           : TQuarvMathfn::ScaleToFit(natural, QSize(limit, kFitHeight));
  if (wanted == picture.shown || wanted.isEmpty()) return false;
  picture.shown = wanted;
  document()->addResource(QTextDocument::ImageResource, QUrl(key),
                          wanted == natural ? picture.graphic->Image()
                                            : picture.graphic->Image().scaled(wanted, Qt::IgnoreAspectRatio,
                                                                              Qt::SmoothTransformation));
  // Replacing the resource changes no text, so the layout must be told to measure this one
  // character again.
  document()->markContentsDirty(position, 1);
  return true;
}

bool TChatSendEditor::FitAllPictures() {
  bool changed = false;
  // FitPicture stands first in the expression; the other way round, || would skip the remaining
  // pictures after the first change. Fitting moves no characters, so the positions stay valid
  // through the loop.
  for (const int position : PicturePositions()) changed = FitPicture(position) || changed;
  return changed;
}

std::vector<int> TChatSendEditor::PicturePositions() const {
  std::vector<int> positions;
  for (QTextBlock block = document()->begin(); block.isValid(); block = block.next()) {
    for (auto it = block.begin(); !it.atEnd(); ++it) {
      const QTextFragment fragment = it.fragment();
      if (!fragment.isValid() || !fragment.charFormat().isImageFormat()) continue;
      // Neighbouring pictures with equal formats share one fragment: a fragment at 5 with length 2
      // gives positions 5 and 6.
      for (int i = 0; i < fragment.length(); ++i) positions.push_back(fragment.position() + i);
    }
  }
  return positions;
}

QSize TChatSendEditor::PictureSizeAt(int position) const {
  if (!IsPictureAt(position)) return {};
  QTextCursor cursor(document());
  cursor.setPosition(position + 1);
  const auto it = m_pictures.find(cursor.charFormat().toImageFormat().name());
  return it == m_pictures.end() ? QSize() : it->second->shown;
}

// The pointer stays owned by m_pictures and is valid only while the entry for the key is kept.
const TGraphic* TChatSendEditor::GraphicOf(const QString& key) const {
  const auto it = m_pictures.find(key);
  return it == m_pictures.end() ? nullptr : it->second->graphic.get();
}

// The caller's list is left untouched when there are no files. The stored list lasts until the
// next drop clears it.
bool TChatSendEditor::GetDroppedFiles(QStringList& list) const {
  if (m_droppedFiles.isEmpty()) return false;
  list = m_droppedFiles;
  return true;
}

// ---- events ----

bool TChatSendEditor::event(QEvent* event) {
  return chatguard::HandleGuarded(
      this, event, [&] { return QTextEdit::event(event); }, [this] { Q_EMIT EventFailed(); });
}

// Mouse, paint, drop and context menu events reach a scroll area through its viewport and not
// through event(), so the guard is needed in both places.
bool TChatSendEditor::viewportEvent(QEvent* event) {
  return chatguard::HandleGuarded(
      this, event, [&] { return QTextEdit::viewportEvent(event); }, [this] { Q_EMIT EventFailed(); });
}

void TChatSendEditor::keyPressEvent(QKeyEvent* event) {
  // One paragraph per line: a soft line break would be a line the message
  // model cannot hold.
  if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) &&
      event->modifiers().testFlag(Qt::ShiftModifier)) {
    // QTextEdit gives Shift+Enter a soft break, so it gets a copy of the event without Shift. The
    // length check is not needed, since paragraph breaks are not counted.
    QKeyEvent plain(event->type(), event->key(), event->modifiers() & ~Qt::ShiftModifier, event->text());
    QTextEdit::keyPressEvent(&plain);
    return;
  }
  if (IsTypedText(event->text())) {
    int text = 0;
    int pictures = 0;
    GetTextCounts(text, pictures);
    if (text + event->text().size() > m_maxTextLength) {
      // Accepted though nothing is typed, so that the key does not travel on to the parent widget.
      event->accept();
      return;
    }
  }
  QTextEdit::keyPressEvent(event);
}

void TChatSendEditor::inputMethodEvent(QInputMethodEvent* event) {
  // Only committed text is measured; a preview without a commit passes unchecked.
  if (!event->commitString().isEmpty()) {
    int text = 0;
    int pictures = 0;
    GetTextCounts(text, pictures);
    if (text + event->commitString().size() > m_maxTextLength) {
      // Nothing of the composition goes in; its preview ends.
      QInputMethodEvent none;
      QTextEdit::inputMethodEvent(&none);
      event->accept();
      return;
    }
  }
  QTextEdit::inputMethodEvent(event);
}

void TChatSendEditor::resizeEvent(QResizeEvent* event) {
  QTextEdit::resizeEvent(event);
  if (FitAllPictures()) viewport()->update();
}

void TChatSendEditor::dropEvent(QDropEvent* event) {
  // Cleared first so that a drop of plain text does not leave the files of an earlier drop behind.
  m_droppedFiles.clear();
  if (const QMimeData* data = event->mimeData()) {
    for (const QUrl& url : data->urls()) {
      if (url.isLocalFile()) m_droppedFiles << url.toLocalFile();
    }
  }
  // QTextEdit's drop handling calls insertFromMimeData, which reads this flag to tell a drop from
  // a paste. It is reset even on a throw, or later pastes would be taken for drops.
  m_inDrop = true;
  try {
    QTextEdit::dropEvent(event);
  } catch (...) {
    m_inDrop = false;
    throw;
  }
  m_inDrop = false;
  // Emitted after the flag is reset, so a slot that inserts something is not treated as part of
  // the drop.
  if (!m_droppedFiles.isEmpty()) Q_EMIT FilesDropped(m_droppedFiles);
}

void TChatSendEditor::UpdateMenu() {
  const bool selected = textCursor().hasSelection();
  acUndo->setEnabled(document()->isUndoAvailable());
  acCut->setEnabled(selected);
  acCopy->setEnabled(selected);
  acPaste->setEnabled(CanPaste());
  acDelete->setEnabled(selected);
  // Uses the document's own test, not IsEmpty, so lines that are all blank can still be selected.
  acSelectAll->setEnabled(!document()->isEmpty());
}

void TChatSendEditor::contextMenuEvent(QContextMenuEvent* event) {
  // A menu supplied through m_popupMenu is shown as it is; UpdateMenu sets only the editor's own
  // actions, just before they appear.
  QMenu* menu = m_popupMenu;
  if (menu == nullptr) {
    UpdateMenu();
    menu = ppEditor;
  }
  PopupChatMenu(menu, *event, viewport()->mapToGlobal(cursorRect().bottomLeft()));
  event->accept();
}

}  // namespace quarv
