#pragma once

// A conference vote: its questions with their choices and every voter's
// answers. The vote windows edit the questions as plain text (one title
// line, "[&]" marking a multiple-choice question, then one line per choice,
// an empty line between questions); the questions and the answers travel as
// object XML of TVoteQuestionList and TVoteAnswerList.
//
// GUI thread only.

#include <QStringList>
#include <memory>

#include "quarv/QuarvPersistent.h"

namespace quarv {

QUARV_ENUM(TVoteQuestionType, vqtSingleChoice, vqtMultiChoice)

class TVoteChoice : public TQuarvPersistent {
  QUARV_RTTI_CLASS()

 public:
  QString ChoiceChar;
  QString ChoiceText;
};

class TVoteChoiceList : public TQuarvObjectList {
  QUARV_RTTI_CLASS()

 public:
  std::unique_ptr<TQuarvBase> CreateItem(const QString& nodeName) const override;
  TVoteChoice* GetItem(int index) const {
    return static_cast<TVoteChoice*>(TQuarvObjectList::GetItem(index));
  }
};

class TVoteQuestion : public TQuarvPersistent {
  QUARV_RTTI_CLASS()

 public:
  TVoteQuestion();
  ~TVoteQuestion() override;

  TVoteChoiceList& ChoiceList() const { return *m_choiceList; }
  QString QuestionID;
  TVoteQuestionType QuestionType = vqtSingleChoice;
  QString QuestionTitle;

  // The title line ("[&]" appended for multiple choice), the choices, an empty line.
  void SaveToText(QStringList& lines) const;

 private:
  std::unique_ptr<TVoteChoiceList> m_choiceList;
};

class TVoteQuestionList : public TQuarvObjectList {
  QUARV_RTTI_CLASS()

 public:
  std::unique_ptr<TQuarvBase> CreateItem(const QString& nodeName) const override;
  TVoteQuestion* GetItem(int index) const {
    return static_cast<TVoteQuestion*>(TQuarvObjectList::GetItem(index));
  }
  // False for no lines at all; questions get new ids.
  bool LoadFromText(const QStringList& lines);
  void SaveToText(QStringList& lines) const;
  // Called by the vote list after parsing; titles and choices stay as parsed.
  void NumberItems() {}
};

class TVoteAnswer : public TQuarvPersistent {
  QUARV_RTTI_CLASS()

 public:
  QString AnswerChar;
  QString QuestionID;
};

class TVoteAnswerList : public TQuarvObjectList {
  QUARV_RTTI_CLASS()

 public:
  std::unique_ptr<TQuarvBase> CreateItem(const QString& nodeName) const override;
  TVoteAnswer* GetItem(int index) const {
    return static_cast<TVoteAnswer*>(TQuarvObjectList::GetItem(index));
  }
  int IndexOfQuestionID(const QString& questionId) const;
  TVoteAnswer* FindByQuestionID(const QString& questionId) const;
};

class TVoteUserAnswers : public TQuarvPersistent {
  QUARV_RTTI_CLASS()

 public:
  TVoteUserAnswers();
  ~TVoteUserAnswers() override;

  int64_t UserID = 0;
  TVoteAnswerList& AnswerList() const { return *m_answerList; }

 private:
  std::unique_ptr<TVoteAnswerList> m_answerList;
};

class TVoteUserAnswersList : public TQuarvObjectList {
  QUARV_RTTI_CLASS()

 public:
  std::unique_ptr<TQuarvBase> CreateItem(const QString& nodeName) const override;
  TVoteUserAnswers* GetItem(int index) const {
    return static_cast<TVoteUserAnswers*>(TQuarvObjectList::GetItem(index));
  }
  int IndexOfUserID(int64_t userId) const;
  TVoteUserAnswers* FindByUserID(int64_t userId) const;
  TVoteUserAnswers* GetOrAdd(int64_t userId);
  // Voters whose answer to the question holds the letter.
  int CountChoice(const QString& questionId, const QString& choiceChar) const;
};

class TVote : public TQuarvPersistent {
  QUARV_RTTI_CLASS()

 public:
  // Status values exchanged with the server.
  static constexpr int kStatusNew = 1;
  static constexpr int kStatusVoting = 2;
  // Voting ended; the results are not shown to the members.
  static constexpr int kStatusStopped = 3;
  static constexpr int kStatusPublished = 4;

  TVote();
  ~TVote() override;

  TVoteQuestionList& QuestionList() const { return *m_questionList; }
  int TotalUserCount = 0;
  TVoteUserAnswersList& UserAnswersList() const { return *m_userAnswersList; }
  QString VoteID;
  QString VoteTitle;
  int Status = kStatusNew;

  QString GetUserAnswer(const QString& questionId, int64_t userId) const;
  bool HasUserAnswered(int64_t userId) const { return m_userAnswersList->IndexOfUserID(userId) >= 0; }

 private:
  std::unique_ptr<TVoteQuestionList> m_questionList;
  std::unique_ptr<TVoteUserAnswersList> m_userAnswersList;
};

class TVoteList : public TQuarvObjectList {
  QUARV_RTTI_CLASS()

 public:
  std::unique_ptr<TQuarvBase> CreateItem(const QString& nodeName) const override;
  TVote* GetItem(int index) const { return static_cast<TVote*>(TQuarvObjectList::GetItem(index)); }
  int IndexOfVoteID(const QString& voteId) const;
  TVote* FindByVoteID(const QString& voteId) const;
  TVote* FindVotingVote() const;
  TVote* FindPublishedVote() const;
  bool HasActiveVote() const { return FindVotingVote() != nullptr || FindPublishedVote() != nullptr; }
};

}  // namespace quarv
