#include "quarv/RequestItem.h"

#include <QPushButton>

#include "quarv/SkinHooks.h"

namespace quarv {

namespace {

QPushButton* NewRowButton(QWidget* parent, const QString& name, const QString& skinSection,
                          const std::function<void()>& onClick) {
  auto* button = new QPushButton(parent);
  button->setObjectName(name);
  button->hide();
  button->setFocusPolicy(Qt::StrongFocus);
  skinseam::Attach(button, skinSection);
  QObject::connect(button, &QPushButton::clicked, button, [onClick] { onClick(); });
  return button;
}

void FreeRowButton(QPushButton* button) {
  if (button == nullptr) return;
  // Only the row's own click: others watching the button (Qt's style-sheet
  // caches hear its destroyed()) must still learn that it goes.
  QObject::disconnect(button, &QPushButton::clicked, nullptr, nullptr);
  button->hide();
  // A click may be on its way out of this very button.
  button->deleteLater();
}

}  // namespace

TRequestItem::~TRequestItem() {
  FreeRowButton(m_accept);
  FreeRowButton(m_refuse);
}

void TRequestItem::EnsureButtons(QWidget* parent, const QString& skinSection,
                                 const std::function<void()>& onAccept,
                                 const std::function<void()>& onRefuse) {
  if (m_accept == nullptr)
    m_accept = NewRowButton(parent, QStringLiteral("btnAccept"), skinSection, onAccept);
  if (m_refuse == nullptr)
    m_refuse = NewRowButton(parent, QStringLiteral("btnRefuse"), skinSection, onRefuse);
}

void TRequestItem::HideButtons() {
  if (m_accept != nullptr) m_accept->hide();
  if (m_refuse != nullptr) m_refuse->hide();
}

bool TRequestItem::ButtonsVisible() const {
  return (m_accept != nullptr && m_accept->isVisible()) || (m_refuse != nullptr && m_refuse->isVisible());
}

}  // namespace quarv
