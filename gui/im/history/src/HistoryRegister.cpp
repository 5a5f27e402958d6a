/*
 * Fills three entries of the shared form openers with functions that open the export dialog, the
 * import dialog and the camera viewer, so a caller needs only the openers and an owner widget.
 */
#include "quarv/ExportHistoryFrm.h"
#include "quarv/FormOpeners.h"
#include "quarv/GuiServices.h"
#include "quarv/IMWindows.h"
#include "quarv/IPCameraMainFrm.h"
#include "quarv/ImportHistoryFrm.h"

namespace quarv {

// History export and import, and the IP camera viewer.
void RegisterHistoryWindows(TGuiServices& services) {
  TFormOpeners& openers = FormOpenersIn(services);
  openers.ExportHistory = [](QWidget* owner) { TExportHistoryForm::Execute(owner); };
  openers.ImportHistory = [](QWidget* owner) { TImportHistoryForm::Execute(owner); };
  openers.ShowIPCamera = [](QWidget* owner) { TIPCameraMainForm::ShowViewer(owner); };
}

}  // namespace quarv
