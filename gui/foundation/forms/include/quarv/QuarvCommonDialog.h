#pragma once

// The base of the common dialogs: modal for the owner's window only, placed
// on the monitor the user works on, run through the services object's
// dialog runner (tests drive them without blocking). Qt's own dialogs,
// never the desktop's native ones.
//
// GUI thread only.

#include <QDialog>
#include <QPointer>
#include <memory>

namespace quarv {

// The common dialogs. Execute (owner window) runs the dialog modal for the
// owner's window and answers true when the user confirmed; a dialog that
// cannot be shown answers false like a cancelled one.
class TQuarvCommonDialog {
 public:
  virtual ~TQuarvCommonDialog() = default;
  bool Execute(QWidget* owner);
  // The dialog while it runs, else null (so that it can be closed).
  QDialog* Window() const { return m_window; }

 protected:
  virtual std::unique_ptr<QDialog> CreateDialog(QWidget* parent) = 0;
  // Called on confirmation only.
  virtual void ReadBack(QDialog& dialog) = 0;

 private:
  QPointer<QDialog> m_window;
};

}  // namespace quarv
