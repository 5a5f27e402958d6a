#pragma once

// TChatRecvBalloonView: a conversation as speech balloons on the
// owner-drawn list: the other party's messages on the left with their
// avatar, mine on the right, a centred time line whenever the minute of
// the messages changes, centred grey notice lines. One balloon per row;
// pictures, emoticons and voice messages are child controls of the
// viewport, placed when their row is painted and hidden while it is not.
//
// Rows keep their heights cached for the view's width (a balloon lays out
// again only when the width changed) and the view keeps running sums of
// them, so painting, hit tests and scrolling a long conversation walk no
// rows. Character boxes are measured once per font and character.
//
// Copying goes through a hidden rich view: the selected balloon's message
// is added to it and copied whole (text and pictures). A balloon with a
// voice message cannot be copied.
//
// RowText gives "<sender>: <text>" for a message, the time or the text of
// a time or notice line; the GUI probe lists the rows as it lists every
// owner-drawn list.
//
// GUI thread only.

#include <QHash>
#include <QPointer>
#include <QStringList>
#include <vector>

#include "quarv/BaseDrawListBox.h"
#include "quarv/ChatBalloonList.h"
#include "quarv/PublishedText.h"
#include "quarv/QuarvRtti.h"

class QAction;

namespace quarv {

class TChatRecvRichView;
class TGraphicContent;
class TTextPicChatBalloon;
struct TChatMessageInfo;

class TChatRecvBalloonView : public TBaseDrawListBox {
  Q_OBJECT
  Q_CLASSINFO("ProbeProperties", "LinkRects")
  Q_PROPERTY(QStringList LinkRects READ LinkRects)

 public:
  explicit TChatRecvBalloonView(QWidget* owner = nullptr);
  ~TChatRecvBalloonView() override;

  void Translate();

  void AddMessage(const TChatMessageInfo& info, int state, bool showPictures, bool scrollToEnd);
  void AddTextLine(const QString& text);
  void SetAudioState(const QString& fileId, int state);
  void SetPictureFailed(const QString& guid, int result);
  void PictureArrived(const QString& guid, const QString& fileName);
  void SetMessageState(const QString& messageId, int state);
  // Each received picture's GUID and the size of what it shows ("<guid>
  // <width>x<height>", in message order), and the messages that show an
  // error mark: what tests and the GUI probe read.
  QStringList PictureSizes() const;
  QStringList MarkedMessages() const;
  void RemoveLink(const QString& url);
  void DeleteSelected();
  void Clear();
  bool CanCopy() const;
  bool HasSelection() const;
  bool IsEmpty() const { return m_balloons.Count() == 0; }
  // The picture piece last pressed; null when none.
  TGraphicContent* SelectedGraphic() const { return m_selectedGraphic; }
  QString SelectedMessageID() const;
  bool Highlight() const { return m_highlight; }
  void SetHighlight(bool value);
  bool ShowNames() const { return m_showNames; }
  void SetShowNames(bool value);
  void SetPopupMenu(QMenu* menu) { m_popupMenu = menu; }
  // Puts the selected balloon on the clipboard; false when it cannot be copied.
  bool Copy();

  QString RowText(int row) const override;
  // The links of the rows on screen as "<text>\t<x> <y> <width> <height>"
  // in the view's coordinates, so that a driver clicks a link it names.
  QStringList LinkRects() const;
  const TChatBalloonList& Balloons() const { return m_balloons; }
  TTextPicChatBalloon* SelectedBalloon() const;
  TTextPicChatBalloon* HotBalloon() const;
  TChatRecvRichView* CopyView() const { return m_copyView; }
  TDateTime LastTimelineTime() const { return m_lastTimeline; }

  // For the balloons: the view's form font, a font's measuring id and the
  // size of a character in it (measured once), the width W is made from.
  QFont FormFont() const;
  int MeasureId(const QFont& font);
  QSizeF MeasureChar(int measureId, char32_t code);
  // An avatar picture as a balloon shows it (round, 40 x 40), made once.
  const QImage& RoundAvatar(const QImage& picture);
  // A message balloon's picture: pressed, clicked, double-clicked.
  void GraphicPressed(TTextPicChatBalloon* balloon, TGraphicContent* piece);
  void GraphicClicked(TTextPicChatBalloon* balloon, TGraphicContent* piece);
  void GraphicDoubleClicked(TGraphicContent* piece);
  void LinkClicked(TTextPicChatBalloon* balloon, int linkIndex);
  // A row changed its height: the sums from it on are made again.
  void RowChanged(int row);

  QUARV_PUBLISHED_TEXT(ResViewName, QStringLiteral("聊天记录"));

  QMenu* ppView = nullptr;
  QAction* acCopy = nullptr;

 Q_SIGNALS:
  // An event handler raised the program's exception (logged, stopped there).
  void EventFailed();

 protected:
  int GetRowHeight(int row) override;
  int RowTop(int row) override;
  int RowAtOffset(int y) override;
  void DoBeforePaintRows(QPainter& g, const QRect& clientRect) override;
  void DoPaintRow(QPainter& g, int row, const QRect& rowRect) override;
  void DoAfterPaintRows(QPainter& g, const QRect& clientRect, int fromRow, int toRow) override;
  QMenu* DoQueryPopupMenu(int X, int Y) override;

  bool event(QEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void contextMenuEvent(QContextMenuEvent* event) override;
  void DoMouseLeave() override;

 private:
  void AddTimeline(TDateTime time);
  void Append(std::unique_ptr<TBaseChatBalloon> balloon);
  void RowsChanged();
  // The running sums up to the row (the total height for RowCount).
  void EnsureTops(int row);
  void SetHot(TTextPicChatBalloon* balloon);

  TChatBalloonList m_balloons;
  TBaseChatBalloon* m_hot = nullptr;
  const TBaseChatBalloon* m_selected = nullptr;
  TGraphicContent* m_selectedGraphic = nullptr;
  TDateTime m_lastTimeline = 0;
  bool m_highlight = false;
  bool m_showNames = false;
  QMenu* m_popupMenu = nullptr;
  TChatRecvRichView* m_copyView = nullptr;
  // Running sums of the rows' heights: m_tops[i] is row i's top; valid
  // for rows up to m_tops.size() - 1.
  std::vector<int> m_tops;
  int m_topsWidth = -1;
  // The rows whose child controls the last paint showed.
  int m_shownFrom = -1;
  int m_shownTo = -1;
  std::vector<QFont> m_measureFonts;
  QHash<QString, int> m_measureIds;
  QHash<quint64, QSizeF> m_measured;
  QHash<qint64, QImage> m_avatars;
};

}  // namespace quarv
