#include "quarv/FileTransReminderFrm.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QPointer>

#include "quarv/FileTransMsgs.h"
#include "quarv/FormClassRegistry.h"
#include "quarv/FormOpeners.h"
#include "quarv/GuiServices.h"
#include "quarv/IMFileTransFram.h"
#include "quarv/IconsForm.h"
#include "quarv/ImMsgs.h"
#include "quarv/MsgReminderMgr.h"
#include "quarv/MyConfig.h"
#include "quarv/PalvoFormfn.h"
#include "quarv/PalvoUtils.h"
#include "quarv/QuarvSaveDialog.h"
#include "quarv/ReminderMsgs.h"
#include "quarv/ReminderSound.h"
#include "quarv/User.h"
#include "quarv/WindowContext.h"
#include "quarv/WindowMessage.h"
#include "util/SafeName.h"

namespace quarv {

namespace {

constexpr int kToastPadding = 10;
constexpr int kToastTextLeft = kToastPadding * 2 + TFileTransReminderForm::kIconSize;

// The link colour of the notices' file links (RGB 1, 146, 215).
QString FileLinkStyle() { return QStringLiteral("color: #0192D7;"); }

TMvsLabel* NewFileLink(QWidget* parent, const char* name, QObject* filter) {
  auto* link = new TMvsLabel(parent);
  link->setObjectName(QLatin1String(name));
  link->setStyleSheet(FileLinkStyle());
  link->setCursor(Qt::PointingHandCursor);
  link->setFocusPolicy(Qt::StrongFocus);
  link->installEventFilter(filter);
  return link;
}

// The name as shown: the last part, never a path.
QString ToastShownName(const QString& fileName) {
  const std::optional<std::string> safe = palvo::util::SafeLocalFileName(fileName.toStdString());
  return safe ? QString::fromStdString(*safe) : QString();
}

}  // namespace

TFileTransReminderForm::TFileTransReminderForm(QWidget* owner) : TBaseReminderForm(owner) {
  setObjectName(QStringLiteral("FileTransReminderForm"));
  imgFileIcon = new QLabel(this);
  imgFileIcon->setObjectName(QStringLiteral("imgFileIcon"));
  imgFileIcon->setGeometry(kToastPadding, kToastPadding, kIconSize, kIconSize);
  lblUser = new TMvsLabel(this);
  lblUser->setObjectName(QStringLiteral("lblUser"));
  lblUser->move(kToastTextLeft, kToastPadding);
  lblFileName = new TMvsLabel(this);
  lblFileName->setObjectName(QStringLiteral("lblFileName"));
  lblFileName->setTextFormat(Qt::PlainText);
  lblFileName->setGeometry(kToastTextLeft, kToastPadding + 22, kClientWidth - kToastTextLeft - kToastPadding,
                           20);
  lblAccept = NewFileLink(this, "lblAccept", this);
  lblSaveAs = NewFileLink(this, "lblSaveAs", this);
  lblRefuse = NewFileLink(this, "lblRefuse", this);
  connect(&lblAccept->Events, &TControlSignals::Click, this, &TFileTransReminderForm::lblAcceptClick);
  connect(&lblSaveAs->Events, &TControlSignals::Click, this, &TFileTransReminderForm::lblSaveAsClick);
  connect(&lblRefuse->Events, &TControlSignals::Click, this, &TFileTransReminderForm::lblRefuseClick);
  setTabOrder(lblAccept, lblSaveAs);
  setTabOrder(lblSaveAs, lblRefuse);
  resize(kClientWidth, kClientHeight);
  TQMsgMonitor& bus = WindowCtx().Bus();
  bus.AddListener(this, &TFileTransReminderForm::OnCanceled);
  bus.AddListener(this, &TFileTransReminderForm::OnUserDestroyed);
}

TFileTransReminderForm::~TFileTransReminderForm() { WindowCtx().Bus().RemoveListener(this); }

void TFileTransReminderForm::Translate() {
  setWindowTitle(QStringLiteral("收到文件"));
  lblUser->setText(QStringLiteral("向您发送文件"));
  lblAccept->setText(QStringLiteral("接收"));
  lblSaveAs->setText(QStringLiteral("另存为"));
  lblRefuse->setText(QStringLiteral("拒绝"));
  TBaseReminderForm::Translate();
  for (TMvsLabel* link : {lblAccept, lblSaveAs, lblRefuse}) {
    link->setAccessibleName(link->text());
    link->adjustSize();
  }
  lblUser->adjustSize();
  if (m_user != nullptr) SetFile(m_user, m_fileName, m_fileId);
  PlaceLinks();
}

TFileTransReminderForm* TFileTransReminderForm::FindReminder(const QString& fileId) {
  const QWidgetList windows = QApplication::topLevelWidgets();
  for (auto it = windows.crbegin(); it != windows.crend(); ++it) {
    auto* form = qobject_cast<TFileTransReminderForm*>(*it);
    if (form != nullptr && form->m_fileId == fileId && !form->isHidden()) return form;
  }
  return nullptr;
}

TFileTransReminderForm* TFileTransReminderForm::ShowReminder(TUser* user, const QString& fileName,
                                                             const QString& fileId) {
  if (user == nullptr || user == WindowCtx().Me() || FindReminder(fileId) != nullptr) return nullptr;
  auto* form = CreateForm<TFileTransReminderForm>(nullptr);
  form->SetFile(user, fileName, fileId);
  form->PlaceAtCorner();
  form->show();
  return form;
}

void TFileTransReminderForm::CloseFor(const QString& fileId) {
  for (QWidget* widget : QApplication::topLevelWidgets()) {
    auto* form = qobject_cast<TFileTransReminderForm*>(widget);
    if (form != nullptr && form->m_fileId == fileId) form->CloseSoon();
  }
}

TIMFileTransFrame* TFileTransReminderForm::FilePanelOf(TUser* user) {
  QWidget* form = TPalvoFormfn::FindPrivateChatForm(user);
  return form != nullptr ? form->findChild<TIMFileTransFrame*>() : nullptr;
}

void TFileTransReminderForm::SetFile(TUser* user, const QString& fileName, const QString& fileId) {
  m_user = user;
  m_fileName = fileName;
  m_fileId = fileId;
  setWindowTitle(user->GetDisplayName());
  setAccessibleName(windowTitle());
  const QString shown = ToastShownName(fileName);
  lblFileName->setText(shown);
  lblFileName->setToolTip(shown);
  TSystemImageList& icons = IconsForm().sil32;
  imgFileIcon->setPixmap(QPixmap::fromImage(icons.GetImage(icons.GetFileIconIndex(shown))));
}

void TFileTransReminderForm::PlaceLinks() { SpreadLinks({lblAccept, lblSaveAs, lblRefuse}, kLinksTop); }

void TFileTransReminderForm::resizeEvent(QResizeEvent* event) {
  TBaseReminderForm::resizeEvent(event);
  PlaceLinks();
}

bool TFileTransReminderForm::eventFilter(QObject* watched, QEvent* event) {
  if (IsLinkKey(event)) {
    if (watched == lblAccept) {
      lblAcceptClick();
      return true;
    }
    if (watched == lblSaveAs) {
      lblSaveAsClick();
      return true;
    }
    if (watched == lblRefuse) {
      lblRefuseClick();
      return true;
    }
  }
  return TBaseReminderForm::eventFilter(watched, event);
}

void TFileTransReminderForm::DoShow() {
  TBaseReminderForm::DoShow();
  if (GuiServices().IsPerformanceTest && GuiServices().IsPerformanceTest() && !m_accepted) AcceptInHost();
}

void TFileTransReminderForm::CloseSoon() { PostWindowMessage(this, kWmClose, 100, 100); }

void TFileTransReminderForm::ShowHost() {
  QWidget* form = TPalvoFormfn::FindPrivateChatForm(m_user);
  const TFormOpeners* openers = GuiServices().Get<TFormOpeners>();
  if (form != nullptr && openers != nullptr && openers->ShowPrivateChatForm)
    openers->ShowPrivateChatForm(form);
}

void TFileTransReminderForm::AcceptInHost() {
  m_accepted = true;
  if (TIMFileTransFrame* panel = FilePanelOf(m_user)) {
    const TMyConfig* config = CurrentMyConfig();
    const QString folder = config != nullptr ? config->FileTransInfo().DefSavePath : QString();
    panel->AcceptFile(m_fileId, TIMFileTransFrame::SavePathFor(folder, m_fileName, m_fileId));
    ShowHost();
  }
}

void TFileTransReminderForm::lblAcceptClick() {
  if (m_user == nullptr) return;
  MsgReminderMgr().RemoveFileReminders(m_user, m_fileId);
  AcceptInHost();
  CloseSoon();
}

void TFileTransReminderForm::lblRefuseClick() {
  if (m_user == nullptr) return;
  MsgReminderMgr().RemoveFileReminders(m_user, m_fileId);
  if (TIMFileTransFrame* panel = FilePanelOf(m_user)) panel->RefuseFile(m_fileId);
  CloseSoon();
}

void TFileTransReminderForm::lblSaveAsClick() {
  if (m_user == nullptr) return;
  TQuarvSaveDialog dialog;
  const QString shown = ToastShownName(m_fileName);
  TPalvofn::SetupFileDialog(dialog, shown.isEmpty() ? QStringLiteral("file") : shown);
  const QPointer<TFileTransReminderForm> alive(this);
  if (!dialog.Execute(this) || !alive) return;
  QCoreApplication::processEvents();
  if (!alive) return;
  MsgReminderMgr().PopReminder(m_user, TUIPrivateChatReminderMsg::StaticClassInfo(), true);
  if (!alive) return;
  if (TIMFileTransFrame* panel = FilePanelOf(m_user)) {
    panel->AcceptFile(m_fileId, dialog.FileName);
    ShowHost();
  }
  CloseSoon();
}

void TFileTransReminderForm::OnCanceled(TFileTransCanceledMsg& msg) {
  if (msg.FileID == m_fileId) CloseSoon();
}

void TFileTransReminderForm::OnUserDestroyed(TImUserDestroyedMsg& msg) {
  if (m_user != nullptr && m_user->GetUserID() == msg.UserID) CloseSoon();
}

QUARV_REGISTER_FORM_CLASS(TFileTransReminderForm, [](QWidget* owner) -> QWidget* {
  return CreateForm<TFileTransReminderForm>(owner);
});

}  // namespace quarv
