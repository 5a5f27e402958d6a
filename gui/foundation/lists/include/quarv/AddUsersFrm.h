#pragma once

// The modal contact picker around TSelUsersFrame. Being owned, the dialog
// goes with its owner.
//
// GUI thread only.

#include "quarv/BaseDialogFrm.h"
#include "quarv/SelUsersFram.h"

namespace quarv {

class TAddUsersForm : public TBaseDialogForm {
  Q_OBJECT

 public:
  TAddUsersForm(QWidget* owner, bool showOrgServers, unsigned userFilter, unsigned accountTypes);

  TSelUsersFrame* SelUsersFrame() const { return m_frame; }

  // The GUI bus's messages: an owner being destroyed closes its open
  // pickers; the conference window's end closes every picker.
  static void OwnerComponentDestroying(QObject* owner);
  static void ConfMainFormDestroyed();

  // Runs a dialog of class T (multi-select, no initial users); on OK the
  // result holds the chosen users. A missing owner is a fault.
  template <class T = TAddUsersForm>
  static bool SelectUsers(QWidget* owner, QList<TListUser*>& result, bool showOrgServers, unsigned userFilter,
                          unsigned accountTypes, const QString& caption = QString()) {
    QuarvAssert(owner != nullptr, QStringLiteral("TAddUsersForm.SelectUsers: no owner"));
    T* form = new T(owner, showOrgServers, userFilter, accountTypes);
    return form->Run(result, caption);
  }

 protected:
  bool Run(QList<TListUser*>& result, const QString& caption);

 private:
  TSelUsersFrame* m_frame;
};

}  // namespace quarv
