/*
 * Asks whether an account should just leave the saved list or lose its record folders as well, and
 * carries out that folder deletion. Execute runs the modal dialog and reports the choice without
 * deleting anything; the caller then hands the data folder and the user id to DeleteRecordFolders.
 * That method gets the existing folders from RecordFolders, which drops a candidate when a step of
 * its path below the data folder is a symbolic link, and removes them one after the other.
 */
#include "quarv/LoginDeleteFrm.h"

#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QRadioButton>
#include <QRegularExpression>
#include <QVBoxLayout>
#include <filesystem>

#include "quarv/FormClassRegistry.h"
#include "quarv/GuiServices.h"
#include "quarv/PalvoUtils.h"

namespace quarv {

namespace {

// A real folder: exists, and neither it nor a folder on the way from the
// data folder is a symbolic link.
bool IsRealFolderUnder(const QString& dataFolder, const QString& relative) {
  // The data folder itself is not tested, just the parts added below it: for "Users/42" the loop
  // checks <data>/Users first and then <data>/Users/42.
  QString path = QDir(dataFolder).absolutePath();
  for (const QString& part : relative.split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
    path += QLatin1Char('/') + part;
    const QFileInfo info(path);
    // isDir follows links, so a link to a folder would pass that test alone; isSymLink is what
    // turns it away.
    if (info.isSymLink() || !info.isDir()) return false;
  }
  return true;
}

}  // namespace

TLoginDeleteForm::TLoginDeleteForm(QWidget* owner) : TBaseDialogForm(owner) {
  setObjectName(QStringLiteral("LoginDeleteForm"));
  SetBorderStyle(bsDialog);
  resize(370, 153 + kBarHeight);

  imgWarning = new QLabel(pnlBkClient);
  imgWarning->setObjectName(QStringLiteral("imgWarning"));
  imgWarning->setPixmap(TPalvofn::LocalizedPictureOrIcon(QStringLiteral("App/MsgWarningRed.png"),
                                                         QStringLiteral("dialog-warning"), kWarningSize));
  imgWarning->setAlignment(Qt::AlignTop | Qt::AlignHCenter);
  rbDeleteAccount = new QRadioButton(pnlBkClient);
  rbDeleteAccount->setObjectName(QStringLiteral("rbDeleteAccount"));
  rbDeleteAccount->setChecked(true);
  rbDeleteFull = new QRadioButton(pnlBkClient);
  rbDeleteFull->setObjectName(QStringLiteral("rbDeleteFull"));
  lblWarning = new QLabel(pnlBkClient);
  lblWarning->setObjectName(QStringLiteral("lblWarning"));
  lblWarning->setWordWrap(true);

  auto* choices = new QVBoxLayout;
  choices->addWidget(rbDeleteAccount);
  choices->addWidget(rbDeleteFull);
  choices->addWidget(lblWarning);
  choices->addStretch(1);
  auto* row = new QHBoxLayout(pnlBkClient);
  row->setContentsMargins(16, 14, 16, 8);
  row->setSpacing(12);
  row->addWidget(imgWarning);
  row->addLayout(choices, 1);
  setTabOrder(rbDeleteAccount, rbDeleteFull);
  rbDeleteAccount->setFocus();
}

TLoginDeleteForm::~TLoginDeleteForm() = default;

void TLoginDeleteForm::Translate() {
  setWindowTitle(QStringLiteral("删除帐号"));
  rbDeleteAccount->setText(QStringLiteral("从列表中删除此帐号"));
  rbDeleteFull->setText(QStringLiteral("删除此帐号的所有记录文件"));
  lblWarning->setText(QStringLiteral("此操作会删除该帐号的所有记录文件(包括聊天记录等)，请谨慎操作。"));
  TBaseDialogForm::Translate();
}

bool TLoginDeleteForm::Execute(QWidget* owner, bool& deleteRecords) {
  deleteRecords = false;
  TLoginDeleteForm* form = CreateForm<TLoginDeleteForm>(owner);
  const bool ok = form->ShowModal() == mrOk;
  // The radio button is read before the form is deleted. After a cancel the flag stays false,
  // whichever button was ticked.
  deleteRecords = ok && form->rbDeleteFull->isChecked();
  delete form;
  return ok;
}

QStringList TLoginDeleteForm::RecordFolders(const QString& dataFolder, int64_t userId) {
  QStringList folders;
  // An empty path would make QDir mean the current directory, so it yields no folders, as does an
  // id of 0 or below.
  if (userId <= 0 || dataFolder.isEmpty()) return folders;
  const QString id = QString::number(userId);
  QStringList relatives{QStringLiteral("Users/") + id};
  static const QRegularExpression kPlainDbid(QStringLiteral("^[A-Za-z0-9_-]{1,64}$"));
  const QDir data(dataFolder);
  for (const QString& name :
       data.entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden | QDir::NoSymLinks)) {
    if (!kPlainDbid.match(name).hasMatch()) continue;
    // For user 42 and a subfolder abc the candidates are Users/42 and abc/Users/42. They need not
    // exist: the loop below keeps just the real folders.
    relatives << name + QStringLiteral("/Users/") + id;
  }
  for (const QString& relative : relatives) {
    if (IsRealFolderUnder(dataFolder, relative))
      folders << data.absoluteFilePath(relative) + QLatin1Char('/');
  }
  return folders;
}

void TLoginDeleteForm::DeleteRecordFolders(const QString& dataFolder, int64_t userId) {
  for (const QString& folder : RecordFolders(dataFolder, userId)) {
    // remove_all removes a symbolic link inside the folder, never what it points to.
    std::error_code error;
    // The overload with an error code reports a failure without throwing, so the loop goes on to
    // the next folder.
    std::filesystem::remove_all(std::filesystem::path(folder.toStdString()), error);
  }
}

QUARV_REGISTER_FORM_CLASS(TLoginDeleteForm,
                          [](QWidget* owner) -> QWidget* { return CreateForm<TLoginDeleteForm>(owner); });

}  // namespace quarv
