/*
 * Models votes: a vote holds questions with their choices, and beside them the answers each user
 * gave. Questions can be read from and written to plain text, one block per question, for editing.
 * Answers refer to questions by ID and to choices by letter, so those two values tie the halves
 * together. Tallies and single answers are looked up on demand by walking the lists, and no
 * running totals are kept here.
 */
#include "quarv/Vote.h"

#include "quarv/QuarvStrfn.h"

namespace quarv {

namespace {

// Marks a multiple-choice question in the edit text.
constexpr const char* kMultiChoiceMark = "[&]";
// A choice letter is this plus the choice's number ("A" for the first).
constexpr int kChoiceCharBase = 64;

}  // namespace

// Opens the function and leaves it unfinished in the middle of the builder chain. PALVO_VOTE_END
// must follow, with nothing but PALVO_VOTE_FIELD lines between them.
#define PALVO_VOTE_INFO(Class, Parent)         \
  const TClassInfo& Class::StaticClassInfo() { \
    static const TClassInfo info =             \
        TClassInfoBuilder<Class>(QStringLiteral(#Class), &Parent::StaticClassInfo())
// The registered name is the member's own name, so renaming the member changes the name too.
// Classes that register an m_ member under another name write the function out in full instead.
#define PALVO_VOTE_FIELD(Class, Name) .Field(QStringLiteral(#Name), &Class::Name)
#define PALVO_VOTE_END \
  .Build();            \
  return info;         \
  }

PALVO_VOTE_INFO(TVoteChoice, TQuarvPersistent)
PALVO_VOTE_FIELD(TVoteChoice, ChoiceChar)
PALVO_VOTE_FIELD(TVoteChoice, ChoiceText)
PALVO_VOTE_END
PALVO_VOTE_INFO(TVoteChoiceList, TQuarvObjectList)
PALVO_VOTE_END
std::unique_ptr<TQuarvBase> TVoteChoiceList::CreateItem(const QString&) const { return New<TVoteChoice>(); }

const TClassInfo& TVoteQuestion::StaticClassInfo() {
  static const TClassInfo info =
      TClassInfoBuilder<TVoteQuestion>(QStringLiteral("TVoteQuestion"), &TQuarvPersistent::StaticClassInfo())
          .Field(QStringLiteral("ChoiceList"), &TVoteQuestion::m_choiceList)
          .Field(QStringLiteral("QuestionID"), &TVoteQuestion::QuestionID)
          .Field(QStringLiteral("QuestionType"), &TVoteQuestion::QuestionType)
          .Field(QStringLiteral("QuestionTitle"), &TVoteQuestion::QuestionTitle)
          .Build();
  return info;
}

// Each new question gets a fresh ID, so answers can refer to it at once, and its choice list
// exists from the start.
TVoteQuestion::TVoteQuestion()
    : QuestionID(TQuarvStrfn::NewGuidNoBraces()), m_choiceList(New<TVoteChoiceList>()) {}
TVoteQuestion::~TVoteQuestion() = default;

// Appends the title, one line per choice and a blank line. A multiple-choice "Pick" with Red and
// Blue gives "Pick[&]", "Red", "Blue" and "". The choice letters are not written, since
// LoadFromText assigns them again by position.
void TVoteQuestion::SaveToText(QStringList& lines) const {
  lines << (QuestionType == vqtMultiChoice ? QuestionTitle + QLatin1String(kMultiChoiceMark) : QuestionTitle);
  for (int i = 0; i < m_choiceList->GetCount(); ++i) lines << m_choiceList->GetItem(i)->ChoiceText;
  // The blank line ends the block; without it, the next question's title would be read back as
  // another choice.
  lines << QString();
}

PALVO_VOTE_INFO(TVoteQuestionList, TQuarvObjectList)
PALVO_VOTE_END
std::unique_ptr<TQuarvBase> TVoteQuestionList::CreateItem(const QString&) const {
  return New<TVoteQuestion>();
}

// Reads blocks split by blank lines: the first line of a block is the title and the rest are
// choices. It returns false just for an empty line list; lines that are all blank give true and no
// questions.
bool TVoteQuestionList::LoadFromText(const QStringList& lines) {
  // Happens before the check, so the old questions are gone even when the result is false.
  Clear();
  if (lines.isEmpty()) return false;
  // The question now taking choices; null means the next non-blank line starts a new one.
  TVoteQuestion* open = nullptr;
  for (const QString& raw : lines) {
    const QString line = raw.trimmed();
    if (!open) {
      if (line.isEmpty()) continue;
      open = Add(New<TVoteQuestion>());
      // The mark may stand anywhere in the title, and each occurrence is removed. The title is not
      // trimmed again, so "Pick [&]" keeps its trailing space.
      if (line.contains(QLatin1String(kMultiChoiceMark))) {
        open->QuestionType = vqtMultiChoice;
        open->QuestionTitle = QString(line).remove(QLatin1String(kMultiChoiceMark));
      } else {
        open->QuestionType = vqtSingleChoice;
        open->QuestionTitle = line;
      }
    } else if (line.isEmpty()) {
      open = nullptr;
    } else {
      TVoteChoice* choice = open->ChoiceList().Add(New<TVoteChoice>());
      choice->ChoiceText = line;
      // The count already includes the choice just added, so the first gets 64 + 1 = 65, "A", and
      // the third 67, "C". Taking the letter before the Add would shift them all by one.
      choice->ChoiceChar = QChar(kChoiceCharBase + open->ChoiceList().GetCount());
    }
  }
  return true;
}

// Appends to the given lines without clearing them, so callers start with an empty list if they
// want just this text.
void TVoteQuestionList::SaveToText(QStringList& lines) const {
  for (int i = 0; i < GetCount(); ++i) GetItem(i)->SaveToText(lines);
}

PALVO_VOTE_INFO(TVoteAnswer, TQuarvPersistent)
PALVO_VOTE_FIELD(TVoteAnswer, AnswerChar)
PALVO_VOTE_FIELD(TVoteAnswer, QuestionID)
PALVO_VOTE_END
PALVO_VOTE_INFO(TVoteAnswerList, TQuarvObjectList)
PALVO_VOTE_END
std::unique_ptr<TQuarvBase> TVoteAnswerList::CreateItem(const QString&) const { return New<TVoteAnswer>(); }

// Returns the first answer for the question, or -1 if there is none.
int TVoteAnswerList::IndexOfQuestionID(const QString& questionId) const {
  for (int i = 0; i < GetCount(); ++i)
    if (GetItem(i)->QuestionID == questionId) return i;
  return -1;
}

TVoteAnswer* TVoteAnswerList::FindByQuestionID(const QString& questionId) const {
  const int i = IndexOfQuestionID(questionId);
  return i < 0 ? nullptr : GetItem(i);
}

const TClassInfo& TVoteUserAnswers::StaticClassInfo() {
  static const TClassInfo info = TClassInfoBuilder<TVoteUserAnswers>(QStringLiteral("TVoteUserAnswers"),
                                                                     &TQuarvPersistent::StaticClassInfo())
                                     .Field(QStringLiteral("UserID"), &TVoteUserAnswers::UserID)
                                     .Field(QStringLiteral("AnswerList"), &TVoteUserAnswers::m_answerList)
                                     .Build();
  return info;
}

TVoteUserAnswers::TVoteUserAnswers() : m_answerList(New<TVoteAnswerList>()) {}
TVoteUserAnswers::~TVoteUserAnswers() = default;

PALVO_VOTE_INFO(TVoteUserAnswersList, TQuarvObjectList)
PALVO_VOTE_END
std::unique_ptr<TQuarvBase> TVoteUserAnswersList::CreateItem(const QString&) const {
  return New<TVoteUserAnswers>();
}

int TVoteUserAnswersList::IndexOfUserID(int64_t userId) const {
  for (int i = 0; i < GetCount(); ++i)
    if (GetItem(i)->UserID == userId) return i;
  return -1;
}

TVoteUserAnswers* TVoteUserAnswersList::FindByUserID(int64_t userId) const {
  const int i = IndexOfUserID(userId);
  return i < 0 ? nullptr : GetItem(i);
}

// Keeps one entry per user as long as entries are added through here. The list takes the new
// entry, and the ID is set at once so that the next lookup finds it.
TVoteUserAnswers* TVoteUserAnswersList::GetOrAdd(int64_t userId) {
  if (TVoteUserAnswers* answers = FindByUserID(userId)) return answers;
  TVoteUserAnswers* answers = Add(New<TVoteUserAnswers>());
  answers->UserID = userId;
  return answers;
}

// Counts users, not letters: each user adds at most one. The answer holds all the chosen letters
// in one string, so with answers "A", "AC" and "B", choice A counts 2 and C counts 1.
int TVoteUserAnswersList::CountChoice(const QString& questionId, const QString& choiceChar) const {
  int count = 0;
  for (int i = 0; i < GetCount(); ++i) {
    const TVoteAnswer* answer = GetItem(i)->AnswerList().FindByQuestionID(questionId);
    if (answer && answer->AnswerChar.contains(choiceChar)) ++count;
  }
  return count;
}

// Status is not registered, so code that goes by the class info does not see it.
const TClassInfo& TVote::StaticClassInfo() {
  static const TClassInfo info =
      TClassInfoBuilder<TVote>(QStringLiteral("TVote"), &TQuarvPersistent::StaticClassInfo())
          .Field(QStringLiteral("QuestionList"), &TVote::m_questionList)
          .Field(QStringLiteral("TotalUserCount"), &TVote::TotalUserCount)
          .Field(QStringLiteral("UserAnswersList"), &TVote::m_userAnswersList)
          .Field(QStringLiteral("VoteID"), &TVote::VoteID)
          .Field(QStringLiteral("VoteTitle"), &TVote::VoteTitle)
          .Build();
  return info;
}

TVote::TVote()
    : VoteID(TQuarvStrfn::NewGuidNoBraces()),
      m_questionList(New<TVoteQuestionList>()),
      m_userAnswersList(New<TVoteUserAnswersList>()) {}
TVote::~TVote() = default;

// Empty text means either that the user has no entry or that this question has no answer; the two
// are not told apart. Unlike GetOrAdd, the lookup creates nothing.
QString TVote::GetUserAnswer(const QString& questionId, int64_t userId) const {
  const TVoteUserAnswers* answers = m_userAnswersList->FindByUserID(userId);
  if (!answers) return {};
  const TVoteAnswer* answer = answers->AnswerList().FindByQuestionID(questionId);
  return answer ? answer->AnswerChar : QString();
}

PALVO_VOTE_INFO(TVoteList, TQuarvObjectList)
PALVO_VOTE_END
std::unique_ptr<TQuarvBase> TVoteList::CreateItem(const QString&) const { return New<TVote>(); }

int TVoteList::IndexOfVoteID(const QString& voteId) const {
  for (int i = 0; i < GetCount(); ++i)
    if (GetItem(i)->VoteID == voteId) return i;
  return -1;
}

TVote* TVoteList::FindByVoteID(const QString& voteId) const {
  const int i = IndexOfVoteID(voteId);
  return i < 0 ? nullptr : GetItem(i);
}

// Returns the first vote in list order that is under way, or null; any later one with the same
// status is passed over.
TVote* TVoteList::FindVotingVote() const {
  for (int i = 0; i < GetCount(); ++i)
    if (GetItem(i)->Status == TVote::kStatusVoting) return GetItem(i);
  return nullptr;
}

TVote* TVoteList::FindPublishedVote() const {
  for (int i = 0; i < GetCount(); ++i)
    if (GetItem(i)->Status == TVote::kStatusPublished) return GetItem(i);
  return nullptr;
}

}  // namespace quarv
