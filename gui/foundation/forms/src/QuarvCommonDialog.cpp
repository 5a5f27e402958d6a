/*
 * Runs a common dialog modally, from creation to reading back the result. Execute gets the dialog
 * from CreateDialog, shows it, and calls ReadBack only if the user accepted. In between, the
 * parent window may be destroyed and take the dialog with it, so ownership is checked again after
 * each step that runs events.
 */
#include "quarv/QuarvCommonDialog.h"

#include <QCoreApplication>
#include <QScreen>
#include <QThread>

#include "quarv/GuiServices.h"
#include "quarv/ModalBracket.h"
#include "quarv/QuarvSystem.h"
#include "quarv/QuarvVclfn.h"

namespace quarv {

namespace {

int RunDialog(QDialog& dialog) {
  // An installed runner replaces exec and supplies the result.
  const auto& runner = GuiServices().RunDialog;
  return runner ? runner(dialog) : dialog.exec();
}

// Moves a dialog once, when it is first shown, onto the monitor that the
// user works on.
class DialogPlacer : public QObject {
 public:
  // As a child of the dialog the placer is freed with it.
  explicit DialogPlacer(QDialog* dialog) : QObject(dialog) { dialog->installEventFilter(this); }

  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Show) {
      auto* dialog = static_cast<QWidget*>(watched);
      if (QScreen* monitor = TQuarvVclfn::ActiveMonitor()) {
        dialog->move(TQuarvVclfn::DialogPosition(monitor->geometry(), dialog->frameGeometry().size()));
      }
      // Only the first show places the dialog; a later one leaves it where the user put it.
      dialog->removeEventFilter(this);
    }
    return false;
  }
};

}  // namespace

bool TQuarvCommonDialog::Execute(QWidget* owner) {
  Q_ASSERT_X(OnGuiThread(), "Execute", "dialogs run on the GUI thread");
  // Ends on every way out, exceptions included.
  TModalBracket bracket;
  QWidget* parent = owner ? owner->window() : nullptr;
  std::unique_ptr<QDialog> dialog = CreateDialog(parent);
  dialog->setWindowModality(parent ? Qt::WindowModal : Qt::ApplicationModal);
  new DialogPlacer(dialog.get());
  // The owner's window takes the dialog with it when it is destroyed meanwhile.
  const QPointer<QDialog> alive = dialog.get();
  m_window = dialog.get();
  int result = QDialog::Rejected;
  try {
    result = RunDialog(*dialog);
  } catch (...) {
    m_window = nullptr;
    // The parent has already deleted the dialog; releasing the pointer prevents a second delete.
    if (!alive) dialog.release();
    throw;
  }
  m_window = nullptr;
  if (!alive) {
    dialog.release();
    return false;
  }
  // Events still pending after the dialog closed run now; they too can destroy the parent, hence
  // the second check.
  QCoreApplication::processEvents();
  if (!alive) {
    dialog.release();
    return false;
  }
  if (result != QDialog::Accepted) return false;
  ReadBack(*dialog);
  return true;
}

}  // namespace quarv
