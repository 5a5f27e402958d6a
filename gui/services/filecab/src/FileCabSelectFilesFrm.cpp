/*
 * Shows a modal dialog in which the user ticks files of one cabinet, and hands the ticked files
 * back as a list. Execute drives it: it creates the form, builds the file list frame on the form's
 * own FileCab, waits for the answer and collects the result. The form must outlive the collecting
 * step, since the ticks are read from the frame.
 */
#include "quarv/FileCabSelectFilesFrm.h"

#include <QVBoxLayout>

#include "quarv/FadexFile.h"
#include "quarv/FileCabFile.h"
#include "quarv/FileCabFileListFram.h"
#include "quarv/FileCabFolder.h"
#include "quarv/FormClassRegistry.h"

namespace quarv {

TFileCabSelectFilesForm::TFileCabSelectFilesForm(QWidget* owner) : TBaseDialogForm(owner) {
  SetButtons(kButtonsOkCancel);
  auto* layout = new QVBoxLayout(pnlBkClient);
  layout->setContentsMargins(0, 0, 0, 0);
  setFixedSize(kClientWidth, kClientHeight + kBarHeight);
}

// The frame goes first: it ends the cabinet subscription while FileCab lives.
TFileCabSelectFilesForm::~TFileCabSelectFilesForm() { delete Frame; }

void TFileCabSelectFilesForm::CreateFrame(const QString& rootName, int64_t fileCabId) {
  if (Frame != nullptr) return;
  // The id is set before the frame is created, because the frame is given a pointer to FileCab.
  FileCab.FileCabID = fileCabId;
  Frame = quarv::CreateFrame<TFileCabFileListFrame>(pnlBkClient, true, rootName, &FileCab);
  pnlBkClient->layout()->addWidget(Frame);
  Frame->show();
}

void TFileCabSelectFilesForm::GetCheckedFiles(TFadexFileList& files) const {
  files.Clear();
  if (Frame == nullptr) return;
  // Only the folder open at that moment is read; ticks on items in other folders don't count.
  const TFileCabItemList& entries = Frame->CurrentFolder->ChildList;
  for (int i = 0; i < entries.GetCount(); ++i) {
    const TFileCabItem* item = entries.GetItem(i);
    // Skipping folders first is what makes the cast to TFileCabFile below valid.
    if (item->IsFolder() || !item->Checked) continue;
    auto payload = std::make_unique<TFadexFile>();
    static_cast<const TFileCabFile*>(item)->AssignToFadexFile(*payload);
    files.Add(std::move(payload));
  }
}

bool TFileCabSelectFilesForm::Execute(QWidget* owner, const QString& rootName, TFadexFileList& files,
                                      const QString& caption, int64_t fileCabId) {
  Q_ASSERT(owner != nullptr);
  auto* form = CreateForm<TFileCabSelectFilesForm>(owner);
  form->setWindowTitle(caption);
  form->CreateFrame(rootName, fileCabId);
  const bool ok = form->ShowModal() == mrOk;
  // On cancel the caller's list stays as it was, not even cleared.
  if (ok) form->GetCheckedFiles(files);
  delete form;
  return ok;
}

QUARV_REGISTER_FORM_CLASS(TFileCabSelectFilesForm, [](QWidget* owner) -> QWidget* {
  return CreateForm<TFileCabSelectFilesForm>(owner);
});

}  // namespace quarv
