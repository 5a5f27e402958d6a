/*
 * Fills a conference dialog, compares what the user confirms with the past conference it may have
 * started from, and turns it into a create or a resume request. ShowCreateConf sets the fields and
 * the picker; for a past conference it also asks the server for the members, and the answer comes
 * back over the message bus to OnGroupUserListReport, which keeps it in FFormerMembers and selects
 * those users. OkClicked runs CanApply and then Submit, which weighs the fields against FConf and
 * FFormerMembers. FSubmitted, shared by OkClicked and CanApply, blocks a second submission.
 */
#include "quarv/CreateConfFrm.h"

#include <QDateEdit>
#include <QDateTime>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QTimeEdit>
#include <QVBoxLayout>

#include "quarv/AllDataList.h"
#include "quarv/CmdSenders.h"
#include "quarv/Conf.h"
#include "quarv/ConfMainFrm.h"
#include "quarv/ConfObject.h"
#include "quarv/FadexGroup.h"
#include "quarv/FadexUser.h"
#include "quarv/FormClassRegistry.h"
#include "quarv/GroupMsgs.h"
#include "quarv/PalvoConsts.h"
#include "quarv/PalvoFormfn.h"
#include "quarv/PubGroup.h"
#include "quarv/QuarvSysfn.h"
#include "quarv/QuarvSystem.h"
#include "quarv/QuarvVclfn.h"
#include "quarv/SelUsersFram.h"
#include "quarv/SimpleTextReminderFrm.h"
#include "quarv/SkinHooks.h"
#include "quarv/SkinObject.h"
#include "quarv/UIQMsgs.h"
#include "quarv/UIType.h"
#include "quarv/User.h"
#include "quarv/UserList.h"
#include "quarv/WindowContext.h"
#include "quarv/WindowMessage.h"

namespace quarv {

namespace {

// The picker shows registered users (account type 1) and the organisation's servers.
constexpr unsigned kPickerAccounts = 1u << 1;
// The parameters that close the dialog without a question.
constexpr int kCloseQuietlyParam = 100;

TMvsPanel* NewFormPanel(QWidget* parent, const char* name) {
  auto* panel = new TMvsPanel(parent);
  panel->setObjectName(QLatin1String(name));
  return panel;
}

}  // namespace

// Builds the fixed rows and subscribes to the bus. The contact picker is not made here: pnlUsers
// gets only an empty layout, and CreatePicker adds the picker through that layout once the users
// are known.
TCreateConfForm::TCreateConfForm(QWidget* owner)
    : TBaseDialogForm(owner), FFormerMembers(std::make_unique<TRefUserList>()) {
  setObjectName(QStringLiteral("CreateConfForm"));
  setMinimumSize(kMinWidth, kMinHeight);
  // kHeight (424) is below kMinHeight (449), so the larger one is taken and the form opens at 589
  // x 449.
  resize(kWidth, std::max(kHeight, kMinHeight));

  auto* column = new QVBoxLayout(pnlBkClient);
  column->setContentsMargins(8, 8, 8, 0);
  column->setSpacing(6);

  pnlConfPropLeft = NewFormPanel(pnlBkClient, "pnlConfPropLeft");
  auto* subjectRow = new QHBoxLayout(pnlConfPropLeft);
  subjectRow->setContentsMargins(0, 0, 0, 0);
  lblSubject = new QLabel(pnlConfPropLeft);
  lblSubject->setObjectName(QStringLiteral("lblSubject"));
  edtSubject = new QLineEdit(pnlConfPropLeft);
  edtSubject->setObjectName(QStringLiteral("edtSubject"));
  edtSubject->setMaxLength(kMaxSubjectLength);
  skinseam::Attach(edtSubject, QStringLiteral("EDIT"));
  lblSubject->setBuddy(edtSubject);
  subjectRow->addWidget(lblSubject);
  subjectRow->addWidget(edtSubject, 1);
  column->addWidget(pnlConfPropLeft);

  pnlUsers = NewFormPanel(pnlBkClient, "pnlUsers");
  auto* users = new QVBoxLayout(pnlUsers);
  users->setContentsMargins(0, 0, 0, 0);
  // The stretch of 1 gives the spare height to the picker when the dialog grows; the subject and
  // time rows have no stretch.
  column->addWidget(pnlUsers, 1);

  pnlConfTime = NewFormPanel(pnlBkClient, "pnlConfTime");
  auto* timeRow = new QHBoxLayout(pnlConfTime);
  timeRow->setContentsMargins(0, 0, 0, 0);
  sLabel1 = new QLabel(pnlConfTime);
  sLabel1->setObjectName(QStringLiteral("sLabel1"));
  pnlDateTime = NewFormPanel(pnlConfTime, "pnlDateTime");
  pnlDateTime->setAttribute(Qt::WA_StyledBackground);
  skinseam::Attach(pnlDateTime, QStringLiteral("CONFCREATEDATEPANEL"));
  auto* pickers = new QHBoxLayout(pnlDateTime);
  pickers->setContentsMargins(0, 0, 0, 0);
  dtpConfDate = new QDateEdit(pnlDateTime);
  dtpConfDate->setObjectName(QStringLiteral("dtpConfDate"));
  dtpConfDate->setCalendarPopup(true);
  dtpConfDate->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
  dtpConfTime = new QTimeEdit(pnlDateTime);
  dtpConfTime->setObjectName(QStringLiteral("dtpConfTime"));
  dtpConfTime->setDisplayFormat(QStringLiteral("HH:mm:ss"));
  pickers->addWidget(dtpConfDate);
  pickers->addWidget(dtpConfTime);
  sLabel1->setBuddy(dtpConfDate);
  timeRow->addWidget(sLabel1);
  timeRow->addWidget(pnlDateTime);
  timeRow->addStretch(1);
  column->addWidget(pnlConfTime);

  // OK runs the form's own checks and sends at most once.
  disconnect(btnOk, &QPushButton::clicked, this, nullptr);
  // Connections from this button's click to the form are dropped first, because OkClicked calls
  // btnOkClick itself once its checks have passed; an inherited connection left in place would
  // bypass them.
  connect(btnOk, &QPushButton::clicked, this, &TCreateConfForm::OkClicked);
  connect(edtSubject, &QLineEdit::returnPressed, btnOk, &QPushButton::click);

  TQMsgMonitor& bus = WindowCtx().Bus();
  bus.AddListener<TUIIMUserBaseInfoChangedMsg>(this, &TCreateConfForm::OnUserBaseInfoChanged);
  bus.AddListener<TGroupUserListReportMsg>(this, &TCreateConfForm::OnGroupUserListReport);
  bus.AddListener<TGroupDestroyedMsg>(this, &TCreateConfForm::OnGroupDestroyed);
}

// The bus holds handlers bound to this form, so they have to go before the object does, or a later
// message would call into freed memory.
TCreateConfForm::~TCreateConfForm() { WindowCtx().Bus().RemoveListener(this); }

// A past conference takes precedence over a group, and a group over the given users. Everything is
// filled in before the form is shown.
TCreateConfForm* TCreateConfForm::ShowCreateConf(TPubGroup* group, TConf* pastConf,
                                                 const QList<TUser*>& users, const QString& caption) {
  auto* form = ShowModeless<TCreateConfForm>(true, false);
  // Qt hides a window when its flags change, so the flags are set before ShowAndActivate.
  form->setWindowFlag(Qt::WindowMaximizeButtonHint, true);
  form->setWindowFlag(Qt::WindowMinimizeButtonHint, false);
  // Set for a past conference too: its time row is hidden, but Submit still reads both fields, so
  // its start time is the moment the dialog was opened.
  const QDateTime now = QDateTime::currentDateTime();
  form->dtpConfDate->setDate(now.date());
  form->dtpConfTime->setTime(now.time());
  WindowContext& app = WindowCtx();
  if (pastConf != nullptr) {
    form->FConf = pastConf;
    form->edtSubject->setText(pastConf->Subject);
    form->pnlConfTime->setVisible(false);
    form->CreatePicker({});
    // The reply is matched against FConf, which is why FConf is set above. Until it arrives the
    // picker stays empty.
    app.CmdSenders().Conf().EnumMembers(pastConf->ConfID);
  } else {
    form->FConf = nullptr;
    form->pnlConfTime->setVisible(true);
    if (group != nullptr) {
      form->edtSubject->setText(WideFormat(form->ResConferenceFmt.Text(), group->Name));
      TRefUserList collected;
      group->CollectUsers(collected, false);
      QList<TUser*> members;
      for (int i = 0; i < collected.GetCount(); ++i) members << collected.GetItem(i);
      form->CreatePicker(members);
    } else {
      form->CreatePicker(users);
    }
  }
  // Kept as well as shown, because Translate sets the default title again and then needs the
  // caption to put back.
  form->m_caption = caption;
  if (!caption.isEmpty()) form->setWindowTitle(caption);
  TPalvoFormfn::ShowAndActivate(form);
  form->edtSubject->setFocus();
  return form;
}

// Makes the picker on the first call only; later calls keep it and just replace its selection
// through SetChosen.
void TCreateConfForm::CreatePicker(const QList<TUser*>& users) {
  QList<TListUser*> initial;
  for (TUser* user : users) initial << user;
  if (m_picker == nullptr) {
    m_picker = new TSelUsersFrame(pnlUsers, &initial, true, kPickerAccounts, true);
    m_picker->setObjectName(QStringLiteral("SelUsersFrame"));
    m_picker->SetUserFilter(TSelUsersFrame::kFilterAnyUser);
    m_picker->AfterConstruction();
    pnlUsers->layout()->addWidget(m_picker);
    m_picker->setVisible(true);
    // Qt's default tab order follows creation, which would put the late-made picker after the
    // buttons. Each call links one pair, so together they form the chain from the subject to OK.
    setTabOrder(edtSubject, m_picker);
    setTabOrder(m_picker, dtpConfDate);
    setTabOrder(dtpConfDate, dtpConfTime);
    setTabOrder(dtpConfTime, btnOk);
  }
  SetChosen(users);
}

// Replaces the whole selection rather than adding to it. The removals and additions sit between
// BeginUpdate and EndUpdate, so both calls must stay paired.
void TCreateConfForm::SetChosen(const QList<TUser*>& users) {
  TNormalUserListBox* list = m_picker->ListBox();
  list->BeginUpdate();
  // Iterates over a copy, since RemoveUser changes the list being walked.
  for (TListUser* user : QList<TListUser*>(list->AllUsers())) list->RemoveUser(user);
  QList<TListUser*> chosen;
  for (TUser* user : users) chosen << user;
  list->AddUsers(chosen);
  list->EndUpdate();
}

QList<TUser*> TCreateConfForm::ChosenUsers() const {
  QList<TUser*> users;
  if (m_picker == nullptr) return users;
  QList<TListUser*> chosen;
  m_picker->GetSelUsers(chosen);
  // The picker hands out TListUser pointers; entries that are not TUser objects are dropped, so
  // the result can be shorter than the visible selection.
  for (TListUser* user : chosen)
    if (auto* real = dynamic_cast<TUser*>(user)) users << real;
  return users;
}

void TCreateConfForm::Translate() {
  setWindowTitle(QStringLiteral("创建会议"));
  lblSubject->setText(QStringLiteral("主题:"));
  sLabel1->setText(QStringLiteral("开始时间:"));
  edtSubject->setAccessibleName(QStringLiteral("主题"));
  dtpConfDate->setAccessibleName(QStringLiteral("开始日期"));
  dtpConfTime->setAccessibleName(QStringLiteral("开始时间"));
  TBaseDialogForm::Translate();
  // The action that opened the dialog names it.
  if (!m_caption.isEmpty()) setWindowTitle(m_caption);
}

void TCreateConfForm::showEvent(QShowEvent* event) {
  TBaseDialogForm::showEvent(event);
  edtSubject->setFocus();
}

void TCreateConfForm::keyPressEvent(QKeyEvent* event) {
  if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) &&
      event->modifiers() == Qt::NoModifier) {
    btnOk->click();
    return;
  }
  TBaseDialogForm::keyPressEvent(event);
}

// The first failed check shows its message and returns false, which leaves the dialog open with
// its input intact. A subject of spaces only counts as empty, and login states other than 1 count
// as offline.
bool TCreateConfForm::CanApply() {
  // After the submission OK only closes.
  if (FSubmitted) return true;
  if (edtSubject->text().trimmed().isEmpty()) {
    SkinObject().ShowInfo(this, ConfStr().MsgNeedConfSubject);
    edtSubject->setFocus();
    return false;
  }
  if (WindowCtx().LoginState() != 1) {
    SkinObject().ShowInfo(this, AppStr().CannotSendCmdWhenOffline);
    return false;
  }
  return true;
}

// The first accepted click checks, submits and sets FSubmitted; a further click before the form is
// gone skips straight to btnOkClick. A refusal returns before the flag is set, so the user can
// correct the input and try again.
void TCreateConfForm::OkClicked() {
  if (!FSubmitted) {
    if (!CanApply() || !TPalvoFormfn::CanCreateConf(this)) return;
    Submit(FConf != nullptr ? FConf->ConfID : 0);
    FSubmitted = true;
  }
  btnOkClick();
}

bool TCreateConfForm::SubjectChanged() const {
  return FConf == nullptr || edtSubject->text().trimmed() != FConf->Subject;
}

// Compares the two as sets of user IDs, so the order in the picker does not matter. Different
// sizes settle it at once.
bool TCreateConfForm::MembersChanged() const {
  const QList<TUser*> chosen = ChosenUsers();
  if (chosen.size() != FFormerMembers->GetCount()) return true;
  for (const TUser* user : chosen)
    if (FFormerMembers->IndexOfID(user->GetUserID()) < 0) return true;
  // The reverse check matters when sizes match but an ID repeats: with former members {1, 2} and
  // chosen {1, 1}, the loop above finds nothing, and this one notices that 2 is gone.
  for (int i = 0; i < FFormerMembers->GetCount(); ++i) {
    const int64_t id = FFormerMembers->GetItem(i)->GetUserID();
    if (std::none_of(chosen.begin(), chosen.end(),
                     [id](const TUser* user) { return user->GetUserID() == id; }))
      return true;
  }
  return false;
}

void TCreateConfForm::Submit(int64_t confId) {
  WindowContext& app = WindowCtx();
  if (TConfMainForm::GetConfMainForm() != nullptr) {
    const TConf* current = app.Conf().CurrentConf();
    SkinObject().ShowInfo(this, WideFormat(ConfStr().NeedExitConfToEnterNewConfFmt,
                                           current != nullptr ? current->Subject : QString()));
    return;
  }
  int64_t id = 0;
  // The ID decides the request below. For past conference 770001, an untouched form keeps 770001
  // and resumes it; editing the subject or removing a member leaves 0, which creates a new one.
  if (FConf != nullptr && !SubjectChanged() && !MembersChanged()) id = confId;
  TConf conf;
  conf.ConfID = id;
  conf.Layout().MainLayout = cmleStandard;
  conf.Layout().ShowVideoList = true;
  conf.Layout().ShowUserList = true;
  conf.Layout().ShowChat = true;
  conf.Subject = edtSubject->text().trimmed();
  conf.SyncMode = smeNone;
  conf.CreateUserID = app.MyUserID();
  conf.ChairUserID = app.MyUserID();
  // The fields are read as local wall-clock time, so the daylight-saving rules of the chosen date
  // apply, not today's. In Berlin, 01:30 on 2026-03-29 is 00:30 UTC, or 1774744200.
  conf.StartTime = QDateTimeToDateTime(QDateTime(dtpConfDate->date(), dtpConfTime->time(), Qt::LocalTime));
  TFadexConf payload;
  conf.AssignToFadexConf(payload);
  const QString confXml = payload.SaveToXmlText(false);
  QString usersXml;
  const QList<TUser*> chosen = ChosenUsers();
  // With nobody chosen, usersXml stays an empty string instead of holding an empty list element.
  if (!chosen.isEmpty()) {
    TRefUserList list;
    for (TUser* user : chosen) list.Add(user);
    TFadexSimpleUserList users;
    list.SaveToFadexSimpleUserList(users);
    usersXml = users.SaveToXmlText(false);
  }
  if (id != 0) {
    app.CmdSenders().Conf().Resume(confXml, usersXml);
  } else {
    app.CmdSenders().Conf().CreateConf(confXml, usersXml);
  }
}

// Reacts only when the message is about the logged-in user, concerns permissions, and that user's
// CanConf is now false; a permission change that leaves the right in place does nothing.
void TCreateConfForm::OnUserBaseInfoChanged(TUIIMUserBaseInfoChangedMsg& msg) {
  WindowContext& app = WindowCtx();
  const TUser* me = app.Me();
  if (me == nullptr || msg.UserID != me->GetUserID() || !msg.InfoTypes.Contains(ubiPermission) ||
      me->PermissionInfo().CanConf)
    return;
  TSimpleTextReminderForm::ShowText(ImStr().CanConfDisabledByAdmin);
  app.SendOwnerComponentDestroying(this);
  // The close is posted, not called, so it happens after this bus handler has returned.
  PostWindowMessage(this, kWmClose, kCloseQuietlyParam, kCloseQuietlyParam);
}

// Takes the member report of this form's own conference and makes it both the baseline for
// MembersChanged and the current selection.
void TCreateConfForm::OnGroupUserListReport(TGroupUserListReportMsg& msg) {
  if (msg.GroupType != gtConf || FConf == nullptr || msg.GroupID != FConf->ConfID) return;
  if (msg.AttachObject() == nullptr) {
    // The parsed list is attached to the message, so a handler that runs later can use it without
    // parsing the XML again.
    auto parsed = std::make_unique<TFadexUserList>();
    parsed->LoadFromXmlUtf8(msg.Data());
    msg.SetAttachObject(parsed.release(), true);
  }
  const auto* reported = dynamic_cast<const TFadexUserList*>(msg.AttachObject());
  if (reported == nullptr) return;
  WindowContext& app = WindowCtx();
  FFormerMembers->Clear();
  QList<TUser*> former;
  for (int i = 0; i < reported->GetCount(); ++i) {
    const TFadexUser* item = reported->GetItem(i);
    if (item == nullptr || item->id == app.MyUserID()) continue;
    TUser* user = app.AllUsers().GetOrCreateFromFadexUser(*item);
    if (user == nullptr || FFormerMembers->IndexOfID(user->GetUserID()) >= 0) continue;
    FFormerMembers->Add(user);
    former << user;
  }
  SetChosen(former);
}

void TCreateConfForm::OnGroupDestroyed(TGroupDestroyedMsg& msg) {
  if (msg.GroupType == gtConf && FConf != nullptr && msg.GroupID == FConf->ConfID) {
    // FConf is a borrowed pointer, so it is cleared before close() to keep anything that runs
    // during closing from reading a destroyed conference.
    FConf = nullptr;
    close();
  }
}

QUARV_REGISTER_FORM_CLASS(TCreateConfForm,
                          [](QWidget* owner) -> QWidget* { return CreateForm<TCreateConfForm>(owner); });

}  // namespace quarv
