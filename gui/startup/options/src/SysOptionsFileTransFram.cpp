/*
 * Settings page for the folder where received files are stored. LoadOptions copies the path from
 * the current config into edtSavePath, which then holds the pending value while the user types or
 * picks a folder. IsModified compares that text with the config, CheckOptions tests the folder,
 * and SaveOptions writes the text back. CurrentMyConfig can return null, and then loading and
 * saving do nothing and the page counts as unmodified.
 */
#include "quarv/SysOptionsFileTransFram.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "quarv/MyConfig.h"
#include "quarv/PalvoConsts.h"
#include "quarv/PalvoUtils.h"
#include "quarv/QuarvVclfn.h"

namespace quarv {

TSysOptionsFileTransFrame::TSysOptionsFileTransFrame(QWidget* owner) : TBaseOptionsFrame(owner) {
  setObjectName(QStringLiteral("SysOptionsFileTransFrame"));
  gbxFileTrans = new QGroupBox(pnlFrameClient);
  gbxFileTrans->setObjectName(QStringLiteral("gbxFileTrans"));
  lblSavePath = new QLabel(gbxFileTrans);
  lblSavePath->setObjectName(QStringLiteral("lblSavePath"));
  edtSavePath = new QLineEdit(gbxFileTrans);
  edtSavePath->setObjectName(QStringLiteral("edtSavePath"));
  lblSavePath->setBuddy(edtSavePath);
  btnSavePath = new QPushButton(gbxFileTrans);
  btnSavePath->setObjectName(QStringLiteral("btnSavePath"));
  // Push buttons in a QDialog are auto-default, so without this Enter in edtSavePath could open
  // the folder picker.
  btnSavePath->setAutoDefault(false);
  auto* row = new QHBoxLayout;
  row->addWidget(edtSavePath, 1);
  row->addWidget(btnSavePath);
  auto* group = new QVBoxLayout(gbxFileTrans);
  group->addWidget(lblSavePath);
  group->addLayout(row);
  auto* layout = new QVBoxLayout(pnlFrameClient);
  layout->setContentsMargins(12, 12, 12, 12);
  layout->addWidget(gbxFileTrans);
  layout->addStretch(1);
  connect(btnSavePath, &QPushButton::clicked, this, [this] { btnSavePathClick(); });
}

TSysOptionsFileTransFrame::~TSysOptionsFileTransFrame() = default;

QString TSysOptionsFileTransFrame::GetTitle() { return AppStr().FileTransTitle; }

void TSysOptionsFileTransFrame::Translate() {
  gbxFileTrans->setTitle(QStringLiteral("文件传输"));
  lblSavePath->setText(QStringLiteral("默认把接收到的文件保存到此文件夹中："));
  btnSavePath->setText(QStringLiteral("更改目录"));
  TBaseOptionsFrame::Translate();
}

void TSysOptionsFileTransFrame::LoadOptions() {
  const TMyConfig* config = CurrentMyConfig();
  if (config != nullptr) edtSavePath->setText(config->FileTransInfo().DefSavePath);
}

void TSysOptionsFileTransFrame::btnSavePathClick() {
  // Starts as the present text and is handed to SelectFolder, which may change it. The edit takes
  // the result only on true, so a cancelled choice leaves the typed path alone.
  QString path = edtSavePath->text();
  if (TQuarvVclfn::SelectFolder(this, AppStr().BrowseForFolder, path)) edtSavePath->setText(path);
}

// On failure the two reference arguments tell the caller which control to focus and what to show.
// The base check runs only after the folder has passed.
bool TSysOptionsFileTransFrame::CheckOptions(QWidget*& focusControl, QString& message) {
  if (!TPalvofn::IsFolderWritable(edtSavePath->text())) {
    focusControl = edtSavePath;
    message = ResSavePathInvalid.Text();
    return false;
  }
  return TBaseOptionsFrame::CheckOptions(focusControl, message);
}

bool TSysOptionsFileTransFrame::IsModified() const {
  const TMyConfig* config = CurrentMyConfig();
  return config != nullptr && edtSavePath->text() != config->FileTransInfo().DefSavePath;
}

void TSysOptionsFileTransFrame::SaveOptions() {
  TMyConfig* config = CurrentMyConfig();
  if (config != nullptr) config->FileTransInfo().DefSavePath = edtSavePath->text();
}

}  // namespace quarv
