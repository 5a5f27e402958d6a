/*
 * A flat tree widget whose delegate emits CustomDrawItem twice per painted cell, with m_stage 0
 * before the standard painting and 1 after it, so handlers can draw under or over the content.
 */
#include "quarv/TntListViewFix.h"

#include <QStyledItemDelegate>

namespace quarv {

class TListViewFixDelegate : public QStyledItemDelegate {
 public:
  explicit TListViewFixDelegate(TTntListViewFix* view) : QStyledItemDelegate(view), m_view(view) {}

  void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    m_view->m_stage = 0;
    Q_EMIT m_view->CustomDrawItem(painter, option, index);
    QStyledItemDelegate::paint(painter, option, index);
    m_view->m_stage = 1;
    Q_EMIT m_view->CustomDrawItem(painter, option, index);
    m_view->m_stage = 0;
  }

 private:
  TTntListViewFix* m_view;
};

TTntListViewFix::TTntListViewFix(QWidget* parent) : QTreeWidget(parent) {
  setRootIsDecorated(false);
  // The delegate has the view as its parent and is deleted with it; setItemDelegate takes no
  // ownership.
  setItemDelegate(new TListViewFixDelegate(this));
}

}  // namespace quarv
