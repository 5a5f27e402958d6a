#pragma once

// The owner-drawn list of a conference list (not owned): one row per
// conference that passes the filter, drawn by the conference itself with
// its subject, start time and creator. The hot row drawn 60 pixels high
// shows the join button; clicks hit only the buttons of the list's last
// paint (RowHits), never one that is not drawn. The
// conferences tab and the recorded-video manager both use it.
//
// GUI thread only.

#include <QPoint>

#include "quarv/ConfDrawOptions.h"
#include "quarv/IMObjectListBox.h"

namespace quarv {

class TConf;
class TConfList;

class TIMConfListBox : public TIMObjectListBox {
  Q_OBJECT

 public:
  static constexpr int kSmallRowHeight = 30;
  static constexpr int kBigRowHeight = 60;
  // Where a row's content starts inside the row.
  static constexpr int kRowIndent = 4;

  TIMConfListBox(QWidget* parent, TConfList* confList);
  ~TIMConfListBox() override;

  TConfDrawOptions& DrawOptions() { return *m_drawOptions; }
  TConfList* ConfList() const { return m_confList; }

  // Row count from the filtered list.
  void RefreshRows();
  TConf* GetRowConf(int row) const;
  int RowOfConf(const TConf* conf) const;
  // Makes the conference the only selection and scrolls its row into view;
  // false when it has no row.
  bool SelectObject(TConf* conf);
  TConf* GetSelectedConf() const;
  TConf* GetHotConf() const;
  QString FilterString() const { return m_filterString; }
  void SetFilterString(const QString& text);

  QString RowText(int row) const override;

 Q_SIGNALS:
  // A left click on an action button of a conference.
  void DestObjectButtonClick(TConf* conf, int button);
  // Any press on the list, after the list's own handling.
  void MouseDown(Qt::MouseButton button, const QPoint& pos);

 protected:
  TBaseDrawOptions& RowOptions() const override { return *m_drawOptions; }
  TDrawObject* RowSelectable(int row) const override;
  bool ActionButtonAt(int row, const QPoint& pos, int& button) const override;
  // The whole list, whatever the filter.
  bool HasNoItems() const override;
  int GetRowHeight(int row) override;
  void DoPaintRow(QPainter& g, int row, const QRect& rowRect) override;
  void DoCurrentRowChanged(int row, Qt::KeyboardModifiers modifiers) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;

 private:
  bool IsBigRow(const TConf* conf) const;

  TConfDrawOptions* m_drawOptions;
  TConfList* m_confList;
  QString m_filterString;
};

}  // namespace quarv
