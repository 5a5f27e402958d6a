/*
 * Wraps the contact picker frame in a modal dialog and hands the chosen users back to the caller.
 * Run shows the dialog, fills the result only after mrOk and then deletes the form, so an instance
 * must live on the heap and is run once. Two further methods close the visible dialogs of one
 * parent, or all of them.
 */
#include "quarv/AddUsersFrm.h"

#include <QApplication>
#include <QPointer>
#include <QVBoxLayout>

#include "quarv/ConfAddUsersFrm.h"
#include "quarv/FormClassRegistry.h"

namespace quarv {

TAddUsersForm::TAddUsersForm(QWidget* owner, bool showOrgServers, unsigned userFilter, unsigned accountTypes)
    : TBaseDialogForm(owner) {
  setWindowTitle(QStringLiteral("选择联系人"));
  resize(560, 420);
  SetBorderStyle(bsSizeable);
  SetBorderIcons(true, false, true);
  m_frame =
      CreateFrame<TSelUsersFrame>(pnlBkClient, nullptr, showOrgServers, accountTypes, /*multiSelect=*/true);
  m_frame->SetUserFilter(userFilter);
  auto* layout = new QVBoxLayout(pnlBkClient);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(m_frame);
}

namespace {
template <class Match>
void CloseForms(Match match) {
  for (QWidget* widget : QApplication::topLevelWidgets()) {
    auto* form = qobject_cast<TAddUsersForm*>(widget);
    if (form && form->isVisible() && match(form)) form->Close();
  }
}
}  // namespace

void TAddUsersForm::OwnerComponentDestroying(QObject* owner) {
  CloseForms([owner](TAddUsersForm* form) { return form->parentWidget() == owner; });
}

void TAddUsersForm::ConfMainFormDestroyed() {
  CloseForms([](TAddUsersForm*) { return true; });
}

bool TAddUsersForm::Run(QList<TListUser*>& result, const QString& caption) {
  if (!caption.isEmpty()) setWindowTitle(caption);
  // The form may be destroyed while the modal loop runs; the guarded pointer then turns null and
  // no member may be touched.
  const QPointer<TAddUsersForm> self = this;
  const bool ok = ShowModal() == mrOk;
  if (!self) return false;
  if (ok) m_frame->GetSelUsers(result);
  delete this;
  return ok;
}

// No filter flags; 1u << 1 sets bit 1, which admits account type 1.
QUARV_REGISTER_FORM_CLASS(TAddUsersForm, [](QWidget* owner) -> QWidget* {
  return CreateForm<TAddUsersForm>(owner, false, 0u, 1u << 1);
});

QUARV_REGISTER_FORM_CLASS(TConfAddUsersForm, [](QWidget* owner) -> QWidget* {
  return CreateForm<TConfAddUsersForm>(owner, false, 0u, 1u << 1);
});

}  // namespace quarv
