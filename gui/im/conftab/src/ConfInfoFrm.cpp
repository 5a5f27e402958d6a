/*
 * Shows one conference's data in a dialog that is reused while it is open. ShowConfInfo looks for
 * the conference's form among the open ones or makes one, and SetConf then fills the fields and
 * requests the members. Their names arrive later as a bus message, which the form matches by group
 * type and id. The conference pointer serves the texts and the lookup, while the id kept beside it
 * matches messages and closing. When the conference is destroyed, the form posts itself a close
 * message.
 */
#include "quarv/ConfInfoFrm.h"

#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPlainTextEdit>
#include <QVBoxLayout>

#include "quarv/AllDataList.h"
#include "quarv/CmdSenders.h"
#include "quarv/Conf.h"
#include "quarv/ConfCmdSender.h"
#include "quarv/FadexUser.h"
#include "quarv/FormClassRegistry.h"
#include "quarv/GroupMsgs.h"
#include "quarv/PalvoFormfn.h"
#include "quarv/QuarvSysfn.h"
#include "quarv/QuarvVclfn.h"
#include "quarv/SkinHooks.h"
#include "quarv/User.h"
#include "quarv/WindowContext.h"
#include "quarv/WindowMessage.h"

namespace quarv {

namespace {

// Room for the button bar below the client area.
constexpr int kCiButtonBarHeight = 44;

// The label belongs to its parent. Callers here pass no text: Translate sets the titles and
// FillFields the values.
QLabel* CiNewLabel(QWidget* parent, const char* name, const QString& text = QString()) {
  auto* label = new QLabel(text, parent);
  label->setObjectName(QString::fromLatin1(name));
  return label;
}

}  // namespace

TConfInfoForm::TConfInfoForm(QWidget* owner) : TBaseDialogForm(owner) {
  setObjectName(QStringLiteral("ConfInfoForm"));
  // The client area and the button bar below it: 309 + 44 gives a height of 353.
  resize(kWidth, kClientHeight + kCiButtonBarHeight);

  lblSubjectTitle = CiNewLabel(pnlBkClient, "lblSubjectTitle");
  lblSubject = CiNewLabel(pnlBkClient, "lblSubject");
  lblSubject->setWordWrap(true);
  // A fixed box, so a long subject wraps inside it instead of stretching the dialog; lines beyond
  // its height are not shown.
  lblSubject->setFixedSize(kSubjectWidth, kSubjectHeight);
  lblSubject->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  lblSubject->setTextInteractionFlags(Qt::TextSelectableByMouse);
  lblConfIDTitle = CiNewLabel(pnlBkClient, "lblConfIDTitle");
  edtConfID = new QLineEdit(pnlBkClient);
  edtConfID->setObjectName(QStringLiteral("edtConfID"));
  // Read-only rather than disabled, so the number can still be selected and copied.
  edtConfID->setReadOnly(true);
  skinseam::Attach(edtConfID, QStringLiteral("EDIT"));
  lblConfIDTitle->setBuddy(edtConfID);
  lblCreatorTitle = CiNewLabel(pnlBkClient, "lblCreatorTitle");
  lblCreator = CiNewLabel(pnlBkClient, "lblCreator");
  lblStartTimeTitle = CiNewLabel(pnlBkClient, "lblStartTimeTitle");
  lblStartTime = CiNewLabel(pnlBkClient, "lblStartTime");
  lblMembersTitle = CiNewLabel(pnlBkClient, "lblMembersTitle");
  pnlMembers = new TMvsPanel(pnlBkClient);
  pnlMembers->setObjectName(QStringLiteral("pnlMembers"));
  skinseam::Attach(pnlMembers, QStringLiteral("READONLYEDIT"));
  memMembers = new QPlainTextEdit(pnlMembers);
  memMembers->setObjectName(QStringLiteral("memMembers"));
  memMembers->setReadOnly(true);
  memMembers->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  memMembers->setFrameShape(QFrame::NoFrame);
  skinseam::Attach(memMembers, QStringLiteral("READONLYEDIT"));
  lblMembersTitle->setBuddy(memMembers);
  auto* members = new QVBoxLayout(pnlMembers);
  members->setContentsMargins(2, 2, 2, 2);
  members->addWidget(memMembers);

  auto* grid = new QGridLayout(pnlBkClient);
  grid->setContentsMargins(12, 12, 12, 8);
  grid->setHorizontalSpacing(8);
  grid->setVerticalSpacing(8);
  const Qt::Alignment titleAlign = Qt::AlignRight | Qt::AlignTop;
  grid->addWidget(lblSubjectTitle, 0, 0, titleAlign);
  grid->addWidget(lblSubject, 0, 1);
  grid->addWidget(lblConfIDTitle, 1, 0, Qt::AlignRight | Qt::AlignVCenter);
  grid->addWidget(edtConfID, 1, 1);
  grid->addWidget(lblCreatorTitle, 2, 0, titleAlign);
  grid->addWidget(lblCreator, 2, 1);
  grid->addWidget(lblStartTimeTitle, 3, 0, titleAlign);
  grid->addWidget(lblStartTime, 3, 1);
  grid->addWidget(lblMembersTitle, 4, 0, titleAlign);
  grid->addWidget(pnlMembers, 4, 1);
  // Column 1 and the member row take all the extra space, so enlarging the dialog enlarges the
  // member list.
  grid->setColumnStretch(1, 1);
  grid->setRowStretch(4, 1);

  setTabOrder(edtConfID, memMembers);
  setTabOrder(memMembers, btnOk);

  // Each open dialog listens for itself, so both handlers have to drop messages about other
  // groups.
  TQMsgMonitor& bus = WindowCtx().Bus();
  bus.AddListener<TGroupUserListReportMsg>(
      this, [this](TGroupUserListReportMsg& msg) { OnGroupUserListReport(msg); });
  bus.AddListener<TGroupDestroyedMsg>(this, [this](TGroupDestroyedMsg& msg) { OnGroupDestroyed(msg); });
}

TConfInfoForm::~TConfInfoForm() = default;

// Compares addresses only and does not read the conference. Without the null check, a form that
// has no conference yet would match a null argument. The casts rely on the search being limited to
// this class by staticMetaObject.
TConfInfoForm* TConfInfoForm::FindForConf(const TConf* conf) {
  if (conf == nullptr) return nullptr;
  return static_cast<TConfInfoForm*>(TQuarvVclfn::FindForm(staticMetaObject, [conf](const QWidget* form) {
    return static_cast<const TConfInfoForm*>(form)->Conf() == conf;
  }));
}

// Goes by the id, not the pointer, so it works without a conference object at hand.
void TConfInfoForm::CloseForConf(int64_t confId) {
  QWidget* form = TQuarvVclfn::FindForm(staticMetaObject, [confId](const QWidget* open) {
    return static_cast<const TConfInfoForm*>(open)->m_confId == confId;
  });
  if (form != nullptr) form->close();
}

TConfInfoForm* TConfInfoForm::ShowConfInfo(QScreen* monitor, TConf* conf) {
  if (conf == nullptr) return nullptr;
  // A dialog that is already open is only brought forward: it is neither refilled nor moved to the
  // given monitor, and the members are not requested again.
  if (TConfInfoForm* open = FindForConf(conf)) {
    TPalvoFormfn::ShowAndActivate(open);
    return open;
  }
  auto* form = ShowModeless<TConfInfoForm>(false, false);
  // Filled and given its buttons before it is centred and activated.
  form->SetConf(conf);
  form->SetButtons(kButtonsOk);
  TPalvoFormfn::CenterForm(form, monitor);
  TPalvoFormfn::ShowAndActivate(form);
  return form;
}

// The id is stored and the old names are cleared before the request goes out, because the reply is
// accepted only for m_confId and must not be wiped afterwards.
void TConfInfoForm::SetConf(TConf* conf) {
  m_conf = conf;
  m_confId = conf != nullptr ? conf->ConfID : 0;
  FillFields();
  memMembers->clear();
  if (conf != nullptr) WindowCtx().CmdSenders().Conf().EnumMembers(conf->ConfID);
}

// Also reached from Translate, which can run while no conference is set; the fields then stay as
// they are.
void TConfInfoForm::FillFields() {
  if (m_conf == nullptr) return;
  lblSubject->setText(m_conf->Subject);
  const TUser* creator = m_conf->GetCreateUser();
  // The creator may be unknown, which leaves the label empty.
  lblCreator->setText(creator != nullptr ? creator->GetDisplayName() : QString());
  edtConfID->setText(TConf::FormatConfID(m_conf->ConfID));
  const QDateTime start = DateTimeToQDateTime(m_conf->StartTime);
  // Date and time follow the system's locale, not the language of the program's texts.
  const QLocale locale = QLocale::system();
  lblStartTime->setText(locale.toString(start.date(), QLocale::ShortFormat) + QLatin1Char(' ') +
                        locale.toString(start.time(), QLocale::LongFormat));
}

void TConfInfoForm::Translate() {
  setWindowTitle(QStringLiteral("会议信息"));
  lblSubjectTitle->setText(QStringLiteral("会议主题："));
  lblConfIDTitle->setText(QStringLiteral("会议号："));
  lblCreatorTitle->setText(QStringLiteral("创建人："));
  lblStartTimeTitle->setText(QStringLiteral("开始时间："));
  lblMembersTitle->setText(QStringLiteral("参会人员："));
  edtConfID->setAccessibleName(QStringLiteral("会议号"));
  memMembers->setAccessibleName(QStringLiteral("参会人员"));
  TBaseDialogForm::Translate();
  // The fields hold the conference's data, not texts of the language.
  FillFields();
}

void TConfInfoForm::showEvent(QShowEvent* event) {
  TBaseDialogForm::showEvent(event);
  // The focus starts on the button bar.
  btnOk->setFocus();
}

// Only a plain Escape is taken, and it goes through the OK button so that both ways of closing
// share one path. With a modifier held, the key goes to the base.
void TConfInfoForm::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
    event->accept();
    btnOk->click();
    return;
  }
  TBaseDialogForm::keyPressEvent(event);
}

// The first listener to need the list parses the XML and attaches the result to the message; later
// ones reuse it.
void TConfInfoForm::OnGroupUserListReport(TGroupUserListReportMsg& msg) {
  if (msg.GroupType != gtConf || m_conf == nullptr || msg.GroupID != m_confId) return;
  if (msg.AttachObject() == nullptr) {
    auto parsed = std::make_unique<TFadexUserList>();
    try {
      parsed->LoadFromXmlUtf8(msg.Data());
    } catch (const std::exception&) {
      // A malformed report leaves the shown members unchanged, and the half-filled list is freed
      // with parsed.
      return;
    }
    // The message takes over the list here, so this form must not delete it.
    msg.SetAttachObject(parsed.release(), true);
  }
  // The attached object may come from another listener, so its type is checked before use.
  const auto* users = dynamic_cast<const TFadexUserList*>(msg.AttachObject());
  if (users == nullptr) return;
  // Members the app does not know yet are created from the report, so they have a display name
  // too; those that yield no user are skipped.
  TAllUserList& all = WindowCtx().AllUsers();
  QStringList names;
  for (int i = 0; i < users->GetCount(); ++i)
    if (const TUser* user = all.GetOrCreateFromFadexUser(*users->GetItem(i))) names << user->GetDisplayName();
  memMembers->setPlainText(names.join(QStringLiteral(", ")));
}

void TConfInfoForm::OnGroupDestroyed(TGroupDestroyedMsg& msg) {
  if (msg.GroupType != gtConf || msg.GroupID != m_confId) return;
  // Posted rather than closed directly, so the form is not torn down while the bus is still
  // delivering this message to it.
  PostWindowMessage(this, kWmClose);
}

// A form made this way has no conference until SetConf is called.
QUARV_REGISTER_FORM_CLASS(TConfInfoForm,
                          [](QWidget* owner) -> QWidget* { return CreateForm<TConfInfoForm>(owner); });

}  // namespace quarv
