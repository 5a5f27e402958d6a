/*
 * Provides an embeddable, skinned frame around one client panel, which can be clicked like a
 * button or used to drag its form. Name and texts are set late, in AfterConstruction: showEvent
 * runs it directly or, during ShowWhileBuilding, through the event queue, so that the code
 * building the frame can finish first.
 */
#include "quarv/BaseFram.h"

#include <QMetaMethod>
#include <QShowEvent>
#include <QVBoxLayout>

#include "quarv/BaseFrm.h"
#include "quarv/FormClassRegistry.h"
#include "quarv/QuarvTranslator.h"
#include "quarv/SkinHooks.h"

namespace quarv {

TBaseFrame::TBaseFrame(QWidget* owner) : QFrame(owner), m_skinSection(QStringLiteral("CHECKBOX")) {
  pnlFrameClient = new TMvsPanel(this);
  pnlFrameClient->setObjectName(QStringLiteral("pnlFrameClient"));
  skinseam::Attach(pnlFrameClient, QStringLiteral("CHECKBOX"));
  setFont(formfn::DefaultFont());
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  layout->addWidget(pnlFrameClient);
  SetSkinned(true);
}

TBaseFrame::~TBaseFrame() = default;

// Kept out of the constructor, where metaObject() would still name this class and not the derived
// one.
void TBaseFrame::AfterConstruction() {
  if (m_constructed) return;
  m_constructed = true;
  // "quarv::TBaseFrame" is cut to "TBaseFrame"; the appended address keeps the names of living
  // frames apart.
  const QString className = QString::fromLatin1(metaObject()->className()).section(QLatin1Char(':'), -1);
  setObjectName(className + QString::number(reinterpret_cast<quintptr>(this)));
  Translate();
}

void TBaseFrame::Translate() { Translator().TranslateForm(this); }

void TBaseFrame::SetSkinned(bool skinned) {
  if (skinned == m_skinned) return;
  m_skinned = skinned;
  if (skinned) {
    skinseam::Attach(this, m_skinSection);
  } else {
    skinseam::Detach(this);
  }
}

void TBaseFrame::ShowWhileBuilding() {
  m_building = true;
  setVisible(true);
  m_building = false;
}

void TBaseFrame::mousePressEvent(QMouseEvent* event) {
  QFrame::mousePressEvent(event);
  m_pressed = event->button() == Qt::LeftButton;
  // With a listener on Click the press is the start of a click; without one it drags the form.
  if (!isSignalConnected(QMetaMethod::fromSignal(&TBaseFrame::Click)))
    DragFormByControl(this, event->buttons(), event->globalPosition().toPoint());
  event->accept();
}

void TBaseFrame::mouseReleaseEvent(QMouseEvent* event) {
  QFrame::mouseReleaseEvent(event);
  const bool click =
      m_pressed && event->button() == Qt::LeftButton && rect().contains(event->position().toPoint());
  // Cleared before the signal, so that one press gives at most one click and no member is touched
  // after the handlers ran.
  m_pressed = false;
  if (click) Q_EMIT Click();
}

void TBaseFrame::showEvent(QShowEvent* event) {
  QFrame::showEvent(event);
  if (!m_building) {
    AfterConstruction();
  } else if (!m_constructed) {
    // Several shows may queue this more than once; the check in AfterConstruction lets only the
    // first call work.
    QMetaObject::invokeMethod(this, &TBaseFrame::AfterConstruction, Qt::QueuedConnection);
  }
}

QUARV_REGISTER_FORM_CLASS(TBaseFrame,
                          [](QWidget* owner) -> QWidget* { return CreateFrame<TBaseFrame>(owner); });

}  // namespace quarv
