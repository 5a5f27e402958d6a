#pragma once

// TTextPicChatBalloon: one chat message as a speech balloon: the avatar
// (and, with ShowName, the sender's name above), the body as a nine-grid
// picture with its arrow, and the content: character pieces, tabs, line
// breaks, pictures and emoticons (child controls), voice players, flowed
// into the available width W (words wrap whole, CJK text anywhere). The layout is cached for the view width
// it was made at: GetHeight lays out again only when the width changed, and the characters are drawn as runs
// prepared at layout time.
//
// Received content is bounded as in the rich view: characters are text,
// control characters show as spaces, a lone surrogate as U+FFFD; a
// local-action link in Remote content is plain text; pictures are decoded
// by their content and looked up only by PictureFileIn's name.
//
// GUI thread only.

#include <QColor>
#include <QFont>
#include <QRect>
#include <QStaticText>
#include <QString>
#include <deque>
#include <memory>
#include <utility>
#include <vector>

#include "quarv/BaseChatBalloon.h"
#include "quarv/BaseContent.h"
#include "quarv/LinkList.h"
#include "quarv/QuarvRtti.h"

class QWidget;

namespace quarv {

class TAudioPlayerContent;
class TBaseRectContent;
class TChatData;
class TGraphic;
class TGraphicContent;
class TTextChatItem;

class TCharContent;

// The pieces in message order; the balloon owns them.
using TContentList = std::vector<TBaseContent*>;

class TTextPicChatBalloon : public TBaseChatBalloon {
 public:
  // The body's inner margin, the avatar's size and the gaps around it.
  static constexpr int kPadding = 8;
  static constexpr int kAvatarSize = 40;
  static constexpr int kNameHeight = 24;
  static constexpr int kRowGap = 8;
  // W = view width - 2 x arrow width - kSideSpace (+ kNoAvatarGain without avatar).
  static constexpr int kSideSpace = 120;
  static constexpr int kNoAvatarGain = 80;
  static const QColor kLinkHotColor;
  static const QColor kRightPlayerColor;

  // Where the parts of the balloon lie in a row rectangle.
  struct TGeometry {
    QRect avatar;
    QRect name;
    QRect body;
    QRect arrow;
    QPointF contentOrigin;
  };

  TTextPicChatBalloon(TChatRecvBalloonView* view, uint8_t side);
  ~TTextPicChatBalloon() override;

  // Takes the message: its pieces, fonts and links, laid out at once.
  void SetMessage(const TChatData& chatData, const TGraphic* defaultPicture, TDateTime time, int state,
                  bool showPictures);

  int GetHeight() override;
  void Layout() override;
  void Draw(QPainter& g, const QRect& row) override;
  void HideControls() override;
  void ShowControls() override;
  void MouseDown(Qt::MouseButton button, Qt::KeyboardModifiers shift, int x, int y) override;
  void MouseMove(Qt::KeyboardModifiers shift, int x, int y) override;
  QString RowText() const override;

  TGeometry GeometryFor(const QRect& row) const;
  // Where the error mark shows (State not 0, not a lone voice message); empty for none.
  QRect ErrorMarkRect(const QRect& row) const;
  // W for the view's present width.
  int AvailableWidth() const;
  bool HasAvatar() const { return Avatar != nullptr; }
  // The picture pieces with the GUID, in order.
  std::vector<TGraphicContent*> GraphicPieces() const;
  std::vector<TAudioPlayerContent*> Players() const;
  const TContentList& Contents() const { return m_contents; }
  const TLinkList& Links() const { return m_links; }
  // True for a message of voice pieces only.
  bool IsLoneVoice() const;
  bool HasVoice() const;
  // Every character piece of the URL's links becomes a space without a link.
  bool RemoveLink(const QString& url);
  // A picture's image was replaced: the next height query lays out again.
  void Invalidate() { m_laidOutWidth = -1; }
  int ContentWidth() const { return m_contentWidth; }
  int ContentHeight() const { return m_contentHeight; }
  int LaidOutWidth() const { return m_laidOutWidth; }
  // The piece under a view point in the last painted row; null for none.
  TBaseRectContent* PieceAt(const QPoint& viewPos) const;
  TBaseRectContent* HotContent() const { return m_hot; }
  // Each link's text and the bounds of its pieces in the last painted row
  // (view coordinates), in link order; none before the first paint.
  std::vector<std::pair<QString, QRect>> LinkAreas() const;

  QString MessageXml;
  QString MessageID;
  TDateTime Time = 0;
  int State = 0;
  bool IsAutoReply = false;
  TChatOrigin Origin = TChatOrigin::Remote;

 private:
  struct TFont {
    QFont font;
    QColor color;
    int measureId = 0;
  };
  struct TRun {
    QPointF at;
    QStaticText text;
    int font = 0;
    int link = -1;
  };

  int AddFont(const QFont& font, const QColor& color);
  void AddChar(char32_t code, int font, int link);
  template <class T>
  T* AddOwned(std::unique_ptr<T> piece);
  void AddText(const QString& text, int font, int link);
  void AddPicture(std::unique_ptr<TGraphicContent> piece);
  void FlowLayout(int width);
  void BuildRuns();
  void PlaceControls(const QPointF& origin);
  static QWidget* ControlOf(TBaseRectContent* piece);

  // The characters (in blocks: a message holds hundreds) and the other pieces.
  std::deque<TCharContent> m_chars;
  std::vector<std::unique_ptr<TBaseContent>> m_owned;
  TContentList m_contents;
  // The pieces with a child control (pictures, voice players), in order.
  std::vector<TBaseRectContent*> m_controls;
  std::vector<TFont> m_fonts;
  std::vector<TRun> m_runs;
  TLinkList m_links;
  QString m_text;
  TBaseRectContent* m_hot = nullptr;
  int m_contentWidth = 0;
  int m_contentHeight = 0;
  int m_laidOutWidth = -1;
  // The row rectangle of the last paint, for hit tests.
  QRect m_lastRow;
  // The sender's name as last drawn.
  QString m_nameFull;
  QString m_nameShown;
  QFont m_nameFont;
  int m_nameWidth = -1;
};

}  // namespace quarv
