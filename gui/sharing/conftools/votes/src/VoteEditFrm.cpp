/*
 * Edits a vote's subject and its questions, the latter as plain text lines, in a modal dialog.
 * Execute fills the form, runs it and copies both texts back only on OK, which CanApply refuses
 * while the input breaks a limit. Nothing is stored or sent here; that is left to the caller.
 * Losing the control permission or the conference window ends the dialog through btnCancelClick,
 * as if the user had cancelled.
 */
#include "quarv/VoteEditFrm.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

#include "quarv/Conf.h"
#include "quarv/ConfMsgs.h"
#include "quarv/ConfObject.h"
#include "quarv/LimitLengthDemo.h"
#include "quarv/QuarvErrors.h"
#include "quarv/QuarvWinfn.h"
#include "quarv/SkinObject.h"
#include "quarv/UIQMsgs.h"
#include "quarv/User.h"
#include "quarv/Vote.h"
#include "quarv/VoteTexts.h"
#include "quarv/WindowContext.h"

namespace quarv {

namespace {

// The count in a message whose "%d" a translation may have moved.
QString FormatCount(const QString& format, int count) {
  // replace() edits in place, hence the copy. Each "%d" is replaced wherever it stands, so with a
  // count of 100 "max. %d" becomes "max. 100".
  return QString(format).replace(QStringLiteral("%d"), QString::number(count));
}

}  // namespace

TVoteEditForm::TVoteEditForm(QWidget* owner) : TBaseDialogForm(owner) {
  setObjectName(QStringLiteral("VoteEditForm"));
  SetBorderStyle(bsSizeable);
  resize(640, 440 + kBarHeight);
  lblVoteTitle = new QLabel(pnlBkClient);
  lblVoteTitle->setObjectName(QStringLiteral("lblVoteTitle"));
  edtVoteTitle = new QLineEdit(pnlBkClient);
  edtVoteTitle->setObjectName(QStringLiteral("edtVoteTitle"));
  edtVoteTitle->setMaxLength(kMaxTitleLength);
  lblVoteTitle->setBuddy(edtVoteTitle);
  lblQuestions = new QLabel(pnlBkClient);
  lblQuestions->setObjectName(QStringLiteral("lblQuestions"));
  memQuestions = new TLimitLengthDemo(pnlBkClient);
  memQuestions->setObjectName(QStringLiteral("memQuestions"));
  memQuestions->SetLengthUnit(2);
  memQuestions->SetMaxLength(kMaxQuestionsLength);
  // Execute splits the text at line breaks, so without wrapping one visible row is exactly one
  // line of the question list.
  memQuestions->setLineWrapMode(QPlainTextEdit::NoWrap);
  memQuestions->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  memQuestions->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  // Tab moves on to OK; the memo's lines need no tabs.
  memQuestions->setTabChangesFocus(true);
  lblQuestions->setBuddy(memQuestions);
  pnlRight = new QWidget(pnlBkClient);
  pnlRight->setObjectName(QStringLiteral("pnlRight"));
  pnlRight->setFixedWidth(200);
  lblVoteEditHint = new QLabel(pnlRight);
  lblVoteEditHint->setObjectName(QStringLiteral("lblVoteEditHint"));
  lblVoteEditHint->setTextFormat(Qt::PlainText);
  lblVoteEditHint->setWordWrap(true);
  lblVoteEditHint->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  auto* right = new QVBoxLayout(pnlRight);
  right->setContentsMargins(8, 0, 0, 0);
  right->addWidget(lblVoteEditHint);
  right->addStretch(1);

  auto* left = new QVBoxLayout;
  left->setSpacing(4);
  left->addWidget(lblVoteTitle);
  left->addWidget(edtVoteTitle);
  left->addSpacing(6);
  left->addWidget(lblQuestions);
  left->addWidget(memQuestions, 1);
  auto* layout = new QHBoxLayout(pnlBkClient);
  layout->setContentsMargins(12, 10, 12, 8);
  layout->addLayout(left, 1);
  layout->addWidget(pnlRight);
  edtVoteTitle->setFocus();

  TQMsgMonitor& bus = WindowCtx().Bus();
  bus.AddListener<TConfPermissionGrantedMsg>(this, &TVoteEditForm::OnPermissionGranted);
  bus.AddListener<TUIConfMainFormDestroyedMsg>(this, &TVoteEditForm::OnConfMainFormDestroyed);
}

TVoteEditForm::~TVoteEditForm() { WindowCtx().Bus().RemoveListener(this); }

void TVoteEditForm::Translate() {
  setWindowTitle(QStringLiteral("新建投票"));
  lblVoteTitle->setText(QStringLiteral("投票主题："));
  lblQuestions->setText(QStringLiteral("题目列表："));
  edtVoteTitle->setAccessibleName(QStringLiteral("投票主题"));
  memQuestions->setAccessibleName(QStringLiteral("题目列表"));
  TBaseDialogForm::Translate();
  // The published hint may hold CRLF line ends; the label gets bare line feeds.
  lblVoteEditHint->setText(ResVoteEditHint.Text().replace(QStringLiteral("\r\n"), QStringLiteral("\n")));
}

// Returns false in every case, so that CanApply can tell the user the reason, move the focus to
// the faulty field and refuse in a single return statement.
bool TVoteEditForm::Refuse(const QString& text, QWidget* focus) {
  SkinObject().ShowInfo(this, text);
  focus->setFocus();
  return false;
}

// Stops at the first fault. The memo is parsed with the same split and LoadFromText that the
// callers' lines go through later, so what is counted here is what gets stored. A question with 1
// choice or with 13 is refused, 2 to 12 pass; the upper limits are those beyond which
// LoadReceivedQuestions drops the rest at the other members.
bool TVoteEditForm::CanApply() {
  if (edtVoteTitle->text().trimmed().isEmpty()) return Refuse(ResVoteTitleCannotBeBlank.Text(), edtVoteTitle);
  TVoteQuestionList questions;
  questions.LoadFromText(memQuestions->toPlainText().split(QLatin1Char('\n')));
  if (questions.GetCount() == 0) return Refuse(ResQuestionListCannotBeBlank.Text(), memQuestions);
  if (questions.GetCount() > TVoteTexts::kMaxQuestions)
    return Refuse(FormatCount(ResVoteQuestionMaxCountFmt.Text(), TVoteTexts::kMaxQuestions), memQuestions);
  for (int i = 0; i < questions.GetCount(); ++i) {
    const TVoteQuestion* question = questions.GetItem(i);
    const int choices = question->ChoiceList().GetCount();
    if (question->QuestionTitle.isEmpty()) return Refuse(ResQuestionTitleCannotBeBlank.Text(), memQuestions);
    if (choices < TVoteTexts::kMinChoices)
      return Refuse(FormatCount(ResQuestionChoiceMinCountFmt.Text(), TVoteTexts::kMinChoices), memQuestions);
    if (choices > TVoteTexts::kMaxChoices)
      return Refuse(FormatCount(ResQuestionChoiceMaxCountFmt.Text(), TVoteTexts::kMaxChoices), memQuestions);
  }
  return TBaseDialogForm::CanApply();
}

void TVoteEditForm::OnPermissionGranted(TConfPermissionGrantedMsg&) {
  // Whichever user the message is about, only the own user's present role counts; having no own
  // user cancels too.
  const TUser* me = WindowCtx().Me();
  if (me == nullptr || !me->HasControlPermission()) btnCancelClick();
}

void TVoteEditForm::OnConfMainFormDestroyed(TUIConfMainFormDestroyedMsg&) { btnCancelClick(); }

// questions and title are both input and output; on cancel they keep the caller's values.
bool TVoteEditForm::Execute(QWidget* owner, const QString& caption, QStringList& questions, QString& title) {
  QuarvAssert(owner != nullptr, QStringLiteral("TVoteEditForm::Execute needs its owner"));
  TVoteEditForm* form = CreateForm<TVoteEditForm>(owner);
  form->setWindowTitle(caption);
  form->edtVoteTitle->setText(title);
  form->memQuestions->setPlainText(questions.join(QLatin1Char('\n')));
  // Lines handed in by the caller are brought under the memo's limit before the user sees them.
  form->memQuestions->CutToLimit();
  const TConf* conf = WindowCtx().Conf().CurrentConf();
  // In the full-screen layout an ordinary window could end up under the conference window.
  if (conf != nullptr && conf->Layout().MainLayout == cmleDataOpFullScreen)
    TQuarvWinfn::SetTopMost(form, true);
  // Messages are still handled while the dialog is open, which is how the two bus handlers can
  // close it. Callers must therefore look their vote up again afterwards.
  const bool ok = form->ShowModal() == mrOk;
  if (ok) {
    questions = form->memQuestions->toPlainText().split(QLatin1Char('\n'));
    title = form->edtVoteTitle->text();
  }
  delete form;
  return ok;
}

}  // namespace quarv
