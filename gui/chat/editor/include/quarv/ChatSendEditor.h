#pragma once

// TChatSendEditor: the box a chat message is written in, rich text in one
// font with emoticons, pictures and tabs. It keeps the limits the service
// expects while the user types, pastes or composes with an input method,
// keeps all its text in the one font the user chose (CurrTextFont), makes
// pasted content plain text in that font, hands pasted files to its window
// and turns its content into the chat message model (GetChatData). The same
// class holds the functions that build a message from plain text
// (auto-replies and notices) and the splitter that finds links in text;
// the receive views and the conference chat panel use them too.
//
// The content is a QTextDocument: text runs carry the number of their
// style of the shared sheet (RVStyleEx), tabs are tab characters, and every
// picture is a named image resource with a displayed size. An emoticon's
// name is its face token (TFace::GetToken), any other picture's a new GUID.
//
// Paste works on a copy of the clipboard's data and never changes the
// system clipboard. The editor's own format (what it copies) carries its
// pictures inside this process; from elsewhere only plain text and bitmaps
// are taken, rich text and HTML as their plain text.
//
// The window decides what Enter and Send do, which drop formats it takes
// and whether files on the clipboard go to PasteFiles.
//
// GUI thread only.

#include <QMimeData>
#include <QPointer>
#include <QStringList>
#include <QTextEdit>
#include <map>
#include <memory>
#include <vector>

#include "quarv/ChatItems.h"
#include "quarv/GdipTypes.h"
#include "quarv/PublishedText.h"

class QAction;
class QMenu;
class QTextDocumentFragment;

namespace quarv {

class TChatAnimations;
class TChatData;
class TFace;
class TGraphic;
class TLinkTextChatItem;
class TTextChatItem;

// A piece of text SplitLinks found, in text order.
enum TSplitKind { skPlain = 0, skFile = 1, skFolder = 3, skUrl = 5, skEmail = 6 };
struct TSplitSegment {
  QString Text;
  TSplitKind Kind = skPlain;
  bool operator==(const TSplitSegment& other) const { return Text == other.Text && Kind == other.Kind; }
};
using TSplitSegments = std::vector<TSplitSegment>;

class TChatSendEditor : public QTextEdit {
  Q_OBJECT

 public:
  // Most pictures (emoticons included) one message may hold.
  static constexpr int kMaxPictures = 10;
  // The text limit the service expects, and the smaller one while the
  // program runs under a debugger.
  static constexpr int kMaxTextLength = 2048;
  static constexpr int kDebugMaxTextLength = 200;
  // A picture wider than the editor less a vertical scroll bar and this
  // margin is shown fitted into that width (and at most kFitHeight high).
  static constexpr int kPictureFitMargin = 16;
  static constexpr int kFitHeight = 10000;
  // The format of what the editor copies: only this process reads it back.
  static constexpr char kFragmentMime[] = "application/x-palvo-chat-fragment";

  explicit TChatSendEditor(QWidget* owner = nullptr);
  ~TChatSendEditor() override;

  // The defaults of the menu's captions and the published texts, then the
  // language file's texts.
  void Translate();

  // ---- published ----
  const TVclFont& CurrTextFont() const { return m_currTextFont; }
  // Copies the font and restyles all text with it (BeginLock before,
  // EndLock after, the selection kept).
  void SetCurrTextFont(const TVclFont& font);
  int MaxTextLength() const { return m_maxTextLength; }
  void SetMaxTextLength(int value) { m_maxTextLength = value; }
  // When set, files on the clipboard go to PasteFiles instead of being pasted.
  bool CanPasteFiles = false;

  // ---- operations ----
  // Each line of the text a paragraph of its own (the editor's one empty
  // paragraph takes the first line).
  void AddTextLines(const QString& text);
  // Characters of the text (a tab counts one), and pictures (emoticons included).
  void GetTextCounts(int& textCount, int& pictureCount) const;
  bool CanCopy() const;
  bool CanPaste() const;
  // Empties the editor (undoable).
  void ClearContent();
  // No picture and no text.
  bool IsEmpty() const;
  // The editor's own text length reached MaxTextLength.
  bool IsFull() const;
  // A built-in emoticon as a picture named by its token (fitted); any
  // other face as its picture.
  void InsertFace(TFace& face);
  // A picture at the caret, named by a new GUID, fitted; the graphic is
  // copied unless owned.
  void InsertGraphic(const TGraphic& graphic);
  void InsertGraphic(std::unique_ptr<TGraphic> graphic);
  // False when the file cannot be read as a picture.
  bool InsertPictureFile(const QString& fileName);
  // Fits the picture at the document position (see kPictureFitMargin); true
  // when its displayed size changed.
  bool FitPicture(int position);
  // The local files of the last drop; false when it brought none.
  bool GetDroppedFiles(QStringList& list) const;
  // The content as a chat message: text runs with their fonts and links,
  // pictures, emoticons and tabs, each with its new-line flag. The picture
  // items hold the editor's graphics (or PNG copies of bitmaps, owned by
  // the item): send before the editor changes.
  void GetChatData(TChatData& chatData) const;

  // The displayed size of the picture at a document position (its natural
  // size when none is set); an invalid size when no picture is there.
  QSize PictureSizeAt(int position) const;
  // The document positions of the pictures, in order.
  std::vector<int> PicturePositions() const;

  // ---- class functions ----
  // The text's segments: URLs (5), e-mail addresses (6), with detectFiles
  // existing files (1) and folders (3), plain text (0) between them.
  static void SplitLinks(const QString& text, TSplitSegments& list, bool detectFiles);
  static bool IsUrlText(const QString& candidate);
  static bool IsEmailText(const QString& candidate);
  // A message of plain text in the font, its links found (auto-replies,
  // notices).
  static void BuildChatData(TChatData& chatData, const QString& text, const TVclFont& font);
  // Items in the font of the sheet's text style, the font found in or
  // appended to the message's fonts; appended to the message's items.
  static TTextChatItem* MakeTextItem(TChatData& chatData, const QString& text, bool newLine, int styleNo);
  static TLinkTextChatItem* MakeLinkTextItem(TChatData& chatData, const QString& text, TLinkTypeEnum linkType,
                                             bool newLine, int styleNo);

  QUARV_PUBLISHED_TEXT(ResEditorName, QStringLiteral("消息输入框"));

  // The menu of a right click (or the menu key) instead of the editor's own
  // ppEditor: the window that holds the editor gives its edit menu here.
  void SetPopupMenu(QMenu* menu) { m_popupMenu = menu; }

  QMenu* ppEditor = nullptr;
  QAction* acUndo = nullptr;
  QAction* acCut = nullptr;
  QAction* acCopy = nullptr;
  QAction* acPaste = nullptr;
  QAction* acDelete = nullptr;
  QAction* acSelectAll = nullptr;

 Q_SIGNALS:
  void BeginLock();
  void EndLock();
  // CurrTextFont took the font of the text at the caret.
  void CurrTextFontChanged();
  void PasteFiles(const QStringList& fileNames);
  // A drop brought local files (GetDroppedFiles gives them later too).
  void FilesDropped(const QStringList& fileNames);
  // An event handler raised the program's exception (logged, stopped there).
  void EventFailed();

 protected:
  bool event(QEvent* event) override;
  bool viewportEvent(QEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void inputMethodEvent(QInputMethodEvent* event) override;
  void contextMenuEvent(QContextMenuEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void dropEvent(QDropEvent* event) override;
  bool canInsertFromMimeData(const QMimeData* source) const override;
  QMimeData* createMimeDataFromSelection() const override;
  void insertFromMimeData(const QMimeData* source) override;

 private:
  // One picture of the editor, under its resource name.
  struct TEditorPicture;

  QPointer<QMenu> m_popupMenu;

  void RestyleAll();
  void OnCurrentCharFormatChanged(const QTextCharFormat& format);
  // Inserts the picture at the caret under the name and fits it.
  void InsertPicture(const QString& name, std::unique_ptr<TGraphic> graphic, const QByteArray& animation);
  void AddPictureResource(const QString& name, std::unique_ptr<TGraphic> graphic,
                          const QByteArray& animation);
  // Each picture fitted again; true when any changed.
  bool FitAllPictures();
  int FitLimit() const;
  bool IsPictureAt(int position) const;
  const TGraphic* GraphicOf(const QString& name) const;
  // The paste: the buffer made from the data, cut to the limits, inserted.
  void PasteFrom(const QMimeData& source);
  bool FillPasteBuffer(const QMimeData& source, QTextDocument& buffer);
  // False when refused; otherwise the buffer is cut where the limits end.
  bool CutToLimits(QTextDocument& buffer);
  void UpdateMenu();

  TVclFont m_currTextFont;
  int m_maxTextLength = kMaxTextLength;
  // The sheet's style of CurrTextFont.
  int m_styleNo = 0;
  int m_normalParaNo = 0;
  bool m_restyling = false;
  bool m_inDrop = false;
  QStringList m_droppedFiles;
  std::map<QString, std::unique_ptr<TEditorPicture>> m_pictures;
  TChatAnimations* m_animations = nullptr;
};

}  // namespace quarv
