/*
 * Lays out two checkable buttons as page tabs across a strip of fixed height. A click emits
 * PageClicked with 0 or 1, and the owner calls SetPage to show a page that was chosen by other
 * means. SetPage cannot loop back into the owner, because setChecked does not emit clicked.
 */
#include "quarv/IMPageHeader.h"

#include <QButtonGroup>
#include <QResizeEvent>

#include "quarv/SkinHooks.h"

namespace quarv {

TIMPageHeader::TIMPageHeader(QWidget* parent, const QString& firstName, const QString& secondName)
    : QFrame(parent), m_first(new QToolButton(this)), m_second(new QToolButton(this)) {
  setObjectName(QStringLiteral("pnlHeader"));
  setFixedHeight(kHeight);
  skinseam::Attach(this, QStringLiteral("IMTABPAGEPANEL"));
  m_first->setObjectName(firstName);
  m_second->setObjectName(secondName);
  // Button groups are exclusive by default, so checking one tab unchecks the other.
  auto* buttons = new QButtonGroup(this);
  for (QToolButton* button : {m_first, m_second}) {
    button->setCheckable(true);
    button->setAutoRaise(true);
    skinseam::Attach(button, QStringLiteral("IMTABPAGEBTN"));
    buttons->addButton(button);
  }
  m_first->setChecked(true);
  connect(m_first, &QToolButton::clicked, this, [this] { Q_EMIT PageClicked(0); });
  connect(m_second, &QToolButton::clicked, this, [this] { Q_EMIT PageClicked(1); });
}

void TIMPageHeader::SetPage(int page) {
  m_first->setChecked(page == 0);
  m_second->setChecked(page == 1);
}

void TIMPageHeader::NameButtons() {
  for (QToolButton* button : {m_first, m_second}) button->setAccessibleName(button->text());
}

void TIMPageHeader::resizeEvent(QResizeEvent* event) {
  QFrame::resizeEvent(event);
  const int half = width() / 2;
  m_first->setGeometry(0, 0, half, kHeight);
  // The second button takes the remainder: a width of 281 gives 140 and 141, without a gap.
  m_second->setGeometry(half, 0, width() - half, kHeight);
}

}  // namespace quarv
