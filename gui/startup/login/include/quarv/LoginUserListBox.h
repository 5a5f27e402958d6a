#pragma once

// The saved accounts in the login window's drop-down: an owner-drawn list
// whose current account (the one under the mouse, or chosen with the
// arrow keys) is drawn 50 pixels high with its nickname, its neighbours 40
// and the other rows 30. A small delete button sits on the current row.
//
// GUI thread only.

#include <QToolButton>

#include "quarv/BaseDrawListBox.h"

namespace quarv {

class TLoginAccountList;

class TLoginUserListBox : public TBaseDrawListBox {
  Q_OBJECT

 public:
  static constexpr int kCurrentRowHeight = 50;
  static constexpr int kNeighbourRowHeight = 40;
  static constexpr int kOtherRowHeight = 30;
  static constexpr int kDeleteButtonSize = 15;

  explicit TLoginUserListBox(QWidget* parent = nullptr);
  ~TLoginUserListBox() override;

  // The accounts shown (borrowed); the row count follows.
  void SetAccounts(TLoginAccountList* accounts);
  TLoginAccountList* Accounts() const { return m_accounts; }
  // The index of the list's current account; -1 for none.
  int CurrentIndex() const;
  // Makes the row's account the current one, recomputes the rows and moves
  // the delete button to it.
  void SetCurrentAccount(int row);
  void UpdateDeleteButton();
  QString RowText(int row) const override;

  QToolButton* btnDelete;

 Q_SIGNALS:
  void OnDeleteRow(QObject* sender, int row);
  void OnSelectRow(QObject* sender, int row);

 protected:
  int GetRowHeight(int row) override;
  void DoPaintRow(QPainter& g, int row, const QRect& rowRect) override;
  void DoBeforePaintRows(QPainter& g, const QRect& clientRect) override;
  void DoCurrentRowChanged(int row, Qt::KeyboardModifiers modifiers) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void scrollContentsBy(int dx, int dy) override;

 private:
  TLoginAccountList* m_accounts = nullptr;
};

}  // namespace quarv
