/*
 * Gives a QMainWindow the services that TBaseForm gives a dialog, without a modal loop:
 * registration, one late translation, posted messages and a close that can be refused. The first
 * show leads to AfterConstruction; a close, posted or direct, leads to closeEvent and FinishClose.
 */
#include "quarv/BaseMainFrm.h"

#include <QCloseEvent>
#include <QShowEvent>

#include "FormClose.h"
#include "quarv/FormClassRegistry.h"
#include "quarv/QuarvTranslator.h"
#include "quarv/QuarvVclfn.h"
#include "quarv/SkinHooks.h"

namespace quarv {

TBaseMainForm::TBaseMainForm(QWidget* owner) : QMainWindow(owner, Qt::Window) {
  setObjectName(QStringLiteral("BaseMainForm"));
  setWindowTitle(QStringLiteral("BaseMainForm"));
  setFont(formfn::DefaultFont());
  skinseam::Attach(this, QStringLiteral("FORM"));
  TQuarvVclfn::RegisterForm(this);
}

TBaseMainForm::~TBaseMainForm() {
  Q_EMIT BeforeDestroy();
  TQuarvVclfn::UnregisterForm(this);
}

void TBaseMainForm::AfterConstruction() {
  if (m_constructed) return;
  // Set before Translate, so that a show caused by it does not translate again.
  m_constructed = true;
  Translate();
}

void TBaseMainForm::Translate() { Translator().TranslateForm(this); }

bool TBaseMainForm::CloseQuery() { return true; }

void TBaseMainForm::WndMessage(TWindowMessageEvent& message) {
  // Only the close message has a meaning here; others are dropped, since event() reports them as
  // handled.
  if (message.Message() == kWmClose) close();
}

bool TBaseMainForm::event(QEvent* event) {
  if (TWindowMessageEvent* message = TWindowMessageEvent::From(event)) {
    WndMessage(*message);
    return true;
  }
  return QMainWindow::event(event);
}

void TBaseMainForm::showEvent(QShowEvent* event) {
  QMainWindow::showEvent(event);
  if (!event->spontaneous()) AfterConstruction();
}

void TBaseMainForm::closeEvent(QCloseEvent* event) {
  // CloseQuery can refuse the close; the action is then open to the OnClose handler.
  FinishClose(
      this, event, [this] { return CloseQuery(); },
      [this](TCloseAction& action) {
        if (OnClose) OnClose(action);
      });
}

QUARV_REGISTER_FORM_CLASS(TBaseMainForm, [](QWidget* owner) { return CreateForm<TBaseMainForm>(owner); });

}  // namespace quarv
