#pragma once

// A report-style list view that lets its owner decorate each item.
//
// GUI thread only.

#include <QModelIndex>
#include <QPainter>
#include <QStyleOptionViewItem>
#include <QTreeWidget>

namespace quarv {

// A report-style list view whose owner-drawing handler paints extra
// decorations over each item after the item's own paint.
class TTntListViewFix : public QTreeWidget {
  Q_OBJECT

 public:
  explicit TTntListViewFix(QWidget* parent = nullptr);

  // 1 while an item is past its own paint (the handler may decorate it),
  // 0 before it and outside painting.
  int GetCustomDrawStage() const { return m_stage; }

 Q_SIGNALS:
  // Before (stage 0) and after (stage 1) each item's own paint; receivers
  // paint on the painter (connect them directly).
  void CustomDrawItem(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index);

 private:
  friend class TListViewFixDelegate;
  int m_stage = 0;
};

}  // namespace quarv
