#pragma once

// TChatRecvRichView: a conversation as flowing rich text, read only. Each
// message gets a header line with its sender's name and time (consecutive
// messages of one sender share one when they combine), then its items in
// their own fonts: text, links, pictures, emoticons, voice players and
// tabs. Every MaxMessages messages the view starts empty again.
//
// What a received message may do is bounded: its text is inserted as text
// (never parsed as markup), a picture is decoded by its content, a link is
// followed only through the chat link runner with the message's origin,
// and in Remote content a local-action link (a file, a folder, a command)
// shows as plain text: it cannot look as if it could act on this computer.
// Nothing the view shows is ever loaded by name from a file or an address:
// image resources are the view's own keys. A received picture's file name
// comes only from TPictureChatItem::PictureFileIn (the one rule for names
// of received files); a refused name is never looked up.
//
// A voice player is a child widget of the viewport placed over an inline
// object that reserves its size, moved again after each layout change.
// The messages' display texts are published as RowTexts ("<sender>:
// <text>", a notice's text alone), which the GUI probe lists.
//
// GUI thread only.

#include <QPointer>
#include <QStringList>
#include <QTextBrowser>
#include <QTextCursor>
#include <QTextObjectInterface>
#include <cstdint>
#include <map>
#include <memory>
#include <vector>

#include "quarv/ChatPicture.h"
#include "quarv/LinkInfoList.h"
#include "quarv/PublishedText.h"

class QAction;
class QMenu;

namespace quarv {

class TChatAnimations;
class TChatData;
class TIMAudioMsgPlayerFrame;
class TTextChatItem;
struct TChatMessageInfo;

class TChatRecvRichView : public QTextBrowser, public QTextObjectInterface {
  Q_OBJECT
  Q_INTERFACES(QTextObjectInterface)
  Q_PROPERTY(QStringList RowTexts READ RowTexts)

 public:
  static constexpr int kDefaultMaxMessages = 500;
  // A picture marked for fitting is at most the client width less this wide.
  static constexpr int kPictureFitMargin = 40;
  // The sizes a received font is shown at: a size outside them takes the nearer bound.
  static constexpr int kMinFontSize = 6;
  static constexpr int kMaxFontSize = 72;
  // The header's colour, and the indent of the message paragraphs.
  static constexpr int kHeaderColor = 0x008000;  // green 128
  static constexpr int kMessageIndent = 24;
  static constexpr int kHeaderSpacing = 4;
  // A message carries one voice message; each player is a set of widgets,
  // so a received message gets at most this many and the rest show nothing.
  static constexpr int kMaxPlayersPerMessage = 10;

  explicit TChatRecvRichView(QWidget* owner = nullptr);
  ~TChatRecvRichView() override;

  void Translate();

  // Pictures marked for fitting follow the view's width.
  bool AutoFitPictures() const { return m_autoFitPictures; }
  void SetAutoFitPictures(bool value);
  int MaxMessages = kDefaultMaxMessages;

  // Appends a message (state and the fourth flag are the balloon view's);
  // scrolls to the end when asked.
  void AddMessage(const TChatMessageInfo& info, int state, bool showPictures, bool scrollToEnd, bool header);
  // A picture that could not be received shows "Chat/PicMsgNotFound.png".
  void PictureFailed(const QString& guid, int result);
  // A received picture replaces the one shown for it; the view scrolls to
  // the end when that picture is the document's last item.
  void PictureArrived(const QString& guid, const QString& fileName);
  void SetMessageState(const QString&, int) {}
  // Each received picture's GUID and the size of what it shows ("<guid>
  // <width>x<height>", in document order).
  QStringList PictureSizes() const;
  void SetAudioState(const QString&, int) {}
  void ClearAll();
  // Every link of the URL loses its text and stops being a link.
  void RemoveLink(const QString& url);
  // Fits the picture at the document position; true when it is marked for fitting.
  bool FitPicture(int position);
  // The document position of the last picture received as the GUID (with
  // its extension); -1 when none.
  int FindPicture(const QString& guid, QString& fileExt) const;
  bool IsEmpty() const;
  void SetPopupMenu(QMenu* menu);

  int MessageCount() const { return m_messageCount; }
  QStringList RowTexts() const { return m_rowTexts; }
  TLinkInfoList& Links() { return m_links; }
  // The document positions of the pictures, in order; a picture's item
  // name (an emoticon's token, GUID@FileExt@Width@Height for others) and
  // its displayed size.
  std::vector<int> PicturePositions() const;
  QString PictureNameAt(int position) const;
  QSize PictureSizeAt(int position) const;
  // The picture at the document position as shown (its natural pixels).
  const TChatPicture* PictureAt(int position) const;
  // The position of the picture under a viewport point; -1 when none.
  int PictureAtPoint(const QPoint& viewportPos) const;
  // Where the object at a document position lies in the viewport.
  QRect ObjectRect(int position, const QSize& size) const;
  std::vector<TIMAudioMsgPlayerFrame*> Players() const;
  // The picture last pressed; -1 when none.
  int PressedPicture() const;

  // QTextObjectInterface: the voice players' places.
  QSizeF intrinsicSize(QTextDocument* document, int posInDocument, const QTextFormat& format) override;
  void drawObject(QPainter* painter, const QRectF& rect, QTextDocument* document, int posInDocument,
                  const QTextFormat& format) override;

  QUARV_PUBLISHED_TEXT(ResViewName, QStringLiteral("聊天记录"));

  QMenu* ppView = nullptr;
  QAction* acCopy = nullptr;
  QAction* acSelectAll = nullptr;

 Q_SIGNALS:
  // An event handler raised the program's exception (logged, stopped there).
  void EventFailed();

 protected:
  bool event(QEvent* event) override;
  bool viewportEvent(QEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void contextMenuEvent(QContextMenuEvent* event) override;
  QVariant loadResource(int type, const QUrl& name) override;
  QMimeData* createMimeDataFromSelection() const override;

 private:
  struct TViewPicture {
    TChatPicture picture;
    QString name;
    bool fit = false;
    bool hot = false;
    QSize shown;
    QTextCursor at;
  };
  struct TViewPlayer {
    QPointer<TIMAudioMsgPlayerFrame> frame;
    QTextCursor at;
  };

  void StartParagraph(QTextCursor& cursor, int paraNo, int64_t senderTag);
  void AddText(QTextCursor& cursor, const TChatData& chatData, const TTextChatItem& item, const QString& text,
               TChatOrigin origin, int64_t senderTag, QString& rowText);
  void AddPicture(QTextCursor& cursor, TChatPicture picture, const QString& name, bool fit,
                  const QString& linkHref, int64_t senderTag);
  void AddPlayer(QTextCursor& cursor, const QString& fileId, const QString& fileExt, int seconds,
                 int64_t recvUserId, int64_t sendUserId, int64_t senderTag);
  void ReplacePicture(int position, TChatPicture picture);
  TViewPicture* ViewPictureAt(int position);
  const TViewPicture* ViewPictureAt(int position) const;
  QString KeyAt(int position) const;
  int TextStyleOf(const TChatData& chatData, const TTextChatItem& item, bool link);
  void PlacePlayers();
  void SchedulePlacePlayers();
  void OnAnchorClicked(const QUrl& url);
  void OpenPicture(int position);
  void ScrollToEnd();

  bool m_autoFitPictures = true;
  int m_messageCount = 0;
  bool m_documentEmpty = true;
  int64_t m_lastSenderTag = -1;
  int m_headerStyle = 0;
  int m_nicknamePara = 0;
  int m_messagePara = 0;
  int m_combinePara = 0;
  TLinkInfoList m_links;
  std::map<qint64, std::unique_ptr<TViewPicture>> m_pictures;  // by picture number, in document order
  std::map<int, TViewPlayer> m_players;                        // by player number
  int m_lastPlayer = 0;
  int m_pressedPicture = -1;
  bool m_placeScheduled = false;
  QStringList m_rowTexts;
  QMenu* m_popupMenu = nullptr;
  TChatAnimations* m_animations = nullptr;
};

}  // namespace quarv
