/*
 * Shows a small corner notice that offers an upgrade, with links to read the notes, upgrade now or
 * put it off. Execute makes the notice only if the user's state and settings allow it, none is
 * visible yet and the version was not declined. Versions are compared by a key taken from the
 * setup file's version record or its hash, and declined keys are kept in the update sender,
 * outside the form. The notice closes after a link is clicked, when its timer runs out or when the
 * server connection is lost.
 */
#include "quarv/UpdateReminderFrm.h"

#include <QApplication>
#include <QCryptographicHash>
#include <QFile>
#include <QLabel>
#include <QPointer>
#include <QRegularExpression>

#include "LinkLabel.h"
#include "quarv/AppInfo.h"
#include "quarv/CmdSenders.h"
#include "quarv/CornerStack.h"
#include "quarv/FormClassRegistry.h"
#include "quarv/GuiTimer.h"
#include "quarv/ImMsgs.h"
#include "quarv/PalvoUtils.h"
#include "quarv/QMsgMonitor.h"
#include "quarv/QuarvVclfn.h"
#include "quarv/UpdateInfoFrm.h"
#include "quarv/UpdateSender.h"
#include "quarv/WindowContext.h"

namespace quarv {

namespace {

// A version record is one short line; anything longer is no version.
constexpr qint64 kMaxVersionRecordBytes = 256;
// Where the links and the title sit in the client area.
constexpr int kTitleTop = 36;
constexpr int kLinksTop = 92;

// What a recorded version may look like ("2.4.0.17", "2.4.0-rc1").
bool IsVersionText(const QString& text) {
  // At most 64 characters, the first a letter or digit: "2.4.0-rc1" passes, "-2.4" and "2.4 beta"
  // do not.
  static const QRegularExpression pattern(QStringLiteral("^[0-9A-Za-z][0-9A-Za-z._+-]{0,63}$"));
  return pattern.match(text).hasMatch();
}

}  // namespace

TUpdateReminderForm::TUpdateReminderForm(QWidget* owner)
    : TBaseForm(owner), m_autoClose(new TGuiTimer(this)) {
  setObjectName(QStringLiteral("UpdateReminderForm"));
  setWindowTitle(QStringLiteral("软件升级提醒"));
  SetBorderStyle(bsToolWindow);
  // A corner notice never takes the focus: shown without activation, not
  // focusable, kept on top.
  SetExtraWindowFlags(Qt::WindowStaysOnTopHint | Qt::WindowDoesNotAcceptFocus);
  setAttribute(Qt::WA_ShowWithoutActivating);
  // Execute creates the notice without an owner, so closing has to free it as well.
  OnClose.Set(this, [](TCloseAction& action) { action = caFree; });

  lblTitle = new QLabel(QStringLiteral("视频会议客户端"), this);
  lblTitle->setObjectName(QStringLiteral("lblTitle"));
  lblTitle->setAlignment(Qt::AlignCenter);
  formfn::SetBold(lblTitle);
  lblReadDesc = new TLinkLabel(QStringLiteral("查看更新说明"), this);
  lblReadDesc->setObjectName(QStringLiteral("lblReadDesc"));
  lblUpdate = new TLinkLabel(QStringLiteral("立即升级"), this);
  lblUpdate->setObjectName(QStringLiteral("lblUpdate"));
  lblLater = new TLinkLabel(QStringLiteral("以后再说"), this);
  lblLater->setObjectName(QStringLiteral("lblLater"));
  connect(lblReadDesc, &TLinkLabel::Clicked, this, &TUpdateReminderForm::ReadDescClick);
  connect(lblUpdate, &TLinkLabel::Clicked, this, &TUpdateReminderForm::UpdateClick);
  connect(lblLater, &TLinkLabel::Clicked, this, &TUpdateReminderForm::LaterClick);

  setFixedSize(kClientWidth, kClientHeight);
  m_autoClose->SetInterval(kAutoCloseMs);
  connect(m_autoClose, &TGuiTimer::Timeout, this, &TUpdateReminderForm::AutoCloseTick);
  // Without a connection the upgrade cannot be trusted to be current.
  WindowCtx().Bus().AddListener<TImServerDisconnectedMsg>(this,
                                                          [this](TImServerDisconnectedMsg&) { close(); });
  LayOutLinks();
}

TUpdateReminderForm::~TUpdateReminderForm() = default;

void TUpdateReminderForm::Translate() {
  TBaseForm::Translate();
  setAccessibleName(windowTitle());
  for (QLabel* label :
       {static_cast<QLabel*>(lblReadDesc), static_cast<QLabel*>(lblUpdate), static_cast<QLabel*>(lblLater)})
    label->setAccessibleName(label->text());
  LayOutLinks();
}

// The key is the first line of the ".version" record if that looks like a version, otherwise the
// file's SHA-256 in hex. An empty key means that the setup file could not be opened or read. Two
// setup files with the same recorded version share a key, so declining one declines both.
QString TUpdateReminderForm::VersionKey(const QString& setupFile) {
  QFile file(setupFile);
  // The setup file is opened even when a record exists, so a record left without its setup file
  // gives no key.
  if (setupFile.isEmpty() || !file.open(QIODevice::ReadOnly)) return QString();
  QFile record(setupFile + QStringLiteral(".version"));
  if (record.open(QIODevice::ReadOnly)) {
    const QString version =
        QString::fromUtf8(record.read(kMaxVersionRecordBytes)).section(QLatin1Char('\n'), 0, 0).trimmed();
    if (IsVersionText(version)) return version;
  }
  QCryptographicHash hash(QCryptographicHash::Sha256);
  if (!hash.addData(&file)) return QString();
  return QString::fromLatin1(hash.result().toHex());
}

void TUpdateReminderForm::Decline(const QString& setupFile) {
  const QString key = VersionKey(setupFile);
  QStringList& declined = WindowCtx().CmdSenders().Update().DeclinedVersions;
  // A file without a key is not recorded, and a key already listed is not added twice.
  if (!key.isEmpty() && !declined.contains(key)) declined.append(key);
}

bool TUpdateReminderForm::IsDeclined(const QString& setupFile) {
  const QString key = VersionKey(setupFile);
  // No key counts as declined, so Execute shows no notice for a setup file that cannot be read.
  return key.isEmpty() || WindowCtx().CmdSenders().Update().DeclinedVersions.contains(key);
}

TUpdateReminderForm* TUpdateReminderForm::Find() {
  // A closed reminder is only waiting to be freed.
  auto* form = TQuarvVclfn::FindForm<TUpdateReminderForm>();
  return form != nullptr && form->isVisible() ? form : nullptr;
}

void TUpdateReminderForm::Execute(const QString& setupFile, const QString& infoFile) {
  WindowContext& app = WindowCtx();
  if (app.GuestMode() != 0 || app.IsGuestUser() || app.IsNoDisturb()) return;
  if (AppInfo().CheckUpdateType == cutDisable) return;
  // IsDeclined may hash the whole setup file, so it runs after the cheaper checks have passed.
  if (Find() != nullptr || IsDeclined(setupFile)) return;
  auto* form = CreateForm<TUpdateReminderForm>(nullptr);
  form->m_setupFile = setupFile;
  form->m_infoFile = infoFile;
  // On the corner stack with the other notices, not over them.
  TCornerStack::Join(form);
  form->show();
}

void TUpdateReminderForm::DoShow() {
  TBaseForm::DoShow();
  // A repeated show does not restart a countdown that is already running.
  if (!m_autoClose->IsActive()) m_autoClose->Start();
}

void TUpdateReminderForm::AutoCloseTick() {
  // The pointer over the notice keeps it; the next tick tries again.
  if (underMouse()) {
    m_autoClose->Start();
    return;
  }
  close();
}

void TUpdateReminderForm::resizeEvent(QResizeEvent* event) {
  TBaseForm::resizeEvent(event);
  LayOutLinks();
}

void TUpdateReminderForm::LayOutLinks() {
  lblTitle->setGeometry(0, kTitleTop, width(), lblTitle->sizeHint().height());
  for (QLabel* label :
       {static_cast<QLabel*>(lblReadDesc), static_cast<QLabel*>(lblUpdate), static_cast<QLabel*>(lblLater)})
    label->resize(label->sizeHint());
  // The free width is split into four equal gaps. With a width of 300 and links of 60, 50 and 50,
  // the gap is (300 - 160) / 4 = 35 and the links start at 35, 130 and 215.
  const int gap = (width() - lblReadDesc->width() - lblUpdate->width() - lblLater->width()) / 4;
  lblReadDesc->move(gap, kLinksTop);
  // QRect::right() is the last pixel inside the link, hence the + 1 before the gap.
  lblUpdate->move(lblReadDesc->geometry().right() + 1 + gap, kLinksTop);
  lblLater->move(lblUpdate->geometry().right() + 1 + gap, kLinksTop);
}

void TUpdateReminderForm::ReadDescClick() {
  // The setup path goes along, so the notes window can still upgrade or decline after this notice
  // has closed.
  TUpdateInfoForm::ShowNotes(m_setupFile, m_infoFile);
  close();
}

void TUpdateReminderForm::UpdateClick() {
  // Copied first, because close() gives the form up to be freed.
  const QString setupFile = m_setupFile;
  close();
  // Tells where the file is; the client keeps running.
  TPalvofn::RunSetup(nullptr, setupFile);
}

void TUpdateReminderForm::LaterClick() {
  // The other ways of closing this notice record nothing, so the version can be offered again.
  Decline(m_setupFile);
  close();
}

QUARV_REGISTER_FORM_CLASS(TUpdateReminderForm,
                          [](QWidget* owner) -> QWidget* { return CreateForm<TUpdateReminderForm>(owner); });

}  // namespace quarv
