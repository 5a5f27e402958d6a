/*
 * Page that shows whether the signed-in user's password is remembered, lets the user cancel that,
 * and opens the page for changing the password. LoadOptions looks up the user's entry in the login
 * accounts file and passes the result to ShowSaved, which sets the label and the button together.
 * Cancelling writes to the file at once, without waiting for the options to be saved.
 */
#include "quarv/SysOptionsSecureFram.h"

#include <QFile>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "quarv/LoginAccount.h"
#include "quarv/LoginAccountList.h"
#include "quarv/ModelContext.h"
#include "quarv/PalvoConsts.h"
#include "quarv/PalvoLog.h"
#include "quarv/PalvoUtils.h"
#include "quarv/User.h"

namespace quarv {

namespace {

// Returns 0 when there is no model or no signed-in user. Callers take 0 as nobody and skip the
// account lookup.
int64_t MyUserId() {
  const ModelContext* context = GuiServices().Get<ModelContext>();
  const TUser* me = context != nullptr ? context->Me() : nullptr;
  return me != nullptr ? me->UserID() : 0;
}

}  // namespace

TSysOptionsSecureFrame::TSysOptionsSecureFrame(QWidget* owner) : TBaseOptionsFrame(owner) {
  setObjectName(QStringLiteral("SysOptionsSecureFrame"));
  gbxPassword = new QGroupBox(pnlFrameClient);
  gbxPassword->setObjectName(QStringLiteral("gbxPassword"));
  lblSavePassword = new QLabel(gbxPassword);
  lblSavePassword->setObjectName(QStringLiteral("lblSavePassword"));
  lblModifyHint = new QLabel(gbxPassword);
  lblModifyHint->setObjectName(QStringLiteral("lblModifyHint"));
  lblSavePassword->setWordWrap(true);
  lblModifyHint->setWordWrap(true);
  btnCancelSavePassword = new QPushButton(gbxPassword);
  btnCancelSavePassword->setObjectName(QStringLiteral("btnCancelSavePassword"));
  btnCancelSavePassword->setAutoDefault(false);
  btnModifyPassword = new QPushButton(gbxPassword);
  btnModifyPassword->setObjectName(QStringLiteral("btnModifyPassword"));
  btnModifyPassword->setAutoDefault(false);
  auto* grid = new QVBoxLayout(gbxPassword);
  auto* saved = new QHBoxLayout;
  saved->addWidget(lblSavePassword, 1);
  saved->addWidget(btnCancelSavePassword);
  auto* modify = new QHBoxLayout;
  modify->addWidget(lblModifyHint, 1);
  modify->addWidget(btnModifyPassword);
  grid->addLayout(saved);
  grid->addLayout(modify);
  auto* layout = new QVBoxLayout(pnlFrameClient);
  layout->setContentsMargins(12, 12, 12, 12);
  layout->addWidget(gbxPassword);
  layout->addStretch(1);
  connect(btnCancelSavePassword, &QPushButton::clicked, this, [this] { btnCancelSavePasswordClick(); });
  connect(btnModifyPassword, &QPushButton::clicked, this, [this] { btnModifyPasswordClick(); });
  // Nothing has been read yet, so the page starts as not remembered with the cancel button off;
  // LoadOptions sets the real state.
  ShowSaved(false);
}

TSysOptionsSecureFrame::~TSysOptionsSecureFrame() = default;

QString TSysOptionsSecureFrame::GetTitle() { return AppStr().SecureTitle; }

void TSysOptionsSecureFrame::Translate() {
  gbxPassword->setTitle(QStringLiteral("密码安全"));
  lblModifyHint->setText(QStringLiteral("为了您的帐号安全，请定期修改密码。"));
  btnCancelSavePassword->setText(QStringLiteral("取消记住密码"));
  btnModifyPassword->setText(QStringLiteral("修改密码"));
  TBaseOptionsFrame::Translate();
  // The hint text depends on the state, and the frame has no separate field for it, so the flag is
  // taken back from the button that ShowSaved enabled or disabled.
  ShowSaved(btnCancelSavePassword->isEnabled());
}

void TSysOptionsSecureFrame::ShowSaved(bool saved) {
  lblSavePassword->setText(saved ? ResSavePasswordLoginNotInput.Text() : ResNoSetSavePassword.Text());
  btnCancelSavePassword->setEnabled(saved);
}

void TSysOptionsSecureFrame::LoadOptions() {
  TLoginAccountList accounts;
  accounts.Load();
  const int64_t myId = MyUserId();
  const TLoginAccount* mine = myId != 0 ? accounts.FindByUserID(myId) : nullptr;
  // No signed-in user, no account entry and an entry with the flag off are all shown as not
  // remembered.
  ShowSaved(mine != nullptr && mine->SavePassword);
}

void TSysOptionsSecureFrame::btnCancelSavePasswordClick() {
  // The file is rewritten only when it was read whole: a damaged file is
  // left as it is rather than cut down to the entries read before the fault.
  TLoginAccountList accounts;
  const QString fileName = TPalvofn::GetLoginAccountsFile();
  // Turns true only once LoadFromXmlFile has returned. A missing file or an exception leaves it
  // false, so no entry is looked up and Save is not reached.
  bool readWhole = false;
  try {
    if (QFile::exists(fileName)) {
      accounts.LoadFromXmlFile(fileName);
      readWhole = true;
    }
  } catch (const std::exception& e) {
    PalvoLog().Log(this, QStringLiteral("btnCancelSavePasswordClick"), lmtError, QString::fromUtf8(e.what()));
  }
  const int64_t myId = MyUserId();
  TLoginAccount* mine = readWhole && myId != 0 ? accounts.FindByUserID(myId) : nullptr;
  if (mine != nullptr) {
    // The stored password and its flag are cleared together before the save, so the file does not
    // keep one without the other.
    mine->PasswordEn.clear();
    mine->SavePassword = false;
    accounts.Save();
  }
  ShowSaved(false);
}

void TSysOptionsSecureFrame::btnModifyPasswordClick() { TPalvofn::OpenChangePasswordPage(this); }

}  // namespace quarv
