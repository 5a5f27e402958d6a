#include "quarv/VoteTexts.h"

#include <QLoggingCategory>
#include <utility>
#include <vector>

#include "quarv/QuarvErrors.h"
#include "quarv/Vote.h"

Q_LOGGING_CATEGORY(lcVoteTexts, "palvo.gui.conftools.votes")

namespace quarv {

namespace {

// A choice letter is this plus the choice's number ("A" for the first).
constexpr int kChoiceCharBase = 64;

// The letters of the answer that belong to the question, each once, in
// choice order; for a single-choice question only an answer that is exactly
// one letter.
QString CheckedLetters(const TVoteQuestion& question, const QString& answer) {
  const TVoteChoiceList& choices = question.ChoiceList();
  if (question.QuestionType == vqtSingleChoice) {
    for (int i = 0; i < choices.GetCount(); ++i)
      if (choices.GetItem(i)->ChoiceChar == answer) return answer;
    return {};
  }
  QString kept;
  for (int i = 0; i < choices.GetCount(); ++i) {
    const QString& letter = choices.GetItem(i)->ChoiceChar;
    if (!letter.isEmpty() && answer.contains(letter)) kept += letter;
  }
  return kept;
}

// Answers come in question order: the question at the hint is tried first.
int QuestionIndex(const TVoteQuestionList& questions, const QString& questionId, int hint) {
  if (hint >= 0 && hint < questions.GetCount() && questions.GetItem(hint)->QuestionID == questionId)
    return hint;
  for (int i = 0; i < questions.GetCount(); ++i)
    if (questions.GetItem(i)->QuestionID == questionId) return i;
  return -1;
}

}  // namespace

QString TVoteTexts::AnswerText(const TVoteAnswerList& answers) { return answers.SaveToXmlText(true); }

bool TVoteTexts::LoadReceivedQuestions(TVoteQuestionList& questions, const QByteArray& text) {
  questions.Clear();
  if (text.size() > kMaxQuestionTextBytes) {
    qCWarning(lcVoteTexts) << "question text of" << text.size() << "bytes dropped";
    return false;
  }
  try {
    questions.LoadFromXmlBuffer(text.constData(), text.size());
  } catch (const EQuarvError& e) {
    questions.Clear();
    qCWarning(lcVoteTexts) << "question text dropped:" << e.what();
    return false;
  }
  bool capped = false;
  while (questions.GetCount() > kMaxQuestions) {
    questions.Delete(questions.GetCount() - 1);
    capped = true;
  }
  for (int q = 0; q < questions.GetCount(); ++q) {
    TVoteChoiceList& choices = questions.GetItem(q)->ChoiceList();
    while (choices.GetCount() > kMaxChoices) {
      choices.Delete(choices.GetCount() - 1);
      capped = true;
    }
    for (int i = 0; i < choices.GetCount(); ++i)
      choices.GetItem(i)->ChoiceChar = QChar(kChoiceCharBase + i + 1);
  }
  if (capped)
    qCWarning(lcVoteTexts) << "question text beyond" << kMaxQuestions << "questions or" << kMaxChoices
                           << "choices: the rest ignored";
  return true;
}

bool TVoteTexts::StoreReceivedAnswers(TVote& vote, int64_t userId, const QByteArray& text) {
  TVoteAnswerList received;
  try {
    received.LoadFromXmlBuffer(text.constData(), text.size());
  } catch (const EQuarvError& e) {
    qCWarning(lcVoteTexts) << "answers of" << userId << "dropped:" << e.what();
    return false;
  }
  const TVoteQuestionList& questions = vote.QuestionList();
  // The checked answers, by question index, stored only when some are kept.
  std::vector<std::pair<int, QString>> kept;
  kept.reserve(received.GetCount());
  std::vector<bool> answered(questions.GetCount());
  for (int i = 0; i < received.GetCount(); ++i) {
    const TVoteAnswer* answer = received.GetItem(i);
    const int index = QuestionIndex(questions, answer->QuestionID, i);
    // One answer per question: a repeated one would count twice.
    if (index < 0 || answered[index]) continue;
    const QString letters = CheckedLetters(*questions.GetItem(index), answer->AnswerChar);
    if (letters.isEmpty()) continue;
    answered[index] = true;
    kept.emplace_back(index, letters);
  }
  if (kept.empty()) {
    qCWarning(lcVoteTexts) << "answers of" << userId << "hold no answer to the vote's questions: dropped";
    return false;
  }
  const int keptCount = static_cast<int>(kept.size());
  if (keptCount != received.GetCount())
    qCWarning(lcVoteTexts) << "answers of" << userId << ":" << received.GetCount() - keptCount
                           << "not matching the questions dropped";
  TVoteAnswerList& stored = vote.UserAnswersList().GetOrAdd(userId)->AnswerList();
  stored.Clear();
  for (auto& [index, letters] : kept) {
    TVoteAnswer* answer = stored.Add(New<TVoteAnswer>());
    // The question's own id, equal to the received one: a thousand voters'
    // answers then share one copy of each id.
    answer->QuestionID = questions.GetItem(index)->QuestionID;
    answer->AnswerChar = std::move(letters);
  }
  return true;
}

}  // namespace quarv
