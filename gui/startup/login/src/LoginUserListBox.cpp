/*
 * Draws the saved login accounts as a list whose row heights shrink with distance from the current
 * row, with a single delete button laid over that row. The current account is held by the account
 * list, not by this widget: CurrentIndex asks for it each time, so painting, heights and the
 * button agree. Keyboard moves and hovering both end in SetCurrentAccount, which updates the
 * account list, the row layout and the button together. Choosing and deleting are just signalled
 * with the row number through OnSelectRow and OnDeleteRow; the receiver does the work.
 */
#include "quarv/LoginUserListBox.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>

#include "quarv/LoginAccountList.h"
#include "quarv/PalvoConsts.h"
#include "quarv/PalvoUtils.h"
#include "quarv/SkinHooks.h"

namespace quarv {

namespace {

// The delete button paints its skin section (normal, hot, down); a skin
// without one gets the cross as text.
class TLoginDeleteButton : public QToolButton {
 public:
  using QToolButton::QToolButton;

 protected:
  void paintEvent(QPaintEvent* event) override {
    if (!skinseam::HasSection(QStringLiteral("LoginDeleteBtn"))) {
      QToolButton::paintEvent(event);
      return;
    }
    QPainter painter(this);
    // A pressed button usually has the mouse over it too, so down is tested before hot; the other
    // order would hide the pressed look.
    const int state = isDown() ? 2 : underMouse() ? 1 : 0;
    skinseam::PaintSection(painter, QRectF(rect()), QStringLiteral("LoginDeleteBtn"), state);
  }
};

}  // namespace

TLoginUserListBox::TLoginUserListBox(QWidget* parent) : TBaseDrawListBox(parent) {
  setObjectName(QStringLiteral("lbUsers"));
  QFont listFont = TPalvofn::CreateDefaultFont();
  listFont.setPointSizeF(listFont.pointSizeF() + 1);
  setFont(listFont);
  SetColor(Qt::white);
  setMouseTracking(true);
  // In a scroll area the viewport receives the mouse events. Without tracking there, moves arrive
  // just while a button is held and hovering would not change the row.
  viewport()->setMouseTracking(true);

  btnDelete = new TLoginDeleteButton(viewport());
  btnDelete->setObjectName(QStringLiteral("btnDelete"));
  btnDelete->setFixedSize(kDeleteButtonSize, kDeleteButtonSize);
  btnDelete->setFocusPolicy(Qt::NoFocus);
  btnDelete->setAutoRaise(true);
  btnDelete->setText(QStringLiteral("×"));
  btnDelete->setToolTip(ImStr().DeleteAccountInfoHint);
  skinseam::Attach(btnDelete, QStringLiteral("LoginDeleteBtn"));
  btnDelete->hide();
  // The row is read at the click, not captured, because the one button serves whichever row is
  // current at that moment.
  connect(btnDelete, &QToolButton::clicked, this, [this] {
    const int current = CurrentIndex();
    if (current >= 0) Q_EMIT OnDeleteRow(this, current);
  });
}

TLoginUserListBox::~TLoginUserListBox() = default;

void TLoginUserListBox::SetAccounts(TLoginAccountList* accounts) {
  m_accounts = accounts;
  SetRowCount(accounts != nullptr ? accounts->GetCount() : 0);
  Resize();
  UpdateDeleteButton();
}

int TLoginUserListBox::CurrentIndex() const {
  return m_accounts != nullptr ? m_accounts->IndexOfCurrent() : -1;
}

// Rows outside the list are ignored. The account is made current before SetItemIndex, so a nested
// call through DoCurrentRowChanged finds the row already current and does not switch again. A
// change of current account alters row heights, hence the Resize before the button is placed.
void TLoginUserListBox::SetCurrentAccount(int row) {
  if (m_accounts == nullptr || row < 0 || row >= m_accounts->GetCount()) return;
  if (row != CurrentIndex()) {
    m_accounts->SetCurrent(m_accounts->GetItem(row));
    Resize();
  }
  SetItemIndex(row);
  viewport()->update();
  UpdateDeleteButton();
}

void TLoginUserListBox::UpdateDeleteButton() {
  const int current = CurrentIndex();
  // The accounts and the row count are updated in separate steps, so the current index can lie
  // past the last row for a while, for example after a deletion.
  if (current < 0 || current >= RowCount()) {
    btnDelete->hide();
    return;
  }
  const QRect row = GetRowRect(current);
  // The button starts 16 pixels before the right edge, while DoPaintRow ends its text 18 before
  // it, which leaves 2 pixels between them.
  btnDelete->move(row.x() + row.width() - 16, row.y() + (row.height() - kDeleteButtonSize) / 2);
  btnDelete->show();
}

QString TLoginUserListBox::RowText(int row) const {
  if (m_accounts == nullptr || row < 0 || row >= m_accounts->GetCount()) return QString();
  return m_accounts->GetItem(row)->LoginName;
}

int TLoginUserListBox::GetRowHeight(int row) {
  const int current = CurrentIndex();
  if (row == current) return kCurrentRowHeight;
  // The check for a current account matters: with none the index is -1, and row 0 would equal
  // current + 1 and be taken for a neighbour.
  if (current >= 0 && (row == current - 1 || row == current + 1)) return kNeighbourRowHeight;
  return kOtherRowHeight;
}

void TLoginUserListBox::DoBeforePaintRows(QPainter& g, const QRect& clientRect) {
  g.fillRect(clientRect, Qt::white);
  TBaseDrawListBox::DoBeforePaintRows(g, clientRect);
}

void TLoginUserListBox::DoPaintRow(QPainter& g, int row, const QRect& rowRect) {
  TBaseDrawListBox::DoPaintRow(g, row, rowRect);
  if (m_accounts == nullptr || row >= m_accounts->GetCount()) return;
  TLoginAccount* account = m_accounts->GetItem(row);
  const bool current = row == CurrentIndex();
  const int h = rowRect.height();
  if (current) g.fillRect(rowRect, QColor(241, 241, 241));
  // The picture size follows from the row height, and the margin m centres it: a 50 pixel row gets
  // 40 with a margin of 5, a 40 pixel row 32 with 4, a 30 pixel row 24 with 3.
  const int side = h == kCurrentRowHeight ? 40 : h == kNeighbourRowHeight ? 32 : 24;
  const int m = (h - side) / 2;
  const QImage& avatar = account->LoadAvatar();
  if (!avatar.isNull()) TPalvofn::DrawAvatar(g, avatar, QRectF(rowRect.x() + m, rowRect.y() + m, side, side));
  g.setFont(font());
  g.setPen(Qt::black);
  const int th = g.fontMetrics().height();
  const int x = rowRect.x() + h;
  const int w = rowRect.width() - h - 18;
  if (current) {
    // Spreads the spare height over three gaps: above, between and below the two lines. With h =
    // 50 and th = 17 the gap is 5, so the lines start at 5 and 28.
    const int gap = (h - 2 * th) / 3;
    g.drawText(QRect(x, rowRect.y() + gap, w, th), Qt::AlignLeft | Qt::AlignVCenter, account->Nickname);
    g.drawText(QRect(x, rowRect.y() + h - gap - th, w, th), Qt::AlignLeft | Qt::AlignVCenter,
               account->LoginName);
  } else {
    g.drawText(QRect(x, rowRect.y() + (h - th) / 2, w, th), Qt::AlignLeft | Qt::AlignVCenter,
               account->LoginName);
  }
}

void TLoginUserListBox::DoCurrentRowChanged(int row, Qt::KeyboardModifiers modifiers) {
  TBaseDrawListBox::DoCurrentRowChanged(row, modifiers);
  SetCurrentAccount(row);
}

void TLoginUserListBox::mouseMoveEvent(QMouseEvent* event) {
  TBaseDrawListBox::mouseMoveEvent(event);
  const QPoint pos = event->position().toPoint();
  const int row = RowAtPos(pos.x(), pos.y());
  if (row >= 0 && row != CurrentIndex()) SetCurrentAccount(row);
}

void TLoginUserListBox::mouseReleaseEvent(QMouseEvent* event) {
  TBaseDrawListBox::mouseReleaseEvent(event);
  if (event->button() != Qt::LeftButton) return;
  const QPoint pos = event->position().toPoint();
  const int row = RowAtPos(pos.x(), pos.y());
  if (row >= 0) Q_EMIT OnSelectRow(this, row);
}

void TLoginUserListBox::keyPressEvent(QKeyEvent* event) {
  // Without a current account the key falls through to the base class, so a receiver of
  // OnSelectRow gets no -1 from here.
  if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && CurrentIndex() >= 0) {
    Q_EMIT OnSelectRow(this, CurrentIndex());
    event->accept();
    return;
  }
  if (event->key() == Qt::Key_Delete && CurrentIndex() >= 0) {
    Q_EMIT OnDeleteRow(this, CurrentIndex());
    event->accept();
    return;
  }
  TBaseDrawListBox::keyPressEvent(event);
}

void TLoginUserListBox::scrollContentsBy(int dx, int dy) {
  TBaseDrawListBox::scrollContentsBy(dx, dy);
  // The button is placed in viewport coordinates from the row's rectangle, so it has to be placed
  // again once the rows have moved.
  UpdateDeleteButton();
}

}  // namespace quarv
