/*
 * Shows a vote as a form and turns the user's ticks into an answer that is stored in the vote and
 * sent. SetVote picks the vote by ID, and Rebuild creates one panel per question, tagging panels
 * with question IDs and buttons with choice letters. Submit, reset and ShowAnswered then work from
 * m_questionPanels and those tags, not from the vote's question list. Once the user has answered,
 * the form is read-only; in preview it can be ticked and reset but not sent. Bus messages clear,
 * lock or hide the frame.
 */
#include "quarv/VoteProcessingFram.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

#include "quarv/CmdSenders.h"
#include "quarv/ConfMsgs.h"
#include "quarv/ConfObject.h"
#include "quarv/ImMsgs.h"
#include "quarv/PalvoUtils.h"
#include "quarv/SkinObject.h"
#include "quarv/User.h"
#include "quarv/Vote.h"
#include "quarv/VoteControls.h"
#include "quarv/VoteMsgs.h"
#include "quarv/VoteTexts.h"
#include "quarv/WindowContext.h"

namespace quarv {

namespace {

// An unanswered question's title is painted in this colour at submit.
constexpr char kUnansweredStyle[] = "color: #FF0000;";

// Radio buttons of one panel are exclusive: unticking one needs that off.
void Untick(QAbstractButton* button) {
  const bool exclusive = button->autoExclusive();
  button->setAutoExclusive(false);
  button->setChecked(false);
  button->setAutoExclusive(exclusive);
}

}  // namespace

TVoteProcessingFrame::TVoteProcessingFrame(QWidget* owner, bool preview)
    : TVoteViewFrame(owner), m_preview(preview) {
  setObjectName(QStringLiteral("VoteProcessingFrame"));
  SetNames(QStringLiteral("sbxView"), QStringLiteral("pnlVote"));
  connect(btnClose, &QPushButton::clicked, this, &TVoteProcessingFrame::btnCloseClick);
  UpdateToolBar();
  TQMsgMonitor& bus = WindowCtx().Bus();
  bus.AddListener<TImServerDisconnectedMsg>(this, &TVoteProcessingFrame::OnImServerDisconnected);
  bus.AddListener<TConfPermissionGrantedMsg>(this, &TVoteProcessingFrame::OnPermissionGranted);
  bus.AddListener<TVoteRecvAnswerMsg>(this, &TVoteProcessingFrame::OnVoteRecvAnswer);
  bus.AddListener<TVoteDestroyedMsg>(this, &TVoteProcessingFrame::OnVoteDestroyed);
}

void TVoteProcessingFrame::Translate() {
  TVoteViewFrame::Translate();
  btnClose->setText(m_preview ? ResExitPreviewCaption.Text() : ResCloseCaption.Text());
  // The form's texts are read while it is built, so new captions need a new build.
  Rebuild();
}

// Without a current user the toolbar stays hidden. A permission granted later runs this again
// through OnPermissionGranted.
void TVoteProcessingFrame::UpdateToolBar() {
  const TUser* me = WindowCtx().Me();
  pnlToolBar->setVisible(me != nullptr && me->HasControlPermission());
}

void TVoteProcessingFrame::SetVote(const QString& voteId) {
  // Setting the same ID again keeps the form and its ticks, except in preview, where it is rebuilt
  // from what the vote holds now.
  if (!m_preview && voteId == m_voteId) return;
  m_voteId = voteId;
  Rebuild();
  ScrollToTop();
}

TVoteLabel* TVoteProcessingFrame::QuestionTitle(const TVotePanel* panel) const {
  // An empty name matches any label, so this finds the title only because Rebuild makes it the
  // panel's one direct TVoteLabel child. btnSubmitClick uses the result without a null check, so
  // keep that parenting.
  return panel->findChild<TVoteLabel*>(QString(), Qt::FindDirectChildrenOnly);
}

void TVoteProcessingFrame::Rebuild() {
  // Each BeginUpdate needs its EndUpdate, also on the early return for a missing vote.
  TPalvofn::BeginUpdate(this);
  ClearPanel();
  m_questionPanels.clear();
  // These pointers belong to the previous form. They are reset before the early return because
  // ShowAnswered takes a null btnSubmit to mean that there is no form.
  btnSubmit = nullptr;
  btnReset = nullptr;
  const TVote* vote = Vote();
  if (vote == nullptr) {
    TPalvofn::EndUpdate();
    return;
  }
  // Preview ignores a stored answer, so its controls stay enabled.
  const bool answered = !m_preview && vote->HasUserAnswered(WindowCtx().MyUserID());
  const int64_t me = WindowCtx().MyUserID();

  auto* head = new TVotePanel(InnerPanel(), kBorder);
  auto* subject = new TVoteLabel(vote->VoteTitle, head);
  QFont big = font();
  big.setBold(true);
  big.setPointSize(big.pointSize() + kTitleSizeIncrease);
  subject->setFont(big);
  subject->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
  head->layout()->addWidget(subject);
  InnerLayout()->addWidget(head);
  FocusBoxOnClick(head);
  FocusBoxOnClick(subject);

  const TVoteQuestionList& questions = vote->QuestionList();
  for (int q = 0; q < questions.GetCount(); ++q) {
    const TVoteQuestion* question = questions.GetItem(q);
    auto* panel = new TVotePanel(InnerPanel(), kBorder);
    panel->setProperty(kQuestionIdProperty, question->QuestionID);
    auto* title = new TVoteLabel(question->QuestionTitle, panel);
    QFont bold = font();
    bold.setBold(true);
    title->setFont(bold);
    panel->layout()->addWidget(title);
    FocusBoxOnClick(panel);
    FocusBoxOnClick(title);
    const QString answer = answered ? vote->GetUserAnswer(question->QuestionID, me) : QString();
    const TVoteChoiceList& choices = question->ChoiceList();
    for (int c = 0; c < choices.GetCount(); ++c) {
      const TVoteChoice* choice = choices.GetItem(c);
      QAbstractButton* control = nullptr;
      // Radio buttons exclude each other among siblings, which is why each question has its own
      // panel. Any type other than vqtSingleChoice gets check boxes.
      if (question->QuestionType == vqtSingleChoice) {
        control = new TVoteRadioButton(VoteChoiceCaption(choice->ChoiceText), panel);
      } else {
        control = new TVoteCheckBox(VoteChoiceCaption(choice->ChoiceText), panel);
      }
      control->setAccessibleName(choice->ChoiceText);
      // TickedLetters and ShowAnswered read this letter back; it is the only link from a button to
      // its choice.
      control->setProperty(kChoiceCharProperty, choice->ChoiceChar);
      if (answered) {
        // The answer is a string of choice letters: "AC" ticks the choices A and C and leaves B
        // clear.
        control->setChecked(answer.contains(choice->ChoiceChar));
        control->setEnabled(false);
      }
      panel->layout()->addWidget(control);
    }
    InnerLayout()->addWidget(panel);
    m_questionPanels << panel;
  }

  auto* buttons = new TVotePanel(InnerPanel(), 0);
  // Qt lets a widget have only one layout, so the panel's own one must go before the row layout
  // can be installed.
  delete buttons->layout();
  auto* row = new QHBoxLayout(buttons);
  row->setContentsMargins(kBorder, kBorder, kBorder, kBorder);
  row->setSpacing(kBorder);
  btnSubmit = new TVoteButton(ResSubmitBtnCaption.Text(), buttons);
  btnSubmit->setEnabled(!m_preview);
  btnReset = new TVoteButton(ResResetBtnCaption.Text(), buttons);
  for (TVoteButton* button : {btnSubmit, btnReset}) {
    button->setFixedWidth(kButtonWidth);
    // Keeps Enter in a surrounding dialog from pressing either button.
    button->setAutoDefault(false);
    row->addWidget(button);
  }
  row->addStretch(1);
  connect(btnSubmit, &QPushButton::clicked, this, &TVoteProcessingFrame::btnSubmitClick);
  connect(btnReset, &QPushButton::clicked, this, &TVoteProcessingFrame::btnResetClick);
  InnerLayout()->addWidget(buttons);
  FocusBoxOnClick(buttons);
  if (answered) {
    btnSubmit->setText(ResVotedAlreadyCapiton.Text());
    btnSubmit->setEnabled(false);
    btnReset->setEnabled(false);
  }
  AddSpacer();
  TPalvofn::EndUpdate();
}

void TVoteProcessingFrame::btnResetClick() {
  const TVote* vote = Vote();
  // An answer already given cannot be reset; in preview the buttons can be cleared at any time.
  if (vote == nullptr || (!m_preview && vote->HasUserAnswered(WindowCtx().MyUserID()))) return;
  for (TVotePanel* panel : m_questionPanels)
    for (QAbstractButton* control : panel->findChildren<QAbstractButton*>()) Untick(control);
}

// Joins the letters of the ticked buttons in the order they were created, so ticked A and C give
// "AC". An empty result means that the question is unanswered.
QString TVoteProcessingFrame::TickedLetters(const TVotePanel* panel) {
  QString letters;
  for (const QAbstractButton* control : panel->findChildren<QAbstractButton*>(Qt::FindDirectChildrenOnly)) {
    if (!control->isChecked()) continue;
    letters += control->property(kChoiceCharProperty).toString();
    // At most one radio button of a panel is ticked, so the search can stop here.
    if (qobject_cast<const TVoteRadioButton*>(control) != nullptr) break;
  }
  return letters;
}

// Checks that each question is answered, asks for confirmation, then stores the answer, sends it
// and locks the form. The answer must be stored before ShowAnswered, which reads it back from the
// vote.
void TVoteProcessingFrame::btnSubmitClick() {
  WindowContext& app = WindowCtx();
  if (m_preview || !app.IsOnline() || Vote() == nullptr) return;
  QStringList letters;
  bool complete = true;
  for (TVotePanel* panel : m_questionPanels) {
    letters << TickedLetters(panel);
    // The loop does not stop at the first gap: all unanswered titles turn red together, and titles
    // answered since the last attempt lose the colour.
    QuestionTitle(panel)->setStyleSheet(letters.last().isEmpty() ? QLatin1String(kUnansweredStyle)
                                                                 : QString());
    complete = complete && !letters.last().isEmpty();
  }
  if (!complete) {
    SkinObject().ShowInfo(this, ResHasQuestionNotVote.Text());
    return;
  }
  if (!SkinObject().Confirm(this, ResConfirmSubmitVote.Text())) return;
  // The vote may have ended, or gone, while the question was open.
  TVote* vote = Vote();
  if (vote == nullptr || vote->Status != TVote::kStatusVoting) {
    SkinObject().ShowInfo(this, ResVoteFailureByFinished.Text());
    return;
  }
  TVoteAnswerList& answers = vote->UserAnswersList().GetOrAdd(app.MyUserID())->AnswerList();
  // An entry that already exists for this user is emptied first, so the list holds one answer per
  // question panel.
  answers.Clear();
  for (int i = 0; i < m_questionPanels.size(); ++i) {
    TVoteAnswer* answer = answers.Add(New<TVoteAnswer>());
    answer->QuestionID = m_questionPanels.at(i)->property(kQuestionIdProperty).toString();
    answer->AnswerChar = letters.at(i);
  }
  app.CmdSenders().Vote().SendAnswer(vote->VoteID, TVoteTexts::AnswerText(answers));
  SkinObject().ShowInfo(this, ResThanksForVote.Text());
  ShowAnswered();
}

// Locks the present form in place, without a rebuild, and makes its ticks match the stored answer.
// It runs after a submit and when the user's own answer arrives as a message.
void TVoteProcessingFrame::ShowAnswered() {
  const TVote* vote = Vote();
  if (vote == nullptr || btnSubmit == nullptr) return;
  const int64_t me = WindowCtx().MyUserID();
  for (TVotePanel* panel : m_questionPanels) {
    const QString answer = vote->GetUserAnswer(panel->property(kQuestionIdProperty).toString(), me);
    for (QAbstractButton* control : panel->findChildren<QAbstractButton*>()) {
      const QString letter = control->property(kChoiceCharProperty).toString();
      const bool radio = qobject_cast<TVoteRadioButton*>(control) != nullptr;
      control->setEnabled(false);
      // A radio button stays ticked only if its letter is the whole answer: with "B", A and C are
      // cleared through Untick and B is set. Check boxes need only find their letter in the
      // answer.
      if (radio && answer != letter) {
        Untick(control);
      } else {
        control->setChecked(radio || answer.contains(letter));
      }
    }
  }
  btnSubmit->setText(ResVotedAlreadyCapiton.Text());
  btnSubmit->setEnabled(false);
  btnReset->setEnabled(false);
}

void TVoteProcessingFrame::btnCloseClick() {
  // Clearing the ID matters: if it were kept, opening the same vote again would return early in
  // SetVote and show the old form.
  SetVote(QString());
  hide();
}

void TVoteProcessingFrame::OnImServerDisconnected(TImServerDisconnectedMsg&) { SetVote(QString()); }

void TVoteProcessingFrame::OnPermissionGranted(TConfPermissionGrantedMsg&) { UpdateToolBar(); }

void TVoteProcessingFrame::OnVoteRecvAnswer(TVoteRecvAnswerMsg& msg) {
  if (!m_preview && msg.VoteID == m_voteId && msg.UserID == WindowCtx().MyUserID()) ShowAnswered();
}

void TVoteProcessingFrame::OnVoteDestroyed(TVoteDestroyedMsg&) {
  // The message is not examined. The frame closes only if its own vote can no longer be found, so
  // the end of another vote leaves it open.
  if (m_voteId.isEmpty() || Vote() != nullptr) return;
  SetVote(QString());
  hide();
}

}  // namespace quarv
