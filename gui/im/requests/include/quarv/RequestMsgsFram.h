#pragma once

// The common part of the two request pages of the message manager (friend
// requests, crowd invitations and applications): the owner-drawn list
// lvHistories with one 60-pixel row per stored request, the Accept and
// Refuse buttons embedded in the rows that wait for my answer, the state
// text of answered rows, and the menu with Delete, attached only while the
// list has rows. A page says what a row shows (RowContent) and what the
// buttons and Delete do.
//
// Row layout: the avatar centred in the 60 x 60 square at the left; three
// lines (name, grey second line, date) from 8 pixels right of the avatar to
// 166 pixels before the right edge, spaced evenly; Accept and Refuse (67 x
// 24) at the right edge - 150 and - 75, vertically centred; a state text in
// the 142-pixel box at the right edge - 150.
//
// GUI thread only.

#include <QFont>

#include "quarv/BaseFram.h"

class QAction;
class QMenu;

namespace quarv {

class TBaseAvatarObject;
class TRequestItem;
class TRequestListBox;
class TUser;

class TRequestMsgsFrame : public TBaseFrame {
  Q_OBJECT

 public:
  static constexpr int kRowHeight = 60;
  static constexpr int kAvatarBox = 60;
  static constexpr int kTextIndent = 8;
  static constexpr int kTextRightReserve = 166;
  static constexpr int kButtonWidth = 67;
  static constexpr int kButtonHeight = 24;
  static constexpr int kAcceptFromRight = 150;
  static constexpr int kRefuseFromRight = 75;
  static constexpr int kStateFromRight = 150;
  static constexpr int kStateWidth = 142;

  ~TRequestMsgsFrame() override;

  virtual int ItemCount() const = 0;
  virtual TRequestItem* ItemAt(int row) const = 0;
  // What the list says while it has no rows.
  virtual QString EmptyText() const = 0;

  // The row's lines and state as one text ("" for a row that cannot be
  // drawn): type-ahead, screen readers and the test probe read it.
  QString RowText(int row) const;
  // The menu the list shows now: ppHistories while there are rows, else none.
  QMenu* PopupMenu() const;
  // Deletes the selected row's stored request and its item.
  void DeleteSelected();
  void Translate() override;

  // Called by the list around and for each painted row.
  void BeforePaintRows();
  void PaintRow(QPainter& g, int row, const QRect& rowRect, bool selected, bool hot);
  void AfterPaintRows();
  // The empty text in the middle of a list without rows.
  void PaintEmpty(QPainter& g, const QRect& clientRect) const;

  TRequestListBox* lvHistories = nullptr;
  QMenu* ppHistories = nullptr;
  QAction* acDelete = nullptr;

 protected:
  // What a row shows; false when its user or crowd is unknown (nothing drawn).
  struct TRowContent {
    TBaseAvatarObject* AvatarOf = nullptr;
    QString Line1;
    QString Line2;
    QString State;
    bool Buttons = false;
  };

  // buttonSection: the skin section of the embedded buttons; wordEllipsis:
  // long lines are cut at a word rather than at a character.
  TRequestMsgsFrame(QWidget* owner, const QString& buttonSection, bool wordEllipsis);

  virtual bool RowContent(int row, TRowContent& content) const = 0;
  virtual void AcceptClick(TRequestItem* item) = 0;
  virtual void RefuseClick(TRequestItem* item) = 0;
  // Deletes the stored request of the row, then its item.
  virtual void DeleteRow(int row) = 0;

  // After the items changed: the row count, the menu and a repaint.
  void ItemsChanged();
  void Repaint();
  static QString DateText(int64_t saveDateUtc);
  // The registered user of a stored request; with create, a missing one is
  // registered with the stored nickname.
  static TUser* RequestUser(int64_t userID, const QString& nickname, bool create);

 private:
  void UpdateActions();
  QString Elided(const QString& text, const QFontMetrics& metrics, int width) const;

  QString m_buttonSection;
  bool m_wordEllipsis;
  QFont m_nameFont;
  QFont m_greyFont;
  QFont m_dateFont;
  QFont m_stateFont;
};

}  // namespace quarv
