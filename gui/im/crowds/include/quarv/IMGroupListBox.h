#pragma once

// The owner-drawn list of the crowds and discussions tab: one row per
// object of a referenced group list (my crowds or my discussions, never
// owned) that matches the filter keyword, in the list's order. The hot row
// drawn 60 pixels high shows the object's action buttons; clicks hit only
// the buttons of the list's last paint (RowHits), never one not drawn. A
// left press on a button selects the object and reports the button; the
// second press of a double click adds nothing, and a double click over a
// button is not reported as one.
//
// The owner recounts the rows (RefreshRows) after every change of the
// list; rows are resolved through the list at each use, and objects that
// left the list are dropped from the selection and the hot row then.
//
// Keyboard: the base's moves select the row's object; Enter activates; the
// menu key asks for the current row's menu; Shift+A selects every row when
// multi-select is on.
//
// GUI thread only.

#include <QPoint>
#include <memory>

#include "quarv/BaseAvatarObject.h"
#include "quarv/BaseDrawOptions.h"
#include "quarv/IMObjectListBox.h"

namespace quarv {

class TQuarvObjectList;
struct TTextNodeDrawStruct;

class TIMGroupListBox : public TIMObjectListBox {
  Q_OBJECT

 public:
  static constexpr int kSmallRowHeight = 30;
  static constexpr int kBigRowHeight = 60;
  // Where a row's content starts inside the row.
  static constexpr int kTextIndent = 4;

  // list: not owned.
  TIMGroupListBox(QWidget* parent, TQuarvObjectList& list);
  ~TIMGroupListBox() override;

  TBaseDrawOptions& Options() const { return *m_options; }
  TQuarvObjectList& List() const { return m_list; }

  QString FilterString() const { return m_filterString; }
  // A different keyword recounts the rows and selects the first accepted
  // object; a keyword that matches nothing leaves the selection.
  void SetFilterString(const QString& keyword);
  // Recounts the rows from the list and the keyword; repaints.
  void RefreshRows();

  // The object of a row; null out of range.
  TDrawObject* RowObject(int row) const;
  // The row of a listed, accepted object; -1 for none.
  int RowOf(const TDrawObject* object) const;
  // The first selected object, or null.
  TDrawObject* SelectedObject() const { return m_options->GetSelected(); }
  // Selects the object and scrolls its row into view; false when not shown.
  bool Locate(TDrawObject* object);

  QString RowText(int row) const override;

 Q_SIGNALS:
  // A left press on an action button of the object's row.
  void DestObjectButtonClick(TDrawObject* object, TDestObjectButton button);

 protected:
  // Set once by the twin's constructor.
  void SetOptions(std::unique_ptr<TBaseDrawOptions> options) { m_options = std::move(options); }

  virtual bool Matches(const TDrawObject& object, const QString& keyword) const = 0;
  virtual QString NameOf(const TDrawObject& object) const = 0;
  virtual QString HintOf(const TDrawObject& object) const = 0;
  // Paints the row; where its avatar and buttons went.
  virtual TRowHits DrawObject(QPainter& g, TDrawObject& object, const TTextNodeDrawStruct& ds) = 0;

  TBaseDrawOptions& RowOptions() const override { return *m_options; }
  TDrawObject* RowSelectable(int row) const override { return RowObject(row); }
  bool ActionButtonAt(int row, const QPoint& pos, int& button) const override;
  // Below the rows, where the view menu is asked for.
  QPoint NoRowMenuPoint() override;
  int GetRowHeight(int row) override;
  void DoPaintRow(QPainter& g, int row, const QRect& rowRect) override;
  void DoCurrentRowChanged(int row, Qt::KeyboardModifiers modifiers) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;

 private:
  bool IsBig(const TDrawObject* object) const;
  // Drops selected and hot objects that left the list.
  void PruneState();

  TQuarvObjectList& m_list;
  std::unique_ptr<TBaseDrawOptions> m_options;
  QString m_filterString;
};

}  // namespace quarv
